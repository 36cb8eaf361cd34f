#include "platform/os/thread.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The threads of the worker stack size that have ended a body and wait for another. Bodies
// are handed over only to threads that are waiting and not yet promised one, so a body never
// queues behind a running one.
class ParkedThreads {
 public:
  // True when a waiting thread takes the body.
  bool Hand(std::function<void()>& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_ <= handed_.size()) return false;
    handed_.push_back(std::move(body));
    bodyHanded_.notify_one();
    return true;
  }

  // After a body: waits for the next one; false when none came in time or enough wait already.
  bool Next(std::function<void()>& body) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (waiting_ >= static_cast<std::size_t>(kMaxParkedThreads)) return false;
    ++waiting_;
    bool got =
        bodyHanded_.wait_for(lock, kParkedThreadIdleTime, [this] { return !handed_.empty(); });
    --waiting_;
    if (!got) return false;
    body = std::move(handed_.front());
    handed_.pop_front();
    return true;
  }

  int Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(waiting_ - handed_.size());
  }

 private:
  std::mutex mutex_;
  std::condition_variable bodyHanded_;
  std::size_t waiting_ = 0;
  std::deque<std::function<void()>> handed_;
};

// Never destroyed: detached threads may still use it while the process ends.
ParkedThreads& WorkerThreads() {
  static auto* threads = new ParkedThreads;
  return *threads;
}

struct ThreadStart {
  std::function<void()> body;
  bool parks;
};

void* RunBodies(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  std::function<void()> body = std::move(start->body);
  char runningName[16] = "";
  if (start->parks) pthread_getname_np(pthread_self(), runningName, sizeof runningName);
  for (;;) {
    body();
    body = nullptr;  // what the body held goes before the thread waits
    if (!start->parks) break;
    pthread_setname_np(pthread_self(), kParkedThreadName);
    if (!WorkerThreads().Next(body)) break;
    pthread_setname_np(pthread_self(), runningName);
  }
  return nullptr;
}

}  // namespace

bool StartDetachedThread(std::function<void()> body, std::size_t stackSize) {
  const bool parks = stackSize == kWorkerStackSize;
  if (parks && WorkerThreads().Hand(body)) return true;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, stackSize);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* start = new ThreadStart{std::move(body), parks};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, RunBodies, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return false;
  }
  return true;
}

int ParkedThreadCount() { return WorkerThreads().Count(); }

}  // namespace platform
