// A page "P" on a form, with helpers to place controls in it and to read back the event
// texts that renders encipher.
#pragma once

#include <string>

#include "web_extension/controls/register_controls.h"

namespace test_fixture {

struct PageOnForm {
  platform::TForm form{nullptr};
  html::TAdv_Html_Page* page;

  explicit PageOnForm(const std::string& pageName = "P") {
    page = new html::TAdv_Html_Page(&form);
    page->SetName(pageName);
    page->SetParent(&form);
  }

  // A new control of class T named name, placed last in parent (the page when null).
  template <class T>
  T* Add(const std::string& name, platform::TControl* parent = nullptr, int left = 0,
         int top = 0) {
    T* control = new T(&form);
    control->SetName(name);
    control->SetParent(parent != nullptr ? parent : page);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
  }
};

// Renders a leaf as its container would: with the prefix set first.
inline std::string RenderLeaf(html::TAdv_Html_Control& leaf, const std::string& prefix = "P") {
  leaf.HtmlNamePrefix = prefix;
  return leaf.RenderHtml();
}

inline std::string DecipherEvent(const std::string& cipher) {
  return html::EncryptStr(cipher, html::PageEventKey(), false);
}

// The text between the first occurrence of before and the next occurrence of after.
inline std::string Between(const std::string& s, const std::string& before,
                           const std::string& after) {
  std::size_t start = s.find(before);
  if (start == std::string::npos) return "<missing " + before + ">";
  start += before.size();
  std::size_t end = s.find(after, start);
  if (end == std::string::npos) return "<missing " + after + ">";
  return s.substr(start, end - start);
}

inline const char* kCourier9 = "font-size: 9pt; font-family: Courier New; color: #000000";

}  // namespace test_fixture
