#include "platform/os/dynamic_library.h"

#include <dlfcn.h>

namespace platform {
namespace {
// The server is the only user of this file, so a thread_local with a destructor is fine here.
thread_local std::string lastLoadError;
}

ModuleHandle LoadLibrary(const std::string& fileName) {
  if (fileName.empty() || fileName.find('\0') != std::string::npos) {
    lastLoadError = "invalid library name";
    return nullptr;
  }
  // A name without a folder would be looked up on the library search path; the platform
  // takes it from the current folder.
  std::string path = fileName.find('/') == std::string::npos ? "./" + fileName : fileName;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    lastLoadError = reason != nullptr ? reason : "unknown error";
  }
  return handle;
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return ::dlsym(module, name);
}

void FreeLibrary(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

std::string LastLoadError() { return lastLoadError; }

}  // namespace platform
