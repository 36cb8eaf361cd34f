// The multipart parser with plain searches, as it stood before its searches were indexed:
// every search scans the body from its offset, and each rule reads as it is stated. Tests and
// the fuzzer compare the indexed parser with it; it shares the naming and writing of uploads
// with the real parser, so only the searches differ.
#pragma once

#include <string>
#include <string_view>

#include "web_extension/app/pub_request.h"

namespace multipart_reference {

void ParseMultipart(web_extension::TPub_Request& request, std::string_view body,
                    const std::string& uploadDir);

}  // namespace multipart_reference
