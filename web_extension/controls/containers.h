// The container controls (Section, Form, Panel, FieldSet) and the one child dispatch rule
// by which they and the page visit their children, pass the page name down and join the
// children's texts.
#pragma once

#include <string>

#include "platform/components/component.h"

namespace html {

enum class PassPosition { kNo, kYes };

// The texts of container's children, first to last, each followed by LF CR (a container
// child only when visible). The Section and the Form pass their Left and Top to their leaf
// children; the Form's own children do not include a Form.
enum class FormCase { kRender, kSkip };
std::string RenderChildren(platform::TControl& container, const std::string& prefix,
                           PassPosition pass, FormCase formCase = FormCase::kRender);

// No element of its own: it shifts its leaf children by its position.
class TAdv_Html_Section : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_Section, platform::TCustomControl)
 public:
  explicit TAdv_Html_Section(platform::TComponent* owner);
  std::string HtmlNamePrefix;
  bool Transparent = false;  // the designer's look only
  std::string RenderHtml();
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
};

enum TAdvFormMethod : unsigned char { GET, POST };

class TAdv_Html_Form : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_Form, platform::TCustomControl)
 public:
  explicit TAdv_Html_Form(platform::TComponent* owner);
  std::string HtmlNamePrefix;
  std::string HtmlName;
  TAdvFormMethod Method = GET;
  std::string Action;
  bool Transparent = false;
  bool ToSendMail = false;
  std::string RenderHtml();
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 private:
  bool HasDirectUploadChild() const;
};

class TAdv_Html_Panel : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_Panel, platform::TCustomControl)
 public:
  explicit TAdv_Html_Panel(platform::TComponent* owner);
  int ContainerLeft = 0, ContainerTop = 0, AbsoluteLeft = 0, AbsoluteTop = 0;
  std::string HtmlNamePrefix;
  std::string HtmlName;
  bool ForTemplate = false;
  std::string RenderHtml();
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
};

class TAdv_Html_FieldSet : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_FieldSet, platform::TCustomControl)
 public:
  explicit TAdv_Html_FieldSet(platform::TComponent* owner);
  std::string Legend = "FieldSet";
  int ContainerLeft = 0, ContainerTop = 0, AbsoluteLeft = 0, AbsoluteTop = 0;
  std::string HtmlNamePrefix;
  std::string RenderHtml();
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
};

}  // namespace html
