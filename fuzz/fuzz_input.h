// Shared helpers of the fuzz targets: the input as a byte text, and a split of it into two
// texts at its first NUL byte when a target needs two inputs (a key and a text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz_input {

inline std::string Text(const uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The part before the first NUL and the part after it; without a NUL, an empty first part.
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view all) {
  std::size_t nul = all.find('\0');
  if (nul == std::string_view::npos) return {std::string_view(), all};
  return {all.substr(0, nul), all.substr(nul + 1)};
}

// A broken property is a fault like a crash: report it and abort so libFuzzer keeps the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz_input
