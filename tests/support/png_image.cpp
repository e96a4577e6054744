#include "support/png_image.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ozu::test {

bool WritePng(const std::string& path, const std::vector<float>& rgba, uint32_t width, uint32_t height) {
  if (rgba.size() < size_t(width) * height * 4) return false;
  // Written beside and renamed over: two runs of one build tree at once leave one whole picture of the two.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(width) * 4);
  volatile bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        float v = std::clamp(rgba[size_t(y) * width * 4 + i], 0.0f, 1.0f);
        row[i] = uint8_t(v * 255.0f + 0.5f);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace ozu::test
