// An extension library that lies outside every served folder. Whatever loads and calls it
// gets its canary text back, so an answer that holds the text shows that a request reached it.
#include <cstring>

#include "platform/isapi/isapi.h"

namespace {
const char kCanaryAnswer[] = "HTTP/1.0 200 OK\r\n\r\nHOSTILE-CANARY-EXTENSION-RAN";
}

extern "C" __attribute__((visibility("default"))) isapi::BOOL GetExtensionVersion(
    isapi::HSE_VERSION_INFO* pVer) {
  pVer->dwExtensionVersion = isapi::HSE_VERSION;
  std::strcpy(pVer->lpszExtensionDesc, "Canary");
  return isapi::kTrue;
}

extern "C" __attribute__((visibility("default"))) isapi::DWORD HttpExtensionProc(
    isapi::EXTENSION_CONTROL_BLOCK* pECB) {
  isapi::DWORD size = sizeof kCanaryAnswer - 1;
  pECB->WriteClient(pECB->ConnID, const_cast<char*>(kCanaryAnswer), &size, 0);
  return isapi::HSE_STATUS_SUCCESS;
}
