/*
 * Gives the pipeline tests software render targets and textures held in vectors, ready-made
 * vertices, matrices and device state, a seeded random generator and PNG files for looking at
 * results. A Frame or TexImage owns its bytes and hands out views that point into them; drawing
 * goes through Target(), and At, RawDepth and Count read the outcome. Depth is optional. A view
 * stays valid just as long as the owning object keeps its buffer.
 */
#pragma once
// Small render targets over std::vector buffers, state helpers and PNG files for the pipeline tests.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"
#include "support/FailurePictures.hpp"

namespace rastertest {

using namespace korva;
using namespace korva::dx;
using namespace korva::dx::raster;

// Copies the bit pattern, not the value: 1.0f gives 0x3F800000. Float settings stored in 32-bit
// integers need this form.
inline uint32_t FBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A colour target (and optional depth buffer) in memory.
struct Frame {
  int w, h;
  win::PixelFormat fmt;
  win::PixelFormat zfmt;
  std::vector<uint8_t> color, depth;

  Frame(int width, int height, win::PixelFormat f = win::PixelFormat::XRGB8888,
        win::PixelFormat zf = win::PixelFormat::Unknown)
      : w(width), h(height), fmt(f), zfmt(zf) {
    // Rows are packed without padding, which the pitch in the views relies on. Casting w first
    // keeps the product out of int.
    color.assign(static_cast<size_t>(w) * h * win::BytesPerPixel(f), 0);
    if (zf != win::PixelFormat::Unknown) depth.assign(static_cast<size_t>(w) * h * win::BytesPerPixel(zf), 0);
  }
  win::PixelView ColorView() const {
    win::PixelView v;
    // The cast lets one const method serve both reading and drawing, so a const Frame doesn't
    // protect its pixels.
    v.bits = const_cast<uint8_t*>(color.data());
    v.width = w, v.height = h, v.pitch = w * win::BytesPerPixel(fmt), v.format = fmt;
    return v;
  }
  win::PixelView DepthView() const {
    win::PixelView v;
    if (depth.empty()) return v;
    v.bits = const_cast<uint8_t*>(depth.data());
    v.width = w, v.height = h, v.pitch = w * win::BytesPerPixel(zfmt), v.format = zfmt;
    return v;
  }
  RenderTarget Target() const { return RenderTarget{ColorView(), DepthView()}; }
  uint32_t At(int x, int y) const { return ColorView().ARGB(x, y); }
  uint32_t RawDepth(int x, int y) const { return DepthView().Raw(x, y); }
  void Fill(uint32_t argb) {
    auto v = ColorView();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.SetRaw(x, y, win::FromARGB(fmt, argb));
  }
  // Compares after conversion to ARGB and ignores alpha. A colour the format can't hold exactly
  // comes back changed from Fill and isn't counted under its original value.
  int Count(uint32_t argb) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += (At(x, y) & 0xFFFFFF) == (argb & 0xFFFFFF);
    return n;
  }
};

// Defaults with a viewport over the frame, lighting off and no culling surprises.
// Seeded generator of the randomised tests; the salt keeps each test's own sequence.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed, uint64_t salt = 1) : s(seed * 0x9E3779B97F4A7C15ull + salt) {}
  uint32_t U() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the top 31 bits: the low ones of such a generator repeat soon, and a value below 2^31
    // is not negative as an int.
    return static_cast<uint32_t>(s >> 33);
  }
  // Both ends are included: I(3, 5) takes U() % 3 and gives 3, 4 or 5. hi must not be below lo, as
  // hi = lo - 1 would divide by zero.
  int I(int lo, int hi) { return lo + static_cast<int>(U() % static_cast<uint32_t>(hi - lo + 1)); }
  // 24 random bits over 2^24 fit a float exactly and lie in [0, 1), so lo can occur.
  float F(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(U() & 0xFFFFFF) / 16777216.0f; }
  // U() % 100 runs from 0 to 99, so 0 percent is never true and 100 always is.
  bool B(int percent) { return static_cast<int>(U() % 100) < percent; }
  template <class T, size_t N>
  T Pick(const T (&a)[N]) {
    return a[U() % N];
  }
};

inline DeviceState StateFor(const Frame& f) {
  DeviceState s = DeviceState::Defaults();
  s.viewport = D3DVIEWPORT7{0, 0, f.w, f.h, 0.0f, 1.0f};
  s.renderStates[rs::LIGHTING] = 0;
  return s;
}

