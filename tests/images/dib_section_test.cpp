#include "images/cDIBSection.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/win/Clipboard.hpp"
#include "platform/win/Desktop.hpp"

using namespace korva;
using namespace korva::win;

namespace {

class DIBSection : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDesktop().Reset();
    ResetClipboard();
    rt::Env().Reset();
    rt::Env().printMessages = false;
    objects_ = GdiObjectCount();
  }
  void TearDown() override {
    TheGdiFaults() = GdiFaults{};
    ResetClipboard();
    rt::Env().Reset();
  }
  int32_t objects_ = 0;
};

// Byte c of memory row r.
uint8_t& B(cDIBSection& d, int c, int r) {
  return reinterpret_cast<uint8_t*>(d.DIBSectionBitsPtr())[r * d.BytesPerScanLine() + c];
}
// Sets channel bytes of pixel x in memory row r to v (blue, green, red all v).
void Fill(cDIBSection& d, int x, int r, uint8_t v) {
  for (int k = 0; k < 3; ++k) B(d, 3 * x + k, r) = v;
}

TEST_F(DIBSection, NewObjectHoldsNothing) {
  auto d = rt::New<cDIBSection>();
  EXPECT_EQ(d->Progress(), 0);
  EXPECT_EQ(d->hDC(), 0);
  EXPECT_EQ(d->hDib(), 0);
  EXPECT_EQ(d->DIBSectionBitsPtr(), 0);
  EXPECT_EQ(d->width(), 0);
  EXPECT_EQ(d->Height(), 0);
  EXPECT_EQ(d->Header().biSize, 0u);
  EXPECT_EQ(d->Header().biPlanes, 0);
  EXPECT_EQ(d->BytesPerScanLine(), 0);
}

TEST_F(DIBSection, CreateSelectsA24BitBottomUpBitmap) {
  struct Case {
    int32_t w, h, scanLine;
    uint32_t sizeImage;
  } cases[] = {{3, 2, 12, 24}, {5, 1, 16, 16}, {4, 1, 12, 12}, {1, 1, 4, 4}};
  for (const Case& c : cases) {
    auto d = rt::New<cDIBSection>();
    ASSERT_EQ(d->Create(c.w, c.h), rt::True);
    EXPECT_EQ(d->BytesPerScanLine(), c.scanLine);
    EXPECT_EQ(d->Header().biSizeImage, c.sizeImage);
    EXPECT_EQ(d->Header().biSize, 40u);
    EXPECT_EQ(d->Header().biPlanes, 1);
    EXPECT_EQ(d->Header().biBitCount, 24);
    EXPECT_EQ(d->Header().biCompression, BI_RGB);
    EXPECT_EQ(d->width(), c.w);
    EXPECT_EQ(d->Height(), c.h);
    EXPECT_EQ(GetCurrentObject(d->hDC(), OBJ_BITMAP), d->hDib());
    for (uint32_t i = 0; i < c.sizeImage; ++i) EXPECT_EQ(reinterpret_cast<uint8_t*>(d->DIBSectionBitsPtr())[i], 0);
  }
  EXPECT_EQ(GdiObjectCount(), objects_);  // the terminate event freed everything
}

TEST_F(DIBSection, DeviceRowsRunTopDownOverBottomUpMemory) {
  auto d = rt::New<cDIBSection>();
  d->Create(2, 3);
  B(*d, 3, 0) = 0x11;  // pixel 1 of memory row 0: blue
  B(*d, 5, 0) = 0x33;  // red
  B(*d, 0, 2) = 0x44;  // pixel 0 of memory row 2: blue
  EXPECT_EQ(GetPixel(d->hDC(), 1, 2), rt::RGB(0x33, 0, 0x11));  // device row 2 = memory row 0
  EXPECT_EQ(GetPixel(d->hDC(), 0, 0), rt::RGB(0, 0, 0x44));
  EXPECT_EQ(GetPixel(d->hDC(), 2, 0), CLR_INVALID);
}

