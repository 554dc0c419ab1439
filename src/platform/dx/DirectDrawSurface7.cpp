#include "platform/dx/DirectDrawSurface7.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/dx/BitmapFont.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Backend.hpp"

namespace korva::dx {

using win::IsColourFormat;
using win::PixelFormat;
using win::PixelView;

namespace {

// The live surfaces of every thread, in one list that is never destroyed (a mutex and a
// pointer, both trivially destructible), each surface marked with its thread's number.
static_assert(std::is_trivially_destructible_v<std::mutex>);
constinit std::mutex gLiveLock;
constinit DirectDrawSurface7* gLiveHead = nullptr;

// A plain thread-local number: no destructor, so readable during the whole thread exit.
thread_local int32_t tNextSerial = 1;

// Windows wider or taller than this keep no picture of their own.
constexpr int64_t kMaxWindowSide = 16384;

bool IsZero(const RECT& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }
bool IsEmpty(const RECT& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
bool Inside(const RECT& r, int32_t w, int32_t h) {
  return r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h && !IsEmpty(r);
}
bool Covers(const RECT& a, const RECT& b) {
  return a.Left <= b.Left && a.Top <= b.Top && a.Right >= b.Right && a.Bottom >= b.Bottom;
}
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom)};
}

uint32_t RawMask(PixelFormat f) {
  switch (BytesPerPixel(f)) {
    case 1: return 0xFFu;
    case 2: return 0xFFFFu;
    case 3: return 0xFFFFFFu;
    default: return 0xFFFFFFFFu;
  }
}

// Source offset of destination offset d along a span of dn pixels mapped from sn pixels.
inline int32_t MapNearest(int64_t d, int64_t dn, int64_t sn) { return static_cast<int32_t>(win::NearestSource(d, dn, sn)); }

// Converts n pixels of a row to opaque 0xAARRGGBB; xs picks the source columns (nullptr: the
// first n in order). The format switch stays outside the pixel loop.
template <class Load>
inline void ConvertRow(Load load, const int32_t* xs, int32_t n, uint32_t* dst) {
  if (xs)
    for (int32_t i = 0; i < n; ++i) dst[i] = load(xs[i]);
  else
    for (int32_t i = 0; i < n; ++i) dst[i] = load(i);
}

// Rows in order, source and destination apart: loops the compiler turns into vector code (kept
// out of line: inlined into a caller's row loop they stay scalar).
[[gnu::noinline]] void Row8888ToARGB(const uint8_t* __restrict src, int32_t n, uint32_t* __restrict dst) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t c;
    std::memcpy(&c, src + static_cast<size_t>(i) * 4, 4);
    dst[i] = 0xFF000000u | c;
  }
}
// The 565 expansion is not one the compiler vectorises: eight pixels at a time by hand, each
// channel widened as win::ToARGB does (the top bits repeated below), the rest one by one.
[[gnu::noinline]] void Row565ToARGB(const uint8_t* __restrict src, int32_t n, uint32_t* __restrict dst) {
  int32_t i = 0;
#ifdef __SSE2__
  const __m128i m3 = _mm_set1_epi16(0x03), m7 = _mm_set1_epi16(0x07), mF8 = _mm_set1_epi16(0xF8),
                mFC = _mm_set1_epi16(0xFC), alpha = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<size_t>(i) * 2));
    const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 8), mF8), _mm_srli_epi16(v, 13));
    const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 3), mFC), _mm_and_si128(_mm_srli_epi16(v, 9), m3));
    const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 3), mF8), _mm_and_si128(_mm_srli_epi16(v, 2), m7));
    const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8)), ar = _mm_or_si128(r, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi16(gb, ar));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_unpackhi_epi16(gb, ar));
  }
#endif
  for (; i < n; ++i) {
    uint16_t c;
    std::memcpy(&c, src + static_cast<size_t>(i) * 2, 2);
    dst[i] = win::ToARGB(PixelFormat::RGB565, c);
  }
}

