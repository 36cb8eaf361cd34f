// The two-byte characters of Big5 as browsers write it (the web's Big5), as a constant table
// that the build makes from the build machine's iconv (make_big5_pairs.cpp). A pair is a lead
// byte 0x81 to 0xFE and a byte 0x40 to 0xFE after it.
#pragma once

#include <cstddef>

namespace platform::big5 {

inline constexpr unsigned char kFirstLead = 0x81;
inline constexpr unsigned char kLastLead = 0xFE;
inline constexpr unsigned char kFirstSecond = 0x40;
inline constexpr unsigned char kLastSecond = 0xFE;
inline constexpr std::size_t kSeconds = kLastSecond - kFirstSecond + 1;
inline constexpr std::size_t kPairs = (kLastLead - kFirstLead + 1) * kSeconds;
// No character of the table takes more than four bytes in UTF-8 (the generator checks it).
inline constexpr std::size_t kEntryBytes = 4;

// The UTF-8 of every pair, lead by lead, each padded with NUL bytes to kEntryBytes; an entry of
// NUL bytes alone is a pair that has no character. No entry is a control or a private-use
// character.
extern const char kPairUtf8[kPairs * kEntryBytes + 1];

// The index of the pair (lead, second) in kPairUtf8, in entries.
constexpr std::size_t PairIndex(unsigned char lead, unsigned char second) {
  return static_cast<std::size_t>(lead - kFirstLead) * kSeconds + (second - kFirstSecond);
}

}  // namespace platform::big5
