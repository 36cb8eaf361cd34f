// A test extension whose HttpExtensionProc writes a little and then throws.
#include <stdexcept>

#include "platform/isapi/isapi.h"

extern "C" __attribute__((visibility("default"))) isapi::DWORD HttpExtensionProc(
    isapi::EXTENSION_CONTROL_BLOCK* ecb) {
  char partial[] = "HTTP/1.0 200 OK\r\n\r\npartial";
  isapi::DWORD bytes = sizeof partial - 1;
  ecb->WriteClient(ecb->ConnID, partial, &bytes, 0);
  throw std::runtime_error("extension failed on purpose");
}
