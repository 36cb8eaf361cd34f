// Forms, frames and scroll boxes: the windows that hold the controls of a page form. None
// is ever shown in this build; they keep the tree and the stored properties.
#pragma once

#include <string>

#include "platform/components/component.h"

namespace platform {

// The stored settings of a scroll bar ("HorzScrollBar.Range = 200"); nothing reads them.
class TControlScrollBar : public TPersistent {
  PLATFORM_CLASS(TControlScrollBar, TPersistent)
 public:
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
};

class TScrollingWinControl : public TWinControl {
  PLATFORM_CLASS(TScrollingWinControl, TWinControl)
 public:
  using TWinControl::TWinControl;
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  TPersistent* SubObject(std::string_view name) override;

 private:
  TControlScrollBar horzScrollBar_, vertScrollBar_;
};

class TScrollBox : public TScrollingWinControl {
  PLATFORM_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* owner);
};

class TCustomForm : public TScrollingWinControl {
  PLATFORM_CLASS(TCustomForm, TScrollingWinControl)
 public:
  explicit TCustomForm(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string value) { caption_ = std::move(value); }
  bool SetProperty(std::string_view name, const PropertyValue& value) override;

 private:
  std::string caption_;
};

class TForm : public TCustomForm {
  PLATFORM_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

class TCustomFrame : public TScrollingWinControl {
  PLATFORM_CLASS(TCustomFrame, TScrollingWinControl)
 public:
  using TScrollingWinControl::TScrollingWinControl;
};

class TFrame : public TCustomFrame {
  PLATFORM_CLASS(TFrame, TCustomFrame)
 public:
  explicit TFrame(TComponent* owner);
};

}  // namespace platform
