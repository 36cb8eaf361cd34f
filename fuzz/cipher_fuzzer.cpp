// The cipher's decryption of arbitrary text: malformed input gives the empty text, never an
// error. The input is "key NUL text", or only the text under the default key.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/base/str_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string all = fuzz_input::Text(data, size);
  auto [key, cipher] = fuzz_input::SplitAtNul(all);
  std::string plain = platform::Decipher(cipher, key, "TirvQem");
  // Two hexadecimal digits of seed, then at most one character per two digits.
  fuzz_input::Require(plain.size() <= cipher.size() / 2, "one character a digit pair");
  std::string viaRoutine = platform::EncryptStr(cipher, key, false);
  if (!key.empty()) fuzz_input::Require(viaRoutine == plain, "the extension's routine agrees");
  return 0;
}
