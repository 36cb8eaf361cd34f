// The count of workers alive: from before a worker's thread starts until its run has ended
// and the worker has been freed, with the most alive at once since the listener last handed
// free memory back. The listener hands memory back when none is alive, or when far fewer are
// than at that peak.
#pragma once

#include <atomic>

#include "platform/os/thread.h"

namespace http_server {

class TLiveWorkers {
 public:
  // Starts body (the worker's run, which frees the worker at its end) on a detached thread,
  // counted from before the thread starts until body has returned; false, and not counted,
  // when no thread could be started, also when starting it threw (body then never runs).
  // Costs a few atomic steps at each end.
  template <class Body>
  bool StartCountedThread(Body body) noexcept {
    CountOneMore();
    try {
      if (platform::StartDetachedThread([this, body] {
            body();
            count_.fetch_sub(1);
          }))
        return true;
    } catch (...) {
      // Nothing was started, so nothing will ever take the count down but this.
    }
    count_.fetch_sub(1);
    return false;
  }

  int Count() const { return count_.load(); }
  // The most workers alive at once since RestartPeak (or since the start).
  int Peak() const { return peak_.load(); }
  // Starts a new span for Peak at the present count.
  void RestartPeak() { peak_.store(count_.load()); }

 private:
  void CountOneMore() {
    const int now = count_.fetch_add(1) + 1;
    int peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }

  std::atomic<int> count_{0};
  std::atomic<int> peak_{0};
};

}  // namespace http_server
