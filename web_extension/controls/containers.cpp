/*
 * Renders the section, form, panel and field set containers, and frames, by walking their children
 * and joining each child's HTML. RenderChildren runs RenderChild for each child in order. Each
 * leaf or nested container gets the caller's HtmlNamePrefix before it renders, and a leaf may also
 * get the container's Left and Top as its container offset. Sections and forms pass their position
 * down to leaves; panels and field sets work out their own absolute position from their parent and
 * pass none. A form skips nested forms, and it asks for multipart encoding when a direct child is
 * a file upload.
 */
#include "web_extension/controls/containers.h"

#include "platform/base/text.h"
#include "platform/components/forms.h"
#include "web_extension/controls/choice_controls.h"
#include "web_extension/controls/html_control.h"
#include "web_extension/controls/html_text.h"

namespace html {

using platform::AsBoolean;
using platform::AsString;
using platform::IsProperty;
using platform::PropertyValue;
using platform::TControl;

namespace {

const char kLfCr[] = "\n\r";
const char kCrLf[] = "\r\n";

// Checks the class one step above the control's own class, so a control of a class derived from
// TFrame or from a TFrame descendant counts as a frame.
bool IsFrame(const TControl& k) {
  const platform::ClassInfo* parentClass = k.ClassType().parent;
  return parentClass != nullptr && parentClass->InheritsFrom(platform::TFrame::kClassInfo);
}

// A frame lends its leaves their position in their own render; only leaves are visited.
std::string RenderFrameLeaves(TControl& frame, const std::string& prefix) {
  // Only direct leaf children render. Other controls inside the frame give nothing, and the leaves
  // keep whatever ContainerLeft and ContainerTop they already had.
  std::string out;
  for (TControl* child : frame.Children()) {
    auto* leaf = dynamic_cast<TAdv_Html_Control*>(child);
    if (leaf == nullptr) continue;
    leaf->HtmlNamePrefix = prefix;
    out += leaf->RenderHtml() + kLfCr;
  }
  return out;
}

// The text of one child by the first case that matches, or nothing.
std::string RenderChild(TControl& container, TControl& k, const std::string& prefix,
                        PassPosition pass, FormCase formCase) {
  // Leaves are tested first and do not go through the Visible check made below for the other
  // children.
  if (auto* leaf = dynamic_cast<TAdv_Html_Control*>(&k)) {
    // With kYes, a leaf in a section at Left 20, Top 30 gets ContainerLeft 20 and ContainerTop 30;
    // with kNo it keeps its earlier values.
    if (pass == PassPosition::kYes) {
      leaf->ContainerLeft = container.Left();
      leaf->ContainerTop = container.Top();
    }
    leaf->HtmlNamePrefix = prefix;
    return leaf->RenderHtml() + kLfCr;
  }
  if (!k.Visible()) return {};
  // IsExactly matches only that class, so a subclass of a container falls through to the later
  // cases.
  if (k.IsExactly<TAdv_Html_Section>()) {
    auto& section = static_cast<TAdv_Html_Section&>(k);
    section.HtmlNamePrefix = prefix;
    return section.RenderHtml() + kLfCr;
  }
  // With kSkip, a form nested in a form is not rendered as a form.
  if (k.IsExactly<TAdv_Html_Form>() && formCase == FormCase::kRender) {
    auto& form = static_cast<TAdv_Html_Form&>(k);
    form.HtmlNamePrefix = prefix;
    return form.RenderHtml() + kLfCr;
  }
  if (k.IsExactly<TAdv_Html_Panel>()) {
    auto& panel = static_cast<TAdv_Html_Panel&>(k);
    panel.HtmlNamePrefix = prefix;
    return panel.RenderHtml() + kLfCr;
  }
  if (k.IsExactly<TAdv_Html_FieldSet>()) {
    auto& fieldSet = static_cast<TAdv_Html_FieldSet&>(k);
    fieldSet.HtmlNamePrefix = prefix;
    return fieldSet.RenderHtml() + kLfCr;
  }
  if (IsFrame(k)) return RenderFrameLeaves(k, prefix);
  return {};
}

// Prefix "Page1" and name "Edit1" give "Page1_Edit1"; an empty prefix leaves the name as it is.
std::string NameWithPrefix(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "_" + name;
}

// The position of a Panel or FieldSet: its parent's Left and Top, added once.
template <class C>
void ComputePosition(C& c) {
  // Only the direct parent is added: a parent at (10, 20) and own Left 5, Top 8 give (15, 28). A
  // parent's own offsets are not summed.
  TControl* parent = c.Parent();
  c.ContainerLeft = parent != nullptr ? parent->Left() : 0;
  c.ContainerTop = parent != nullptr ? parent->Top() : 0;
  c.AbsoluteLeft = c.ContainerLeft + c.Left();
  c.AbsoluteTop = c.ContainerTop + c.Top();
}

// The attribute is left without its closing quote, so the caller can add a background colour
// before closing it.
std::string PositionStyle(int x, int width, int y, int height) {
  return "style=\"LEFT: " + text::IntToStr(x) + "px; WIDTH: " + text::IntToStr(width) +
         "px; POSITION: absolute; TOP: " + text::IntToStr(y) + "px; HEIGHT: " +
         text::IntToStr(height) + "px";
}

}  // namespace

// Each child's text ends with its own kLfCr, apart from frames and children that give nothing;
// nothing else is put between them.
std::string RenderChildren(TControl& container, const std::string& prefix, PassPosition pass,
                           FormCase formCase) {
  std::string out;
  for (TControl* child : container.Children())
    out += RenderChild(container, *child, prefix, pass, formCase);
  return out;
}

// ---- TAdv_Html_Section

TAdv_Html_Section::TAdv_Html_Section(platform::TComponent* owner) : TCustomControl(owner) {
  SetWidth(280);
  SetHeight(120);
}

// A hidden section renders none of its children.
std::string TAdv_Html_Section::RenderHtml() {
  if (!Visible()) return {};
  return RenderChildren(*this, HtmlNamePrefix, PassPosition::kYes);
}

bool TAdv_Html_Section::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Transparent")) return TCustomControl::SetProperty(name, value);
  Transparent = AsBoolean(value);
  return true;
}