void RowToARGB(const PixelView& v, int32_t y, int32_t x0, const int32_t* xs, int32_t n, uint32_t* dst) {
  const uint8_t* row = v.Row(y);
  if (!xs && (v.format == PixelFormat::XRGB8888 || v.format == PixelFormat::ARGB8888)) {
    Row8888ToARGB(row + static_cast<size_t>(x0) * 4, n, dst);
    return;
  }
  if (!xs && v.format == PixelFormat::RGB565) {
    Row565ToARGB(row + static_cast<size_t>(x0) * 2, n, dst);
    return;
  }
  switch (v.format) {
    case PixelFormat::XRGB8888:
    case PixelFormat::ARGB8888: {
      const uint8_t* base = row + static_cast<size_t>(x0) * 4;
      ConvertRow([&](int32_t i) {
        uint32_t c;
        std::memcpy(&c, base + static_cast<size_t>(i) * 4, 4);
        return 0xFF000000u | c;
      }, xs, n, dst);
      break;
    }
    case PixelFormat::RGB565: {
      const uint8_t* base = row + static_cast<size_t>(x0) * 2;
      ConvertRow([&](int32_t i) {
        uint16_t c;
        std::memcpy(&c, base + static_cast<size_t>(i) * 2, 2);
        return win::ToARGB(PixelFormat::RGB565, c);
      }, xs, n, dst);
      break;
    }
    default:
      ConvertRow([&](int32_t i) { return 0xFF000000u | v.ARGB(x0 + i, y); }, xs, n, dst);
      break;
  }
}

}  // namespace

// The rows of a present, read from the source's pixels as they were at the present (the memory
// is kept until every picture owed them has them): `Area()` of the picture or surface they are
// owed to shows the source from (sx, sy) on, unstretched.
struct PresentedRows final : win::OwedRows {
  PresentedRows(const RECT& area, std::shared_ptr<const std::vector<uint8_t>> memory, const PixelView& view,
                int32_t x, int32_t y)
      : OwedRows(area), pixels(std::move(memory)), source(view), sx(x), sy(y) {}

  // Converted, as every picture shows pixels.
  void WriteInto(uint32_t* picture, int32_t width) const override {
    const RECT& a = Area();
    for (int32_t y = a.Top; y < a.Bottom; ++y)
      RowToARGB(source, sy + (y - a.Top), sx, nullptr, a.Right - a.Left,
                picture + static_cast<size_t>(y) * width + a.Left);
  }
  // Raw, into a surface of the source's format.
  void CopyInto(const PixelView& dst) const {
    const RECT& a = Area();
    const size_t bpp = static_cast<size_t>(BytesPerPixel(source.format)), bytes = (a.Right - a.Left) * bpp;
    for (int32_t y = a.Top; y < a.Bottom; ++y)
      std::memcpy(dst.Row(y) + a.Left * bpp, source.Row(sy + (y - a.Top)) + sx * bpp, bytes);
  }

  std::shared_ptr<const std::vector<uint8_t>> pixels;
  PixelView source;  // over *pixels
  int32_t sx, sy;
};

DirectDrawSurface7::DirectDrawSurface7(const DDSURFACEDESC2& desc, PixelFormat format, int32_t width, int32_t height,
                                       bool primary)
    : desc_(desc), format_(format), width_(width), height_(height), primary_(primary), serial_(tNextSerial++) {
  pitch_ = PitchOf(width_, format_);
  desc_.lPitch = pitch_;
  try {
    pixels_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(pitch_) * height_);
  } catch (const std::bad_alloc&) {
    rt::RaisePlatform(DDERR_OUTOFMEMORY);
  } catch (const std::length_error&) {
    rt::RaisePlatform(DDERR_OUTOFMEMORY);
  }
  if (desc_.lFlags & DDSD_CKSRCBLT) {
    hasSrcKey_ = true;
    srcKey_ = desc_.ddckCKSrcBlt;
  }
  ownerThread_ = ThreadNumber();
  std::lock_guard<std::mutex> lock(gLiveLock);
  liveNext_ = gLiveHead;
  if (gLiveHead) gLiveHead->livePrev_ = this;
  gLiveHead = this;
}

DirectDrawSurface7::~DirectDrawSurface7() {
  Direct3DDevice7::FlushReferencing(this);  // no queued draw may reach the pixels once they are gone
  // A DC lives in the GDI table of the thread that made it.
  if (dc_ && dcThread_ == ThreadNumber()) win::DeleteDCOverPixels(dc_);
  std::lock_guard<std::mutex> lock(gLiveLock);
  if (livePrev_)
    livePrev_->liveNext_ = liveNext_;
  else
    gLiveHead = liveNext_;
  if (liveNext_) liveNext_->livePrev_ = livePrev_;
}

std::vector<DirectDrawSurface7*> DirectDrawSurface7::LiveSurfaces() {
  uint64_t me = ThreadNumber();
  std::vector<DirectDrawSurface7*> out;
  std::lock_guard<std::mutex> lock(gLiveLock);
  for (DirectDrawSurface7* s = gLiveHead; s; s = s->liveNext_)
    if (s->ownerThread_ == me) out.push_back(s);
  return out;
}

PixelView DirectDrawSurface7::View() const {
  if (owed_)
    SettleOwed();
  else if (pixels_.use_count() > 1)
    Unshare(true);
  return RawView();
}

PixelView DirectDrawSurface7::RawView() const {
  PixelView v;
  v.bits = pixels_->data();
  v.width = width_;
  v.height = height_;
  v.pitch = pitch_;
  v.format = format_;
  return v;
}

