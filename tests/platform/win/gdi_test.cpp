/*
 * Checks the GDI calls against pictures held in memory: bitmaps, device contexts, blits, palettes
 * and the desktop's own pixels. A typical test selects a bitmap into a memory DC, draws, and reads
 * the result back through GetPixel or straight from the bytes. The desktop, its colour depth and
 * the injected faults are global, so the fixture resets them around the tests. Cleanup has an
 * order: a DC goes before the bitmap selected into it, and the leak check comes after the last
 * object is freed.
 */
#include "platform/win/Gdi.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/runtime/Numeric.hpp"
#include "platform/win/Desktop.hpp"

using namespace korva;
using namespace korva::win;

// These structures must keep the Win32 byte layout. biBitCount lies at 14, after three 4-byte
// fields and one 2-byte field.
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14 && offsetof(BITMAPINFOHEADER, biSizeImage) == 20 &&
              offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
// bmBits at offset 20 is a 4-byte field even on a 64-bit host, which gives the 24-byte size that
// GetObject reports below.
static_assert(offsetof(BITMAP, bmWidthBytes) == 12 && offsetof(BITMAP, bmBitsPixel) == 18 &&
              offsetof(BITMAP, bmBits) == 20);
// The colour table follows the 40-byte header directly, and palette entries follow two 16-bit
// fields.
static_assert(offsetof(BITMAPINFO, bmiColors) == 40 && offsetof(LOGPALETTE, palPalEntry) == 4);
// RGBQUAD puts blue first, the reverse of a COLORREF, whose lowest byte is red.
static_assert(offsetof(RGBQUAD, rgbBlue) == 0 && offsetof(RGBQUAD, rgbRed) == 2);

namespace {

// Keeps the object count from the start of each test, so a leak check measures only what that test
// made and is independent of earlier ones.
class Gdi : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDesktop().Reset();
    // Counted after the reset, so objects the reset itself drops or makes do not show up as a
    // difference.
    objects_ = GdiObjectCount();
  }
  void TearDown() override {
    TheDesktop().Reset();
    // Faults are counters shared by the whole program. One left over would fail a call in a later
    // test.
    TheGdiFaults() = GdiFaults{};
  }
  // Every test gives back what it made.
  void ExpectNoLeak() { EXPECT_EQ(GdiObjectCount(), objects_); }

  // Describes an uncompressed 24-bit picture. A positive h means bottom-up rows, and the fields
  // not set here stay at the value initialisation gives them.
  static BITMAPINFO Info24(int32_t w, int32_t h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biBitCount = 24;
    return bmi;
  }
  // A memory DC holding a new 24-bit DIB section of w x h.
  static HDC DibDC(int32_t w, int32_t h, HBITMAP& bmp, uint8_t** bits = nullptr) {
    BITMAPINFO bmi = Info24(w, h);
    void* p = nullptr;
    bmp = CreateDIBSection(0, &bmi, DIB_RGB_COLORS, &p, 0, 0);
    if (bits) *bits = static_cast<uint8_t*>(p);
    HDC dc = CreateCompatibleDC(0);
    // The stock bitmap handed back is dropped, because Free deletes the DC instead of restoring
    // it.
    SelectObject(dc, bmp);
    return dc;
  }
  // The DC has to go first: DeleteObject refuses a bitmap that is still selected, and the bitmap
  // would leak.
  static void Free(HDC dc, HBITMAP bmp) {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  int32_t objects_ = 0;
};

TEST_F(Gdi, FreshMemoryDCHoldsTheStockMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(0);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);  // a stock-holding DC makes screen bitmaps
  HGDIOBJ stock = SelectObject(dc, bmp);
  BITMAP bm;
  // For a bitmap the result is the number of bytes written, here the whole 24-byte BITMAP.
  ASSERT_EQ(GetObject(stock, sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(dc, stock), bmp);
  EXPECT_EQ(DeleteObject(stock), 1);  // stock objects survive deletion
  EXPECT_EQ(GetObjectType(stock), OBJ_BITMAP);
  Free(dc, bmp);
  // A handle that names no DC cannot serve as the model for a new one.
  EXPECT_EQ(CreateCompatibleDC(0x7FFFFFF0), 0);
  ExpectNoLeak();
}

