// The classes a page definition may name, each with the routine that creates an instance.
// A registry is filled by explicit calls (RegisterComponentClasses and the control
// library's routine), never by static constructors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/components/component.h"

namespace platform {

class ClassRegistry {
 public:
  using Factory = TComponent* (*)(TComponent* owner);

  struct Entry {
    const ClassInfo* info;
    Factory create;
  };

  template <class T>
  void Register() {
    Add({&T::kClassInfo, [](TComponent* owner) -> TComponent* { return new T(owner); }});
  }
  // A class registered again replaces the earlier entry.
  void Add(Entry entry);
  // The class of that name (ASCII letter case ignored), or nullptr.
  const Entry* Find(std::string_view className) const;

 private:
  std::vector<Entry> entries_;
};

// Registers the platform's own window classes: TForm, TFrame, TScrollBox.
void RegisterComponentClasses(ClassRegistry& registry);

}  // namespace platform
