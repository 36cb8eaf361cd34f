/*
 * Builds and watches the server under test. HostileSite writes the served pages, a PHP script and
 * the extension library into the server's folder, and a random marker, a canary page, a script and
 * a library into a separate canary folder. Start sends warm-up requests, then records the
 * process's descriptors, threads and children from /proc as a baseline. CheckServerSound later
 * requires the process to be alive, to answer a normal request exactly, and to fall back to that
 * baseline. HeldConnection and ExchangeAtOnce drive raw client sockets bound to low loopback
 * ports, and NextSourceAddress hands out distinct source addresses.
 */
#include "hostile_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/os/thread.h"

#ifndef EXTENSION_LIBRARY
#error "EXTENSION_LIBRARY names the built extension library"
#endif
#ifndef CANARY_EXTENSION
#error "CANARY_EXTENSION names the built canary extension"
#endif

namespace hostile {
namespace {

using Clock = std::chrono::steady_clock;

// The console paints through Qt, which borrows threads from its own pool for the work and
// lets them go after a while of rest; each of them holds an event descriptor. Those come and
// go on their own and belong to no request, so they are not counted.
const char kQtPoolThread[] = "Thread (pooled)";
// This is the readlink text of an eventfd descriptor; DescriptorsOf skips such descriptors.
const char kEventDescriptor[] = "anon_inode:[eventfd]";

// Skips every name beginning with '.', which drops "." and "..". A folder that cannot be opened,
// such as the /proc folder of a process that has gone, yields an empty list and so a count of
// zero.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// readlink writes no terminating NUL, so only its first n bytes are compared. Descriptors whose
// link cannot be read are still counted.
int DescriptorsOf(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  int count = 0;
  for (const std::string& name : Entries(folder)) {
    char target[PATH_MAX] = {};
    ssize_t n = ::readlink((folder + name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == kEventDescriptor) continue;
    ++count;
  }
  return count;
}

// Each entry of /proc/<pid>/task is one thread; its comm file holds the name followed by a
// newline, which is stripped before comparing.
int ThreadsOf(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task/";
  int count = 0;
  for (const std::string& task : Entries(folder)) {
    std::string name = zeviq_test::ReadFile(folder + task + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    // Qt's pool threads and the server's idle worker threads come and go on their own.
    if (name != kQtPoolThread && name != platform::kParkedThreadName) ++count;
  }
  return count;
}

// Resolves symbolic links so that the folder the server serves from is written as its real path,
// which the climbs and SiteDepth rely on. On failure the path is returned unchanged.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Binds a client socket to 127.0.0.1 and a port between 10000 and 19999: below the kernel's
// range of ephemeral ports, from which other clients take theirs, and below the ports that
// the tests' servers take (from 20000 up). A flood of client connections from either range
// could hold the very port a server of a test running beside this one is about to bind.
bool BindBelowEphemeralPorts(int sock, const std::string& sourceAddress = "127.0.0.1") {
  // One counter is shared by all sockets and seeded at random, so test processes running side by
  // side start from different ports. The modulo keeps every port in 10000..19999. An address in
  // use moves on to the next port for up to 200 tries; any other bind error gives up at once.
  static std::atomic<unsigned> next{static_cast<unsigned>(std::random_device{}())};
  constexpr unsigned kFirst = 10000;
  constexpr unsigned kSpan = 10000;
  for (int attempt = 0; attempt < 200; ++attempt) {
    auto port = static_cast<uint16_t>(kFirst + next++ % kSpan);
    sockaddr_in source = zeviq_test::LoopbackAddress(sourceAddress, port);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0) return true;
    if (errno != EADDRINUSE) return false;
  }
  return false;
}

}  // namespace

// A line such as "VmRSS:   1234 kB" gives 1234, because std::stol skips the blanks and stops at
// the space. The result is -1 when the line is missing or the file cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

ProcessCounts CountsOf(pid_t pid) {
  ProcessCounts counts;
  counts.descriptors = DescriptorsOf(pid);
  counts.threads = ThreadsOf(pid);
  counts.children = static_cast<int>(ChildrenOf(pid).size());
  return counts;
}

std::string Describe(const ProcessCounts& counts) {
  return std::to_string(counts.descriptors) + " descriptors, " + std::to_string(counts.threads) +
         " threads, " + std::to_string(counts.children) + " children";
}

// Scans every entry of /proc; names that are not numbers give 0 from atoi and are skipped. For a
// stat text "123 (a b) S 45 ..." the fields after ')' are "S", then 45, the parent.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = ::readdir(proc)) {
    pid_t candidate = std::atoi(entry->d_name);
    if (candidate <= 0) continue;
    // The parent is the fourth field; the second (the name) is in parentheses and may hold
    // blanks, so the fields are counted from its closing parenthesis.
    std::string stat = zeviq_test::ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == pid) children.push_back(candidate);
  }
  ::closedir(proc);
  return children;
}

