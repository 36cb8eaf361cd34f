// The request reader over the bytes of one receive: any text gives the request's fields or
// one of the two errors the reader may raise, never a crash.
#include <cstdint>

#include "fuzz_input.h"
#include "http_server/core/sock_util.h"
#include "platform/base/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string received = fuzz_input::Text(data, size);
  try {
    http_server::THttpRequest request = http_server::ParseHttpRequest(received);
    // Every field is cut from the received bytes, so none can be longer.
    fuzz_input::Require(request.Path.size() <= received.size(), "path within the request");
    fuzz_input::Require(request.Query.size() <= received.size(), "query within the request");
    fuzz_input::Require(request.Headers.size() <= received.size(), "headers within the request");
    fuzz_input::Require(request.Body.size() <= received.size(), "body within the request");
    fuzz_input::Require(request.Path.empty() || request.Path[0] != '/', "no leading slash");
    fuzz_input::Require(request.Path.find('\\') == std::string::npos, "no backslash in the path");
    fuzz_input::Require(request.Path.find('?') == std::string::npos, "the query is split off");
    for (char c : request.Method)
      fuzz_input::Require(c < 'a' || c > 'z', "the method is upper-cased");
    if (!request.Method.empty()) {
      fuzz_input::Require(static_cast<unsigned char>(request.Method.front()) > 32 &&
                              static_cast<unsigned char>(request.Method.back()) > 32,
                          "the method is trimmed");
    }
  } catch (const platform::EListError&) {
  } catch (const platform::EConvertError&) {
  }
  return 0;
}
