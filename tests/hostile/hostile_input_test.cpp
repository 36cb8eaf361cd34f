// Hostile requests against the real server: traversal in every common encoding, NUL bytes,
// malformed and oversized requests, short bodies and the hacker file names. After every row
// the server answers normally, nothing of the canary outside the served folders was sent, and
// its descriptors, threads and children are back to what they were.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hostile_rows.h"
#include "hostile_support.h"

namespace {

using hostile::Expect;
using hostile::HostileSite;
using hostile::Row;
using zeviq_test::GetRequest;

// Each test gets a fresh HostileSite started with its default main page; a failed start stops the
// test and shows the server's output. RunRows runs the rows one after another, so a row that
// leaves the server unsound fails at that row.
class HostileInput : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.Start()) << site.Server().Output(); }
  void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) hostile::RunRow(site, row);
  }
  HostileSite site;
};

// A way up out of the site folder, written in one of the encodings people use.
struct Climb {
  // Repeated once per folder level for the climbs to the root.
  std::string unit;  // stands for "../"
  bool badEscape;    // the %-decoder refuses it
};

// Eleven encodings of a step up. Only one is marked badEscape, and its rows expect the bad-escape
// error page whatever prefix comes before it.
const std::vector<Climb> kClimbs = {
    {"../", false},          {"%2e%2e/", false},       {"%2E%2E%2F", false},
    {"..%5c", false},        {"..\\", false},          {"%%32%65%%32%65/", true},
    {"....//", false},       {"%c0%ae%c0%ae/", false}, {".%2e/", false},
    {"%2e./", false},        {"%252e%252e/", false},
};

// Ways to name the canary folder by its full path, after the first "/" of the target.
const std::vector<std::string> kAbsolutePrefixes = {
    "/", "\\/", "%2F", "%5C", "C:/", "c:%5c", "sub/C:/", "a%3A/",
};

// The refused answer differs by name: the ".DLL" target expects the missing-site page, the others
// the not-found page.
struct Target {
  std::string name;
  Expect refused;  // the answer when the path is refused or names no file
};

const std::vector<Target> kTargets = {
    {"canary.htm", Expect::kNotFound},
    {"canary.php", Expect::kNotFound},
    {"Canary.DLL", Expect::kSiteMissing},
};

// Every traversal, plain and after an extension library or a PHP script in the site folder.
std::vector<Row> TraversalRows(const HostileSite& site) {
  const std::string folder = site.CanaryName() + "/";
  // The canary folder without its leading "/" and with a trailing one, so "/a/c" becomes "a/c/".
  // The separator before it comes from a climb or from an entry of kAbsolutePrefixes.
  const std::string absolute = site.CanaryFolder().substr(1) + "/";
  struct Prefix {
    std::string text;
    bool extension;
  };
  // Behind the extension library every refused row expects the extension's own page, except the
  // rows whose climb is a bad escape.
  const std::vector<Prefix> prefixes = {
      {"", false}, {"MorvenWebDev_App01.dll/", true}, {"index.php/", false}};
  std::vector<Row> rows;
  for (const Prefix& prefix : prefixes) {
    for (const Target& target : kTargets) {
      Expect refused = prefix.extension ? Expect::kExtensionPage : target.refused;
      for (const Climb& climb : kClimbs) {
        // One step up to the canary's folder, and all the way up to the root and down again.
        std::string toRoot;
        // SiteDepth units lead from the site folder up to the root; at depth 2, "../" gives
        // "../../".
        for (int i = 0; i < site.SiteDepth(); ++i) toRoot += climb.unit;
        // Two rows per climb: one step up and then into the canary folder, and all the way to the
        // root followed by the absolute path.
        for (const std::string& way : {climb.unit + folder, toRoot + absolute}) {
          std::string path = "/" + prefix.text + way + target.name;
          rows.push_back({"climb " + path, GetRequest(path),
                          climb.badEscape ? Expect::kBadEscape : refused});
        }
      }
      // Each prefix and target yields 11 climbs times 2 plus 8 absolute rows, that is 30. Over 3
      // prefixes and 3 targets this makes 270 rows.
      for (const std::string& start : kAbsolutePrefixes) {
        std::string path = "/" + prefix.text + start + absolute + target.name;
        rows.push_back({"absolute " + path, GetRequest(path), refused});
      }
    }
  }
  return rows;
}

TEST_F(HostileInput, NoTraversalReachesTheCanaryInAnyEncoding) { RunRows(TraversalRows(site)); }

