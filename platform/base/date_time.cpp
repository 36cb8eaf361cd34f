/*
 * Both public formatters share FormatTime, which turns a time_t into local calendar fields and
 * prints them zero-padded; only the date separator differs.
 */
#include "platform/base/date_time.h"

#include <cstdio>

namespace platform {

static std::string FormatTime(std::time_t when, char dateSep) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[64];
  // tm counts years from 1900 and months from 0, hence the two offsets.
  std::snprintf(buf, sizeof buf, "%04d%c%02d%c%02d %02d:%02d:%02d", tm.tm_year + 1900, dateSep,
                tm.tm_mon + 1, dateSep, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string FormatLogTime(std::time_t when) { return FormatTime(when, '/'); }
std::string FormatAcceptTime(std::time_t when) { return FormatTime(when, '-'); }

}  // namespace platform
