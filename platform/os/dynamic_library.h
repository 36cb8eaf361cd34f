// Loading of shared libraries by file name, as the platform's LoadLibrary does: a relative
// name counts from the current folder (never from the library search path), and loads are
// reference counted, so a library stays loaded while any handle to it is held.
#pragma once

#include <string>

namespace platform {

using ModuleHandle = void*;

// The library's handle, or nullptr when it cannot be loaded (the reason is in
// LastLoadError on this thread).
ModuleHandle LoadLibrary(const std::string& fileName);
// The export of that exact name, or nullptr.
void* GetProcAddress(ModuleHandle module, const char* name);
// Drops one reference; the library unloads when the last one goes.
void FreeLibrary(ModuleHandle module);
// The reason of this thread's last failed load.
std::string LastLoadError();

}  // namespace platform
