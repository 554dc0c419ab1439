/*
 * Builds small BMP files in memory and checks what DecodeBmp makes of them. A Bmp value describes
 * a file and Build lays out its bytes; Cases and Damages copy a working description and change
 * what the row is about. Good files must give the expected 0xAARRGGBB pixels, top row first,
 * although most inputs store the bottom row first. Damaged files must raise an error with the
 * right number and a telling phrase in its text.
 */
#include "platform/win/BmpDecoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"

using namespace korva;
using namespace korva::win;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian over existing bytes. The vector must already reach past the field, since
// operator[] does not grow or check it.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file: file header, info header of the given size, extra bytes (masks), colour table
// (0x00RRGGBB entries, 4 bytes each or 3 for the 12-byte header), pixel bytes.
struct Bmp {
  uint32_t headerSize = 40;
  // A negative height marks rows stored top first. It goes into the header as its two's complement
  // bits.
  int32_t width = 3, height = 2;
  uint16_t bpp = 8;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  std::vector<uint32_t> headerMasks;  // R, G, B (, A) inside a 52+ byte header
  Bytes extra;                        // bytes after the header (masks of BI_BITFIELDS)
  std::vector<uint32_t> colours;
  Bytes pixels;

  Bytes Build() const {
    size_t entry = headerSize == 12 ? 3 : 4;
    // With the six-colour palette this is 14 + 40 + 6 * 4 = 78; with the 12-byte header it is 14 +
    // 12 + 6 * 3 = 44.
    size_t off = 14 + headerSize + extra.size() + colours.size() * entry;
    // Filled with zeros, so header fields that are not written below, and the fourth byte of a
    // colour entry, read as 0.
    Bytes b(off, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, uint32_t(off + pixels.size()));
    Put32(b, 10, uint32_t(off));
    Put32(b, 14, headerSize);
    if (headerSize == 12) {
      // The 12-byte header has 16-bit sizes and no room for compression or clrUsed, so those two
      // members have no effect with it.
      Put16(b, 18, uint32_t(width));
      Put16(b, 20, uint32_t(height));
      Put16(b, 22, 1);
      Put16(b, 24, bpp);
    } else {
      Put32(b, 18, uint32_t(width));
      Put32(b, 22, uint32_t(height));
      Put16(b, 26, 1);
      Put16(b, 28, bpp);
      Put32(b, 30, compression);
      Put32(b, 46, clrUsed);
      // Offset 54 is 14 + 40, inside the larger headers only. With a 40-byte header these writes
      // would land on the bytes that follow it.
      for (size_t i = 0; i < headerMasks.size(); ++i) Put32(b, 54 + 4 * i, headerMasks[i]);
    }
    size_t at = 14 + headerSize;
    for (uint8_t e : extra) b[at++] = e;
    for (uint32_t c : colours) {
      b[at] = uint8_t(c), b[at + 1] = uint8_t(c >> 8), b[at + 2] = uint8_t(c >> 16);
      at += entry;
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  }
};

Bytes Le32s(std::initializer_list<uint32_t> v) {
  Bytes b;
  for (uint32_t x : v)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(x >> (8 * i)));
  return b;
}

// The 3 x 2 test picture, top row red green blue, bottom row white black grey.
const std::vector<uint32_t> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
// The palette has no alpha, the decoded pixels are opaque: entry 0xFF0000 comes out as 0xFFFF0000.
const std::vector<uint32_t> kPicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

struct Case {
  const char* label;
  Bmp bmp;
  std::vector<uint32_t> expect;  // top-down
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  Bmp b8;
  b8.colours = kPalette;
  // Bottom row first: indices 1, 0, 5 are white, black, grey, then 2, 3, 4 are red, green, blue.
  // Each row of three bytes is padded to four.
  b8.pixels = {1, 0, 5, 0, 2, 3, 4, 0};
  c.push_back({"Indexed8", b8, kPicture});

  Bmp core = b8;
  core.headerSize = 12;
  c.push_back({"CoreHeader8", core, kPicture});

