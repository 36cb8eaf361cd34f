// The multipart form-data parser. It searches the body for fixed header texts instead of
// splitting it at its boundary; where the body opens with a delimiter line, that delimiter
// ends values and file data, so values of several lines and files followed by further
// parts arrive whole. Positions are 1-based byte positions in the body; 0 means none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace web_extension {

class TPub_Request;

namespace multipart {

// The first occurrence of sub in s that starts at or after offset (below 1 counts as 1) and
// lies wholly inside s; 0 when there is none or when sub or s is empty.
std::size_t PosFrom(std::string_view sub, std::string_view s, long long offset);

// The body's first line without its CR LF when the body opens with "--" and at least one
// more byte before that CR LF; otherwise empty.
std::string FindDelimiter(std::string_view body);

// The longest client file name that is read: the longest path a client holds (the longest
// Windows path). A longer one saves nothing, as a name too long to save.
inline constexpr std::size_t kLongestClientFileName = 32767;
// The longest name, in bytes, that a file of the upload folder takes.
inline constexpr std::size_t kLongestSavedName = 255;

// The name an upload is saved under, in UTF-8: the client's file name, read as UTF-8 when it
// is valid UTF-8 and as browsers write Big5 otherwise (a byte that decodes in neither becomes
// "_"), after its last "/", "\" or ":" character. A base name over kLongestSavedName bytes
// is cut by whole characters to fit, keeping its extension (from its last "."); where no
// character fits before that extension, it is cut at its end instead. Empty (nothing is
// saved) for a client name over kLongestClientFileName bytes, and, after the cut, for an
// empty name, ".", "..", a name holding a NUL byte, or a name the server would run (a ".DLL"
// or PHP extension in any letter case).
std::string UploadBaseName(std::string_view clientFileName);

// Writes len bytes of buf from the 1-based position start (fewer when buf ends earlier)
// into fileName, replacing it whole only once every byte is written; never follows or
// replaces a symbolic link. False, with nothing touched, for an empty name, len or start
// below 1, buf shorter than start, or a link at the name; false on any failure while
// creating, writing, closing or naming the file, with the system's reason in failure (when
// given), the earlier file then kept as it was.
bool SaveStrToFile(const std::string& fileName, std::string_view buf, long long len,
                   long long start, std::string* failure = nullptr);

// A name as it stands between the quotes of a part's header with each \" read as a quote, as
// Go's mime/multipart writes one; every other backslash stays (it divides a Windows path).
std::string UnquotedName(std::string_view quoted);

// How many file parts of one request may save a file: the first ones of the body; later file
// parts save nothing, as if their names could not be written, and the parse goes on.
inline constexpr int kMaxSavedFileParts = 100;

// Fills the request's Fields, its event fields and the upload files of uploadDir (which
// ends in "/"; empty: no file is saved) from body. An empty body changes nothing. The time
// and memory it takes grow with the body's size alone, however many parts it holds and
// whatever their names. A file that cannot be saved (a full disk, a read-only folder) raises
// the Exception "Cannot save the upload "name": reason" and ends the parse; the files saved
// before it stay.
void ParseMultipart(TPub_Request& request, std::string_view body, const std::string& uploadDir);

}  // namespace multipart
}  // namespace web_extension
