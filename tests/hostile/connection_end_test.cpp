// Answers that end while the client still sends, through the real server on 127.0.0.0/8: a
// client that sends its whole body before it reads gets its whole answer, not a reset, however
// slowly it sends, and a client that sends on past what it announced is cut soon after.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "hostile_support.h"

namespace {

using hostile::HeldConnection;
using hostile::HostileSite;

// The exception page of the library for a body announced over its limit.
std::string TooLargePage(const std::string& announced) {
  return "HTTP/1.0 200 OK\r\n\r\n<html>\r\n   <head>\r\n      <title>ISAPI   ERROR</title>\r\n"
         "      <body>\r\n         <h2>Exception:Request body too large: " +
         announced +
         " bytes announced, the limit is 67108864 bytes (64 MiB)</h2>\r\n      </body>\r\n"
         "   </head>\r\n</html>\r\n";
}

// The server's page for a failed request.
std::string ErrorPage(const std::string& errorText) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(errorText.size()) + "\r\nContent:\r\n\r\n" + errorText;
}

// Sends head and then sent bytes of body, all before reading, and reads the answer to the
// server's end of it; the answer, or a text that says what failed.
std::string SendAllThenRead(const HostileSite& site, const std::string& head, std::size_t sent) {
  HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
  if (!client.Connected()) return "no connection";
  if (!client.Send(head + std::string(sent, 'b'))) return "the body was cut off";
  std::string answer;
  if (!client.ReadToEnd(answer, std::chrono::seconds(60))) return "no end: " + answer;
  return answer;
}

TEST(ConnectionEnd, ABodyRefusedUnreadLeavesItsAnswerWhole) {
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  const std::string head = "POST / HTTP/1.0\r\nContent-Length: 104857600\r\n\r\n";
  EXPECT_EQ(SendAllThenRead(site, head, 8u << 20), TooLargePage("104857600"));
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST(ConnectionEnd, AFileAnswerToARequestWithABodyArrivesWhole) {
  HostileSite site;
  ASSERT_TRUE(site.Start()) << site.Server().Output();
  const std::string head = "GET /index.htm HTTP/1.0\r\nContent-Length: 8388608\r\n\r\n";
  EXPECT_EQ(SendAllThenRead(site, head, 8u << 20),
            HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html"));
  EXPECT_EQ(site.CheckServerSound(), "");
}

// The rest of an announced body (and a little more) is read off after the answer, and then
// the connection closes: a client that sends on past it is cut after a few MiB at most, far
// less than 30 s at full speed would carry. Without an announced length, 1 MiB is read off.
TEST(ConnectionEnd, AClientThatSendsPastWhatItAnnouncedIsCutSoonAfter) {
  struct Row {
    const char* what;
    std::string head;
    std::size_t sentBeforeReading;
  };
  const Row rows[] = {
      {"8 MiB announced and sent", "GET /index.htm HTTP/1.0\r\nContent-Length: 8388608\r\n\r\n",
       8u << 20},
      {"nothing announced", "GET /index.htm HTTP/1.0\r\n\r\n", 256u << 10},
      {"100 bytes announced, more sent with them",
       "GET /index.htm HTTP/1.0\r\nContent-Length: 100\r\n\r\n", 32u << 10},
  };
  // More than the socket buffers of both sides on loopback take in after the cut (they hold a
  // few MiB, grown by the kernel while the server reads fast).
  constexpr std::size_t kMargin = 64u << 20;
  HostileSite site;
  ASSERT_TRUE(site.Start()) << site.Server().Output();
  for (const Row& row : rows) {
    HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
    ASSERT_TRUE(client.Connected()) << row.what;
    EXPECT_TRUE(client.Send(row.head + std::string(row.sentBeforeReading, 'b'))) << row.what;
    // The answer ends at once, while the connection stays open for what the client sends.
    std::string answer;
    EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30))) << row.what;
    EXPECT_EQ(answer, HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html")) << row.what;
    const std::string block(1 << 20, 'b');
    std::size_t sentAfter = 0;
    while (sentAfter < kMargin && client.Send(block)) sentAfter += block.size();
    EXPECT_LT(sentAfter, kMargin) << row.what << ": not cut";
    client.Close();
  }
  EXPECT_EQ(site.CheckServerSound(), "");
}

