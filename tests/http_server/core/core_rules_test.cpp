// The pure rules of the core: the path guard, the bounds of the lingering close, the type
// lookup, the hacker rule, the hit log, the accept result, the count of sending workers, the
// command line, the port text, the settings lines and the cipher component.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <thread>

#include "build_config.h"
#include "http_server/core/hit_log.h"
#include "http_server/core/listen_thread.h"
#include "http_server/core/sending_workers.h"
#include "http_server/core/server_core.h"
#include "http_server/core/server_state.h"
#include "http_server/core/settings_files.h"
#include "http_server/core/startup.h"
#include "http_server/core/str_encryptor.h"
#include "http_server/core/user_access_item.h"
#include "platform/base/str_cipher.h"

namespace http_server {
namespace {

// The table covers both sides of the rule: ".." counts only as a whole segment, so "a..b" and
// "..x" pass while "a/.." and a lone ".." are refused. A backslash splits segments like a slash. A
// leading slash or backslash, a drive-style colon anywhere in the path (even "a/c:x") and an
// embedded NUL byte are refused as well.
TEST(PathGuard, RefusesPathsThatLeaveTheServedFolders) {
  const std::pair<std::string, bool> cases[] = {
      {"a/page.htm", false}, {"index.htm", false},   {"a..b/x.htm", false},
      {"..x/y.htm", false},  {"x.dll", false},       {"../x.htm", true},
      {"a/../x.htm", true},  {"a\\..\\x.htm", true}, {"a/..", true},
      {"..", true},          {"/etc/passwd", true},  {"\\x.htm", true},
      {"C:/x.htm", true},    {"a/c:x", true},        {std::string("a\0b", 3), true},
  };
  // All rows share one assertion, so the path is streamed into the failure message to show which
  // case broke.
  for (const auto& [path, refused] : cases) EXPECT_EQ(LeavesServedFolders(path), refused) << path;
}

TEST(LingeringClose, ReadsWhatTheAnnouncedBodyLacksAndALittleMore) {
  using std::chrono::seconds;
  // kSlack is 64 << 10 = 65536 bytes, the amount read past what the announced body still lacks.
  // Every expected byte count for a row with a length is therefore its rest plus kSlack.
  constexpr std::size_t kSlack = 64u << 10;
  struct Case {
    int64_t announced;  // as the client wrote it
    std::size_t received;
    std::size_t bytes;
    // nullopt means no overall time bound; only the rows with no usable announced length expect
    // one.
    std::optional<std::chrono::milliseconds> total;
  };
  // Worked row: 104857600 announced and 16000 received leave 104841600 bytes, plus 65536. When
  // more came than was announced, the rest is zero rather than negative, so only the slack is
  // read. The 4 GiB cap applies to announced minus received: 4 GiB + 100 announced with 101
  // received leaves 4 GiB − 1, under the cap, while 99 received would leave 4 GiB + 1, which is
  // capped.
  const Case cases[] = {
      // A length was announced: its rest, however long it takes to come.
      {104857600, 16000, 104857600 - 16000 + kSlack, std::nullopt},
      {2147483647, 0, std::size_t{2147483647} + kSlack, std::nullopt},
      {1000, 1000, kSlack, std::nullopt},
      {1000, 5000, kSlack, std::nullopt},  // more came than was announced
      // Lengths too large for the request's 32-bit length: the rest all the same.
      {3000000000, 16000, std::size_t{3000000000} - 16000 + kSlack, std::nullopt},
      // Past 4 GiB, 4 GiB of the rest: an absurd length holds a worker for seconds.
      {10000000000, 0, (std::size_t{4} << 30) + kSlack, std::nullopt},
      {std::numeric_limits<int64_t>::max(), 100, (std::size_t{4} << 30) + kSlack, std::nullopt},
      {(int64_t{4} << 30) + 100, 100, (std::size_t{4} << 30) + kSlack, std::nullopt},
      {(int64_t{4} << 30) + 100, 99, (std::size_t{4} << 30) + kSlack, std::nullopt},
      {(int64_t{4} << 30) + 100, 101, (std::size_t{4} << 30) - 1 + kSlack, std::nullopt},
      // None was announced (none, zero or negative): 1 MiB and 30 s at most.
      {0, 0, 1u << 20, seconds(30)},
      {0, 70000, 1u << 20, seconds(30)},
      {-5, 0, 1u << 20, seconds(30)},
      {-2147483647 - 1, 100, 1u << 20, seconds(30)},
  };
  // Every row also expects the same 2 s silence bound, whatever the length and the count received.
  for (const Case& c : cases) {
    platform::LingerLimits limits = LingerLimitsFor(c.announced, c.received);
    EXPECT_EQ(limits.bytes, c.bytes) << c.announced << " " << c.received;
    EXPECT_EQ(limits.total, c.total) << c.announced << " " << c.received;
    EXPECT_EQ(limits.silence, seconds(2)) << c.announced << " " << c.received;
  }
}

TEST(HeapHandBack, WhenIdleOrWhenTheWorkersHaveFallenFarBelowTheirPeak) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    THandBackFigures figures;
    bool due;
  };
  // The rows show two routes to a hand-back. The first is a timed-out wait with no live worker,
  // but only if something was accepted since the last hand-back. The second holds when at least a
  // second has passed since then, live is at most half of peak, and peak − live is at least 64.
  // For example, 64 of 128 qualifies. 1 of 64 fails, having fallen only 63. 180 of 256 fails
  // despite falling 76, because it is above half.
  const Case cases[] = {
      {"idle after connections, no worker left",
       {.waitTimedOut = true, .acceptedSinceHandBack = true, .live = 0, .peak = 3},
       true},
      {"idle, but nothing came since the last hand-back",
       {.waitTimedOut = true, .acceptedSinceHandBack = false, .live = 0, .peak = 0},
       false},
      {"idle, but a worker is left",
       {.waitTimedOut = true, .acceptedSinceHandBack = true, .live = 1, .peak = 3},
       false},
      {"a connection came, no worker left, few were there",
       {.acceptedSinceHandBack = true, .live = 0, .peak = 3, .sinceHandBack = milliseconds(5000)},
       false},
      {"one held after a burst",
       {.waitTimedOut = true,
        .acceptedSinceHandBack = true,
        .live = 1,
        .peak = 2001,
        .sinceHandBack = milliseconds(1000)},
       true},
      {"a trickle after a burst",
       {.acceptedSinceHandBack = true,
        .live = 1,
        .peak = 2001,
        .sinceHandBack = milliseconds(1200)},
       true},
      {"a burst's end, but the last hand-back was less than a second ago",
       {.acceptedSinceHandBack = true, .live = 1, .peak = 2001, .sinceHandBack = milliseconds(999)},
       false},
      {"fallen to half the peak by 64",
       {.acceptedSinceHandBack = true,
        .live = 64,
        .peak = 128,
        .sinceHandBack = milliseconds(1000)},
       true},
      {"fallen by 63 only",
       {.acceptedSinceHandBack = true, .live = 1, .peak = 64, .sinceHandBack = milliseconds(1000)},
       false},
      {"a steady load that wavers: not below half its peak",
       {.acceptedSinceHandBack = true,
        .live = 180,
        .peak = 256,
        .sinceHandBack = milliseconds(9000)},
       false},
  };
  // Each row carries its own description into the failure message, since the loop shares one
  // assertion.
  for (const Case& c : cases) EXPECT_EQ(HandBackIsDue(c.figures), c.due) << c.what;
}

