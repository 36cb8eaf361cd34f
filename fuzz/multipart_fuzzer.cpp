// The multipart form-data parser over any posted body. Upload parts are written to a private
// folder of this process, emptied after every input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "web_extension/app/multipart.h"
#include "web_extension/app/pub_request.h"

namespace {

// A private folder whose only entry is the upload folder, so that a file written beside
// the upload folder instead of inside it is seen. Never destroyed: both are removed at exit.
const std::string& OuterDir() {
  static const std::string* dir = [] {
    char name[] = "/tmp/zeviq-fuzz-multipart-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return new std::string(name);
  }();
  return *dir;
}

const std::string& UploadDir() {
  static const std::string* dir = [] {
    auto* path = new std::string(OuterDir() + "/upload/");
    if (mkdir(path->c_str(), 0700) != 0) std::abort();
    return path;
  }();
  return *dir;
}

// The entries of a folder other than "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

void EmptyUploadDir() {
  for (const std::string& name : Entries(UploadDir())) {
    struct stat st{};
    // An upload is a plain file directly in the upload folder, never a link or a folder.
    fuzz_input::Require(lstat((UploadDir() + name).c_str(), &st) == 0 && S_ISREG(st.st_mode),
                        "only plain files are uploaded");
    unlink((UploadDir() + name).c_str());
  }
}

struct RemoveUploadDirAtExit {
  ~RemoveUploadDirAtExit() {
    EmptyUploadDir();
    rmdir(UploadDir().c_str());
    rmdir(OuterDir().c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RemoveUploadDirAtExit cleanup;
  web_extension::TPub_Request request;
  web_extension::multipart::ParseMultipart(request, fuzz_input::Text(data, size), UploadDir());
  fuzz_input::Require(Entries(OuterDir()) == std::vector<std::string>{"upload"},
                      "nothing is written outside the upload folder");
  EmptyUploadDir();
  return 0;
}
