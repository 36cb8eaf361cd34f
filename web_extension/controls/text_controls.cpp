/*
 * Builds the HTML markup of the text and button controls. Each BuildElement joins the font or
 * style attribute from the base control with the control's text or value. Each SetProperty takes
 * the control's own named properties from a loaded definition and hands every other name to the
 * base class. Query-string events navigate with a cipher from QueryEventCipher in the query
 * string, and form-submit events call a DoPageEvent script with a FormEventCipher.
 */
#include "web_extension/controls/text_controls.h"

#include "platform/base/string_list.h"
#include "platform/base/text.h"
#include "web_extension/controls/page_event.h"

namespace html {

using platform::AsString;
using platform::IsProperty;
using platform::PropertyValue;

namespace {

// Breaks the generated button markup into separate lines.
const char kCrLf[] = "\r\n";

// Leaves the font tag open, with no closing '>', so the caller appends the style attribute and the
// '>'. Only the font name is written; size and style are not.
std::string FaceAttribute(platform::TFont& font) { return "<font face=\"" + font.Name() + "\" "; }

// The same value goes into both id and name, inserted as given. For "Edit1" this gives id="Edit1"
// name="Edit1".
std::string IdAndName(const std::string& htmlName) {
  return "id=\"" + htmlName + "\" name=\"" + htmlName + "\"";
}

// The click script of a query-form event: navigate to this page with the cipher text as
// the whole query string.
std::string QueryNavigation(const std::string& sender, std::string_view description) {
  // The result ends on the closing quote with no semicolon. The button appends its own ';', while
  // the link label appends a space.
  return "location=location.pathname+'?" + QueryEventCipher(sender, description) + "'";
}

}  // namespace

// Only name and size are set, so the font's colour and style keep whatever they already held.
void SetInnerFontDefaults(platform::TFont& font) {
  font.SetName("Courier New");
  font.SetSize(9);
}

// ---- TAdv_Html_Label

TAdv_Html_Label::TAdv_Html_Label(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_Label") {
  // Runs in the constructor, so any Font property in a definition applied later overrides these
  // defaults.
  SetInnerFontDefaults(PublishedFont());
}

bool TAdv_Html_Label::SetProperty(std::string_view name, const PropertyValue& value) {
  // Only Text is handled here. Any other name, together with its success result, is left to the
  // base class.
  if (!IsProperty(name, "Text")) return TAdv_Html_Control::SetProperty(name, value);
  SetText(AsString(value));
  return true;
}

std::string TAdv_Html_Label::BuildElement() {
  // With text "Hi", this gives <font face="Courier New" followed by the style attribute, then
  // >Hi</font>.
  return FaceAttribute(PublishedFont()) + StyleAttribute() + ">" + Text() + "</font>";
}

// ---- TAdv_Html_LinkLabel

TAdv_Html_LinkLabel::TAdv_Html_LinkLabel(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_Label") {
  SetInnerFontDefaults(PublishedFont());
  // The underline is set only while designing, so outside the designer the constructor leaves the
  // font style alone.
  if (Designing()) PublishedFont().SetStyle(platform::fsUnderline);
}

bool TAdv_Html_LinkLabel::SetProperty(std::string_view name, const PropertyValue& value) {
  // LinkURL starts as "./", so a link with no URL set points at the current folder.
  if (IsProperty(name, "Text")) SetText(AsString(value));
  else if (IsProperty(name, "LinkURL")) LinkURL = AsString(value);
  else if (IsProperty(name, "LinkPageName")) LinkPageName = AsString(value);
  else return TAdv_Html_Control::SetProperty(name, value);
  return true;
}

std::string TAdv_Html_LinkLabel::BuildElement() {
  std::string head = FaceAttribute(PublishedFont()) + StyleAttribute() + " ";
  // With LinkPageName empty, the text is wrapped in an anchor to LinkURL. Otherwise there is no
  // anchor: the open font tag gets an onClick that navigates with the cipher of this control's
  // HtmlName and LinkPageName.
  if (LinkPageName.empty())
    return head + "><a href=\"" + LinkURL + "\">" + Text() + "</a></font>";
  return head + "; onClick=\"javascript:" + QueryNavigation(HtmlName, LinkPageName) +
         " \"> " + Text() + "</font>";
}

// ---- TAdv_Html_Button

TAdv_Html_Button::TAdv_Html_Button(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_Button") {
  SetInnerFontDefaults(PublishedFont());
}

bool TAdv_Html_Button::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Value")) SetValue(AsString(value));
  else if (IsProperty(name, "LinkPageName")) LinkPageName = AsString(value);
  else return TAdv_Html_Control::SetProperty(name, value);
  return true;
}

