// Components and controls. A component has a name and an owner, which frees it; a control
// also has a parent and an ordered list of child controls (the insertion order, which is
// the order a page definition lists them), a position and size, visibility, alignment, a
// colour that follows the parent's until set, and a font that follows the parent's until
// set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/components/colors.h"
#include "platform/components/font.h"
#include "platform/components/persistent.h"

namespace platform {

class TComponent : public TPersistent {
  PLATFORM_CLASS(TComponent, TPersistent)
 public:
  // The owner, when given, takes the component into its list and frees it with itself.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // The owned component of that name (ASCII letter case ignored), or nullptr.
  TComponent* FindComponent(std::string_view name) const;

  // True only while a form designer edits the component; this build has none, so the
  // loader never sets it.
  bool Designing() const { return designing_; }
  void SetDesigning(bool value) { designing_ = value; }

  int Tag() const { return tag_; }
  bool SetProperty(std::string_view name, const PropertyValue& value) override;

 private:
  void RemoveComponent(TComponent* component);

  std::string name_;
  TComponent* owner_;
  std::vector<TComponent*> components_;
  bool designing_ = false;
  int tag_ = 0;
};

// The owned component named name when it is of class T (or derives from it), else nullptr.
template <class T>
T* FindComponentAs(const TComponent& owner, std::string_view name) {
  return dynamic_cast<T*>(owner.FindComponent(name));
}

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TControl : public TComponent, private FontObserver {
  PLATFORM_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TControl* Parent() const { return parent_; }
  // Moves the control to the end of the new parent's child list (nullptr: no parent).
  void SetParent(TControl* parent);
  int ControlCount() const { return static_cast<int>(children_.size()); }
  TControl* Controls(int index) const;
  const std::vector<TControl*>& Children() const { return children_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { left_ = v; }
  void SetTop(int v) { top_ = v; }
  virtual void SetWidth(int v) { width_ = v; }
  virtual void SetHeight(int v) { height_ = v; }
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v) { align_ = v; }
  bool Enabled() const { return enabled_; }

  // The colour; while ParentColor holds, the colour of the parent.
  virtual TColor Color() const;
  // Sets the colour and stops following the parent's.
  virtual void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);

  // The control's own font object; while ParentFont holds, its attributes are the parent's.
  // A change through its setters stops the following.
  TFont& Font();
  const TFont& Font() const;
  // Copies every attribute of value into the control's font.
  virtual void SetFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  TPersistent* SubObject(std::string_view name) override;

 private:
  void FontChanged() override;
  void FollowParentFont() const;

  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = TAlign::alNone;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  mutable TFont font_;
  bool parentFont_ = true;
};

class TWinControl : public TControl {
  PLATFORM_CLASS(TWinControl, TControl)
 public:
  using TControl::TControl;
};

class TCustomControl : public TWinControl {
  PLATFORM_CLASS(TCustomControl, TWinControl)
 public:
  using TWinControl::TWinControl;
};

}  // namespace platform