TEST_F(Gdi, SelectedBitmapIsNeitherSharedNorDeleted) {
  HBITMAP bmp = CreateCompatibleBitmap(0, 2, 2);
  HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
  HGDIOBJ stockA = SelectObject(a, bmp);
  EXPECT_NE(stockA, 0);
  EXPECT_EQ(SelectObject(b, bmp), 0);   // already selected elsewhere
  EXPECT_EQ(DeleteObject(bmp), 0);      // still selected: not deleted
  EXPECT_EQ(GetObjectType(bmp), OBJ_BITMAP);
  DeleteDC(a);                          // a deleted DC lets its bitmap go
  EXPECT_NE(SelectObject(b, bmp), 0);
  // A stock bitmap may go into a DC other than the one it came from. Selecting it here releases
  // bmp, so the next deletion succeeds.
  SelectObject(b, stockA);
  EXPECT_EQ(DeleteObject(bmp), 1);
  EXPECT_EQ(GetObjectType(bmp), 0u);
  EXPECT_EQ(DeleteObject(bmp), 0);      // handles are not reused
  EXPECT_EQ(SelectObject(b, 0x12345678), 0);
  DeleteDC(b);
  ExpectNoLeak();
}

TEST_F(Gdi, DibSectionIsZeroFilledBottomUpMemory) {
  HBITMAP bmp;
  uint8_t* bits = nullptr;
  HDC dc = DibDC(3, 2, bmp, &bits);
  ASSERT_NE(bmp, 0);
  ASSERT_NE(bits, nullptr);
  // Three 24-bit pixels take 9 bytes, padded to 12 per row, so two rows make 24 bytes.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bits[i], 0) << i;
  BITMAP bm;
  GetObject(bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  // The field holds only the low 32 bits of the address, so on a 64-bit host it cannot be turned
  // back into a pointer.
  EXPECT_EQ(bm.bmBits, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bits)));
  // Device row 1 is the bottom row, memory row 0; blue comes first in memory.
  SetPixel(dc, 2, 1, rt::RGB(10, 20, 30));
  // Pixel 2 of memory row 0 starts at byte 2 * 3 = 6.
  EXPECT_EQ(bits[6], 30);
  EXPECT_EQ(bits[7], 20);
  EXPECT_EQ(bits[8], 10);
  bits[12 + 0] = 0xAA;  // memory row 1, pixel 0 = device (0, 0)
  // The byte written was blue, which is the high byte of a COLORREF, hence 0xAA0000.
  EXPECT_EQ(GetPixel(dc, 0, 0), 0xAA0000);
  Free(dc, bmp);
  ExpectNoLeak();
}

