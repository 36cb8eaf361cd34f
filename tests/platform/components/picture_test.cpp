/*
 * Tests TJPEGImage and TPicture on JPEGs that MakeJpeg makes in memory. They cover the header
 * fields read from a picture and EInvalidGraphic for damaged data. They also cover TPicture
 * loading from files by extension and from raw JPEG data.
 */
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/components/picture.h"
#include "tests/platform/components/jpeg_fixture.h"

namespace platform {
namespace {

using test_fixture::JpegKind;
using test_fixture::MakeJpeg;

TEST(JpegPicture, ReadsSizeColourSpaceAndProgressiveMode) {
  TJPEGImage colour(MakeJpeg(33, 17, 3, JpegKind::kBaseline));
  EXPECT_EQ(colour.Width(), 33);
  EXPECT_EQ(colour.Height(), 17);
  // libjpeg's defaults store RGB input as YCbCr, so three components read back as kYCbCr.
  EXPECT_EQ(colour.ColorSpace(), JpegColorSpace::kYCbCr);
  EXPECT_FALSE(colour.ProgressiveEncoding());

  TJPEGImage grey(MakeJpeg(5, 7, 1, JpegKind::kProgressive));
  EXPECT_EQ(grey.ColorSpace(), JpegColorSpace::kGrayscale);
  EXPECT_TRUE(grey.ProgressiveEncoding());
}

TEST(JpegPicture, DamagedPictureFailsWithThePictureError) {
  std::string good = MakeJpeg(8, 8, 3, JpegKind::kBaseline);
  // Each input must throw EInvalidGraphic whose message starts with "JPEG error #"; rfind at
  // position 0 checks only that prefix.
  const std::string damaged[] = {
      "not a picture at all",
      good.substr(0, 2),                   // the start marker alone
      good.substr(0, 40),                  // cut inside the header
      std::string("\xFF\xD9", 2) + good.substr(2),  // no start-of-image marker
  };
  for (const std::string& bytes : damaged) {
    try {
      TJPEGImage image(bytes);
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message().rfind("JPEG error #", 0), 0u) << e.Message();
    }
  }
}

TEST(Picture, LoadsByExtensionAndEmptyDataEmptiesIt) {
  test_fixture::TempDir dir;
  // The upper-case extension .JPG still loads as a JPEG.
  dir.Write("a.JPG", MakeJpeg(4, 3, 3, JpegKind::kBaseline));
  dir.Write("b.png", "whatever");
  dir.Write("c.jpeg", "damaged");

  TPicture picture;
  picture.LoadFromFile(dir.File("a.JPG"));
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_THROW(picture.LoadFromFile(dir.File("b.png")), EInvalidGraphic);
  // The failed load leaves the picture empty, dropping the a.JPG picture loaded before it.
  EXPECT_TRUE(picture.Empty());
  EXPECT_THROW(picture.LoadFromFile(dir.File("c.jpeg")), EInvalidGraphic);
  // A missing file raises EFOpenError rather than EInvalidGraphic.
  EXPECT_THROW(picture.LoadFromFile(dir.File("missing.jpg")), EFOpenError);

  picture.LoadFromJpegData(MakeJpeg(2, 2, 1, JpegKind::kBaseline));
  EXPECT_FALSE(picture.Empty());
  // Empty data empties the picture instead of throwing.
  picture.LoadFromJpegData("");
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
}  // namespace platform
