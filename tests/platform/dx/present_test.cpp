#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

class PresentTest : public DxTest {
 protected:
  rt::Ref<DirectDrawSurface7> WindowedPrimary() {
    DDSURFACEDESC2 d;
    d.lFlags = DDSD_CAPS;
    d.ddsCaps.lCaps = DDSCAPS_PRIMARYSURFACE;
    return dd->CreateSurface(d);
  }
  // A back buffer whose pixel (x, y) is x in red and y in green.
  rt::Ref<DirectDrawSurface7> Gradient(int32_t w, int32_t h) {
    auto s = Plain(w, h, PixelFormat::XRGB8888, 0x2040);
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
        seed = seed * 1664525u + 1013904223u;
        back->View().SetRaw(x, y, seed >> (c.back == PixelFormat::RGB565 ? 16 : 0));
      }
    // Something on the screen and in the primary beforehand, to see what stays.
    ASSERT_EQ(prim->BltColorFill(RECT{}, 0x1234), 0);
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
        if (written) p = c.back == pf ? source(x, y) : win::FromARGB(pf, opaque(c.back, source(x, y)));
        wrongPrim += Pixel(prim, x, y) != p;
        wrongScreen += screen.At(x, y) != (written ? opaque(pf, p) : screenBefore.At(x, y));
      }
    EXPECT_EQ(wrongPrim, 0) << "primary pixels differ";
    EXPECT_EQ(wrongScreen, 0) << "screen pixels differ";
    EXPECT_EQ(pic.presentCount, 1);
  }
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

  Platform::Faults().flip = DDERR_WASSTILLDRAWING;
  EXPECT_EQ(FailureOf([&] { prim->Flip(nullptr, DDFLIP_WAIT); }), DDERR_WASSTILLDRAWING);
  Platform::Faults().flip = 0;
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
  ASSERT_TRUE(win::WritePNG(OutputPath("alpha.png"), 2, 1, two, 2));
  ASSERT_TRUE(ReadPng(OutputPath("alpha.png"), w, hgt, px));
  EXPECT_EQ(px[0], two[0]);
  EXPECT_EQ(px[1], two[1]);
  EXPECT_FALSE(win::WritePNG(OutputPath("none.png"), 0, 1, two, 2));
  EXPECT_FALSE(win::WritePNG("/nonexistent-dir/x.png", 2, 1, two, 2));
  EXPECT_FALSE(Platform::WriteWindowPNG(0x5555, OutputPath("nowindow.png")));

  // A path with a NUL inside is refused, not cut short to another file.
  const std::string cut = OutputPath("cut.png");
  std::remove(cut.c_str());
  EXPECT_FALSE(Platform::WriteWindowPNG(h, cut + std::string("\0.txt", 5)));
  EXPECT_FALSE(win::WritePNG(cut + std::string("\0", 1), 2, 1, two, 2));
  EXPECT_NE(::access(cut.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace korva::dx::testing
