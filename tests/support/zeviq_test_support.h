// Support for system tests that run the real ZeviqHttpSrvr.
//
//   zeviq_test::ServerProcess server;            // fresh settings folder, free port chosen
//   WriteFile(server.Folder() + "/index.htm", "<p>hi</p>");
//   ASSERT_TRUE(server.Start({server.Folder() + "/index.htm"}));
//   RawReply reply = Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n");
//   server.Stop();                               // SIGTERM, waits for the exit
//
// ServerProcess makes its own temporary folder, which is the program's working folder and so
// its settings folder (with an absolute main page in it, that page's folder is the same one).
// Start writes "HttpPort.txt" there first ("HttpPort=<port>" and any extra lines), unless the
// test wrote one itself; it starts the program with QT_QPA_PLATFORM=offscreen and
// BROWSER=/bin/true, so no window appears and no browser starts, and waits until the port
// accepts connections (each probe is one counted connection that sends nothing). The
// program's output goes to "server-output.log" in the folder. The destructor kills a program
// still running (SIGKILL) and removes the folder.
//
// The program runs in a process group of its own, with the children it starts (the PHP
// interpreters and what their scripts leave running). The group's leader is a watchdog, a
// shell that waits on a pipe from the test process: when the pipe is closed, by the
// destructor or by the end of the test process however it ends (ctest's time-out kills it),
// the watchdog kills the whole group, itself with it.
//
// Exchange is a raw client: it connects from a chosen loopback source address (127.0.0.1,
// 127.0.0.2, ...), sends the bytes, half-closes unless told not to, and reads everything until
// the server closes the connection. Every wait is bounded (30 s by default).
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zeviq_test {

// The path of the built server program.
std::string ServerProgramPath();
// The entries the server program's environment gets in tests: the offscreen Qt platform, so
// that no window appears, and /bin/true as the browser, so that none starts.
std::vector<std::string> HeadlessServerEnvironment();

// A port free right now, below the ephemeral range and claimed by this test process for its
// lifetime, so that neither a client socket nor another test takes it.
uint16_t FreePort();

// The IPv4 socket address of a dotted loopback address and a port.
sockaddr_in LoopbackAddress(const std::string& address, uint16_t port);
// Sends every byte (retrying on EINTR, never raising SIGPIPE); false when a send fails.
bool SendEverything(int sock, const std::string& bytes);

// Waits until the condition holds, checking it again and again within the bound.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds bound = std::chrono::seconds(30));

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ServerProcess {
 public:
  ServerProcess();
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The settings folder (no trailing "/") and the port the program will listen on.
  const std::string& Folder() const { return folder_.Path(); }
  uint16_t Port() const { return port_; }
  // Extra lines for the "HttpPort.txt" that Start writes (each without its CR LF).
  void AddHttpPortLine(const std::string& line) { httpPortLines_.push_back(line); }
  // Extra environment entries ("NAME=value") for the program.
  void AddEnvironment(const std::string& entry) { environment_.push_back(entry); }

  // Starts the program with these arguments and waits until the port answers; false when
  // it ended first or the bound passed.
  bool Start(const std::vector<std::string>& arguments = {});
  // SIGTERM and the wait for the exit; the exit status as waitpid reports it, or -1.
  int Stop();
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The program's standard output and error so far.
  std::string Output() const;

 private:
  void WritePortFile();
  // Starts the watchdog once; false when it cannot be started.
  bool StartWatchdog();
  TempFolder folder_;
  uint16_t port_;
  std::vector<std::string> httpPortLines_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  pid_t watchdog_ = -1;    // the leader of the program's process group
  int watchdogPipe_ = -1;  // its standard input's other end
};

struct RawClientOptions {
  std::string sourceAddress = "127.0.0.1";
  bool halfClose = true;
  std::chrono::milliseconds bound = std::chrono::seconds(30);
};

struct RawReply {
  bool connected = false;  // the connection was made and the bytes sent
  bool closed = false;     // the server closed the connection within the bound
  std::string bytes;       // everything received
};

RawReply Exchange(uint16_t port, const std::string& request, const RawClientOptions& options = {});
// Appends what arrives on the socket to reply.bytes until the peer closes (or resets) the
// connection, which sets reply.closed, or the bound passes.
void ReadUntilClosed(int sock, RawReply& reply, std::chrono::milliseconds bound);

// "GET <target> HTTP/1.0" and an empty line.
std::string GetRequest(const std::string& target);

}  // namespace zeviq_test
