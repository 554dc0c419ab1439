/*
 * Holds a 24-bit bitmap that is reached in two ways: GDI blits through hDC_ and direct byte access
 * through bits_. Create builds the device context and the DIB section together and ReleaseAll
 * takes them down; blits, the clipboard copy and resampling work between those two points. Each
 * in-place filter opens an Operation, which checks the pixel memory, marks the object busy and
 * hands out a ByteView, then walks the picture column by column. Progress_ carries the percentage
 * while a filter runs. Pixel arithmetic goes through helpers that either raise overflow or clamp
 * to a byte.
 */
#include "images/cDIBSection.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "platform/win/Clipboard.hpp"
#include "platform/win/Desktop.hpp"

namespace korva {

using namespace korva::win;

namespace {

// Callers compute in 64 bits and narrow here, so a product that leaves the 32-bit range raises
// overflow instead of wrapping.
int32_t Checked32(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int32_t>(v);
}

// Unlike Clamp255, this refuses a value outside 0..255: 256 raises overflow here and becomes 255
// there.
uint8_t ByteOf(int64_t v) {
  if (v < 0 || v > 255) rt::Raise(rt::errOverflow);
  return static_cast<uint8_t>(v);
}

uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Whole percentage of the columns done; a single column counts as all of them.
int32_t Percent(int64_t c, int64_t last) {
  // Avoids 0 / 0 in a picture one pixel wide, where the first and the last column are both 0.
  // Other results are rounded down: column 3 of 9 gives 33.
  if (last == 0) return 100;
  return static_cast<int32_t>(std::floor(static_cast<double>(c) / static_cast<double>(last) * 100.0));
}

}  // namespace

// b(c, r): byte column c of memory row r, every index checked.
class cDIBSection::ByteView {
 public:
  ByteView(uint8_t* p, int32_t cols, int32_t rows) : p_(p), cols_(cols), rows_(rows) {}
  uint8_t& operator()(int64_t c, int64_t r) const {
    if (c < 0 || r < 0 || c >= cols_ || r >= rows_) rt::Raise(rt::errSubscript);
    // cols_ is the padded row length, so at width 5 a row takes 16 bytes and b(2, 1) is byte 18.
    return p_[r * cols_ + c];
  }

 private:
  uint8_t* p_;
  int64_t cols_, rows_;
};

// One pixel operation: refuses a second one on the same bitmap while it runs (a call from
// the message loop at a yield point) and keeps the object alive across yields. Host code at a
// yield may free or replace the bitmap (ClearUp, Create): the operation then stops rather than
// touch memory that is no longer the one it works on.
class cDIBSection::Operation {
 public:
  // The members are set up before the body runs, so View() raises for missing pixel memory before
  // the busy flag is touched.
  explicit Operation(cDIBSection& d) : d_(d), view_(d.View()), dib_(d.hDib_) {
    // A throw here skips the destructor, so the flag set by the operation already running stays
    // set.
    if (d.busy_) rt::Raise(rt::errInvalidCall, "The bitmap is busy with another pixel operation");
    if (d.RefCount() > 0) keep_ = rt::Ref<cDIBSection>(&d);
    d.busy_ = true;
  }
  // keep_ is released after this body, so the object still exists when its flag is cleared.
  ~Operation() { d_.busy_ = false; }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  const ByteView& b() const { return view_; }
  // Runs pending messages, then checks that the same bitmap handle and its memory are still there,
  // because view_ keeps the address it was built with. On failure the exception ends the filter,
  // and pixels already written stay changed.
  void Yield() {
    rt::DoEvents();
    if (d_.hDib_ != dib_ || !d_.HasPixelMemory())
      rt::Raise(rt::errInvalidCall, "The bitmap lost its pixel memory");
  }

