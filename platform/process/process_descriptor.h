// Process descriptors (pidfd) through their system calls: the C library's header of this
// version declares them without C linkage.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// A descriptor of the process, close-on-exec; -1 with errno when none can be had.
inline int OpenProcessDescriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Sends the signal to the process behind the descriptor; fails (ESRCH) once it has ended,
// so it never reaches another process that got the same process id later.
inline int SignalProcess(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace platform