TEST_F(Gdi, DibSectionRefusesSizesAndLayoutsItCannotMake) {
  // Each case breaks one rule: empty or negative sides, too many pixels, an unsupported depth,
  // compressed data, and a width whose row size in bytes does not fit 32 bits. A negative height
  // is refused here although CreateDIBitmap accepts it.
  struct Case {
    int32_t w, h;
    uint16_t bpp;
    uint32_t compression;
  } cases[] = {{0, 4, 24, BI_RGB},     {4, 0, 24, BI_RGB},  {-3, 4, 24, BI_RGB},     {4, -4, 24, BI_RGB},
               {40000, 40000, 24, BI_RGB}, {4, 4, 7, BI_RGB}, {4, 4, 8, BI_RLE8}, {INT32_MAX, 2, 24, BI_RGB}};
  for (const Case& c : cases) {
    BITMAPINFO bmi = Info24(c.w, c.h);
    bmi.bmiHeader.biBitCount = c.bpp;
    bmi.bmiHeader.biCompression = c.compression;
    // Starts non-null, so the check below proves that a failed call clears the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(0, &bmi, DIB_RGB_COLORS, &bits, 0, 0), 0) << c.w << "x" << c.h << "x" << c.bpp;
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_EQ(CreateDIBSection(0, nullptr, DIB_RGB_COLORS, nullptr, 0, 0), 0);
  EXPECT_EQ(CreateCompatibleBitmap(0, 0, 5), 0);
  EXPECT_EQ(CreateCompatibleBitmap(0, 30000, 30000), 0);
  ExpectNoLeak();
}

TEST_F(Gdi, GetObjectOnOtherThingsWritesNoSize) {
  BITMAP bm;
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(GetObject(dc, sizeof bm, &bm), 0);
  EXPECT_EQ(GetObject(0, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 0);
  EXPECT_EQ(bm.bmHeight, 0);
  LOGPALETTE lp;
  lp.palNumEntries = 3;
  HPALETTE pal = CreatePalette(&lp);
  ASSERT_NE(pal, 0);
  // A palette answers with its 16-bit entry count, so only 2 bytes are written and the width
  // behind them stays as it was.
  EXPECT_EQ(GetObject(pal, sizeof bm, &bm), 2);
  EXPECT_EQ(bm.bmType, 3);  // the palette's entry count lands in the first 16 bits
  EXPECT_EQ(bm.bmWidth, 0);
  DeleteObject(pal);
  DeleteDC(dc);
  ExpectNoLeak();
}

TEST_F(Gdi, CompatibleBitmapsFollowTheDesktopDepth) {
  // Rows of these bitmaps are padded to 2 bytes, not to 4 as in a DIB: three 24-bit pixels take 9
  // bytes and become 10. Colours lose their low bits: at 15 bits green 130 keeps 130 >> 3 = 16,
  // which expands to 16 << 3 | 16 >> 2 = 132, and blue 7 becomes 0.
  struct Case {
    int32_t depth;
    uint16_t bitsPixel;
    int32_t widthBytes;  // of a 3-pixel row
    COLORREF stored;     // RGB(255, 130, 7) after a round trip
  } cases[] = {{32, 32, 12, rt::RGB(255, 130, 7)},
               {24, 24, 10, rt::RGB(255, 130, 7)},
               {16, 16, 6, rt::RGB(255, 130, 0)},
               {15, 16, 6, rt::RGB(255, 132, 0)},
               {8, 8, 4, rt::RGB(255, 145, 0)}};
  for (const Case& c : cases) {
    TheDesktop().SetMode(640, 480, c.depth);
    HDC screen = GetDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(0, screen);
    BITMAP bm;
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel) << c.depth;
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.depth;
    // A bitmap that is not a DIB section offers no address for its pixels.
    EXPECT_EQ(bm.bmBits, 0u) << c.depth;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 2, 1), 0) << "new bitmaps start black";
    // SetPixel returns the colour as stored, not the one asked for.
    EXPECT_EQ(SetPixel(dc, 2, 1, rt::RGB(255, 130, 7)), c.stored) << c.depth;
    EXPECT_EQ(GetPixel(dc, 2, 1), c.stored) << c.depth;
    SelectObject(dc, old);
    Free(dc, bmp);
  }
  ExpectNoLeak();
}

TEST_F(Gdi, PixelsOutsideThePictureAreInvalidAndUntouched) {
  HBITMAP bmp;
  uint8_t* bits;
  HDC dc = DibDC(2, 2, bmp, &bits);
  // One step beyond each edge of the 2 x 2 picture, then the extreme coordinates, where careless
  // offset arithmetic would overflow.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
    EXPECT_EQ(GetPixel(dc, x, y), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, x, y, 0xFFFFFF), CLR_INVALID);
  }
  // Two rows of 6 bytes, each padded to 8.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i], 0);
  EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(0, 0, 0, 0), CLR_INVALID);
  Free(dc, bmp);
}

