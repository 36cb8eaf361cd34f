// Support for the hostile-input, fault and load tests of the real server.
//
// HostileSite lays out a site for the real program: the main page's folder, which is also the
// settings folder, holds the main page, the special pages, a PHP script and a copy of the
// extension library; beside it, outside every served folder, a canary folder whose files (a
// page, a PHP script and an extension library) carry one random marker. No answer
// may ever hold that marker. After every row CheckServerSound() proves that the server still
// answers a normal request and that its descriptors, threads and child processes are back to
// what they were before the rows began.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "extension_answers.h"
#include "zeviq_test_support.h"

namespace hostile {

// What /proc tells of a running process.
struct ProcessCounts {
  int descriptors = -1;
  int threads = -1;
  int children = -1;
  bool operator==(const ProcessCounts&) const = default;
};
ProcessCounts CountsOf(pid_t pid);
// The resident memory of a running process in KiB (VmRSS), or -1.
long ResidentKiB(pid_t pid);
std::string Describe(const ProcessCounts& counts);
// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid);

// Raises the soft limit of open descriptors of this process (and of the programs it starts
// afterwards) to at least wanted, within the hard limit; the limit in force afterwards.
long RaiseDescriptorLimit(long wanted);

// A random text of hexadecimal digits, new for every call.
std::string RandomHex(std::size_t digits);

// The part of an answer after its first empty line; the whole answer without one.
std::string BodyOf(const std::string& answer);

// Sends every request over its own connection at the same time from 127.0.0.1 and reads each
// answer until the server closes; one reply per request, in order, within the bound.
std::vector<zeviq_test::RawReply> ExchangeAtOnce(uint16_t port,
                                                 const std::vector<std::string>& requests,
                                                 std::chrono::milliseconds bound);

struct HeldOptions {
  std::string sourceAddress = "127.0.0.1";
  // The socket's receive buffer in bytes (SO_RCVBUF), for a slow reader; 0 keeps the default.
  int receiveBuffer = 0;
};

// A connection (from 127.0.0.1 unless told otherwise) that the test holds and ends on purpose.
class HeldConnection {
 public:
  explicit HeldConnection(uint16_t port, const HeldOptions& options = {});
  ~HeldConnection();
  HeldConnection(HeldConnection&& other) noexcept;
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;
  bool Connected() const { return sock_ >= 0; }
  bool Send(const std::string& bytes);
  // Reads until at least count bytes came or the server closed, within the bound; the
  // number of bytes read, which are appended to kept when it is given.
  std::size_t ReadAtLeast(std::size_t count, std::chrono::milliseconds bound,
                          std::string* kept = nullptr);
  // Appends what arrives to kept until the server closes; false when the bound passed first.
  bool ReadToEnd(std::string& kept, std::chrono::milliseconds bound);
  // Ends the connection with a reset (SO_LINGER with a zero time, then close).
  void Reset();
  void Close();

 private:
  int sock_ = -1;
};

class HostileSite {
 public:
  HostileSite();
  // The settings folder and the site folder (the main page's folder: one and the same
  // folder), and the canary folder.
  const std::string& SettingsFolder() const { return settings_; }
  const std::string& SiteFolder() const { return site_; }
  const std::string& CanaryFolder() const { return canaryFolder_.Path(); }
  // The canary folder's own name: it stands beside the site folder, so from there
  // "../" + CanaryName() + "/canary.htm" names the canary page.
  std::string CanaryName() const;
  // How many folders the site folder lies below the root.
  int SiteDepth() const;
  const std::string& Marker() const { return marker_; }
  uint16_t Port() const { return server_.Port(); }
  pid_t Pid() const { return server_.Pid(); }
  zeviq_test::ServerProcess& Server() { return server_; }

  // Starts the program with the main page (a name in the site folder), answers one request
  // of every kind once and takes the counts that every later row must return to.
  bool Start(const std::string& mainPage = "index.htm");
  // The program still runs, answers a normal request with the main page, and its
  // descriptors, threads and child processes are back to the counts taken at the start.
  // Empty when all holds, else what does not.
  std::string CheckServerSound();
  const ProcessCounts& Baseline() const { return baseline_; }

  // The answers of the pages of the site.
  static std::string FileAnswer(const std::string& bytes, const std::string& type);
  static const std::string kIndexPage;
  static const std::string kNotFoundPage;
  static const std::string kSiteMissingPage;

 private:
  zeviq_test::ServerProcess server_;
  zeviq_test::TempFolder canaryFolder_;
  std::string settings_;
  std::string site_;
  std::string marker_;
  ProcessCounts baseline_;
};

using zeviq_test::UnnamedFileSizes;

// The next source address of a row: 127.0.1.1, 127.0.1.2, ... (never 127.0.0.1, the address
// of the normal requests).
std::string NextSourceAddress();

}  // namespace hostile