TEST(ContentType, FirstRowThatBeginsWithTheExtension) {
  // The built-in rows have the form ".EXT - type". A lookup takes the first row whose text begins
  // with the given extension and returns the text after "-", trimmed.
  platform::StringList rows = BuiltInSupportTypes();
  std::string type;
  EXPECT_TRUE(FindContentType(rows, ".HTM", type));
  EXPECT_EQ(type, "text/html");
  EXPECT_TRUE(FindContentType(rows, ".HT", type));  // a prefix match finds the row of .HTM
  EXPECT_EQ(type, "text/html");
  EXPECT_TRUE(FindContentType(rows, ".ABL", type));
  EXPECT_EQ(type, "ObjLib");
  EXPECT_FALSE(FindContentType(rows, ".htm", type));  // rows are upper case; the match is exact
  EXPECT_FALSE(FindContentType(rows, ".TXT", type));
  // A lone blank begins no row, so the lookup fails.
  EXPECT_FALSE(FindContentType(rows, " ", type));
  EXPECT_TRUE(FindContentType(platform::StringList{".XYZ"}, ".XYZ", type));
  EXPECT_EQ(type, "");  // a row without "-" gives an empty type
  EXPECT_FALSE(FindContentType(platform::StringList{}, ".HTM", type));
}

TEST(HakerRule, ListOfMoreThanFourNamesReplacesTheBuiltInOnes) {
  // With only four names the given list is ignored and the built-in names decide. So
  // "SCRIPTS/ROOT.EXE" matches while the listed "A.EXE" does not.
  platform::StringList four{"A.EXE", "B.EXE", "C.EXE", "D.EXE"};
  EXPECT_TRUE(MatchesHakerNames(four, "SCRIPTS/ROOT.EXE"));
  EXPECT_FALSE(MatchesHakerNames(four, "A.EXE"));
  // With five or more names the list replaces the built-in ones, and a name matches anywhere
  // inside the path ("X/A.EXE/Y"). ROBOTS.TXT no longer matches even though the built-in list
  // holds it.
  platform::StringList five{"A.EXE", "B.EXE", "C.EXE", "D.EXE", "e.exe"};
  EXPECT_TRUE(MatchesHakerNames(five, "X/A.EXE/Y"));
  EXPECT_FALSE(MatchesHakerNames(five, "ROBOTS.TXT"));
  EXPECT_FALSE(MatchesHakerNames(five, "E.EXE"));  // a lower-case entry never matches
  platform::StringList withBlank{"", "B", "C", "D", "E"};
  EXPECT_FALSE(MatchesHakerNames(withBlank, "A"));  // an empty entry is skipped
  EXPECT_TRUE(MatchesHakerNames(BuiltInHakerFileNames(), "ROBOTS.TXT"));
}

