/*
 * Implements the page and its client-file collection. RenderHtml picks the template text or the
 * generated document, and each path clears htmlLines_ and refills it with its own result. The
 * document puts the DoPageEvent script in the head, then the body attribute, then the children
 * joined by RenderChildren with the page's Name as prefix and without position passing, and last
 * the hidden event form. The script finds the form and its fields by id, so the ids in both must
 * stay equal. Client-file items only store a description and a source file.
 */
#include "web_extension/controls/html_page.h"

#include "platform/base/text.h"
#include "web_extension/controls/choice_controls.h"
#include "web_extension/controls/containers.h"
#include "web_extension/controls/html_text.h"

namespace html {

using platform::AsBoolean;
using platform::AsString;
using platform::IsProperty;
using platform::PropertyValue;

namespace {

const char kCrLf[] = "\r\n";
// LF CR, the reverse of kCrLf; it follows only the opening body tag.
const char kLfCr[] = "\n\r";

// The pieces are joined with no separator into one line of script. The ids looked up here are the
// ones HiddenEventForm writes.
constexpr const char* kScriptPieces[] = {
    " function DoPageEvent(EStr,ESender,EDesc) {",
    " var item1,item2,item3,formitem; ",
    " item1=document.getElementById(\"EventName\");",
    " item1.value=EStr; ",
    " item2=document.getElementById(\"EventSend\");",
    " item2.value=ESender; ",
    " item3=document.getElementById(\"EventDesc\");",
    " item3.value=EDesc;",
    " formitem=document.getElementById(\"adv_EVENT_PAGE\");",
    " formitem.submit(); }",
};

std::string Script() {
  std::string s;
  for (const char* piece : kScriptPieces) s += piece;
  return s;
}

// The field names EventName, EventSend and EventDesc are also the keys the form-event parser
// searches the posted body for. EventName starts as NOACTION.
std::string HiddenEventForm() {
  return std::string(kCrLf) + " <form id=\"adv_EVENT_PAGE\"  action=\"\" method=\"POST\">" +
         kCrLf + " <input type=\"hidden\" id=\"EventName\" name=\"EventName\" value=\"NOACTION\">" +
         kCrLf + " <input type=\"hidden\" id=\"EventSend\" name=\"EventSend\" value=\"\">" + kCrLf +
         " <input type=\"hidden\" id=\"EventDesc\" name=\"EventDesc\" value=\"\">" + kCrLf +
         " </form>" + kCrLf;
}

}  // namespace

// ---- TAdv_WebClientFileItem

TAdv_WebClientFileItem::TAdv_WebClientFileItem(platform::TCollection* collection)
    : TCollectionItem(collection) {
  // MakeDisplayName runs here, so a new item's Descrip already reads "Empty".
  SetDisplayName(MakeDisplayName());
}

std::string TAdv_WebClientFileItem::MakeDisplayName() {
  // A side effect: this writes "Empty" into the stored description, not only into the display
  // name.
  if (descrip_.empty()) descrip_ = "Empty";
  return "AutoDownToClientFile : " + descrip_;
}

void TAdv_WebClientFileItem::SetDescrip(std::string value) {
  descrip_ = std::move(value);
  SetDisplayName(MakeDisplayName());
}

void TAdv_WebClientFileItem::Assign(const platform::TCollectionItem& source) {
  if (auto* item = dynamic_cast<const TAdv_WebClientFileItem*>(&source)) {
    // Goes through SetDescrip so the copy's display name is rebuilt too; sources of any other type
    // are left to the base Assign.
    SetDescrip(item->Descrip());
    SrcFile = item->SrcFile;
    return;
  }
  TCollectionItem::Assign(source);
}

bool TAdv_WebClientFileItem::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Descrip")) SetDescrip(AsString(value));
  else if (IsProperty(name, "SrcFile")) SrcFile = AsString(value);
  else return TCollectionItem::SetProperty(name, value);
  return true;
}

std::unique_ptr<platform::TCollectionItem> TAdv_ServerToClientFiles::CreateItem() {
  // Makes the collection create items of this type when it loads or adds entries.
  return std::make_unique<TAdv_WebClientFileItem>(this);
}

// ---- TAdv_Html_Page

TAdv_Html_Page::TAdv_Html_Page(platform::TComponent* owner) : TCustomControl(owner) {
  SetColor(platform::clBtnFace);
  SetAlign(platform::TAlign::alClient);
  SetParentFont(true);
}

