// The server's cipher component: the system's one string cipher with a default key of its
// own ("KopUrd"), which stands in for an empty key.
#pragma once

#include <string>

namespace http_server {

class TStrEncryptor {
 public:
  TStrEncryptor();
  // Encrypt true enciphers Text, false deciphers it; every failure gives the empty text.
  std::string EncryptStr(const std::string& Text, const std::string& Key, bool Encrypt) const;

  const std::string& DefaultKeyStr() const { return defaultKeyStr_; }
  void SetDefaultKeyStr(std::string value) { defaultKeyStr_ = std::move(value); }

 private:
  std::string defaultKeyStr_;
};

}  // namespace http_server