  Bmp few = b8;
  few.clrUsed = 6;  // a short table; indices past it are black
  few.pixels = {1, 0, 9, 0, 2, 3, 4, 0};
  c.push_back({"ShortColourTable", few, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF000000}});

  Bmp b4 = b8;
  b4.bpp = 4;
  // Two pixels per byte, the left one in the high half: 0x10, 0x50 reads as 1, 0, 5 and an unused
  // half.
  b4.pixels = {0x10, 0x50, 0, 0, 0x23, 0x40, 0, 0};
  c.push_back({"Indexed4", b4, kPicture});

  Bmp b1;
  b1.width = 10, b1.height = 1, b1.bpp = 1;
  b1.colours = {0x000000, 0x00FF00};
  // The highest bit is the leftmost pixel. Ten pixels take two bytes, padded to four.
  b1.pixels = {0b10110000, 0b01000000, 0, 0};
  std::vector<uint32_t> e1;
  for (int bit : {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}) e1.push_back(bit ? 0xFF00FF00 : 0xFF000000);
  c.push_back({"Indexed1", b1, e1});

  Bmp b24;
  b24.bpp = 24;
  // Samples are stored blue, green, red. Nine bytes per row are padded to twelve.
  b24.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
  c.push_back({"Rgb24BottomUp", b24, kPicture});

  Bmp td = b24;
  td.height = -2;  // the same rows, top row first
  td.pixels = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
  c.push_back({"Rgb24TopDown", td, kPicture});

  Bmp b32;
  b32.bpp = 32;
  b32.pixels = Le32s({0xAAFFFFFF, 0x55000000, 0x00808080, 0x12FF0000, 0x0000FF00, 0xFF0000FF});
  c.push_back({"Rgb32IgnoresTheFourthByte", b32, kPicture});

  // Grey cannot be stored exactly in five bits: 16 of 31 scales to 132, which is 0x84.
  const std::vector<uint32_t> grey555 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848484};
  Bmp b555;
  b555.bpp = 16;
  b555.pixels = {0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0};
  c.push_back({"Rgb555", b555, grey555});

  // Green has six bits here, so 32 of 63 scales to 130 = 0x82, while red and blue stay at 0x84.
  const std::vector<uint32_t> grey565 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284};
  Bmp b565;
  b565.bpp = 16;
  b565.compression = 3;
  b565.extra = Le32s({0xF800, 0x07E0, 0x001F});
  b565.pixels = {0xFF, 0xFF, 0, 0, 0x10, 0x84, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
  c.push_back({"BitFields565", b565, grey565});

  Bmp v4 = b565;
  v4.headerSize = 108;
  // The masks now sit inside the header, so the copies after it have to go.
  v4.extra.clear();
  v4.headerMasks = {0xF800, 0x07E0, 0x001F, 0};
  c.push_back({"V4Header565", v4, grey565});

  Bmp v5;
  v5.headerSize = 124;
  v5.bpp = 32;
  v5.compression = 3;
  v5.headerMasks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  // Alpha is the low byte and varies from 0x00 to 0x33, yet the expected pixels are all opaque.
  v5.pixels = Le32s({0xFFFFFF00, 0x00000000, 0x80808000, 0xFF000011, 0x00FF0022, 0x0000FF33});
  c.push_back({"V5HeaderBitFields32", v5, kPicture});

  Bmp rle8 = b8;
  rle8.compression = 1;
  // 0, 3 starts three literal indices, padded to an even count; 0, 0 ends the row; then come three
  // runs of one pixel, and 0, 1 ends the picture.
  rle8.pixels = {0, 3, 1, 0, 5, 0, 0, 0, 1, 2, 1, 3, 1, 4, 0, 1};
  c.push_back({"Rle8AbsoluteAndRuns", rle8, kPicture});

  Bmp delta = b8;
  delta.compression = 1;
  // 0, 2, 2, 0 moves two pixels right and no rows up, so only the last pixel of the top row is
  // drawn, with colour 4.
  delta.pixels = {3, 5, 0, 0, 0, 2, 2, 0, 1, 4, 0, 1};  // skipped pixels take colour 0
  c.push_back({"Rle8Delta", delta, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF808080, 0xFF808080, 0xFF808080}});

  Bmp clip = b8;
  clip.compression = 1;
  // All five literals and their padding byte must be consumed though only three fit the row;
  // otherwise the codes after them would be read from the wrong place.
  clip.pixels = {9, 1, 0, 0, 0, 5, 2, 3, 4, 0, 0, 0, 0, 1};  // runs past the row are clipped
  c.push_back({"Rle8ClipsRunsAtTheRow", clip,
               {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}});

  Bmp rle4 = b4;
  rle4.compression = 2;
  // A run alternates the two halves of its byte: 2, 0x23 gives colours 2 and 3.
  rle4.pixels = {0, 3, 0x10, 0x50, 0, 0, 2, 0x23, 1, 0x40, 0, 1};
  c.push_back({"Rle4", rle4, kPicture});
  return c;
}

TEST(BmpDecoder, DecodesEveryLayout) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    Bytes file = c.bmp.Build();
    DecodedImage img = DecodeBmp(file.data(), file.size());
    ASSERT_EQ(img.width, c.bmp.width);
    ASSERT_EQ(img.height, std::abs(c.bmp.height));
    // Has to stop the test, because the loop below indexes img.pixels by the expected size.
    ASSERT_EQ(img.pixels.size(), c.expect.size());
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(img.pixels[i], c.expect[i]) << "pixel " << i;
  }
}

struct Damage {
  const char* label;
  Bytes file;
  int32_t error;
  const char* says;  // part of the error text
};

