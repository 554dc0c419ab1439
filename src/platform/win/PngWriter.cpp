/*
 * Writes 32-bit pixels as an 8-bit RGBA PNG through libpng, one converted row at a time. Both
 * public functions share Write and differ only in whether the stored alpha is kept or replaced by
 * 0xFF.
 */
#include "platform/win/PngWriter.hpp"

#include <png.h>

#include <cstdio>
#include <vector>

namespace korva::win {

namespace {

bool Write(const std::string& path, int32_t w, int32_t h, const uint32_t* argb, int32_t stride, bool opaque) {
  if (w <= 0 || h <= 0 || !argb || stride < w) return false;
  // A NUL would cut the name short and write another file than the one asked for.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  // Constructed before setjmp, so that an error jump out of the write loop does not bypass its
  // destructor.
  std::vector<png_byte> row(static_cast<size_t>(w) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = argb + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = src[x];
      // PNG wants the bytes in the order R, G, B, A: 0x80112233 is stored as 11 22 33 80, or as 11
      // 22 33 FF when opaque.
      row[x * 4 + 0] = static_cast<png_byte>(c >> 16);
      row[x * 4 + 1] = static_cast<png_byte>(c >> 8);
      row[x * 4 + 2] = static_cast<png_byte>(c);
      row[x * 4 + 3] = opaque ? 0xFF : static_cast<png_byte>(c >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose flushes what stdio still buffers, so a full disk may show only here; its result counts
  // towards success.
  return std::fclose(f) == 0;
}

}  // namespace

bool WritePNG(const std::string& path, int32_t w, int32_t h, const uint32_t* argb, int32_t stridePixels) {
  return Write(path, w, h, argb, stridePixels, false);
}

bool WritePNGOpaque(const std::string& path, int32_t w, int32_t h, const uint32_t* argb, int32_t stridePixels) {
  return Write(path, w, h, argb, stridePixels, true);
}

}  // namespace korva::win