void DirectDrawSurface7::WillOverwrite() {
  owed_.reset();
  Unshare(false);
}

// The present keeps the memory it reads; the surface goes on in the memory the present before
// kept when that one is done with it (the usual case: a frame is presented, the next cleared).
void DirectDrawSurface7::Unshare(bool keep) const {
  if (pixels_.use_count() <= 1) return;
  Direct3DDevice7::FlushReferencing(this);  // queued draws are done with the memory left behind
  std::shared_ptr<std::vector<uint8_t>> own;
  if (spare_ && spare_.use_count() == 1 && spare_->size() == pixels_->size()) {
    own = std::move(spare_);
  } else {
    try {
      own = std::make_shared<std::vector<uint8_t>>(pixels_->size());
    } catch (const std::bad_alloc&) {
      rt::RaisePlatform(DDERR_OUTOFMEMORY);
    }
  }
  if (keep) std::memcpy(own->data(), pixels_->data(), pixels_->size());
  spare_ = std::move(pixels_);
  pixels_ = std::move(own);
}

void DirectDrawSurface7::SettleOwed() const {
  const std::shared_ptr<const PresentedRows> rows = std::move(owed_);
  owed_.reset();
  Unshare(true);
  rows->CopyInto(RawView());
}

bool DirectDrawSurface7::IsZBuffer() const { return win::IsDepthFormat(format_); }

rt::Ref<DirectDrawSurface7> DirectDrawSurface7::AttachedZBuffer() const {
  for (const auto& s : attached_)
    if (s->IsZBuffer()) return s;
  return nullptr;
}

raster::Texture DirectDrawSurface7::AsTexture() const {
  raster::Texture t;
  t.levels.push_back(View());
  t.colorKeyEnabled = hasSrcKey_;
  t.colorKeyLow = static_cast<uint32_t>(srcKey_.low);
  t.colorKeyHigh = static_cast<uint32_t>(srcKey_.high);
  return t;
}

void DirectDrawSurface7::CheckNotLost() const {
  if (lost_) rt::RaisePlatform(DDERR_SURFACELOST);
}

void DirectDrawSurface7::Touched() { TouchedRect(Whole()); }

void DirectDrawSurface7::TouchedRect(const RECT& r) {
  if (!primary_) return;
  Direct3DDevice7::FlushReferencing(this);
  auto& desk = win::TheDesktop();
  auto& screen = desk.Screen();
  int32_t sw = desk.Width(), sh = desk.Height();
  if (screen.size() < static_cast<size_t>(std::max(sw, 0)) * std::max(sh, 0)) return;
  RECT c = Intersect(r, RECT{0, 0, std::min(sw, width_), std::min(sh, height_)});
  PixelView v = View();
  for (int32_t y = c.Top; y < c.Bottom && c.Right > c.Left; ++y)
    RowToARGB(v, y, c.Left, nullptr, c.Right - c.Left, screen.data() + static_cast<size_t>(y) * sw + c.Left);
  ++desk.ScreenPresentCount;
  if (win::Backend* b = win::TheBackend()) b->ScreenPresented(desk);
}

// --- attachments ---

void DirectDrawSurface7::AddAttachedSurface(const rt::Ref<DirectDrawSurface7>& s) {
  if (!s) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (s.get() == this) rt::RaisePlatform(DDERR_CANNOTATTACHSURFACE);
  if (std::find(attached_.begin(), attached_.end(), s) != attached_.end())
    rt::RaisePlatform(DDERR_SURFACEALREADYATTACHED);
  // A surface that already reaches this one would close a ring of references that keeps both
  // alive for ever.
  if (s->Reaches(this)) rt::RaisePlatform(DDERR_CANNOTATTACHSURFACE);
  if (s->IsZBuffer()) {
    if (IsZBuffer() || s->width_ != width_ || s->height_ != height_) rt::RaisePlatform(DDERR_CANNOTATTACHSURFACE);
    if (AttachedZBuffer()) rt::RaisePlatform(DDERR_SURFACEALREADYATTACHED);
  }
  attached_.push_back(s);
}

bool DirectDrawSurface7::Reaches(const DirectDrawSurface7* target) const {
  std::vector<const DirectDrawSurface7*> todo{this}, seen;
  while (!todo.empty()) {
    const DirectDrawSurface7* at = todo.back();
    todo.pop_back();
    if (at == target) return true;
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    for (const auto& a : at->attached_) todo.push_back(a.get());
  }
  return false;
}