TEST_F(DIBSection, ClearUpFreesTheBitmapAndKeepsTheSize) {
  auto d = rt::New<cDIBSection>();
  d->Create(7, 5);
  HBITMAP first = d->hDib();
  d->Create(3, 3);  // a second Create frees the first bitmap
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(GdiObjectCount(), objects_ + 2);
  d->ClearUp();
  EXPECT_EQ(d->hDC(), 0);
  EXPECT_EQ(d->hDib(), 0);
  EXPECT_EQ(d->DIBSectionBitsPtr(), 0);
  EXPECT_EQ(d->width(), 3);
  EXPECT_EQ(d->Height(), 3);
  d->ClearUp();
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(DIBSection, CreateFailures) {
  auto d = rt::New<cDIBSection>();
  d->Create(4, 4);
  // No device context: False, the header keeps its earlier values.
  TheGdiFaults().createCompatibleDC = 1;
  EXPECT_EQ(d->Create(9, 9), rt::False);
  EXPECT_EQ(d->width(), 4);
  EXPECT_EQ(d->hDC(), 0);
  // No DIB section: False, the header holds the requested size.
  TheGdiFaults().createDIBSection = 1;
  EXPECT_EQ(d->Create(9, 8), rt::False);
  EXPECT_EQ(d->width(), 9);
  EXPECT_EQ(d->Height(), 8);
  EXPECT_EQ(d->hDC(), 0);
  EXPECT_EQ(d->Create(0, 5), rt::False);
  EXPECT_EQ(d->Create(5, -5), rt::False);
  EXPECT_EQ(d->Create(20000, 20000), rt::False);  // more memory than a bitmap may take
  EXPECT_EQ(GdiObjectCount(), objects_);
  // 32-bit overflow of the row length or the image size: error 6, nothing left behind.
  for (auto [w, h] : {std::pair{715827882, 1}, {40000, 40000}}) {
    try {
      d->Create(w, h);
      ADD_FAILURE() << w;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.Number(), 6);
    }
    EXPECT_EQ(d->hDC(), 0);
    EXPECT_EQ(GdiObjectCount(), objects_);
  }
}

TEST_F(DIBSection, CreateDIBHandsTheBitmapToTheCaller) {
  auto d = rt::New<cDIBSection>();
  HBITMAP h = 0;
  EXPECT_EQ(d->CreateDIB(0, 6, 2, h), rt::True);
  ASSERT_NE(h, 0);
  EXPECT_EQ(d->hDib(), 0);
  EXPECT_EQ(d->width(), 6);
  EXPECT_NE(d->DIBSectionBitsPtr(), 0);
  // Pixel work needs the object's own selected bitmap.
  EXPECT_THROW(d->GrayScale(), rt::Error);
  DeleteObject(h);
}

// A 4 x 3 picture: device pixel (x, y) = RGB(x * 50, y * 80, 7).
rt::Ref<Picture> TestPicture(PixelFormat f) {
  TheDesktop().SetMode(640, 480, f == PixelFormat::RGB565 ? 16 : 32);
  HBITMAP bmp = CreateCompatibleBitmap(0, 4, 3);
  TheDesktop().Reset();
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(dc, x, y, rt::RGB(x * 50, y * 80, 7));
  SelectObject(dc, old);
  DeleteDC(dc);
  PICTDESC desc;
  desc.picType = PICTYPE_BITMAP;
  desc.hbitmap = bmp;
  rt::Ref<Picture> pic;
  OleCreatePictureIndirect(&desc, IID_IDispatch, rt::True, pic);
  return pic;
}

