// The count of workers alive: from before a worker's thread starts until its run has ended
// and the worker has been freed. The listener hands free memory back only when none is.
#pragma once

#include <atomic>

#include "platform/os/thread.h"

namespace http_server {

class TLiveWorkers {
 public:
  // Starts body (the worker's run, which frees the worker at its end) on a detached thread,
  // counted from before the thread starts until body has returned; false, and not counted,
  // when no thread could be created. Costs one atomic step at each end.
  template <class Body>
  bool StartCountedThread(Body body) {
    count_.fetch_add(1);
    bool started = platform::StartDetachedThread([this, body] {
      body();
      count_.fetch_sub(1);
    });
    if (!started) count_.fetch_sub(1);
    return started;
  }

  int Count() const { return count_.load(); }

 private:
  std::atomic<int> count_{0};
};

}  // namespace http_server
