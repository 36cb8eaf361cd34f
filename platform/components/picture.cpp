/*
 * Reads the header of JPEG bytes through libjpeg and keeps the header, with the bytes, in an
 * immutable TJPEGImage that TPicture holds by shared pointer. libjpeg reports errors by calling
 * error_exit, so ReadJpegHeader installs a handler that jumps back to its setjmp point, where the
 * message code becomes the result. TPicture's loaders empty the picture before they build a new
 * image, so a constructor that throws leaves the picture empty.
 */
#include "platform/components/picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/base/exceptions.h"
#include "platform/base/string_list.h"
#include "platform/base/text.h"

namespace platform {
namespace {

// libjpeg's default error handler ends the process; ours jumps back to the reader.
struct JumpingErrorManager {
  // This must stay the first member: libjpeg passes only the address of base, and JumpOnError
  // casts that address back to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

// Warnings (a cut-off stream, for one) are not printed.
void IgnoreMessage(j_common_ptr) {}

struct JpegHeader {
  int width = 0, height = 0, colorSpace = 0;
  bool progressive = false;
};

// Reads the header into out; answers 0 on success, else libjpeg's message code. No C++
// object with a destructor lives in this frame, so the long jump skips nothing.
int ReadJpegHeader(const unsigned char* data, unsigned long size, JpegHeader* out) {
  jpeg_decompress_struct info;
  JumpingErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.output_message = IgnoreMessage;
  // Reached a second time only after JumpOnError. A message code of 0 becomes -1 so that it cannot
  // be taken for success.
  if (setjmp(errors.jump) != 0) {
    int code = errors.base.msg_code;
    jpeg_destroy_decompress(&info);
    return code != 0 ? code : -1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  // With TRUE, a stream that holds no image counts as an error, which jumps back to the setjmp
  // above.
  jpeg_read_header(&info, TRUE);
  out->width = static_cast<int>(info.image_width);
  out->height = static_cast<int>(info.image_height);
  out->colorSpace = static_cast<int>(info.jpeg_color_space);
  out->progressive = info.progressive_mode != 0;
  jpeg_destroy_decompress(&info);
  return 0;
}

}  // namespace

TJPEGImage::TJPEGImage(std::string bytes) : bytes_(std::move(bytes)) {
  JpegHeader header;
  int code = ReadJpegHeader(reinterpret_cast<const unsigned char*>(bytes_.data()),
                            static_cast<unsigned long>(bytes_.size()), &header);
  // For example, message code 42 gives "JPEG error #42".
  if (code != 0) throw EInvalidGraphic(text::Format("JPEG error #%d", code));
  width_ = header.width;
  height_ = header.height;
  // Values 0 to 5 follow the enum's numbering; any other value maps to kUnknown.
  colorSpace_ = header.colorSpace >= 0 && header.colorSpace <= 5
                    ? static_cast<JpegColorSpace>(header.colorSpace)
                    : JpegColorSpace::kUnknown;
  progressive_ = header.progressive;
}

// Both pictures then share one const image, so neither of them can change it under the other.
void TPicture::Assign(const TPicture& source) { jpeg_ = source.jpeg_; }

void TPicture::LoadFromFile(const std::string& fileName) {
  // Emptied first, so an unknown extension or an unreadable file leaves the picture empty.
  Clear();
  std::string ext = text::fs_path::ExtractFileExt(fileName);
  if (!text::SameText(ext, ".jpg") && !text::SameText(ext, ".jpeg"))
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  LoadFromJpegData(ReadFileBytes(fileName));
}

void TPicture::LoadFromJpegData(std::string bytes) {
  Clear();
  if (!bytes.empty()) jpeg_ = std::make_shared<const TJPEGImage>(std::move(bytes));
}

bool TPicture::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Data")) return TPersistent::SetProperty(name, value);
  LoadFromJpegData(AsBinary(value));
  return true;
}

}  // namespace platform