TEST(HitLog, KeepsTheNewest120RowsAndClears) {
  THitLog log;
  // A fresh log's first IncHits gives "0", while after Clear the first gives "1"; counts are shown
  // with thousands separators.
  EXPECT_EQ(log.IncHits(), "0");
  for (int i = 1; i <= 121; ++i) {
    // AddHitLog reports whether adding pushed out the oldest row. That first happens on the 121st
    // add, once 120 rows are held.
    bool dropped = log.AddHitLog(0, i, "127.0.0.1", "r" + std::to_string(i), "", "", "", "");
    EXPECT_EQ(dropped, i == 121);
  }
  ASSERT_EQ(log.Rows().size(), 120u);
  // Column 3 holds the request text and column 1 the count. After 121 adds r1 is gone, so r2 is
  // oldest and 121 newest.
  EXPECT_EQ(log.Rows().front()[3], "r2");
  EXPECT_EQ(log.Rows().back()[1], "121");
  log.SetHitCount(1233);
  EXPECT_EQ(log.IncHits(), "1,234");
  log.Clear();
  EXPECT_TRUE(log.Rows().empty());
  EXPECT_EQ(log.IncHits(), "1");
}

TEST(AcceptResult, OnlyAPositiveDescriptorIsAConnection) {
  // Zero and every negative handle, including kInvalidSocket, are refused; only values above zero
  // count as accepted.
  const std::pair<platform::SocketHandle, bool> cases[] = {
      {platform::kInvalidSocket, false}, {-2, false}, {0, false}, {1, true}, {3, true},
  };
  for (const auto& [sock, accepted] : cases) EXPECT_EQ(IsAcceptedSocket(sock), accepted) << sock;
}

TEST(SendingWorkers, CountWorkersNotTheirNestedScopes) {
  TSendingWorkers workers;
  {
    // A Scope counts its thread once, however deeply scopes nest on that thread. A Scope on
    // another thread raises the count while it lives.
    TSendingWorkers::Scope answer(workers);
    {
      // A worker's header send inside its file answer.
      TSendingWorkers::Scope header(workers);
      EXPECT_EQ(workers.Count(), 1);
    }
    EXPECT_EQ(workers.Count(), 1);
    std::thread other([&] {
      TSendingWorkers::Scope second(workers);
      EXPECT_EQ(workers.Count(), 2);
    });
    other.join();
    EXPECT_EQ(workers.Count(), 1);
  }
  EXPECT_EQ(workers.Count(), 0);
  // With no worker left, a wait of zero milliseconds still reports success at once.
  EXPECT_TRUE(workers.WaitUntilNone(std::chrono::milliseconds(0)));
}

TEST(CommandLine, MainPageAfterTheLastDoubleQuote) {
  struct Case {
    std::string raw;
    std::vector<std::string> params;
    std::string page;
  };
  // The page is the text after the last double quote with the leading blank dropped. A raw line
  // with no double quote is taken whole. When that text has no extension, a blank and the second
  // parameter (empty if there is none) are appended. So "/my web/page" becomes "/my web/page
  // web/page", and "/web/page" becomes "/web/page ".
  const Case cases[] = {
      {"\"/bin/srv\" /web/index.htm", {"/web/index.htm"}, "/web/index.htm"},
      {"\"/bin/srv\"", {}, ""},
      {"\"/bin/srv\" \"/web/index.htm\"", {"/web/index.htm"}, ""},  // quoted: nothing after
      {"\"/bin/srv\" /web/page", {"/web/page"}, "/web/page "},      // no extension, no 2nd
      {"\"/bin/srv\" /my web/page", {"/my", "web/page"}, "/my web/page web/page"},
      {"/bin/srv /web/a.htm", {"/web/a.htm"}, "/bin/srv /web/a.htm"},  // no double quote
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineMainPage(c.raw, c.params), c.page) << c.raw;
}