 private:
  cDIBSection& d_;
  ByteView view_;
  HBITMAP dib_;
  rt::Ref<cDIBSection> keep_;
};

cDIBSection::cDIBSection() {
  // A new object has every field 0, the header included.
  bmi_.bmiHeader.biSize = 0;
  bmi_.bmiHeader.biPlanes = 0;
  bmi_.bmiColors[0] = RGBQUAD{};
}

cDIBSection::~cDIBSection() { ReleaseAll(); }

// CreateDIB can also be called directly, and then replaces the header and bits_ without touching
// hDib_. Matching both against the bitmap in hDib_ catches that before a byte view is built on the
// wrong address or size.
bool cDIBSection::HasPixelMemory() const {
  if (!bits_ || !hDC_) return false;
  PixelView v;
  if (!BitmapPixels(hDib_, v) || v.format != PixelFormat::BGR24) return false;
  if (v.width != bmi_.bmiHeader.biWidth || v.height != bmi_.bmiHeader.biHeight) return false;
  // The view runs top-down over bottom-up memory: its last row is memory row 0.
  return v.Row(v.height - 1) == bits_;
}

cDIBSection::ByteView cDIBSection::View() const {
  if (!HasPixelMemory()) rt::Raise(rt::errInvalidCall, "The bitmap has no pixel memory");
  return ByteView(static_cast<uint8_t*>(bits_), BytesPerScanLine(), bmi_.bmiHeader.biHeight);
}

// Rounds three bytes per pixel up to a multiple of 4: width 5 gives 15 + 3 = 18, and clearing the
// low two bits leaves 16, while width 4 stays at 12.
int32_t cDIBSection::BytesPerScanLine() const {
  return Checked32(static_cast<int64_t>(bmi_.bmiHeader.biWidth) * 3 + 3) & ~3;
}

// The header is filled before the section is requested, so it holds the requested size even when
// the call fails. The handle goes to the caller, but the pixel address goes to bits_ of this
// object.
rt::Boolean cDIBSection::CreateDIB(HDC lHDC, int32_t lWidth, int32_t lheight, HBITMAP& hDib) {
  auto& h = bmi_.bmiHeader;
  h.biSize = 40;
  h.biWidth = lWidth;
  h.biHeight = lheight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // Raises overflow for an oversized picture before any section exists. A picture of 5 by 4 pixels
  // needs 16 * 4 = 64 bytes.
  h.biSizeImage = static_cast<uint32_t>(Checked32(static_cast<int64_t>(BytesPerScanLine()) * h.biHeight));
  hDib = CreateDIBSection(lHDC, &bmi_, DIB_RGB_COLORS, &bits_, 0, 0);
  return rt::ToBoolean(hDib != 0);
}

// The previous bitmap is freed first, so a failed call leaves the object with none. Each failure
// path also frees the new device context, which keeps hDC_ and hDib_ either both set or both 0.
rt::Boolean cDIBSection::Create(int32_t lWidth, int32_t lheight) {
  ClearUp();
  hDC_ = CreateCompatibleDC(0);
  if (hDC_ == 0) return rt::False;
  bool made;
  try {
    made = rt::IsTrue(CreateDIB(hDC_, lWidth, lheight, hDib_));
  } catch (...) {
    // CreateDIB raises when the size overflows; without this step hDC_ would stay set with no
    // bitmap behind it.
    DeleteDC(hDC_);
    hDC_ = 0;
    throw;
  }
  if (made) {
    // The bitmap that was selected before is kept, because ReleaseAll must put it back before the
    // section can be deleted.
    hBmpOld_ = SelectObject(hDC_, hDib_);
    return rt::True;
  }
  DeleteDC(hDC_);
  hDC_ = 0;
  return rt::False;
}

// The result is an empty Variant on every path. The picture keeps its handle: it is selected into
// a temporary context for the blit and taken out again before that context is deleted.
rt::Variant cDIBSection::CreateFromPicture(const rt::Ref<Picture>& picThis) {
  HBITMAP handle = picThis->Handle();
  BITMAP bm;
  GetObject(handle, sizeof bm, &bm);
  if (!rt::IsTrue(Create(bm.bmWidth, bm.bmHeight))) return rt::Variant();
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  if (screen == 0) return rt::Variant();
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(desktop, screen);
  if (mem == 0) return rt::Variant();
  HGDIOBJ old = SelectObject(mem, handle);
  // The -1 sizes resolve to the size Create has just stored, which is the picture's own.
  LoadPictureBlt(mem, 0, 0, -1, -1, static_cast<int32_t>(SRCCOPY));
  SelectObject(mem, old);
  DeleteDC(mem);
  return rt::Variant();
}

void cDIBSection::LoadPictureBlt(HDC lHDC, int32_t lSrcLeft, int32_t lSrcTop, int32_t lSrcWidth, int32_t lSrcHeight,
                                 int32_t eRop) {
  // A negative size stands for the full width or height in the header. The copy always lands at
  // (0, 0) of this bitmap and is not scaled.
  if (lSrcWidth < 0) lSrcWidth = bmi_.bmiHeader.biWidth;
  if (lSrcHeight < 0) lSrcHeight = bmi_.bmiHeader.biHeight;
  BitBlt(hDC_, 0, 0, lSrcWidth, lSrcHeight, lHDC, lSrcLeft, lSrcTop, static_cast<uint32_t>(eRop));
}

void cDIBSection::PaintPicture(HDC lHDC, int32_t lDestLeft, int32_t lDestTop, int32_t lDestWidth, int32_t lDestHeight,
                               int32_t lSrcLeft, int32_t lSrcTop, int32_t eRop) {
  if (lDestWidth < 0) lDestWidth = bmi_.bmiHeader.biWidth;
  if (lDestHeight < 0) lDestHeight = bmi_.bmiHeader.biHeight;
  BitBlt(lHDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, hDC_, lSrcLeft, lSrcTop, static_cast<uint32_t>(eRop));
}

// The order matters: the section has to leave the context before it is deleted, and the context
// goes last. Cleared handles make a second call do nothing. The header is not reset, so width()
// and Height() keep giving the last size.
void cDIBSection::ReleaseAll() noexcept {
  if (hDC_ != 0) {
    if (hDib_ != 0) {
      SelectObject(hDC_, hBmpOld_);
      DeleteObject(hDib_);
    }
    DeleteDC(hDC_);
  }
  hDC_ = 0;
  hDib_ = 0;
  hBmpOld_ = 0;
  bits_ = nullptr;
}

void cDIBSection::ClearUp() { ReleaseAll(); }

rt::Boolean cDIBSection::CopyToClipboard(rt::Boolean bAsDIB) {
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  if (screen == 0) return rt::False;
  HDC mem = CreateCompatibleDC(screen);
  if (mem == 0) {
    ReleaseDC(desktop, screen);
    return rt::False;
  }
  rt::Boolean result = rt::False;
  if (bAsDIB != 0) {
    rt::MsgBox("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!", 0);
  } else {
    // The clipboard gets a separate screen-compatible copy, since it takes ownership of what it
    // accepts and this object must keep its own section.
    HBITMAP bmp = CreateCompatibleBitmap(screen, width(), Height());
    if (bmp != 0) {
      HGDIOBJ old = SelectObject(mem, bmp);
      PaintPicture(mem, 0, 0, -1, -1, 0, 0, static_cast<int32_t>(SRCCOPY));
      // The copy has to leave the temporary context before it is handed over.
      SelectObject(mem, old);
      if (OpenClipboard(0)) {
        EmptyClipboard();
        result = rt::ToBoolean(SetClipboardData(CF_BITMAP, bmp) != 0);
        CloseClipboard();
      }
      // Until the clipboard accepts it the bitmap is ours.
      if (!rt::IsTrue(result)) DeleteObject(bmp);
    }
  }
  DeleteDC(mem);
  ReleaseDC(desktop, screen);
  return result;
}

// Height comes before width here, the reverse of Create. Returns null when the target cannot be
// made. A request for the current size is a plain blit; any other size goes through ResampleDIB,
// which only reads this bitmap.
rt::Ref<cDIBSection> cDIBSection::Resample(int32_t lNewHeight, int32_t lNewWidth) {
  if (!HasPixelMemory()) rt::Raise(rt::errInvalidCall, "The bitmap has no pixel memory");
  auto target = rt::New<cDIBSection>();
  if (!rt::IsTrue(target->Create(lNewWidth, lNewHeight))) return nullptr;
  if (lNewWidth == width() && lNewHeight == Height())
    target->LoadPictureBlt(hDC_, 0, 0, -1, -1, static_cast<int32_t>(SRCCOPY));
  else
    ResampleDIB(*target);
  return target;
}

rt::Boolean cDIBSection::ResampleDIB(cDIBSection& target) {
  const ByteView s = View();
  const ByteView t = target.View();
  const int64_t sw = width(), sh = Height();
  const int64_t tw = target.width(), th = target.Height();
  // Dividing by the target size keeps positions short of the last source pixel: from 5 pixels to 8
  // the step is 4 / 8 = 0.5, so target pixel 7 reads position 3.5, halfway between source pixels 3
  // and 4.
  const float xs = rt::StoreSingle(static_cast<double>(sw - 1) / static_cast<double>(tw));
  const float ys = rt::StoreSingle(static_cast<double>(sh - 1) / static_cast<double>(th));
  for (int64_t y = 0; y < th; ++y) {
    const float fy = rt::StoreSingle(static_cast<double>(y) * ys);
    const int64_t yi = static_cast<int64_t>(std::floor(fy));
    const float ty = rt::StoreSingle(fy - static_cast<double>(yi));
    // A source one row high has no second row: the blend takes the last one again.
    const int64_t yi2 = std::min(yi + 1, sh - 1);
    for (int64_t x = 0; x < tw; ++x) {
      const float fx = rt::StoreSingle(static_cast<double>(x) * xs);
      const int64_t xi = static_cast<int64_t>(std::floor(fx));
      const float tx = rt::StoreSingle(fx - static_cast<double>(xi));
      // Byte columns of the left and right source pixels; position 3.5 gives 9 and 12. The limit
      // lets a source one pixel wide use the same pixel twice.
      const int64_t k = 3 * xi, k2 = 3 * std::min(xi + 1, sw - 1);
      double v[6];
      // Entries 0 to 2 are the left pixel's channels and 3 to 5 the right one's. Each blends two
      // rows and is rounded before the columns are blended: with ty 0.5, bytes 100 and 201 give
      // 150.5, which rounds half to even to 150.
      for (int j = 0; j < 6; ++j) {
        int64_t col = j < 3 ? k + j : k2 + (j - 3);
        v[j] = rt::RoundHalfEven((1.0 - static_cast<double>(ty)) * s(col, yi) + static_cast<double>(ty) * s(col, yi2));
      }
      for (int c = 0; c < 3; ++c) {
        double o = rt::RoundHalfEven((1.0 - static_cast<double>(tx)) * v[c] + static_cast<double>(tx) * v[c + 3]);
        t(3 * x + c, y) = Clamp255(static_cast<int64_t>(o));
      }
    }
  }
  Progress_ = -1;
  return rt::False;
}

// --- pixel filters -------------------------------------------------------------------------

void cDIBSection::RandomiseBits(rt::Boolean) {
  Operation op(*this);
  const ByteView& b = op.b();
  // last is the byte column where the rightmost pixel starts, 12 for width 5. It both ends the
  // loop and scales the percentage.
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  rt::Randomize();
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      b(c, r) = 0;
      // Rnd * 255 is a Single product.
      b(c + 1, r) = ByteOf(static_cast<int64_t>(rt::RoundHalfEven(rt::Rnd() * 255.0f)));
      b(c + 2, r) = ByteOf(static_cast<int64_t>(rt::RoundHalfEven(rt::Rnd() * 255.0f)));
    }
    Progress_ = Percent(c, last);
  }
  Progress_ = -1;
}

