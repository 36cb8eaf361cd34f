#include "platform/os/heap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <atomic>

#include "platform/os/thread.h"

namespace platform {
namespace {

// Set while a hand-back runs: two at once would only wait for each other's arena locks.
std::atomic<bool> handingBack{false};
// A hand-back needs little stack. A stack size other than kWorkerStackSize also makes
// StartDetachedThread create a thread just for it, which ends with the hand-back: it takes no
// parked worker thread, and is not parked afterwards to wait for a connection's worker.
constexpr std::size_t kHandBackStackSize = 128 * 1024;

}  // namespace

void BoundHeapArenas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  ::mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

void HandBackFreeHeapMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

bool StartHandingBackFreeHeapMemory(void (*handBack)()) {
  if (handingBack.exchange(true)) return false;
  bool started = false;
  try {
    started = StartDetachedThread(
        [handBack] {
          handBack();
          handingBack.store(false);
        },
        kHandBackStackSize);
  } catch (...) {
    // No thread: the next chance to hand back comes soon enough.
  }
  if (!started) handingBack.store(false);
  return started;
}

}  // namespace platform
