/*
 * Keeps class entries in a vector searched linearly with SameText, so names match without regard
 * to ASCII case. Adding a name already present overwrites that entry and keeps its place.
 */
#include "platform/components/class_registry.h"

#include "platform/base/text.h"
#include "platform/components/forms.h"

namespace platform {

void ClassRegistry::Add(Entry entry) {
  for (Entry& e : entries_)
    if (text::SameText(e.info->Name(), entry.info->Name())) {
      e = entry;
      return;
    }
  entries_.push_back(entry);
}

const ClassRegistry::Entry* ClassRegistry::Find(std::string_view className) const {
  for (const Entry& e : entries_)
    if (text::SameText(e.info->Name(), className)) return &e;
  return nullptr;
}

void RegisterComponentClasses(ClassRegistry& registry) {
  registry.Register<TForm>();
  registry.Register<TFrame>();
  registry.Register<TScrollBox>();
}

}  // namespace platform
