// The string cipher shared by both deliverables. Enciphering writes a random seed byte and
// then, for every character c with the next key character k (the key used cyclically),
// b = ((previous b + c) mod 255) xor k, each byte as two upper-case hexadecimal digits.
// Deciphering reverses it. Malformed input gives the empty text, never an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class CipherDirection { kEncipher, kDecipher };

// defaultKey stands in for an empty key. The seed comes from the deliverable's own random
// generator, seeded once from the kernel.
std::string CipherText(std::string_view text, std::string_view key, std::string_view defaultKey,
                       CipherDirection direction);

// Enciphering with a given seed, for callers that need a repeatable result.
std::string EncipherWithSeed(std::string_view text, std::string_view key,
                             std::string_view defaultKey, uint8_t seed);
std::string Decipher(std::string_view text, std::string_view key, std::string_view defaultKey);

}  // namespace platform

namespace platform {

// The extension's plain routine: the same cipher, with the extension's fixed default key
// ("TirvQem" by default) standing in for an empty key.
std::string EncryptStr(std::string_view text, std::string_view key, bool encrypt);

}  // namespace platform