void TAdv_Html_Page::SetBGColor(platform::TColor value) {
  bgColor_ = value;
  // clNone is stored but leaves the page's Color as it was.
  if (value != platform::clNone) SetColor(value);
}

std::string TAdv_Html_Page::BackGroundFile() const {
  return FileSystemName(BackGroundFilePath + backGroundFileName_);
}

void TAdv_Html_Page::SetBackGroundFileName(std::string_view value) {
  ApplyFileNameRule(value, BackGroundFilePath, backGroundFileName_);
  // The picture is loaded only when a name is set and the file exists; otherwise it keeps its
  // previous contents. The path used is BackGroundFilePath as it stands now, so a path loaded
  // later does not reload the picture.
  std::string file = BackGroundFile();
  // Raises the picture error for a file that is no picture the platform can read.
  if (!backGroundFileName_.empty() && text::fs_path::FileExists(file))
    backGround_.LoadFromFile(file);
}

std::string TAdv_Html_Page::RenderHtml() {
  return UseTemplate ? RenderTemplate() : RenderDocument();
}

std::string TAdv_Html_Page::RenderTemplate() {
  // Cleared before the checks, so a missing template leaves HtmlLines empty and the render returns
  // the empty text.
  htmlLines_.Clear();
  std::string file = FileSystemName(TemplateFile);
  if (TemplateFile.empty() || !text::fs_path::FileExists(file)) return {};
  platform::StringList lines;
  lines.LoadFromFile(file);
  htmlLines_.SetLines(lines.Lines());
  return htmlLines_.Text();
}

std::string TAdv_Html_Page::BodyAttribute() const {
  // A background file that exists wins over BGColor. The attribute holds the bare file name,
  // without BackGroundFilePath or BackGroundHttpPath.
  if (!backGroundFileName_.empty() && text::fs_path::FileExists(BackGroundFile()))
    return " background=\"" + backGroundFileName_ + "\" ";
  // With the double quote, this gives, for example, bgColor="#FF0000" for pure red.
  if (bgColor_ != platform::clNone) return " bgColor=" + ColorToHtml(bgColor_, "\"");
  return {};
}

std::string TAdv_Html_Page::RenderDocument() {
  std::string document = "<HTML id=\"" + Name() + "\"><HEAD><TITLE>" + PageTitle + "</TITLE>" +
                         kCrLf + "<script language=\"javascript\">" + Script() + "</script>" +
                         kCrLf + "</HEAD>  <body" + BodyAttribute() + ">" + kLfCr +
                         RenderChildren(*this, Name(), PassPosition::kNo) + HiddenEventForm() +
                         "</body></HTML>";
  htmlLines_.Clear();
  // The whole document goes in as a single item, even though it contains line breaks.
  htmlLines_.Add(document);
  return document;
}

bool TAdv_Html_Page::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "PageTitle")) PageTitle = AsString(value);
  else if (IsProperty(name, "UseTemplate")) UseTemplate = AsBoolean(value);
  else if (IsProperty(name, "TemplateFile")) TemplateFile = AsString(value);
  else if (IsProperty(name, "BGColor")) SetBGColor(platform::AsColor(value));
  else if (IsProperty(name, "BackGroundFilePath")) BackGroundFilePath = AsString(value);
  else if (IsProperty(name, "BackGroundFileName")) SetBackGroundFileName(AsString(value));
  else if (IsProperty(name, "BackGroundHttpPath")) BackGroundHttpPath = AsString(value);
  else if (IsProperty(name, "ManiFest")) ManiFest = AsString(value);
  else if (IsProperty(name, "XmlNs")) XmlNs = AsString(value);
  else return TCustomControl::SetProperty(name, value);
  return true;
}

platform::TPersistent* TAdv_Html_Page::SubObject(std::string_view name) {
  if (IsProperty(name, "BackGround")) return &backGround_;
  return TCustomControl::SubObject(name);
}

// Exposes the client-file list by name so the page definition can fill it.
platform::TCollection* TAdv_Html_Page::CollectionProperty(std::string_view name) {
  if (IsProperty(name, "ToClientFiles")) return &toClientFiles_;
  return TCustomControl::CollectionProperty(name);
}

}  // namespace html
