// Where a request body waits between its arrival and the request slot: a small body in
// memory, a larger one in a temporary file that has no name from the start, so that many
// clients sending at once hold a small buffer each and nothing is ever left behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace web_extension {

// Bodies announced up to this size are held in memory; longer ones go to a temporary file.
inline constexpr std::size_t kBodyInMemoryBytes = 64u << 10;

class RequestBodyStore {
 public:
  enum class Place { kMemory, kTemporaryFile };

  // An empty body in memory.
  RequestBodyStore() = default;
  // kTemporaryFile creates the unnamed file in TemporaryFolder(); an Exception naming the
  // folder and the reason when it cannot.
  explicit RequestBodyStore(Place place);
  ~RequestBodyStore();
  RequestBodyStore(RequestBodyStore&& other) noexcept;
  RequestBodyStore& operator=(RequestBodyStore&& other) noexcept;
  RequestBodyStore(const RequestBodyStore&) = delete;
  RequestBodyStore& operator=(const RequestBodyStore&) = delete;

  // Adds bytes behind those stored; an Exception naming the folder and the reason when the
  // file cannot take them (a full disk).
  void Append(std::string_view bytes);
  std::size_t Size() const { return size_; }
  Place Where() const { return fd_ < 0 ? Place::kMemory : Place::kTemporaryFile; }
  // The whole body, read-only; a file is mapped on the first call and stays mapped until the
  // store goes. Nothing may be appended once it is viewed.
  std::string_view View();

 private:
  void Release();

  std::string memory_;
  int fd_ = -1;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
};

// TMPDIR when it is set and not empty, else "/tmp".
std::string TemporaryFolder();

}  // namespace web_extension
