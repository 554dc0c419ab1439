/*
 * Emulates GDI device contexts, bitmaps and palettes in plain memory. Handles are numbers looked
 * up in the table that TheGdiTable returns, which owns the objects. A drawing call resolves its
 * device context into a Target, a view of the pixels good for that call; the blit calls then go
 * through Blit, which reads colours as ARGB, applies the raster operation and writes through
 * Store. A bitmap selected into a memory context cannot be deleted until it is deselected or that
 * context is deleted. Failures show in return values such as 0 or CLR_INVALID, and fault counters
 * can force them in some of the creating calls.
 */
#include "platform/win/Gdi.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/win/Desktop.hpp"
#include "platform/win/GdiTable.hpp"

namespace korva::win {

namespace {

// Largest pixel memory one bitmap may take.
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 30;
// Also keeps strides within int32_t: a single row of 2^28 pixels at 32 bits takes 2^30 bytes.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;

// One counter serves contexts, bitmaps and palettes, so a number names one kind of object;
// GetObjectType and DeleteObject rely on that when they try one map after another. It is atomic so
// that threads creating objects at once draw different numbers.
std::atomic<int32_t> g_nextHandle{0x00010000};

int32_t NewHandle() { return g_nextHandle.fetch_add(4); }

GdiTable& T() { return TheGdiTable(); }
GdiFaults& Faults() { return TheGdiFaults(); }

// A counter set to 3 makes the next three calls that consult it fail; each failure uses one up,
// and zero or less injects nothing.
bool Inject(int32_t& counter) {
  if (counter > 0) {
    --counter;
    return true;
  }
  return false;
}

BitmapObj* FindBitmap(HGDIOBJ h) {
  auto& t = T();
  auto it = t.bitmaps.find(h);
  return it == t.bitmaps.end() ? nullptr : it->second.get();
}

DCObj* FindDC(HDC h) {
  auto& t = T();
  auto it = t.dcs.find(h);
  return it == t.dcs.end() ? nullptr : &it->second;
}

// Made at first use and shared by the memory contexts of the table. Its stock flag exempts it from
// the rule of one context per bitmap, from drawing and from deletion.
HBITMAP StockBitmap() {
  auto& t = T();
  if (t.stockBitmap == 0) {
    auto b = std::make_unique<BitmapObj>();
    b->width = 1;
    b->height = 1;
    b->format = PixelFormat::XRGB8888;
    // GetObject reports this depth of 1, while the four bytes of memory are read as one XRGB8888
    // pixel.
    b->bitsPixel = 1;
    b->stride = 4;
    b->stock = true;
    b->mem.reset(new uint8_t[4]());
    t.stockBitmap = NewHandle();
    t.bitmaps.emplace(t.stockBitmap, std::move(b));
  }
  return t.stockBitmap;
}

// The palette of 8-bit screen bitmaps: 3 bits red, 3 green, 2 blue.
std::array<uint32_t, 256> Palette332() {
  std::array<uint32_t, 256> p{};
  for (uint32_t i = 0; i < 256; ++i) {
    // Scales each field to 0..255. Index 0x49 has red 2, green 2 and blue 1, which gives 72, 72
    // and 85, or 0x484855.
    uint32_t r = ((i >> 5) & 7) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
    p[i] = (r << 16) | (g << 8) | b;
  }
  return p;
}

int32_t BitsOf(PixelFormat f) {
  switch (f) {
    case PixelFormat::ARGB1555: return 16;
    default: return BytesPerPixel(f) * 8;
  }
}

// What a DC draws on, resolved at each call (window pictures and the screen may be resized).
struct Target {
  PixelView view;
  bool writable = true;
  bool opaque = false;  // screen and window pictures keep alpha 0xFF
  // Last colour matched into a paletted view. It lives for one call only: a palette may
  // change between calls, and freed palette memory may come back holding other colours.
  mutable bool memo = false;
  mutable uint32_t memoRgb = 0, memoIdx = 0;
};

// Fills t with a view of the pixels the context stands for now; false for an unknown handle or
// when there is no picture to draw on. The view holds a raw pointer, so it must not outlive the
// call. Owed rows are written in before the pointer is taken, so drawing lands on top of the
// latest present.
bool Resolve(HDC hdc, Target& t) {
  DCObj* dc = FindDC(hdc);
  if (!dc) return false;
  switch (dc->kind) {
    case DCKind::Memory: {
      BitmapObj* b = FindBitmap(dc->selected);
      if (!b) return false;
      t.view = b->View();
      // The stock bitmap can be read but not drawn on: Blit then does nothing, so StretchBlt still
      // returns 1, while SetPixel returns CLR_INVALID.
      t.writable = !b->stock;
      return true;
    }
    case DCKind::Pixels: t.view = dc->foreign; return true;
    case DCKind::Screen: {
      Desktop& d = TheDesktop();
      auto& s = d.Screen();
      // Screen() hands out the vector itself, so its size may differ from the mode; a mismatch is
      // refused, since the view would otherwise reach past the pixels.
      if (d.Width() <= 0 || d.Height() <= 0 || s.size() != static_cast<size_t>(d.Width()) * d.Height()) return false;
      t.view = PixelView{reinterpret_cast<uint8_t*>(s.data()), d.Width(), d.Height(), d.Width() * 4,
                         PixelFormat::ARGB8888, nullptr};
      t.opaque = true;
      return true;
    }
    case DCKind::Window: {
      Window* w = TheDesktop().FindWindow(dc->hwnd);
      // A window without a presented picture has size 0 x 0 and cannot be drawn on or read.
      if (!w || w->pictureWidth <= 0 || w->pictureHeight <= 0 ||
          w->picture.size() != static_cast<size_t>(w->pictureWidth) * w->pictureHeight)
        return false;
      t.view = PixelView{reinterpret_cast<uint8_t*>(w->picture.data()), w->pictureWidth, w->pictureHeight,
                         w->pictureWidth * 4, PixelFormat::ARGB8888, nullptr};
      t.opaque = true;
      return true;
    }
  }
  return false;
}

// Nearest palette entry.
uint32_t NearestIndex(const uint32_t* pal, uint32_t rgb) {
  if (!pal) return 0;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  uint32_t best = 0;
  int bestD = 1 << 30;
  for (uint32_t i = 0; i < 256; ++i) {
    int dr = r - static_cast<int>((pal[i] >> 16) & 0xFF), dg = g - static_cast<int>((pal[i] >> 8) & 0xFF),
        db = b - static_cast<int>(pal[i] & 0xFF);
    int d = dr * dr + dg * dg + db * db;
    // Strictly less, so of equally near entries the lowest index wins. The starting value of 2^30
    // lies above the largest possible distance, 3 x 255^2 = 195075.
    if (d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

void Store(const Target& t, int32_t x, int32_t y, uint32_t argb) {
  const PixelView& v = t.view;
  uint32_t raw;
  // Resolve sets opaque only on ARGB8888 views, so the colour can be stored without conversion.
  if (t.opaque)
    raw = 0xFF000000u | (argb & 0xFFFFFFu);
  else if (v.format == PixelFormat::PAL8) {
    const uint32_t rgb = argb & 0xFFFFFFu;
    // A run of one colour costs one palette search instead of one for each pixel.
    if (!t.memo || t.memoRgb != rgb) {
      t.memoIdx = NearestIndex(v.palette, rgb);
      t.memoRgb = rgb;
      t.memo = true;
    }
    raw = t.memoIdx;
  }
  else
    raw = FromARGB(v.format, argb & 0xFFFFFFu);
  v.SetRaw(x, y, raw);
}


// Ternary raster operation on 24-bit colours; the brush is white.
uint32_t ApplyRop(uint32_t rop, uint32_t s, uint32_t d) {
  // Bits 16 to 23 of the code are a truth table, indexed by the brush bit (4), source bit (2) and
  // destination bit (1). Each set entry adds the bit positions where the inputs have that
  // combination. With 0x66 the entries are 1, 2, 5 and 6; the white brush leaves 5 (destination
  // only) and 6 (source only), so the result is s XOR d.
  uint32_t idx = (rop >> 16) & 0xFF;
  if (idx == 0xCC) return s;
  const uint32_t P = 0xFFFFFFu;
  uint32_t out = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((idx >> k) & 1)) continue;
    uint32_t p = (k & 4) ? P : ~P, ss = (k & 2) ? s : ~s, dd = (k & 1) ? d : ~d;
    out |= p & ss & dd;
  }
  return out & 0xFFFFFFu;
}
// The source matters if any two table entries that differ only in the source bit, k and k + 2, are
// unequal. The shift lines such pairs up and 0x33 keeps one result for each: 0xCC gives 0x33, so
// it is used; 0x55 gives 0, so it is not.
bool RopUsesSource(uint32_t rop) {
  uint32_t idx = (rop >> 16) & 0xFF;
  return (((idx >> 2) ^ idx) & 0x33) != 0;
}
// The same test for the destination bit, on entries k and k + 1: 0xCC gives 0, so the destination
// need not be read, while 0x66 gives 0x55.
bool RopUsesDest(uint32_t rop) {
  uint32_t idx = (rop >> 16) & 0xFF;
  return (((idx >> 1) ^ idx) & 0x55) != 0;
}

// Normalises a signed extent: a negative one covers pos + ext + 1 .. pos (so that
// (w - 1, -w) mirrors the range 0 .. w - 1).
void Normalise(int64_t& pos, int64_t& ext, bool& flipped) {
  flipped = ext < 0;
  if (flipped) {
    pos += ext + 1;
    ext = -ext;
  }
}

// The core of every blit: dest rectangle (dx, dy, dw, dh) from source rectangle (sx, sy, sw,
// sh) of src (null when the rop ignores the source), nearest sampling, clipped to both.
void Blit(const Target& dst, int64_t dx, int64_t dy, int64_t dw, int64_t dh, const PixelView* src, int64_t sx,
          int64_t sy, int64_t sw, int64_t sh, uint32_t rop) {
  if (!dst.writable) return;
  bool fx = false, fy = false, sfx = false, sfy = false;
  Normalise(dx, dw, fx);
  Normalise(dy, dh, fy);
  Normalise(sx, sw, sfx);
  Normalise(sy, sh, sfy);
  // Negative extents on both sides cancel out; only a difference between the two mirrors the
  // picture.
  bool mirrorX = fx != sfx, mirrorY = fy != sfy;
  if (dw == 0 || dh == 0 || (src && (sw == 0 || sh == 0))) return;
  const PixelView& dv = dst.view;
  // Only the destination is clipped here. The source bounds are applied later, by the fast path as
  // a rectangle and by the general path pixel by pixel, because scaling and mirroring change which
  // pixels fall outside.
  int64_t x0 = std::max<int64_t>(dx, 0), x1 = std::min<int64_t>(dx + dw, dv.width);
  int64_t y0 = std::max<int64_t>(dy, 0), y1 = std::min<int64_t>(dy + dh, dv.height);
  if (x0 >= x1 || y0 >= y1) return;
  bool same = src && sw == dw && sh == dh;
  bool plain = same && !mirrorX && !mirrorY;
  auto srcCol = [&](int64_t x) -> int64_t {
    // Offsets count from the destination's unclipped edge, so clipping does not shift the picture.
    // Mirrored with dx 0 and dw 4, column 0 takes offset 3 and column 3 takes offset 0.
    int64_t i = mirrorX ? dw - 1 - (x - dx) : x - dx;
    return sx + (same ? i : NearestSource(i, dw, sw));
  };
  auto srcRow = [&](int64_t y) -> int64_t {
    int64_t i = mirrorY ? dh - 1 - (y - dy) : y - dy;
    return sy + (same ? i : NearestSource(i, dh, sh));
  };
  // Fast path: plain copy between distinct memories of one format.
  if (src && plain && ((rop >> 16) & 0xFF) == 0xCC && src->format == dv.format && dv.format != PixelFormat::PAL8 &&
      !dst.opaque && src->bits != dv.bits) {
    // The source bounds are moved into destination coordinates: with dx 10, sx 0 and a source 5
    // wide, columns 10 to 14 remain. Paletted views are kept out of this path because equal
    // indices may mean different colours, and opaque targets because a raw copy would bring the
    // source's alpha along.
    int64_t cx0 = std::max(x0, dx - sx), cx1 = std::min(x1, dx - sx + src->width);
    int64_t cy0 = std::max(y0, dy - sy), cy1 = std::min(y1, dy - sy + src->height);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    int bpp = BytesPerPixel(dv.format);
    for (int64_t y = cy0; y < cy1; ++y)
      std::memmove(dv.Row(static_cast<int32_t>(y)) + cx0 * bpp,
                   src->Row(static_cast<int32_t>(y - dy + sy)) + (cx0 - dx + sx) * bpp,
                   static_cast<size_t>((cx1 - cx0) * bpp));
    return;
  }
  // Gather first, so that a blit within one picture reads unchanged pixels.
  int64_t w = x1 - x0, h = y1 - y0;
  std::vector<uint32_t> tmp(static_cast<size_t>(w * h));
  // Cleared where the source position lies outside its picture; those destination pixels keep
  // their colour.
  std::vector<uint8_t> has(static_cast<size_t>(w * h), 1);
  bool useDest = RopUsesDest(rop);
  for (int64_t y = y0; y < y1; ++y) {
    int64_t r = src ? srcRow(y) : 0;
    for (int64_t x = x0; x < x1; ++x) {
      size_t k = static_cast<size_t>((y - y0) * w + (x - x0));
      uint32_t s = 0;
      if (src) {
        int64_t c = srcCol(x);
        if (c < 0 || r < 0 || c >= src->width || r >= src->height) {
          has[k] = 0;
          continue;
        }
        s = src->ARGB(static_cast<int32_t>(c), static_cast<int32_t>(r));
      }
      uint32_t d = useDest ? dv.ARGB(static_cast<int32_t>(x), static_cast<int32_t>(y)) : 0;
      tmp[k] = ApplyRop(rop, s & 0xFFFFFFu, d & 0xFFFFFFu);
    }
  }
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) {
      size_t k = static_cast<size_t>((y - y0) * w + (x - x0));
      if (has[k]) Store(dst, static_cast<int32_t>(x), static_cast<int32_t>(y), tmp[k]);
    }
}

// The memory is zeroed, so parts of a bitmap that are not filled read as zero. A size out of range
// and a failed allocation both give null, which the callers turn into handle 0.
std::unique_ptr<uint8_t[]> Allocate(int64_t bytes) {
  if (bytes <= 0 || bytes > kMaxBitmapBytes) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
}

// Only a memory context with a real bitmap or a context over colour pixels lends its format.
// Handle 0, screen and window contexts, and a memory context still holding the stock bitmap get
// the screen's format.
PixelFormat CompatibleFormat(HDC hdc) {
  if (DCObj* dc = FindDC(hdc)) {
    if (dc->kind == DCKind::Memory) {
      BitmapObj* b = FindBitmap(dc->selected);
      if (b && !b->stock) return b->format;
    } else if (dc->kind == DCKind::Pixels && IsColourFormat(dc->foreign.format)) {
      return dc->foreign.format;
    }
  }
  return ScreenFormat();
}

HBITMAP MakeDDB(PixelFormat f, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) return 0;
  auto b = std::make_unique<BitmapObj>();
  b->width = width;
  b->height = height;
  b->format = f;
  b->bitsPixel = BitsOf(f);
  // Rows are padded to 2 bytes: 3 pixels at 24 bits are 72 bits, rounded up to 10 bytes.
  b->stride = static_cast<int32_t>(((static_cast<int64_t>(width) * b->bitsPixel + 15) / 16) * 2);
  b->mem = Allocate(static_cast<int64_t>(b->stride) * height);
  if (!b->mem) return 0;
  if (f == PixelFormat::PAL8) b->palette = Palette332();
  HBITMAP h = NewHandle();
  T().bitmaps.emplace(h, std::move(b));
  return h;
}

// A DIB (header, colour table, bits) read into top-down 0xAARRGGBB pixels.
struct DibSource {
  int32_t width = 0, height = 0;
  bool bottomUp = true;
  int32_t bpp = 0;
  PixelFormat format = PixelFormat::Unknown;  // the layout of a 16-, 24- or 32-bit pixel
  int64_t stride = 0;
  const uint8_t* bits = nullptr;
  std::array<uint32_t, 256> colours{};