TEST_F(DIBSection, CreateFromPictureCopiesAndConvertsThePicture) {
  for (PixelFormat f : {PixelFormat::XRGB8888, PixelFormat::RGB565}) {
    auto pic = TestPicture(f);
    auto d = rt::New<cDIBSection>();
    rt::Variant r = d->CreateFromPicture(pic);
    EXPECT_TRUE(r.IsEmpty());
    ASSERT_EQ(d->width(), 4);
    ASSERT_EQ(d->Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        int r = x * 50, g = y * 80;
        COLORREF want = f == PixelFormat::RGB565 ? rt::RGB((r & 0xF8) | r >> 5, (g & 0xFC) | g >> 6, 0) : rt::RGB(r, g, 7);
        EXPECT_EQ(GetPixel(d->hDC(), x, y), want) << x << "," << y;
      }
    // The picture's bitmap is free again (selected back out of the helper DC).
    HDC dc = CreateCompatibleDC(0);
    EXPECT_NE(SelectObject(dc, pic->Handle()), 0);
    DeleteDC(dc);
  }
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(DIBSection, CreateFromPictureFailuresLeaveTheObjectEmpty) {
  auto pic = TestPicture(PixelFormat::XRGB8888);
  auto d = rt::New<cDIBSection>();
  d->Create(2, 2);
  TheGdiFaults().createDIBSection = 1;
  EXPECT_TRUE(d->CreateFromPicture(pic).IsEmpty());
  EXPECT_EQ(d->hDC(), 0);
  // No screen DC: the bitmap is made but nothing is copied into it.
  TheGdiFaults().getDC = 1;
  EXPECT_TRUE(d->CreateFromPicture(pic).IsEmpty());
  EXPECT_EQ(d->width(), 4);
  EXPECT_EQ(GetPixel(d->hDC(), 3, 2), 0);
  // An empty picture has no bitmap: size 0 x 0, nothing made.
  EXPECT_TRUE(d->CreateFromPicture(LoadPicture("")).IsEmpty());
  EXPECT_EQ(d->hDC(), 0);
  EXPECT_EQ(d->width(), 0);
  try {
    d->CreateFromPicture(nullptr);
    ADD_FAILURE();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.Number(), 91);
  }
}

