/*
 * Tests colour conversion and font metrics. ColorToRGB sends system colours through a fixed table,
 * while plain values and clNone come back unchanged. IdentToColor ignores letter case and gives an
 * empty optional for an unknown name. TFont converts between height and point size.
 */
#include <gtest/gtest.h>

#include "platform/components/colors.h"
#include "platform/components/font.h"

namespace platform {
namespace {

TEST(Colors, SystemColoursGoThroughTheFixedTable) {
  struct Case {
    TColor color;
    TColor rgb;
  } cases[] = {
      {clBtnFace, 0xC8D0D4},                     // #D4D0C8
      {clWindow, 0xFFFFFF},
      {clWindowText, 0x000000},
      {SystemColor(13), 0x6A240A},               // clHighlight #0A246A
      {SystemColor(24), 0xE1FFFF},               // clInfoBk #FFFFE1
      {SystemColor(31), 0x000000},               // no entry: black
      {static_cast<TColor>(0x80000005), 0xFFFFFF},  // any negative value: its lowest byte
      {13299959, 13299959},
      {clNone, clNone},
  };
  // The streamed value lets a failing row show which colour it was.
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << c.color;
}

TEST(Colors, NamesIgnoreLetterCase) {
  EXPECT_EQ(IdentToColor("clLime"), clLime);
  EXPECT_EQ(IdentToColor("CLWINDOWTEXT"), clWindowText);
  EXPECT_EQ(IdentToColor("clFuchsia"), 0xFF00FF);
  EXPECT_EQ(IdentToColor("clNone"), clNone);
  EXPECT_FALSE(IdentToColor("clPlaid").has_value());
}

// The cases fit size = -height × 3/4 with halves rounded away from zero. For example, -14 gives
// 10.5, which rounds to 11, and -18 gives 13.5, which rounds to 14. A positive height gives a
// negative size.
TEST(Fonts, SizeFromHeightRoundsHalvesAwayFromZero) {
  struct Case {
    int height, size;
  } cases[] = {{-11, 8}, {-12, 9}, {-13, 10}, {-14, 11}, {-15, 11}, {-16, 12}, {-17, 13},
               {-18, 14}, {-19, 14}, {-20, 15}, {-21, 16}, {-22, 17}, {-23, 17}, {-24, 18},
               {12, -9}, {0, 0}};
  for (const Case& c : cases) {
    TFont font;
    font.SetHeight(c.height);
    EXPECT_EQ(font.Size(), c.size) << c.height;
  }
  TFont font;
  // SetSize goes the other way, so 9 gives back a height of -12.
  font.SetSize(9);
  EXPECT_EQ(font.Height(), -12);
}

}  // namespace
}  // namespace platform