  uint32_t ARGB(int32_t x, int32_t y) const {
    // In a bottom-up DIB the first row in memory is the lowest, so y = 0 reads row height - 1.
    int32_t row = bottomUp ? height - 1 - y : y;
    const uint8_t* p = bits + row * stride;
    switch (bpp) {
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5. At 4
      // bits, an even x takes the upper half of its byte.
      case 1: return 0xFF000000u | colours[(p[x >> 3] >> (7 - (x & 7))) & 1];
      case 4: return 0xFF000000u | colours[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      case 8: return 0xFF000000u | colours[p[x]];
      // The row is wrapped in a view one pixel high, so PixelView does the format conversion; with
      // y fixed at 0, the pitch of 0 does not matter.
      default: return 0xFF000000u | PixelView{const_cast<uint8_t*>(p), width, 1, 0, format, nullptr}.ARGB(x, 0);
    }
  }
};

// Checks the header and fills in everything but d.bits, which a caller that reads pixels must set
// before calling ARGB.
bool ReadDibHeader(const BITMAPINFO* bmi, uint32_t usage, DibSource& d) {
  if (!bmi || usage != DIB_RGB_COLORS) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // INT32_MIN is refused because negating it below, for a top-down height, would overflow.
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  if (h.biCompression != BI_RGB) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
  }
  d.width = h.biWidth;
  d.bottomUp = h.biHeight > 0;
  d.height = d.bottomUp ? h.biHeight : -h.biHeight;
  if (static_cast<int64_t>(d.width) * d.height > kMaxBitmapPixels) return false;
  d.bpp = h.biBitCount;
  d.format = d.bpp == 16 ? PixelFormat::ARGB1555 : d.bpp == 24 ? PixelFormat::BGR24 : PixelFormat::XRGB8888;
  // DIB rows are padded to 4 bytes, unlike the 2 of MakeDDB: 3 pixels at 24 bits take 12 bytes.
  d.stride = ((static_cast<int64_t>(d.width) * d.bpp + 31) / 32) * 4;
  if (d.bpp <= 8) {
    uint32_t n = 1u << d.bpp;
    // A count of 0, or one beyond the depth's range, means the full table. With 16 colours at 8
    // bits, only 16 entries are read and indices 16 to 255 stay black.
    if (h.biClrUsed != 0 && h.biClrUsed < n) n = h.biClrUsed;
    RGBQUAD q;
    // The table starts after biSize bytes rather than a fixed 40, so longer headers work too.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(&q, table + 4 * i, 4);
      d.colours[i] = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
  }
  return true;
}

}  // namespace

