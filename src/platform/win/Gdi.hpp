#pragma once
// GDI of the Windows stand-in: device contexts, bitmaps, DIB sections, palettes, blits and
// pixel access. One handle table per host thread; handles are 32-bit and never reused.
//
// Device rows are top-down: row 0 of a device context is the top row of its picture, whatever
// the memory order of the bitmap behind it. Pixels crossing between bitmaps of different
// formats are converted through 0xAARRGGBB; GDI writes leave alpha bits 0.
#include <cstdint>

#include "platform/win/PixelFormat.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win {

/// A GDI colour: 0x00BBGGRR, red in the low byte.
using COLORREF = int32_t;
/// What GetPixel and SetPixel answer outside the pixels or for a DC without them.
inline constexpr COLORREF CLR_INVALID = -1;

/// A COLORREF as 0x00RRGGBB, and back from 0xAARRGGBB (alpha dropped).
///@{
inline constexpr uint32_t RGBOf(COLORREF c) {
  uint32_t u = static_cast<uint32_t>(c);
  return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}
inline constexpr COLORREF ColorRefOf(uint32_t argb) {
  return static_cast<COLORREF>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}
///@}

/// Raster operations of BitBlt and StretchBlt.
///@{
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;
///@}

/// Bitmap compressions, colour-table kinds and CreateDIBitmap's CBM_INIT.
///@{
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t DIB_PAL_COLORS = 1;
inline constexpr uint32_t CBM_INIT = 4;
///@}

/// GetObjectType results.
///@{
inline constexpr uint32_t OBJ_PAL = 5;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_BITMAP = 7;
inline constexpr uint32_t OBJ_MEMDC = 10;
///@}

#pragma pack(push, 1)
/// A colour table entry.
struct RGBQUAD {
  /// Blue, green, red and a zero byte.
  ///@{
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  ///@}
};
static_assert(sizeof(RGBQUAD) == 4);

/// The header of a device-independent bitmap.
struct BITMAPINFOHEADER {
  /// The platform's fields in their order: record size, width, height (positive: rows bottom-up;
  /// negative: top-down), planes (1), bits per pixel, compression, image size, resolution, and the
  /// colour table's used and important entries.
  ///@{
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows bottom-up; negative: top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  ///@}
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

/// The platform's BITMAPINFO: a header and the first entry of the colour table. A paletted
/// picture passes a block with room for its whole table (BITMAPINFO256).
struct BITMAPINFO {
  /// The header and the colour table.
  ///@{
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
  ///@}
};
static_assert(sizeof(BITMAPINFO) == 44);

/// A BITMAPINFO with room for a 256-entry colour table.
struct BITMAPINFO256 {
  /// The header and the colour table.
  ///@{
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
  ///@}
  /// The block as the BITMAPINFO the calls take.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};
static_assert(sizeof(BITMAPINFO256) == 40 + 1024);

/// BITMAP as GetObject reports it. bmBits is 32 bits wide in this record: it holds the low
/// half of a DIB section's pixel address (0 for a device-dependent bitmap); use BitmapPixels
/// to reach the memory.
struct BITMAP {
  /// The platform's fields in their order: type (0), size, bytes per row, planes, bits per pixel
  /// and the pixel address's low half.
  ///@{
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 0;
  uint16_t bmBitsPixel = 0;
  uint32_t bmBits = 0;
  ///@}
};
static_assert(sizeof(BITMAP) == 24);

/// A palette entry.
struct PALETTEENTRY {
  /// Red, green, blue and the entry's flags.
  ///@{
  uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
  ///@}
};
static_assert(sizeof(PALETTEENTRY) == 4);

/// LOGPALETTE with room for 256 entries (the platform declares one; the layout of the
/// leading part is the same).
struct LOGPALETTE {
  /// Version (0x300), the number of entries in use, and the entries.
  ///@{
  uint16_t palVersion = 0x300;
  uint16_t palNumEntries = 0;
  PALETTEENTRY palPalEntry[256];
  ///@}
};
static_assert(sizeof(LOGPALETTE) == 4 + 1024);
#pragma pack(pop)

// --- device contexts -------------------------------------------------------------------
/// A memory device context; 0 or a screen/window DC makes it compatible with the screen.
/// A fresh memory DC holds the stock 1x1 monochrome bitmap. 0 on failure.
HDC CreateCompatibleDC(HDC hdc);
/// Deletes a DC; the bitmap selected into it stays alive (and becomes free to select again).
int32_t DeleteDC(HDC hdc);
/// The screen DC (hwnd 0 or the desktop window) or a window's DC (its presented picture).
/// Unknown windows give 0. Every GetDC is matched by a ReleaseDC.
HDC GetDC(HWND hwnd);
/// Releases a DC of GetDC; 0 for one it did not give.
int32_t ReleaseDC(HWND hwnd, HDC hdc);

/// A DC whose selected "bitmap" is foreign memory (a DirectDraw surface while it is locked for
/// GDI). The memory must outlive the DC. Colour formats only (RGB565, ARGB1555, ARGB4444,
/// XRGB8888, ARGB8888, BGR24, PAL8); writes are converted to the view's format, alpha bits 0.
/// 0 for a view without memory or of a non-colour format.
HDC CreateDCOverPixels(const PixelView& view);
/// Deletes a DC of CreateDCOverPixels.
void DeleteDCOverPixels(HDC hdc);

/// Selects a bitmap into a memory DC and returns the one it held (0 on failure: not a memory
/// DC, not a bitmap, or the bitmap is selected into another DC).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
/// The bitmap selected into a DC (type OBJ_BITMAP), 0 otherwise.
HGDIOBJ GetCurrentObject(HDC hdc, uint32_t type);
/// Deletes a bitmap or palette. A bitmap selected into a DC is not deleted (result 0);
/// stock objects are left alone (result nonzero).
int32_t DeleteObject(HGDIOBJ obj);
/// OBJ_DC, OBJ_MEMDC, OBJ_BITMAP or OBJ_PAL; 0 for anything else.
uint32_t GetObjectType(HGDIOBJ obj);
/// Bitmaps: writes up to 24 bytes of BITMAP; palettes: the 16-bit entry count. Returns the
/// bytes written, 0 for anything else.
int32_t GetObject(HGDIOBJ obj, int32_t cb, void* out);

// --- bitmaps ---------------------------------------------------------------------------
/// A bitmap in the DC's format (the screen's for a screen DC or a memory DC holding its stock
/// bitmap; the selected bitmap's format otherwise). Contents 0. 0 for sizes <= 0 or too big.
HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height);
/// A device-dependent bitmap of 16 (565), 24 or 32 bits per pixel; bits (when given) are
/// rows top-down, each padded to an even number of bytes, copied as they stand.
HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitCount, const void* bits);
/// A DIB section: 8 (colour table), 16 (555), 24 or 32 bits, BI_RGB, rows bottom-up. Pixel
/// memory is zero-filled and its address stored in *bits. 0 (and *bits null) for sizes <= 0,
/// other layouts or memory that cannot be had.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, uint32_t usage, void** bits, int32_t hSection,
                         uint32_t offset);
