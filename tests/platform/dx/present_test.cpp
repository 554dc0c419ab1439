/*
 * Checks how pictures get from a back buffer to the window, the primary surface and the screen, by
 * blit or by flip, and out to PNG files. Each windowed test makes a window, a primary with a
 * clipper tied to that window and a back buffer of known pixels, blits to the window's rectangle
 * in screen coordinates and then reads the pictures back through Platform. The two largest tests
 * compute the expected pixels on their own, and one of them interferes between the blit and the
 * first read. The flip test uses a full-screen chain instead.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

class PresentTest : public DxTest {
 protected:
  // The descriptor gives just the caps and no size or format, so both come from the desktop mode
  // in force; set the mode before calling this.
  rt::Ref<DirectDrawSurface7> WindowedPrimary() {
    DDSURFACEDESC2 d;
    d.lFlags = DDSD_CAPS;
    d.ddsCaps.lCaps = DDSCAPS_PRIMARYSURFACE;
    return dd->CreateSurface(d);
  }
  // A back buffer whose pixel (x, y) is x in red and y in green.
  rt::Ref<DirectDrawSurface7> Gradient(int32_t w, int32_t h) {
    auto s = Plain(w, h, PixelFormat::XRGB8888, 0x2040);
    // Each pixel names its own place, so a shifted or mirrored copy shows up: (37, 91) is
    // 0x255B00. Coordinates above 255 wrap, which keeps the gradient unique up to 256 by 256.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) s->View().SetRaw(x, y, static_cast<uint32_t>(((x & 0xFF) << 16) | ((y & 0xFF) << 8)));
    return s;
  }
};

TEST_F(PresentTest, WindowedBltCopiesTheBackBufferIntoTheWindowAndTheScreen) {
  win::HWND h = Platform::CreateWindow(100, 50, 200, 120);
  win::HWND other = Platform::CreateWindow(0, 0, 50, 50);
  auto prim = WindowedPrimary();
  auto back = Gradient(200, 120);
  auto clip = dd->CreateClipper(0);
  clip->SetHWnd(h);
  prim->SetClipper(clip);
  RECT wr;
  dx7->GetWindowRect(h, wr);
  ASSERT_EQ(prim->Blt(wr, back, RECT{0, 0, 200, 120}, DDBLT_WAIT), 0);

  Picture pic = Platform::WindowPicture(h);
  ASSERT_EQ(pic.width, 200);
  ASSERT_EQ(pic.height, 120);
  EXPECT_EQ(pic.presentCount, 1);
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {37, 91}, {199, 119}})
    EXPECT_EQ(pic.At(x, y), 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8)) << x << "," << y;
  Picture screen = Platform::ScreenPicture();
  EXPECT_EQ(screen.At(100 + 37, 50 + 91), pic.At(37, 91));
  EXPECT_EQ(screen.At(99, 50), 0xFF000000u);  // outside the window: untouched
  EXPECT_EQ(Platform::WindowPicture(other).presentCount, 0);
}

TEST_F(PresentTest, AWindowPartlyOffTheScreenStillGetsItsWholePicture) {
  win::HWND h = Platform::CreateWindow(900, 700, 200, 100);
  auto prim = WindowedPrimary();
  auto back = Gradient(200, 100);
  auto clip = dd->CreateClipper(0);
  clip->SetHWnd(h);
  prim->SetClipper(clip);
  RECT wr;
  dx7->GetWindowRect(h, wr);
  ASSERT_EQ(prim->Blt(wr, back, RECT{}, DDBLT_WAIT), 0);
  Picture pic = Platform::WindowPicture(h);
  EXPECT_EQ(pic.At(199, 99), 0xFF000000u | (199u << 16) | (99u << 8));
  // The last screen pixel is window pixel (1023 - 900, 767 - 700) = (123, 67), so cutting at the
  // screen's edge must not shift or rescale the source.
  EXPECT_EQ(Platform::ScreenPicture().At(1023, 767), 0xFF000000u | (123u << 16) | (67u << 8));
  // Without a clipper a rectangle off the screen is refused.
  auto bare = WindowedPrimary();
  EXPECT_EQ(FailureOf([&] { bare->Blt(wr, back, RECT{}, DDBLT_WAIT); }), DDERR_INVALIDRECT);
}

TEST_F(PresentTest, AnEnormousDestinationIsClippedToTheWindowAndTheScreen) {
  win::HWND h = Platform::CreateWindow(10, 20, 40, 30);
  auto prim = WindowedPrimary();
  auto back = Gradient(4, 4);
  auto clip = dd->CreateClipper(0);
  clip->SetHWnd(h);
  prim->SetClipper(clip);
  // The destination is 4000000000 wide, more than a signed 32-bit width can hold, so the scaling
  // needs wider arithmetic. The window's first column, screen column 10, maps to (10 + 2000000000)
  // * 4 / 4000000000, which is just above 2.
  const int32_t far = 2000000000;
  ASSERT_EQ(prim->Blt(RECT{-far, -far, far, far}, back, RECT{}, DDBLT_WAIT), 0);
  // The window sees the middle of the stretched source: the texel at (2, 2) of four.
  Picture pic = Platform::WindowPicture(h);
  ASSERT_EQ(pic.width, 40);
  EXPECT_EQ(pic.At(0, 0), 0xFF000000u | (2u << 16) | (2u << 8));
  EXPECT_EQ(Platform::ScreenPicture().At(49, 49), pic.At(39, 29));
  EXPECT_EQ(Platform::ScreenPicture().At(50, 50), 0xFF000000u);
}

// Every pixel a windowed present writes, computed apart from the blit: the window gets the
// nearest source texel of the back buffer, the primary the back buffer's raw value (converted
// when the formats differ), the screen the primary's pixels on the part the blit wrote; all else
// is left as it was.
TEST_F(PresentTest, WindowedPresentWritesExactlyTheExpectedPixelsInEveryCase) {
  struct Case {
    const char* what;
    int32_t bpp;            // the desktop's depth (the primary's format)
    PixelFormat back;       // the back buffer's format
    int32_t bw, bh;         // back buffer size
    RECT window;            // outer rectangle, screen coordinates
  };
  // A row of 33 16-bit pixels is 66 bytes, not a multiple of four, which matters where rows are
  // padded. The case starting at (-30, -20) must show texel (30, 20) at screen (0, 0).
  const Case cases[] = {
      {"32-bit, window of the back buffer's size", 32, PixelFormat::XRGB8888, 200, 120, {100, 50, 300, 170}},
      {"16-bit, window of the back buffer's size", 16, PixelFormat::RGB565, 200, 120, {100, 50, 300, 170}},
      {"16-bit, odd width", 16, PixelFormat::RGB565, 33, 17, {5, 7, 38, 24}},
      {"32-bit, window smaller than the back buffer", 32, PixelFormat::XRGB8888, 200, 120, {10, 10, 150, 100}},
      {"16-bit, window larger than the back buffer", 16, PixelFormat::RGB565, 100, 60, {10, 10, 213, 131}},
      {"32-bit, window partly off the screen", 32, PixelFormat::XRGB8888, 200, 100, {900, 700, 1100, 800}},
      {"16-bit, window partly off the screen", 16, PixelFormat::RGB565, 200, 100, {-30, -20, 170, 80}},
      {"32-bit back buffer on a 16-bit primary", 16, PixelFormat::XRGB8888, 64, 48, {0, 0, 64, 48}},
      {"32-bit back buffer with alpha", 32, PixelFormat::ARGB8888, 64, 48, {3, 4, 67, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode has to be set before the DirectX objects and the primary are made, since the
    // primary takes its format from the desktop. dx7 and dd replace the earlier ones, which belong
    // to the platform before the reset.
    Platform::Reset();
    Platform::SetDesktopMode(1024, 768, c.bpp);
    dx7 = rt::New<DirectX7>();
    dd = dx7->DirectDrawCreate("");
    const int32_t ww = c.window.Right - c.window.Left, wh = c.window.Bottom - c.window.Top;
    win::HWND h = Platform::CreateWindow(c.window.Left, c.window.Top, ww, wh);
    auto prim = WindowedPrimary();
    auto clip = dd->CreateClipper(0);
    clip->SetHWnd(h);
    prim->SetClipper(clip);
    auto back = Plain(c.bw, c.bh, c.back, 0x2040);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < c.bh; ++y)
      for (int32_t x = 0; x < c.bw; ++x) {
        // A linear congruential sequence modulo 2^32. Its low bits repeat quickly, the lowest one
        // just alternates, so the 16-bit format takes the upper half. The 32-bit formats get a
        // random top byte too, which opaque() must cover.
        seed = seed * 1664525u + 1013904223u;
        back->View().SetRaw(x, y, seed >> (c.back == PixelFormat::RGB565 ? 16 : 0));
      }
    // Something on the screen and in the primary beforehand, to see what stays.
    ASSERT_EQ(prim->BltColorFill(RECT{}, 0x1234), 0);
    // Both snapshots are read back instead of being taken as 0x1234, so the check holds however
    // far the clipper let the fill reach.
    const Picture screenBefore = Platform::ScreenPicture();
    std::vector<uint32_t> primBefore(static_cast<size_t>(1024) * 768);
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x) primBefore[static_cast<size_t>(y) * 1024 + x] = Pixel(prim, x, y);

    RECT wr;
    dx7->GetWindowRect(h, wr);
    ASSERT_EQ(prim->Blt(wr, back, RECT{}, DDBLT_WAIT), 0);

    const PixelFormat pf = prim->Format();
    auto opaque = [](PixelFormat f, uint32_t raw) { return 0xFF000000u | win::ToARGB(f, raw); };
    auto source = [&](int32_t x, int32_t y) {  // the back buffer texel shown at screen (x, y)
      return back->View().Raw(static_cast<int32_t>(win::NearestSource(x - wr.Left, ww, c.bw)),
                              static_cast<int32_t>(win::NearestSource(y - wr.Top, wh, c.bh)));
    };
    const Picture pic = Platform::WindowPicture(h);
    ASSERT_EQ(pic.width, ww);
    ASSERT_EQ(pic.height, wh);
    int32_t wrong = 0;
    // The window is compared with the back buffer's own colours, even when the primary is 16-bit
    // and has lost low bits; the conversion touches the primary and the screen alone.
    for (int32_t y = 0; y < wh; ++y)
      for (int32_t x = 0; x < ww; ++x)
        wrong += pic.At(x, y) != opaque(c.back, source(wr.Left + x, wr.Top + y));
    EXPECT_EQ(wrong, 0) << "window pixels differ";
    const Picture screen = Platform::ScreenPicture();
    int32_t wrongPrim = 0, wrongScreen = 0;
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x) {
        const bool written = x >= wr.Left && x < wr.Right && y >= wr.Top && y < wr.Bottom;
        uint32_t p = primBefore[static_cast<size_t>(y) * 1024 + x];
        // With equal formats the raw value must arrive bit for bit, unused bits included.
        // Otherwise it goes through opaque ARGB into the primary's format, and the screen then
        // shows that reduced value.
        if (written) p = c.back == pf ? source(x, y) : win::FromARGB(pf, opaque(c.back, source(x, y)));
        wrongPrim += Pixel(prim, x, y) != p;
        wrongScreen += screen.At(x, y) != (written ? opaque(pf, p) : screenBefore.At(x, y));
      }
    EXPECT_EQ(wrongPrim, 0) << "primary pixels differ";
    EXPECT_EQ(wrongScreen, 0) << "screen pixels differ";
    EXPECT_EQ(pic.presentCount, 1);
  }
}

// A windowed present writes the primary, the window's picture and the screen only when one of
// them is first read or written, from the back buffer as it was at the present. Whatever
// happens between the present and the read, and whichever reader comes first, every picture
// must hold what writing them all at the present would have left.
TEST_F(PresentTest, APresentReadLaterShowsThePresentedFrameWhateverCameBetween) {
  // The window has the size of the back buffer when it is presented, so pixels map one to one and
  // the model needs no scaling. There are 2 depths, 14 steps and 9 readers: 252 combinations, less
  // 8 skipped ones.
  constexpr int32_t kSw = 200, kSh = 120, kBw = 100, kBh = 60;
  // prim32 holds raw values in the primary's format, while screen and window hold opaque ARGB.
  // windowGone tells the loop that the window's readers and its picture no longer apply.
  struct World {
    PixelFormat format;
    win::HWND h = 0;
    rt::Ref<DirectDrawSurface7> prim, back;
    rt::Ref<Direct3DDevice7> dev;
    RECT wr;
    bool windowGone = false;
    // What every picture must hold, kept by the rules of an immediate present.
    std::vector<uint32_t> screen, prim32, window;
  };
  // The raw pixel (x, y) of frame k.
  auto raw = [](const World& w, int32_t k, int32_t x, int32_t y) {
    // Hashing k together with the position gives two frames different pixels almost everywhere, so
    // a stale or mixed picture shows up. The 16-bit format keeps bits 8 to 23 of the hash.
    uint32_t v = (static_cast<uint32_t>(k) * 2654435761u) ^ (static_cast<uint32_t>(x) * 40503u) ^
                 (static_cast<uint32_t>(y) * 2246822519u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return w.format == PixelFormat::RGB565 ? (v >> 8) & 0xFFFFu : v;
  };
  auto opaque = [](PixelFormat f, uint32_t v) { return 0xFF000000u | win::ToARGB(f, v); };
  // Fills the back buffer with frame k, presents it, then brings the model up to date at once. No
  // picture is read here, as that would settle the pending present before the step under test. A
  // failed ASSERT leaves just this lambda, not the test.
  auto present = [&](World& w, int32_t k) {
    for (int32_t y = 0; y < kBh; ++y)
      for (int32_t x = 0; x < kBw; ++x) w.back->View().SetRaw(x, y, raw(w, k, x, y));
    dx7->GetWindowRect(w.h, w.wr);
    ASSERT_EQ(w.prim->Blt(w.wr, w.back, RECT{}, DDBLT_WAIT), 0);
    for (int32_t y = 0; y < kBh; ++y)
      for (int32_t x = 0; x < kBw; ++x) {
        // There is no clipping here, so the window has to lie wholly on the screen: at (90, 50) it
        // ends at (190, 110), inside 200 by 120.
        const size_t at = static_cast<size_t>(w.wr.Top + y) * kSw + (w.wr.Left + x);
        w.prim32[at] = raw(w, k, x, y);
        w.screen[at] = w.window[static_cast<size_t>(y) * kBw + x] = opaque(w.format, raw(w, k, x, y));
      }
  };
  auto Differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return int32_t{-1};
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  using Step = std::function<void(World&)>;
  const std::pair<const char*, Step> between[] = {
      {"nothing", [](World&) {}},
      {"a second present of another frame", [&](World& w) { present(w, 2); }},
      {"the window moved and presented again",
       [&](World& w) {
         // The old place keeps frame 1 in the primary and on the screen, apart from the overlap of
         // columns 90 to 129 and rows 50 to 79.
         Platform::MoveWindow(w.h, 90, 50, kBw, kBh);
         present(w, 2);
       }},
      {"the back buffer cleared whole by the device",
       [](World& w) { w.dev->Clear(0, nullptr, 0, D3DCLEAR_TARGET, 0x00FF00, 1.0f, 0); }},
      {"the back buffer cleared in part by the device",
       [](World& w) {
         const D3DRECT r{10, 10, 20, 20};
         w.dev->Clear(1, &r, 1, D3DCLEAR_TARGET, 0x00FF00, 1.0f, 0);
       }},
      {"the back buffer filled whole", [](World& w) { ASSERT_EQ(w.back->BltColorFill(RECT{}, 0x1F), 0); }},
      {"a pixel of the back buffer locked and written",
       [](World& w) {
         DDSURFACEDESC2 d;
         w.back->Lock(RECT{}, d, DDLOCK_WAIT);
         w.back->SetLockedPixel(5, 5, 0x1F);
         w.back->Unlock();
       }},
      {"text drawn on the back buffer",
       [](World& w) {
         w.back->SetForeColor(0xFFFFFF);
         w.back->DrawText(2, 2, "frame", rt::False);
       }},
      {"the back buffer written through its view", [](World& w) { w.back->View().SetRaw(7, 3, 0x1F); }},
      {"the back buffer written through a DC",
       [](World& w) {
         win::HDC dc = w.back->GetDC();
         win::SetPixel(dc, 4, 4, 0xFFFFFF);
         w.back->ReleaseDC(dc);
       }},
      {"the back buffer and its device released",
       [](World& w) {
         // The device was created on the back buffer, so both references go; a pending present has
         // to keep the frame's pixels by itself.
         w.dev = nullptr;
         w.back = nullptr;
       }},
      {"the window moved", [](World& w) { Platform::MoveWindow(w.h, 100, 60, kBw, kBh); }},
      {"the window resized", [](World& w) { Platform::MoveWindow(w.h, 10, 10, 40, 30); }},
      {"the window closed",
       [](World& w) {
         // The handle stays in w.h, because after the reads the closed window must give an empty
         // picture. The frame it presented stays on the screen and in the primary.
         Platform::DestroyWindow(w.h);
         w.windowGone = true;
       }},
  };
  // The first read (true when what it read is right), after which every picture is compared;
  // those of the window's picture need the window.
  struct Reader {
    const char* what;
    bool ofWindow;
    std::function<bool(World&)> read;
  };
  const Reader readers[] = {
      {"the window's picture", true, [](World& w) { return Platform::WindowPicture(w.h).width > 0; }},
      {"the window's PNG", true,
       [](World& w) { return Platform::WriteWindowPNG(w.h, OutputPath("later.png")); }},
      {"the window's pixels in place", true,
       [](World& w) {
         // Goes to the desktop's window record directly, past Platform, so looking the window up
         // or touching its pixels has to bring the picture up to date.
         return win::TheDesktop().FindWindow(w.h)->picture.data()[0] == w.window[0];
       }},
      {"the window's DC", true,
       [](World& w) {
         win::HDC dc = win::GetDC(w.h);
         // GetPixel returns red in the low byte, while ARGB has it in bits 16 to 23: 0xFF112233
         // must come back as 0x332211.
         const uint32_t c = win::GetPixel(dc, 1, 2), e = w.window[2 * kBw + 1];
         win::ReleaseDC(w.h, dc);
         return c == (((e >> 16) & 0xFF) | (e & 0xFF00) | ((e & 0xFF) << 16));
       }},
      {"the screen's picture", false, [](World&) { return Platform::ScreenPicture().width == kSw; }},
      {"the screen's DC", false,
       [](World& w) {
         win::HDC dc = win::GetDC(win::GetDesktopWindow());
         // Screen (40, 30) is pixel (10, 10) of the window's first place, so it holds a presented
         // pixel whatever the step was.
         const uint32_t c = win::GetPixel(dc, 40, 30), e = w.screen[30 * kSw + 40];
         win::ReleaseDC(0, dc);
         return c == (((e >> 16) & 0xFF) | (e & 0xFF00) | ((e & 0xFF) << 16));
       }},
      {"a lock of the primary", false,
       [](World& w) {
         DDSURFACEDESC2 d;
         w.prim->Lock(RECT{}, d, DDLOCK_WAIT);
         const bool same = static_cast<uint32_t>(w.prim->GetLockedPixel(40, 30)) == w.prim32[30 * kSw + 40];
         w.prim->Unlock();
         return same;
       }},
      {"the primary's picture", false, [](World& w) { return Platform::SurfacePicture(*w.prim).width == kSw; }},
      {"a blit from the primary", false,
       [&](World& w) {
         auto copy = Plain(kSw, kSh, w.format);
         if (copy->Blt(RECT{}, w.prim, RECT{}, DDBLT_WAIT) != 0) return false;
         for (int32_t y = 0; y < kSh; ++y)
           for (int32_t x = 0; x < kSw; ++x)
             if (Pixel(copy, x, y) != w.prim32[static_cast<size_t>(y) * kSw + x]) return false;
         return true;
       }},
  };
  for (int32_t bpp : {16, 32})
    for (const auto& [what, step] : between)
      for (const Reader& reader : readers) {
        SCOPED_TRACE(std::to_string(bpp) + "-bit; between: " + what + "; first read: " + reader.what);
        Platform::Reset();
        Platform::SetDesktopMode(kSw, kSh, bpp);
        dx7 = rt::New<DirectX7>();
        dd = dx7->DirectDrawCreate("");
        World w;
        w.format = bpp == 16 ? PixelFormat::RGB565 : PixelFormat::XRGB8888;
        w.h = Platform::CreateWindow(30, 20, kBw, kBh);
        w.prim = WindowedPrimary();
        ASSERT_EQ(w.prim->Format(), w.format);
        // Something on the screen and in the primary beforehand, to see what stays.
        ASSERT_EQ(w.prim->BltColorFill(RECT{}, 0x1234), 0);
        // Attached after the fill, so that the fill covers the whole primary and the model may
        // start as 0x1234 everywhere.
        auto clip = dd->CreateClipper(0);
        clip->SetHWnd(w.h);
        w.prim->SetClipper(clip);
        w.back = Plain(kBw, kBh, w.format, 0x2040);
        w.dev = dd->GetDirect3D()->CreateDevice(kRGBDeviceName, w.back);
        w.prim32.assign(static_cast<size_t>(kSw) * kSh, 0x1234);
        w.screen.assign(w.prim32.size(), opaque(w.format, 0x1234));
        w.window.assign(static_cast<size_t>(kBw) * kBh, 0xFF000000u);
        present(w, 1);
        // Order matters: present, step, first read, and then the full comparison, whose own reads
        // would otherwise settle the present.
        step(w);
        if (w.windowGone && reader.ofWindow) continue;
        EXPECT_TRUE(reader.read(w)) << "the first read is wrong";
        if (w.windowGone) {
          EXPECT_EQ(Platform::WindowPicture(w.h).width, 0);
        } else {
          // Moving or resizing without a new present must leave the picture as it was, so it is
          // still 100 by 60 after the window shrank to 40 by 30.
          const Picture pic = Platform::WindowPicture(w.h);
          ASSERT_EQ(pic.width, kBw);
          ASSERT_EQ(pic.height, kBh);
          EXPECT_EQ(Differing(pic.argb, w.window), 0) << "window pixels differ";
        }
        EXPECT_EQ(Differing(Platform::ScreenPicture().argb, w.screen), 0) << "screen pixels differ";
        int32_t wrongPrim = 0;
        for (int32_t y = 0; y < kSh; ++y)
          for (int32_t x = 0; x < kSw; ++x) wrongPrim += Pixel(w.prim, x, y) != w.prim32[static_cast<size_t>(y) * kSw + x];
        EXPECT_EQ(wrongPrim, 0) << "primary pixels differ";
      }
}

// The primary released before anything read the present: the window and the screen still show
// the frame, from memory the back buffer has since left.
TEST_F(PresentTest, WindowAndScreenShowAPresentAfterThePrimaryAndTheBackBufferWentAndTheBackBufferWasRedrawn) {
  win::HWND h = Platform::CreateWindow(10, 20, 64, 32);
  auto prim = WindowedPrimary();
  auto clip = dd->CreateClipper(0);
  clip->SetHWnd(h);
  prim->SetClipper(clip);
  auto back = Gradient(64, 32);
  RECT wr;
  dx7->GetWindowRect(h, wr);
  ASSERT_EQ(prim->Blt(wr, back, RECT{}, DDBLT_WAIT), 0);
  // Overwrites the buffer while the present is still unread, so the frame has to be kept elsewhere
  // before this fill.
  ASSERT_EQ(back->BltColorFill(RECT{}, 0), 0);  // the next frame's clear
  prim = nullptr;
  back = nullptr;
  const Picture pic = Platform::WindowPicture(h);
  EXPECT_EQ(pic.At(63, 31), 0xFF000000u | (63u << 16) | (31u << 8));
  EXPECT_EQ(Platform::ScreenPicture().At(10 + 37, 20 + 11), 0xFF000000u | (37u << 16) | (11u << 8));
}

TEST_F(PresentTest, FullScreenFlipShowsTheBackBufferAndSwapsTheChain) {
  win::HWND h = Platform::CreateWindow(0, 0, 640, 480);
  dd->SetCooperativeLevel(h, 0x13);
  dd->SetDisplayMode(640, 480, 16, 0, 0);
  DDSURFACEDESC2 d;
  d.lFlags = 0x21;
  d.lBackBufferCount = 1;
  d.ddsCaps.lCaps = 0x2218;
  auto prim = dd->CreateSurface(d);
  // back names a place in the chain, not fixed memory: after the flip it reads the former front's
  // pixels, 0 at (300, 300).
  auto back = prim->GetAttachedSurface(0x2004);
  ASSERT_EQ(back->BltColorFill(RECT{}, 0xF800), 0);
  back->SetForeColor(0xFFFFFF);
  back->DrawText(10, 25, "Direct3D activé....", rt::False);
  prim->Flip(nullptr, DDFLIP_WAIT);
  Picture screen = Platform::ScreenPicture();
  ASSERT_EQ(screen.width, 640);
  EXPECT_EQ(screen.At(300, 300), 0xFFFF0000u);
  EXPECT_EQ(Pixel(back, 300, 300), 0u);  // the former front
  EXPECT_TRUE(Platform::WriteScreenPNG(OutputPath("flip_screen.png")));

  // The injected result must come out of Flip unchanged, and it is cleared again so that the later
  // flips meet their own conditions.
  Platform::Faults().flip = DDERR_WASSTILLDRAWING;
  EXPECT_EQ(FailureOf([&] { prim->Flip(nullptr, DDFLIP_WAIT); }), DDERR_WASSTILLDRAWING);
  Platform::Faults().flip = 0;
  // Lost surfaces refuse to flip until RestoreAllSurfaces, and the flip after it has to pass
  // without an error. The back buffer can't start a flip, as it isn't the head of the chain.
  Platform::LoseSurfaces();
  EXPECT_EQ(FailureOf([&] { prim->Flip(nullptr, DDFLIP_WAIT); }), DDERR_SURFACELOST);
  dd->RestoreAllSurfaces();
  prim->Flip(nullptr, DDFLIP_WAIT);
  EXPECT_EQ(FailureOf([&] { back->Flip(nullptr, DDFLIP_WAIT); }), DDERR_NOTFLIPPABLE);
}

// Reads a PNG written by the platform back as 0xAARRGGBB.
bool ReadPng(const std::string& path, int32_t& w, int32_t& h, std::vector<uint32_t>& px) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this has to be set before the first call that
  // reads, and it releases both structures and the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  w = static_cast<int32_t>(png_get_image_width(png, info));
  h = static_cast<int32_t>(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(w) * 4);
  px.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    // PNG stores R, G, B, A in that order: bytes 11 22 33 80 in hex become 0x80112233.
    for (int32_t x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = (uint32_t(row[x * 4 + 3]) << 24) | (uint32_t(row[x * 4]) << 16) |
                                          (uint32_t(row[x * 4 + 1]) << 8) | row[x * 4 + 2];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST_F(PresentTest, PicturesAreWrittenToPngWithTheirPixels) {
  win::HWND h = Platform::CreateWindow(10, 10, 64, 32);
  auto prim = WindowedPrimary();
  auto back = Gradient(64, 32);
  back->SetForeColor(0xFFFFFF);
  back->DrawText(2, 2, "Zbuffer attaché", rt::False);
  auto clip = dd->CreateClipper(0);
  clip->SetHWnd(h);
  prim->SetClipper(clip);
  ASSERT_EQ(prim->Blt(RECT{10, 10, 74, 42}, back, RECT{}, DDBLT_WAIT), 0);
  std::string path = OutputPath("window.png");
  ASSERT_TRUE(Platform::WriteWindowPNG(h, path));
  int32_t w = 0, hgt = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(ReadPng(path, w, hgt, px));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(hgt, 32);
  Picture pic = Platform::WindowPicture(h);
  EXPECT_EQ(px, pic.argb);

  // The writer keeps alpha unless asked for opaque output, and refuses empty pictures.
  uint32_t two[2] = {0x80FF0000u, 0x0000FF00u};
  // The second pixel is fully transparent green; its colour must survive although alpha is 0, so
  // the writer may not premultiply.
  ASSERT_TRUE(win::WritePNG(OutputPath("alpha.png"), 2, 1, two, 2));
  ASSERT_TRUE(ReadPng(OutputPath("alpha.png"), w, hgt, px));
  EXPECT_EQ(px[0], two[0]);
  EXPECT_EQ(px[1], two[1]);
  EXPECT_FALSE(win::WritePNG(OutputPath("none.png"), 0, 1, two, 2));
  EXPECT_FALSE(win::WritePNG("/nonexistent-dir/x.png", 2, 1, two, 2));
  EXPECT_FALSE(Platform::WriteWindowPNG(0x5555, OutputPath("nowindow.png")));

  // A path with a NUL inside is refused, not cut short to another file.
  const std::string cut = OutputPath("cut.png");
  // A file left by an earlier run would make the last check fail wrongly.
  std::remove(cut.c_str());
  // The length argument is needed: without it the appended string would end at the NUL and the
  // path would be plain cut.png. A C file call stops at the same place, which is why the last line
  // checks that cut.png does not exist.
  EXPECT_FALSE(Platform::WriteWindowPNG(h, cut + std::string("\0.txt", 5)));
  EXPECT_FALSE(win::WritePNG(cut + std::string("\0", 1), 2, 1, two, 2));
  EXPECT_NE(::access(cut.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace korva::dx::testing
