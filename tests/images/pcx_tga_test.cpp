/*
 * Builds small PCX and TGA files byte by byte, loads them through PCX and compares pixels,
 * palettes, error numbers and messages with values worked out by hand. A test changes a few fields
 * of a builder, Build lays out the bytes, the fixture's Write stores them in a temporary directory
 * and the loader gets the path. PCX keeps its latest bitmap, header and bitmap info in shared
 * variables, so tests read those straight after the load that set them. GDI object counts taken
 * before and after show leaks. The parameterised tests read installed files and use ImageMagick's
 * decoding as the reference.
 */
#include "images/PCX.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/win/ConvertReference.hpp"
#include "images/cDIBSection.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/win/Desktop.hpp"

using namespace korva;
using namespace korva::win;
using namespace korva::testref;

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as both formats store 16-bit numbers. Negative values come out in two's
// complement: -3 becomes FD FF. The vector must already reach at + 1, because nothing is appended
// here.
void Put16(Bytes& b, size_t at, int v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

// The count includes "." and ".." and the descriptor that opendir itself holds, so a single result
// is not the number of open files. Those extras are the same on each call, which makes the
// difference between two calls meaningful.
int OpenFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// The bounds are inclusive, so the picture is xmax - xmin + 1 pixels wide: xmax = 4 with xmin = 0
// means 5. bpl is the length of one plane's line and is set separately, which lets a test make the
// two disagree. body holds the encoded stream as it goes into the file.
struct Pcx {
  uint8_t bpp = 8, planes = 1;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0, bpl = 0;
  Bytes body;
  bool palette = false;
  uint8_t marker = 12;
  std::vector<uint32_t> colours = std::vector<uint32_t>(256, 0);  // 0xRRGGBB

  Bytes Build() const {
    Bytes b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = bpp;
    Put16(b, 4, xmin), Put16(b, 6, ymin), Put16(b, 8, xmax), Put16(b, 10, ymax);
    b[65] = planes;
    Put16(b, 66, bpl);
    b.insert(b.end(), body.begin(), body.end());
    // The palette block is the marker plus 256 * 3 = 769 bytes at the very end of the file. A
    // reader finds it by counting back from the end, so nothing may be appended after it.
    if (palette) {
      b.push_back(marker);
      for (uint32_t c : colours) b.push_back(uint8_t(c >> 16)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c));
    }
    return b;
  }
};

// The defaults describe a 2 x 2 uncompressed true-colour picture of 24 bits, so a test only sets
// what it wants to differ. Build does not check that extra agrees with idLength, mapLength and
// mapBits; the test has to keep them in step.
struct Tga {
  uint8_t idLength = 0, colorMapType = 0, imageType = 2, depth = 24, descriptor = 0;
  int mapLength = 0, mapBits = 0;
  int width = 2, height = 2;
  Bytes extra;  // image ID and colour map
  Bytes pixels;
  Bytes Build() const {
    Bytes b(18, 0);
    b[0] = idLength, b[1] = colorMapType, b[2] = imageType;
    Put16(b, 5, mapLength);
    b[7] = uint8_t(mapBits);
    Put16(b, 12, width), Put16(b, 14, height);
    b[16] = depth, b[17] = descriptor;
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  }
};

