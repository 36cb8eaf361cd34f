// The multipart form-data parser: a table of bodies as browsers post them, and the rules of
// the parser that searches fixed header texts. Every body of the tables, of the fuzz corpus
// and of a generator must give what the parser gave before its searches were indexed.
#include "web_extension/app/multipart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "colliding_names.h"
#include "heap_peak.h"
#include "multipart_reference.h"
#include "platform/base/exceptions.h"
#include "small_file_system.h"
#include "web_extension/app/multipart_index.h"
#include "web_extension/app/pub_request.h"
#include "web_extension/app/upload_guard.h"
#include "zeviq_test_support.h"

namespace {

using web_extension::TPub_Request;
namespace mp = web_extension::multipart;
namespace upload_guard = web_extension::upload_guard;

// Body writes "--" and this text before each part and "--", this text and "--" after the last
// part, so values in the tables must not contain it.
const std::string kBoundary = "----WebKitFormBoundaryq7Zx3Lr0b9TcVm2A";

// A part as Body writes it: no fileName gives a text part, while an empty fileName (std::string())
// gives a file input left empty, whose header still carries filename="".
struct Part {
  std::string name;
  std::string value;                                   // a text part's value, or a file's data
  std::optional<std::string> fileName = std::nullopt;  // set for a file part
  bool typeLine = true;  // whether a file part's header block holds a content-type line
};

// Names and values go into the body byte for byte, so a caller's \" reaches the parser as
// backslash and quote. For example, Body({{"a", "1"}}) gives the delimiter line, the CR LF,
// Content-Disposition: form-data; name="a", a blank line, 1, a CR LF and the closing delimiter
// line.
std::string Body(const std::vector<Part>& parts) {
  std::string body;
  for (const Part& p : parts) {
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
    if (p.fileName) body += "; filename=\"" + *p.fileName + "\"";
    // A text part never gets a content-type line, whatever typeLine holds; only a file part with
    // typeLine left true does.
    if (p.fileName && p.typeLine) body += "\r\nContent-Type: application/octet-stream";
    body += "\r\n\r\n" + p.value + "\r\n";
  }
  return body + "--" + kBoundary + "--\r\n";
}

// Upload names of this test process, so parallel suites never share a file.
std::string Unique(const std::string& name) { return "mp" + std::to_string(getpid()) + "_" + name; }

// The folder and the base name are joined with no separator added.
std::string UploadPath(const std::string& baseName) { return build_config::kUploadDir + baseName; }

// nullopt stands for "no such file", which a Saved entry with no content expects. The file is read
// in binary so CR LF and every byte value come back unchanged.
std::optional<std::string> ReadUpload(const std::string& baseName) {
  std::ifstream in(UploadPath(baseName), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Byte i is (i * 37 + 11) mod 256, for example 11, 48, 85 for i = 0, 1, 2. Since 37 is odd, every
// run of 256 bytes holds each byte value once, CR, LF and the quote included.
std::string BinaryData(std::size_t size) {
  std::string data;
  for (std::size_t i = 0; i < size; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
  return data;
}

// What one parse leaves: the request's fields and every file of its upload folder.
struct Outcome {
  // The request's field lines in their order, compared as a whole list.
  std::vector<std::string> fields;
  std::string eventName, eventSend, eventDesc;
  // Keyed by file name, so the order in which the folder lists its files cannot make two equal
  // outcomes differ.
  std::map<std::string, std::string> files;
  bool operator==(const Outcome&) const = default;
};

// gtest looks this overload up by argument-dependent lookup and uses it to print an Outcome when
// EXPECT_EQ fails.
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "fields:";
  for (const std::string& f : o.fields) *out << " [" << testing::PrintToString(f) << "]";
  *out << " events: " << testing::PrintToString(o.eventName) << " "
       << testing::PrintToString(o.eventSend) << " " << testing::PrintToString(o.eventDesc)
       << " files:";
  for (const auto& [name, data] : o.files)
    *out << " " << testing::PrintToString(name) << "=" << testing::PrintToString(data);
}

using ParseFunction = void (*)(TPub_Request&, std::string_view, const std::string&);

// Each call gets its own scratch folder, so the two parsers never see each other's files. The
// request is seeded with a stale line and EventName "before", so whatever the parser clears or
// keeps shows in the outcome. The folder is listed before it goes out of scope at the return.
Outcome ParseIntoScratchFolder(ParseFunction parse, std::string_view body) {
  zeviq_test::TempFolder folder;
  TPub_Request request;
  // No table expects this line after a multipart body, while an empty body leaves the field list
  // untouched.
  request.Fields.Add("stale=line");
  request.EventName = "before";
  parse(request, body, folder.Path() + "/");
  Outcome outcome{
      request.Fields.Lines(), request.EventName, request.EventSend, request.EventDesc, {}};
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    outcome.files[entry.path().filename().string()] = data.str();
  }
  return outcome;
}

// The indexed parser gives what the parser of plain searches gave.
void ExpectSameAsReference(std::string_view body, const std::string& label) {
  // Each parser writes to its own scratch folder, so the order of the two calls does not matter.
  // Only the first 400 bytes of the body are printed, because generated and corpus bodies can be
  // long.
  EXPECT_EQ(ParseIntoScratchFolder(mp::ParseMultipart, body),
            ParseIntoScratchFolder(multipart_reference::ParseMultipart, body))
      << label << ": " << testing::PrintToString(std::string(body.substr(0, 400)));
}

// An expected upload after one parse, looked up under build_config::kUploadDir.
struct Saved {
  std::string baseName;
  std::optional<std::string> content;  // nullopt: no file of that name may appear
};

// The tables give eventName "before" wherever the body has no EventName part, because Check seeds
// that value and the parser leaves it.
struct Case {
  const char* description;
  std::string body;
  std::vector<std::string> fields;
  std::string eventName = "", eventSend = "", eventDesc = "";
  std::vector<Saved> saved = {};
};

class MultipartTable : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp stops the test before its body runs, so no case parses into a
  // folder that is not there.
  void SetUp() override {
    struct stat st {};
    ASSERT_EQ(stat(build_config::kUploadDir, &st), 0) << "the upload folder is missing";
    ASSERT_TRUE(S_ISDIR(st.st_mode));
  }
  // Every name a case expected is unlinked, saved or refused, so a later run starts without it;
  // failures of unlink are ignored.
  void TearDown() override {
    for (const std::string& f : created_) unlink(UploadPath(f).c_str());
  }
  // Stale files are unlinked before the parse so a leftover of an earlier run cannot satisfy an
  // expectation. Names are recorded first, so TearDown removes them even when a check fails. The
  // parse into the shared upload folder is checked against the table, and then both parsers are
  // compared in scratch folders.
  void Check(const Case& c) {
    SCOPED_TRACE(c.description);
    for (const Saved& s : c.saved) {
      created_.push_back(s.baseName);
      unlink(UploadPath(s.baseName).c_str());
    }
    TPub_Request request;
    request.Fields.Add("stale=line");
    request.EventName = "before";
    mp::ParseMultipart(request, c.body, build_config::kUploadDir);
    EXPECT_EQ(request.Fields.Lines(), c.fields);
    EXPECT_EQ(request.EventName, c.eventName);
    EXPECT_EQ(request.EventSend, c.eventSend);
    EXPECT_EQ(request.EventDesc, c.eventDesc);
    for (const Saved& s : c.saved) EXPECT_EQ(ReadUpload(s.baseName), s.content) << s.baseName;
    ExpectSameAsReference(c.body, c.description);
  }

  // Base names expected by every case of the running test; gtest makes a new fixture for each
  // TEST_F, so the list starts empty.
  std::vector<std::string> created_;
};

TEST_F(MultipartTable, TextAndEventParts) {
  // No expected list holds "stale=line", so a multipart body replaces the seeded fields. A body
  // that is not multipart empties them too but keeps EventName "before". The empty file input case
  // pins the value the parser takes from the rest of the header line after the name.
  const Case cases[] = {
      {"two text parts in body order", Body({{"a", "1"}, {"b", "2"}}), {"a=1", "b=2"}, "before"},
      {"an empty value adds no line and the next part is still read",
       Body({{"a", ""}, {"b", "2"}}),
       {"b=2"},
       "before"},
      {"a value of several lines stays one entry",
       Body({{"Adv_Html_TextArea1", " Html_TextArea\r\nsecond line\r\n"}, {"b", "x"}}),
       {"Adv_Html_TextArea1= Html_TextArea\r\nsecond line\r\n", "b=x"},
       "before"},
      {"a value holding a part header of its own stays whole",
       Body({{"a", "x\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\ny"}, {"c", "3"}}),
       {"a=x\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\ny", "c=3"},
       "before"},
      {"the three event fields go into the request, not into Fields",
       Body({{"EventName", "EVENT_OnBtnClick"},
             {"EventSend", "P_B"},
             {"EventDesc", "0A1B"},
             {"eventname", "x"}}),
       {"eventname=x"},
       "EVENT_OnBtnClick",
       "P_B",
       "0A1B"},
      {"a file input left empty is read as a text part up to its header line's end",
       Body({{"f", "", std::string()}, {"b", "2"}}),
       {"f=lename=\"\"", "b=2"},
       "before"},
      {"without a delimiter line a value is its first line",
       "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv1\r\nv2\r\n",
       {"a=v1"},
       "before"},
      {"a body that is not multipart empties Fields and keeps the event fields",
       "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=",
       {},
       "before"},
  };
  // Cases run in order in one fixture, and each is also compared against the parser of plain
  // searches.
  for (const Case& c : cases) Check(c);
}

TEST_F(MultipartTable, FileParts) {
  // 300 bytes of every byte value, then CR LF and two more bytes, so a line break that is not a
  // delimiter lies among the data's last bytes.
  std::string binary = BinaryData(300) + "\r\n\x01\x02";
  // 6 + 150 + 6 = 162 bytes, longer than 100 and broken by two CR LFs.
  std::string big = "head\r\n" + std::string(150, 'z') + "\r\ntail";
  // In the bodies without a delimiter line, the file ends by the last-100-bytes rule. In the body
  // under 100 bytes, L - 100 is negative, and PosFrom with a negative offset searches from the
  // start.
  const Case cases[] = {
      {"a file that is the last part is saved whole under its base name",
       Body({{"a", "1"}, {"up", big, Unique("last.txt")}}),
       {"a=1"},
       "before",
       "",
       "",
       {{Unique("last.txt"), big}}},
      {"a small file in a body of under 100 bytes is saved",
       "--x\r\nContent-Disposition: form-data; name=\"u\"; filename=\"" + Unique("s") +
           "\"\r\nContent-Type: t\r\n\r\nQ\r\n--x--\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("s"), "Q"}}},
      {"a binary file with CR LF near its end is saved whole",
       Body({{"up", binary, Unique("bin.dat")}}),
       {},
       "before",
       "",
       "",
       {{Unique("bin.dat"), binary}}},
      {"a file part followed by further parts: the file ends at its delimiter, the part after it "
       "is read",
       Body({{"Adv_Html_FileUpLoad1", "file data", Unique("mid.txt")},
             {"Adv_Html_TextBox2", "Html_TextBox"}}),
       {"Adv_Html_TextBox2=Html_TextBox"},
       "before",
       "",
       "",
       {{Unique("mid.txt"), "file data"}}},
      {"folders of the client's file name are dropped",
       Body({{"up", "w", "C:\\Users\\me\\" + Unique("win.txt")}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("win.txt"), "w"}}},
      {"a name climbing out of the upload folder keeps only its base name",
       Body({{"up", "u", "../../" + Unique("up.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("up.txt"), "u"}}},
      {"an empty file saves nothing",
       Body({{"up", "", Unique("empty.txt")}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("empty.txt"), std::nullopt}}},
      {"a file under a name the server would run saves nothing, and the parse goes on",
       Body({{"up", "code", Unique("evil.dll")},
             {"up2", "<?php", "C:\\www\\" + Unique("x.PhP5")},
             {"up3", "kept", Unique("evil.dll.txt")},
             {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("evil.dll"), std::nullopt},
        {Unique("x.PhP5"), std::nullopt},
        {Unique("evil.dll.txt"), "kept"}}},
      {"a runnable name as the last part without a delimiter saves nothing",
       "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"" + Unique("last.DLL") +
           "\"\r\nContent-Type: t\r\n\r\n" + std::string(120, 'c') + "\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("last.DLL"), std::nullopt}}},
  };
  // Refused names are listed with no content, so Check also proves that no file of that name
  // appeared.
  for (const Case& c : cases) Check(c);
}

// Go's mime/multipart writes a quote in a name as \" (the quoted-pair of a quoted string):
// it belongs to the name. Every other backslash stays and divides a Windows path; browsers
// write a quote as %22, which stays as it is.
TEST_F(MultipartTable, QuotedNamesAsGoWritesThem) {
  // In C++ source, \\\" is a backslash and a quote in the body, and the expected base name holds
  // the bare quote. A field name written a\"b gives the field line a"b=1.
  const Case cases[] = {
      {"Go's quoted file name",
       Body({{"f", "one", Unique("say \\\"hi\\\".txt")}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("say \"hi\".txt"), "one"}}},
      {"quotes before the extension",
       Body({{"f", "two", Unique("report \\\"final\\\" v2.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("report \"final\" v2.txt"), "two"}}},
      {"a quote for inches",
       Body({{"f", "three", Unique("5\\\" disk.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("5\" disk.txt"), "three"}}},
      {"a Windows path keeps its base name",
       Body({{"f", "four", "C:\\dir\\" + Unique("a.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("a.txt"), "four"}}},
      {"a browser's %22 stays as it is",
       Body({{"f", "five", Unique("say %22hi%22.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("say %22hi%22.txt"), "five"}}},
      {"a field name with a quote",
       Body({{"a\\\"b", "1"}, {"c", "2"}}),
       {"a\"b=1", "c=2"},
       "before"},
      {"a file part whose field name holds a quote",
       Body({{"up\\\"load", "six", Unique("q.txt")}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("q.txt"), "six"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(MultipartTable, FilePartsWithoutAContentTypeLine) {
  // The line is optional; clients such as Python's requests leave it out. The data then
  // begins after the blank line that ends the part's own header block.
  const std::string typeInData = "a\r\nContent-Type: text/plain\r\n\r\nb";
  // Starts with CR LF, so a case either puts "--x" before it or uses it with no delimiter line at
  // all.
  const std::string header = "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"";
  // In the last case, the first header block ends with "X: y" and runs into the next "--x" with no
  // blank line, so nothing is saved for open.txt while later.txt, with its own complete header, is
  // still saved.
  const Case cases[] = {
      {"a file part without the line, then a text part",
       Body({{"up", "no type line", Unique("bare.txt"), false}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("bare.txt"), "no type line"}}},
      {"two file parts where only the second has the line: each keeps its own bytes",
       Body({{"a", "first file", Unique("first.txt"), false},
             {"b", "second file", Unique("second.txt")}}),
       {},
       "before",
       "",
       "",
       {{Unique("first.txt"), "first file"}, {Unique("second.txt"), "second file"}}},
      {"two file parts where only the first has the line",
       Body({{"a", "first file", Unique("first2.txt")},
             {"b", "second file", Unique("second2.txt"), false}}),
       {},
       "before",
       "",
       "",
       {{Unique("first2.txt"), "first file"}, {Unique("second2.txt"), "second file"}}},
      {"data that holds a content-type line and a blank line is saved whole",
       Body({{"up", typeInData, Unique("typed.txt"), false}, {"z", "9"}}),
       {"z=9"},
       "before",
       "",
       "",
       {{Unique("typed.txt"), typeInData}}},
      {"data that begins with a content-type text is saved whole",
       Body({{"up", "Content-Type: x\r\n\r\ny", Unique("starts.txt"), false}}),
       {},
       "before",
       "",
       "",
       {{Unique("starts.txt"), "Content-Type: x\r\n\r\ny"}}},
      {"another header line and no content-type line",
       "--x" + header + Unique("other.txt") +
           "\"\r\nContent-Transfer-Encoding: binary\r\n\r\nQ\r\n--x--\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("other.txt"), "Q"}}},
      {"the line after another header line is read as before",
       "--x" + header + Unique("after.txt") +
           "\"\r\nContent-Transfer-Encoding: binary\r\nContent-Type: t\r\n\r\nQ\r\n--x--\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("after.txt"), "Q"}}},
      {"the last part without a delimiter and without the line",
       header + Unique("nodelim.txt") + "\"\r\n\r\n" + std::string(120, 'n') + "\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("nodelim.txt"), std::string(120, 'n')}}},
      {"a header block that never ends saves nothing, even where a later part has the line",
       "--x" + header + Unique("open.txt") + "\"\r\nX: y\r\n--x" + header + Unique("later.txt") +
           "\"\r\nContent-Type: t\r\n\r\nlater\r\n--x--\r\n",
       {},
       "before",
       "",
       "",
       {{Unique("open.txt"), std::nullopt}, {Unique("later.txt"), "later"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(MultipartTable, WithoutADelimiterTheLast100BytesRuleHolds) {
  // No delimiter line opens this body, so the data runs to the first CR LF at or after
  // position L - 100.
  std::string name = Unique("old.txt");
  // Worked through: data is 200 'd', CR LF and "XY", 204 bytes, and 44 bytes follow it (CR LF, 40
  // '-', CR LF). The CR LF inside the data lies 48 bytes before the end. Position L - 100 falls
  // among the 'd's, so the first CR LF at or after it is that one, and "XY" is dropped.
  std::string data = std::string(200, 'd') + "\r\nXY";
  // No delimiter line opens the body, so the parser has no delimiter to end the data and must use
  // the tail rule.
  std::string body = "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"" + name +
                     "\"\r\nContent-Type: t\r\n\r\n" + data + "\r\n" + std::string(40, '-') +
                     "\r\n";
  Check({"the file is cut at the first CR LF of the last 100 bytes",
         body,
         {},
         "before",
         "",
         "",
         {{name, std::string(200, 'd')}}});
}

// The file is the last part and the EventName part comes before it; EventSend and EventDesc are
// absent and expected empty.
TEST_F(MultipartTable, ManyPartsAreAllReadInOrder) {
  std::vector<Part> parts;
  std::vector<std::string> fields;
  for (int i = 0; i < 3000; ++i) {
    parts.push_back({"field" + std::to_string(i), "value " + std::to_string(i)});
    fields.push_back("field" + std::to_string(i) + "=value " + std::to_string(i));
  }
  parts.push_back({"EventName", "EVENT_OnBtnClick"});
  parts.push_back({"up", "the last file", Unique("many.txt")});
  Check({"3000 text parts, an event part and a file",
         Body(parts),
         fields,
         "EVENT_OnBtnClick",
         "",
         "",
         {{Unique("many.txt"), "the last file"}}});
}

// The loop makes kMaxSavedFileParts + 3 file parts. The first kMaxSavedFileParts expect their
// data, and each later one expects no file.
TEST_F(MultipartTable, OnlyTheFirstFilePartsSaveAFile) {
  // Empty file inputs are text parts and do not count; the parts after the bound are read.
  std::vector<Part> parts = {{"empty", "", std::string()}};
  std::vector<Saved> saved;
  for (int i = 0; i < mp::kMaxSavedFileParts + 3; ++i) {
    std::string name = Unique("bound" + std::to_string(i) + ".txt");
    parts.push_back({"up" + std::to_string(i), "data " + std::to_string(i), name});
    // Counting starts at the first part with a non-empty file name, as the empty input before it
    // does not count.
    bool saves = i < mp::kMaxSavedFileParts;
    saved.push_back(
        {name, saves ? std::optional<std::string>("data " + std::to_string(i)) : std::nullopt});
  }
  // The event part and the text part after the bound show that parsing goes on once saving stops.
  parts.push_back({"EventName", "EVENT_OnBtnClick"});
  parts.push_back({"after", "read"});
  Check({"103 file parts between text parts",
         Body(parts),
         {"empty=lename=\"\"", "after=read"},
         "EVENT_OnBtnClick",
         "",
         "",
         saved});
}

// MULTIPART_CORPUS is a folder path supplied by the build. Each file is parsed whole by both
// parsers.
TEST(MultipartReference, TheFuzzCorpusGivesWhatItGaveBefore) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MULTIPART_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    ExpectSameAsReference(body.str(), entry.path().filename().string());
    ++inputs;
  }
  // At least six inputs, so an empty or wrongly placed corpus folder fails here rather than
  // passing with nothing compared.
  EXPECT_GT(inputs, 5);
}

// Bodies of parts as browsers send them, damaged at random: names that recur or stand
// apart from the header, missing content-type lines and blank lines, data with line breaks,
// delimiters that break off, and stray pieces of the texts the parser looks for.
std::string GeneratedBody(std::mt19937& random) {
  // Takes an entry by the generator's next value modulo the list size.
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  // Each entry is what follows "name=": quoted, unquoted, quoted after a space or a stray letter,
  // an escaped quote inside, or a backslash before the closing quote.
  static const std::vector<std::string> kNames = {
      "\"a\"",  "\"b\"",  "\"a\"", "\"EventName\"", "\"EventSend\"", "\"\"",
      " \"a\"", "x\"b\"", "\"a",   "\"a\\\"b\"",    "\"a\\\""};
  // Each entry is what follows filename=" and carries its own closing quote, or none, as with
  // "j.txt". Some end in a backslash before the quote.
  static const std::vector<std::string> kFileNames = {
      "f.txt\"",    "\"",    "C:\\d\\g.bin\"",       "h.dll\"",
      "../i.txt\"", "j.txt", "say \\\"hi\\\".txt\"", "k\\\"",
      "C:\\d\\\""};
  // The last entry is 130 'y', CR LF and "z", long enough that the last-100-bytes rule decides
  // where the data ends.
  static const std::vector<std::string> kData = {
      "", "1", "two", "line\r\nline", std::string(60, 'x'), std::string(130, 'y') + "\r\nz"};
  // The plain delimiter is listed twice, so it is drawn twice as often as the closing delimiter, a
  // bare CR LF or nothing.
  static const std::vector<std::string> kEnds = {"\r\n--B", "\r\n--B", "\r\n--B--\r\n", "\r\n", ""};
  static const std::vector<std::string> kStray = {"\r\nContent-Disposition: form-data; name=",
                                                  "\"",
                                                  "; filename=\"",
                                                  "\r\nContent-Type: ",
                                                  "\r\n\r\n",
                                                  "\r\n",
                                                  "\r\n--B"};
  // Two bodies in three open with the delimiter "--B"; the rest have none.
  std::string body = random() % 3 != 0 ? "--B" : "";
  // From 0 to 7 parts, so some bodies are empty.
  std::size_t parts = random() % 8;
  for (std::size_t i = 0; i < parts; ++i) {
    body += "\r\nContent-Disposition: form-data; name=" + pick(kNames);
    // One part in three gets a file name, half get a content-type line, and one in six lacks the
    // blank line that ends the header block.
    if (random() % 3 == 0) body += "; filename=\"" + pick(kFileNames);
    if (random() % 2 == 0) body += "\r\nContent-Type: text/plain";
    if (random() % 6 != 0) body += "\r\n\r\n";
    body += pick(kData) + pick(kEnds);
    // One part in five is followed by a stray piece of a text the parser searches for.
    if (random() % 5 == 0) body += pick(kStray);
  }
  return body;
}

TEST(MultipartReference, GeneratedBodiesGiveWhatTheyGaveBefore) {
  // A fixed seed gives the same 2000 bodies on every run, so a failure can be reproduced.
  std::mt19937 random(20240611);
  for (int i = 0; i < 2000; ++i) {
    std::string body = GeneratedBody(random);
    ExpectSameAsReference(body, "generated body " + std::to_string(i));
    // Stops at the first mismatch, so the output shows only one body.
    if (HasFailure()) break;
  }
}

// The index answers every question as a plain search from the offset does, for offsets that
// mostly grow, sometimes leap ahead and sometimes go back.
TEST(MultipartIndex, AnswersAsAPlainSearchDoes) {
  using Marker = mp::BodyIndex::Marker;
  std::mt19937 random(7);
  // The leading "--B" lets FindDelimiter return "--B" for the whole concatenation. Each piece is
  // cut to 200 bytes, so many parts break off in the middle.
  std::string body = "--B";
  for (int i = 0; i < 3000; ++i) body += GeneratedBody(random).substr(0, 200);
  const std::string delimiter = mp::FindDelimiter(body);
  ASSERT_EQ(delimiter, "--B");
  const mp::BodyIndex index(body, delimiter);
  // Each marker is paired with the text a plain search would look for; the delimiter marker stands
  // for CR LF followed by the delimiter.
  const std::pair<Marker, std::string> markers[] = {
      {Marker::kPart, std::string(mp::kPartHeader)},
      {Marker::kHeaderBlockEnd, std::string(mp::kHeaderEnd)},
      {Marker::kLineBreak, std::string(mp::kLineEnd)},
      {Marker::kDelimiter, "\r\n" + delimiter}};
  const long long size = static_cast<long long>(body.size());
  // The index must give the same line break as a plain search from 100 bytes before the end.
  ASSERT_EQ(index.TailLineBreak(), mp::PosFrom(mp::kLineEnd, body, size - 100));
  const std::string names[] = {"a", "b", "EventName", "", "nowhere"};
  // PosFrom takes a 1-based start and answers 1-based, or 0 for no match, so offset and the
  // index's positions are compared in those terms.
  long long offset = 0;
  for (int i = 0; i < 20000; ++i) {
    // One step in twenty jumps anywhere up to size + 9, one goes back up to 499, one leaps up to
    // 4999, and the rest step forward by under 40.
    int move = static_cast<int>(random() % 20);
    if (move == 0)
      offset = static_cast<long long>(random() % (body.size() + 10));  // anywhere
    else if (move == 1)
      offset -= static_cast<long long>(random() % 500);  // back
    else if (move == 2)
      offset += static_cast<long long>(random() % 5000);  // a leap
    else
      offset += static_cast<long long>(random() % 40);
    // Offsets up to 5 past the end are kept, where a plain search finds nothing and returns 0.
    offset = std::clamp(offset, 0LL, size + 5);
    const std::size_t at = static_cast<std::size_t>(offset);
    const auto& [marker, text] = markers[random() % std::size(markers)];
    const std::size_t plain = mp::PosFrom(text, body, offset);
    ASSERT_EQ(index.Next(marker, at), plain) << text << " from " << at;
    // A search that may stop at a limit finds the same, when it lies within.
    const std::size_t last = at + static_cast<std::size_t>(random() % 300);
    // When the match lies past last the bounded search must give 0, and a plain 0 also gives 0.
    ASSERT_EQ(index.Next(marker, at, last), plain <= last ? plain : 0)
        << text << " from " << at << " to " << last;
    bool dataStart = mp::PosFrom(mp::kHeaderEnd, body, offset) != 0;
    ASSERT_EQ(index.HasDataStartAfter(at), dataStart) << "from " << at;
    const std::string& name = names[random() % 5];
    // An empty name gives a header ending in two quotes, and "nowhere" never appears, so both
    // found and missing headers are checked.
    std::string valueHeader = std::string(mp::kPartHeader) + "\"" + name + "\"";
    ASSERT_EQ(index.NextValueHeader(name, at), mp::PosFrom(valueHeader, body, offset))
        << name << " from " << at;
    std::size_t file = mp::PosFrom(valueHeader + std::string(mp::kFileNameTag), body, offset);
    mp::BodyIndex::FileHeader found = index.NextFileHeader(name, at);
    ASSERT_EQ(found.at, file) << name << " from " << at;
    if (file != 0) {
      // The 1-based position of the first byte of the client's file name, right after the tag.
      std::size_t nameStart = file + valueHeader.size() + mp::kFileNameTag.size();
      // The first quote that no backslash stands before, one right at the start included.
      std::size_t end = mp::PosFrom("\"", body, static_cast<long long>(nameStart));
      // The positions are 1-based, so the byte before the quote at end is body[end - 2]. The end >
      // nameStart guard ends the name at a quote right at its start without looking back into the
      // tag. A missing quote gives 0 and stops the loop.
      while (end > nameStart && body[end - 2] == '\\')
        end = mp::PosFrom("\"", body, static_cast<long long>(end + 1));
      ASSERT_EQ(found.fileNameEnd, end);
    }
  }
}

// Unlike the non-multipart body in the table, which empties the field list, an empty body leaves
// it as it was.
TEST(Multipart, EmptyBodyChangesNothing) {
  TPub_Request request;
  request.Fields.Add("kept=1");
  mp::ParseMultipart(request, "", build_config::kUploadDir);
  EXPECT_EQ(request.Fields.Count(), 1);
}

TEST(Multipart, UploadBaseName) {
  // An empty expected name means the name is refused. ".", "..", a trailing separator and a NUL
  // are refused, "d:" is dropped like a folder, and "..pic" is an ordinary name. Only the listed
  // run extensions are refused, in any letter case, and only as the last extension.
  const std::pair<std::string, std::string> cases[] = {
      {"pic.jpg", "pic.jpg"},
      {"C:\\a\\b\\pic.jpg", "pic.jpg"},
      {"a/b/pic.jpg", "pic.jpg"},
      {"d:pic.jpg", "pic.jpg"},
      {"..", ""},
      {".", ""},
      {"a\\..", ""},
      {"a/", ""},
      {"", ""},
      {std::string("a\0b", 3), ""},
      {"..pic", "..pic"},
      // Names the server would run, in any letter case, and names it would not.
      {"evil.dll", ""},
      {"EVIL.DLL", ""},
      {"C:\\up\\x.DlL", ""},
      {".dll", ""},
      {"x.php", ""},
      {"x.PHP4", ""},
      {"x.phps", ""},
      {"x.Php5", ""},
      {"a.dll.txt", "a.dll.txt"},
      {"a.php3", "a.php3"},
      {"a.phtml", "a.phtml"},
      {"a.dl", "a.dl"},
      {"dll", "dll"},
      {"a.dll.", "a.dll."},
      {"a.dllx", "a.dllx"},
  };
  for (const auto& [client, base] : cases) EXPECT_EQ(mp::UploadBaseName(client), base) << client;
}

TEST(Multipart, UploadBaseNameReadsTheNameAsText) {
  // Every expected name is compared byte for byte, and an empty one means the name is refused
  // after it is turned into text.
  const std::pair<std::string, std::string> cases[] = {
      // Names in UTF-8 are characters; "\" is one of them.
      {"報告 2024.txt", "報告 2024.txt"},
      {"D:\\文件\\功課.txt", "功課.txt"},
      {"文件/報告.dll", ""},
      // Names in Big5 are saved in UTF-8, cut only at a character, never at a second byte
      // 0x5C.
      {"\xB3\xF8\xA7\x69 2024.txt", "報告 2024.txt"},
      {"\xA5\x5C\xBD\xD2.txt", "功課.txt"},
      {"C:\\\xB8\xEA\xAE\xC6\\\xB3\x5C\xA5\x69.txt", "許可.txt"},
      {"\xC5\x5C\\x.txt", "x.txt"},
      {"\xB3\x5C", "許"},
      {"\xB3\x5C.PhP", ""},
      {"\xB3\x5C\xA5\x69.dll.txt", "許可.dll.txt"},
      {std::string("\xB3\x5C\0.txt", 6), ""},
      // Bytes that decode in neither become "_"; the rules hold for the name so made.
      {"\x80\xFF.txt", "__.txt"},
      {"\xA5", "_"},
      {"\xA5\x30.txt", "_0.txt"},
      {"\xA5/x.txt", "x.txt"},
      {"\x81\x5Cx.txt", "__x.txt"},
      {"\xFF\\x.txt", "x.txt"},
      {"x\xFF.dll", ""},
      {"\xC0\xAFx", "嶸x"},
      {"\xED\xA0\x80", "___"},
      {"a\\\xFF\\..", ""},
      // Names as browsers write Big5, with the Hong Kong characters and the kana.
      {"\xFA\x5Cx.txt", "\xF0\xA3\x98\x80x.txt"},
      {"C:\\\xFA\xC0\xC2\xD7.pdf", "滙豐.pdf"},
      {"\xC7\x59\xC7\x70\xC6\xF2\xC7\x51.txt", "ひらがな.txt"},
  };
  for (const auto& [client, base] : cases) EXPECT_EQ(mp::UploadBaseName(client), base) << client;
}

TEST(Multipart, UploadBaseNameCutsALongNameToFit) {
  auto times = [](const std::string& part, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += part;
    return out;
  };
  // 251 + ".txt" is 255 bytes, the length every long name below is cut to or under.
  const std::string a251 = std::string(251, 'a');
  // Worked numbers: 90 two-byte characters become 90 * 3 + 4 = 274 bytes in UTF-8, and 83
  // characters give 249 + 4 = 253 while 84 would give 256. With a leading "x", 1 + 249 + 4 = 254
  // bytes. With "a." and 300 'x', the extension cannot be kept, so the name is cut at its end to 2
  // + 253 = 255 bytes. In the run row, 251 'a' then ".dll" and 'x's cut to 255 bytes ends in
  // ".dll" and is refused. 32763 + 4 = 32767 bytes are read and 32768 are not, as with 16382
  // two-byte characters plus ".txt".
  struct Row {
    const char* description;
    std::string client;
    std::string base;
  } rows[] = {
      {"255 bytes stand", std::string(251, 'b') + ".txt", std::string(251, 'b') + ".txt"},
      {"300 ASCII characters keep their extension", std::string(296, 'a') + ".txt", a251 + ".txt"},
      {"90 Big5 characters, 274 bytes in UTF-8", times("\xA4\xA4", 90) + ".txt",
       times("中", 83) + ".txt"},
      {"the cut keeps whole characters", "x" + times("中", 90) + ".txt",
       "x" + times("中", 83) + ".txt"},
      {"the folders go before the cut", "C:\\dir\\" + std::string(300, 'a') + ".txt",
       a251 + ".txt"},
      {"no extension", std::string(300, 'a'), std::string(255, 'a')},
      {"an extension too long to keep: cut at the end", "a." + std::string(300, 'x'),
       "a." + std::string(253, 'x')},
      {"no character fits before the extension", "中." + std::string(252, 'x'),
       "中." + std::string(251, 'x')},
      {"a name the server would run after the cut", a251 + ".dll" + std::string(300, 'x'), ""},
      {"a kept extension the server would run", std::string(300, 'a') + ".php", ""},
      {"a NUL cut away", std::string(300, 'a') + std::string(1, '\0') + ".txt", a251 + ".txt"},
      {"a NUL kept", std::string("a\0", 2) + std::string(300, 'a') + ".txt", ""},
      {"the longest client name is read", std::string(32763, 'a') + ".txt", a251 + ".txt"},
      {"a longer one is not", std::string(32764, 'a') + ".txt", ""},
      {"nor in Big5", times("\xA4\x40", 16382) + ".txt", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(mp::UploadBaseName(row.client), row.base) << row.description;
}

TEST(UploadGuard, LiesWithinComparesWholeComponents) {
  struct Row {
    const char* inner;
    const char* outer;
    bool within;
  };
  // A prefix counts only at a component boundary, so "/a/bc" is not within "/a/b". A trailing
  // slash on either side changes nothing, and "/" holds every path.
  const Row rows[] = {
      {"/a/b", "/a/b", true},      {"/a/b/", "/a/b", true},  {"/a/b/c", "/a/b", true},
      {"/a/b/c/d", "/a/b/", true}, {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},
      {"/x/b", "/a/b", false},     {"/a/b", "/", true},      {"/", "/", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(upload_guard::LiesWithin(r.inner, r.outer), r.within) << r.inner << " in " << r.outer;
}

// Restores the process's current folder at the end.
class CurrentFolderGuard {
 public:
  // The current folder is process-wide; the destructor puts it back even when a check in the test
  // fails.
  CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}
  ~CurrentFolderGuard() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(UploadGuard, NoUploadFolderWhileItLiesInTheCurrentFolder) {
  CurrentFolderGuard restore;
  zeviq_test::TempFolder site;
  const std::string root = site.Path();
  // "/upx" shares the prefix "up" with "/up" without lying inside it.
  for (const char* folder : {"/up", "/up/deeper", "/upx"})
    std::filesystem::create_directory(root + folder);
  // A link to "/up", so one row reaches the upload folder through it.
  std::filesystem::create_directory_symlink(root + "/up", root + "/link");
  struct Row {
    std::string current, uploads, expected;
  };
  // The result is empty when the upload folder, with links and ".." resolved, lies within the
  // current folder, or does not exist. Otherwise the folder comes back as it was given.
  const Row rows[] = {
      {root, root + "/up/", ""},                            // a subfolder of the served folder
      {root + "/up", root + "/up/", ""},                    // the served folder itself
      {root, root + "/link/", ""},                          // reached through a link
      {root, root + "/upx/../up/", ""},                     // reached through ".."
      {root + "/up/deeper", root + "/up/", root + "/up/"},  // above the served folder
      {root + "/upx", root + "/up/", root + "/up/"},        // beside it, sharing a prefix
      {root + "/up", root + "/missing/", ""},               // an upload folder that is not there
  };
  for (const Row& r : rows) {
    // Each row changes the process's current folder, which the guard restores at the end.
    std::filesystem::current_path(r.current);
    EXPECT_EQ(upload_guard::UploadFolderForRequest(r.uploads), r.expected)
        << r.uploads << " from " << r.current;
  }
}

TEST(Multipart, PosFrom) {
  // Results are 1-based: "b" first stands at index 1 of "abcb" and is reported as 2, and a start
  // of 3 skips it and finds 4. A negative start searches from the beginning; a start past the end,
  // an empty pattern or an empty text gives 0.
  EXPECT_EQ(mp::PosFrom("b", "abcb", 1), 2u);
  EXPECT_EQ(mp::PosFrom("b", "abcb", 3), 4u);
  EXPECT_EQ(mp::PosFrom("b", "abcb", -5), 2u);
  EXPECT_EQ(mp::PosFrom("b", "abcb", 5), 0u);
  EXPECT_EQ(mp::PosFrom("cbx", "abcb", 1), 0u);  // a match must lie wholly inside
  EXPECT_EQ(mp::PosFrom("", "abc", 1), 0u);
  EXPECT_EQ(mp::PosFrom("a", "", 1), 0u);
}

TEST(Multipart, SaveStrToFileRefusals) {
  std::string file = UploadPath(Unique("refuse.txt"));
  // The arguments after the data are a count and a 1-based start: an empty path, a count of 0, a
  // start of 0 and a start past the end, 4 in "abc", are each refused.
  EXPECT_FALSE(mp::SaveStrToFile("", "abc", 1, 1));
  EXPECT_FALSE(mp::SaveStrToFile(file, "abc", 0, 1));
  EXPECT_FALSE(mp::SaveStrToFile(file, "abc", 1, 0));
  EXPECT_FALSE(mp::SaveStrToFile(file, "abc", 1, 4));
  // None of the refused calls above may leave a file behind.
  EXPECT_FALSE(ReadUpload(Unique("refuse.txt")).has_value());
  EXPECT_FALSE(mp::SaveStrToFile(build_config::kUploadDir, "abc", 1, 1));  // a folder
  // A start of 3 is "c", and a count of 100 reaching past the end writes the 4 bytes left, "cdef".
  ASSERT_TRUE(mp::SaveStrToFile(file, "abcdef", 100, 3));  // fewer bytes when buf ends
  EXPECT_EQ(ReadUpload(Unique("refuse.txt")), "cdef");
  unlink(file.c_str());
}

TEST(Multipart, AnUploadNeverFollowsASymbolicLink) {
  std::string target = UploadPath(Unique("target.txt"));
  std::string link = UploadPath(Unique("link.txt"));
  { std::ofstream(target) << "original"; }
  // The link lies in the upload folder and points at a file beside it there.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Saving through the link is refused, and the target keeps its bytes.
  EXPECT_FALSE(mp::SaveStrToFile(link, "replaced", 8, 1));
  EXPECT_EQ(ReadUpload(Unique("target.txt")), "original");
  unlink(link.c_str());
  unlink(target.c_str());
}

// A save that does not fit, or that the folder refuses, keeps the earlier file of that name
// byte for byte, leaves no other file and says why; one that fits replaces it whole.
TEST(Multipart, ASaveThatFailsKeepsTheEarlierFileAndSaysWhy) {
  // A 1 MiB file system, so 2,000,000 bytes cannot fit; the test is skipped where it cannot be
  // mounted.
  zeviq_test::SmallFileSystem disk(1u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  const std::string folder = disk.Path() + "/";
  // A folder named "sub" for the row that saves onto a folder's name.
  ASSERT_EQ(mkdir((folder + "sub").c_str(), 0755), 0);
  auto entries = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  };
  struct Row {
    const char* what;
    std::string name;
    std::string data;
    bool readOnly;
    std::string failure;  // empty: saved
    std::string content;  // of name afterwards
  };
  // earlier is 300,000 bytes and fits is 600,001, both under 1 MiB, and they differ so the content
  // shows which save won.
  const std::string earlier = BinaryData(300000), fits = BinaryData(600000) + "x";
  // Rows depend on their order: each expected content is what the rows before it left.
  const Row rows[] = {
      {"a file that fits", "report.bin", earlier, false, "", earlier},
      {"one too large for the disk", "report.bin", BinaryData(2000000), false,
       "No space left on device", earlier},
      {"one that fits again replaces it whole", "report.bin", fits, false, "", fits},
      {"a read-only folder", "report.bin", "new", true, "Read-only file system", fits},
      {"a folder at the name", "sub", "new", false, "Is a directory", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(disk.SetReadOnly(row.readOnly));
    // Preset, so a save that succeeds must set the reason to empty rather than leave it alone.
    std::string failure = "untouched";
    const bool saved = mp::SaveStrToFile(folder + row.name, row.data,
                                         static_cast<long long>(row.data.size()), 1, &failure);
    EXPECT_EQ(saved, row.failure.empty());
    EXPECT_EQ(failure, row.failure);
    // The "sub" row expects no content, and its folder is not read as a file.
    if (!row.content.empty()) {
      EXPECT_EQ(zeviq_test::ReadFile(folder + row.name), row.content);
    }
    // After every row only these two names exist, so a failed save leaves no partial or scratch
    // file behind.
    EXPECT_EQ(entries(), (std::set<std::string>{"report.bin", "sub"}));
  }
  ASSERT_TRUE(disk.SetReadOnly(false));

  // In a parse, the failure ends it with the exception that names the file; the file saved
  // before it in the same body stays.
  TPub_Request request;
  // first.txt fits and is saved, then report.bin at 2,000,000 bytes cannot fit; the Windows
  // folders are dropped from its name.
  const std::string body = Body({{"a", "small", std::string("first.txt")},
                                 {"b", BinaryData(2000000), std::string("C:\\dir\\report.bin")},
                                 {"z", "9"}});
  try {
    mp::ParseMultipart(request, body, folder);
    ADD_FAILURE() << "the parse did not fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(platform::DescribeException(e).className, "Exception");
    EXPECT_STREQ(e.what(), "Cannot save the upload \"report.bin\": No space left on device");
  }
  EXPECT_EQ(zeviq_test::ReadFile(folder + "first.txt"), "small");
  // report.bin still holds the 600,001 bytes of the last row that fit.
  EXPECT_EQ(zeviq_test::ReadFile(folder + "report.bin"), fits);
  EXPECT_EQ(entries(), (std::set<std::string>{"first.txt", "report.bin", "sub"}));
}

// What a hostile client chooses must not make a parse cost more than the same number of
// bytes sent the ordinary way. Each comparison parses both kinds in turn, several times, and
// compares the best times with a wide margin.

double Seconds(const std::function<void()>& work) {
  // A steady clock, so a change of the wall clock cannot skew a timing.
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best parse times of two bodies, parsed alternately with no upload folder; the number
// of fields each gave.
struct TwoParses {
  // Start far above any real time, so the first measurement becomes the best.
  double first = 1e9, second = 1e9;
  int firstFields = 0, secondFields = 0;
};

// Three rounds, alternating the two bodies, so both meet similar machine load; the best of each is
// kept. The upload folder is empty, and the field counts come from the last round's fresh
// requests.
TwoParses BestOfAlternateParses(const std::string& first, const std::string& second) {
  TwoParses best;
  for (int round = 0; round < 3; ++round) {
    TPub_Request a, b;
    best.first = std::min(best.first, Seconds([&] { mp::ParseMultipart(a, first, ""); }));
    best.second = std::min(best.second, Seconds([&] { mp::ParseMultipart(b, second, ""); }));
    best.firstFields = a.Fields.Count();
    best.secondFields = b.Fields.Count();
  }
  return best;
}

// File parts, then one text part.
std::string FilePartsBody(const std::vector<std::string>& names) {
  std::vector<Part> parts;
  // Every file part has the same client file name and no folder is given, so the test looks for
  // one field, the part named "after".
  for (const std::string& name : names) parts.push_back({name, "data", std::string("f.txt")});
  parts.push_back({"after", "read"});
  return Body(parts);
}

// Text parts after one whose name stands apart from its header, which has the parse look
// the following names up by name.
std::string ValuePartsBody(const std::vector<std::string>& names) {
  std::vector<Part> parts;
  for (const std::string& name : names) parts.push_back({name, "value"});
  // The space in name= "lead" gives the lead part a header whose name does not follow the quote at
  // once. The test expects one field for each entry of names.
  return "--" + kBoundary + "\r\nContent-Disposition: form-data; name= \"lead\"\r\n\r\nx\r\n" +
         Body(parts);
}

TEST(MultipartHostile, NamesWithOneStringHashCostWhatOrdinaryNamesCost) {
  const std::size_t count = 12000;
  // Both name lists are built elsewhere. The checks below rely only on all colliding names having
  // one std::hash value and the ordinary names' length.
  const std::vector<std::string> colliding = colliding_names::Colliding(count);
  const std::vector<std::string> ordinary = colliding_names::Ordinary(count);
  ASSERT_EQ(colliding.size(), count);
  const std::size_t hash = std::hash<std::string_view>()(colliding[0]);
  for (const std::string& name : colliding) {
    // Equal name lengths make both bodies the same size, so the times compare like with like.
    ASSERT_EQ(name.size(), ordinary[0].size());
    ASSERT_EQ(std::hash<std::string_view>()(name), hash) << "the names must collide";
  }
  struct Row {
    const char* kind;
    std::string (*body)(const std::vector<std::string>&);
    int fields;
  };
  const Row rows[] = {{"file parts", FilePartsBody, 1},
                      {"text parts", ValuePartsBody, static_cast<int>(count)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    TwoParses t = BestOfAlternateParses(row.body(colliding), row.body(ordinary));
    EXPECT_EQ(t.firstFields, row.fields);
    EXPECT_EQ(t.secondFields, row.fields);
    // The colliding names may take up to four times the ordinary time plus 50 ms before the test
    // fails.
    EXPECT_LT(t.first, 4 * t.second + 0.05)
        << "colliding names " << t.first << " s, ordinary names " << t.second << " s";
  }
}

// One part and then a body's worth of line ends: no position of a line end is kept, so the
// parse holds a small part of the body's size and takes about the time of a body of the same
// size made of ordinary text parts (keeping every position took eight times the body and
// many times as long).
TEST(MultipartHostile, ABodyOfLineEndsCostsLittleMemoryAndTime) {
  // 32 MiB: lineEnds holds 16 Mi pairs of CR LF, and ordinary grows by whole text parts until it
  // reaches at least that size.
  const std::size_t size = 32 << 20;
  std::string lineEnds;
  for (std::size_t i = 0; i < size / 2; ++i) lineEnds += "\r\n";
  std::string ordinary;
  for (int i = 0; ordinary.size() < size; ++i)
    ordinary += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"field" +
                std::to_string(i) + "\"\r\n\r\nvalue " + std::to_string(i) + "\r\n";
  const std::string header = "\r\nContent-Disposition: form-data; name=";
  struct Row {
    const char* description;
    std::string body;
  };
  // Every body ends in the run of line ends, with a text or file part placed with or without a
  // delimiter and a content-type line.
  const Row rows[] = {
      {"a file part without a delimiter",
       header + "\"up\"; filename=\"f.txt\"\r\nContent-Type: t\r\n\r\n" + lineEnds},
      {"a file part ended by its delimiter", Body({{"up", lineEnds, std::string("f.txt")}})},
      {"a file part without a content-type line or a delimiter",
       header + "\"up\"; filename=\"f.txt\"\r\n\r\n" + lineEnds},
      {"a text part without a delimiter", header + "\"a\"\r\n\r\nv" + lineEnds},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.description);
    TPub_Request request;
    heap_peak::Reset();
    const long long before = heap_peak::Held();
    mp::ParseMultipart(request, row.body, "");
    // The heap's peak above what was held before may be under a sixteenth of the body, 2 MiB for a
    // body of 32 MiB.
    EXPECT_LT(heap_peak::Peak() - before, static_cast<long long>(row.body.size() / 16));
    TwoParses t = BestOfAlternateParses(row.body, ordinary);
    // The line-end body may take under three times as long as the body of ordinary text parts.
    EXPECT_LT(t.first, 3 * t.second)
        << "line ends " << t.first << " s, text parts " << t.second << " s";
  }
}

}  // namespace
