// The extension host: until it is built, a ".DLL" request answers nothing.
#include "http_server/core/user_access_item.h"

namespace http_server {

void TUserAccessItem::CallIsapiExtension(const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&, int32_t, std::string& Answer) {
  Answer.clear();
}

}  // namespace http_server