// Every row expects the not-found page, except two. The ".DLL" name expects the missing-site page,
// and "-s" sent as the query string lets index.php answer normally.
TEST_F(HostileInput, ANulByteOrASwitchInThePathNamesNoFile) {
  RunRows({
      {"NUL before .htm after a script", GetRequest("/index.php%00.htm"), Expect::kNotFound},
      {"NUL before .htm", GetRequest("/index%00.htm"), Expect::kNotFound},
      {"NUL before .php", GetRequest("/index.htm%00.php"), Expect::kNotFound},
      {"NUL before .dll", GetRequest("/index.htm%00.dll"), Expect::kNotFound},
      {"NUL before .DLL", GetRequest("/index.htm%00.DLL"), Expect::kSiteMissing},
      {"NUL after the library", GetRequest("/MorvenWebDev_App01.dll%00.htm"), Expect::kNotFound},
      {"NUL before the path information", GetRequest("/MorvenWebDev_App01.dll%00/x"),
       Expect::kNotFound},
      {"an interpreter switch after a script", GetRequest("/index.php%20-s"), Expect::kNotFound},
      {"an interpreter switch as the query", GetRequest("/index.php?-s"), Expect::kPhpAnswer},
      {"NUL in a climb to the canary",
       GetRequest("/%2e%2e/" + site.CanaryName() + "/canary.htm%00.jpg"),
       Expect::kNotFound},
  });
}

// The bytes depend only on the seed, so a failing row sends the same bytes on every run. Each byte
// is the low 8 bits of one generator output.
std::string Junk(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// An HTTP/1.0 request for the index page with count distinct header lines, ended by the blank
// line.
std::string ManyHeaderLines(int count) {
  std::string request = "GET /index.htm HTTP/1.0\r\n";
  for (int i = 0; i < count; ++i) request += "X-Hostile-" + std::to_string(i) + ": v\r\n";
  return request + "\r\n";
}

TEST_F(HostileInput, MalformedAndOversizedRequestsLeaveTheServerAnswering) {
  // Most rows accept any answer; they must only end the connection and leave the server sound. Two
  // strings with NUL bytes are built with an explicit length (11 and 33), because the constructor
  // taking a bare literal would stop at the first NUL.
  RunRows({
      {"request line of 1 MiB",
       "GET /" + std::string(1 << 20, 'a') + " HTTP/1.0\r\n\r\n", Expect::kAnything},
      {"request line of 1 MiB naming a page",
       "GET /index.htm?" + std::string(1 << 20, 'q') + " HTTP/1.0\r\n\r\n", Expect::kAnything},
      {"10,000 header lines", ManyHeaderLines(10000), Expect::kAnything},
      {"no blank line, then the peer closes", "GET /index.htm HTTP/1.0\r\nHost: a\r\n",
       Expect::kIndexPage},
      {"nothing at all", "", Expect::kNothing},
      {"NUL bytes first", std::string(512, '\0'),
       Expect::kErrorPage},
      {"random bytes", Junk(4096, 1), Expect::kAnything},
      {"random bytes with line ends", Junk(300, 2) + "\r\n\r\n" + Junk(300, 3), Expect::kAnything},
      {"bytes 255", std::string(2000, '\xFF'), Expect::kAnything},
      {"a TLS greeting", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) +
       Junk(500, 4), Expect::kAnything},
      {"lone CR line ends", "GET /index.htm HTTP/1.0\rHost: a\r\r", Expect::kIndexPage},
      {"lone LF line ends", "GET /index.htm HTTP/1.0\nHost: a\n\n", Expect::kIndexPage},
      {"only line ends", "\r\n\r\n\r\n", Expect::kAnything},
      {"a bad Content-Length", "POST /index.htm HTTP/1.0\r\nContent-Length: lots\r\n\r\nx",
       Expect::kErrorPage},
      {"a Content-Length of 11 digits",
       "POST /index.htm HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\nx", Expect::kAnything},
      {"a negative Content-Length", "POST /index.htm HTTP/1.0\r\nContent-Length: -5\r\n\r\n",
       Expect::kIndexPage},
      {"a NUL in a header line", std::string("GET /index.htm HTTP/1.0\r\nX: \0\r\n\r\n", 33),
       Expect::kIndexPage},
  });
}