// --- device contexts -------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
  // The fault is tested before the arguments, so even a call with a bad handle uses one up.
  if (Inject(Faults().createCompatibleDC)) return 0;
  if (hdc != 0 && !FindDC(hdc)) return 0;
  DCObj dc;
  dc.kind = DCKind::Memory;
  // Starting with a bitmap gives SelectObject a previous handle to return, which the caller can
  // select again to free its own.
  dc.selected = StockBitmap();
  HDC h = NewHandle();
  T().dcs.emplace(h, dc);
  return h;
}

int32_t DeleteDC(HDC hdc) {
  DCObj* dc = FindDC(hdc);
  if (!dc) return 0;
  // Releases the bitmap along with the context; otherwise selectedIn would name a dead context and
  // DeleteObject would keep refusing the bitmap.
  if (BitmapObj* b = FindBitmap(dc->selected))
    if (b->selectedIn == hdc) b->selectedIn = 0;
  T().dcs.erase(hdc);
  return 1;
}

HDC GetDC(HWND hwnd) {
  if (Inject(Faults().getDC)) return 0;
  DCObj dc;
  if (hwnd == 0 || hwnd == GetDesktopWindow()) {
    dc.kind = DCKind::Screen;
  } else if (TheDesktop().IsWindow(hwnd)) {
    dc.kind = DCKind::Window;
    dc.hwnd = hwnd;
  } else {
    return 0;
  }
  HDC h = NewHandle();
  T().dcs.emplace(h, dc);
  return h;
}

