/*
 * Binds the platform string cipher to a default key from the build configuration, which can be
 * replaced at run time.
 */
#include "http_server/core/str_encryptor.h"

#include "build_config.h"
#include "platform/base/str_cipher.h"

namespace http_server {

TStrEncryptor::TStrEncryptor() : defaultKeyStr_(build_config::kServerDefaultKey) {}

std::string TStrEncryptor::EncryptStr(const std::string& Text, const std::string& Key,
                                      bool Encrypt) const {
  // The caller's Key and the stored default key both reach the cipher; Encrypt picks the
  // direction.
  return platform::CipherText(Text, Key, defaultKeyStr_,
                              Encrypt ? platform::CipherDirection::kEncipher
                                      : platform::CipherDirection::kDecipher);
}

}  // namespace http_server
