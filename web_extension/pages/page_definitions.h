// The four page definitions of the demonstration application, embedded into the library
// when it is built.
#pragma once

#include <string_view>

namespace web_extension::pages {

// The text of the definition of the named form ("fWebDesignForm", "fWebResultPage",
// "fWebRegDataForm", "fWebEventTest"); empty for any other name.
std::string_view PageDefinition(std::string_view formName);

}  // namespace web_extension::pages