int32_t ReleaseDC(HWND, HDC hdc) {
  DCObj* dc = FindDC(hdc);
  // Memory contexts and contexts over pixels are not released here; they have DeleteDC and
  // DeleteDCOverPixels. The window handle is ignored.
  if (!dc || (dc->kind != DCKind::Screen && dc->kind != DCKind::Window)) return 0;
  T().dcs.erase(hdc);
  return 1;
}

HDC CreateDCOverPixels(const PixelView& view) {
  if (!view.bits || view.width <= 0 || view.height <= 0 || !IsColourFormat(view.format)) return 0;
  int64_t rowBytes = static_cast<int64_t>(view.width) * BytesPerPixel(view.format);
  // The pitch may be negative, so its magnitude must hold a row; it is widened before negation, so
  // even INT32_MIN does not overflow.
  if ((view.pitch < 0 ? -static_cast<int64_t>(view.pitch) : view.pitch) < rowBytes) return 0;
  DCObj dc;
  dc.kind = DCKind::Pixels;
  // Only the view is kept, not the pixels, so their memory must outlive the context.
  dc.foreign = view;
  HDC h = NewHandle();
  T().dcs.emplace(h, dc);
  return h;
}

void DeleteDCOverPixels(HDC hdc) {
  DCObj* dc = FindDC(hdc);
  if (dc && dc->kind == DCKind::Pixels) T().dcs.erase(hdc);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  DCObj* dc = FindDC(hdc);
  BitmapObj* b = FindBitmap(obj);
  if (!dc || dc->kind != DCKind::Memory || !b) return 0;
  HGDIOBJ prev = dc->selected;
  // Must come before the next test, which would refuse the bitmap as already selected, in this
  // very context.
  if (prev == obj) return prev;
  // A bitmap belongs to one context at a time, as selectedIn has room for one handle.
  if (!b->stock && b->selectedIn != 0) return 0;
  if (BitmapObj* p = FindBitmap(prev))
    if (!p->stock) p->selectedIn = 0;
  if (!b->stock) b->selectedIn = hdc;
  dc->selected = obj;
  return prev;
}

