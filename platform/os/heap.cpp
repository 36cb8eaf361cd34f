#include "platform/os/heap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace platform {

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

}  // namespace platform