std::vector<Damage> Damages() {
  std::vector<Damage> d;
  Bmp ok;
  ok.colours = kPalette;
  ok.pixels = {1, 0, 5, 0, 2, 3, 4, 0};
  const Bytes good = ok.Build();
  // Changes the description before building, so offsets and file size still agree with the
  // contents.
  auto with = [&](auto change) {
    Bmp b = ok;
    change(b);
    return b.Build();
  };
  // Overwrites four bytes of the finished file, so that one field contradicts the rest.
  auto patched = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put32(b, at, v);
    return b;
  };
  // An empty vector may hand over a null pointer, so the size has to be checked before the first
  // byte is read.
  d.push_back({"Empty", {}, 481, "signature"});
  d.push_back({"NotBmp", {'G', 'I', 'F', '8', '9', 'a'}, 481, "signature"});
  d.push_back({"HeaderCut", Bytes(good.begin(), good.begin() + 30), 481, "truncated"});
  d.push_back({"UnknownHeaderSize", patched(14, 20), 481, "header size"});
  d.push_back({"ZeroWidth", with([](Bmp& b) { b.width = 0; }), 481, "size"});
  d.push_back({"ZeroHeight", with([](Bmp& b) { b.height = 0; }), 481, "size"});
  d.push_back({"BitCount7", with([](Bmp& b) { b.bpp = 7; }), 481, "bit count"});
  d.push_back({"JpegInside", with([](Bmp& b) { b.compression = 4; }), 481, "compression"});
  d.push_back({"Rle8With24Bits", with([](Bmp& b) { b.compression = 1, b.bpp = 24; }), 481, "run-length"});
  // Only 64 bytes remain while the header puts the pixels at 78, so the offset is refused before
  // the colour table matters.
  d.push_back({"FileCutInTheColourTable", Bytes(good.begin(), good.begin() + 14 + 40 + 10), 481, "offset"});
  // With an offset of 0 the same cut gets past the offset check and fails at the table, where ten
  // bytes hold only two and a half entries.
  Bytes noOffset = patched(10, 0);
  noOffset.resize(14 + 40 + 10);
  d.push_back({"ColourTableCut", noOffset, 481, "colour table"});
  d.push_back({"PixelOffsetPastTheEnd", patched(10, 5000), 481, "offset"});
  d.push_back({"PixelOffsetInsideTheHeader", patched(10, 20), 481, "offset"});
  d.push_back({"PixelsCut", Bytes(good.begin(), good.end() - 4), 481, "truncated"});
  d.push_back({"RleWithoutTheLastRows",
               with([](Bmp& b) { b.compression = 1, b.height = 4, b.pixels = {3, 1, 0, 0}; }), 481, "truncated"});
  d.push_back({"RleLiteralPastTheEnd", with([](Bmp& b) { b.compression = 1, b.pixels = {0, 9, 1, 2}; }), 481,
               "truncated"});
  d.push_back({"RleDeltaCut", with([](Bmp& b) { b.compression = 1, b.pixels = {0, 2, 1}; }), 481, "truncated"});
  d.push_back({"AbsurdWidth", with([](Bmp& b) { b.width = 20000, b.height = 20000; }), 7, "too large"});
  // 16384 x 16385 is one row more than 2^28 pixels. The next two rows use exactly 2^28, which
  // passes the size limit and fails for lack of data instead.
  d.push_back({"AbsurdRleArea", with([](Bmp& b) { b.compression = 1, b.width = 16384, b.height = 16385; }), 7,
               "too large"});
  // An end-of-bitmap code (or a delta) right away would leave a huge picture bare: the data
  // must hold one two-byte run per 255 pixels.
  d.push_back({"RleEndsAtOnceInAHugePicture",
               with([](Bmp& b) { b.compression = 1, b.width = b.height = 16384, b.pixels = {0, 1}; }), 481,
               "cannot hold"});
  d.push_back({"Rle4DeltasAcrossAHugePicture", with([](Bmp& b) {
                 b.compression = 2, b.bpp = 4, b.width = b.height = 16384;
                 b.pixels.clear();
                 // 70 moves of 255 rows would pass the top of the picture in 280 bytes, while 2^28
                 // pixels need about 2.1 million bytes of runs.
                 for (int i = 0; i < 70; ++i) b.pixels.insert(b.pixels.end(), {0, 2, 255, 255});
               }),
               481, "cannot hold"});
  // Its positive counterpart, 2147483648, does not fit in 32 bits, so it cannot simply be negated.
  d.push_back({"MostNegativeHeight", with([](Bmp& b) { b.height = INT32_MIN; }), 7, "too large"});
  return d;
}

TEST(BmpDecoder, RefusesDamagedFilesWithAClearError) {
  for (const Damage& c : Damages()) {
    SCOPED_TRACE(c.label);
    try {
      DecodeBmp(c.file.data(), c.file.size());
      // Reached only when nothing was thrown. It records the failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "decoded";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.Number(), c.error);
      EXPECT_NE(e.Description().find(c.says), std::string::npos) << e.Description();
    }
  }
}

TEST(BmpDecoder, RleWithoutEndMarkAfterTheLastRowIsAccepted) {
  Bmp b;
  b.colours = kPalette;
  b.compression = 1;
  // Rows fill from the bottom: 3, 1 makes the lower row white and 3, 2 the upper one red. Unlike
  // RleWithoutTheLastRows, no row is missing when the data ends.
  b.pixels = {3, 1, 0, 0, 3, 2};  // both rows, no end-of-bitmap code
  Bytes file = b.Build();
  DecodedImage img = DecodeBmp(file.data(), file.size());
  EXPECT_EQ(img.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.At(2, 1), 0xFFFFFFFFu);
}

}  // namespace
