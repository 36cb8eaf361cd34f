#include <cstring>

#include "web_extension/app/pub_request.h"

namespace web_extension {

namespace {
constexpr isapi::DWORD kServerVarCapacity = 1025;
}

std::string GetServerVar(isapi::EXTENSION_CONTROL_BLOCK& ecb, const char* name) {
  // One byte more than the capacity, so a host answer without a NUL still ends in one.
  char buffer[kServerVarCapacity + 1] = {};
  isapi::DWORD size = kServerVarCapacity;
  std::string variable(name);
  if (ecb.GetServerVariable == nullptr) return {};
  if (!ecb.GetServerVariable(ecb.ConnID, variable.data(), buffer, &size)) return {};
  return std::string(buffer, strnlen(buffer, kServerVarCapacity));
}

void ReadServerVars(isapi::EXTENSION_CONTROL_BLOCK& ecb, TServerVar& vars) {
  for (std::size_t i = 0; i < kServerVarNames.size(); ++i)
    vars.Fields[i] = GetServerVar(ecb, kServerVarNames[i]);
}

}  // namespace web_extension