// POSTs whose announced length is far larger than what they send; the test then ends its
// side, as the server waits without a time-out.
std::vector<Row> ShortBodyRows() {
  // The extension refuses a body announced over 64 MiB unread; of "2147483647" the server
  // takes 214748364, which is over it. A body that it reads on and whose client ends it
  // early gets its exception page; one of which the server received nothing is not read on.
  struct PostTarget {
    // Three answers per target: expect for the head alone, expectCut for the head followed by a
    // few bytes, and expectOverBodyLimit for both rows that announce "2147483647".
    std::string path;
    Expect expect;
    Expect expectCut;
    Expect expectOverBodyLimit;
  };
  const std::vector<PostTarget> targets = {
      {"/index.htm", Expect::kIndexPage, Expect::kIndexPage, Expect::kIndexPage},
      {"/index.php", Expect::kPhpAnswer, Expect::kPhpAnswer, Expect::kPhpAnswer},
      {"/MorvenWebDev_App01.dll", Expect::kExtensionPage, Expect::kExceptionPage,
       Expect::kExceptionPage}};
  std::vector<Row> rows;
  for (const PostTarget& target : targets) {
    // Two lengths per target with two rows each, so 3 targets give 12 rows.
    for (const char* length : {"1000000", "2147483647"}) {
      std::string head = "POST " + target.path + " HTTP/1.0\r\nContent-Type: text/plain\r\n" +
                         "Content-Length: " + length + "\r\n\r\n";
      // Only "2147483647" counts as over the limit, per the comment at the top of this function.
      bool overLimit = std::string(length) != "1000000";
      Expect expect = overLimit ? target.expectOverBodyLimit : target.expect;
      Expect expectCut = overLimit ? target.expectOverBodyLimit : target.expectCut;
      rows.push_back({"short body to " + target.path + " announcing " + length,
                      head + "a few bytes", expectCut});
      rows.push_back({"no body to " + target.path + " announcing " + length, head, expect});
    }
  }
  return rows;
}

TEST_F(HostileInput, ABodyShorterThanAnnouncedEndsWhenThePeerEndsItsSide) {
  RunRows(ShortBodyRows());
}

// Each of the 12 rows is sent on a held connection, which is then closed or reset without reading,
// 24 cases in all. CheckServerSound requires the server to answer normally and fall back to its
// baseline counts.
TEST_F(HostileInput, ABodyShorterThanAnnouncedWhosePeerGoesAwayLeavesNothingBehind) {
  for (const Row& row : ShortBodyRows()) {
    for (bool reset : {false, true}) {
      // A new connection for each case; the destructor closes it if Reset or Close has not.
      hostile::HeldConnection peer(site.Port());
      ASSERT_TRUE(peer.Connected());
      peer.Send(row.request);
      if (reset) peer.Reset(); else peer.Close();
      EXPECT_EQ(site.CheckServerSound(), "") << row.label << (reset ? ", reset" : ", closed");
    }
  }
}

// ---------------------------------------------------------------------------------------
// The hacker file names.

const std::vector<std::string> kHackerNames = {"ROOT.EXE", "CMD.EXE", "DEFAULT.IDA",
                                               "HTTPODBC.DLL", "ROBOTS.TXT"};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Lowercases the letters at even indices only: "CMD.EXE" becomes "cMd.eXe".
std::string Mixed(std::string text) {
  for (std::size_t i = 0; i < text.size(); i += 2)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  return text;
}