// Raises the soft limit to wanted, clamped to the hard limit, then reads the limit again to report
// what actually holds. For example, wanted 4096 with soft 1024 and hard 2048 sets and returns
// 2048. An unlimited soft limit is returned as LONG_MAX.
long RaiseDescriptorLimit(long wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur != RLIM_INFINITY && static_cast<long>(limit.rlim_cur) < wanted) {
    rlim_t target = static_cast<rlim_t>(wanted);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < target) target = limit.rlim_max;
    limit.rlim_cur = target;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(limit.rlim_cur);
}

// The generator is seeded once per process, so every call continues the same sequence; each digit
// is one of 16 uppercase hex characters.
std::string RandomHex(std::size_t digits) {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) text += kDigits[generator() % 16];
  return text;
}

// The body starts after the first blank line; an answer with no blank line is returned whole.
std::string BodyOf(const std::string& answer) {
  std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? answer : answer.substr(end + 4);
}

std::string NextSourceAddress() {
  static std::atomic<int> next{0};
  int n = next++;
  return "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
}

// ---------------------------------------------------------------------------------------
// Many connections at once, driven by one epoll loop.

namespace {

// One connection of ExchangeAtOnce. sent counts the request bytes written so far; done marks a
// socket that is closed or never opened.
struct Pending {
  int sock = -1;
  std::size_t sent = 0;
  bool connected = false;
  bool done = false;
};

// The socket is removed from the epoll set before it is closed. closed records whether the whole
// request went out, not how the server ended.
void FinishPending(Pending& p, zeviq_test::RawReply& reply, int epoll, bool closed) {
  reply.closed = closed;
  p.done = true;
  ::epoll_ctl(epoll, EPOLL_CTL_DEL, p.sock, nullptr);
  ::close(p.sock);
  p.sock = -1;
}

// Sends what is left of the request; false when the connection failed.
bool SendRest(Pending& p, const std::string& request, zeviq_test::RawReply& reply, int epoll,
              std::size_t index) {
  // Writes until everything is sent or the socket would block; a blocked send waits for the next
  // EPOLLOUT. A send that returns 0, or any other error, counts as failure.
  while (p.sent < request.size()) {
    ssize_t n = ::send(p.sock, request.data() + p.sent, request.size() - p.sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    p.sent += static_cast<std::size_t>(n);
  }
  // Once the request is complete, the write half is shut so that the server sees its end. The
  // interest then changes to EPOLLIN for the reply.
  reply.connected = true;
  ::shutdown(p.sock, SHUT_WR);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = index;
  ::epoll_ctl(epoll, EPOLL_CTL_MOD, p.sock, &event);
  return true;
}

// Reads what arrived; true when the connection has ended.
bool ReadArrived(Pending& p, zeviq_test::RawReply& reply) {
  // Drains the socket until it would block, which returns false so that the loop waits for more.
  // End of stream or an error returns true, ending the connection.
  char buffer[65536];
  for (;;) {
    ssize_t n = ::recv(p.sock, buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    return true;
  }
}

}  // namespace

// Opens every socket and starts its connect without blocking first, then serves them all from one
// epoll loop. Each event carries its request's index. Connections that have not finished by the
// deadline are closed at the end, and their replies keep whatever arrived.
std::vector<zeviq_test::RawReply> ExchangeAtOnce(uint16_t port,
                                                 const std::vector<std::string>& requests,
                                                 std::chrono::milliseconds bound) {
  std::vector<zeviq_test::RawReply> replies(requests.size());
  std::vector<Pending> pending(requests.size());
  int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  sockaddr_in target = zeviq_test::LoopbackAddress("127.0.0.1", port);
  std::size_t open = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    Pending& p = pending[i];
    p.sock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A socket that could not be created is marked done at once and is never added to the epoll
    // set.
    if (p.sock >= 0) BindBelowEphemeralPorts(p.sock);
    if (p.sock < 0) {
      p.done = true;
      continue;
    }
    int rc = ::connect(p.sock, reinterpret_cast<sockaddr*>(&target), sizeof target);
    // A non-blocking connect normally reports EINPROGRESS; only other errors drop the connection
    // here.
    if (rc != 0 && errno != EINPROGRESS) {
      ::close(p.sock);
      p.sock = -1;
      p.done = true;
      continue;
    }
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.u64 = i;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, p.sock, &event);
    ++open;
  }
  auto deadline = Clock::now() + bound;
  std::vector<epoll_event> events(256);
  while (open > 0 && Clock::now() < deadline) {
    // The wait times out every 100 ms, so the deadline is checked even when no socket is ready.
    int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
    for (int k = 0; k < n; ++k) {
      std::size_t i = events[static_cast<std::size_t>(k)].data.u64;
      Pending& p = pending[i];
      if (p.done) continue;
      bool ended = false;
      // The first EPOLLOUT means the connect has finished; SO_ERROR tells whether it succeeded.
      if (!p.connected) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(p.sock, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
          ended = true;
        } else {
          p.connected = true;
          ended = !SendRest(p, requests[i], replies[i], epoll, i);
        }
      } else if (p.sent < requests[i].size()) {
        ended = !SendRest(p, requests[i], replies[i], epoll, i);
      } else {
        ended = ReadArrived(p, replies[i]);
      }
      if (ended) {
        // Passes true only when the whole request was sent; open drops so that the loop ends once
        // every connection is done.
        FinishPending(p, replies[i], epoll, p.sent == requests[i].size());
        --open;
      }
    }
  }
  for (Pending& p : pending)
    if (!p.done && p.sock >= 0) ::close(p.sock);
  ::close(epoll);
  return replies;
}

