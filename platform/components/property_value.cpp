/*
 * Builds tagged PropertyValue records and converts them back. Each converter checks the kind first
 * and raises EReadError through ThrowInvalidPropertyValue on a mismatch. Booleans and sets are
 * built on AsEnum, which matches an identifier against a list of names without regard to letter
 * case. Each factory sets only the fields its kind uses; the other fields keep their defaults.
 */
#include "platform/components/property_value.h"

#include <limits>

#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace platform {

PropertyValue PropertyValue::Integer(long long v) {
  PropertyValue p;
  p.kind = Kind::kInteger;
  p.integer = v;
  return p;
}
PropertyValue PropertyValue::String(std::string v) {
  PropertyValue p;
  p.kind = Kind::kString;
  p.text = std::move(v);
  return p;
}
PropertyValue PropertyValue::Identifier(std::string v) {
  PropertyValue p;
  p.kind = Kind::kIdentifier;
  p.text = std::move(v);
  return p;
}
PropertyValue PropertyValue::Set(std::vector<std::string> names) {
  PropertyValue p;
  p.kind = Kind::kSet;
  p.items = std::move(names);
  return p;
}
PropertyValue PropertyValue::List(std::vector<std::string> lines) {
  PropertyValue p;
  p.kind = Kind::kList;
  p.items = std::move(lines);
  return p;
}
PropertyValue PropertyValue::Binary(std::string bytes) {
  PropertyValue p;
  p.kind = Kind::kBinary;
  p.text = std::move(bytes);
  return p;
}

void ThrowInvalidPropertyValue() { throw EReadError("Invalid property value"); }

long long AsInteger(const PropertyValue& v) {
  if (v.kind != PropertyValue::Kind::kInteger) ThrowInvalidPropertyValue();
  return v.integer;
}

// Accepts -2147483648 through 4294967295. Values above the signed range wrap through the unsigned
// cast, so 4294967295 yields -1 and 2147483648 yields -2147483648.
int AsInt32(const PropertyValue& v) {
  long long n = AsInteger(v);
  // Colours and hexadecimal values may be written as unsigned 32-bit numbers.
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<uint32_t>::max())
    ThrowInvalidPropertyValue();
  return static_cast<int32_t>(static_cast<uint32_t>(n));
}

std::string AsString(const PropertyValue& v) {
  if (v.kind != PropertyValue::Kind::kString) ThrowInvalidPropertyValue();
  return v.text;
}

// False is index 0 and True is index 1; any other identifier raises EReadError.
bool AsBoolean(const PropertyValue& v) { return AsEnum(v, {"False", "True"}) == 1; }

int AsEnum(const PropertyValue& v, std::initializer_list<const char*> names) {
  if (v.kind != PropertyValue::Kind::kIdentifier) ThrowInvalidPropertyValue();
  int index = 0;
  for (const char* n : names) {
    // The first match wins, so a name repeated later in the list is never reached.
    if (text::SameText(v.text, n)) return index;
    ++index;
  }
  ThrowInvalidPropertyValue();
}

// Each element is looked up as an identifier. For names {"A","B","C"} and elements [C, A], the
// bits are 4 plus 1, which gives 5. An unknown element raises EReadError, and a repeated element
// sets the same bit again.
unsigned AsSet(const PropertyValue& v, std::initializer_list<const char*> names) {
  if (v.kind != PropertyValue::Kind::kSet) ThrowInvalidPropertyValue();
  unsigned bits = 0;
  for (const std::string& element : v.items)
    bits |= 1u << AsEnum(PropertyValue::Identifier(element), names);
  return bits;
}

std::vector<std::string> AsStringList(const PropertyValue& v) {
  if (v.kind != PropertyValue::Kind::kList) ThrowInvalidPropertyValue();
  return v.items;
}

std::string AsBinary(const PropertyValue& v) {
  if (v.kind != PropertyValue::Kind::kBinary) ThrowInvalidPropertyValue();
  return v.text;
}

// Used by every property writer to pick its branch.
bool IsProperty(std::string_view name, std::string_view expected) {
  return text::SameText(name, expected);
}

}  // namespace platform
