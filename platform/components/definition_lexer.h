// The tokens of a page definition, with the line each stands on. Comment lines are
// skipped; a string token is all its quoted parts and "#n" codes glued together, still in
// UTF-8; a binary token holds the decoded bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct DefinitionToken {
  enum class Kind { kEnd, kIdent, kInteger, kString, kBinary, kSymbol };
  Kind kind = Kind::kEnd;
  std::string text;       // identifier, string bytes, binary bytes, or the symbol
  long long integer = 0;  // the value of an integer (without sign)
  int line = 1;
};

class DefinitionLexer {
 public:
  explicit DefinitionLexer(std::string_view text) : text_(text) {}
  // The next token; a malformed one raises EReadError with the bare reason (the loader
  // adds the definition's name and the line, which Line() then gives).
  DefinitionToken Next();
  int Line() const { return line_; }

 private:
  void SkipBlanksAndComments();
  char Peek(std::size_t ahead = 0) const;
  DefinitionToken Identifier();
  DefinitionToken Integer();
  DefinitionToken String();
  DefinitionToken Binary();
  void QuotedPart(std::string& out);
  void CharacterCode(std::string& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
};

}  // namespace platform
