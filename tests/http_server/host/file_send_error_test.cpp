// A file that becomes shorter while it is sent, with the server core in-process so that the
// console's error line and the hit-log row can be seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include "in_process_server.h"

namespace {

TEST(FileAnswer, AFileCutWhileItIsSentFailsTheRequestWithoutASecondAnswer) {
  host_test::InProcessServer server(build_config::kPhpInterpreter);
  ASSERT_TRUE(server.Listening());
  const std::size_t size = 10u << 20;
  const std::string path = server.Folder() + "/big.htm";
  zeviq_test::WriteFile(path, std::string(size, 'b'));
  const std::string header =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(size) +
      "\r\nContent:\r\n\r\n";
  zeviq_test::RawReply reply;
  {
    host_test::SteppedClient client(server.Port());
    ASSERT_TRUE(client.Send(zeviq_test::GetRequest("/big.htm")));
    // The one worker of the request counts as sending for its whole answer.
    http_server::TSendingWorkers& sending = server.Core().State().SendingWorkers();
    ASSERT_TRUE(zeviq_test::WaitFor([&] { return sending.Count() == 1; }));
    // The header has announced the size; the client reads no further, so the worker is held
    // in the send of the file's bytes with most of them to go.
    std::string head = client.ReadAtLeast(header.size());
    ASSERT_TRUE(head.starts_with(header)) << head.substr(0, 200);
    EXPECT_EQ(sending.Count(), 1);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    reply = client.Finish();
    reply.bytes.insert(0, head);
  }
  EXPECT_TRUE(reply.closed);
  ASSERT_TRUE(reply.bytes.starts_with(header)) << reply.bytes.substr(0, 200);
  const std::size_t bodySent = reply.bytes.size() - header.size();
  EXPECT_LT(bodySent, size);
  EXPECT_EQ(reply.bytes.find("Data Thread"), std::string::npos) << "no second answer";

  RecordingConsole& console = server.Console();
  auto rowWritten = [&] {
    std::lock_guard<std::recursive_mutex> hold(console.lock);
    return !console.log.Rows().empty();
  };
  ASSERT_TRUE(zeviq_test::WaitFor(rowWritten));
  std::lock_guard<std::recursive_mutex> hold(console.lock);
  const std::string error = "Cannot send file \"" + path + "\". " + std::to_string(bodySent) +
                            " of " + std::to_string(size) +
                            " bytes sent: the file ended early --> Data Thread";
  EXPECT_EQ(console.errorLines, std::vector<std::string>{error});
  // One row, the error's: the request shows like any failed one.
  ASSERT_EQ(console.log.Rows().size(), 1u);
  const auto& row = console.log.Rows().back();
  EXPECT_EQ(row[3], "big.htm");
  EXPECT_EQ(row[5], header + "FileName: " + path);
  EXPECT_EQ(row[7], error);
}

}  // namespace
