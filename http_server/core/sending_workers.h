// The count of workers that are sending an answer. The program's end waits for them for a
// while, so that a download under way arrives whole; workers that still read a request, wait
// for an interpreter or a library, or read off what a client still sends after its answer
// are not counted and hold nothing up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace http_server {

class TSendingWorkers {
 public:
  // Counts the worker that holds it as one sending worker while it lives. Each worker runs on
  // a thread of its own, and a scope opened while its thread already holds one counts
  // nothing, so a worker counts once however its sends nest.
  class Scope {
   public:
    explicit Scope(TSendingWorkers& workers) : workers_(workers), counts_(!threadCounted_) {
      if (!counts_) return;
      threadCounted_ = true;
      workers_.Begin();
    }
    ~Scope() {
      if (!counts_) return;
      threadCounted_ = false;
      workers_.End();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    static inline thread_local bool threadCounted_ = false;
    TSendingWorkers& workers_;
    bool counts_;
  };

  // Waits until no worker is sending, at most for limit; false when some still are.
  bool WaitUntilNone(std::chrono::milliseconds limit);
  int Count() const;

 private:
  void Begin();
  void End();

  mutable std::mutex mutex_;
  std::condition_variable noneLeft_;
  int count_ = 0;
};

}  // namespace http_server
