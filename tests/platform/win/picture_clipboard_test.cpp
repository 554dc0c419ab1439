/*
 * Exercises bitmap ownership in the picture loader, the picture factory and the clipboard, mostly
 * by counting live GDI objects. Each fixture records the count in SetUp, and tests compare against
 * it once pictures are released or the clipboard is emptied, so a leaked or doubly owned handle
 * shows up as a wrong total. Picture files are built in memory and written to a temporary folder,
 * which lets damaged variants differ from a good file by a few bytes. The clipboard tests depend
 * on call order: open, empty, set, close.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/win/Clipboard.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"
#include "ConvertReference.hpp"

using namespace korva;
using namespace korva::win;

namespace {

using Bytes = std::vector<uint8_t>;

// A 2 x 2 24-bit BMP: top row red, green; bottom row blue, white.
Bytes SmallBmp() {
  // The 54 zero bytes are the 14-byte file header and the 40-byte info header; just the fields set
  // on the next line are filled, and the file and image size fields stay 0.
  Bytes b(54, 0);
  b[0] = 'B', b[1] = 'M', b[10] = 54, b[14] = 40, b[18] = 2, b[22] = 2, b[26] = 1, b[28] = 24;
  // Rows are stored bottom up in blue, green, red order and padded to a multiple of four bytes: 2
  // pixels x 3 bytes = 6, plus 2 zero bytes, so 16 bytes for both rows.
  const uint8_t rows[] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  b.insert(b.end(), rows, rows + sizeof rows);
  return b;
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override { objects_ = GdiObjectCount(); }
  std::string Write(const std::string& name, const Bytes& data) {
    std::string p = dir_.File(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a loader.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
    return p;
  }
  // Gives 0 when the file loads; the picture is dropped at once, so a success leaves nothing
  // behind either. Exceptions other than rt::Error pass through and fail the test.
  int32_t ErrorOf(const std::string& file) {
    try {
      LoadPicture(file);
    } catch (const rt::Error& e) {
      return e.Number();
    }
    return 0;
  }
  testref::TempDir dir_;
  int32_t objects_ = 0;
};

TEST_F(Pictures, LoadPictureMakesAnOwned32BitBitmap) {
  {
    rt::Ref<Picture> pic = LoadPicture(Write("small.bmp", SmallBmp()));
    EXPECT_EQ(pic->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(pic->Width(), 53);  // 2 px = 52.9 HIMETRIC
    EXPECT_EQ(pic->Height(), 53);
    BITMAP bm;
    // GetObject returns the number of bytes it stored; 24 is the Win32 layout of four 4-byte
    // fields, two 2-byte fields and a 4-byte pointer.
    ASSERT_EQ(GetObject(pic->Handle(), sizeof bm, &bm), 24);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, pic->Handle());
    EXPECT_EQ(GetPixel(dc, 0, 0), rt::RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), rt::RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), rt::RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), rt::RGB(255, 255, 255));
    // The bitmap is deselected and the DC deleted before counting, so the one extra object below
    // can be nothing but the picture's own bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(GdiObjectCount(), objects_ + 1);
  }
  EXPECT_EQ(GdiObjectCount(), objects_);  // the picture took its bitmap along
}

TEST_F(Pictures, LoadPictureErrors) {
  Bytes huge = SmallBmp();
  // These are the second bytes of width and height: 0x5002 = 20482. The file still holds 16 bytes
  // of pixels, so expecting 7 rather than 481 also fixes that the size is judged before the
  // missing data.
  huge[19] = huge[23] = 0x50;  // 20482 x 20482
  Bytes cut = SmallBmp();
  // Leaves 6 of the 16 pixel bytes, so the headers are intact and the data ends inside the first
  // stored row.
  cut.resize(60);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  EXPECT_EQ(ErrorOf(dir_.File("missing.bmp")), 53);
  EXPECT_EQ(ErrorOf(Write("text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'})), 481);
  EXPECT_EQ(ErrorOf(Write("empty.gif", Bytes{})), 481);
  EXPECT_EQ(ErrorOf(Write("picture.png", png)), 481);
  EXPECT_EQ(ErrorOf(Write("cut.bmp", cut)), 481);
  EXPECT_EQ(ErrorOf(Write("huge.bmp", huge)), 7);
  // Failed loads must also release whatever they created on the way.
  EXPECT_EQ(GdiObjectCount(), objects_);
  rt::Ref<Picture> none = LoadPicture("");
  EXPECT_EQ(none->Type(), PICTYPE_NONE);
  EXPECT_EQ(none->Handle(), 0);
  EXPECT_EQ(none->Width(), 0);
}

TEST_F(Pictures, CreatedPicturesFreeWhatTheyOwn) {
  LOGPALETTE lp;
  lp.palNumEntries = 1;
  // With own set, releasing the picture deletes both bitmap and palette; without it, both survive
  // and stay the caller's to delete.
  for (rt::Boolean own : {rt::True, rt::False}) {
    HBITMAP bmp = CreateCompatibleBitmap(0, 100, 3);
    HPALETTE pal = CreatePalette(&lp);
    PICTDESC d;
    d.picType = PICTYPE_BITMAP;
    d.hbitmap = bmp;
    d.hpal = pal;
    rt::Ref<Picture> pic;
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IDispatch, own, pic), OLE_S_OK);
    EXPECT_EQ(pic->Handle(), bmp);
    EXPECT_EQ(pic->hPal(), pal);
    // 100 px x 2540 / 96 = 2645.8, rounded to 2646; the height is 3 x 2540 / 96 = 79.4, rounded to
    // 79.
    EXPECT_EQ(pic->Width(), 2646);
    EXPECT_EQ(pic->Height(), 79);
    pic = nullptr;
    EXPECT_EQ(GetObjectType(bmp), own ? 0u : OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(pal), own ? 0u : OBJ_PAL);
    // In the owning round both handles are already dead and these calls find nothing to delete; in
    // the other round they are the real release.
    DeleteObject(bmp);
    DeleteObject(pal);
  }
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(Pictures, OleCreatePictureIndirectChecksItsArguments) {
  HBITMAP bmp = CreateCompatibleBitmap(0, 1, 1);
  HDC dc = CreateCompatibleDC(0);
  rt::Ref<Picture> pic;
  PICTDESC d;
  d.picType = PICTYPE_BITMAP;
  d.hbitmap = bmp;
  EXPECT_EQ(OleCreatePictureIndirect(nullptr, IID_IDispatch, rt::True, pic), OLE_E_POINTER);
  EXPECT_EQ(OleCreatePictureIndirect(&d, "{00000000-0000-0000-C000-000000000046}", rt::True, pic), OLE_E_NOINTERFACE);
  // Each bad descriptor is a copy of the good one with a single field changed, so a refusal can be
  // blamed on that field alone.
  PICTDESC small = d;
  small.cbSizeofstruct = 16;
  EXPECT_EQ(OleCreatePictureIndirect(&small, IID_IDispatch, rt::True, pic), OLE_E_INVALIDARG);
  PICTDESC notBitmap = d;
  // The handle is live but of the wrong kind, so checking that it exists is not enough.
  notBitmap.hbitmap = dc;
  EXPECT_EQ(OleCreatePictureIndirect(&notBitmap, IID_IDispatch, rt::True, pic), OLE_E_INVALIDARG);
  PICTDESC badPalette = d;
  badPalette.hpal = bmp;
  EXPECT_EQ(OleCreatePictureIndirect(&badPalette, IID_IDispatch, rt::True, pic), OLE_E_INVALIDARG);
  PICTDESC icon = d;
  icon.picType = 3;
  EXPECT_EQ(OleCreatePictureIndirect(&icon, IID_IDispatch, rt::True, pic), OLE_E_INVALIDARG);
  EXPECT_FALSE(pic);
  PICTDESC empty;
  ASSERT_EQ(OleCreatePictureIndirect(&empty, IID_IDispatch, rt::True, pic), OLE_S_OK);
  EXPECT_EQ(pic->Type(), PICTYPE_NONE);
  // Refused calls must not take or delete the bitmap, even though they asked for ownership.
  EXPECT_EQ(GetObjectType(bmp), OBJ_BITMAP);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(PictureUnits, HimetricAndTwipsGiveThePixelSizeBack) {
  EXPECT_EQ(ScreenTwipsPerPixelX(), 15.0f);
  EXPECT_EQ(ScreenTwipsPerPixelY(), 15.0f);
  // At 96 dpi a pixel is 2540 / 96 HIMETRIC, and halves round up: 36 px gives 952.5, so 953. The
  // loop below stops at 3851 because 0.567 is slightly too large: 3852 px gives 101918, and 101918
  // x 0.567 / 15 = 3852.5004 rounds to 3853.
  for (auto [px, hm] : {std::pair{0, 0}, {1, 26}, {12, 318}, {36, 953}, {96, 2540}, {256, 6773}})
    EXPECT_EQ(PixelsToHimetric(px), hm) << px;
  // What a caller does to get pixels back: HIMETRIC x 0.567 / twips per pixel.
  for (int32_t px = 1; px <= 3851; ++px)
    ASSERT_EQ(rt::CLng(PixelsToHimetric(px) * 0.567 / ScreenTwipsPerPixelX()), px);
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clipboard outlives a single test, so it is reset before the baseline is taken; a bitmap
    // left in it would otherwise be counted.
    ResetClipboard();
    objects_ = GdiObjectCount();
  }
  void TearDown() override { ResetClipboard(); }
  int32_t objects_ = 0;
};

TEST_F(Clipboard, OwnsAcceptedBitmapsUntilEmptied) {
  HBITMAP a = CreateCompatibleBitmap(0, 2, 2), b = CreateCompatibleBitmap(0, 2, 2);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, a), 0);  // not open
  ASSERT_NE(OpenClipboard(0), 0);
  EXPECT_EQ(OpenClipboard(0x20000), 0);  // another owner while it is open
  EXPECT_NE(EmptyClipboard(), 0);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, a), a);
  // A refused handle remains the caller's, which is why b can be offered again further down.
  EXPECT_EQ(SetClipboardData(1, b), 0);  // only bitmaps
  EXPECT_EQ(SetClipboardData(CF_BITMAP, 0x7FFFFFF0), 0);
  EXPECT_NE(CloseClipboard(), 0);
  // Reading works here after the clipboard was closed, while Win32 itself wants it open for
  // GetClipboardData.
  EXPECT_EQ(GetClipboardData(CF_BITMAP), a);
  EXPECT_NE(IsClipboardFormatAvailable(CF_BITMAP), 0);
  ASSERT_NE(OpenClipboard(0x20000), 0);
  EmptyClipboard();
  EXPECT_EQ(GetObjectType(a), 0u);  // emptying deleted it
  EXPECT_EQ(SetClipboardData(CF_BITMAP, b), b);
  CloseClipboard();
  // Resetting deletes the held bitmap just as emptying does, so this test never calls DeleteObject
  // itself.
  ResetClipboard();
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(Clipboard, RefusalSwitchesLeaveTheBitmapWithTheCaller) {
  HBITMAP a = CreateCompatibleBitmap(0, 2, 2);
  TheClipboardControl().refuseOpen = true;
  EXPECT_EQ(OpenClipboard(0), 0);
  TheClipboardControl().refuseOpen = false;
  TheClipboardControl().refuseData = true;
  ASSERT_NE(OpenClipboard(0), 0);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, a), 0);
  CloseClipboard();
  EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
  EXPECT_EQ(GetObjectType(a), OBJ_BITMAP);
  // The clipboard never accepted the bitmap, so the test still owns it and has to free it.
  DeleteObject(a);
}

}  // namespace
