/*
 * Implements ownership and the parent tree of the component framework. A component joins its
 * owner's list when constructed, and when destroyed it deletes what it owns before leaving that
 * list. A control also keeps a parent and a list of child controls, which carry colour and font
 * inheritance. Each level's SetProperty handles the names it knows and passes the rest to its base
 * class.
 */
#include "platform/components/component.h"

#include <algorithm>

#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go newest first; each takes itself out of the list.
  while (!components_.empty()) delete components_.back();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

// A component not in the list is ignored, so removing it twice does nothing.
void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ThrowListIndex(index);
  return components_[static_cast<std::size_t>(index)];
}

// An empty name never matches, even a component with an empty name. Only directly owned components
// are searched, and the first match wins.
TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (text::SameText(c->Name(), name)) return c;
  return nullptr;
}

bool TComponent::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Tag")) tag_ = AsInt32(value);
  else return TPersistent::SetProperty(name, value);
  return true;
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(this) {}

TControl::~TControl() {
  // Children that outlive this control (they belong to the owner) lose their parent.
  for (TControl* child : children_) child->parent_ = nullptr;
  children_.clear();
  // This control then leaves its own parent's child list, so that list keeps no pointer to it.
  SetParent(nullptr);
}

// Setting the same parent returns early, so a control is never listed twice under one parent.
// Otherwise it leaves the old parent's list before being appended to the new one.
void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

TControl* TControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) ThrowListIndex(index);
  return children_[static_cast<std::size_t>(index)];
}

void TControl::SetBounds(int left, int top, int width, int height) {
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

// With ParentColor on, the colour is read up the parent chain on every call, so a change in an
// ancestor shows at once.
TColor TControl::Color() const {
  if (parentColor_ && parent_ != nullptr) return parent_->Color();
  return color_;
}

// Setting an explicit colour turns ParentColor off.
void TControl::SetColor(TColor value) {
  color_ = value;
  parentColor_ = false;
}

// Turning ParentColor off first copies the inherited colour into color_, so the visible colour
// does not fall back to an older stored value.
void TControl::SetParentColor(bool value) {
  if (!value && parentColor_) color_ = Color();
  parentColor_ = value;
}

// The parent's font is copied on every access, not when the parent's font changes, so font_
// matches the parent's font whenever it is read.
void TControl::FollowParentFont() const {
  if (parentFont_ && parent_ != nullptr) font_.CopyQuietly(parent_->Font());
}

TFont& TControl::Font() {
  FollowParentFont();
  return font_;
}

const TFont& TControl::Font() const {
  FollowParentFont();
  return font_;
}

void TControl::SetFont(const TFont& value) { font_.Assign(value); }

// Turning ParentFont off takes one last copy of the parent's font first, so the control keeps the
// font it was showing.
void TControl::SetParentFont(bool value) {
  if (!value) FollowParentFont();
  parentFont_ = value;
}

void TControl::FontChanged() { parentFont_ = false; }

// TabOrder, TabStop, ShowHint, ParentShowHint and Hint are discarded, yet still pass through
// AsInt32, AsBoolean or AsString. Whatever those conversions do with a value of the wrong kind
// therefore happens here too.
bool TControl::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Left")) SetLeft(AsInt32(value));
  else if (IsProperty(name, "Top")) SetTop(AsInt32(value));
  else if (IsProperty(name, "Width")) SetWidth(AsInt32(value));
  else if (IsProperty(name, "Height")) SetHeight(AsInt32(value));
  else if (IsProperty(name, "Visible")) SetVisible(AsBoolean(value));
  else if (IsProperty(name, "Enabled")) enabled_ = AsBoolean(value);
  else if (IsProperty(name, "Align"))
    SetAlign(static_cast<TAlign>(
        AsEnum(value, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})));
  else if (IsProperty(name, "Color")) SetColor(AsColor(value));
  else if (IsProperty(name, "ParentColor")) SetParentColor(AsBoolean(value));
  else if (IsProperty(name, "ParentFont")) SetParentFont(AsBoolean(value));
  // Stored for the designer's look and keyboard order; nothing reads them.
  else if (IsProperty(name, "TabOrder")) AsInt32(value);
  else if (IsProperty(name, "TabStop") || IsProperty(name, "ShowHint") ||
           IsProperty(name, "ParentShowHint"))
    AsBoolean(value);
  else if (IsProperty(name, "Hint")) AsString(value);
  else return TComponent::SetProperty(name, value);
  return true;
}

// Font is reached through Font(), so a control that follows its parent's font hands out a current
// copy.
TPersistent* TControl::SubObject(std::string_view name) {
  if (IsProperty(name, "Font")) return &Font();
  return TComponent::SubObject(name);
}

}  // namespace platform
