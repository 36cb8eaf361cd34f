/*
 * Turns page-definition text into tokens, one per call to Next(), for the form loader. A single
 * position moves forward through the text. Blanks, newlines and "#" comment lines are skipped
 * first. The first character left then picks one reader, which consumes the whole token and
 * returns it with the line it started on. Line counting and the at-line-start flag are state
 * shared by the skipper and the binary reader, which both step over newlines.
 */
#include "platform/components/definition_lexer.h"

#include <cctype>

#include "platform/base/exceptions.h"

namespace platform {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) {
  // "." counts as an identifier character, so a dotted property name such as Font.Style arrives as
  // one token for the loader to split.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a non-hex character. Callers also check the digit against their base, so in base
// 10 the letter 'a' (10) ends the number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes a code point as 1 to 4 UTF-8 bytes, split by range. For example, 0xE9 is below 0x800, so
// it gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

char DefinitionLexer::Peek(std::size_t ahead) const {
  // Past the end it gives '\0'. That character is neither a digit, a quote, "#" nor an identifier
  // character, so every scanning loop stops there.
  return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
}

void DefinitionLexer::SkipBlanksAndComments() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
      atLineStart_ = true;
    } else if (static_cast<unsigned char>(c) <= 32) {
      ++pos_;
    } else if (c == '#' && atLineStart_) {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else {
      return;
    }
  }
}

DefinitionToken DefinitionLexer::Next() {
  SkipBlanksAndComments();
  if (pos_ >= text_.size()) return {DefinitionToken::Kind::kEnd, "", 0, line_};
  // Cleared once the line's first token begins. After that, "#" on the same line starts a
  // character code instead of a comment.
  atLineStart_ = false;
  char c = text_[pos_];
  if (IsIdentStart(c)) return Identifier();
  if (IsDigit(c) || c == '$') return Integer();
  if (c == '\'' || c == '#') return String();
  if (c == '{') return Binary();
  static constexpr std::string_view kSymbols = "=:()[],+-<>";
  if (kSymbols.find(c) != std::string_view::npos) {
    ++pos_;
    return {DefinitionToken::Kind::kSymbol, std::string(1, c), 0, line_};
  }
  // Only the bare reason is thrown here; the loader adds the definition's name and the line.
  throw EReadError(std::string("Invalid character '") + c + "'");
}

DefinitionToken DefinitionLexer::Identifier() {
  std::size_t start = pos_;
  while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
  return {DefinitionToken::Kind::kIdent, std::string(text_.substr(start, pos_ - start)), 0,
          line_};
}

DefinitionToken DefinitionLexer::Integer() {
  int base = 10;
  if (Peek() == '$') {
    base = 16;
    ++pos_;
  }
  long long value = 0;
  int digits = 0;
  for (int d; (d = HexValue(Peek())) >= 0 && d < base; ++pos_, ++digits) {
    value = value * base + d;
    // Checked after each digit, so the value never passes 0xFFFFFFFF. The sign is applied by the
    // loader, not here.
    if (value > 0xFFFFFFFFLL) throw EReadError("Integer value out of range");
  }
  // Rejects a lone "$" and digits run into a name or a dot. For example, in "12ab" the 'a' stops
  // the decimal loop and is an identifier character, and in "1.5" the "." is one.
  if (digits == 0 || IsIdentChar(Peek())) throw EReadError("Invalid integer value");
  return {DefinitionToken::Kind::kInteger, "", value, line_};
}

DefinitionToken DefinitionLexer::String() {
  DefinitionToken token{DefinitionToken::Kind::kString, "", 0, line_};
  // Parts are glued only while a quote or "#" follows at once. A blank in between ends the token,
  // so 'a'#13'b' is one string but 'a' #13 is not.
  while (Peek() == '\'' || Peek() == '#') {
    if (Peek() == '\'') QuotedPart(token.text);
    else CharacterCode(token.text);
  }
  return token;
}

void DefinitionLexer::QuotedPart(std::string& out) {
  ++pos_;  // the opening quote
  for (;;) {
    // A string must close on its own line.
    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
      throw EReadError("Unterminated string");
    char c = text_[pos_++];
    if (c != '\'') {
      out.push_back(c);
    } else if (Peek() == '\'') {
      out.push_back('\'');
      ++pos_;
    } else {
      return;
    }
  }
}

void DefinitionLexer::CharacterCode(std::string& out) {
  ++pos_;  // the "#"
  int base = 10;
  if (Peek() == '$') {
    base = 16;
    ++pos_;
  }
  unsigned long code = 0;
  int digits = 0;
  for (int d; (d = HexValue(Peek())) >= 0 && d < base; ++pos_, ++digits) {
    code = code * base + static_cast<unsigned long>(d);
    // Checked per digit, so values above 0x10FFFF fail before they can grow further.
    if (code > 0x10FFFF) throw EReadError("Invalid character code");
  }
  if (digits == 0) throw EReadError("Invalid character code");
  AppendUtf8(out, code);
}

DefinitionToken DefinitionLexer::Binary() {
  DefinitionToken token{DefinitionToken::Kind::kBinary, "", 0, line_};
  ++pos_;  // the "{"
  int high = -1;
  // Blanks and newlines between hex digits are skipped, so the data may span lines. Digits pair up
  // high then low: { 0A 1B } gives the bytes 0x0A and 0x1B.
  for (;;) {
    if (pos_ >= text_.size()) throw EReadError("Unterminated binary value");
    char c = text_[pos_++];
    if (c == '}') break;
    // Counted here because this loop, not SkipBlanksAndComments, consumes these newlines; the
    // token keeps the line where "{" stood.
    if (c == '\n') ++line_;
    if (static_cast<unsigned char>(c) <= 32) continue;
    int d = HexValue(c);
    if (d < 0) throw EReadError("Invalid binary value");
    if (high < 0) {
      high = d;
    } else {
      token.text.push_back(static_cast<char>(high * 16 + d));
      high = -1;
    }
  }
  // An odd count of hex digits leaves half a byte.
  if (high >= 0) throw EReadError("Invalid binary value");
  return token;
}

}  // namespace platform
