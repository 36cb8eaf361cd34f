// The multipart form-data parser over any posted body. Upload parts are written to a private
// folder of this process, emptied after every input. Every input is parsed a second time by
// the parser of plain searches that the indexed one replaced, into a folder of its own:
// both must give the same fields, event fields and files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "multipart_reference.h"
#include "web_extension/app/multipart.h"
#include "web_extension/app/pub_request.h"

namespace {

// A private folder whose entries are the upload folders of the two parsers, so that a file
// written beside an upload folder instead of inside it is seen. Never destroyed: all three
// are removed at exit.
const std::string& OuterDir() {
  static const std::string* dir = [] {
    char name[] = "/tmp/zeviq-fuzz-multipart-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return new std::string(name);
  }();
  return *dir;
}

const std::string& MakeUploadDir(const char* name) {
  auto* path = new std::string(OuterDir() + "/" + name + "/");
  if (mkdir(path->c_str(), 0700) != 0) std::abort();
  return *path;
}

const std::string& UploadDir() {
  static const std::string& dir = MakeUploadDir("upload");
  return dir;
}

const std::string& ReferenceUploadDir() {
  static const std::string& dir = MakeUploadDir("reference");
  return dir;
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

// Every upload of the folder with its bytes; then the folder is empty again.
std::map<std::string, std::string> TakeUploads(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : Entries(folder)) {
    struct stat st{};
    // An upload is a plain file directly in the upload folder, never a link or a folder.
    fuzz_input::Require(lstat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode),
                        "only plain files are uploaded");
    std::ifstream in(folder + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
    unlink((folder + name).c_str());
  }
  return files;
}

struct RemoveUploadDirsAtExit {
  ~RemoveUploadDirsAtExit() {
    TakeUploads(UploadDir());
    TakeUploads(ReferenceUploadDir());
    rmdir(UploadDir().c_str());
    rmdir(ReferenceUploadDir().c_str());
    rmdir(OuterDir().c_str());
  }
};

bool SameFields(const web_extension::TPub_Request& a, const web_extension::TPub_Request& b) {
  return a.Fields.Lines() == b.Fields.Lines() && a.EventName == b.EventName &&
         a.EventSend == b.EventSend && a.EventDesc == b.EventDesc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RemoveUploadDirsAtExit cleanup;
  const std::string body = fuzz_input::Text(data, size);
  web_extension::TPub_Request request;
  web_extension::multipart::ParseMultipart(request, body, UploadDir());
  web_extension::TPub_Request reference;
  multipart_reference::ParseMultipart(reference, body, ReferenceUploadDir());
  std::vector<std::string> outer = Entries(OuterDir());
  std::sort(outer.begin(), outer.end());
  fuzz_input::Require(outer == std::vector<std::string>{"reference", "upload"},
                      "nothing is written outside the upload folder");
  fuzz_input::Require(SameFields(request, reference), "the fields are those of plain searches");
  fuzz_input::Require(TakeUploads(UploadDir()) == TakeUploads(ReferenceUploadDir()),
                      "the uploads are those of plain searches");
  return 0;
}
