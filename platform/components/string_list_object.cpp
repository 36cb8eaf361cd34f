/*
 * Publishes a StringList through the Strings property; each write replaces all of the lines.
 */
#include "platform/components/string_list_object.h"

namespace platform {

void TStringList::Assign(const TStringList& source) {
  if (&source != this) SetLines(source.Lines());
}

void TStringList::SetLines(const std::vector<std::string>& lines) {
  std::vector<std::string> copy = lines;  // lines may be our own
  lines_.Clear();
  for (std::string& line : copy) lines_.Add(std::move(line));
}

bool TStringList::SetProperty(std::string_view name, const PropertyValue& value) {
  // Other names go to TPersistent, which answers false.
  if (!IsProperty(name, "Strings")) return TPersistent::SetProperty(name, value);
  SetLines(AsStringList(value));
  return true;
}

}  // namespace platform