HGDIOBJ GetCurrentObject(HDC hdc, uint32_t type) {
  DCObj* dc = FindDC(hdc);
  if (!dc || type != OBJ_BITMAP || dc->kind != DCKind::Memory) return 0;
  return dc->selected;
}

int32_t DeleteObject(HGDIOBJ obj) {
  auto& t = T();
  if (BitmapObj* b = FindBitmap(obj)) {
    // Reports success but keeps the bitmap, since memory contexts still refer to it.
    if (b->stock) return 1;
    if (b->selectedIn != 0) return 0;
    t.bitmaps.erase(obj);
    return 1;
  }
  if (t.palettes.erase(obj)) return 1;
  return 0;
}

uint32_t GetObjectType(HGDIOBJ obj) {
  auto& t = T();
  if (t.bitmaps.count(obj)) return OBJ_BITMAP;
  if (t.palettes.count(obj)) return OBJ_PAL;
  if (DCObj* dc = FindDC(obj)) return dc->kind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

int32_t GetObject(HGDIOBJ obj, int32_t cb, void* out) {
  if (BitmapObj* b = FindBitmap(obj)) {
    // A null buffer asks for the size needed; a short one below receives the first cb bytes of the
    // structure.
    if (!out) return static_cast<int32_t>(sizeof(BITMAP));
    if (cb <= 0) return 0;
    BITMAP bm;
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<uint16_t>(b->bitsPixel);
    bm.bmBits = b->dibSection ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b->mem.get())) : 0u;
    int32_t n = cb < static_cast<int32_t>(sizeof bm) ? cb : static_cast<int32_t>(sizeof bm);
    std::memcpy(out, &bm, static_cast<size_t>(n));
    return n;
  }
  auto& t = T();
  auto it = t.palettes.find(obj);
  if (it != t.palettes.end()) {
    if (!out) return 2;
    if (cb < 2) return 0;
    uint16_t n = static_cast<uint16_t>(it->second.entries.size());
    std::memcpy(out, &n, 2);
    return 2;
  }
  return 0;
}

