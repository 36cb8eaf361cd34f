// The five settings files of the settings folder: names, built-in rows and line formats.
// Every file is read whole and written whole, CR LF after every line.
#pragma once

#include <string>

#include "http_server/core/str_encryptor.h"
#include "platform/base/string_list.h"

namespace http_server {

inline constexpr const char kHttpPortFile[] = "HttpPort.txt";
inline constexpr const char kFilterIPFile[] = "FilterIP.txt";
inline constexpr const char kSupportFilesFile[] = "SrvSupportFiles.txt";
inline constexpr const char kHakerFileListFile[] = "HakerFileLis.txt";
inline constexpr const char kHakerListFile[] = "HakerLis.txt";

// The 19 built-in supported-type rows, blanks exact, in their order.
platform::StringList BuiltInSupportTypes();
// The 5 built-in hacker file names, as a sorted list.
platform::StringList BuiltInHakerFileNames();

// The options that "HttpPort.txt" stores.
struct THttpPortOptions {
  std::string HttpPort;        // the port text, untrimmed
  bool EncryptPathInfo = false;
  std::string ServerMainPage;  // the main page text, plain
  bool CustIPFilter = false;
};

// The four lines of "HttpPort.txt"; the main page is enciphered under the main-page key
// unless it is blank.
platform::StringList HttpPortLines(const THttpPortOptions& options, const TStrEncryptor& encryptor);

// What a read of "HttpPort.txt" gives: a value that is not blank replaces the port, "TRUE"
// ticks a switch, and the stored main page is deciphered (empty when it does not decipher
// or is blank; hasMainPage tells whether a value stood there).
struct TStoredHttpPort {
  std::string HttpPort;  // empty when the file names no port that is not blank
  bool EncryptPathInfo = false;
  bool CustIPFilter = false;
  bool HasMainPage = false;
  std::string MainPage;
};
TStoredHttpPort ReadHttpPortLines(const platform::StringList& lines, const TStrEncryptor& encryptor);

}  // namespace http_server
