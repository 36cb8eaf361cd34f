// Helpers of the host's system tests: a folder laid out for the real server with the test
// extensions in it, a client that sends a request in two steps, and a look into the server
// process for the libraries it has loaded and the unnamed files it holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zeviq_test_support.h"

namespace host_test {

// Copies a built file into the folder under the given name.
void CopyInto(const std::string& from, const std::string& folder, const std::string& name);

// True while the process has the file mapped (a library that it holds loaded).
bool ProcessMaps(pid_t pid, const std::string& path);

// The real path of a file or folder, as the kernel names mapped files.
std::string RealPath(const std::string& path);

// A connection from 127.0.0.1 that sends its request in steps and then reads the answer
// until the server closes (every wait bounded).
class SteppedClient {
 public:
  explicit SteppedClient(uint16_t port);
  ~SteppedClient();
  SteppedClient(const SteppedClient&) = delete;
  SteppedClient& operator=(const SteppedClient&) = delete;
  bool Send(const std::string& bytes);
  // Reads until at least count bytes came or the server closed (within 30 s); what came.
  std::string ReadAtLeast(std::size_t count);
  // Closes at once with a reset instead of the orderly end.
  void Reset();
  // Half-closes and reads everything until the server closes the connection.
  zeviq_test::RawReply Finish();
  // Reads everything until the server closes the connection, without ending this side.
  zeviq_test::RawReply ReadToEnd();

 private:
  int sock_ = -1;
};

}  // namespace host_test