TEST_F(Gdi, BitBltConvertsAndClipsToBothPictures) {
  // Source: 4x4 DIB, pixel (x, y) = RGB(x * 60, y * 60, 200).
  HBITMAP sb;
  HDC src = DibDC(4, 4, sb);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(src, x, y, rt::RGB(x * 60, y * 60, 200));
  // Destination: a 3x3 bitmap of a 16-bit desktop, prefilled with white.
  TheDesktop().SetMode(640, 480, 16);
  // Made after the mode change, so it takes the 16-bit depth, while the source remains 24-bit and
  // the blit has to convert.
  HBITMAP db = CreateCompatibleBitmap(0, 3, 3);
  HDC dst = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dst, db);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(dst, x, y, 0xFFFFFF);
  // Dest at (-1, 1) from source (2, 0), 4x4: only source columns 3.. and dest inside remain.
  EXPECT_EQ(BitBlt(dst, -1, 1, 4, 4, src, 2, 0, SRCCOPY), 1);
  // The colour after a trip through 16 bits: the top 5, 6 and 5 bits are kept and the highest are
  // repeated below them. Red 180 becomes 176 | 5 = 181 and blue 200 becomes 200 | 6 = 206.
  auto q = [](int r, int g, int b) { return rt::RGB((r & 0xF8) | r >> 5, (g & 0xFC) | g >> 6, (b & 0xF8) | b >> 5); };
  // Destination x = 0 is one step into the rectangle that starts at -1, so it reads source x = 2 +
  // 1 = 3.
  EXPECT_EQ(GetPixel(dst, 0, 1), q(180, 0, 200));  // source (3, 0)
  EXPECT_EQ(GetPixel(dst, 0, 2), q(180, 60, 200));  // source (3, 1)
  EXPECT_EQ(GetPixel(dst, 1, 1), 0xFFFFFF);          // source (4, 0) lies outside
  EXPECT_EQ(GetPixel(dst, 0, 0), 0xFFFFFF);          // above the destination rectangle
  // A source DC 0 draws nothing and is no error.
  EXPECT_EQ(BitBlt(dst, 0, 0, 3, 3, 0, 0, 0, SRCCOPY), 0);
  EXPECT_EQ(GetPixel(dst, 2, 2), 0xFFFFFF);
  // Operations without a source need none.
  EXPECT_EQ(BitBlt(dst, 2, 2, 1, 1, 0, 0, 0, BLACKNESS), 1);
  EXPECT_EQ(GetPixel(dst, 2, 2), 0);
  SelectObject(dst, old);
  Free(dst, db);
  Free(src, sb);
  ExpectNoLeak();
}

TEST_F(Gdi, RasterOperationsCombineSourceAndDestination) {
  HBITMAP sb, db;
  HDC src = DibDC(1, 1, sb), dst = DibDC(1, 1, db);
  SetPixel(src, 0, 0, 0x0F0F0F);
  // Every byte of the source is 0x0F and of the destination 0x3C, so one byte tells the whole
  // result: OR gives 0x3F, AND 0x0C, XOR 0x33.
  struct Case {
    uint32_t rop;
    COLORREF expect;
  } cases[] = {{SRCCOPY, 0x0F0F0F}, {SRCPAINT, 0x3F3F3F}, {SRCAND, 0x0F0F0F & 0x3C3C3C},
               {SRCINVERT, 0x333333}, {NOTSRCCOPY, 0xF0F0F0}, {DSTINVERT, 0xC3C3C3}, {WHITENESS, 0xFFFFFF}};
  for (const Case& c : cases) {
    // Set anew for each operation, since the one before has overwritten it.
    SetPixel(dst, 0, 0, 0x3C3C3C);
    BitBlt(dst, 0, 0, 1, 1, src, 0, 0, c.rop);
    EXPECT_EQ(GetPixel(dst, 0, 0), c.expect) << std::hex << c.rop;
  }
  Free(src, sb);
  Free(dst, db);
}

TEST_F(Gdi, BlitWithinOnePictureReadsTheOriginalPixels) {
  HBITMAP b;
  HDC dc = DibDC(4, 1, b);
  for (int x = 0; x < 4; ++x) SetPixel(dc, x, 0, x + 1);
  // The copy overlaps itself: 1 2 3 4 must become 1 1 2 3. Copying pixel by pixel from the left
  // without care would spread the first pixel and give 1 1 1 1.
  BitBlt(dc, 1, 0, 3, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), 1);
  EXPECT_EQ(GetPixel(dc, 1, 0), 1);
  EXPECT_EQ(GetPixel(dc, 2, 0), 2);
  EXPECT_EQ(GetPixel(dc, 3, 0), 3);
  Free(dc, b);
}

TEST_F(Gdi, StretchBltSamplesNearestAndMirrors) {
  HBITMAP sb, db;
  HDC src = DibDC(2, 2, sb), dst = DibDC(4, 4, db);
  SetPixel(src, 0, 0, 1);
  SetPixel(src, 1, 0, 2);
  SetPixel(src, 0, 1, 3);
  SetPixel(src, 1, 1, 4);
  // Doubling both sides turns each source pixel into a 2 x 2 block.
  StretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY);
  const COLORREF up[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dst, x, y), up[y][x]) << x << "," << y;
  // Mirrored left to right at the same size, then shrunk to one pixel (the centre sample).
  StretchBlt(dst, 3, 0, -4, 1, dst, 0, 0, 4, 1, SRCCOPY);
  // The width of -4 starting at x = 3 covers columns 3 down to 0, so the row 1 1 2 2 turns into 2
  // 2 1 1.
  EXPECT_EQ(GetPixel(dst, 0, 0), 2);
  EXPECT_EQ(GetPixel(dst, 3, 0), 1);
  StretchBlt(dst, 0, 3, 1, 1, dst, 0, 0, 4, 4, SRCCOPY);
  // The centre of the 4 x 4 source is pixel (2, 2), which holds 4.
  EXPECT_EQ(GetPixel(dst, 0, 3), 4);
  Free(src, sb);
  Free(dst, db);
}