TEST(StartupAddress, PortOrSlashAlone) {
  EXPECT_EQ(StartupBrowserAddress("8080"), "Http://127.0.0.1:8080/");
  EXPECT_EQ(StartupBrowserAddress("80"), "Http://127.0.0.1:80/");
  // Text of only blanks gives no port, and the colon is left out with it.
  EXPECT_EQ(StartupBrowserAddress("  "), "Http://127.0.0.1/");
}

TEST(PortText, PlatformNotationElse8080) {
  EXPECT_EQ(PortFromText("81"), 81);
  // Hexadecimal in both notations is read: "$50" is 0x50 = 80 and " 0x1F90" is 8080, leading blank
  // allowed. Text that reads as no number, empty included, falls back to 8080.
  EXPECT_EQ(PortFromText("$50"), 80);
  EXPECT_EQ(PortFromText(" 0x1F90"), 8080);
  EXPECT_EQ(PortFromText("http"), 8080);
  EXPECT_EQ(PortFromText(""), 8080);
}

TEST(HttpPortFile, WritesFourLinesAndReadsThemBack) {
  TStrEncryptor encryptor;
  THttpPortOptions options{"8081 ", true, "/web/index.htm", false};
  platform::StringList lines = HttpPortLines(options, encryptor);
  ASSERT_EQ(lines.Count(), 4);
  // The port is written as given, trailing blank and all.
  EXPECT_EQ(lines[0], "HttpPort=8081 ");
  EXPECT_EQ(lines[1], "EncryptPathInfo=TRUE");
  EXPECT_EQ(lines[2].substr(0, 15), "ServerMainPage=");
  // The page is written as hex digits, two per character plus two more. Here 15 + 2 + 2 × 14 = 45
  // characters for "/web/index.htm".
  EXPECT_EQ(lines[2].size(), 15 + 2 + 2 * options.ServerMainPage.size());
  EXPECT_EQ(lines[3], "CustIPFilter=FALSE");
  TStoredHttpPort stored = ReadHttpPortLines(lines, encryptor);
  EXPECT_EQ(stored.HttpPort, "8081 ");
  EXPECT_TRUE(stored.EncryptPathInfo);
  EXPECT_FALSE(stored.CustIPFilter);
  EXPECT_EQ(stored.MainPage, "/web/index.htm");

  options.ServerMainPage = "  ";
  // A page of only blanks writes the key with nothing after it.
  EXPECT_EQ(HttpPortLines(options, encryptor)[2], "ServerMainPage=");
  platform::StringList odd{"httpport=81", "EncryptPathInfo=true", "CUSTIPFILTER=TRUE",
                           "ServerMainPage=ZZ"};
  // Keys match in any case ("httpport", "CUSTIPFILTER"), but the values are compared exactly. So
  // "true" does not set EncryptPathInfo while "TRUE" sets CustIPFilter.
  stored = ReadHttpPortLines(odd, encryptor);
  EXPECT_EQ(stored.HttpPort, "81");
  EXPECT_FALSE(stored.EncryptPathInfo);
  EXPECT_TRUE(stored.CustIPFilter);
  EXPECT_TRUE(stored.HasMainPage);
  EXPECT_EQ(stored.MainPage, "");  // does not decipher: maintenance mode
  // A port of only blanks reads back as empty.
  EXPECT_EQ(ReadHttpPortLines(platform::StringList{"HttpPort=   "}, encryptor).HttpPort, "");
}

TEST(StrEncryptor, OneAlgorithmWithEachDefaultKey) {
  TStrEncryptor encryptor;
  EXPECT_EQ(encryptor.DefaultKeyStr(), "KopUrd");
  // An empty key stands for the component's default key, the extension routine's its own.
  EXPECT_EQ(encryptor.EncryptStr(platform::EncipherWithSeed("abc", "KopUrd", "", 7), "", false),
            "abc");
  EXPECT_EQ(platform::EncryptStr(platform::EncipherWithSeed("abc", "TirvQem", "", 7), "", false),
            "abc");
  // The third argument true ciphers and false deciphers. The six-character " page " becomes 2 + 2
  // × 6 = 14 upper-case hex digits.
  std::string once = encryptor.EncryptStr(" page ", build_config::kMainPageKey, true);
  EXPECT_EQ(once.size(), 2u + 12u);
  EXPECT_EQ(once.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The round trip restores the leading and trailing blanks.
  EXPECT_EQ(encryptor.EncryptStr(once, "RavnSelk", false), " page ");
  // Input of only blanks ciphers to nothing.
  EXPECT_EQ(encryptor.EncryptStr("   ", "RavnSelk", true), "");
  // A character outside the hex digits, here "G", makes deciphering give an empty result.
  EXPECT_EQ(encryptor.EncryptStr("0G12", "RavnSelk", false), "");
  encryptor.SetDefaultKeyStr("");
  EXPECT_EQ(encryptor.EncryptStr("abc", "", true), "");  // no key at all
}

}  // namespace
}  // namespace http_server
