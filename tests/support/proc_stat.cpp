/*
 * Reads /proc/<pid>/stat and splits it into fields after the command name; CpuSeconds adds two of
 * those fields and turns clock ticks into seconds.
 */
#include "proc_stat.h"

#include <unistd.h>

#include <sstream>

#include "zeviq_test_support.h"

namespace zeviq_test {

std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' is taken because the command name may itself hold ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream text(stat.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; text >> field;) fields.push_back(field);
  return fields;
}

double CpuSeconds(pid_t pid) {
  // utime and stime, fields 14 and 15 of proc(5), in clock ticks.
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 13) return 0;
  // Fields start at field 3 of proc(5), so utime (14) is index 11 and stime (15) index 12.
  const long long ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace zeviq_test
