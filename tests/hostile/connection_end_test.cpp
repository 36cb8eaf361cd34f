// Answers that end while the client still sends, through the real server on 127.0.0.0/8: a
// client that sends its whole body before it reads gets its whole answer, not a reset, and a
// client that never stops sending is cut after the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

TEST(ConnectionEnd, AClientThatNeverStopsSendingIsCutAfterTheBound) {
  HostileSite site;
  ASSERT_TRUE(site.Start()) << site.Server().Output();
  HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
  // A first piece of the body comes with the request, so that none is waited for.
  ASSERT_TRUE(client.Send("GET /index.htm HTTP/1.0\r\nContent-Length: 2000000000\r\n\r\nb"));
  // The answer ends at once, while the connection stays open for what the client sends.
  std::string answer;
  EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30)));
  EXPECT_EQ(answer, HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html"));
  // The server reads off what comes for 30 s at most; well past that, a send must fail.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  const std::string block(1 << 20, 'b');
  bool cut = false;
  while (!cut && std::chrono::steady_clock::now() < giveUp) cut = !client.Send(block);
  EXPECT_TRUE(cut);
  client.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace
