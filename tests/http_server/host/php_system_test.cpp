// The PHP runner through the real server and the real PHP CGI interpreter; a missing
// interpreter with the server core in-process and a recording console.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "host_test_support.h"
#include "in_process_server.h"
#include "platform/base/text.h"
#include "platform/process/piped_process.h"
#include "platform/process/running_children.h"
#include "proc_stat.h"
#include "zeviq_test_support.h"

namespace {

using zeviq_test::Exchange;
using zeviq_test::GetRequest;
using zeviq_test::RawReply;
using zeviq_test::StatFields;
using zeviq_test::WriteFile;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PhpRunner : public testing::Test {
 protected:
  void SetUp() override {
    folder = host_test::RealPath(server.Folder());
    WriteFile(folder + "/index.htm", "<p>home</p>");
    WriteFile(folder + "/FileNotFound.htm", "<p>no such file</p>");
  }
  void StartServer(const std::string& mainPage = "index.htm") {
    ASSERT_TRUE(server.Start({folder + "/" + mainPage})) << server.Output();
  }
  RawReply Get(const std::string& target) { return Exchange(server.Port(), GetRequest(target)); }
  // What the installed interpreter itself writes for the script.
  std::string OwnOutput(const std::string& name) {
    return platform::RunPipedProcess(build_config::kPhpInterpreter, folder + "/" + name, folder)
        .output;
  }

  zeviq_test::ServerProcess server;
  std::string folder;
};

TEST_F(PhpRunner, PageArrivesBehindAStatusLineWithTheInterpreterHeaders) {
  WriteFile(folder + "/x.php", "<?php header('X-Test: 1'); echo 'hello ', 6 * 7;");
  WriteFile(folder + "/gone.php", "<?php http_response_code(404); echo 'gone';");
  StartServer();
  RawReply page = Get("/x.php");
  EXPECT_TRUE(page.closed);
  EXPECT_EQ(page.bytes, "HTTP/1.0 200 OK\r\n" + OwnOutput("x.php"));
  EXPECT_NE(page.bytes.find("\r\nX-Test: 1\r\n"), std::string::npos) << page.bytes;
  EXPECT_TRUE(EndsWith(page.bytes, "\r\n\r\nhello 42")) << page.bytes;
  RawReply gone = Get("/gone.php");
  EXPECT_EQ(gone.bytes, "HTTP/1.0 404 Not Found\r\n" + OwnOutput("gone.php"));
}

TEST_F(PhpRunner, ScriptExtensionsInAnyLetterCaseRunOthersDoNot) {
  struct Row {
    std::string name;
    bool runs;
  } rows[] = {
      {"a.PhP4", true}, {"b.php5", true}, {"c.PHPS", true}, {"d.PHP", true}, {"e.php3", false},
  };
  for (const auto& row : rows)
    WriteFile(folder + "/" + row.name, "<?php echo 'ran ', basename(__FILE__);");
  StartServer();
  for (const auto& row : rows) {
    RawReply reply = Get("/" + row.name);
    EXPECT_TRUE(reply.closed) << row.name;
    if (row.runs)
      EXPECT_TRUE(EndsWith(reply.bytes, "ran " + row.name)) << row.name << ": " << reply.bytes;
    else
      EXPECT_EQ(reply.bytes, "") << row.name;
  }
}

TEST_F(PhpRunner, PostRunsTheScriptWithoutItsBodyOrQuery) {
  WriteFile(folder + "/form.php",
            "<?php echo strlen(file_get_contents('php://input')), ':', "
            "$_SERVER['REQUEST_METHOD'] ?? 'none', ':', count($_POST), ':', "
            "isset($_GET['a']) ? 'query' : 'no query';");
  StartServer();
  RawReply reply =
      Exchange(server.Port(),
               "POST /form.php?a=1 HTTP/1.0\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nb=2&c=3");
  EXPECT_TRUE(EndsWith(reply.bytes, "\r\n\r\n0:none:0:no query")) << reply.bytes;
}

TEST_F(PhpRunner, OutputWithANulByteArrivesWhole) {
  WriteFile(folder + "/nul.php", "<?php echo \"a\\0b\", str_repeat('x', 40);");
  StartServer();
  RawReply reply = Get("/nul.php");
  EXPECT_TRUE(EndsWith(reply.bytes, std::string("\r\n\r\na\0b", 7) + std::string(40, 'x')))
      << reply.bytes;
}

TEST_F(PhpRunner, MissingScriptGetsTheFileNotFoundPage) {
  StartServer();
  RawReply reply = Get("/missing.php");
  EXPECT_TRUE(EndsWith(reply.bytes, "\r\n\r\n<p>no such file</p>")) << reply.bytes;
}

TEST_F(PhpRunner, RequestPathIsOneArgumentThatAddsNoOptions) {
  const char* script = "<?php echo 'args ', $argc ?? 'none', ' file ', __FILE__;";
  WriteFile(folder + "/a b.php", script);
  WriteFile(folder + "/-n x.php", script);
  StartServer();
  for (std::string name : {"a b.php", "-n x.php"}) {
    RawReply reply = Get("/" + text::ReplaceAll(name, " ", "%20"));
    EXPECT_TRUE(EndsWith(reply.bytes, " file " + folder + "/" + name))
        << name << ": " << reply.bytes;
  }
}

TEST_F(PhpRunner, MainPageScriptIsNamedOnce) {
  WriteFile(folder + "/index.php", "<?php echo 'main ', __FILE__;");
  StartServer("index.php");
  RawReply reply = Get("/");
  EXPECT_TRUE(EndsWith(reply.bytes, "main " + folder + "/index.php")) << reply.bytes;
}

// A reaped process is gone; a zombie, or one still running, still exists.
bool Exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

TEST_F(PhpRunner, AnswerArrivesWhenTheOutputEndsAndTheScriptIsReapedOnceItEnds) {
  // The script writes its page and process id, then becomes a shell in the same process that
  // closes the output and error it shares with the interpreter and runs on as long as the
  // hold file exists (at most two minutes, so a failed test leaves nothing for long).
  const std::string hold = folder + "/hold";
  WriteFile(hold, "");
  WriteFile(folder + "/linger.php",
            "<?php echo 'pid ', getmypid();\n"
            "while (ob_get_level() > 0) ob_end_flush();\nflush();\n"
            "pcntl_exec('/bin/sh', ['-c', 'exec >&- 2>&-; i=0; "
            "while [ -e \"$0\" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done', '" +
                hold + "']);\n");
  struct RemoveAtEnd {
    std::string file;
    ~RemoveAtEnd() { std::remove(file.c_str()); }
  } removeHoldAtEnd{hold};
  StartServer();
  RawReply reply = Get("/linger.php");
  std::size_t at = reply.bytes.rfind("\r\n\r\npid ");
  ASSERT_NE(at, std::string::npos) << reply.bytes;
  pid_t script = static_cast<pid_t>(std::stol(reply.bytes.substr(at + 8)));
  // The whole answer came while the script still runs: it waits for the hold file to go.
  EXPECT_TRUE(reply.closed);
  EXPECT_TRUE(reply.bytes.starts_with("HTTP/1.0 200 OK\r\n")) << reply.bytes;
  EXPECT_TRUE(EndsWith(reply.bytes, "pid " + std::to_string(script))) << reply.bytes;
  EXPECT_TRUE(Exists(script));
  std::remove(hold.c_str());
  EXPECT_TRUE(zeviq_test::WaitFor([script] { return !Exists(script); }))
      << "left as a zombie: " << script;
  // The server goes on answering scripts.
  WriteFile(folder + "/x.php", "<?php echo 'after';");
  EXPECT_TRUE(EndsWith(Get("/x.php").bytes, "\r\n\r\nafter"));
}

// The number of threads of a process.
std::size_t ThreadCount(pid_t pid) {
  std::size_t count = 0;
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count;
}

// The names of a process's threads, for a failure message.
std::string ThreadNames(pid_t pid) {
  std::string names;
  std::string task = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(task.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.')
      names += zeviq_test::ReadFile(task + "/" + entry->d_name + "/comm");
  ::closedir(dir);
  return names;
}

// The children of a process, as /proc shows them.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return children;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    auto pid = static_cast<pid_t>(std::stol(entry->d_name));
    std::vector<std::string> fields = StatFields(pid);
    if (fields.size() >= 2 && fields[1] == std::to_string(parent)) children.push_back(pid);
  }
  ::closedir(dir);
  return children;
}

// A process that has exited: gone, or a zombie its new parent has not reaped yet.
bool HasEnded(pid_t pid) {
  if (!Exists(pid)) return true;
  std::vector<std::string> fields = StatFields(pid);
  return fields.empty() || fields[0] == "Z";
}

// Kills the listed processes at the end, when a failed test left them running.
struct KillAtEnd {
  std::vector<pid_t> pids;
  ~KillAtEnd() {
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
  }
};

TEST_F(PhpRunner, ScriptsThatRunOnAfterTheirOutputCostOneReaperNotAThreadEach) {
  // Each script writes its process id, then becomes a sleep in the same process that has
  // closed the output and error it shared with the interpreter. The sleep outlasts the 200
  // requests also on a loaded machine; the test kills every one at its end, and the server's
  // watchdog kills them with the server when the test process is killed first.
  WriteFile(folder + "/linger.php",
            "<?php echo 'pid ', getmypid();\n"
            "while (ob_get_level() > 0) ob_end_flush();\nflush();\n"
            "pcntl_exec('/bin/sh', ['-c', 'exec >&- 2>&-; exec sleep 900']);\n");
  StartServer();
  KillAtEnd lingering;
  for (int i = 0; i < 200; ++i) {
    RawReply reply = Get("/linger.php");
    std::size_t at = reply.bytes.rfind("\r\n\r\npid ");
    ASSERT_NE(at, std::string::npos) << reply.bytes;
    lingering.pids.push_back(static_cast<pid_t>(std::stol(reply.bytes.substr(at + 8))));
  }
  // Every child still runs, and the server holds a handful of threads beside Qt's own pool
  // (at most one a core), not one a child.
  std::size_t bound = 16 + std::thread::hardware_concurrency();
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return ThreadCount(server.Pid()) <= bound; }))
      << ThreadCount(server.Pid()) << " threads:\n"
      << ThreadNames(server.Pid());
  for (pid_t pid : lingering.pids) ASSERT_TRUE(Exists(pid)) << pid;
  std::string names = ThreadNames(server.Pid());
  EXPECT_NE(names.find(std::string(platform::kReaperThreadName) + "\n"), std::string::npos)
      << names;
  // Each is reaped once it ends: none is left as a zombie.
  for (pid_t pid : lingering.pids) ::kill(pid, SIGKILL);
  for (pid_t pid : lingering.pids)
    EXPECT_TRUE(zeviq_test::WaitFor([pid] { return !Exists(pid); })) << "a zombie: " << pid;
  EXPECT_TRUE(ChildrenOf(server.Pid()).empty());
}

