/*
 * Exercises DirectDraw surfaces through the calls a program makes on them: creation from
 * descriptions, blits, locks, device contexts, text, attachments and pictures loaded from files.
 * Most tests create small surfaces through the fixture, change them by one route and read the raw
 * pixels back by another, so that a wrong format or coordinate shows as a wrong number. Errors
 * take two forms that the tests keep apart: misuse is raised and caught by FailureOf, while a lost
 * surface or a failed presentation comes back from a blit as its return code. Lock, GetDC and
 * DrawText have no such code to return and raise for a lost surface too. The desktop mode and the
 * injected faults belong to the platform, not to a surface, so a test sets them before the call
 * they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "DxFixture.hpp"
#include "platform/dx/BitmapFont.hpp"
#include "platform/win/Gdi.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SurfaceTest : public DxTest {};

// --- creation -----------------------------------------------------------------------------

struct DescCase {
  const char* what;
  // Raw flag and capability bits, copied unchanged into the description.
  int32_t flags, caps, caps2;
  PixelFormat requested;  // Unknown: no pixel format in the description
  int32_t zDepth;         // DDSD_ZBUFFERBITDEPTH value when nonzero
  PixelFormat expected;
};

TEST_F(SurfaceTest, EveryDescriptionTheSystemUsesGivesItsFormatSizeAndZeroPixels) {
  const DescCase cases[] = {
      {"windowed back buffer", 0x7, 0x2040, 0, PixelFormat::Unknown, 0, PixelFormat::XRGB8888},
      {"z-buffer in video memory", 0x1007, 0x24000, 0, PixelFormat::Z16, 0, PixelFormat::Z16},
      {"z-buffer in system memory", 0x1007, 0x20800, 0, PixelFormat::Z32, 0, PixelFormat::Z32},
      {"z-buffer with stencil", 0x1007, 0x20800, 0, PixelFormat::Z24S8, 0, PixelFormat::Z24S8},
      {"z-buffer by depth only", 0x47, 0x20000, 0, PixelFormat::Unknown, 16, PixelFormat::Z16},
      {"managed R5G6B5 texture", 0x101007, 0x1000, 0x10, PixelFormat::RGB565, 0, PixelFormat::RGB565},
      {"system A1R5G5B5 texture", 0x101007, 0x1800, 0, PixelFormat::ARGB1555, 0, PixelFormat::ARGB1555},
      {"A4R4G4B4 texture", 0x101007, 0x1800, 0, PixelFormat::ARGB4444, 0, PixelFormat::ARGB4444},
      {"X8R8G8B8 texture", 0x101007, 0x1800, 0, PixelFormat::XRGB8888, 0, PixelFormat::XRGB8888},
      {"A8R8G8B8 texture", 0x101007, 0x1800, 0, PixelFormat::ARGB8888, 0, PixelFormat::ARGB8888},
      {"du/dv bump texture", 0x101007, 0x1000, 0x10, PixelFormat::DUDV88, 0, PixelFormat::DUDV88},
      {"off-screen with caps 0", 0x7, 0, 0, PixelFormat::Unknown, 0, PixelFormat::XRGB8888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DDSURFACEDESC2 d;
    d.lFlags = c.flags;
    // An odd width and a height unlike it reveal swapped sizes and rows that are padded: 37 pixels
    // of 2 bytes take 74 bytes, which is no multiple of 4.
    d.lWidth = 37;
    d.lHeight = 5;
    d.ddsCaps.lCaps = c.caps;
    d.ddsCaps.lCaps2 = c.caps2;
    d.lZBufferBitDepth = c.zDepth;
    // Left out for Unknown, so that the surface has to choose a format by itself.
    if (c.requested != PixelFormat::Unknown) d.ddpfPixelFormat = DescribePixelFormat(c.requested);
    auto s = dd->CreateSurface(d);
    EXPECT_EQ(s->Format(), c.expected);
    DDSURFACEDESC2 got;
    s->GetSurfaceDesc(got);
    EXPECT_EQ(got.lWidth, 37);
    EXPECT_EQ(got.lHeight, 5);
    // A lower bound, because a row may be padded beyond its pixels.
    EXPECT_GE(got.lPitch, 37 * win::BytesPerPixel(c.expected));
    EXPECT_EQ(PixelFormatOf(got.ddpfPixelFormat), c.expected);
    // The surface may report further capability bits, but must keep those asked for.
    EXPECT_EQ(got.ddsCaps.lCaps & c.caps, c.caps);
    bool zero = true;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 37; ++x) zero = zero && s->View().Raw(x, y) == 0;
    EXPECT_TRUE(zero);
  }
}

TEST_F(SurfaceTest, PrimariesAreTheScreenAndTheFlipChainHasItsBackBuffer) {
  // Must come before the primaries are created: they take their size and format from the desktop,
  // here 800 x 600 at 16 bits, hence RGB565.
  Platform::SetDesktopMode(800, 600, 16);
  DDSURFACEDESC2 w;
  // No width or height is flagged, so the size can come from nowhere but the screen.
  w.lFlags = DDSD_CAPS;
  w.ddsCaps.lCaps = DDSCAPS_PRIMARYSURFACE;
  auto windowed = dd->CreateSurface(w);
  EXPECT_TRUE(windowed->IsPrimary());
  EXPECT_EQ(windowed->Width(), 800);
  EXPECT_EQ(windowed->Height(), 600);
  EXPECT_EQ(windowed->Format(), PixelFormat::RGB565);

  DDSURFACEDESC2 f;
  f.lFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  f.lBackBufferCount = 1;
  f.ddsCaps.lCaps = 0x2218;
  auto prim = dd->CreateSurface(f);
  // The back buffer is created along with the primary and found through its capability bits; the
  // test never creates it itself.
  auto back = prim->GetAttachedSurface(0x2004);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->IsPrimary());
  EXPECT_EQ(back->Width(), 800);
  EXPECT_EQ(back->Format(), PixelFormat::RGB565);
  // The chain ends at its one back buffer: asking that buffer for another finds nothing and
  // doesn't lead round to itself.
  EXPECT_EQ(FailureOf([&] { back->GetAttachedSurface(0x2004); }), DDERR_NOTFOUND);
}

TEST_F(SurfaceTest, RefusedDescriptionsRaiseTheirCode) {
  struct Bad {
    const char* what;
    DDSURFACEDESC2 d;
    int32_t code;
  };
  // Leaves the pixel format untouched, so a row that flags one without filling it in stands for a
  // zero format.
  auto desc = [](int32_t flags, int32_t w, int32_t h, int32_t caps) {
    DDSURFACEDESC2 d;
    d.lFlags = flags;
    d.lWidth = w;
    d.lHeight = h;
    d.ddsCaps.lCaps = caps;
    return d;
  };
  Bad cases[] = {
      {"0x0 texture", desc(0x101007, 0, 0, 0x1000), DDERR_INVALIDPARAMS},
      {"no size given", desc(0x101001, 64, 64, 0x1000), DDERR_INVALIDPARAMS},
      {"negative width", desc(0x7, -4, 4, 0x40), DDERR_INVALIDPARAMS},
      {"too large", desc(0x7, 20000, 4, 0x40), DDERR_TOOBIGSIZE},
      {"z-buffer with a zero format", desc(0x1007, 8, 8, 0x24000), DDERR_INVALIDPIXELFORMAT},
      {"z-buffer without any format", desc(0x7, 8, 8, 0x20000), DDERR_INVALIDPIXELFORMAT},
      {"odd 16-bit masks", desc(0x1007, 8, 8, 0x1000), DDERR_INVALIDPIXELFORMAT},
      {"FourCC format", desc(0x1007, 8, 8, 0x1000), DDERR_INVALIDPIXELFORMAT},
      {"primary flip chain without back buffers", desc(0x1, 0, 0, 0x2218), DDERR_INVALIDPARAMS},
  };
  // Rows 6 and 7, counted from 0, start out alike and get their formats here by position. A row
  // inserted above them shifts these indices.
  cases[6].d.ddpfPixelFormat.lFlags = DDPF_RGB;
  cases[6].d.ddpfPixelFormat.lRGBBitCount = 16;
  // Red in the low eight bits fits none of the 16-bit layouts used in these tests, where red lies
  // at the top or just below the alpha bits.
  cases[6].d.ddpfPixelFormat.lRBitMask = 0x00FF;
  cases[7].d.ddpfPixelFormat.lFlags = DDPF_FOURCC;
  cases[7].d.ddpfPixelFormat.lFourCC = 0x31545844;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureOf([&] { dd->CreateSurface(c.d); }), c.code);
  }
}

// --- blits --------------------------------------------------------------------------------

TEST_F(SurfaceTest, BltStretchesNearestAndTakesAllZeroRectanglesAsWholeSurfaces) {
  auto src = Plain(2, 2, PixelFormat::XRGB8888);
  src->View().SetRaw(0, 0, 0x110000);
  src->View().SetRaw(1, 0, 0x220000);
  src->View().SetRaw(0, 1, 0x330000);
  src->View().SetRaw(1, 1, 0x440000);
  auto dst = Plain(4, 6, PixelFormat::XRGB8888);
  // 2 x 2 onto 4 x 6 stretches by 2 across and by 3 down; unequal factors expose an axis mix-up.
  EXPECT_EQ(dst->Blt(RECT{}, src, RECT{}, DDBLT_WAIT), 0);
  // Just the red byte of each pixel; the comparison shifts it into place.
  const uint32_t want[6][4] = {
      {0x11, 0x11, 0x22, 0x22}, {0x11, 0x11, 0x22, 0x22}, {0x11, 0x11, 0x22, 0x22},
      {0x33, 0x33, 0x44, 0x44}, {0x33, 0x33, 0x44, 0x44}, {0x33, 0x33, 0x44, 0x44},
  };
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, x, y), want[y][x] << 16) << x << "," << y;

  // A sub-rectangle of the source onto a sub-rectangle of the destination, shrinking.
  auto big = Plain(8, 1, PixelFormat::XRGB8888);
  // Texel x holds x + 1, so that no texel looks like an untouched pixel, which is 0.
  for (int x = 0; x < 8; ++x) big->View().SetRaw(x, 0, static_cast<uint32_t>(x + 1));
  auto line = Plain(4, 1, PixelFormat::XRGB8888);
  // Eight texels shrink onto pixels 1 and 2, four texels each. The sample is taken at a pixel's
  // centre: 0.5 * 4 = 2 gives texel 2 with value 3, and 1.5 * 4 = 6 gives texel 6 with value 7.
  // Pixels 0 and 3 lie outside the rectangle and stay 0.
  EXPECT_EQ(line->Blt(RECT{1, 0, 3, 1}, big, RECT{0, 0, 8, 1}, 0), 0);
  EXPECT_EQ(Pixel(line, 0, 0), 0u);
  EXPECT_EQ(Pixel(line, 1, 0), 3u);  // centre of the first half: texel 2
  EXPECT_EQ(Pixel(line, 2, 0), 7u);
  EXPECT_EQ(Pixel(line, 3, 0), 0u);
}

TEST_F(SurfaceTest, BltConvertsBetweenColourFormats) {
  auto src = Plain(1, 1, PixelFormat::XRGB8888);
  src->View().SetRaw(0, 0, 0xFF8040);
  auto dst = Plain(1, 1, PixelFormat::RGB565);
  ASSERT_EQ(dst->Blt(RECT{}, src, RECT{}, 0), 0);
  EXPECT_EQ(Pixel(dst, 0, 0), win::FromARGB(PixelFormat::RGB565, 0xFFFF8040u));
  auto back = Plain(1, 1, PixelFormat::XRGB8888);
  ASSERT_EQ(back->Blt(RECT{}, dst, RECT{}, 0), 0);
  // Compared with the widened 16-bit value and not with the first colour, because the low bits
  // were lost on the way down. The mask leaves out the unused top byte.
  EXPECT_EQ(Pixel(back, 0, 0) & 0xFFFFFF, win::ToARGB(PixelFormat::RGB565, Pixel(dst, 0, 0)) & 0xFFFFFF);
}

TEST_F(SurfaceTest, BltRaisesForCallerErrorsAndReturnsPresentationFailures) {
  auto src = Plain(16, 16, PixelFormat::RGB565);
  auto dst = Plain(8, 8, PixelFormat::RGB565);
  // A source rectangle past the source (a texture wider than its source picture) raises.
  EXPECT_EQ(FailureOf([&] { dst->Blt(RECT{}, src, RECT{0, 0, 32, 16}, DDBLT_WAIT); }), DDERR_INVALIDRECT);
  // The right edge 2 lies left of the left edge 4; such a rectangle is refused, not swapped round.
  EXPECT_EQ(FailureOf([&] { dst->Blt(RECT{}, src, RECT{4, 4, 2, 8}, DDBLT_WAIT); }), DDERR_INVALIDRECT);
  EXPECT_EQ(FailureOf([&] { dst->Blt(RECT{}, nullptr, RECT{}, DDBLT_WAIT); }), DDERR_INVALIDPARAMS);
  // Without a clipper the destination must lie on the surface.
  EXPECT_EQ(FailureOf([&] { dst->Blt(RECT{4, 4, 12, 12}, src, RECT{}, DDBLT_WAIT); }), DDERR_INVALIDRECT);
  auto depth = ZBuffer(8, 8);
  // Colour can't be blitted into a depth format, whatever the sizes.
  EXPECT_EQ(FailureOf([&] { depth->Blt(RECT{}, src, RECT{}, 0); }), DDERR_INVALIDPIXELFORMAT);

  // Lost surfaces and injected presentation failures come back as codes.
  src->MarkLost(true);
  EXPECT_EQ(dst->Blt(RECT{}, src, RECT{}, DDBLT_WAIT), DDERR_SURFACELOST);
  src->Restore();
  // The same call as before now succeeds, so the earlier code came from the loss alone.
  EXPECT_EQ(dst->Blt(RECT{}, src, RECT{}, DDBLT_WAIT), 0);
  DDSURFACEDESC2 p;
  p.lFlags = DDSD_CAPS;
  p.ddsCaps.lCaps = DDSCAPS_PRIMARYSURFACE;
  auto prim = dd->CreateSurface(p);
  // The fault stays set until it is cleared by hand below; otherwise the next blit to the primary
  // would report it as well.
  Platform::Faults().presentBlt = DDERR_WASSTILLDRAWING;
  EXPECT_EQ(prim->Blt(RECT{0, 0, 8, 8}, dst, RECT{}, DDBLT_WAIT), DDERR_WASSTILLDRAWING);
  Platform::Faults().presentBlt = 0;
  EXPECT_EQ(prim->Blt(RECT{0, 0, 8, 8}, dst, RECT{}, DDBLT_WAIT), 0);
}

TEST_F(SurfaceTest, BltWithSourceKeySkipsKeyedTexelsAndBltFastPlacesWithoutStretching) {
  auto src = Plain(2, 1, PixelFormat::RGB565);
  src->View().SetRaw(0, 0, 0x001F);
  src->View().SetRaw(1, 0, 0xF800);
  // A key is a range of raw values in the surface's own format; equal ends select one value, here
  // full blue.
  src->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0x001F, 0x001F});
  auto dst = Plain(4, 2, PixelFormat::RGB565);
  // A green ground differs from both texels, so a skipped texel can be told from a copied one.
  ASSERT_EQ(dst->BltColorFill(RECT{}, 0x07E0), 0);
  ASSERT_EQ(dst->Blt(RECT{0, 0, 2, 1}, src, RECT{}, DDBLT_KEYSRC), 0);
  EXPECT_EQ(Pixel(dst, 0, 0), 0x07E0u);
  EXPECT_EQ(Pixel(dst, 1, 0), 0xF800u);

  // The source still has its key, but this flag makes the blit ignore it, so the blue texel
  // arrives.
  ASSERT_EQ(dst->BltFast(2, 1, src, RECT{}, DDBLTFAST_NOCOLORKEY), 0);
  EXPECT_EQ(Pixel(dst, 2, 1), 0x001Fu);
  EXPECT_EQ(Pixel(dst, 3, 1), 0xF800u);
  ASSERT_EQ(dst->BltFast(0, 1, src, RECT{}, DDBLTFAST_SRCCOLORKEY), 0);
  EXPECT_EQ(Pixel(dst, 0, 1), 0x07E0u);
  // Two pixels placed at x = 3 would end at 5 on a surface 4 wide; the call raises instead of
  // clipping.
  EXPECT_EQ(FailureOf([&] { dst->BltFast(3, 1, src, RECT{}, 0); }), DDERR_INVALIDRECT);

  DDCOLORKEY k;
  src->GetColorKey(DDCKEY_SRCBLT, k);
  EXPECT_EQ(k.low, 0x001F);
  // The key belongs to the source surface; blitting from it with the key gives the destination
  // none.
  EXPECT_EQ(FailureOf([&] { dst->GetColorKey(DDCKEY_SRCBLT, k); }), DDERR_NOCOLORKEY);
}

TEST_F(SurfaceTest, BltColorFillWritesTheRawValue) {
  auto s = Plain(4, 3, PixelFormat::ARGB1555);
  ASSERT_EQ(s->BltColorFill(RECT{}, 0x7FFF), 0);  // all colour bits, alpha bit clear
  EXPECT_EQ(Pixel(s, 3, 2), 0x7FFFu);
  ASSERT_EQ(s->BltColorFill(RECT{1, 1, 3, 2}, 0x12345), 0);  // masked to the pixel width
  // 0x12345 keeps its low 16 bits, 0x2345. The right and bottom edges are exclusive, so the fill
  // covers x = 1 and 2 of row 1 and both neighbours keep the first colour.
  EXPECT_EQ(Pixel(s, 1, 1), 0x2345u);
  EXPECT_EQ(Pixel(s, 2, 1), 0x2345u);
  EXPECT_EQ(Pixel(s, 0, 1), 0x7FFFu);
  EXPECT_EQ(Pixel(s, 3, 1), 0x7FFFu);
  s->MarkLost(true);
  // A fill reports a lost surface by its return code, as a blit does.
  EXPECT_EQ(s->BltColorFill(RECT{}, 0), DDERR_SURFACELOST);
}

// --- locks --------------------------------------------------------------------------------

TEST_F(SurfaceTest, LockGivesTheLockedSizeAndRawPixelAccessInsideIt) {
  auto s = Plain(64, 32, PixelFormat::ARGB1555);
  DDSURFACEDESC2 d;
  // The pixel calls work on a locked surface alone; before any lock they raise.
  EXPECT_EQ(FailureOf([&] { s->GetLockedPixel(0, 0); }), DDERR_NOTLOCKED);
  s->Lock(RECT{}, d, DDLOCK_WAIT);
  EXPECT_EQ(d.lWidth, 64);
  EXPECT_EQ(d.lHeight, 32);
  EXPECT_EQ(PixelFormatOf(d.ddpfPixelFormat), PixelFormat::ARGB1555);
  // The last pixel, with its top bit set: the value must come back as positive 0xFC00, not
  // extended with a sign.
  s->SetLockedPixel(63, 31, 0x7C00 | 0x8000);
  EXPECT_EQ(s->GetLockedPixel(63, 31), 0xFC00);
  EXPECT_EQ(FailureOf([&] { s->GetLockedPixel(64, 0); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { s->SetLockedPixel(0, -1, 1); }), DDERR_INVALIDPARAMS);
  // A second lock is refused while the first is held, even from the same caller, so each Lock
  // needs its Unlock first.
  EXPECT_EQ(FailureOf([&] { s->Lock(RECT{}, d, DDLOCK_WAIT); }), DDERR_SURFACEBUSY);
  s->Unlock(RECT{});
  EXPECT_EQ(FailureOf([&] { s->Unlock(RECT{}); }), DDERR_NOTLOCKED);

  // A partial lock bounds the pixel calls by its rectangle, in surface coordinates.
  s->Lock(RECT{8, 4, 16, 12}, d, DDLOCK_WAIT);
  // 16 - 8 = 8 and 12 - 4 = 8: the description reports the size of the locked part, not of the
  // surface.
  EXPECT_EQ(d.lWidth, 8);
  EXPECT_EQ(d.lHeight, 8);
  EXPECT_EQ(s->GetLockedPixel(8, 4), 0);
  // Column 7 is on the surface but left of the locked part, so it is out of reach.
  EXPECT_EQ(FailureOf([&] { s->GetLockedPixel(7, 4); }), DDERR_INVALIDPARAMS);
  s->Unlock(RECT{});
  // The right edge 70 passes the width of 64; a lock isn't clipped to the surface.
  EXPECT_EQ(FailureOf([&] { s->Lock(RECT{60, 0, 70, 4}, d, 0); }), DDERR_INVALIDRECT);
}

TEST_F(SurfaceTest, LostSurfacesFailUntilRestored) {
  auto s = Plain(4, 4, PixelFormat::RGB565);
  // Takes the contents of surfaces away by way of the platform, where MarkLost acts on one
  // surface.
  Platform::LoseSurfaces();
  EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
  DDSURFACEDESC2 d;
  EXPECT_EQ(FailureOf([&] { s->Lock(RECT{}, d, DDLOCK_WAIT); }), DDERR_SURFACELOST);
  EXPECT_EQ(FailureOf([&] { s->GetDC(); }), DDERR_SURFACELOST);
  EXPECT_EQ(FailureOf([&] { s->DrawText(0, 0, "x", rt::False); }), DDERR_SURFACELOST);
  s->Restore();
  EXPECT_EQ(s->IsLost(), 0);
  // Locking again shows that the refused lock above left no lock behind.
  s->Lock(RECT{}, d, DDLOCK_WAIT);
  s->Unlock(RECT{});
}

// --- device contexts ----------------------------------------------------------------------

TEST_F(SurfaceTest, DeviceContextWritesAreConvertedToTheSurfaceFormatWithAlphaBitsZero) {
  // The raw value that pure red must have in each format, with any alpha bits 0: ARGB1555 expects
  // 0x7C00 and not 0xFC00.
  struct Case {
    PixelFormat f;
    uint32_t red;
  };
  for (Case c : {Case{PixelFormat::RGB565, 0xF800u}, Case{PixelFormat::ARGB1555, 0x7C00u},
                 Case{PixelFormat::ARGB4444, 0x0F00u}, Case{PixelFormat::XRGB8888, 0xFF0000u},
                 Case{PixelFormat::ARGB8888, 0x00FF0000u}}) {
    SCOPED_TRACE(static_cast<int>(c.f));
    auto s = Plain(4, 4, c.f);
    win::HDC dc = s->GetDC();
    ASSERT_NE(dc, 0);
    // A surface hands out one device context at a time; the first has to be released before
    // another is asked for.
    EXPECT_EQ(FailureOf([&] { s->GetDC(); }), DDERR_DCALREADYCREATED);
    // A COLORREF keeps red in its lowest byte, the reverse of the surface's XRGB order.
    win::SetPixel(dc, 2, 1, 0x0000FF);  // COLORREF red
    s->ReleaseDC(dc);
    EXPECT_EQ(Pixel(s, 2, 1), c.red);
    // The same coordinates swapped; ink here would mean that x and y were mixed up.
    EXPECT_EQ(Pixel(s, 1, 2), 0u);
  }
  // 24 to 16 bits drops the low bits of each channel (no rounding up).
  auto s16 = Plain(2, 1, PixelFormat::RGB565);
  win::HDC dc16 = s16->GetDC();
  win::SetPixel(dc16, 0, 0, 0x0F0F0F);
  win::SetPixel(dc16, 1, 0, 0xFFFFFF);
  s16->ReleaseDC(dc16);
  // 0x0F is 15: five bits keep 15 >> 3 = 1 and the six bits of green keep 15 >> 2 = 3.
  EXPECT_EQ(Pixel(s16, 0, 0), (1u << 11) | (3u << 5) | 1u);
  EXPECT_EQ(Pixel(s16, 1, 0), 0xFFFFu);
  auto depth = ZBuffer(4, 4);
  EXPECT_EQ(FailureOf([&] { depth->GetDC(); }), DDERR_CANTCREATEDC);
  auto s = Plain(4, 4, PixelFormat::RGB565);
  // A handle that did not come from this surface is refused.
  EXPECT_EQ(FailureOf([&] { s->ReleaseDC(1234); }), DDERR_NODC);
}

// --- text ---------------------------------------------------------------------------------

// The ink of one character cell as a picture of '#' and '.'.
std::string CellInk(const rt::Ref<DirectDrawSurface7>& s, int32_t x0, int32_t y0) {
  // Any nonzero raw pixel counts as ink, so this works on surfaces with a zero background. A row
  // gives kCellWidth characters and a line break, which the offsets in the tests below count on.
  std::string out;
  for (int y = 0; y < font::kCellHeight; ++y) {
    for (int x = 0; x < font::kCellWidth; ++x) out += s->View().Raw(x0 + x, y0 + y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST_F(SurfaceTest, DrawTextInksTheForeColourFromTheCellsTopLeftOnATransparentBackground) {
  auto s = Plain(40, 20, PixelFormat::XRGB8888);
  // Not black, so a background filled in by the text could not pass for one left alone.
  ASSERT_EQ(s->BltColorFill(RECT{}, 0x000010), 0);
  s->SetForeColor(0x0000FF);  // COLORREF: red
  s->DrawText(3, 2, "I", rt::False);
  // 'I' : a bar across the cap line and the base line, a stem between.
  std::string want =
      ".......\n"
      ".......\n"
      ".......\n"
      "..###..\n"
      "...#...\n"
      "...#...\n"
      "...#...\n"
      "...#...\n"
      "...#...\n"
      "..###..\n"
      ".......\n"
      ".......\n"
      ".......\n";
  // Matches the exact text colour, unlike CellInk, because the background here is not zero.
  std::string got;
  for (int y = 0; y < font::kCellHeight; ++y) {
    for (int x = 0; x < font::kCellWidth; ++x) got += Pixel(s, 3 + x, 2 + y) == 0xFF0000u ? '#' : '.';
    got += '\n';
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(Pixel(s, 3, 2), 0x000010u);  // background left as it was
  EXPECT_EQ(Pixel(s, 0, 0), 0x000010u);
}

TEST_F(SurfaceTest, DrawTextCoversTheFrenchLogLettersAndReadsUtf8) {
  auto s = Plain(200, 16, PixelFormat::RGB565);
  s->SetForeColor(0xFFFFFF);
  s->DrawText(0, 0, "eé", rt::False);
  std::string plain = CellInk(s, 0, 0), acute = CellInk(s, font::kCellWidth, 0);
  EXPECT_NE(plain, acute);
  // Same letter below the x-height; the accent sits in the rows above it.
  EXPECT_EQ(plain.substr(8 * 5), acute.substr(8 * 5));
  // A row is 7 cells and a line break, 8 characters, so the first 8 * 5 are the five rows above
  // the x-height.
  EXPECT_EQ(plain.substr(0, 8 * 5).find('#'), std::string::npos);
  EXPECT_NE(acute.substr(0, 8 * 5).find('#'), std::string::npos);

  // A Latin-1 byte that is not valid UTF-8 stands for itself.
  auto t = Plain(200, 16, PixelFormat::RGB565);
  t->SetForeColor(0xFFFFFF);
  t->DrawText(0, 0, std::string("e\xE9"), rt::False);
  // 0xE9 would open a three-byte sequence in UTF-8, but the string ends there. It must draw as
  // U+00E9, the same ink as the valid two-byte form above.
  EXPECT_EQ(CellInk(t, font::kCellWidth, 0), acute);

  // Every letter of the set-up log draws ink, none the replacement box.
  const uint8_t* box = font::Glyph(0x4E00);
  for (uint32_t cp : font::DecodeUtf8("éèàçôêâûùîëïÉÈÀÇÔ")) {
    const uint8_t* g = font::Glyph(cp);
    ASSERT_NE(g, nullptr);
    // Compares the rows of the drawing and not the pointers, so a copy of the box under another
    // address is caught too.
    EXPECT_NE(std::memcmp(g, box, font::kGlyphRows), 0) << std::hex << cp;
  }
  // A line break has no drawing at all, which is distinct from an unknown character and its box.
  EXPECT_EQ(font::Glyph('\n'), nullptr);

  // The whole printable Latin-1 range has drawings of its own; only the spaces are blank.
  for (uint32_t cp = 0x20; cp <= 0xFF; ++cp) {
    // DEL and 0x80 to 0x9F are control codes, not printable characters.
    if (cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
    const uint8_t* g = font::Glyph(cp);
    ASSERT_NE(g, nullptr) << std::hex << cp;
    EXPECT_NE(std::memcmp(g, box, font::kGlyphRows), 0) << std::hex << cp;
    bool ink = false;
    for (int r = 0; r < font::kGlyphRows; ++r) ink = ink || g[r] != 0;
    // The plain space and the no-break space 0xA0 must be blank; every other character in the
    // range must have ink.
    EXPECT_EQ(ink, cp != 0x20 && cp != 0xA0) << std::hex << cp;
  }
}

TEST_F(SurfaceTest, DrawTextClipsSilentlyAndCanFillItsBackground) {
  auto s = Plain(10, 8, PixelFormat::XRGB8888);
  s->SetForeColor(0xFFFFFF);
  s->DrawText(-3, -4, "WWWW", rt::False);  // partly above and left of the surface
  s->DrawText(8, 6, "W", rt::False);
  s->DrawText(100000, -100000, "lost", rt::False);
  // Adding the cell size to this position overflows 32 bits, so the clipping must cope without
  // wrapping round to a visible place.
  s->DrawText(INT32_MAX - 1, INT32_MAX - 1, "far", rt::False);
  bool some = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) some = some || Pixel(s, x, y) != 0;
  // Asks just for some ink: the point is that the text partly on the surface is cut and not
  // dropped whole.
  EXPECT_TRUE(some);

  auto o = Plain(20, 14, PixelFormat::XRGB8888);
  // With transparency off the whole cell is painted, so even its corner, where a full stop has no
  // ink, takes the back colour.
  o->SetFontTransparency(rt::False);
  o->SetFontBackColor(0xFF0000);  // COLORREF blue
  o->SetForeColor(0xFFFFFF);
  o->DrawText(0, 0, ".", rt::False);
  EXPECT_EQ(Pixel(o, 0, 0), 0x0000FFu);
  // The first column after the cell is untouched; the next call is checked against this.
  EXPECT_EQ(Pixel(o, font::kCellWidth, 0), 0u);
  // Continuing at the current position follows the previous text.
  o->DrawText(0, 0, ".", rt::True);
  // The coordinates 0, 0 are ignored when continuing: the second cell starts at x = kCellWidth,
  // where the first one ended.
  EXPECT_EQ(Pixel(o, font::kCellWidth, 0), 0x0000FFu);
}

TEST_F(SurfaceTest, AttachingAZBufferNeedsTheSameSizeAndOnlyOne) {
  auto back = Plain(32, 16, PixelFormat::RGB565, 0x2040);
  // 16 x 16 against 32 x 16: an equal height is not enough.
  EXPECT_EQ(FailureOf([&] { back->AddAttachedSurface(ZBuffer(16, 16)); }), DDERR_CANNOTATTACHSURFACE);
  auto z = ZBuffer(32, 16);
  back->AddAttachedSurface(z);
  EXPECT_EQ(back->AttachedZBuffer(), z);
  // The size fits this time; the refusal comes from the z-buffer already attached.
  EXPECT_EQ(FailureOf([&] { back->AddAttachedSurface(ZBuffer(32, 16)); }), DDERR_SURFACEALREADYATTACHED);
  back->DeleteAttachedSurface(z);
  EXPECT_FALSE(back->AttachedZBuffer());
}

TEST_F(SurfaceTest, AttachmentsThatWouldCloseARingAreRefusedAndTheSurfacesGoWithTheirLastReference) {
  // Other surfaces may be alive already, so the test compares with this count and not with zero.
  const size_t before = DirectDrawSurface7::LiveSurfaces().size();
  {
    auto a = Plain(8, 8, PixelFormat::RGB565, 0x40);
    auto b = Plain(8, 8, PixelFormat::RGB565, 0x40);
    auto c = Plain(8, 8, PixelFormat::RGB565, 0x40);
    a->AddAttachedSurface(b);
    b->AddAttachedSurface(c);
    // a leads to b and b to c, so each of the three refused calls would lead back to its start,
    // the second one through all three surfaces. References in a ring never drop to zero, and its
    // surfaces would outlive the block.
    EXPECT_EQ(FailureOf([&] { b->AddAttachedSurface(a); }), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(FailureOf([&] { c->AddAttachedSurface(a); }), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(FailureOf([&] { c->AddAttachedSurface(b); }), DDERR_CANNOTATTACHSURFACE);
    a->AddAttachedSurface(c);  // two ways down to one surface close no ring
    EXPECT_EQ(DirectDrawSurface7::LiveSurfaces().size(), before + 3);
  }
  // The handles went at the end of the block; a surface still counted here would be held by an
  // attachment.
  EXPECT_EQ(DirectDrawSurface7::LiveSurfaces().size(), before);
}

// --- pictures from files ------------------------------------------------------------------

// A 24-bit bottom-up BMP of w x h pixels with a colour per pixel.
void WriteBmp(const std::string& path, int32_t w, int32_t h, uint32_t (*colour)(int32_t, int32_t)) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes, rounded up to 12,
  // and a width of 4 gives 12 as it is.
  int32_t row = (w * 3 + 3) & ~3;
  // 54 bytes of headers come before the pixels, so a 4 x 2 picture takes 54 + 12 * 2 = 78. The
  // zero fill also supplies the padding and the header fields not set below.
  std::vector<uint8_t> f(54 + static_cast<size_t>(row) * h, 0);
  // Writes the low byte first whatever the host's byte order, as the format wants.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height means that the bottom row is stored first.
  put32(22, static_cast<uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);
      // Flips the rows: with h = 2 and rows of 12 bytes, y = 0 lands at 54 + 12 = 66 and y = 1 at
      // 54.
      size_t at = 54 + static_cast<size_t>(h - 1 - y) * row + static_cast<size_t>(x) * 3;
      // A pixel is stored as blue, green, red.
      f[at] = static_cast<uint8_t>(c);
      f[at + 1] = static_cast<uint8_t>(c >> 8);
      f[at + 2] = static_cast<uint8_t>(c >> 16);
    }
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

TEST_F(SurfaceTest, SurfaceFromFileFitsThePictureAndWritesItsSizeIntoADescriptionWithout) {
  std::string path = OutputPath("quadrants.bmp");
  // The left half is red and the right half blue, so a mirrored picture or a swap of red and blue
  // shows up. The lambda captures nothing, which lets it pass as a plain function pointer.
  WriteBmp(path, 4, 2, [](int32_t x, int32_t) -> uint32_t { return x < 2 ? 0xFF0000u : 0x0000FFu; });
  DDSURFACEDESC2 d;
  // Gives no size; the call must take it from the picture and write it back into d, together with
  // the two flags checked below.
  d.lFlags = 0x101001;
  d.ddsCaps.lCaps = 0x1800;
  d.ddpfPixelFormat = DescribePixelFormat(PixelFormat::ARGB1555);
  auto s = dd->CreateSurfaceFromFile(path, d);
  EXPECT_EQ(d.lWidth, 4);
  EXPECT_EQ(d.lHeight, 2);
  EXPECT_EQ(d.lFlags & 0x6, 0x6);
  EXPECT_EQ(s->Width(), 4);
  EXPECT_EQ(Pixel(s, 0, 0), 0x7C00u);  // red, alpha bit 0
  EXPECT_EQ(Pixel(s, 3, 1), 0x001Fu);

  DDSURFACEDESC2 sized;
  // Here the size is given and the picture is stretched to it. 4 pixels across become 8, so the
  // colours meet between x = 3, taken from column 1, and x = 4, taken from column 2.
  sized.lFlags = 0x101007;
  sized.lWidth = 8;
  sized.lHeight = 8;
  sized.ddsCaps.lCaps = 0x1800;
  sized.ddpfPixelFormat = DescribePixelFormat(PixelFormat::RGB565);
  auto st = dd->CreateSurfaceFromFile(path, sized);
  EXPECT_EQ(st->Width(), 8);
  EXPECT_EQ(Pixel(st, 3, 7), 0xF800u);
  EXPECT_EQ(Pixel(st, 4, 0), 0x001Fu);

  EXPECT_EQ(FailureOf([&] { dd->CreateSurfaceFromFile(OutputPath("missing.bmp"), d); }), DDERR_PICTUREUNREADABLE);
  std::ofstream(OutputPath("junk.bmp")) << "not a picture";
  // A file that exists but can't be decoded gives the same code as a missing one.
  EXPECT_EQ(FailureOf([&] { dd->CreateSurfaceFromFile(OutputPath("junk.bmp"), d); }), DDERR_PICTUREUNREADABLE);
}

}  // namespace
}  // namespace korva::dx::testing