// ---------------------------------------------------------------------------------------

HeldConnection::HeldConnection(uint16_t port, const HeldOptions& options) {
  // A blocking socket. Any failure on the way leaves sock_ at -1, and every member then does
  // nothing.
  sock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before the connection is made, so that the window offered to the server is small.
  if (sock_ >= 0 && options.receiveBuffer > 0)
    ::setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer,
                 sizeof options.receiveBuffer);
  if (sock_ >= 0) BindBelowEphemeralPorts(sock_, options.sourceAddress);
  sockaddr_in target = zeviq_test::LoopbackAddress("127.0.0.1", port);
  if (sock_ >= 0 && ::connect(sock_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(sock_);
    sock_ = -1;
  }
}

HeldConnection::~HeldConnection() { Close(); }

// The moved-from object is left at -1, so its destructor does not close the socket it handed over.
HeldConnection::HeldConnection(HeldConnection&& other) noexcept : sock_(other.sock_) {
  other.sock_ = -1;
}

bool HeldConnection::Send(const std::string& bytes) {
  return sock_ >= 0 && zeviq_test::SendEverything(sock_, bytes);
}

// Stops at count bytes, at the deadline, at end of stream or on an error. The total can pass count
// by up to one read. kept may be null when only the number of bytes matters.
std::size_t HeldConnection::ReadAtLeast(std::size_t count, std::chrono::milliseconds bound,
                                        std::string* kept) {
  std::size_t received = 0;
  auto deadline = Clock::now() + bound;
  char buffer[65536];
  while (sock_ >= 0 && received < count && Clock::now() < deadline) {
    pollfd p{sock_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(sock_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
    if (kept != nullptr) kept->append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

// Appends to kept rather than replacing it; the result tells whether the server closed the
// connection within the time allowed.
bool HeldConnection::ReadToEnd(std::string& kept, std::chrono::milliseconds bound) {
  if (sock_ < 0) return false;
  zeviq_test::RawReply reply;
  zeviq_test::ReadUntilClosed(sock_, reply, bound);
  kept += reply.bytes;
  return reply.closed;
}

// SO_LINGER switched on with a time of zero makes the close abort the connection with a reset
// instead of an orderly end.
void HeldConnection::Reset() {
  if (sock_ < 0) return;
  linger abort{1, 0};
  ::setsockopt(sock_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

// Can be called more than once; the destructor calls it too.
void HeldConnection::Close() {
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
}

// ---------------------------------------------------------------------------------------

const std::string HostileSite::kIndexPage = "<p>hostile home</p>";
// These contents are what the server sends for a missing file and for a missing site; Mismatch
// compares the answers with FileAnswer of them.
const std::string HostileSite::kNotFoundPage = "<p>no such file</p>";
const std::string HostileSite::kSiteMissingPage = "<p>no such web site</p>";

// site_ is the same resolved folder as settings_, so the served pages and the server's settings
// files lie in one folder. The marker is 32 random hex digits, so finding it in an answer can only
// mean that a canary file was sent.
HostileSite::HostileSite()
    : settings_(RealPath(server_.Folder())), site_(settings_), marker_(RandomHex(32)) {
  zeviq_test::WriteFile(site_ + "/index.htm", kIndexPage);
  zeviq_test::WriteFile(site_ + "/FileNotFound.htm", kNotFoundPage);
  zeviq_test::WriteFile(site_ + "/WebSiteNotExists.htm", kSiteMissingPage);
  zeviq_test::WriteFile(site_ + "/index.php", "<?php echo 'php ', 6 * 7;");
  CopyFile(EXTENSION_LIBRARY, site_ + "/MorvenWebDev_App01.dll");
  // The canary files lie in their own folder, apart from the site; traversal rows aim at them.
  const std::string& canary = canaryFolder_.Path();
  zeviq_test::WriteFile(canary + "/canary.htm", marker_);
  zeviq_test::WriteFile(canary + "/canary.php", "<?php echo '" + marker_ + "';");
  CopyFile(CANARY_EXTENSION, canary + "/Canary.DLL");
}

// Only the last part of the canary folder's path, for example "c" for "/a/c".
std::string HostileSite::CanaryName() const {
  return std::filesystem::path(canaryFolder_.Path()).filename().string();
}

// Counts the '/' characters, so "/a/b" gives 2: the number of climbs from the site folder up to
// the root. It relies on the path having no trailing slash.
int HostileSite::SiteDepth() const {
  int depth = 0;
  for (char c : site_) depth += c == '/' ? 1 : 0;
  return depth;
}

// The exact answer the server gives for a served file; Content-Length counts the bytes of the
// body.
std::string HostileSite::FileAnswer(const std::string& bytes, const std::string& type) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\nContent:\r\n\r\n" + bytes;
}

bool HostileSite::Start(const std::string& mainPage) {
  // The main page is given to the server as a full path inside the site folder.
  if (!server_.Start({site_ + "/" + mainPage})) return false;
  // One request of every kind, so that whatever the program sets up once is there before
  // the counts are taken.
  for (const char* target : {"/index.htm", "/index.php", "/MorvenWebDev_App01.dll", "/none.htm"})
    zeviq_test::Exchange(server_.Port(), zeviq_test::GetRequest(target));
  // The workers of those requests end just after their answers: the counts are taken once
  // they have stopped falling.
  ProcessCounts last = CountsOf(server_.Pid());
  // unchanged counts consecutive polls that found the same counts. The baseline is taken after 30
  // such polls with no child process.
  int unchanged = 0;
  zeviq_test::WaitFor([&] {
    ProcessCounts now = CountsOf(server_.Pid());
    unchanged = now == last ? unchanged + 1 : 0;
    last = now;
    return unchanged >= 30 && now.children == 0;
  });
  baseline_ = last;
  // A thread count of zero means /proc could not be read, and the start counts as failed.
  return server_.Running() && baseline_.threads > 0;
}

// Returns an empty string when the server is sound, otherwise what went wrong. Signal 0 only
// checks that the process exists. Counts below the baseline are accepted, because pooled and
// parked threads leave on their own.
std::string HostileSite::CheckServerSound() {
  if (::kill(server_.Pid(), 0) != 0) return "the server is gone";
  zeviq_test::RawReply normal =
      zeviq_test::Exchange(server_.Port(), zeviq_test::GetRequest("/index.htm"));
  if (normal.bytes != FileAnswer(kIndexPage, "text/html"))
    return "a normal request got: [" + normal.bytes.substr(0, 300) + "]";
  ProcessCounts now;
  bool back = zeviq_test::WaitFor([&] {
    now = CountsOf(server_.Pid());
    return now.descriptors <= baseline_.descriptors && now.threads <= baseline_.threads &&
           now.children == 0;
  });
  if (!back) return "left behind: " + Describe(now) + " against " + Describe(baseline_);
  return {};
}

}  // namespace hostile
