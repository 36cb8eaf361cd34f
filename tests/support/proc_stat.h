// What /proc/<pid>/stat tells of a process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zeviq_test {

// The fields after the command's name, which is in parentheses and may hold blanks: the state
// first, then the parent, and so on (fields 3 and on of proc(5)). Empty when the process is
// gone.
std::vector<std::string> StatFields(pid_t pid);

// The CPU time the process has used so far, its ended threads included, in seconds.
double CpuSeconds(pid_t pid);

}  // namespace zeviq_test