void DirectDrawSurface7::DeleteAttachedSurface(const rt::Ref<DirectDrawSurface7>& s) {
  if (!s) {
    attached_.clear();
    return;
  }
  auto it = std::find(attached_.begin(), attached_.end(), s);
  if (it == attached_.end()) rt::RaisePlatform(DDERR_SURFACENOTATTACHED);
  attached_.erase(it);
}

rt::Ref<DirectDrawSurface7> DirectDrawSurface7::GetAttachedSurface(const DDSCAPS2& caps) {
  for (const auto& s : attached_) {
    const DDSCAPS2& c = s->desc_.ddsCaps;
    if ((c.lCaps & caps.lCaps) == caps.lCaps && (c.lCaps2 & caps.lCaps2) == caps.lCaps2) return s;
  }
  rt::RaisePlatform(DDERR_NOTFOUND);
}

rt::Ref<DirectDrawSurface7> DirectDrawSurface7::GetAttachedSurface(int32_t caps) {
  DDSCAPS2 c;
  c.lCaps = caps;
  return GetAttachedSurface(c);
}

void DirectDrawSurface7::GetCaps(DDSCAPS2& caps) const { caps = desc_.ddsCaps; }
rt::Ref<DirectDrawClipper> DirectDrawSurface7::GetClipper() const {
  if (!clipper_) rt::RaisePlatform(DDERR_NOCLIPPERATTACHED);
  return clipper_;
}
void DirectDrawSurface7::SetClipper(const rt::Ref<DirectDrawClipper>& clipper) { clipper_ = clipper; }

void DirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2& desc) const { desc = desc_; }
void DirectDrawSurface7::GetPixelFormat(DDPIXELFORMAT& pf) const { pf = desc_.ddpfPixelFormat; }

// --- blits ---

// The destination area a blit may write: the clipper's window (screen coordinates on the
// primary) and the surface. Without a clipper the rectangle must lie on the surface.
bool DirectDrawSurface7::ClipDest(RECT& r) const {
  RECT bounds = Whole();
  if (clipper_) {
    RECT wr;
    if (clipper_->GetHWnd() && win::TheDesktop().GetWindowRect(clipper_->GetHWnd(), wr) && primary_)
      bounds = Intersect(bounds, wr);
    r = Intersect(r, bounds);
    return true;
  }
  return Inside(r, width_, height_);
}

int32_t DirectDrawSurface7::Blt(const RECT& destRect, const rt::Ref<DirectDrawSurface7>& src, const RECT& srcRect,
                                int32_t flags) {
  Direct3DDevice7::FlushReferencing(this, src.get());  // queued draws into either surface land first
  if (!src) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  RECT d = IsZero(destRect) ? Whole() : destRect;
  RECT s = IsZero(srcRect) ? src->Whole() : srcRect;
  if (IsEmpty(d)) rt::RaisePlatform(DDERR_INVALIDRECT);
  if (!Inside(s, src->width_, src->height_)) rt::RaisePlatform(DDERR_INVALIDRECT);
  RECT c = d;
  if (!ClipDest(c)) rt::RaisePlatform(DDERR_INVALIDRECT);
  bool sameFormat = src->format_ == format_;
  if (!sameFormat && (!IsColourFormat(format_) || !IsColourFormat(src->format_))) rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  if (lost_ || src->lost_) return DDERR_SURFACELOST;
  if (primary_) {
    if (int32_t f = ThePlatformState().faults.presentBlt) return f;
  }
  if (dc_ || locked_ || src->dc_ || src->locked_) return DDERR_SURFACEBUSY;

  bool keyed = (flags & DDBLT_KEYSRC) && src->hasSrcKey_;
  if (primary_ && sameFormat && !keyed && src.get() != this && PresentOnePass(d, *src, s, c)) return DD_OK;
  uint32_t klo = static_cast<uint32_t>(src->srcKey_.low), khi = static_cast<uint32_t>(src->srcKey_.high);
  PixelView sv = src->View(), dv = View();
  // Spans and offsets in 64 bits: a caller's destination may reach far past the surface.
  int64_t dw = int64_t(d.Right) - d.Left, dh = int64_t(d.Bottom) - d.Top, sw = s.Right - s.Left, sh = s.Bottom - s.Top;
  // A copy onto itself reads from a snapshot so overlapping rectangles stay correct.
  std::vector<uint8_t> snapshot;
  if (src.get() == this) {
    snapshot = *pixels_;
    sv.bits = snapshot.data();
  }
  std::vector<int32_t> xs(static_cast<size_t>(std::max(0, c.Right - c.Left)));
  for (int32_t x = c.Left; x < c.Right; ++x) xs[x - c.Left] = s.Left + MapNearest(int64_t(x) - d.Left, dw, sw);
  int bpp = BytesPerPixel(format_);
  for (int32_t y = c.Top; y < c.Bottom && !xs.empty(); ++y) {
    int32_t sy = s.Top + MapNearest(int64_t(y) - d.Top, dh, sh);
    if (sameFormat && !keyed && dw == sw) {
      std::memcpy(dv.Row(y) + static_cast<size_t>(c.Left) * bpp, sv.Row(sy) + static_cast<size_t>(xs[0]) * bpp,
                  static_cast<size_t>(c.Right - c.Left) * bpp);
      continue;
    }
    for (int32_t x = c.Left; x < c.Right; ++x) {
      uint32_t v = sv.Raw(xs[x - c.Left], sy);
      if (keyed && v >= klo && v <= khi) continue;
      dv.SetRaw(x, y, sameFormat ? v : win::FromARGB(format_, win::ToARGB(src->format_, v)));
    }
  }
  if (primary_) {
    UpdateWindows(d, *src, s);
    TouchedRect(c);
  }
  return DD_OK;
}