TEST_F(PhpRunner, ScriptGetsTheOpenFileLimitTheServerWasGiven) {
  WriteFile(folder + "/limits.php",
            "<?php $l = posix_getrlimit(); echo 'soft ', $l['soft openfiles'];");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max <= 1024) GTEST_SKIP() << "the hard limit allows no raise";
  rlimit given{1024, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  StartServer();
  ::setrlimit(RLIMIT_NOFILE, &before);
  // The server itself has raised its limit; the interpreter starts with the given one.
  std::string limits = zeviq_test::ReadFile("/proc/" + std::to_string(server.Pid()) + "/limits");
  std::string hard = std::to_string(before.rlim_max);
  EXPECT_NE(limits.find("Max open files            " + hard + " "), std::string::npos) << limits;
  RawReply reply = Get("/limits.php");
  EXPECT_TRUE(EndsWith(reply.bytes, "\r\n\r\nsoft 1024")) << reply.bytes;
}

TEST_F(PhpRunner, InterpreterStillRunningHasEndedWhenTheServerHas) {
  struct Row {
    std::string name, setUp;
  } rows[] = {
      {"plain", ""},
      {"ignores SIGTERM", "pcntl_signal(SIGTERM, SIG_IGN);"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    zeviq_test::ServerProcess ownServer;
    std::string own = host_test::RealPath(ownServer.Folder());
    WriteFile(own + "/index.htm", "<p>home</p>");
    // The script runs as long as its hold file exists (at most two minutes).
    const std::string hold = own + "/hold";
    WriteFile(hold, "");
    WriteFile(own + "/slow.php", "<?php " + row.setUp + " touch('" + hold +
                                     ".ready');\n"
                                     "for ($i = 0; $i < 12000 && file_exists('" +
                                     hold + "'); $i++) usleep(10000);\n");
    ASSERT_TRUE(ownServer.Start({own + "/index.htm"})) << ownServer.Output();
    std::thread client([&ownServer] { Exchange(ownServer.Port(), GetRequest("/slow.php")); });
    EXPECT_TRUE(zeviq_test::WaitFor([&] { return zeviq_test::FileExists(hold + ".ready"); }));
    std::vector<pid_t> interpreters = ChildrenOf(ownServer.Pid());
    EXPECT_EQ(interpreters.size(), 1u);
    EXPECT_EQ(ownServer.Stop(), 0);
    for (pid_t pid : interpreters) EXPECT_TRUE(HasEnded(pid)) << "runs on: " << pid;
    std::remove(hold.c_str());
    client.join();
  }
}

TEST(PhpRunnerWithoutInterpreter, ClientGetsNoByteAndTheServerGoesOn) {
  host_test::InProcessServer server("/no-such-folder/php-cgi");
  ASSERT_TRUE(server.Listening());
  WriteFile(server.Folder() + "/x.php", "<?php echo 'never';");
  RawReply reply = Exchange(server.Port(), GetRequest("/x.php"));
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(reply.bytes, "");
  EXPECT_NE(Exchange(server.Port(), GetRequest("/index.htm")).bytes.find("<p>home</p>"),
            std::string::npos);
  RecordingConsole& console = server.Console();
  std::lock_guard<std::recursive_mutex> hold(console.lock);
  EXPECT_TRUE(console.messages.empty());
  EXPECT_TRUE(console.errorLines.empty());
}

}  // namespace