// ---- TAdv_Html_Form

TAdv_Html_Form::TAdv_Html_Form(platform::TComponent* owner) : TCustomControl(owner) {
  SetWidth(360);
  SetHeight(280);
  SetColor(platform::clWhite);
}

// Only direct children count, so an upload inside a panel within the form does not switch the
// encoding.
bool TAdv_Html_Form::HasDirectUploadChild() const {
  for (const TControl* child : Children())
    if (child->IsExactly<TAdv_Html_FileUpLoad>()) return true;
  return false;
}

std::string TAdv_Html_Form::RenderHtml() {
  if (!Visible()) return {};
  // HtmlName is rebuilt on each render from the current prefix and name.
  HtmlName = NameWithPrefix(HtmlNamePrefix, Name());
  // With ToSendMail set and Action "x", the action is "mailto:x". Any Method other than GET writes
  // POST.
  std::string action = ToSendMail ? "mailto:" + Action : Action;
  std::string head = "<FORM id=\"" + HtmlName + "\" name=\"" + HtmlName + "\" action=\"" +
                     action + "\"  method=\"" + (Method == GET ? "GET\"" : "POST\"") + " ";
  std::string enctype = HasDirectUploadChild() ? " enctype=\"multipart/form-data\" " : "";
  return head + enctype + ">" +
         RenderChildren(*this, HtmlNamePrefix, PassPosition::kYes, FormCase::kSkip) + "</FORM>";
}

bool TAdv_Html_Form::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Action")) Action = AsString(value);
  else if (IsProperty(name, "Transparent")) Transparent = AsBoolean(value);
  else if (IsProperty(name, "ToSendMail")) ToSendMail = AsBoolean(value);
  else if (IsProperty(name, "Method"))
    Method = static_cast<TAdvFormMethod>(platform::AsEnum(value, {"GET", "POST"}));
  else return TCustomControl::SetProperty(name, value);
  return true;
}

// ---- TAdv_Html_Panel

TAdv_Html_Panel::TAdv_Html_Panel(platform::TComponent* owner) : TCustomControl(owner) {
  SetWidth(220);
  SetHeight(120);
}

std::string TAdv_Html_Panel::RenderHtml() {
  // The position is worked out even for a template panel. A template panel writes only its
  // children, with no div of its own.
  ComputePosition(*this);
  if (ForTemplate) return RenderChildren(*this, HtmlNamePrefix, PassPosition::kNo);
  HtmlName = NameWithPrefix(HtmlNamePrefix, Name());
  // clNone writes only the closing quote; any other colour adds background-color before the quote.
  std::string background =
      Color() == platform::clNone ? "\"" : "; background-color:" + ColorToHtml(Color(), "") + "\"";
  return "<div id=\"" + HtmlName + "\" ms_positioning=\"GridLayout\"  " +
         PositionStyle(AbsoluteLeft, Width(), AbsoluteTop, Height()) + background +
         " ms_positioning=\"GridLayout\" >" + kCrLf +
         RenderChildren(*this, HtmlNamePrefix, PassPosition::kNo) + "</div>";
}

bool TAdv_Html_Panel::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "ForTemplate")) return TCustomControl::SetProperty(name, value);
  ForTemplate = AsBoolean(value);
  return true;
}

// ---- TAdv_Html_FieldSet

TAdv_Html_FieldSet::TAdv_Html_FieldSet(platform::TComponent* owner) : TCustomControl(owner) {
  SetWidth(280);
  SetHeight(120);
}

std::string TAdv_Html_FieldSet::RenderHtml() {
  ComputePosition(*this);
  std::string out = " <fieldset " + PositionStyle(AbsoluteLeft, Width(), AbsoluteTop, Height()) +
                    "\" >" + RenderChildren(*this, HtmlNamePrefix, PassPosition::kNo);
  // The legend is written after the children, just before the closing tag.
  if (!Legend.empty()) out += " <Legend>" + Legend + "</Legend>";
  return out + "</fieldset>" + kCrLf;
}

bool TAdv_Html_FieldSet::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Legend")) return TCustomControl::SetProperty(name, value);
  Legend = AsString(value);
  return true;
}

}  // namespace html
