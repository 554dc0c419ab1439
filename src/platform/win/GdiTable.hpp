/*
 * Stores one thread's GDI state in maps keyed by handle. A device context names its bitmap through
 * selected and the bitmap names the context back through selectedIn, so both ends have to change
 * together. Each bitmap owns its pixel memory and describes it as a top-down PixelView.
 */
#pragma once
// The GDI objects of one thread's machine: device contexts, bitmaps and palettes by handle.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/win/Gdi.hpp"

namespace korva::win {

struct BitmapObj {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format = PixelFormat::Unknown;
  int32_t bitsPixel = 0;
  int32_t stride = 0;  // bytes per memory row
  bool bottomUp = false;
  bool dibSection = false;
  bool stock = false;
  std::unique_ptr<uint8_t[]> mem;
  std::array<uint32_t, 256> palette{};  // 0x00RRGGBB for PAL8
  HDC selectedIn = 0;

  // The view borrows mem and palette, so it must not outlive this object.
  PixelView View() const {
    PixelView v;
    v.width = width;
    v.height = height;
    v.format = format;
    if (bottomUp) {
      // Starts at the last memory row and walks backwards: height 3 and stride 8 give byte 16 and
      // pitch -8.
      v.bits = mem.get() + static_cast<intptr_t>(height - 1) * stride;
      v.pitch = -stride;
    } else {
      v.bits = mem.get();
      v.pitch = stride;
    }
    v.palette = format == PixelFormat::PAL8 ? palette.data() : nullptr;
    return v;
  }
};

enum class DCKind { Memory, Screen, Window, Pixels };

struct DCObj {
  DCKind kind = DCKind::Memory;
  HWND hwnd = 0;
  HBITMAP selected = 0;
  PixelView foreign;
};

struct PaletteObj {
  std::vector<PALETTEENTRY> entries;
};

struct GdiTable {
  std::unordered_map<int32_t, DCObj> dcs;
  std::unordered_map<int32_t, std::unique_ptr<BitmapObj>> bitmaps;
  std::unordered_map<int32_t, PaletteObj> palettes;
  HBITMAP stockBitmap = 0;
};

// The calling thread's table.
GdiTable& TheGdiTable();

}  // namespace korva::win
