// Writes the table of big5_pairs.h into the C++ file named as the only argument: the character
// of every two-byte pair as browsers read Big5, taken from the build machine's iconv.
// "CP950" reads a pair first. It is the system converter's name for its Big5 table: glibc's
// gconv-modules makes it an alias of the BIG5 converter (BIG5.so), so it reads Big5 as glibc
// has it, not a table of code page 950 of its own. glibc's "BIG5-HKSCS" (BIG5HKSCS.so) reads
// the pair where CP950 has no character for it or only a private-use one: the Hong Kong
// characters and the kana, Cyrillic and Latin letters of rows C6 to C8, which browsers write
// as HKSCS does. The few
// pairs that browsers write and neither converter reads are written out here. A pair that
// none of these reads as a character has none. Without either converter the build fails, so
// a built table is always whole. The build makes the table again when these converters
// change (see platform/base/CMakeLists.txt).
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/big5_pairs.h"

namespace {

using CodePoints = std::vector<std::uint32_t>;
namespace big5 = platform::big5;

// One iconv converter from a Big5 code page into UTF-32LE.
class Reader {
 public:
  explicit Reader(const char* codePage) : name_(codePage), cd_(iconv_open("UTF-32LE", codePage)) {}
  ~Reader() {
    if (Open()) iconv_close(cd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool Open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  const char* Name() const { return name_; }

  // The code points of the two bytes, empty when the converter takes them for no character.
  CodePoints Read(unsigned char lead, unsigned char second) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(second)};
    char out[64];
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    bool whole = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                 inLeft == 0 &&
                 iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    CodePoints points;
    if (!whole) return points;
    for (const char* p = out; p + 4 <= outPtr; p += 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(p);
      points.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    return points;
  }

 private:
  const char* name_;
  iconv_t cd_;
};

bool IsPrivateUse(std::uint32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Whether the code points are a character a file name may carry: something, and no control,
// private-use character, surrogate or value beyond Unicode.
bool IsCharacter(const CodePoints& points) {
  if (points.empty()) return false;
  for (std::uint32_t c : points)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsPrivateUse(c) || (c >= 0xD800 && c <= 0xDFFF) ||
        c > 0x10FFFF)
      return false;
  return true;
}

void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Big5 has second bytes 0x40 to 0x7E and 0xA1 to 0xFE; browsers read no pair with another.
bool IsSecondByte(unsigned char second) {
  return (second >= 0x40 && second <= 0x7E) || (second >= 0xA1 && second <= 0xFE);
}

// The one pair that both converters read as a character and browsers read as BIG5-HKSCS does:
// F9 FE is U+FFED there, U+2593 in code page 950, and browsers never write U+2593 as it.
bool HkscsReadsFirst(unsigned char lead, unsigned char second) {
  return lead == 0xF9 && second == 0xFE;
}

// Pairs that browsers write and no glibc converter reads: the control pictures of row A3 and
// nine characters of rows C6 to FE, as the web's Big5 index has them.
struct WebOnlyPair {
  unsigned char lead;
  unsigned char second;
  std::uint32_t character;
};
constexpr WebOnlyPair kWebOnlyPairs[] = {
    {0xC6, 0xCF, 0x5EF4}, {0xC6, 0xD3, 0x65E0}, {0xC6, 0xD5, 0x7676},
    {0xC6, 0xD7, 0x96B6}, {0xC6, 0xDF, 0x4EDD}, {0xFB, 0x48, 0x5605},
    {0xFB, 0xF9, 0x5ED0}, {0xFC, 0x6C, 0x60A4}, {0xFE, 0x52, 0x732A},
};

// A3 C0 to A3 DF are U+2400 to U+241F, A3 E0 is U+2421 (U+2420 has no pair).
std::optional<std::uint32_t> WebOnlyCharacter(unsigned char lead, unsigned char second) {
  if (lead == 0xA3 && second >= 0xC0 && second <= 0xDF) return 0x2400 + (second - 0xC0);
  if (lead == 0xA3 && second == 0xE0) return 0x2421;
  for (const WebOnlyPair& pair : kWebOnlyPairs)
    if (pair.lead == lead && pair.second == second) return pair.character;
  return std::nullopt;
}

struct Counts {
  int cp950 = 0;
  int hkscs = 0;
  int web = 0;
  int none = 0;
};

// The pair's character as browsers read it, empty when it has none.
CodePoints BrowserReading(Reader& cp950, Reader& hkscs, unsigned char lead, unsigned char second,
                          Counts& counts) {
  if (!IsSecondByte(second)) return {};
  const bool hkscsFirst = HkscsReadsFirst(lead, second);
  Reader& first = hkscsFirst ? hkscs : cp950;
  Reader& then = hkscsFirst ? cp950 : hkscs;
  if (CodePoints points = first.Read(lead, second); IsCharacter(points)) {
    ++(hkscsFirst ? counts.hkscs : counts.cp950);
    return points;
  }
  if (CodePoints points = then.Read(lead, second); IsCharacter(points)) {
    ++(hkscsFirst ? counts.cp950 : counts.hkscs);
    return points;
  }
  if (std::optional<std::uint32_t> character = WebOnlyCharacter(lead, second)) {
    ++counts.web;
    return {*character};
  }
  ++counts.none;
  return {};
}

// Every byte as a three-digit octal escape, which never runs into the next one.
void AppendEscaped(const std::string& bytes, std::string& out) {
  char escape[8];
  for (unsigned char b : bytes) {
    std::snprintf(escape, sizeof escape, "\\%03o", b);
    out += escape;
  }
}

std::optional<std::string> TableSource(Reader& cp950, Reader& hkscs) {
  Counts counts;
  std::string lines;
  for (unsigned lead = big5::kFirstLead; lead <= big5::kLastLead; ++lead) {
    lines += "    \"";
    for (unsigned second = big5::kFirstSecond; second <= big5::kLastSecond; ++second) {
      std::string utf8;
      for (std::uint32_t c : BrowserReading(cp950, hkscs, static_cast<unsigned char>(lead),
                                            static_cast<unsigned char>(second), counts))
        AppendUtf8(c, utf8);
      if (utf8.size() > big5::kEntryBytes) {
        std::fprintf(stderr, "make_big5_pairs: the pair %02X %02X takes %zu bytes in UTF-8\n", lead,
                     second, utf8.size());
        return std::nullopt;
      }
      utf8.resize(big5::kEntryBytes, '\0');
      AppendEscaped(utf8, lines);
      if ((second - big5::kFirstSecond) % 8 == 7 && second != big5::kLastSecond)
        lines += "\"\n    \"";
    }
    lines += "\"\n";
  }
  char summary[200];
  std::snprintf(summary, sizeof summary,
                "// %d pairs read by CP950, %d by BIG5-HKSCS, %d from the web's Big5 index, %d "
                "with no character.\n",
                counts.cp950, counts.hkscs, counts.web, counts.none);
  return std::string(
             "// Generated by make_big5_pairs from the build machine's iconv; do not edit.\n") +
         summary + "#include \"platform/base/big5_pairs.h\"\n\nnamespace platform::big5 {\n\n" +
         "const char kPairUtf8[kPairs * kEntryBytes + 1] =\n" + lines + ";\n\n}  // namespace " +
         "platform::big5\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_big5_pairs <output file>\n");
    return 2;
  }
  Reader cp950("CP950");
  Reader hkscs("BIG5-HKSCS");
  for (const Reader* reader : {&cp950, &hkscs}) {
    if (!reader->Open()) {
      std::fprintf(stderr, "make_big5_pairs: iconv has no converter \"%s\" (glibc's gconv)\n",
                   reader->Name());
      return 1;
    }
  }
  std::optional<std::string> source = TableSource(cp950, hkscs);
  if (!source) return 1;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(source->data(), 1, source->size(), out) == source->size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