TEST_F(Gdi, DCOverForeignPixelsWritesItsFormatWithAlphaZero) {
  HBITMAP sb;
  HDC src = DibDC(2, 1, sb);
  SetPixel(src, 0, 0, rt::RGB(255, 255, 255));
  SetPixel(src, 1, 0, rt::RGB(0x88, 0x44, 0x22));
  // Alpha bits are written as zero, so white is 0x7FFF in ARGB1555 and 0x0FFF in ARGB4444. The
  // other colour keeps the top bits of each channel: in ARGB4444, 0x88, 0x44 and 0x22 become
  // 0x0842.
  struct Case {
    PixelFormat f;
    uint32_t white, other;  // raw values after the blit
  } cases[] = {{PixelFormat::RGB565, 0xFFFF, (0x88 >> 3) << 11 | (0x44 >> 2) << 5 | (0x22 >> 3)},
               {PixelFormat::ARGB1555, 0x7FFF, (0x88 >> 3) << 10 | (0x44 >> 3) << 5 | (0x22 >> 3)},
               {PixelFormat::ARGB4444, 0x0FFF, 0x0842},
               {PixelFormat::ARGB8888, 0x00FFFFFF, 0x00884422},
               {PixelFormat::XRGB8888, 0x00FFFFFF, 0x00884422},
               {PixelFormat::BGR24, 0xFFFFFF, 0x884422}};
  for (const Case& c : cases) {
    // Bottom-up memory (negative pitch), as surfaces may present it.
    const int bpp = BytesPerPixel(c.f), pitch = 16;
    // The 0xEE filler makes any byte written outside the blit show up.
    std::vector<uint8_t> mem(2 * pitch, 0xEE);
    // The view starts at the second memory row and steps backwards, so device row 1 is the first
    // 16 bytes of mem.
    PixelView v{mem.data() + pitch, 2, 2, -pitch, c.f, nullptr};
    HDC dc = CreateDCOverPixels(v);
    ASSERT_NE(dc, 0);
    BitBlt(dc, 0, 1, 2, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(v.Raw(0, 1), c.white) << int(c.f);
    EXPECT_EQ(v.Raw(1, 1), c.other) << int(c.f);
    EXPECT_EQ(mem[pitch + 0], 0xEE) << "device row 0 lies in the second memory row";
    EXPECT_EQ(mem[2 * bpp], 0xEE) << "nothing past the blit";
    EXPECT_EQ(GetPixel(dc, 0, 1), 0xFFFFFF);
    // These DCs have their own release call. The pixels stay with the caller, here the vector.
    DeleteDCOverPixels(dc);
  }
  // Paletted memory takes the nearest entry.
  uint32_t pal[256] = {};
  pal[7] = 0x880000;
  pal[9] = 0x00FF00;
  uint8_t idx[2] = {0, 0};
  HDC p8 = CreateDCOverPixels(PixelView{idx, 2, 1, 2, PixelFormat::PAL8, pal});
  SetPixel(p8, 0, 0, rt::RGB(0x80, 0, 0));
  SetPixel(p8, 1, 0, rt::RGB(0, 0xF0, 0x10));
  EXPECT_EQ(idx[0], 7);
  EXPECT_EQ(idx[1], 9);
  // Reading gives the colour of the palette entry, not the one that was asked for.
  EXPECT_EQ(GetPixel(p8, 1, 0), rt::RGB(0, 255, 0));
  // The palette changes between calls (a surface's palette set anew): the colour matched
  // last is matched against the new entries.
  SetPixel(p8, 0, 0, rt::RGB(0x80, 0, 0));
  pal[7] = 0;
  pal[200] = 0x800000;
  // The same colour as in the call before. A remembered match would still answer 7, but entry 7 is
  // black now and entry 200 fits exactly.
  SetPixel(p8, 0, 0, rt::RGB(0x80, 0, 0));
  EXPECT_EQ(idx[0], 200);
  DeleteDCOverPixels(p8);
  // Views that cannot be drawn on.
  uint8_t m[64];
  // Refused in turn: no memory, a depth format, a pitch of 8 where four 4-byte pixels need 16, and
  // an empty width.
  EXPECT_EQ(CreateDCOverPixels(PixelView{nullptr, 2, 2, 8, PixelFormat::XRGB8888, nullptr}), 0);
  EXPECT_EQ(CreateDCOverPixels(PixelView{m, 2, 2, 8, PixelFormat::Z16, nullptr}), 0);
  EXPECT_EQ(CreateDCOverPixels(PixelView{m, 4, 2, 8, PixelFormat::XRGB8888, nullptr}), 0);  // pitch too short
  EXPECT_EQ(CreateDCOverPixels(PixelView{m, 0, 2, 8, PixelFormat::XRGB8888, nullptr}), 0);
  Free(src, sb);
  ExpectNoLeak();
}

TEST_F(Gdi, CreateDIBitmapConvertsTopDownAndPalettedBits) {
  // 32-bit top-down, 2x2.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = 2;
  // A negative height means top-down rows, so px[0] is the top left pixel.
  bmi.bmiHeader.biHeight = -2;
  bmi.bmiHeader.biBitCount = 32;
  const uint32_t px[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  HDC screen = GetDC(0);
  HBITMAP a = CreateDIBitmap(screen, &bmi.bmiHeader, CBM_INIT, px, &bmi, DIB_RGB_COLORS);
  ASSERT_NE(a, 0);
  PixelView v;
  ASSERT_TRUE(BitmapPixels(a, v));
  EXPECT_EQ(v.format, PixelFormat::XRGB8888);
  // The unused top byte is 0 in the input, yet the view reports such pixels as opaque.
  EXPECT_EQ(v.ARGB(0, 0), 0xFF112233u);
  EXPECT_EQ(v.ARGB(1, 1), 0xFFAABBCCu);
  // 8-bit bottom-up with a colour table: 3 pixels per row, rows padded to 4 bytes.
  BITMAPINFO256 b8{};
  b8.bmiHeader.biWidth = 3;
  b8.bmiHeader.biHeight = 2;
  b8.bmiHeader.biBitCount = 8;
  b8.bmiColors[1] = RGBQUAD{0x10, 0x20, 0x30, 0};
  b8.bmiColors[200] = RGBQUAD{0xFF, 0x00, 0x80, 0};
  // The fourth byte of each row is padding and must not appear as a pixel.
  const uint8_t idx[8] = {1, 200, 1, 0, 200, 200, 1, 0};
  HBITMAP b = CreateDIBitmap(screen, &b8.bmiHeader, CBM_INIT, idx, b8.Info(), DIB_RGB_COLORS);
  ASSERT_TRUE(BitmapPixels(b, v));
  EXPECT_EQ(v.ARGB(0, 1), 0xFF302010u);  // memory row 0 is the bottom row
  // Entry 200 is given in the order blue, green, red, so its red is 0x80 and its blue 0xFF.
  EXPECT_EQ(v.ARGB(1, 1), 0xFF8000FFu);
  EXPECT_EQ(v.ARGB(2, 0), 0xFF302010u);
  // Without CBM_INIT the bits are not read.
  HBITMAP c = CreateDIBitmap(screen, &b8.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
  EXPECT_NE(c, 0);
  ReleaseDC(0, screen);
  for (HBITMAP h : {a, b, c}) DeleteObject(h);
  ExpectNoLeak();
}

TEST_F(Gdi, StretchDIBitsDrawsEitherRowOrderAndColourTables) {
  HBITMAP db;
  HDC dst = DibDC(4, 2, db);
  BITMAPINFO256 bmi{};
  bmi.bmiHeader.biWidth = 2;
  bmi.bmiHeader.biHeight = 2;  // bottom-up
  bmi.bmiHeader.biBitCount = 24;
  const uint8_t bgr[16] = {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0};  // bottom row 1 2, top row 3 4
  // The result is the number of source rows, and 0 when there are no bits to draw.
  EXPECT_EQ(StretchDIBits(dst, 0, 0, 2, 2, 0, 0, 2, 2, bgr, bmi.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dst, 0, 0), 0x030000);
  EXPECT_EQ(GetPixel(dst, 1, 1), 0x020000);
  bmi.bmiHeader.biHeight = -2;  // the same bytes top-down
  bmi.bmiHeader.biBitCount = 8;
  bmi.bmiColors[1] = RGBQUAD{0, 0, 0xFF, 0};
  bmi.bmiColors[2] = RGBQUAD{0, 0xFF, 0, 0};
  const uint8_t idx[8] = {1, 2, 0, 0, 2, 1, 0, 0};
  StretchDIBits(dst, 2, 0, 2, 2, 0, 0, 2, 2, idx, bmi.Info(), DIB_RGB_COLORS, SRCCOPY);
  // Top-down, so the first index row 1 2 is the upper one: entry 1 is red and entry 2 green.
  EXPECT_EQ(GetPixel(dst, 2, 0), 0x0000FF);
  EXPECT_EQ(GetPixel(dst, 3, 0), 0x00FF00);
  EXPECT_EQ(GetPixel(dst, 3, 1), 0x0000FF);
  EXPECT_EQ(StretchDIBits(dst, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, bmi.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
  Free(dst, db);
}

TEST_F(Gdi, ScreenAndWindowDCsDrawIntoTheDesktop) {
  TheDesktop().SetMode(8, 4, 32);
  HDC screen = GetDC(GetDesktopWindow());
  ASSERT_NE(screen, 0);
  EXPECT_EQ(GetObjectType(screen), OBJ_DC);
  SetPixel(screen, 3, 2, rt::RGB(1, 2, 3));
  // The screen is stored row by row, 8 pixels wide, as opaque ARGB with red above blue, unlike a
  // COLORREF.
  EXPECT_EQ(TheDesktop().Screen()[2 * 8 + 3], 0xFF010203u);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(GetPixel(screen, 3, 2), CLR_INVALID);  // released
  HWND w = TheDesktop().CreateWindow(0, 0, 2, 2);
  Window* win = TheDesktop().FindWindow(w);
  // The window's picture needs a size and a matching pixel buffer before a DC can draw into it.
  // Pixel (1, 1) is then index 1 * 2 + 1 = 3.
  win->pictureWidth = win->pictureHeight = 2;
  win->picture.assign(4, 0xFF000000u);
  HDC wdc = GetDC(w);
  SetPixel(wdc, 1, 1, 0xFF);
  EXPECT_EQ(win->picture[3], 0xFFFF0000u);
  ReleaseDC(w, wdc);
  EXPECT_EQ(GetDC(0x7FFF0000), 0);
  ExpectNoLeak();
}

TEST_F(Gdi, InjectedFaultsFailTheNextCalls) {
  // The number says how many of the coming calls fail. Each failure uses one up, so the second
  // call works again.
  TheGdiFaults().createCompatibleDC = 1;
  EXPECT_EQ(CreateCompatibleDC(0), 0);
  HDC dc = CreateCompatibleDC(0);
  EXPECT_NE(dc, 0);
  DeleteDC(dc);
  TheGdiFaults().getDC = 2;
  EXPECT_EQ(GetDC(0), 0);
  EXPECT_EQ(GetDC(0), 0);
  TheGdiFaults() = GdiFaults{};
  TheGdiFaults().createDIBSection = 1;
  BITMAPINFO bmi = Info24(2, 2);
  // The description is valid, so only the injected fault can make this call fail.
  EXPECT_EQ(CreateDIBSection(0, &bmi, DIB_RGB_COLORS, nullptr, 0, 0), 0);
  ExpectNoLeak();
}

TEST_F(Gdi, PalettesKeepTheirEntries) {
  LOGPALETTE lp;
  lp.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), 7, 0};
  HPALETTE pal = CreatePalette(&lp);
  PALETTEENTRY e[2];
  // Five entries are asked for from 254 on, but only 254 and 255 exist. The array has room for
  // two, so the count must be cut to what the palette holds.
  EXPECT_EQ(GetPaletteEntries(pal, 254, 5, e), 2u);
  EXPECT_EQ(e[0].peRed, 254);
  EXPECT_EQ(e[1].peGreen, 0);
  lp.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&lp), 0);
  // Back to the accepted version, so the refusal below can only come from the entry count of zero.
  lp.palVersion = 0x300;
  lp.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(&lp), 0);
  EXPECT_EQ(DeleteObject(pal), 1);
  ExpectNoLeak();
}

}  // namespace