/// A device-dependent bitmap compatible with hdc, hdr's size; with CBM_INIT the DIB bits
/// described by bmi (1, 4, 8 bits with colour table, 16 (555), 24, 32; either row order)
/// are converted into it.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* hdr, uint32_t init, const void* bits,
                       const BITMAPINFO* bmi, uint32_t usage);
/// The pixel memory of a bitmap as a top-down view (DIB sections and device-dependent bitmaps
/// alike). False for anything that is not a live bitmap.
bool BitmapPixels(HBITMAP hbm, PixelView& view);

/// Palettes.
///@{
HPALETTE CreatePalette(const LOGPALETTE* lp);
uint32_t GetPaletteEntries(HPALETTE hpal, uint32_t start, uint32_t count, PALETTEENTRY* out);
///@}

// --- drawing ---------------------------------------------------------------------------
/// Copies (rop) a rectangle; clipped to both pictures; a source DC 0 draws nothing and is
/// not an error (result 0). Raster operations are the ternary ones with a white brush.
int32_t BitBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
               uint32_t rop);
/// As BitBlt, scaled with nearest sampling; negative extents mirror.
int32_t StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, uint32_t rop);
/// Draws DIB bits (1, 4, 8 with colour table, 16 (555), 24, 32; either row order) scaled into
/// a DC. Returns the number of source rows drawn, 0 on failure.
int32_t StretchDIBits(HDC hdc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight, int32_t xSrc,
                      int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits, const BITMAPINFO* bmi,
                      uint32_t usage, uint32_t rop);
/// CLR_INVALID outside the picture.
COLORREF GetPixel(HDC hdc, int32_t x, int32_t y);
/// Returns the colour stored (after conversion); outside the picture nothing happens and the
/// result is CLR_INVALID.
COLORREF SetPixel(HDC hdc, int32_t x, int32_t y, COLORREF color);

// --- the stand-in's own services ----------------------------------------------------------
/// The format of bitmaps compatible with the screen (from the virtual desktop's depth).
PixelFormat ScreenFormat();
/// Live objects of the calling thread (DCs, bitmaps, palettes; stock objects excluded).
int32_t GdiObjectCount();

/// Fault injection for tests: each counter > 0 makes the next call of that kind fail and is
/// decremented.
struct GdiFaults {
  /// One counter per call: CreateCompatibleDC, CreateDIBSection, CreateCompatibleBitmap,
  /// CreateDIBitmap and GetDC.
  ///@{
  int32_t createCompatibleDC = 0;
  int32_t createDIBSection = 0;
  int32_t createCompatibleBitmap = 0;
  int32_t createDIBitmap = 0;
  int32_t getDC = 0;
  ///@}
};
/// The counters of the calling thread.
GdiFaults& TheGdiFaults();

}  // namespace korva::win
#pragma GCC visibility pop
