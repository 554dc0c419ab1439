#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::win {

/// Pixel layouts shared by GDI bitmaps, DirectDraw surfaces and the software 3D device.
enum class PixelFormat : uint8_t {
  Unknown = 0,
  RGB565,     // 16 bits
  ARGB1555,   // 16 bits
  ARGB4444,   // 16 bits
  XRGB8888,   // 32 bits
  ARGB8888,   // 32 bits
  BGR24,      // 24 bits, blue first (DIB order)
  DUDV88,     // 16 bits bump map: du low byte, dv high byte (signed)
  PAL8,       // 8 bits with a palette
  Z16,        // depth formats
  Z24S8,
  Z32,
};

/// Bytes a pixel of f takes (0 for Unknown).
inline constexpr int BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::RGB565:
    case PixelFormat::ARGB1555:
    case PixelFormat::ARGB4444:
    case PixelFormat::DUDV88:
    case PixelFormat::Z16: return 2;
    case PixelFormat::BGR24: return 3;
    case PixelFormat::XRGB8888:
    case PixelFormat::ARGB8888:
    case PixelFormat::Z24S8:
    case PixelFormat::Z32: return 4;
    case PixelFormat::PAL8: return 1;
    default: return 0;
  }
}

/// Whether f stores alpha.
inline constexpr bool HasAlpha(PixelFormat f) {
  return f == PixelFormat::ARGB1555 || f == PixelFormat::ARGB4444 || f == PixelFormat::ARGB8888;
}

/// Whether f is a z-buffer format.
inline constexpr bool IsDepthFormat(PixelFormat f) {
  return f == PixelFormat::Z16 || f == PixelFormat::Z24S8 || f == PixelFormat::Z32;
}

/// Formats holding colours (what GDI can draw on and blits may convert between).
inline constexpr bool IsColourFormat(PixelFormat f) {
  return f != PixelFormat::Unknown && f != PixelFormat::DUDV88 && !IsDepthFormat(f);
}

/// Expands a raw pixel value to 0xAARRGGBB (formats without alpha give alpha 0xFF).
/// Narrow channels are widened by bit replication, so 0x1F becomes 0xFF.
inline constexpr uint32_t ToARGB(PixelFormat f, uint32_t v) {
  switch (f) {
    case PixelFormat::RGB565: {
      uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
      return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    case PixelFormat::ARGB1555: {
      uint32_t a = (v >> 15) & 1, r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
      return (a ? 0xFF000000u : 0u) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
             ((b << 3) | (b >> 2));
    }
    case PixelFormat::ARGB4444: {
      uint32_t a = (v >> 12) & 0xF, r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
      return ((a * 17) << 24) | ((r * 17) << 16) | ((g * 17) << 8) | (b * 17);
    }
    case PixelFormat::XRGB8888:
    case PixelFormat::BGR24: return 0xFF000000u | (v & 0xFFFFFFu);
    case PixelFormat::ARGB8888: return v;
    default: return v;
  }
}

/// Packs 0xAARRGGBB into a raw pixel value by truncating the low bits of each channel.
inline constexpr uint32_t FromARGB(PixelFormat f, uint32_t c) {
  uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  switch (f) {
    case PixelFormat::RGB565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelFormat::ARGB1555: return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::ARGB4444: return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case PixelFormat::XRGB8888:
    case PixelFormat::BGR24: return c & 0xFFFFFFu;
    case PixelFormat::ARGB8888: return c;
    default: return c;
  }
}

/// Nearest sampling of a stretch: the source offset (0 .. sn - 1) that destination offset d
/// (0 .. dn - 1) takes, sampled at pixel centres.
inline constexpr int64_t NearestSource(int64_t d, int64_t dn, int64_t sn) { return ((2 * d + 1) * sn) / (2 * dn); }

/// A view of pixel memory owned by someone else (a bitmap, a surface): rows top-down at pitch.
struct PixelView {
  /// The first byte of row 0, the size in pixels, and the bytes from one row to the next
  /// (negative for bottom-up memory).
  ///@{
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes from one row to the next (negative for bottom-up memory)
  ///@}
  /// How the pixels are stored.
  PixelFormat format = PixelFormat::Unknown;
  const uint32_t* palette = nullptr;  ///< 256 entries 0x00RRGGBB for PAL8

  /// Same memory, size and format.
  bool operator==(const PixelView&) const = default;

  /// The first byte of row y; unchecked.
  uint8_t* Row(int32_t y) const { return bits + static_cast<intptr_t>(y) * pitch; }
  /// Whether (x, y) lies inside the view.
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  /// The stored value of pixel (x, y), in the view's format; unchecked.
  uint32_t Raw(int32_t x, int32_t y) const {
    const uint8_t* p = Row(y) + static_cast<intptr_t>(x) * BytesPerPixel(format);
    switch (BytesPerPixel(format)) {
      case 1: return p[0];
      case 2: return static_cast<uint32_t>(p[0] | (p[1] << 8));
      case 3: return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      case 4: return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
      default: return 0;
    }
  }
  /// Stores v as pixel (x, y), in the view's format; unchecked.
  void SetRaw(int32_t x, int32_t y, uint32_t v) const {
    uint8_t* p = Row(y) + static_cast<intptr_t>(x) * BytesPerPixel(format);
    switch (BytesPerPixel(format)) {
      case 1: p[0] = static_cast<uint8_t>(v); break;
      case 2: p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8); break;
      case 3: p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16); break;
      case 4:
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16),
        p[3] = static_cast<uint8_t>(v >> 24);
        break;
      default: break;
    }
  }
  /// 0xAARRGGBB of a pixel (palette applied for PAL8).
  uint32_t ARGB(int32_t x, int32_t y) const {
    uint32_t v = Raw(x, y);
    if (format == PixelFormat::PAL8) return 0xFF000000u | (palette ? palette[v & 0xFF] & 0xFFFFFFu : 0u);
    return ToARGB(format, v);
  }
};

}  // namespace korva::win
#pragma GCC visibility pop
