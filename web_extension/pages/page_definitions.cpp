/*
 * Maps each of four form names to the embedded bytes of its page definition, returned as a text
 * view without copying. The byte arrays and their sizes are extern data linked in from another
 * translation unit.
 */
#include "web_extension/pages/page_definitions.h"

#include <cstddef>

namespace web_extension::pages {

// Each array comes with a separate size, so its text need not end in a null byte.
extern const unsigned char fWebDesignForm_pagedef[];
extern const std::size_t fWebDesignForm_pagedef_size;
extern const unsigned char fWebResultPage_pagedef[];
extern const std::size_t fWebResultPage_pagedef_size;
extern const unsigned char fWebRegDataForm_pagedef[];
extern const std::size_t fWebRegDataForm_pagedef_size;
extern const unsigned char fWebEventTest_pagedef[];
extern const std::size_t fWebEventTest_pagedef_size;

namespace {
// The view borrows static storage, so it stays valid for the whole program run.
std::string_view Text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}
}  // namespace

// Names are compared exactly and case-sensitively; "fwebdesignform" would not match.
std::string_view PageDefinition(std::string_view formName) {
  if (formName == "fWebDesignForm") return Text(fWebDesignForm_pagedef, fWebDesignForm_pagedef_size);
  if (formName == "fWebResultPage") return Text(fWebResultPage_pagedef, fWebResultPage_pagedef_size);
  if (formName == "fWebRegDataForm")
    return Text(fWebRegDataForm_pagedef, fWebRegDataForm_pagedef_size);
  if (formName == "fWebEventTest") return Text(fWebEventTest_pagedef, fWebEventTest_pagedef_size);
  // An unknown name gets a default, empty view of size zero.
  return {};
}

}  // namespace web_extension::pages
