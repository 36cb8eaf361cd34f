// The two exports of the extension library MorvenWebDev_App01, its only public names.
#include <cstring>

#include "platform/isapi/isapi.h"
#include "web_extension/app/demo_application.h"
#include "web_extension/app/web_session.h"

namespace {
// Copied into the server's fixed description buffer.
constexpr char kExtensionDescription[] = "Morven Web Dev";
}

extern "C" __attribute__((visibility("default"))) isapi::BOOL GetExtensionVersion(
    isapi::HSE_VERSION_INFO* ver) {
  if (ver == nullptr) return isapi::kFalse;
  ver->dwExtensionVersion = isapi::HSE_VERSION;
  // Zeroing the buffer first leaves the copied text NUL-terminated. The copy leaves out the
  // literal's own terminator.
  std::memset(ver->lpszExtensionDesc, 0, sizeof ver->lpszExtensionDesc);
  std::memcpy(ver->lpszExtensionDesc, kExtensionDescription, sizeof kExtensionDescription - 1);
  return isapi::kTrue;
}

extern "C" __attribute__((visibility("default"))) isapi::DWORD HttpExtensionProc(
    isapi::EXTENSION_CONTROL_BLOCK* ecb) {
  if (ecb == nullptr) return isapi::HSE_STATUS_ERROR;
  web_extension::ExtensionState& state = web_extension::LibraryState();
  // The callback is set on each request before the session runs, so every request uses the demo
  // application's handler.
  state.Pub_WebEvent = &web_extension::demo::OnAppWebEvent;
  return web_extension::RunWebSession(state, *ecb);
}
