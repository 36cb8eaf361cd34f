// The page: the root of one web page. It renders either its template file's text or the
// whole HTML document (title, the DoPageEvent script, the body with its background, its
// children by the dispatch rule, and the hidden event form "adv_EVENT_PAGE").
#pragma once

#include <memory>
#include <string>

#include "platform/components/component.h"
#include "platform/components/picture.h"
#include "platform/components/string_list_object.h"

namespace html {

// One entry of the page's client-file list; stored only.
class TAdv_WebClientFileItem : public platform::TCollectionItem {
  PLATFORM_CLASS(TAdv_WebClientFileItem, platform::TCollectionItem)
 public:
  explicit TAdv_WebClientFileItem(platform::TCollection* collection);
  const std::string& Descrip() const { return descrip_; }
  // Stores the value (the empty text becomes "Empty") and renames the item.
  void SetDescrip(std::string value);
  std::string SrcFile;

  std::string GetDisplayName() const override { return displayName_; }
  void SetDisplayName(const std::string& value) override { displayName_ = value; }
  void Assign(const platform::TCollectionItem& source) override;
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 private:
  std::string MakeDisplayName();

  std::string displayName_;
  std::string descrip_;
};

class TAdv_ServerToClientFiles : public platform::TOwnedCollection {
  PLATFORM_CLASS(TAdv_ServerToClientFiles, platform::TOwnedCollection)
 public:
  using TOwnedCollection::TOwnedCollection;

 protected:
  std::unique_ptr<platform::TCollectionItem> CreateItem() override;
};

class TAdv_Html_Page : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_Page, platform::TCustomControl)
 public:
  explicit TAdv_Html_Page(platform::TComponent* owner);

  std::string PageTitle;
  bool UseTemplate = false;
  std::string TemplateFile;
  std::string ManiFest;
  std::string XmlNs;
  std::string BackGroundFilePath;
  std::string BackGroundHttpPath;

  platform::TColor BGColor() const { return bgColor_; }
  // Stores the value; a colour other than clNone also becomes the page's Color.
  void SetBGColor(platform::TColor value);
  const std::string& BackGroundFileName() const { return backGroundFileName_; }
  // The file name rule, then the picture is loaded again when the file exists.
  void SetBackGroundFileName(std::string_view value);
  platform::TPicture& BackGround() { return backGround_; }
  void SetBackGround(const platform::TPicture& value) { backGround_.Assign(value); }
  TAdv_ServerToClientFiles& ToClientFiles() { return toClientFiles_; }
  // The last render's text: one item holding the whole document, or the template's lines.
  const platform::TStringList& HtmlLines() const { return htmlLines_; }

  // The page's text; the page's own Visible is not looked at.
  std::string RenderHtml();

  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
  platform::TPersistent* SubObject(std::string_view name) override;
  platform::TCollection* CollectionProperty(std::string_view name) override;

 private:
  std::string RenderTemplate();
  std::string RenderDocument();
  std::string BodyAttribute() const;
  std::string BackGroundFile() const;

  platform::TColor bgColor_ = platform::clNone;
  std::string backGroundFileName_;
  platform::TPicture backGround_;
  TAdv_ServerToClientFiles toClientFiles_{this};
  platform::TStringList htmlLines_;
};

}  // namespace html
