// Detached threads with a small but safe stack: the server starts one per connection, so a
// thread must be cheap to create.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

inline constexpr std::size_t kWorkerStackSize = 512 * 1024;

// Starts body on a new detached thread; false when the thread cannot be created (for
// instance at a resource limit), in which case body is not run.
bool StartDetachedThread(std::function<void()> body, std::size_t stackSize = kWorkerStackSize);

}  // namespace platform
