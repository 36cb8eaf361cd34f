// The base of the fourteen HTML leaf controls: the render fields that the page and its
// containers set, the base render step (position and HtmlName), the leaf render protocol
// and the STYLE attribute that the leaves share.
#pragma once

#include <string>

#include "platform/components/component.h"

namespace html {

enum TAdvHtmlCtrlEventType { evtNone, evtQueryString, evtFormSumit };

// Stored with the page definition and written back with it; nothing renders it.
class TTAdv_Html_Control_Style : public platform::TPersistent {
  PLATFORM_CLASS(TTAdv_Html_Control_Style, platform::TPersistent)
 public:
  int _LEFT = -1, _TOP = -1, _WIDTH = -1, _HEIGHT = -1;
  std::string POSITION = "absolute";
  platform::TColor color = 0xFFFFFF;
  std::string Value;
  int size = -1, Cols = -1, Rows = -1;
  std::string alt, src;
  int Left = -1, Top = -1, Width = -1, Height = -1;

  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
};

class TAdv_Html_Control : public platform::TCustomControl {
  PLATFORM_CLASS(TAdv_Html_Control, platform::TCustomControl)
 public:
  explicit TAdv_Html_Control(platform::TComponent* owner);

  // Render fields: set by the enclosing page or container before a render (prefix, and the
  // container offsets from a Section or Form) or by the render itself.
  int ContainerLeft = 0;
  int ContainerTop = 0;
  int AbsoluteLeft = 0;
  int AbsoluteTop = 0;
  std::string HtmlName;
  std::string HtmlNamePrefix;

  // The control's element, or the empty text when it is not visible. The base step and the
  // element are computed in either case.
  virtual std::string RenderHtml();

  bool IsModified() const { return isModified_; }
  void SetIsModified(bool v) { isModified_ = v; }
  const std::string& ID() const { return id_; }
  // Stores the value; IsModified becomes True except while designing.
  void SetID(std::string value);
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool v) { disabled_ = v; }
  TTAdv_Html_Control_Style& Style() { return style_; }
  TAdvHtmlCtrlEventType EventType() const { return eventType_; }
  void SetEventType(TAdvHtmlCtrlEventType v) { eventType_ = v; }

  // The font the leaf publishes as Font (its inner control's font).
  virtual platform::TFont& PublishedFont() { return Font(); }

  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
  platform::TPersistent* SubObject(std::string_view name) override;

 protected:
  // The base step: the position from the container offsets (a frame parent lends its own),
  // and HtmlName from the prefix and the component name. Without a parent nothing changes.
  void RenderBase();
  // The leaf's element text, built from its properties and the render fields.
  virtual std::string BuildElement() { return {}; }
  // style="LEFT: X px; WIDTH: ... HEIGHT: H px; " + the published font's CSS + "\"".
  std::string StyleAttribute();

 private:
  bool isModified_ = false;
  std::string id_;
  bool disabled_ = false;
  TTAdv_Html_Control_Style style_;
  TAdvHtmlCtrlEventType eventType_ = evtNone;
};

// Reads an event type stored by name.
TAdvHtmlCtrlEventType AsEventType(const platform::PropertyValue& value);

}  // namespace html
