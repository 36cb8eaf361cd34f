// The PHP branch: until it is built, a PHP request answers nothing.
#include "http_server/core/user_access_item.h"

namespace http_server {

void TUserAccessItem::RunPhpScript(const std::string&, const std::string&, std::string& answer) {
  answer.clear();
}

}  // namespace http_server
