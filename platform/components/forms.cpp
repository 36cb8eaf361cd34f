/*
 * Property writers for scroll bars, scrolling windows, scroll boxes, forms and frames, as a page
 * definition sets them by name. Each SetProperty first tries the names of its own class, then
 * passes the rest to its base class, so an unmatched name climbs the chain of base classes. Names
 * that are kept only as stored values go through AcceptStoredOnly, which checks the value's kind
 * and then drops the value. The two scroll bar members are reached through SubObject, so a dotted
 * name such as HorzScrollBar.Range ends in TControlScrollBar::SetProperty.
 */
#include "platform/components/forms.h"

namespace platform {
namespace {

// Properties of the window look that a definition may store and nothing reads; each is
// checked for its kind only.
enum class Kind { kInteger, kBoolean, kIdentifier, kSet };
struct StoredOnly {
  const char* name;
  Kind kind;
};

// Answers true once the name matches an entry and the value has the right kind, and false when no
// entry matches, so the caller can pass the name on. The integer and boolean entries call
// AsInteger and AsBoolean only for the EReadError they raise on a wrong kind; the converted value
// is dropped. Example: "visible" with the identifier False matches Visible, and the answer is
// true.
bool AcceptStoredOnly(std::initializer_list<StoredOnly> table, std::string_view name,
                      const PropertyValue& value) {
  for (const StoredOnly& p : table) {
    if (!IsProperty(name, p.name)) continue;
    if (p.kind == Kind::kInteger) AsInteger(value);
    else if (p.kind == Kind::kBoolean) AsBoolean(value);
    else if (p.kind == Kind::kSet && value.kind != PropertyValue::Kind::kSet)
      ThrowInvalidPropertyValue();
    else if (p.kind == Kind::kIdentifier && value.kind != PropertyValue::Kind::kIdentifier)
      ThrowInvalidPropertyValue();
    return true;
  }
  return false;
}

}  // namespace

bool TControlScrollBar::SetProperty(std::string_view name, const PropertyValue& value) {
  // Any name outside this table falls to TPersistent, whose base writer answers false.
  return AcceptStoredOnly({{"Range", Kind::kInteger},
                           {"Position", Kind::kInteger},
                           {"Increment", Kind::kInteger},
                           {"Visible", Kind::kBoolean},
                           {"Tracking", Kind::kBoolean}},
                          name, value) ||
         TPersistent::SetProperty(name, value);
}

bool TScrollingWinControl::SetProperty(std::string_view name, const PropertyValue& value) {
  return AcceptStoredOnly({{"AutoScroll", Kind::kBoolean}, {"BorderStyle", Kind::kIdentifier}},
                          name, value) ||
         TWinControl::SetProperty(name, value);
}

TPersistent* TScrollingWinControl::SubObject(std::string_view name) {
  // Answers the embedded scroll bar members, which live as long as this control.
  if (IsProperty(name, "HorzScrollBar")) return &horzScrollBar_;
  if (IsProperty(name, "VertScrollBar")) return &vertScrollBar_;
  return TWinControl::SubObject(name);
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  SetBounds(0, 0, 185, 41);
}

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  // These are defaults only: a stored ClientWidth or ClientHeight later replaces the width or
  // height.
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
}

// The form's own names are tried first, so Position here takes an identifier, while the integer
// Position belongs to the separate scroll bar objects. Any name these tables do not match goes to
// TScrollingWinControl.
bool TCustomForm::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Caption")) SetCaption(AsString(value));
  // A form has no border in this build, so its client size is its size.
  else if (IsProperty(name, "ClientWidth")) SetWidth(AsInt32(value));
  else if (IsProperty(name, "ClientHeight")) SetHeight(AsInt32(value));
  else if (!AcceptStoredOnly({{"OldCreateOrder", Kind::kBoolean},
                              {"PixelsPerInch", Kind::kInteger},
                              {"TextHeight", Kind::kInteger},
                              {"Scaled", Kind::kBoolean},
                              {"KeyPreview", Kind::kBoolean},
                              {"Position", Kind::kIdentifier},
                              {"WindowState", Kind::kIdentifier},
                              {"FormStyle", Kind::kIdentifier},
                              {"BorderIcons", Kind::kSet}},
                             name, value))
    return TScrollingWinControl::SetProperty(name, value);
  return true;
}

TFrame::TFrame(TComponent* owner) : TCustomFrame(owner) { SetBounds(0, 0, 320, 240); }

}  // namespace platform
