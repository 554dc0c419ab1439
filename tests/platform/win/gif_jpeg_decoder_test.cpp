#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/runtime/Error.hpp"
#include "platform/win/GifDecoder.hpp"
#include "platform/win/JpegDecoder.hpp"

using namespace korva;
using namespace korva::win;

namespace {

using Bytes = std::vector<uint8_t>;

void ExpectError(const Bytes& file, DecodedImage (*decode)(const uint8_t*, size_t), int32_t number,
                 const char* says) {
  SCOPED_TRACE(says);
  try {
    decode(file.data(), file.size());
    ADD_FAILURE() << "decoded";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.Number(), number) << e.Description();
    EXPECT_NE(e.Description().find(says), std::string::npos) << e.Description();
  }
}

// --- GIF -------------------------------------------------------------------------------

int ToBytes(GifFileType* g, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(g->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

uint32_t Colour(int i) { return 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 5); }

struct GifSpec {
  int screenW = 5, screenH = 12, left = 1, top = 1, w = 3, h = 10;
  bool interlace = true;
  int transparent = 2;
};

// Frame row y has colour index y; the background is index 15.
Bytes MakeGif(const GifSpec& s) {
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, ToBytes, &err);
  GifColorType cols[16];
  for (int i = 0; i < 16; ++i) {
    uint32_t c = Colour(i);
    cols[i] = GifColorType{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  }
  ColorMapObject* map = GifMakeMapObject(16, cols);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, s.screenW, s.screenH, 4, 15, map);
  if (s.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = s.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(g, s.left, s.top, s.w, s.h, s.interlace, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(s.w));
  auto put = [&](int y) {
    std::fill(line.begin(), line.end(), GifPixelType(y));
    EGifPutLine(g, line.data(), s.w);
  };
  if (s.interlace) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < s.h; y += step[p]) put(y);
  } else {
    for (int y = 0; y < s.h; ++y) put(y);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

TEST(GifDecoder, PlacesTheInterlacedFirstFrameOnTheBackground) {
  for (bool interlace : {true, false}) {
    GifSpec s;
    s.interlace = interlace;
    Bytes file = MakeGif(s);
    DecodedImage img = DecodeGif(file.data(), file.size());
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 5; ++x) {
        bool inFrame = x >= 1 && x < 4 && y >= 1 && y < 11;
        // The transparent index (row 2 of the frame) keeps its colour: pictures are opaque.
        EXPECT_EQ(img.At(x, y), inFrame ? Colour(y - 1) : Colour(15)) << interlace << " " << x << "," << y;
      }
  }
}

TEST(GifDecoder, RefusesDamagedFiles) {
  const Bytes good = MakeGif(GifSpec{});
  ExpectError({}, DecodeGif, 481, "signature");
  ExpectError(Bytes(good.begin(), good.begin() + 6), DecodeGif, 481, "header");
  // Cut inside the compressed pixels: screen, colour table, control extension, descriptor,
  // code size, block length and two bytes of data.
  const size_t pixels = 13 + 48 + 8 + 10 + 2;
  ASSERT_EQ(good[13 + 48 + 8], ',');
  ExpectError(Bytes(good.begin(), good.begin() + pixels + 2), DecodeGif, 481, "image data");
  Bytes noImage(good.begin(), good.begin() + 13 + 48);  // header, screen and colour table
  noImage.push_back(';');
  ExpectError(noImage, DecodeGif, 481, "no image");
  // The same file without its (only) colour table.
  Bytes bare(good.begin(), good.begin() + 13);
  bare[10] &= 0x7F;
  bare.insert(bare.end(), good.begin() + 13 + 48, good.end());
  ExpectError(bare, DecodeGif, 481, "colour table");
  GifSpec huge;
  huge.screenW = huge.screenH = 60000;
  ExpectError(MakeGif(huge), DecodeGif, 7, "too large");
  GifSpec wide;  // a frame far beyond its screen
  wide.left = 65000;
  ExpectError(MakeGif(wide), DecodeGif, 7, "too large");
}

// A few bytes announcing the largest picture the limits allow: refused before the canvas is
// made, whether the frame or only the screen is huge.
TEST(GifDecoder, RefusesSizesTheDataCannotHold) {
  const Bytes good = MakeGif(GifSpec{});
  const size_t frame = 13 + 48 + 8;
  ASSERT_EQ(good[frame], ',');
  auto sized = [&](int screen, int frameSide) {
    Bytes b = good;
    b[6] = b[8] = uint8_t(screen), b[7] = b[9] = uint8_t(screen >> 8);
    b[frame + 1] = b[frame + 2] = b[frame + 3] = b[frame + 4] = 0;  // frame at 0, 0
    b[frame + 5] = b[frame + 7] = uint8_t(frameSide), b[frame + 6] = b[frame + 8] = uint8_t(frameSide >> 8);
    return b;
  };
  ExpectError(sized(16384, 16384), DecodeGif, 481, "cannot hold");
  ExpectError(sized(16384, 3), DecodeGif, 481, "cannot hold");
  // What the data can cover still decodes: the 3 x 10 frame on a 40 x 40 screen.
  GifSpec roomy;
  roomy.screenW = roomy.screenH = 40;
  const Bytes file = MakeGif(roomy);
  EXPECT_EQ(DecodeGif(file.data(), file.size()).width, 40);
}