class PcxTga : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDesktop().Reset();
    rt::Env().Reset();
    rt::Env().printMessages = false;
    // Taken after the reset, so it is the baseline for this test alone. A test must drop its
    // pictures before it compares against this number.
    objects_ = GdiObjectCount();
  }
  void TearDown() override { rt::Env().Reset(); }
  // Calls without a name reuse the same path and replace the previous file. The temporary stream
  // is destroyed at the end of its statement, so the data is flushed and the file closed before a
  // loader opens it.
  std::string Write(const Bytes& data, const std::string& name = "picture") {
    std::string p = dir_.File(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
    return p;
  }
  // Returns 0 when f finishes normally, so 0 stands for "no error". An exception of another type
  // is not caught and fails the test.
  int32_t ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const rt::Error& e) {
      return e.Number();
    }
    return 0;
  }
  // Uses EXPECT because ASSERT needs a function that returns void. The mask drops the top byte, so
  // results compare directly with 0xRRGGBB constants.
  static uint32_t Pixel(const rt::Ref<Picture>& pic, int x, int y) {
    PixelView v;
    EXPECT_TRUE(BitmapPixels(pic->Handle(), v));
    return v.ARGB(x, y) & 0xFFFFFFu;
  }
  static int32_t WidthOf(const rt::Ref<Picture>& pic) {
    BITMAP bm;
    GetObject(pic->Handle(), sizeof bm, &bm);
    return bm.bmWidth;
  }
  TempDir dir_;
  int32_t objects_ = 0;
};

Bytes Literals(int from, int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.push_back(uint8_t(from + i));
  return b;
}

