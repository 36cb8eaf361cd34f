#include "zeviq_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "spawned_program.h"

namespace zeviq_test {

sockaddr_in LoopbackAddress(const std::string& address, uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
  return addr;
}

bool SendEverything(int sock, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// A server that has gone must never end a test program.
[[maybe_unused]] const bool kBrokenPipesIgnored = (::signal(SIGPIPE, SIG_IGN), true);

using Clock = std::chrono::steady_clock;

// Waits for the child's end and reaps it.
void ReapChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool PortAnswers(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  sockaddr_in addr = LoopbackAddress("127.0.0.1", port);
  bool ok = ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(sock);
  return ok;
}

}  // namespace

std::string ServerProgramPath() { return ZEVIQ_SERVER_PROGRAM; }

std::vector<std::string> HeadlessServerEnvironment() {
  return {"QT_QPA_PLATFORM=offscreen", "BROWSER=/bin/true"};
}

void ReadUntilClosed(int sock, RawReply& reply, std::chrono::milliseconds bound) {
  auto deadline = Clock::now() + bound;
  char buffer[65536];
  while (Clock::now() < deadline) {
    pollfd p{sock, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reply.closed = true;
      return;
    }
    reply.bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

namespace {

// Ports handed to servers lie below the kernel's ephemeral range, so that no client socket of
// a test running alongside takes one as its source port before the server binds it. The
// hostile tests' flood clients take theirs from 10000 to 19999, the browser test's server
// from 30000 up.
constexpr uint16_t kFirstServerPort = 20000;
constexpr uint16_t kLastServerPort = 29999;

// True when a listening socket could bind the port now, as the server binds it.
bool PortBindsNow(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = LoopbackAddress("127.0.0.1", port);
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  bool bound = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(sock);
  return bound;
}

// Claims the port for this test process until it ends: a lock on a file named after the port,
// which the kernel drops when the process goes. Test processes running side by side each
// claim their ports, so no two of them hand out the same one.
bool ClaimPort(uint16_t port) {
  static const std::string folder = [] {
    std::string name = "/tmp/zeviq-test-ports";
    ::mkdir(name.c_str(), 01777);
    return name;
  }();
  std::string path = folder + "/" + std::to_string(port);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // The descriptor stays open: it holds the claim.
}

}  // namespace

uint16_t FreePort() {
  static std::mutex guard;
  std::lock_guard<std::mutex> lock(guard);
  static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<int> pick(kFirstServerPort, kLastServerPort);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto port = static_cast<uint16_t>(pick(random));
    if (ClaimPort(port) && PortBindsNow(port)) return port;
  }
  throw std::runtime_error("no free server port below the ephemeral range");
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  auto deadline = Clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zeviq-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess() : port_(FreePort()) {}

ServerProcess::~ServerProcess() {
  // The watchdog, at the end of its pipe, kills the group: the program and all it started.
  if (watchdogPipe_ >= 0) ::close(watchdogPipe_);
  if (watchdog_ > 0) ReapChild(watchdog_);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ReapChild(pid_);
}

bool ServerProcess::StartWatchdog() {
  if (watchdog_ > 0) return true;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  // Only this process holds the writing end (it is closed at every exec): the read ends when
  // the fixture closes it or this process ends, however it ends.
  SpawnOptions options;
  options.processGroup = 0;  // a new one, led by the watchdog
  options.input = pipeEnds[0];
  watchdog_ = SpawnProgram({"/bin/sh", "-c", "read -r line; kill -KILL 0"}, "/dev/null", options);
  ::close(pipeEnds[0]);
  if (watchdog_ < 0) {
    ::close(pipeEnds[1]);
    return false;
  }
  watchdogPipe_ = pipeEnds[1];
  return true;
}

void ServerProcess::WritePortFile() {
  std::string path = Folder() + "/HttpPort.txt";
  if (FileExists(path)) return;
  std::string text = "HttpPort=" + std::to_string(port_) + "\r\n";
  for (const std::string& line : httpPortLines_) text += line + "\r\n";
  WriteFile(path, text);
}

bool ServerProcess::Start(const std::vector<std::string>& arguments) {
  WritePortFile();
  if (!StartWatchdog()) return false;
  std::vector<std::string> argv = {ServerProgramPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SpawnOptions options{
      .folder = Folder(), .environment = HeadlessServerEnvironment(), .processGroup = watchdog_};
  options.environment.insert(options.environment.end(), environment_.begin(), environment_.end());
  pid_ = SpawnProgram(argv, Folder() + "/server-output.log", options);
  if (pid_ < 0) return false;
  bool ended = false;
  bool up = WaitFor([&] {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended = true;
      return true;
    }
    return PortAnswers(port_);
  });
  if (ended) pid_ = -1;
  return up && !ended;
}

int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = -1;
  bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
  if (!ended) return -1;
  pid_ = -1;
  return status;
}

std::string ServerProcess::Output() const { return ReadFile(Folder() + "/server-output.log"); }

RawReply Exchange(uint16_t port, const std::string& request, const RawClientOptions& options) {
  RawReply reply;
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return reply;
  sockaddr_in source = LoopbackAddress(options.sourceAddress, 0);
  sockaddr_in target = LoopbackAddress("127.0.0.1", port);
  if (::bind(sock, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(sock);
    return reply;
  }
  // The server may refuse the connection before the bytes are out; what matters is what
  // comes back.
  reply.connected = SendEverything(sock, request);
  if (options.halfClose) ::shutdown(sock, SHUT_WR);
  ReadUntilClosed(sock, reply, options.bound);
  ::close(sock);
  return reply;
}

std::string GetRequest(const std::string& target) { return "GET " + target + " HTTP/1.0\r\n\r\n"; }

}  // namespace zeviq_test