// --- bitmaps ---------------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height) {
  if (Inject(Faults().createCompatibleBitmap)) return 0;
  if (hdc != 0 && !FindDC(hdc)) return 0;
  return MakeDDB(CompatibleFormat(hdc), width, height);
}

HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitCount, const void* bits) {
  PixelFormat f;
  switch (bitCount) {
    // 16 bits mean RGB565 here, but ARGB1555 in a DIB header.
    case 16: f = PixelFormat::RGB565; break;
    case 24: f = PixelFormat::BGR24; break;
    case 32: f = PixelFormat::XRGB8888; break;
    default: return 0;
  }
  if (planes != 1) return 0;
  HBITMAP h = MakeDDB(f, width, height);
  if (h && bits) {
    BitmapObj* b = FindBitmap(h);
    // The caller's rows must have the 2-byte padding of MakeDDB, and bits must hold stride x
    // height bytes.
    std::memcpy(b->mem.get(), bits, static_cast<size_t>(b->stride) * static_cast<size_t>(height));
  }
  return h;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, uint32_t usage, void** bits, int32_t hSection,
                         uint32_t offset) {
  // Cleared first, so each failure below leaves the caller with null.
  if (bits) *bits = nullptr;
  if (Inject(Faults().createDIBSection)) return 0;
  if (hdc != 0 && !FindDC(hdc)) return 0;
  if (hSection != 0 || offset != 0) return 0;
  DibSource d;
  if (!ReadDibHeader(bmi, usage, d) || !d.bottomUp || d.bpp < 8) return 0;
  const PixelFormat f = d.bpp == 8 ? PixelFormat::PAL8 : d.format;
  auto b = std::make_unique<BitmapObj>();
  b->width = d.width;
  b->height = d.height;
  b->format = f;
  b->bitsPixel = d.bpp;
  b->stride = static_cast<int32_t>(d.stride);
  b->bottomUp = d.bottomUp;
  b->dibSection = true;
  b->palette = d.colours;
  b->mem = Allocate(d.stride * d.height);
  if (!b->mem) return 0;
  // The caller draws straight into the bitmap's memory. The pointer stays good until the bitmap is
  // deleted: moving the object into the table does not move its pixels.
  if (bits) *bits = b->mem.get();
  HBITMAP h = NewHandle();
  T().bitmaps.emplace(h, std::move(b));
  return h;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* hdr, uint32_t init, const void* bits,
                       const BITMAPINFO* bmi, uint32_t usage) {
  if (Inject(Faults().createDIBitmap)) return 0;
  if (!hdr || (hdc != 0 && !FindDC(hdc))) return 0;
  int32_t w = hdr->biWidth, h = hdr->biHeight;
  if (h == INT32_MIN) return 0;
  if (h < 0) h = -h;
  DibSource d;
  bool fill = (init & CBM_INIT) != 0;
  if (fill) {
    // Checked before the bitmap is made, so a bad source leaves no bitmap behind in the table.
    if (!bits || !ReadDibHeader(bmi, usage, d)) return 0;
    d.bits = static_cast<const uint8_t*>(bits);
  }
  HBITMAP hbm = MakeDDB(CompatibleFormat(hdc), w, h);
  if (!hbm || !fill) return hbm;
  BitmapObj* b = FindBitmap(hbm);
  Target t;
  t.view = b->View();
  // hdr gives the bitmap's size and bmi the source's, and they may differ. Only the overlap is
  // filled; the rest stays zero.
  int32_t cw = std::min(w, d.width), ch = std::min(h, d.height);
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) Store(t, x, y, d.ARGB(x, y));
  return hbm;
}

