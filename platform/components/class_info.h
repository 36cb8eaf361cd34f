// Class identity of the component framework: every class names itself and its parent class,
// so that "is exactly X", "derives from X" and "the parent class of K's class" can be asked.
// The records are constant data, so no static constructor runs for them.
#pragma once

#include <string_view>

namespace platform {

struct ClassInfo {
  const char* name;
  const ClassInfo* parent;  // nullptr for the root class

  std::string_view Name() const { return name; }
  // True when this class is ancestor or derives from it.
  bool InheritsFrom(const ClassInfo& ancestor) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->parent)
      if (c == &ancestor) return true;
    return false;
  }
};

}  // namespace platform

// Declares the class record of Name, derived from Parent, and the override that answers it.
#define PLATFORM_CLASS(Name, Parent)                                                      \
 public:                                                                                  \
  static constexpr ::platform::ClassInfo kClassInfo{#Name, &Parent::kClassInfo};          \
  const ::platform::ClassInfo& ClassType() const override { return kClassInfo; }          \
                                                                                          \
 private:
