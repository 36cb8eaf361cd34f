// Detached threads with a small but safe stack: the server starts one per connection, so a
// thread must be cheap to start. A thread whose body has ended waits a short while for the
// next body instead of ending, because handing a body to a waiting thread costs far less than
// creating a thread; a body never waits for another body to end.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace platform {

inline constexpr std::size_t kWorkerStackSize = 512 * 1024;
// How many ended threads may wait for a next body, and for how long.
inline constexpr int kMaxParkedThreads = 64;
inline constexpr std::chrono::milliseconds kParkedThreadIdleTime{1000};
// The name a waiting thread carries meanwhile (in /proc, top and the debugger).
inline constexpr char kParkedThreadName[] = "idle worker";

// Starts body on a detached thread of the given stack size: a waiting one when there is one,
// else a new one; false when no thread can be created (for instance at a resource limit), in
// which case body is not run.
bool StartDetachedThread(std::function<void()> body, std::size_t stackSize = kWorkerStackSize);

// How many ended threads wait for a next body now (for tests).
int ParkedThreadCount();

}  // namespace platform