// --- JPEG ------------------------------------------------------------------------------

// The file with its frame header (any SOFn) saying w x h.
Bytes WithJpegSize(Bytes f, int w, int h) {
  for (size_t i = 0; i + 9 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] >= 0xC0 && f[i + 1] <= 0xCF && f[i + 1] != 0xC4 && f[i + 1] != 0xC8 &&
        f[i + 1] != 0xCC) {
      f[i + 5] = uint8_t(h >> 8), f[i + 6] = uint8_t(h);
      f[i + 7] = uint8_t(w >> 8), f[i + 8] = uint8_t(w);
      break;
    }
  return f;
}

// A 16 x 8 picture of four 8 x 4 blocks: red, green / blue, white.
uint32_t Block(int x, int y) {
  static const uint32_t q[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return q[(y >= 4) * 2 + (x >= 8)];
}

Bytes MakeJpeg(J_COLOR_SPACE space, bool progressive, bool arithmetic = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  if (arithmetic) {  // and full-size colour: the densest coding and the most coefficients
    c.arith_code = TRUE;
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(16 * 4);
  while (c.next_scanline < 8) {
    for (int x = 0; x < 16; ++x) {
      uint32_t v = Block(x, static_cast<int>(c.next_scanline));
      uint8_t r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
      if (space == JCS_GRAYSCALE) {
        row[x] = g;
      } else if (space == JCS_CMYK) {  // stored as amounts of light, k full
        row[4 * x] = r, row[4 * x + 1] = g, row[4 * x + 2] = b, row[4 * x + 3] = 255;
      } else {
        row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

int MaxDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int s = 0; s < 24; s += 8) m = std::max(m, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return m;
}

TEST(JpegDecoder, DecodesBaselineProgressiveGrayAndCmyk) {
  struct Case {
    const char* label;
    J_COLOR_SPACE space;
    bool progressive;
  } cases[] = {{"Baseline", JCS_RGB, false},
               {"Progressive", JCS_RGB, true},
               {"Gray", JCS_GRAYSCALE, false},
               {"Cmyk", JCS_CMYK, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = MakeJpeg(c.space, c.progressive);
    DecodedImage img = DecodeJpeg(file.data(), file.size());
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 8);
    // Sample block centres (edges ring a little).
    for (auto [x, y] : {std::pair{3, 1}, {12, 2}, {3, 6}, {12, 6}}) {
      uint32_t want = Block(x, y);
      if (c.space == JCS_GRAYSCALE) want = (want >> 8 & 0xFF) * 0x010101u;
      EXPECT_LE(MaxDiff(img.At(x, y), want), 24) << x << "," << y << " " << std::hex << img.At(x, y);
      EXPECT_EQ(img.At(x, y) >> 24, 0xFFu);
    }
  }
}

TEST(JpegDecoder, RefusesDamagedFiles) {
  const Bytes good = MakeJpeg(JCS_RGB, false);
  ExpectError({}, DecodeJpeg, 481, "signature");
  ExpectError(Bytes(good.begin(), good.begin() + 3), DecodeJpeg, 481, "JPEG");
  // Cut inside the entropy-coded data of the first scan.
  auto cutInScan = [](const Bytes& f) {
    for (size_t i = 0; i + 1 < f.size(); ++i)
      if (f[i] == 0xFF && f[i + 1] == 0xDA) return Bytes(f.begin(), f.begin() + i + 16);
    return f;
  };
  ExpectError(cutInScan(good), DecodeJpeg, 481, "truncated");
  ExpectError(cutInScan(MakeJpeg(JCS_RGB, true)), DecodeJpeg, 481, "truncated");
  ExpectError(Bytes(good.begin(), good.begin() + good.size() / 2), DecodeJpeg, 481, "JPEG");
  Bytes garbage = {0xFF, 0xD8, 0xFF, 0x12, 0x34, 0x00, 0x01, 0x02};
  ExpectError(garbage, DecodeJpeg, 481, "JPEG");
  ExpectError(WithJpegSize(good, 60000, 60000), DecodeJpeg, 7, "too large");
}

// A few hundred bytes announcing the largest picture: Huffman-coded data too short for it is
// refused before libjpeg allocates; arithmetic coding, denser, meets libjpeg's memory bound.
TEST(JpegDecoder, RefusesSizesTheDataCannotHoldAndBoundsTheDecodersMemory) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    ExpectError(WithJpegSize(MakeJpeg(JCS_RGB, progressive), 16384, 16384), DecodeJpeg, 481, "cannot hold");
  }
  const DecodeLimits saved = TheDecodeLimits();
  TheDecodeLimits().maxPixels = 4096 * 4096;  // a 68 MB bound; the coefficients want 96 MB
  ExpectError(WithJpegSize(MakeJpeg(JCS_RGB, true, true), 4096, 4096), DecodeJpeg, 7, "Out of memory");
  TheDecodeLimits() = saved;
  // Sizes the data can hold decode as before, arithmetic coding too.
  const Bytes small = MakeJpeg(JCS_RGB, true, true);
  EXPECT_EQ(DecodeJpeg(small.data(), small.size()).width, 16);
}

}  // namespace