TEST_F(PcxTga, Pcx24ReadsThreePlanesPerScanLine) {
  Pcx p;
  // Three pixels, two rows, and 4 bytes per plane line: 3 * 4 * 2 = 24 decoded bytes. The fourth
  // byte of each plane line is filler and belongs to no pixel.
  p.planes = 3, p.xmax = 2, p.ymax = 1, p.bpl = 4;
  p.body = Literals(0, 24);  // decoded byte k = k; the decode buffer has 25 bytes
  {
    rt::Ref<Picture> pic = PCX::LoadPCX(Write(p.Build()));
    ASSERT_TRUE(pic);
    EXPECT_EQ(WidthOf(pic), 3);
    EXPECT_EQ(pic->hPal(), 0);
    // Row 1 starts at byte 12, with its planes at 12, 16 and 20. Pixel 2 therefore takes bytes 14,
    // 18 and 22, which are 0E, 12 and 16 in hex.
    EXPECT_EQ(Pixel(pic, 2, 1), 0x0E1216u);  // red 14, green 18, blue 22
    EXPECT_EQ(Pixel(pic, 0, 0), 0x000408u);
  }
  // 5 pixels wide with 6 bytes per plane line: runs of 6 fill each plane.
  p.xmax = 4, p.bpl = 6;
  // 0xC6 is the run marker 0xC0 plus a count of 6. Each pair fills one plane line, so row 0 is 10,
  // 20, 30 throughout and row 1 is 40, 50, 60.
  p.body = {0xC6, 10, 0xC6, 20, 0xC6, 30, 0xC6, 40, 0xC6, 50, 0xC6, 60};
  rt::Ref<Picture> odd = PCX::LoadPCX(Write(p.Build()));
  EXPECT_EQ(WidthOf(odd), 5);
  EXPECT_EQ(Pixel(odd, 4, 0), 0x0A141Eu);
  EXPECT_EQ(Pixel(odd, 0, 1), 0x28323Cu);
  // A truncated file leaves the rest black.
  p.xmax = 2, p.bpl = 4;
  // Only bytes 0 to 9 exist. Pixel 1 of row 0 uses 1, 5 and 9 and is complete; pixel 2 needs byte
  // 10 for blue and gets 0 there.
  p.body = Literals(0, 10);
  rt::Ref<Picture> cut = PCX::LoadPCX(Write(p.Build()));
  EXPECT_EQ(Pixel(cut, 1, 0), 0x010509u);
  EXPECT_EQ(Pixel(cut, 2, 0), 0x020600u);
  EXPECT_EQ(Pixel(cut, 1, 1), 0u);
  // The first picture went with its block; these two must go before the count, or their bitmaps
  // would look like leaks.
  odd = cut = nullptr;
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(PcxTga, Pcx256IsAsWideAsItsLines) {
  Pcx p;
  p.xmax = 4, p.ymax = 1, p.bpl = 6, p.palette = true;  // 5 pixels wide, lines of 6
  p.body = {1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1};
  // Green equals the index, so a wrong entry shows at once, and the three channels differ so that
  // swapped ones show too. Entry 1 is 0x0A01FE.
  for (int k = 0; k < 256; ++k) p.colours[k] = uint32_t(k * 10 % 256) << 16 | uint32_t(k) << 8 | uint32_t(255 - k);
  p.colours[0] = 0xFF0000;
  rt::Ref<Picture> pic = PCX::LoadPCX(Write(p.Build()));
  ASSERT_TRUE(pic);
  EXPECT_EQ(WidthOf(pic), 6);
  // The width comes from the line length of 6, not from the 5 pixels in the header. The negative
  // height marks a top-down bitmap, so row 0 of the file is the first row in memory.
  EXPECT_EQ(PCX::Bmi256.bmiHeader.biWidth, 6);
  EXPECT_EQ(PCX::Bmi256.bmiHeader.biHeight, -2);
  EXPECT_EQ(PCX::Bmi256.bmiHeader.biBitCount, 8);
  EXPECT_EQ(PCX::LastBitmap256, pic->Handle());
  EXPECT_EQ(Pixel(pic, 0, 0), p.colours[1]);
  EXPECT_EQ(Pixel(pic, 5, 0), p.colours[6]);
  EXPECT_EQ(Pixel(pic, 5, 1), p.colours[1]);
  // Palette triple (255, 0, 0): 0x00FF0000 in the colour table, red 255 in the logical palette.
  uint32_t entry;
  // A colour table entry lies in memory as blue, green, red, reserved. Read as one little-endian
  // number, that puts red in bits 16 to 23, whereas a PALETTEENTRY starts with red.
  std::memcpy(&entry, &PCX::Bmi256.bmiColors[0], 4);
  EXPECT_EQ(entry, 0x00FF0000u);
  PALETTEENTRY pe[2];
  ASSERT_EQ(GetPaletteEntries(pic->hPal(), 0, 2, pe), 2u);
  EXPECT_EQ(pe[0].peRed, 255);
  EXPECT_EQ(pe[0].peGreen, 0);
  EXPECT_EQ(pe[0].peBlue, 0);
  EXPECT_EQ(pe[1].peGreen, 1);
  EXPECT_EQ(pe[1].peBlue, 254);
  pic = nullptr;
  EXPECT_EQ(GdiObjectCount(), objects_);  // the picture freed bitmap and palette
}

TEST_F(PcxTga, Pcx256RunsStopAtTheLine) {
  // Each body is encoded data and rows is what must come out. In RunOfZero, 0xC0 has a count of 0:
  // its value byte 5 is still consumed but writes nothing, so the row is 8, 9.
  struct Case {
    const char* label;
    int xmax, bpl, ymax;
    Bytes body;
    std::vector<uint8_t> rows;  // indices, row by row, L per row
  } cases[] = {
      // Count 5 at x = L - 2: the picture width (L) cuts it to 2 and drops the rest.
      {"WidthIsTheLine", 3, 4, 0, {1, 2, 0xC5, 9}, {1, 2, 9, 9}},
      // Width L - 1: the run writes 1 byte, the line goes on.
      {"WidthOneLess", 2, 4, 0, {1, 2, 0xC5, 9, 7}, {1, 2, 9, 7}},
      // A width beyond the line (a damaged header) never carries a run into the next line.
      {"WidthBeyondTheLine", 99, 2, 1, {0xC5, 3, 0xC5, 4}, {3, 3, 4, 4}},
      {"RunOfZero", 1, 2, 0, {0xC0, 5, 8, 9}, {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pcx p;
    p.xmax = c.xmax, p.ymax = c.ymax, p.bpl = c.bpl, p.palette = true;
    p.body = c.body;
    for (int k = 0; k < 256; ++k) p.colours[k] = uint32_t(k);
    rt::Ref<Picture> pic = PCX::LoadPCX(Write(p.Build()));
    ASSERT_TRUE(pic);
    ASSERT_EQ(WidthOf(pic), c.bpl);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(Pixel(pic, int(i % c.bpl), int(i / c.bpl)), c.rows[i]) << i;
  }
}

TEST_F(PcxTga, PcxFilesThisReaderDoesNotTake) {
  struct Case {
    const char* label;
    uint8_t bpp, planes, marker;
    const char* message;  // "" for none
    int32_t style;
  } cases[] = {{"OneBit", 1, 1, 12, "Sorry, can't load that pcx file!", 0},
               {"FourBits", 4, 1, 12, "Sorry, can't load that pcx file!", 0},
               {"FourPlanes", 8, 4, 12, "", 0},
               {"NoPaletteMarker", 8, 1, 10, "The PCX that was passed didn't have a 256 colour palette! Can't read it!", 48}};
  // Compared again after the loop, since a loader that turns a file down must still close it.
  const int files = OpenFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    rt::Env().ClearMessages();
    Pcx p;
    // The palette block is written in each case, so NoPaletteMarker differs from a readable file
    // only in its marker byte, 10 instead of 12.
    p.bpp = c.bpp, p.planes = c.planes, p.marker = c.marker, p.palette = true;
    p.xmax = 1, p.bpl = 2;
    p.body = {1, 2};
    EXPECT_FALSE(PCX::LoadPCX(Write(p.Build())));
    if (*c.message) {
      ASSERT_EQ(rt::Env().Messages().size(), 1u);
      EXPECT_EQ(rt::Env().Messages()[0].text, c.message);
      EXPECT_EQ(rt::Env().Messages()[0].style, c.style);
    } else {
      EXPECT_TRUE(rt::Env().Messages().empty());
    }
  }
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(PcxTga, MissingFilesLoadNothingAndCreateNothing) {
  const std::string missing = dir_.File("none.pcx");
  EXPECT_FALSE(PCX::LoadPCX(missing));
  EXPECT_FALSE(PCX::LoadPCX24(missing));
  EXPECT_FALSE(PCX::LoadPCX256(missing));
  PCX::ImageData img;
  // A value the loader would not leave by chance, so the check below proves that the record was
  // not written.
  img.Width = 7;
  PCX::LoadTGA(missing, img);
  EXPECT_EQ(img.Width, 7);
  EXPECT_FALSE(img.Bits.IsDimensioned());
  EXPECT_FALSE(rt::FileExists(missing));
  EXPECT_TRUE(rt::Env().Messages().empty());
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(PcxTga, PcxHeaderErrors) {
  // Errors are 6 for a number that leaves its range, 7 for a size that cannot be allocated and 9
  // for a bad subscript. AbsurdPcx24 asks for 3 * 10000 * 30000 = 900,000,000 bytes. In
  // LineOverflow 3 * 20000 = 60000 is beyond a signed 16-bit number. NegativeWidth gives 1 - 5 + 1
  // = -3. InputRunsOut needs 4 * 300 = 1200 pixels from a file of 901 bytes.
  struct Case {
    const char* label;
    uint8_t planes;
    int xmin, xmax, ymax, bpl;
    Bytes body;
    int32_t error;
  } cases[] = {
      {"AbsurdPcx24", 3, 0, 29999, 29999, 10000, {1}, 7},
      {"AbsurdPcx256", 1, 0, 29999, 29999, 30000, {1}, 7},
      {"WidthOverflow", 3, -1, 32767, 0, 4, {1}, 6},
      {"WidthDifferenceOverflow", 3, 1, -32768, 0, 4, {1}, 6},  // Xmax - Xmin leaves 16 bits, + 1 would not
      {"LineOverflow", 3, 0, 3, 0, 20000, {1}, 6},
      {"NegativeWidth", 3, 5, 1, 0, 4, {1}, 9},
      {"NegativeLine", 1, 0, 3, 0, -4, {1}, 9},
      {"StreamLongerThanTheBuffer", 3, 0, 2, 1, 4, Literals(0, 30), 9},
      {"InputRunsOut", 1, 0, 3, 299, 4, Literals(0, 4), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pcx p;
    p.planes = c.planes, p.xmin = c.xmin, p.xmax = c.xmax, p.ymax = c.ymax, p.bpl = c.bpl, p.palette = c.planes == 1;
    p.body = c.body;
    std::string file = Write(p.Build());
    EXPECT_EQ(ErrorOf([&] { PCX::LoadPCX(file); }), c.error);
  }
  // Too short for a palette: the marker position lies before the file.
  Pcx tiny;
  // The file has 128 + 2 = 130 bytes, so counting back 769 from the end gives a negative position.
  // LoadPCX256 is called directly, and the test asks for some error, not a particular one.
  tiny.xmax = 1, tiny.bpl = 2, tiny.body = {1, 2};
  std::string file = Write(tiny.Build());
  EXPECT_NE(ErrorOf([&] { PCX::LoadPCX256(file); }), 0);
  EXPECT_EQ(GdiObjectCount(), objects_);
}

TEST_F(PcxTga, TgaRowsAreStoredTopDownAndPadded) {
  Tga t;
  t.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // file row 0 is the bottom row
  PCX::ImageData img;
  // Dimensioned beforehand to show that loading a 24-bit file discards a palette left in the
  // record.
  img.Palette.ReDim(0, 255);
  PCX::LoadTGA(Write(t.Build()), img);
  EXPECT_EQ(img.Width, 2);
  EXPECT_EQ(img.Height, 2);
  EXPECT_EQ(img.BitCount, 24);
  EXPECT_FALSE(img.Palette.IsDimensioned());
  ASSERT_EQ(img.Bits.LBound(), 1);
  ASSERT_EQ(img.Bits.UBound(), 16);
  // Each row has 2 * 3 = 6 bytes and is padded to 8. The second file row, 7 to 12, comes first
  // because the file starts with the bottom row. Bits counts from 1, hence the i + 1 below.
  const uint8_t want[16] = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(img.Bits(i + 1), want[i]) << i;
  EXPECT_EQ(PCX::LastTGAHeader.width, 2);
  EXPECT_EQ(PCX::LastTGAHeader.pixelDepth, 24);
}

TEST_F(PcxTga, TgaIdFieldAndColourMapAreSkippedAndRowsRunBottomUp) {
  struct Case {
    const char* label;
    Tga tga;
  };
  Tga id;
  id.idLength = 5;
  id.extra = {'h', 'e', 'l', 'l', 'o'};
  Tga map;
  map.colorMapType = 1, map.mapLength = 3, map.mapBits = 24;
  // Three entries of 24 bits take 9 bytes. The filler 0xEE does not occur in the pixels, so a
  // wrong skip length shows up in the result.
  map.extra = Bytes(9, 0xEE);
  Tga both = id;
  both.colorMapType = 1, both.mapLength = 2, both.mapBits = 16;
  // The ID's 5 bytes stay in front and the map's 2 * 2 = 4 bytes follow, matching the order in
  // which the file stores them.
  both.extra.insert(both.extra.end(), 4, 0xEE);
  // The descriptor's origin bits are not read: every file is taken as bottom row first.
  Tga top;
  top.descriptor = 0x20;
  Tga mirrored;
  mirrored.descriptor = 0x10;
  std::vector<Case> cases = {{"ImageId", id},        {"ColourMap", map},          {"ImageIdAndColourMap", both},
                             {"TopLeftOrigin", top}, {"RightToLeft", mirrored}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.tga.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    PCX::ImageData img;
    PCX::LoadTGA(Write(c.tga.Build()), img);
    ASSERT_EQ(img.Bits.Count(), 16);
    const uint8_t want[16] = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(img.Bits(i + 1), want[i]) << i;
  }
}

TEST_F(PcxTga, TgaOfOtherKindsLeavesTheRecord) {
  struct Case {
    const char* label;
    uint8_t type, depth;
  } cases[] = {{"Depth32", 2, 32}, {"ColourMapped", 1, 24}, {"RunLength", 10, 24}, {"Gray", 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Tga t;
    t.imageType = c.type, t.depth = c.depth;
    t.pixels = Bytes(16, 1);
    PCX::ImageData img;
    // Recognisable values that differ from the file's 2 x 2 and 24 bits, so that a partial write
    // to the record would be seen.
    img.Width = 3, img.Height = 4, img.BitCount = 8;
    img.Bits.ReDim(1, 2);
    PCX::LoadTGA(Write(t.Build()), img);
    EXPECT_EQ(img.Width, 3);
    EXPECT_EQ(img.Height, 4);
    EXPECT_EQ(img.BitCount, 8);
    EXPECT_EQ(img.Bits.UBound(), 2);
  }
}

TEST_F(PcxTga, TgaSizeErrors) {
  Tga zero;
  zero.width = 0;
  PCX::ImageData img;
  // The record is not rolled back on failure: BitCount and Width already hold the new file's
  // values when the error arrives.
  EXPECT_EQ(ErrorOf([&] { PCX::LoadTGA(Write(zero.Build()), img); }), 9);
  EXPECT_EQ(img.BitCount, 24);  // written before the rows are sized
  EXPECT_EQ(img.Width, 0);
  Tga negative;
  // Both are negative, so their product is a harmless-looking 9; the error must come all the same.
  negative.width = -3, negative.height = -3;
  EXPECT_EQ(ErrorOf([&] { PCX::LoadTGA(Write(negative.Build()), img); }), 9);
  Tga huge;
  // 30000 * 30000 * 3 is 2,700,000,000 bytes, more than a signed 32-bit number can hold.
  huge.width = huge.height = 30000;
  EXPECT_EQ(ErrorOf([&] { PCX::LoadTGA(Write(huge.Build()), img); }), 7);
  // A short file reads as zeros.
  Tga cut;
  // The three bytes are the first pixel of the first file row, which is the bottom one. They land
  // at Bits(9), the start of the second stored row, and the top row stays 0.
  cut.pixels = {1, 2, 3};
  PCX::ImageData part;
  PCX::LoadTGA(Write(cut.Build()), part);
  EXPECT_EQ(part.Bits(9), 1);
  EXPECT_EQ(part.Bits(1), 0);
}

TEST_F(PcxTga, PaintImageToDCDrawsTopRowAtTheTop) {
  auto d = rt::New<cDIBSection>();
  d->Create(2, 2);
  PCX::ImageData img;
  img.Width = 2, img.Height = 2, img.BitCount = 24;
  // Two rows of 2 * 3 = 6 bytes padded to 8, so the top row is 1 to 8 and the bottom row 9 to 16.
  // Pixel 1 of a row starts 3 bytes in, with blue, green and red in that order.
  img.Bits.ReDim(1, 16);
  img.Bits(1) = 0x11, img.Bits(6) = 0x22;  // top row: pixel 0 blue, pixel 1 red
  img.Bits(9 + 4) = 0x33;                  // bottom row: pixel 1 green
  PCX::PaintImageToDC(d->hDC(), img);
  EXPECT_EQ(GetPixel(d->hDC(), 0, 0), rt::RGB(0, 0, 0x11));
  EXPECT_EQ(GetPixel(d->hDC(), 1, 0), rt::RGB(0x22, 0, 0));
  EXPECT_EQ(GetPixel(d->hDC(), 1, 1), rt::RGB(0, 0x33, 0));
  EXPECT_EQ(PCX::BmiPaint.bmiHeader.biHeight, -2);
  // 8 bits with the record's palette.
  img.BitCount = 8;
  img.Palette.ReDim(0, 255);
  img.Palette(5) = 0x00ABCDEF;
  // At 8 bits a row is 2 bytes padded to 4, so two rows need 8. Bits(2) is pixel 1 of the top row
  // and takes its colour from palette entry 5.
  img.Bits.ReDim(1, 8);
  img.Bits(2) = 5;
  PCX::PaintImageToDC(d->hDC(), img);
  EXPECT_EQ(GetPixel(d->hDC(), 1, 0), rt::RGB(0xAB, 0xCD, 0xEF));
  // Rows missing from the record, a short palette, no rows at all: subscript errors.
  img.Bits.ReDim(1, 7);
  // Seven bytes are one short of the 8 that two padded rows take.
  EXPECT_EQ(ErrorOf([&] { PCX::PaintImageToDC(d->hDC(), img); }), 9);
  img.Bits.ReDim(1, 8);
  img.Palette.ReDim(0, 15);
  EXPECT_EQ(ErrorOf([&] { PCX::PaintImageToDC(d->hDC(), img); }), 9);
  PCX::ImageData never;
  never.Width = 2, never.Height = 2, never.BitCount = 24;
  EXPECT_EQ(ErrorOf([&] { PCX::PaintImageToDC(d->hDC(), never); }), 9);
}

// --- files nobody here made -------------------------------------------------------------

struct RealCase {
  const char* label;
  // Chooses the directory that the file is looked up in: Irrlicht's media when true, Allegro's
  // data otherwise.
  bool irrlicht;
  const char* name;
};

class RealPcxTga : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealPcxTga, ReadsAsImageMagickDoes) {
  const RealCase& c = GetParam();
  // Without the tool or the file the test is skipped, so a machine lacking them reports no
  // failure.
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir tmp;
  std::string file = Materialise(c.irrlicht ? IrrlichtMedia() : AllegroData(), c.name, tmp);
  if (file.empty()) GTEST_SKIP() << c.name << " is not installed";
  RefImage ref;
  ASSERT_TRUE(ConvertDecode(file, tmp, ref));
  // The texture road: into a cDIBSection, read back through its device context.
  auto d = rt::New<cDIBSection>();
  if (std::string(c.name).find(".pcx") != std::string::npos) {
    d->CreateFromPicture(PCX::LoadPCX(file));
    // An 8-bit PCX is as wide as its (even) lines.
    EXPECT_TRUE(d->width() == ref.width || d->width() == ref.width + 1) << d->width();
  } else {
    PCX::ImageData img;
    PCX::LoadTGA(file, img);
    ASSERT_EQ(img.Width, ref.width);
    d->Create(img.Width, img.Height);
    PCX::PaintImageToDC(d->hDC(), img);
  }
  ASSERT_EQ(d->Height(), ref.height);
  // GetPixel returns red in the low byte, so red and blue are swapped to get 0xRRGGBB: 0x332211
  // becomes 0x112233. The inner c hides the test case of the same name.
  Difference diff = Compare(ref, [&](int x, int y) {
    COLORREF c = GetPixel(d->hDC(), x, y);
    return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
  }, 0);
  EXPECT_EQ(diff.pixelsOff, 0) << "first " << diff.firstOff;
}

// The label becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, RealPcxTga,
                         ::testing::Values(RealCase{"Pcx8Mysha", false, "mysha.pcx"},
                                           RealCase{"Pcx8Allegro", false, "allegro.pcx"},
                                           RealCase{"Pcx8OddWidth", false, "planet.pcx"},
                                           RealCase{"Pcx24Planes", false, "mask.pcx"},
                                           RealCase{"Tga24", true, "Particle.tga"}),
                         [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.label); });

TEST(RealTga, RunLengthFileIsRefusedCleanly) {
  TempDir tmp;
  std::string file = Materialise(AllegroData(), "texture.tga", tmp);
  if (file.empty()) GTEST_SKIP() << "texture.tga is not installed";
  PCX::ImageData img;
  PCX::LoadTGA(file, img);
  // The header is recorded before the file is turned down, so the type can be read here although
  // the picture record stays empty.
  EXPECT_EQ(PCX::LastTGAHeader.imageType, 10);
  EXPECT_EQ(img.Width, 0);
  EXPECT_FALSE(img.Bits.IsDimensioned());
}

}  // namespace