void cDIBSection::blur() {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  rt::Randomize();
  // Starting at 1 keeps the byte to the left in range. The row limits leave the top and bottom
  // rows unchanged, since each lacks a neighbour on one side.
  for (int64_t c = 1; c <= last; c += 3) {
    for (int64_t r = 1; r <= h - 2; ++r) {
      int64_t s[3] = {0, 0, 0};
      for (int n = 0; n < 3; ++n)
        for (int i = -1; i <= 1; ++i)
          for (int j = -1; j <= 1; ++j) s[n] += b(c + n + i, r + j);
      // All three sums are complete before these writes, so the writes cannot feed one another.
      // Pixels visited later do read blurred values, because there is no separate source copy.
      for (int n = 0; n < 3; ++n) b(c + n, r) = Clamp255(s[n] / 9);
      op.Yield();
    }
    Progress_ = Percent(c, last);
  }
  Progress_ = -1;
}

void cDIBSection::Metalize(rt::Boolean) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  rt::Randomize();
  // Changes one byte in every fourth byte column and fourth row. A pixel has three bytes, so the
  // channel shifts: columns 1, 5 and 9 are green, red and blue.
  for (int64_t c = 1; c <= last; c += 4) {
    for (int64_t r = 1; r <= h - 2; r += 4) {
      int64_t s = 0;
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) s += b(c + i, r + j);
      b(c, r) = Clamp255(s / 9);
    }
    Progress_ = Percent(c, last);
    op.Yield();
  }
  Progress_ = -1;
}

