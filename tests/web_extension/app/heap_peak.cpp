// Replaces the program's operator new and delete with counting ones over malloc.
#include "heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void Count(void* block) {
  long long now = held += static_cast<long long>(malloc_usable_size(block));
  for (long long seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
}

}  // namespace

namespace heap_peak {

void Reset() { peak = held.load(); }
long long Held() { return held.load(); }
long long Peak() { return peak.load(); }

}  // namespace heap_peak

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  Count(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  held -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
