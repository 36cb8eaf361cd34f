// The count of workers that are sending an answer. The program's end waits for them for a
// while, so that a download under way arrives whole; workers that still read a request or
// wait for an interpreter or a library are not counted and hold nothing up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace http_server {

class TSendingWorkers {
 public:
  // Counts one worker as sending for its lifetime.
  class Scope {
   public:
    explicit Scope(TSendingWorkers& workers) : workers_(workers) { workers_.Begin(); }
    ~Scope() { workers_.End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TSendingWorkers& workers_;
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