void cDIBSection::GrayScale(const rt::Ref<cDIBSection>&) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * w - 2;
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      // The weights for green, red and blue add up to 1000, so white gives exactly 255 and ByteOf
      // cannot raise. Pure red gives 222 * 255 / 1000 = 56.61, stored as 57.
      int32_t sum = 707 * b(c + 1, r) + 222 * b(c + 2, r) + 71 * b(c, r);
      uint8_t g = ByteOf(static_cast<int64_t>(rt::RoundHalfEven(sum / 1000.0)));
      b(c, r) = g;
      b(c + 1, r) = g;
      b(c + 2, r) = g;
    }
    Progress_ = Percent(c, last);
    op.Yield();
  }
  Progress_ = -1;
}

void cDIBSection::AddNoise(int32_t lPercent, const rt::Variant& bRandom) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  // level is the full width of the noise range and half centres it: lPercent 50 gives 64 and 32,
  // so a byte moves by at most 32 either way.
  const int32_t level = Checked32(static_cast<int64_t>(lPercent) * 128) / 100;
  const int32_t half = level / 2;
  // (Not bRandom) Or (u * 100 > lPercent), u drawn whenever bRandom is non-zero: only True
  // (-1) leaves the choice to u; Not of any other number is non-zero, so every pixel changes.
  const bool draw = bRandom.ToBoolean() != rt::False;
  const int32_t notRandom = ~bRandom.ToLong();
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      int32_t pick = notRandom;
      if (draw) {
        float u = rt::Rnd();
        if (static_cast<double>(u * 100.0f) > lPercent) pick = -1;
      }
      if (pick == 0) continue;
      // Each channel draws its own number, so the noise is coloured. With lPercent 50, a draw of
      // 0.25 takes a byte of 100 to 0.25 * 64 + 68 = 84.
      for (int n = 0; n < 3; ++n) {
        double u = rt::Rnd();
        double v = rt::RoundHalfEven(u * level + (static_cast<double>(b(c + n, r)) - half));
        b(c + n, r) = Clamp255(static_cast<int64_t>(v));
      }
      op.Yield();
    }
    Progress_ = Percent(c, last);
  }
  Progress_ = -1;
}

