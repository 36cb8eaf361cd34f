/*
 * Counts the workers that are sending, under one mutex; End wakes waiters when the count returns
 * to zero, and WaitUntilNone answers whether that happened within its limit.
 */
#include "http_server/core/sending_workers.h"

namespace http_server {

void TSendingWorkers::Begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++count_;
}

void TSendingWorkers::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--count_ == 0) noneLeft_.notify_all();
}

bool TSendingWorkers::WaitUntilNone(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return noneLeft_.wait_for(lock, limit, [this] { return count_ == 0; });
}

int TSendingWorkers::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

}  // namespace http_server
