// A test library that exports GetExtensionVersion only: the host finds no HttpExtensionProc.
#include <cstring>

#include "platform/isapi/isapi.h"

extern "C" __attribute__((visibility("default"))) isapi::BOOL GetExtensionVersion(
    isapi::HSE_VERSION_INFO* pVer) {
  pVer->dwExtensionVersion = isapi::HSE_VERSION;
  std::strcpy(pVer->lpszExtensionDesc, "No entry");
  return isapi::kTrue;
}