std::string TAdv_Html_Button::BuildElement() {
  // The opening input tag is left without its '>' so that the event attribute built below lands
  // inside it.
  std::string first = " <input " + StyleAttribute() + "  type=\"button\" " + IdAndName(HtmlName) +
                      " value=\"" + Value() + "\" " + kCrLf;
  std::string event;
  // Any event type other than these two adds no onClick, so the rendered button has no script.
  if (EventType() == evtQueryString)
    event = " onClick=\"javascript:" + QueryNavigation(HtmlName, Value()) + ";\" ";
  else if (EventType() == evtFormSumit)
    event = " onClick=\"DoPageEvent('" + std::string(kPageEventName) + "','" + HtmlName + "','" +
            FormEventCipher(Value()) + "');\" ";
  // Closes the input tag after the optional event attribute, then ends the line with CR LF.
  return first + event + ">" + kCrLf;
}

// ---- TAdv_Html_TextBox

TAdv_Html_TextBox::TAdv_Html_TextBox(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_TextBox") {
  SetInnerFontDefaults(PublishedFont());
}

bool TAdv_Html_TextBox::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_TextBox::BuildElement() {
  // No type attribute is written, so the browser shows its default text input.
  return "<input " + StyleAttribute() + " " + IdAndName(HtmlName) + " value=\"" + Value() +
         "\">";
}

// ---- TAdv_Html_TextArea

TAdv_Html_TextArea::TAdv_Html_TextArea(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_TextArea") {
  // Default size for a new text area; width and height from a definition replace it.
  SetWidth(180);
  SetHeight(150);
  SetInnerFontDefaults(PublishedFont());
}

int TAdv_Html_TextArea::LineCount() const {
  return static_cast<int>(platform::SplitLines(Value()).size());
}

bool TAdv_Html_TextArea::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_TextArea::BuildElement() {
  // rows is the value's line count, so an empty value gives rows="0" and "a\nb" gives rows="2".
  // The space after '>' becomes part of the area's content.
  return "<textarea " + StyleAttribute() + " " + IdAndName(HtmlName) + " rows=\"" +
         text::IntToStr(LineCount()) + "\" > " + Value() + "</textarea>";
}

// ---- TAdv_Html_Password

TAdv_Html_Password::TAdv_Html_Password(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Html_Password") {
  SetInnerFontDefaults(PublishedFont());
}

bool TAdv_Html_Password::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_Password::BuildElement() {
  return "<input " + StyleAttribute() + " type=\"password\" " + IdAndName(HtmlName) +
         " value=\"" + Value() + "\">";
}

// ---- TAdv_Html_SubmitButton

TAdv_Html_SubmitButton::TAdv_Html_SubmitButton(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Submit") {
  SetInnerFontDefaults(PublishedFont());
  // Submit and reset start with no event, so they act only through the browser's own form
  // handling.
  SetEventType(evtNone);
}

bool TAdv_Html_SubmitButton::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_SubmitButton::BuildElement() {
  // No id or name is written, so this button's value is not sent as a form field.
  return "<input " + StyleAttribute() + " type=\"submit\" value=\"" + Value() + "\">";
}

// ---- TAdv_Html_ResetButton

TAdv_Html_ResetButton::TAdv_Html_ResetButton(platform::TComponent* owner)
    : TAdv_Html_Control(owner), text_("Reset") {
  SetInnerFontDefaults(PublishedFont());
  SetEventType(evtNone);
}

bool TAdv_Html_ResetButton::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_ResetButton::BuildElement() {
  return "<input " + StyleAttribute() + " type=\"reset\" value=\"" + Value() + "\">";
}

}  // namespace html
