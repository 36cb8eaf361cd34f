// Writing an upload into the upload folder so that a save that fails loses nothing: the name
// holds, at every moment, the earlier file whole or the new one whole, also when the program
// is killed while it writes.
#pragma once

#include <string>
#include <string_view>

namespace web_extension {
namespace upload_file {

struct SaveResult {
  bool saved = false;
  // Why a save failed, in the system's words ("No space left on device"); empty when the file
  // was saved or refused without a failure.
  std::string failure;
};

// Writes data as the file path. The bytes go to a file without a name in path's folder
// (O_TMPFILE; where the file system has none, a hidden name), every write checked; only a file
// written whole takes the name, in one rename over whatever held it. On a failure the new file
// is gone and an earlier file of that name stays byte for byte. A symbolic link at the name is
// neither followed nor replaced: nothing is saved then, without a failure.
SaveResult ReplaceWhole(const std::string& path, std::string_view data);

}  // namespace upload_file
}  // namespace web_extension
