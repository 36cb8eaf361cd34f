// The PHP runner through the real server and the real PHP CGI interpreter; a missing
// interpreter with the server core in-process and a recording console.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "build_config.h"
#include "host_test_support.h"
#include "in_process_server.h"
#include "platform/base/text.h"
#include "platform/process/piped_process.h"
#include "zeviq_test_support.h"

namespace {

using zeviq_test::Exchange;
using zeviq_test::GetRequest;
using zeviq_test::RawReply;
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