rt::Boolean cDIBSection::AddImages(int32_t lFromMultiplier, int32_t lFromOffsetR, int32_t lFromOffsetG,
                                   int32_t lFromOffsetB, int32_t lToMultiplier, int32_t lToOffsetR,
                                   int32_t lToOffsetG, int32_t lToOffsetB) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  const int32_t from[3] = {lFromOffsetR, lFromOffsetG, lFromOffsetB};
  const int32_t to[3] = {lToOffsetR, lToOffsetG, lToOffsetB};
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      for (int n = 0; n < 3; ++n) {
        int64_t v = b(c + n, r);
        // Intermediate results must fit 32 bits or overflow is raised; only the final sum is
        // clamped. For byte 100, (100 + 10) * 1 + (100 - 20) * 2 = 270 is stored as 255.
        int32_t a1 = Checked32(v + from[n]), a2 = Checked32(v + to[n]);
        int32_t p1 = Checked32(static_cast<int64_t>(a1) * lFromMultiplier);
        int32_t p2 = Checked32(static_cast<int64_t>(a2) * lToMultiplier);
        b(c + n, r) = Clamp255(Checked32(static_cast<int64_t>(p1) + p2));
      }
      op.Yield();
    }
    Progress_ = Percent(c, last);
  }
  Progress_ = -1;
  return rt::False;
}

