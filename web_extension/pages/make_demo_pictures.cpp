// Writes the picture files that the demonstration pages name into the folder given as the
// only argument: a background tile, a title banner, a picture for the home page and three
// aircraft pictures for the picture page. Each is drawn from a few shapes and written
// with libjpeg.
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
  unsigned char r, g, b;
};

using Painter = std::function<Rgb(int x, int y)>;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

unsigned char Mix(int a, int b, double t) {
  return static_cast<unsigned char>(a + (b - a) * std::fmin(1.0, std::fmax(0.0, t)));
}

Rgb Blend(Rgb a, Rgb b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

bool WriteJpeg(const std::string& fileName, int width, int height, const Painter& paint) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  ErrorManager error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = OnJpegError;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = paint(x, y);
      row[static_cast<std::size_t>(x) * 3] = c.r;
      row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
      row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// A cream tile with a faint diagonal weave, seamless at its edges.
Rgb Background(int x, int y) {
  double weave = 0.5 + 0.5 * std::sin((x + y) * M_PI / 16) * std::sin((x - y) * M_PI / 16);
  return Blend({247, 240, 202}, {236, 226, 180}, weave * 0.6);
}

// A blue-to-gold banner with a row of light bars.
Rgb Title(int x, int y, int width, int height) {
  Rgb base = Blend({24, 58, 120}, {212, 160, 48}, static_cast<double>(x) / width);
  double band = std::fabs(y - height / 2.0) / (height / 2.0);
  bool bar = (x / 40) % 2 == 0 && band < 0.25;
  return bar ? Blend(base, {255, 255, 255}, 0.45) : Blend(base, {10, 20, 40}, band * 0.5);
}

// Rings around the centre.
Rgb Rings(int x, int y, int width, int height) {
  double dx = x - width / 2.0, dy = y - height / 2.0;
  double r = std::sqrt(dx * dx + dy * dy);
  double t = 0.5 + 0.5 * std::cos(r / 6.0);
  return Blend({40, 140, 90}, {230, 250, 200}, t);
}

// A sky with a delta-winged aircraft whose nose points along the heading (radians).
Rgb Aircraft(int x, int y, int width, int height, double heading, Rgb sky) {
  double u = (x - width / 2.0) / (height / 2.0), v = (y - height / 2.0) / (height / 2.0);
  double along = u * std::cos(heading) + v * std::sin(heading);
  double across = -u * std::sin(heading) + v * std::cos(heading);
  bool fuselage = along > -0.7 && along < 0.8 && std::fabs(across) < 0.06;
  bool wing = along > -0.5 && along < 0.25 && std::fabs(across) < (0.25 - along) * 0.9;
  bool tail = along > -0.7 && along < -0.5 && std::fabs(across) < 0.22;
  if (fuselage || wing || tail) return {70, 76, 84};
  return Blend(sky, {250, 250, 255}, static_cast<double>(y) / height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <site folder>\n", argv[0]);
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  struct Picture {
    const char* name;
    int width, height;
    Painter paint;
  };
  const Picture pictures[] = {
      {"BkgPic.jpg", 96, 96, Background},
      {"TitlePic.jpg", 990, 124, [](int x, int y) { return Title(x, y, 990, 124); }},
      {"Pic001.jpg", 187, 181, [](int x, int y) { return Rings(x, y, 187, 181); }},
      {"Air01.jpg", 325, 259,
       [](int x, int y) { return Aircraft(x, y, 325, 259, -0.4, {90, 140, 210}); }},
      {"Air02.jpg", 223, 190,
       [](int x, int y) { return Aircraft(x, y, 223, 190, 0.3, {120, 170, 220}); }},
      {"Air03.jpg", 412, 211,
       [](int x, int y) { return Aircraft(x, y, 412, 211, 3.0, {60, 110, 180}); }},
  };
  for (const Picture& p : pictures) {
    if (!WriteJpeg(dir + p.name, p.width, p.height, p.paint)) {
      std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), p.name);
      return 1;
    }
  }
  return 0;
}