bool BitmapPixels(HBITMAP hbm, PixelView& view) {
  BitmapObj* b = FindBitmap(hbm);
  // The stock bitmap is withheld, since a view would let the caller write to pixels that contexts
  // share.
  if (!b || b->stock) return false;
  view = b->View();
  return true;
}

// --- palettes --------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256) return 0;
  PaletteObj p;
  p.entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  HPALETTE h = NewHandle();
  T().palettes.emplace(h, std::move(p));
  return h;
}

uint32_t GetPaletteEntries(HPALETTE hpal, uint32_t start, uint32_t count, PALETTEENTRY* out) {
  auto& t = T();
  auto it = t.palettes.find(hpal);
  if (it == t.palettes.end()) return 0;
  const auto& e = it->second.entries;
  if (!out) return static_cast<uint32_t>(e.size());
  if (start >= e.size()) return 0;
  // Cuts the request at the end: from 16 entries, start 10 and count 20 give 6. The test above
  // keeps the subtraction from wrapping.
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(e.size()) - start);
  for (uint32_t i = 0; i < n; ++i) out[i] = e[start + i];
  return n;
}

// --- drawing ---------------------------------------------------------------------------

int32_t BitBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
               uint32_t rop) {
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

int32_t StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, uint32_t rop) {
  Target d;
  if (!Resolve(dst, d)) return 0;
  // The source handle is not looked at when the operation ignores it, so 0 is accepted for a plain
  // fill.
  if (!RopUsesSource(rop)) {
    Blit(d, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
    return 1;
  }
  Target s;
  if (src == 0 || !Resolve(src, s)) return 0;
  Blit(d, x, y, w, h, &s.view, sx, sy, sw, sh, rop);
  return 1;
}

int32_t StretchDIBits(HDC hdc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight, int32_t xSrc,
                      int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits, const BITMAPINFO* bmi,
                      uint32_t usage, uint32_t rop) {
  Target t;
  if (!Resolve(hdc, t)) return 0;
  DibSource d;
  if (!bits || !ReadDibHeader(bmi, usage, d)) return 0;
  d.bits = static_cast<const uint8_t*>(bits);
  // The source rectangle of a bottom-up DIB counts its rows from the bottom.
  int64_t top = d.bottomUp ? static_cast<int64_t>(d.height) - ySrc - srcHeight : ySrc;
  // Convert the part of the DIB that the rectangle covers into 0xAARRGGBB.
  int64_t sx0 = xSrc, sw = srcWidth, sy0 = top, sh = srcHeight;
  // For 100 bottom-up rows, ySrc 10 and srcHeight 20 give top = 70, so rows 70 to 89 from the top.
  // The flip flag is dropped here because Blit receives the signed extents and does the mirroring
  // itself.
  bool f;
  Normalise(sx0, sw, f);
  Normalise(sy0, sh, f);
  int64_t cx0 = std::max<int64_t>(sx0, 0), cx1 = std::min<int64_t>(sx0 + sw, d.width);
  int64_t cy0 = std::max<int64_t>(sy0, 0), cy1 = std::min<int64_t>(sy0 + sh, d.height);
  if (cx0 >= cx1 || cy0 >= cy1) return 0;
  // Only the rows needed are converted, but at full width, so column numbers stay those of the
  // DIB.
  std::vector<uint32_t> argb(static_cast<size_t>(d.width) * static_cast<size_t>(cy1 - cy0));
  for (int64_t y = cy0; y < cy1; ++y)
    for (int64_t x = cx0; x < cx1; ++x)
      argb[static_cast<size_t>((y - cy0) * d.width + x)] = d.ARGB(static_cast<int32_t>(x), static_cast<int32_t>(y));
  // Row 0 of this view is DIB row cy0, hence the source row passed to Blit is top - cy0.
  PixelView v{reinterpret_cast<uint8_t*>(argb.data()), d.width, static_cast<int32_t>(cy1 - cy0), d.width * 4,
              PixelFormat::ARGB8888, nullptr};
  // Rows outside the converted band lie outside the DIB: the view's bounds clip them.
  Blit(t, xDest, yDest, destWidth, destHeight, &v, xSrc, top - cy0, srcWidth, srcHeight, rop);
  // Counts the DIB rows taken, not the destination rows drawn, which differ when stretching or
  // clipping.
  return static_cast<int32_t>(cy1 - cy0);
}

COLORREF GetPixel(HDC hdc, int32_t x, int32_t y) {
  Target t;
  if (!Resolve(hdc, t) || !t.view.Contains(x, y)) return CLR_INVALID;
  return ColorRefOf(t.view.ARGB(x, y));
}

COLORREF SetPixel(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  Target t;
  if (!Resolve(hdc, t) || !t.writable || !t.view.Contains(x, y)) return CLR_INVALID;
  Store(t, x, y, RGBOf(color));
  // Read back, because the format may not hold the exact colour; a paletted bitmap returns its
  // nearest entry.
  return ColorRefOf(t.view.ARGB(x, y));
}

PixelFormat ScreenFormat() {
  int32_t bpp = TheDesktop().BitDepth();
  if (bpp <= 8) return PixelFormat::PAL8;
  if (bpp == 15) return PixelFormat::ARGB1555;
  if (bpp == 16) return PixelFormat::RGB565;
  if (bpp == 24) return PixelFormat::BGR24;
  return PixelFormat::XRGB8888;
}

int32_t GdiObjectCount() {
  auto& t = T();
  // Leaves out the stock bitmap, which callers neither create nor delete, so the count returns to
  // 0 once they have deleted everything.
  return static_cast<int32_t>(t.dcs.size() + t.bitmaps.size() + t.palettes.size()) - (t.stockBitmap ? 1 : 0);
}

}  // namespace korva::win
