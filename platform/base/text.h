// Byte-string helpers with the platform's text rules. Texts are std::string, one byte a
// character, NULs allowed. Positions are counted from 1 where a routine says so; out-of-range
// positions are clamped, never an error. Nothing here depends on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace text {

// True for the codes the platform's trimming removes: every code up to 32.
inline bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// True when the text is empty after trimming.
bool IsBlank(std::string_view s);

// Only a to z (and A to Z) change; every other byte stays as it is.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Comparison of ASCII letters without regard to case; other bytes compare as unsigned.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// 1-based position of the first occurrence of sub in s, 0 when there is none (an empty sub
// never occurs).
std::size_t Pos(std::string_view sub, std::string_view s);
// Copy of count characters from the 1-based index; clamped to the text.
std::string Copy(std::string_view s, long long index, long long count);

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Replaces every occurrence of from by to, scanning left to right once.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

std::string IntToStr(long long value);
// Digits grouped by three with ",", no decimals ("%1.0n").
std::string FormatThousands(long long value);
// printf-style formatting in the C locale.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Names as the original platform splits them: only "\" and ":" divide a folder from a
// name; the extension runs from the last "." unless a "\" or ":" follows it ("/" does not
// stop it, so the extension of x.dll/a/b is ".dll/a/b").
namespace request_name {
std::string ExtractFilePath(std::string_view name);  // up to and including the last "\" or ":"
std::string ExtractFileName(std::string_view name);  // after the last "\" or ":"
std::string ExtractFileExt(std::string_view name);   // from the last "." on, or empty
}  // namespace request_name

// File-system paths on this platform: "/" divides, there are no drive letters.
namespace fs_path {
std::string ExtractFilePath(std::string_view path);  // up to and including the last "/"
std::string ExtractFileName(std::string_view path);  // after the last "/"
std::string ExtractFileExt(std::string_view path);   // the file name's text from its last "."
bool FileExists(const std::string& path);            // an ordinary file, not a folder
std::string GetCurrentDir();                         // without a trailing "/"
bool SetCurrentDir(const std::string& path);
}  // namespace fs_path

}  // namespace text
