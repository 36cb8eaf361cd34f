/*
 * Tests the chained string cipher. Enciphered text is two hex digits of seed followed by two hex
 * digits per character. Each byte comes from the previous byte, which is the seed for the first,
 * plus the character modulo 255, xored with a key character. Decipher reverses this and returns
 * empty text for malformed input.
 */
#include "platform/base/str_cipher.h"

#include <gtest/gtest.h>

namespace {

using platform::CipherDirection;
using platform::CipherText;
using platform::Decipher;
using platform::EncipherWithSeed;

TEST(StrCipher, EnciphersByTheChainedRule) {
  // seed 0x10, key "AB": b1 = ((0x10 + 'x') % 255) ^ 'A', b2 = ((b1 + 'y') % 255) ^ 'B'.
  unsigned b1 = ((0x10u + 'x') % 255) ^ 'A';
  unsigned b2 = ((b1 + 'y') % 255) ^ 'B';
  // Traced: 0x10 + 0x78 = 0x88, and 0x88 ^ 0x41 = 0xC9; 0xC9 + 0x79 = 0x142, which is 0x43 modulo
  // 255, and 0x43 ^ 0x42 = 0x01, so the expected text is "10C901".
  char expected[16];
  std::snprintf(expected, sizeof expected, "10%02X%02X", b1, b2);
  EXPECT_EQ(EncipherWithSeed("xy", "AB", "", 0x10), expected);
}

TEST(StrCipher, RoundTripsEveryCharacterFrom1To254) {
  std::string all;
  for (int c = 1; c <= 254; ++c) all.push_back(static_cast<char>(c));
  for (const char* key : {"KW", "RavnSelk", "x"}) {
    std::string cipher = CipherText(all, key, "", CipherDirection::kEncipher);
    // Two seed digits plus two per character, for 254 characters. The values 0 and 255 are left
    // out because they decipher to the same value.
    ASSERT_EQ(cipher.size(), 2 + 2 * all.size());
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(CipherText(cipher, key, "", CipherDirection::kDecipher), all);
  }
}

TEST(StrCipher, ZeroAndByte255MeetInOneValue) {
  // After a previous value below 255 a 0 comes back as 255.
  EXPECT_EQ(Decipher(EncipherWithSeed(std::string("a\0", 2), "K", "", 7), "K", ""),
            std::string("a\xFF", 2));
  // After a previous value of 255 (the seed here), a 0 comes back as 0.
  // ((255 + 0) mod 255) xor 'K' is 0x4B.
  EXPECT_EQ(Decipher("FF4B", "K", ""), std::string("\0", 1));
}

TEST(StrCipher, MalformedInputGivesTheEmptyText) {
  std::string good = EncipherWithSeed("hello", "KW", "", 0x3C);
  // A single non-hex character anywhere, even a blank or a line break, empties the whole result,
  // and a seed with no group after it gives empty text as well.
  struct Row { std::string cipher; std::string plain; const char* why; } rows[] = {
      {"", "", "empty"},
      {"   ", "", "blanks only"},
      {"AB", "", "seed only"},
      {"A", "", "one digit"},
      {"AB G1", "", "not hexadecimal"},
      {"AB+1", "", "a sign"},
      {"AB\r\n", "", "a line break"},
      {good.substr(0, 4) + " 1", "", "a blank in a group"},
  };
  for (const auto& r : rows) EXPECT_EQ(Decipher(r.cipher, "KW", ""), r.plain) << r.why;
}

TEST(StrCipher, GroupRulesForShortAndOddTexts) {
  std::string good = EncipherWithSeed("hello", "KW", "", 0x3C);
  std::string lower;
  for (char c : good) lower.push_back(static_cast<char>(std::tolower(c)));
  EXPECT_EQ(Decipher(lower, "KW", ""), "hello");
  EXPECT_EQ(Decipher(good + "F", "KW", ""), "hello") << "a last single digit is ignored";
  // A text of three characters reads its one-digit group as a value from 0 to 15.
  unsigned c = 0x5 ^ 'K';
  // Traced: c = 0x05 ^ 0x4B = 0x4E (78). 78 is above the seed 0x3C (60), so plain is 18.
  unsigned plain = c > 0x3C ? c - 0x3C : c + 255 - 0x3C;
  EXPECT_EQ(Decipher("3C5", "KW", ""), std::string(1, static_cast<char>(plain)));
}

TEST(StrCipher, KeysAndBlanks) {
  EXPECT_EQ(CipherText("", "KW", "", CipherDirection::kEncipher), "");
  // A text of only blanks enciphers to empty text, while the blanks around " main page " below
  // survive a round trip.
  EXPECT_EQ(CipherText("  ", "KW", "", CipherDirection::kEncipher), "");
  // An empty first key falls back to the second, so both calls use "TirvQem".
  EXPECT_EQ(EncipherWithSeed("abc", "", "TirvQem", 9), EncipherWithSeed("abc", "TirvQem", "", 9));
  EXPECT_EQ(EncipherWithSeed("abc", "", "", 9), "") << "no key at all";
  std::string spaced = " main page ";
  EXPECT_EQ(Decipher(EncipherWithSeed(spaced, "RavnSelk", "", 200), "RavnSelk", ""), spaced);
  EXPECT_NE(Decipher(EncipherWithSeed("abc", "RavnSelk", "", 200), "WrongKey", ""), "abc");
}

}  // namespace
