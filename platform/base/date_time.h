// Local date and time texts in the fixed formats of the console and the connection record.
#pragma once

#include <ctime>
#include <string>

namespace platform {

// "yyyy/mm/dd hh:nn:ss", 24-hour local time (the hit-log time).
std::string FormatLogTime(std::time_t when);
// "yyyy-mm-dd hh:nn:ss", 24-hour local time (the accept time).
std::string FormatAcceptTime(std::time_t when);

}  // namespace platform