inline D3DTLVERTEX TL(float x, float y, uint32_t color, float z = 0.5f, float rhw = 1.0f, float u = 0, float v = 0,
                      uint32_t spec = 0) {
  D3DTLVERTEX t;
  t.sx = x, t.sy = y, t.sz = z, t.rhw = rhw;
  t.color = static_cast<int32_t>(color);
  t.specular = static_cast<int32_t>(spec);
  t.tu = u, t.tv = v;
  return t;
}

inline D3DLVERTEX LV(float x, float y, float z, uint32_t color, float u = 0, float v = 0, uint32_t spec = 0) {
  D3DLVERTEX t;
  t.x = x, t.y = y, t.z = z;
  t.color = static_cast<int32_t>(color);
  t.specular = static_cast<int32_t>(spec);
  t.tu = u, t.tv = v;
  return t;
}

inline D3DMATRIX Identity() {
  D3DMATRIX m;
  // Sets the diagonal alone, so a default-constructed D3DMATRIX must be all zero; Perspective
  // relies on that too.
  m.m11 = m.m22 = m.m33 = m.m44 = 1;
  return m;
}

// Left-handed perspective projection (row vectors), z in [0, 1] between the planes.
inline D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
  D3DMATRIX m;
  // fovY is the full vertical angle in radians; pi / 2 gives ys = 1.
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m.m11 = xs, m.m22 = ys;
  // With zn = 1 and zf = 101, m33 is 1.01 and m43 is -1.01. After division by w, which equals z,
  // depth is 0 at z = 1 and (102.01 - 1.01) / 101 = 1 at z = 101.
  m.m33 = zf / (zf - zn), m.m34 = 1;
  m.m43 = -zn * zf / (zf - zn);
  return m;
}

inline D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m.m41 = x, m.m42 = y, m.m43 = z;
  return m;
}

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// A solid texture level over owned memory.
struct TexImage {
  int w, h;
  win::PixelFormat fmt;
  std::vector<uint8_t> bits;
  TexImage(int width, int height, win::PixelFormat f) : w(width), h(height), fmt(f) {
    bits.assign(static_cast<size_t>(w) * h * win::BytesPerPixel(f), 0);
  }
  win::PixelView View() const {
    win::PixelView v;
    v.bits = const_cast<uint8_t*>(bits.data());
    v.width = w, v.height = h, v.pitch = w * win::BytesPerPixel(fmt), v.format = fmt;
    return v;
  }
  // Converts to the level's format and may lose bits; SetRaw stores the given bits unchanged.
  void Set(int x, int y, uint32_t argb) { View().SetRaw(x, y, win::FromARGB(fmt, argb)); }
  void SetRaw(int x, int y, uint32_t raw) { View().SetRaw(x, y, raw); }
  void FillArgb(uint32_t argb) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, argb);
  }
};

// Keeps the frame's picture for looking at should the running test fail.
inline void KeepIfFailed(const std::string& name, const Frame& f) {
  // The picture is built on every call, whether the test failed or not.
  dx::Picture p;
  p.width = f.w;
  p.height = f.h;
  p.argb.resize(static_cast<size_t>(f.w) * static_cast<size_t>(f.h));
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) p.argb[static_cast<size_t>(y) * f.w + x] = f.At(x, y);
  testsupport::KeepPictureIfFailed(name, std::move(p));
}

inline bool WritePng(const std::string& path, const Frame& f) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on an error, also after rows were written, so a false result can leave
  // a partial file behind.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, f.w, f.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(f.w) * 3);
  for (int y = 0; y < f.h; ++y) {
    for (int x = 0; x < f.w; ++x) {
      uint32_t c = f.At(x, y);
      row[x * 3] = static_cast<uint8_t>(c >> 16), row[x * 3 + 1] = static_cast<uint8_t>(c >> 8),
              row[x * 3 + 2] = static_cast<uint8_t>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
  return true;
}

// Reads an 8-bit RGB PNG into 0x00RRGGBB values.
inline bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& px) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  w = static_cast<int>(png_get_image_width(png, info));
  h = static_cast<int>(png_get_image_height(png, info));
  // Accepts the 8-bit RGB layout that WritePng above produces; files with an alpha channel are
  // refused.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  px.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return true;
}

}  // namespace rastertest