namespace {

// The picture of window w at its outer size (made black when the size changed); false for a
// window too large to keep one.
bool PictureFor(win::Window& w) {
  const RECT o = w.outer;
  int64_t ow = int64_t(o.Right) - o.Left, oh = int64_t(o.Bottom) - o.Top;
  if (ow <= 0 || oh <= 0 || ow > kMaxWindowSide || oh > kMaxWindowSide) return false;
  int32_t ww = static_cast<int32_t>(ow), wh = static_cast<int32_t>(oh);
  if (w.pictureWidth != ww || w.pictureHeight != wh ||
      w.picture.size() != static_cast<size_t>(ww) * static_cast<size_t>(wh)) {
    w.picture.assign(static_cast<size_t>(ww) * wh, 0xFF000000u);
    w.pictureWidth = ww;
    w.pictureHeight = wh;
  }
  return true;
}

}  // namespace

// A present as a windowed host makes it: the source unstretched and in the primary's format,
// into the clipper's window lying wholly on the primary and the screen. Nothing is copied: the
// primary, the window's picture and the screen are owed the source's rows as they are now, and
// get them when first read or written (the source's memory is kept for them until then).
// False, having written nothing, for any other blit.
bool DirectDrawSurface7::PresentOnePass(const RECT& d, const DirectDrawSurface7& src, const RECT& s, const RECT& c) {
  if (!clipper_ || !clipper_->GetHWnd() || IsEmpty(c)) return false;
  if (int64_t(d.Right) - d.Left != s.Right - s.Left || int64_t(d.Bottom) - d.Top != s.Bottom - s.Top) return false;
  auto& desk = win::TheDesktop();
  win::Window* w = desk.FindWindow(clipper_->GetHWnd());
  if (!w) return false;
  const RECT o = w->outer, inWindow = Intersect(o, d);
  if (inWindow.Left != c.Left || inWindow.Top != c.Top || inWindow.Right != c.Right || inWindow.Bottom != c.Bottom)
    return false;
  auto& screen = desk.ScreenPixels();
  const int32_t sw = desk.Width(), sh = desk.Height();
  if (c.Right > sw || c.Bottom > sh || screen.size() < static_cast<size_t>(std::max(sw, 0)) * std::max(sh, 0))
    return false;
  if (!PictureFor(*w)) return false;
  if (src.owed_) src.SettleOwed();  // a primary as the source: what it shows
  const PixelView sv = src.RawView();
  const int32_t x0 = s.Left + (c.Left - d.Left), y0 = s.Top + (c.Top - d.Top);
  auto owed = [&](const RECT& area) { return std::make_shared<const PresentedRows>(area, src.pixels_, sv, x0, y0); };
  w->picture.Owe(owed(RECT{c.Left - o.Left, c.Top - o.Top, c.Right - o.Left, c.Bottom - o.Top}), w->pictureWidth);
  screen.Owe(owed(c), sw);
  if (owed_ && !Covers(c, owed_->Area())) SettleOwed();
  owed_ = owed(c);
  ++w->presentCount;
  if (win::Backend* b = win::TheBackend()) b->WindowPresented(*w);
  ++desk.ScreenPresentCount;
  if (win::Backend* b = win::TheBackend()) b->ScreenPresented(desk);
  return true;
}

