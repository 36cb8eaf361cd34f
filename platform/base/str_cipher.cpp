/*
 * A reversible byte cipher that chains each output byte to the one before it. Enciphering writes a
 * seed byte and then one byte per plain byte, each as two uppercase hex digits. Deciphering reads
 * the seed back from the first two digits and undoes each step with the same key. An empty key
 * falls back to the default key, and blank text or an empty effective key gives an empty result.
 * CipherText draws a fresh random seed for each encipherment, so the same text enciphers
 * differently each time yet deciphers to the same plain text.
 */
#include "platform/base/str_cipher.h"

#include <sys/random.h>

#include <mutex>
#include <optional>
#include <random>

#include "platform/base/text.h"

namespace platform {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned value) {
  out.push_back(kHexDigits[(value >> 4) & 0xF]);
  out.push_back(kHexDigits[value & 0xF]);
}

// One or two hexadecimal digits, either case; anything else is not a group.
std::optional<unsigned> HexGroup(std::string_view group) {
  if (group.empty() || group.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (char c : group) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + d;
  }
  return value;
}

std::string_view EffectiveKey(std::string_view key, std::string_view defaultKey) {
  return key.empty() ? defaultKey : key;
}

uint8_t RandomSeed() {
  static std::mutex mutex;
  // The shared generator is seeded once, from getrandom or, if that falls short, from
  // std::random_device; the mutex serialises draws from it.
  static std::mt19937 generator = [] {
    uint32_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
      seed = static_cast<uint32_t>(std::random_device{}());
    return std::mt19937(seed);
  }();
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<uint8_t>(generator() & 0xFF);
}

}  // namespace

std::string EncipherWithSeed(std::string_view plain, std::string_view key,
                             std::string_view defaultKey, uint8_t seed) {
  std::string_view k = EffectiveKey(key, defaultKey);
  if (text::IsBlank(plain) || k.empty()) return {};
  std::string out;
  out.reserve(2 + 2 * plain.size());
  AppendHexByte(out, seed);
  unsigned previous = seed;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    unsigned c = static_cast<unsigned char>(plain[i]);
    unsigned keyChar = static_cast<unsigned char>(k[i % k.size()]);
    // Example: seed 0x10, plain 'A' (0x41), key 'K' (0x4B): (0x10 + 0x41) % 255 = 0x51, and 0x51
    // XOR 0x4B = 0x1A, so the result is "101A". The key repeats by position.
    unsigned b = ((previous + c) % 255) ^ keyChar;
    AppendHexByte(out, b);
    previous = b;
  }
  return out;
}

std::string Decipher(std::string_view cipher, std::string_view key, std::string_view defaultKey) {
  std::string_view k = EffectiveKey(key, defaultKey);
  // Fewer than three characters cannot hold a seed and a group.
  if (text::IsBlank(cipher) || k.empty() || cipher.size() < 3) return {};
  auto seed = HexGroup(cipher.substr(0, 2));
  if (!seed) return {};
  std::string out;
  unsigned previous = *seed;
  // Groups start at the third character and are read while they start before the last
  // character; the first group is always read, so "AB1" yields one one-digit group.
  std::size_t i = 0;
  for (std::size_t start = 2; start == 2 || start + 1 < cipher.size(); start += 2, ++i) {
    auto b = HexGroup(cipher.substr(start, 2));
    // A group that is not hex makes the whole result empty, not a partial text.
    if (!b) return {};
    unsigned keyChar = static_cast<unsigned char>(k[i % k.size()]);
    unsigned c = *b ^ keyChar;
    // This undoes the sum modulo 255: for "101A" with key 'K', 0x1A XOR 0x4B = 0x51, which is
    // above the seed 0x10, so the plain byte is 0x41, 'A'.
    unsigned plain = c > previous ? c - previous : c + 255 - previous;
    out.push_back(static_cast<char>(plain & 0xFF));
    // The chain runs on the cipher byte, as in EncipherWithSeed, so each step needs the group
    // before it.
    previous = *b;
  }
  return out;
}

std::string CipherText(std::string_view textValue, std::string_view key,
                       std::string_view defaultKey, CipherDirection direction) {
  if (direction == CipherDirection::kDecipher) return Decipher(textValue, key, defaultKey);
  return EncipherWithSeed(textValue, key, defaultKey, RandomSeed());
}

}  // namespace platform

#include "build_config.h"

namespace platform {

// CipherText with the build's default key as the fallback; passing false for encrypt deciphers.
std::string EncryptStr(std::string_view textValue, std::string_view key, bool encrypt) {
  return CipherText(textValue, key, build_config::kExtensionDefaultKey,
                    encrypt ? CipherDirection::kEncipher : CipherDirection::kDecipher);
}

}  // namespace platform