rt::Variant cDIBSection::pbStandardFilter() {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1) - 3;
  // The kernel is never given values: every term is 0.
  const int32_t kernel[3][3] = {};
  // Neighbours are three bytes apart, so each term stays within one channel. The limits keep c - 3
  // and c + 5 inside the row, and a picture under four pixels wide or high is left untouched.
  for (int64_t c = 4; c <= last; c += 3) {
    for (int64_t r = 1; r <= h - 3; ++r) {
      for (int n = 0; n < 3; ++n) {
        int32_t s = 0;
        for (int i = -1; i <= 1; ++i)
          for (int j = -1; j <= 1; ++j) {
            s = Checked32(static_cast<int64_t>(s) +
                          static_cast<int64_t>(b(c + n + 3 * i, r + j)) * kernel[i + 1][j + 1]);
            op.Yield();
          }
        b(c + n, r) = Clamp255(s / 1);
      }
    }
    Progress_ = Percent(c, last);
  }
  return rt::Variant::Bool(true);
}

void cDIBSection::Eclairecir(const rt::Variant& lAmount) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      (void)lAmount.ToDouble();
      b(c, r) = 0;
      b(c + 1, r) = 0;
      b(c + 2, r) = 0;
      op.Yield();
    }
    Progress_ = Percent(c, last);
    op.Yield();
  }
  Progress_ = -1;
}

void cDIBSection::Assombrir(int32_t lAmount) {
  Operation op(*this);
  const ByteView& b = op.b();
  const int64_t w = width(), h = Height(), last = 3 * (w - 1);
  for (int64_t c = 0; c <= last; c += 3) {
    for (int64_t r = 0; r < h; ++r) {
      // lAmount 255 keeps a byte and 0 makes it black; 128 turns 200 into 25600 / 255 = 100. A
      // result above 255 raises overflow instead of clamping, with the pixels before it already
      // changed.
      for (int n = 0; n < 3; ++n) b(c + n, r) = ByteOf(Checked32(b(c + n, r) * static_cast<int64_t>(lAmount)) / 255);
      op.Yield();
    }
    Progress_ = Percent(c, last);
  }
  Progress_ = -1;
}

// Gives the same counter as Progress(), wrapped in a Variant.
rt::Variant cDIBSection::Process_Value() const { return rt::Variant(static_cast<int32_t>(Progress_)); }

}  // namespace korva