// Copies the blit's source into the pictures of the windows under the destination (the
// clipper's window only, when there is one), at each window's own size.
void DirectDrawSurface7::UpdateWindows(const RECT& d, const DirectDrawSurface7& src, const RECT& s) {
  auto& desk = win::TheDesktop();
  PixelView sv = src.View();
  int64_t dw = int64_t(d.Right) - d.Left, dh = int64_t(d.Bottom) - d.Top, sw = s.Right - s.Left, sh = s.Bottom - s.Top;
  for (win::HWND h : desk.Windows()) {
    if (clipper_ && clipper_->GetHWnd() && clipper_->GetHWnd() != h) continue;
    win::Window* w = desk.FindWindow(h);
    if (!w) continue;
    RECT o = w->outer;
    RECT c = Intersect(o, d);
    if (IsEmpty(c)) continue;
    if (!PictureFor(*w)) continue;  // no picture kept
    const int32_t ww = w->pictureWidth;
    // Source columns relative to the source rectangle; none needed when nothing stretches.
    std::vector<int32_t> xs;
    if (dw != sw) {
      xs.resize(static_cast<size_t>(c.Right - c.Left));
      for (int32_t x = c.Left; x < c.Right; ++x) xs[x - c.Left] = MapNearest(int64_t(x) - d.Left, dw, sw);
    }
    int32_t x0 = s.Left + (dw == sw ? static_cast<int32_t>(int64_t(c.Left) - d.Left) : 0);
    for (int32_t y = c.Top; y < c.Bottom; ++y) {
      int32_t sy = s.Top + MapNearest(int64_t(y) - d.Top, dh, sh);
      uint32_t* row = w->picture.data() + static_cast<size_t>(y - o.Top) * ww + (c.Left - o.Left);
      RowToARGB(sv, sy, x0, xs.empty() ? nullptr : xs.data(), c.Right - c.Left, row);
    }
    ++w->presentCount;
    if (win::Backend* b = win::TheBackend()) b->WindowPresented(*w);
  }
}

int32_t DirectDrawSurface7::BltFast(int32_t x, int32_t y, const rt::Ref<DirectDrawSurface7>& src, const RECT& srcRect,
                                    int32_t trans) {
  Direct3DDevice7::FlushReferencing(this, src.get());
  if (!src) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  RECT s = IsZero(srcRect) ? src->Whole() : srcRect;
  if (!Inside(s, src->width_, src->height_)) rt::RaisePlatform(DDERR_INVALIDRECT);
  int64_t right = int64_t(x) + (s.Right - s.Left), bottom = int64_t(y) + (s.Bottom - s.Top);
  if (x < 0 || y < 0 || right > width_ || bottom > height_) rt::RaisePlatform(DDERR_INVALIDRECT);
  bool sameFormat = src->format_ == format_;
  if (!sameFormat && (!IsColourFormat(format_) || !IsColourFormat(src->format_))) rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  if (lost_ || src->lost_) return DDERR_SURFACELOST;
  if (dc_ || locked_ || src->dc_ || src->locked_) return DDERR_SURFACEBUSY;
  bool srcKeyed = (trans & DDBLTFAST_SRCCOLORKEY) && src->hasSrcKey_;
  bool destKeyed = (trans & DDBLTFAST_DESTCOLORKEY) && hasDestKey_;
  std::vector<uint8_t> snapshot;
  PixelView sv = src->View(), dv = View();
  if (src.get() == this) {
    snapshot = *pixels_;
    sv.bits = snapshot.data();
  }
  for (int32_t j = 0; j < s.Bottom - s.Top; ++j)
    for (int32_t i = 0; i < s.Right - s.Left; ++i) {
      uint32_t v = sv.Raw(s.Left + i, s.Top + j);
      if (srcKeyed && v >= static_cast<uint32_t>(src->srcKey_.low) && v <= static_cast<uint32_t>(src->srcKey_.high))
        continue;
      if (destKeyed) {
        uint32_t dvv = dv.Raw(x + i, y + j);
        if (dvv < static_cast<uint32_t>(destKey_.low) || dvv > static_cast<uint32_t>(destKey_.high)) continue;
      }
      dv.SetRaw(x + i, y + j, sameFormat ? v : win::FromARGB(format_, win::ToARGB(src->format_, v)));
    }
  TouchedRect(RECT{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)});
  return DD_OK;
}

int32_t DirectDrawSurface7::BltColorFill(const RECT& destRect, int32_t color) {
  Direct3DDevice7::FlushReferencing(this);
  RECT d = IsZero(destRect) ? Whole() : destRect;
  if (IsEmpty(d)) rt::RaisePlatform(DDERR_INVALIDRECT);
  if (!ClipDest(d)) rt::RaisePlatform(DDERR_INVALIDRECT);
  if (lost_) return DDERR_SURFACELOST;
  if (dc_ || locked_) return DDERR_SURFACEBUSY;
  uint32_t v = static_cast<uint32_t>(color) & RawMask(format_);
  if (Covers(d, Whole())) WillOverwrite();
  PixelView dv = View();
  int bpp = BytesPerPixel(format_);
  if (IsEmpty(d)) return DD_OK;
  // Fill the first row, then copy it down.
  for (int32_t x = d.Left; x < d.Right; ++x) dv.SetRaw(x, d.Top, v);
  size_t bytes = static_cast<size_t>(d.Right - d.Left) * bpp;
  const uint8_t* first = dv.Row(d.Top) + static_cast<size_t>(d.Left) * bpp;
  for (int32_t y = d.Top + 1; y < d.Bottom; ++y) std::memcpy(dv.Row(y) + static_cast<size_t>(d.Left) * bpp, first, bytes);
  TouchedRect(d);
  return DD_OK;
}