// Every byte becomes %XX, letters included, high nibble first: 'A' (0x41) becomes "%41".
std::string PercentEncoded(const std::string& text, bool lowerHex) {
  static const char kUpper[] = "0123456789ABCDEF";
  static const char kLower[] = "0123456789abcdef";
  const char* digits = lowerHex ? kLower : kUpper;
  std::string out;
  for (unsigned char c : text) {
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Six spellings. The last joins the first two letters lowercased, the third letter percent-encoded
// with lowercase hex, and the rest of the mixed spelling: "CMD.EXE" gives "cm%44.eXe". It needs
// names of at least three characters.
std::vector<std::string> Spellings(const std::string& name) {
  std::string mixed = Mixed(name);
  return {name,
          Lower(name),
          mixed,
          PercentEncoded(name, false),
          PercentEncoded(Lower(name), true),
          Lower(name).substr(0, 2) + PercentEncoded(name.substr(2, 1), true) + mixed.substr(3)};
}

// 5 names, 6 spellings and 3 paths make 90 rows. Each row must get no answer, and then a normal
// request from the same source address must also be closed without a byte.
TEST_F(HostileInput, EveryHackerNameIsBlockedInEverySpellingAndItsAddressRefused) {
  for (const std::string& name : kHackerNames) {
    for (const std::string& spelling : Spellings(name)) {
      for (const std::string& path : {"/" + spelling, "/scripts/" + spelling + "?x=1",
                                      "/MorvenWebDev_App01.dll/" + spelling}) {
        // kNothing also makes RunRow's CheckAnswer require that the connection closed.
        Row row{"hacker name " + path, GetRequest(path), Expect::kNothing};
        std::string from = hostile::RunRow(site, row);
        zeviq_test::RawClientOptions options;
        options.sourceAddress = from;
        zeviq_test::RawReply again =
            zeviq_test::Exchange(site.Port(), GetRequest("/index.htm"), options);
        EXPECT_TRUE(again.closed && again.bytes.empty())
            << path << ": the address " << from << " was not refused: " << again.bytes;
      }
    }
  }
}

// These rows look like hacker names but are not. After each one, a normal request from the same
// address must get the index page byte for byte.
TEST_F(HostileInput, NamesThatOnlyResembleHackerNamesAreServedAndBlockNobody) {
  std::vector<Row> rows = {
      {"a hacker name in the query", GetRequest("/index.htm?f=ROBOTS.TXT"), Expect::kIndexPage},
      {"an encoded hacker name in the query", GetRequest("/index.htm?%52OOT.EXE"),
       Expect::kIndexPage},
      {"a name one letter short", GetRequest("/ROBOTS.TX"), Expect::kNotFound},
      {"a name without its dot", GetRequest("/CMD_EXE.htm"), Expect::kNotFound},
      {"a shorter extension", GetRequest("/DEFAULT.ID"), Expect::kNotFound},
  };
  for (const Row& row : rows) {
    std::string from = hostile::RunRow(site, row);
    zeviq_test::RawClientOptions options;
    options.sourceAddress = from;
    EXPECT_EQ(zeviq_test::Exchange(site.Port(), GetRequest("/index.htm"), options).bytes,
              HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html"))
        << row.label << ": the address " << from << " was refused";
  }
}

// ---------------------------------------------------------------------------------------

TEST_F(HostileInput, TheTemporaryFileOfASaveIsNeverServed) {
  // The temporary files hold the marker, so RunRow's canary check fails if any of them is sent.
  // The settings folder and the site folder are the same folder here, which is why a request for
  // "/HakerLis.txt.tmp" can reach the settings list at all.
  zeviq_test::WriteFile(site.SiteFolder() + "/index.htm.tmp", site.Marker());
  zeviq_test::WriteFile(site.SettingsFolder() + "/HakerLis.txt.tmp", site.Marker());
  zeviq_test::WriteFile(site.SettingsFolder() + "/HakerFileLis.txt.tmp", site.Marker());
  RunRows({
      {"a page's .tmp", GetRequest("/index.htm.tmp"), Expect::kNothing},
      {"a list's .tmp", GetRequest("/HakerLis.txt.tmp"), Expect::kNothing},
      {"a list's .tmp in the settings folder", GetRequest("/./HakerFileLis.txt.tmp"),
       Expect::kNothing},
      {"upper case .TMP", GetRequest("/index.htm.TMP"), Expect::kNotFound},
  });
}

// Like HostileInput, but the server's main page is the extension library, so a request for "/"
// goes to the extension.
class HostileInputUnderAnExtension : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  }
  HostileSite site;
};

// A refused library path becomes the last library name; a blank path that then falls back
// to it must load nothing either.
TEST_F(HostileInputUnderAnExtension, ABlankPathAfterARefusedLibraryLoadsNothing) {
  // A climb to the canary folder with every '.' and '/' percent-encoded, as in kClimbs.
  const std::string up = "%2e%2e%2f" + site.CanaryName() + "%2f";
  // Three routes to the canary library: the encoded climb, a drive-letter absolute path and an
  // absolute path behind an encoded slash.
  for (const std::string& library : {up + "Canary.DLL", "C:" + site.CanaryFolder() + "/Canary.DLL",
                                     "%2F" + site.CanaryFolder().substr(1) + "/Canary.DLL"}) {
    // Order matters: the refused library comes first, then "/%20", which must also give the
    // missing-site page, then "/", which must reach the extension given as the main page.
    hostile::RunRow(site, {"library " + library, GetRequest("/" + library), Expect::kSiteMissing});
    hostile::RunRow(site, {"blank path after " + library, GetRequest("/%20"),
                           Expect::kSiteMissing});
    hostile::RunRow(site, {"empty path after " + library, GetRequest("/"),
                           Expect::kExtensionPage});
  }
}

}  // namespace
