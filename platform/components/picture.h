// Pictures. Only JPEG is known: its header (size, colour space, progressive mode) is read
// with libjpeg; no pixels are ever decoded. A damaged picture, or a file of another kind,
// fails with EInvalidGraphic. A page definition stores a picture's file bytes as
// "Picture.Data = { FFD8... }"; empty data empties the picture.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/components/persistent.h"

namespace platform {

// libjpeg's colour spaces, by its numbering.
enum class JpegColorSpace { kUnknown = 0, kGrayscale = 1, kRgb = 2, kYCbCr = 3, kCmyk = 4, kYcck = 5 };

class TJPEGImage {
 public:
  // Reads the header of the bytes; fails with EInvalidGraphic "JPEG error #<code>".
  explicit TJPEGImage(std::string bytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  JpegColorSpace ColorSpace() const { return colorSpace_; }
  bool ProgressiveEncoding() const { return progressive_; }
  const std::string& Data() const { return bytes_; }

 private:
  std::string bytes_;
  int width_ = 0;
  int height_ = 0;
  JpegColorSpace colorSpace_ = JpegColorSpace::kUnknown;
  bool progressive_ = false;
};

class TPicture : public TPersistent {
  PLATFORM_CLASS(TPicture, TPersistent)
 public:
  TPicture() = default;

  bool Empty() const { return jpeg_ == nullptr; }
  // The JPEG picture held, or nullptr.
  const TJPEGImage* Jpeg() const { return jpeg_.get(); }
  int Width() const { return jpeg_ ? jpeg_->Width() : 0; }
  int Height() const { return jpeg_ ? jpeg_->Height() : 0; }

  void Clear() { jpeg_.reset(); }
  void Assign(const TPicture& source);
  // Chooses the picture class by the file's extension (".jpg", ".jpeg" in any letter case);
  // another extension fails with EInvalidGraphic "Unknown picture file extension (.ext)",
  // an unreadable file with EFOpenError. On failure the picture is left empty.
  void LoadFromFile(const std::string& fileName);
  // Bytes of a JPEG file; empty bytes empty the picture.
  void LoadFromJpegData(std::string bytes);

  bool SetProperty(std::string_view name, const PropertyValue& value) override;

 private:
  std::shared_ptr<const TJPEGImage> jpeg_;
};

}  // namespace platform