// --- flipping ---

void DirectDrawSurface7::Flip(const rt::Ref<DirectDrawSurface7>& target, int32_t) {
  if (int32_t f = ThePlatformState().faults.flip) rt::RaisePlatform(f);
  if (!(desc_.ddsCaps.lCaps & DDSCAPS_FLIP)) rt::RaisePlatform(DDERR_NOTFLIPPABLE);
  // The chain: this surface, then each surface's attached back buffer.
  std::vector<DirectDrawSurface7*> chain{this};
  for (;;) {
    DirectDrawSurface7* next = nullptr;
    for (const auto& s : chain.back()->attached_)
      if ((s->desc_.ddsCaps.lCaps & DDSCAPS_BACKBUFFER) && std::find(chain.begin(), chain.end(), s.get()) == chain.end())
        next = s.get();
    if (!next) break;
    chain.push_back(next);
  }
  if (chain.size() < 2) rt::RaisePlatform(DDERR_NOTFLIPPABLE);
  if (target && std::find(chain.begin() + 1, chain.end(), target.get()) == chain.end())
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  for (auto* s : chain) {
    s->CheckNotLost();
    if (s->locked_ || s->dc_) rt::RaisePlatform(DDERR_SURFACEBUSY);
  }
  for (auto* s : chain) {
    Direct3DDevice7::FlushReferencing(s);  // the pixels change hands
    if (s->owed_) s->SettleOwed();
  }
  // The front shows the first back buffer; every back buffer moves one place forward.
  size_t steps = 1;
  if (target) steps = static_cast<size_t>(std::find(chain.begin(), chain.end(), target.get()) - chain.begin());
  for (size_t k = 0; k < steps; ++k)
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->pixels_.swap(chain[i + 1]->pixels_);
  Touched();
}

// --- locking ---

void DirectDrawSurface7::Lock(const RECT& r, DDSURFACEDESC2& desc, int32_t, int32_t) {
  Direct3DDevice7::FlushReferencing(this);
  if (int32_t f = ThePlatformState().faults.lock) rt::RaisePlatform(f);
  CheckNotLost();
  if (locked_ || dc_) rt::RaisePlatform(DDERR_SURFACEBUSY);
  RECT l = IsZero(r) ? Whole() : r;
  if (!Inside(l, width_, height_)) rt::RaisePlatform(DDERR_INVALIDRECT);
  locked_ = true;
  lockRect_ = l;
  desc = desc_;
  desc.lFlags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH;
  desc.lWidth = l.Right - l.Left;
  desc.lHeight = l.Bottom - l.Top;
  desc.lPitch = pitch_;
}

void DirectDrawSurface7::Unlock(const RECT&) {
  if (!locked_) rt::RaisePlatform(DDERR_NOTLOCKED);
  locked_ = false;
  TouchedRect(lockRect_);
}

int32_t DirectDrawSurface7::GetLockedPixel(int32_t x, int32_t y) const {
  Direct3DDevice7::FlushReferencing(this);  // a device may have drawn into the locked surface since
  if (!locked_) rt::RaisePlatform(DDERR_NOTLOCKED);
  if (x < lockRect_.Left || y < lockRect_.Top || x >= lockRect_.Right || y >= lockRect_.Bottom)
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return static_cast<int32_t>(View().Raw(x, y));
}

void DirectDrawSurface7::SetLockedPixel(int32_t x, int32_t y, int32_t value) {
  Direct3DDevice7::FlushReferencing(this);
  if (!locked_) rt::RaisePlatform(DDERR_NOTLOCKED);
  if (x < lockRect_.Left || y < lockRect_.Top || x >= lockRect_.Right || y >= lockRect_.Bottom)
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  View().SetRaw(x, y, static_cast<uint32_t>(value) & RawMask(format_));
}

// --- device contexts ---

win::HDC DirectDrawSurface7::GetDC() {
  Direct3DDevice7::FlushReferencing(this);
  if (int32_t f = ThePlatformState().faults.getDC) rt::RaisePlatform(f);
  CheckNotLost();
  if (dc_) rt::RaisePlatform(DDERR_DCALREADYCREATED);
  if (locked_) rt::RaisePlatform(DDERR_SURFACEBUSY);
  if (!IsColourFormat(format_)) rt::RaisePlatform(DDERR_CANTCREATEDC);
  win::HDC dc = win::CreateDCOverPixels(View());
  if (!dc) rt::RaisePlatform(DDERR_CANTCREATEDC);
  dc_ = dc;
  dcThread_ = ThreadNumber();
  return dc;
}

