// A receive failure inside ReadClient, with the server core in-process so that the console's
// error line can be seen.
#include <gtest/gtest.h>

#include <cerrno>

#include "in_process_server.h"

namespace {

TEST(HostReadClient, ReceiveFailureIsShownAndTheRequestGoesOn) {
  host_test::InProcessServer server(build_config::kPhpInterpreter);
  ASSERT_TRUE(server.Listening());
  host_test::CopyInto(REPORT_EXTENSION, server.Folder(), "report.dll");
  const std::string marker = server.Folder() + "/entered";
  {
    host_test::SteppedClient client(server.Port());
    ASSERT_TRUE(client.Send("POST /report.dll/report?signal=" + marker +
                            " HTTP/1.0\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'a')));
    ASSERT_TRUE(zeviq_test::WaitFor([&] { return zeviq_test::FileExists(marker); }));
    client.Reset();  // the library waits for the rest of the body and gets a reset
  }
  RecordingConsole& console = server.Console();
  auto rowWritten = [&] {
    std::lock_guard<std::recursive_mutex> hold(console.lock);
    return console.log.Rows().size() >= 2;
  };
  ASSERT_TRUE(zeviq_test::WaitFor(rowWritten));
  std::lock_guard<std::recursive_mutex> hold(console.lock);
  const std::string error = "GetData. Receive WSAError = " + std::to_string(ECONNRESET);
  EXPECT_EQ(console.errorLines, std::vector<std::string>{error});
  // The error row comes first; the request then goes on to its own row without an error.
  const auto& rows = console.log.Rows();
  EXPECT_EQ(rows[rows.size() - 2][7], error);
  EXPECT_EQ(rows.back()[7], "");
}

}  // namespace
