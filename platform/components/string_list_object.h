// A string list as a published object: a page definition writes its lines through the
// property "Strings" ("Items.Strings = ( 'a' 'b' )").
#pragma once

#include <string>
#include <vector>

#include "platform/base/string_list.h"
#include "platform/components/persistent.h"

namespace platform {

class TStringList : public TPersistent {
  PLATFORM_CLASS(TStringList, TPersistent)
 public:
  TStringList() = default;

  int Count() const { return lines_.Count(); }
  const std::string& operator[](int index) const { return lines_.Get(index); }
  void Set(int index, std::string value) { lines_.Set(index, std::move(value)); }
  void Add(std::string line) { lines_.Add(std::move(line)); }
  void Clear() { lines_.Clear(); }
  // Replaces the lines by those of source.
  void Assign(const TStringList& source);
  void SetLines(const std::vector<std::string>& lines);
  const std::vector<std::string>& Lines() const { return lines_.Lines(); }
  // Every line followed by CR LF.
  std::string Text() const { return lines_.Text(); }
  void SetText(std::string_view text) { lines_.SetText(text); }

  bool SetProperty(std::string_view name, const PropertyValue& value) override;

 private:
  StringList lines_;
};

}  // namespace platform