// A browser whose upload is over the library's 64 MiB limit gets the exception page also over
// a slow link: one byte more than the limit is announced and sent in pieces at about
// 1.8 MiB/s, so that the body takes some 36 s, longer than a drain bounded by 30 s would wait,
// with pauses far below the 2 s of silence that end it. The page is read only at the end.
TEST(ConnectionEnd, ASlowUploadOverTheLimitStillGetsTheExceptionPage) {
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  constexpr std::size_t kAnnounced = (64u << 20) + 1;
  HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(
      client.Send("POST / HTTP/1.0\r\nContent-Length: " + std::to_string(kAnnounced) + "\r\n\r\n"));
  const std::string piece(128u << 10, 'b');
  std::size_t sent = 0;
  bool cut = false;
  while (!cut && sent < kAnnounced) {
    const std::size_t size = std::min(piece.size(), kAnnounced - sent);
    cut = !client.Send(piece.substr(0, size));
    sent += size;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  EXPECT_FALSE(cut) << "the body was cut off after " << sent << " bytes";
  std::string answer;
  EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30)));
  EXPECT_EQ(answer, TooLargePage(std::to_string(kAnnounced)));
  client.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
}

// A length of ten digits is read whole: a client that announces 1,000,000,000 bytes to the
// library gets its exception page naming them, and one that announces 3,000,000,000, too
// many for the request's 32-bit length, gets the request's error page. Each sends its whole
// body before it reads: the lingering close reads what the length as written still lacks.
TEST(TenDigitLengths, AClientSendingItsWholeBodyFirstReadsTheWholeAnswer) {
  struct Row {
    std::size_t announced;
    std::string answer;
  };
  const Row rows[] = {
      {1000000000, TooLargePage("1000000000")},
      {3000000000, ErrorPage("' 3000000000' is not a valid integer value --> Data Thread")},
  };
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  const std::string block(16u << 20, 'b');
  for (const Row& row : rows) {
    HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
    ASSERT_TRUE(client.Connected()) << row.announced;
    bool sent = client.Send("POST / HTTP/1.0\r\nContent-Length: " + std::to_string(row.announced) +
                            "\r\n\r\n");
    for (std::size_t left = row.announced; sent && left > 0;) {
      const std::size_t size = std::min(block.size(), left);
      sent = client.Send(size == block.size() ? block : block.substr(0, size));
      left -= size;
    }
    EXPECT_TRUE(sent) << row.announced << ": the body was cut off";
    std::string answer;
    EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30))) << row.announced;
    EXPECT_EQ(answer, row.answer) << row.announced;
  }
  EXPECT_EQ(site.CheckServerSound(), "");
}

// A client that announces a length no body has (twenty digits) and then streams without end
// is read off for 4 GiB and 64 KiB at most and then cut off: one worker for some seconds, not
// for as long as the client cares to send.
TEST(TenDigitLengths, AnAbsurdLengthIsReadOffForFourGiBAtMost) {
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("POST / HTTP/1.0\r\nContent-Length: 99999999999999999999\r\n\r\n"));
  std::string answer;
  EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30)));
  EXPECT_EQ(answer, ErrorPage("' 9999999999' is not a valid integer value --> Data Thread"));
  constexpr std::size_t kBound = (std::size_t{4} << 30) + (64u << 10);
  // What the socket buffers of both sides take in after the cut, as above.
  constexpr std::size_t kMargin = 64u << 20;
  const std::string block(16u << 20, 'b');
  std::size_t sent = 0;
  while (sent < kBound + kMargin && client.Send(block)) sent += block.size();
  EXPECT_LT(sent, kBound + kMargin) << "not cut";
  EXPECT_GE(sent, std::size_t{4} << 30) << "cut before 4 GiB";
  client.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace
