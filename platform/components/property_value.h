// One stored property value of a page definition, as the form loader read it, and the
// conversions a property writer applies to it. A value of the wrong kind fails with
// EReadError "Invalid property value"; the loader adds where it stood.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PropertyValue {
  enum class Kind { kInteger, kString, kIdentifier, kSet, kList, kBinary };

  Kind kind = Kind::kInteger;
  long long integer = 0;
  std::string text;                // string (ANSI bytes), identifier, or binary bytes
  std::vector<std::string> items;  // set element names, or string list lines (ANSI bytes)

  static PropertyValue Integer(long long v);
  static PropertyValue String(std::string v);
  static PropertyValue Identifier(std::string v);
  static PropertyValue Set(std::vector<std::string> names);
  static PropertyValue List(std::vector<std::string> lines);
  static PropertyValue Binary(std::string bytes);
};

[[noreturn]] void ThrowInvalidPropertyValue();

long long AsInteger(const PropertyValue& v);
int AsInt32(const PropertyValue& v);
std::string AsString(const PropertyValue& v);
// The identifiers True and False, in any letter case.
bool AsBoolean(const PropertyValue& v);
// The index of the identifier among names (letter case ignored).
int AsEnum(const PropertyValue& v, std::initializer_list<const char*> names);
// A set of names: bit i stands for names[i].
unsigned AsSet(const PropertyValue& v, std::initializer_list<const char*> names);
std::vector<std::string> AsStringList(const PropertyValue& v);
std::string AsBinary(const PropertyValue& v);

// Property names are matched as the platform matches them, without regard to ASCII case.
bool IsProperty(std::string_view name, std::string_view expected);

}  // namespace platform