TEST_F(DIBSection, BlitsInAndOutUseDeviceCoordinates) {
  auto src = rt::New<cDIBSection>(), dst = rt::New<cDIBSection>();
  src->Create(4, 4);
  dst->Create(3, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(src->hDC(), x, y, rt::RGB(x, y, 9));
  dst->LoadPictureBlt(src->hDC(), 1, 2);  // -1 sizes: the whole target
  EXPECT_EQ(GetPixel(dst->hDC(), 0, 0), rt::RGB(1, 2, 9));
  EXPECT_EQ(GetPixel(dst->hDC(), 2, 1), rt::RGB(3, 3, 9));
  EXPECT_EQ(GetPixel(dst->hDC(), 2, 2), 0);  // below the source
  src->PaintPicture(dst->hDC(), 1, 1, 1, 1, 3, 0);
  EXPECT_EQ(GetPixel(dst->hDC(), 1, 1), rt::RGB(3, 0, 9));
  src->PaintPicture(dst->hDC(), 0, 0, -1, -1, 0, 0, static_cast<int32_t>(BLACKNESS));
  EXPECT_EQ(GetPixel(dst->hDC(), 2, 2), 0);
}

TEST_F(DIBSection, CopyToClipboard) {
  auto d = rt::New<cDIBSection>();
  d->Create(3, 2);
  SetPixel(d->hDC(), 2, 1, rt::RGB(1, 2, 3));
  // Without argument it asks for a DIB, which it cannot do.
  EXPECT_EQ(d->CopyToClipboard(), rt::False);
  ASSERT_EQ(rt::Env().Messages().size(), 1u);
  EXPECT_EQ(rt::Env().Messages()[0].text, "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
  EXPECT_EQ(rt::Env().Messages()[0].style, 0);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
  EXPECT_EQ(GdiObjectCount(), objects_ + 2);
  // As a bitmap: a screen-format copy of the same size goes on the clipboard.
  EXPECT_EQ(d->CopyToClipboard(rt::False), rt::True);
  HBITMAP clip = GetClipboardData(CF_BITMAP);
  PixelView v;
  ASSERT_TRUE(BitmapPixels(clip, v));
  EXPECT_EQ(v.width, 3);
  EXPECT_EQ(v.height, 2);
  EXPECT_EQ(v.format, ScreenFormat());
  EXPECT_EQ(v.ARGB(2, 1), 0xFF010203u);
  ResetClipboard();
  // Refused or unopenable clipboard: False and the bitmap is released.
  TheClipboardControl().refuseData = true;
  EXPECT_EQ(d->CopyToClipboard(rt::False), rt::False);
  TheClipboardControl() = ClipboardControl{};
  TheClipboardControl().refuseOpen = true;
  EXPECT_EQ(d->CopyToClipboard(rt::False), rt::False);
  TheClipboardControl() = ClipboardControl{};
  TheGdiFaults().getDC = 1;
  EXPECT_EQ(d->CopyToClipboard(rt::False), rt::False);
  TheGdiFaults().createCompatibleDC = 1;
  EXPECT_EQ(d->CopyToClipboard(rt::False), rt::False);
  EXPECT_EQ(GdiObjectCount(), objects_ + 2);
  // An empty object has no size: no bitmap can be made.
  auto e = rt::New<cDIBSection>();
  EXPECT_EQ(e->CopyToClipboard(rt::False), rt::False);
  EXPECT_EQ(GdiObjectCount(), objects_ + 2);
}

TEST_F(DIBSection, ResampleMakesANewObjectHeightFirst) {
  auto d = rt::New<cDIBSection>();
  d->Create(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(d->hDC(), x, y, rt::RGB(x * 40, y * 60, 200));
  d->Progress(12);
  auto r = d->Resample(10, 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width(), 20);
  EXPECT_EQ(r->Height(), 10);
  EXPECT_EQ(d->Progress(), -1);
  d->Progress(12);
  auto same = d->Resample(4, 5);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(same->hDC(), x, y), GetPixel(d->hDC(), x, y));
  EXPECT_EQ(d->Progress(), 12);  // a plain copy publishes nothing
  EXPECT_FALSE(d->Resample(0, 5));
  EXPECT_FALSE(d->Resample(5, -1));
  auto empty = rt::New<cDIBSection>();
  EXPECT_THROW(empty->Resample(4, 4), rt::Error);
}

TEST_F(DIBSection, ResampleBlendsBilinearlyWithTheDocumentedSteps) {
  // 3 x 2 source to 4 x 2: xs = ys = 0.5; target pixel 1 of row 0 halves source pixels 0, 1.
  struct Case {
    uint8_t p0, p1, want;
  } cases[] = {{1, 2, 2}, {2, 3, 2}, {0, 255, 128}};
  for (const Case& c : cases) {
    auto s = rt::New<cDIBSection>();
    s->Create(3, 2);
    Fill(*s, 0, 0, c.p0);
    Fill(*s, 1, 0, c.p1);
    auto t = s->Resample(2, 4);
    EXPECT_EQ(B(*t, 3, 0), c.want) << int(c.p0) << "," << int(c.p1);
    EXPECT_EQ(B(*t, 5, 0), c.want);
  }
  // 2 x 2 to 4 x 4: the last column and row take three quarters of the second source ones.
  auto s = rt::New<cDIBSection>();
  s->Create(2, 2);
  Fill(*s, 1, 0, 100);
  Fill(*s, 0, 1, 200);
  auto t = s->Resample(4, 4);
  const int want[4][4] = {{0, 25, 50, 75}, {50, 56, 62, 69}, {100, 88, 75, 62}, {150, 119, 88, 56}};
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(B(*t, 3 * x + 1, r), want[r][x]) << x << "," << r;
}

TEST_F(DIBSection, ResampleOfOnePixelWideOrHighSourcesRepeatsTheLastSample) {
  auto wide = rt::New<cDIBSection>();  // 2 x 1
  wide->Create(2, 1);
  Fill(*wide, 1, 0, 100);
  auto t = wide->Resample(2, 4);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(B(*t, 3 * x, r), 25 * x) << x << "," << r;
  auto high = rt::New<cDIBSection>();  // 1 x 2
  high->Create(1, 2);
  Fill(*high, 0, 1, 200);
  t = high->Resample(4, 2);
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(B(*t, 3 * x + 2, r), 50 * r) << x << "," << r;
  auto dot = rt::New<cDIBSection>();
  dot->Create(1, 1);
  Fill(*dot, 0, 0, 77);
  t = dot->Resample(3, 3);
  EXPECT_EQ(GetPixel(t->hDC(), 2, 2), rt::RGB(77, 77, 77));
}

}  // namespace