void DirectDrawSurface7::ReleaseDC(win::HDC dc) {
  if (!dc_) rt::RaisePlatform(DDERR_NODC);
  if (dc != dc_) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  win::DeleteDCOverPixels(dc_);
  dc_ = 0;
  Touched();
}

// --- colour keys, lost state ---

void DirectDrawSurface7::SetColorKey(int32_t flags, const DDCOLORKEY& key) {
  if (flags & DDCKEY_SRCBLT) {
    hasSrcKey_ = true;
    srcKey_ = key;
    desc_.ddckCKSrcBlt = key;
    desc_.lFlags |= DDSD_CKSRCBLT;
  } else if (flags & DDCKEY_DESTBLT) {
    hasDestKey_ = true;
    destKey_ = key;
    desc_.ddckCKDestBlt = key;
    desc_.lFlags |= DDSD_CKDESTBLT;
  } else {
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  }
}

void DirectDrawSurface7::GetColorKey(int32_t flags, DDCOLORKEY& key) const {
  if (flags & DDCKEY_SRCBLT) {
    if (!hasSrcKey_) rt::RaisePlatform(DDERR_NOCOLORKEY);
    key = srcKey_;
  } else if (flags & DDCKEY_DESTBLT) {
    if (!hasDestKey_) rt::RaisePlatform(DDERR_NOCOLORKEY);
    key = destKey_;
  } else {
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  }
}

int32_t DirectDrawSurface7::IsLost() const { return lost_ ? DDERR_SURFACELOST : DD_OK; }

void DirectDrawSurface7::Restore() {
  lost_ = false;
  for (const auto& s : attached_) s->lost_ = false;
}

// --- text ---

void DirectDrawSurface7::SetForeColor(int32_t color) { foreColor_ = color; }
int32_t DirectDrawSurface7::GetForeColor() const { return foreColor_; }
void DirectDrawSurface7::SetFontBackColor(int32_t color) { fontBackColor_ = color; }
void DirectDrawSurface7::SetFontTransparency(rt::Boolean transparent) { fontTransparent_ = transparent != 0; }
rt::Boolean DirectDrawSurface7::GetFontTransparency() const { return fontTransparent_ ? rt::True : rt::False; }

void DirectDrawSurface7::DrawText(int32_t x, int32_t y, const std::string& text, rt::Boolean useCurrentPosition) {
  Direct3DDevice7::FlushReferencing(this);
  CheckNotLost();
  if (locked_ || dc_) rt::RaisePlatform(DDERR_SURFACEBUSY);
  if (!IsColourFormat(format_)) rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  if (useCurrentPosition) {
    x = textX_;
    y = textY_;
  }
  // Colours are COLORREFs (red in the low byte); text is written with alpha bits 0, as GDI does.
  uint32_t fg = win::FromARGB(format_, win::RGBOf(foreColor_)), bg = win::FromARGB(format_, win::RGBOf(fontBackColor_));
  PixelView v = View();
  int64_t penX = x;
  RECT touched{x, y, x, static_cast<int32_t>(std::min<int64_t>(int64_t(y) + font::kCellHeight, INT32_MAX))};
  for (uint32_t cp : font::DecodeUtf8(text)) {
    const uint8_t* g = font::Glyph(cp);
    if (!g) continue;
    for (int32_t row = 0; row < font::kCellHeight; ++row) {
      int64_t py = int64_t(y) + row;
      if (py < 0 || py >= height_) continue;
      int gr = row - 1;  // glyph rows start one row into the cell
      uint8_t bits = (gr >= 0 && gr < font::kGlyphRows) ? g[gr] : 0;
      for (int32_t col = 0; col < font::kCellWidth; ++col) {
        int64_t px = penX + col;
        if (px < 0 || px >= width_) continue;
        bool on = col >= 1 && col <= 5 && (bits & (0x10 >> (col - 1)));
        if (on)
          v.SetRaw(static_cast<int32_t>(px), static_cast<int32_t>(py), fg);
        else if (!fontTransparent_)
          v.SetRaw(static_cast<int32_t>(px), static_cast<int32_t>(py), bg);
      }
    }
    penX += font::kCellWidth;
  }
  textX_ = static_cast<int32_t>(std::clamp<int64_t>(penX, INT32_MIN, INT32_MAX));
  textY_ = y;
  touched.Right = textX_;
  TouchedRect(touched);
}

}  // namespace korva::dx
