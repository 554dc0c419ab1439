/*
 * Turns BMP bytes into opaque 32-bit pixels, top row first. DecodeBmp reads the headers, settles
 * where the colour table and pixels lie, and checks each range against the file size before
 * reading it. Run-length pictures are expanded into a buffer of colour indices and then mapped
 * through the table; other pictures are read row by row, with Channel scaling the 16- and 32-bit
 * colours. Both paths place rows through outRow, which handles the row order.
 */
#include "platform/win/BmpDecoder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace korva::win {

namespace {

constexpr const char* kFmt = "BMP";

// Built byte by byte, so neither host byte order nor alignment matters. The caller must have
// checked that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t maxv = 0;
  // The mask 0xF800 gives shift 11 and maxv 31. An empty mask leaves maxv at 0, which Get tests
  // before dividing.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      maxv = m >> shift;
    }
  }
  uint32_t Get(uint32_t px) const {
    if (!maxv) return 0;
    // Rounds to nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132. The product needs 64
    // bits because a mask may cover all 32 bits of the pixel.
    uint64_t v = (px & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + maxv / 2) / maxv);
  }
};

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

DecodedImage DecodeBmp(const uint8_t* d, size_t size) {
  if (!LooksLikeBmp(d, size)) InvalidPicture(kFmt, "no BMP signature");
  // 18 bytes cover both the pixel offset at 10 and the header size at 14 read next.
  if (size < 18) InvalidPicture(kFmt, "file header truncated");
  const uint32_t offBits = U32(d + 10);
  const uint32_t infoSize = U32(d + 14);

  // Kept in 64 bits so that a height of -2147483648 can be negated below.
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = 0, clrUsed = 0;
  size_t entrySize = 4;
  uint32_t masks[3] = {0, 0, 0};
  size_t tableStart = 0;
  // This short header has unsigned 16-bit sizes, three-byte colour entries and no compression
  // field, so its rows run bottom-up.
  if (infoSize == 12) {
    if (size < 14 + 12) InvalidPicture(kFmt, "info header truncated");
    width = U16(d + 18);
    height = U16(d + 20);
    bpp = U16(d + 24);
    entrySize = 3;
    tableStart = 14 + 12;
  } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
    if (size < 14 + static_cast<size_t>(infoSize)) InvalidPicture(kFmt, "info header truncated");
    width = static_cast<int32_t>(U32(d + 18));
    height = static_cast<int32_t>(U32(d + 22));
    bpp = U16(d + 28);
    compression = U32(d + 30);
    clrUsed = U32(d + 46);
    tableStart = 14 + infoSize;
    if (compression == 3 || compression == 6) {
      // The masks start at byte 54 in either layout. After a 40-byte header they are extra data
      // that pushes the colour table back by 12 or 16 bytes; longer headers already contain them.
      // Only red, green and blue are read.
      size_t at = 54;
      if (infoSize == 40) {
        size_t n = compression == 6 ? 16 : 12;
        if (size < 54 + n) InvalidPicture(kFmt, "bit-field masks truncated");
        tableStart += n;
      }
      for (int i = 0; i < 3; ++i) masks[i] = U32(d + at + 4 * i);
    }
  } else {
    InvalidPicture(kFmt, "unsupported info header size " + std::to_string(infoSize));
  }

  bool topDown = height < 0;
  if (topDown) height = -height;
  switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: InvalidPicture(kFmt, "unsupported bit count " + std::to_string(bpp));
  }
  bool rle = false;
  switch (compression) {
    case 0: break;
    case 1:
    case 2:
      if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4))
        InvalidPicture(kFmt, "run-length coding does not match the bit count");
      rle = true;
      break;
    case 3:
    case 6:
      if (bpp != 16 && bpp != 32) InvalidPicture(kFmt, "bit fields need 16 or 32 bits");
      break;
    default: InvalidPicture(kFmt, "unsupported compression " + std::to_string(compression));
  }
  // Must come before the narrowing to int32_t, which cannot hold a height of 2147483648.
  CheckDecodeSize(width, height, kFmt);
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);

  size_t pixelsAt = offBits;
  // An offset of 0 means none was given and is worked out after the table. The lower bound also
  // keeps pixelsAt - tableStart from wrapping when the colours are counted.
  if (pixelsAt != 0 && (pixelsAt < tableStart || pixelsAt > size))
    InvalidPicture(kFmt, "pixel data offset outside the file");
  std::array<uint32_t, 256> colours;
  // Indices beyond a short table come out as opaque black. With 256 entries, no 8-bit index can
  // leave the array.
  colours.fill(0xFF000000u);
  uint32_t nColours = 0;
  if (bpp <= 8) {
    nColours = 1u << bpp;
    // The count is capped by the bit count and then by the room before the pixels: with the table
    // at 54 and pixels at 118, four-byte entries leave 16 colours even if the header says 256.
    if (clrUsed != 0 && clrUsed < nColours) nColours = clrUsed;
    // Writers that give the pixel offset may keep the table shorter than its count says.
    if (pixelsAt != 0) nColours = std::min<uint32_t>(nColours, static_cast<uint32_t>((pixelsAt - tableStart) / entrySize));
    if (tableStart + static_cast<size_t>(nColours) * entrySize > size) InvalidPicture(kFmt, "colour table truncated");
    for (uint32_t i = 0; i < nColours; ++i) {
      const uint8_t* q = d + tableStart + i * entrySize;
      // Table entries are stored blue, green, red.
      colours[i] = 0xFF000000u | (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
    }
  }
  if (pixelsAt == 0) pixelsAt = tableStart + static_cast<size_t>(nColours) * entrySize;
  if (pixelsAt > size) InvalidPicture(kFmt, "pixel data offset outside the file");
  const uint8_t* px = d + pixelsAt;
  const size_t avail = size - pixelsAt;

  // A run-length pair (two bytes) makes at most 255 pixels. Pictures left mostly bare by
  // delta and end codes are refused too: that is how a few bytes would claim gigabytes.
  if (rle) CheckDataHolds(w, h, avail, 255.0 / 2.0, kFmt);

  DecodedImage img;
  AllocateDecoded(img, w, h);
  // For a bottom-up picture of 3 rows, file row 0 lands in output row 2.
  auto outRow = [&](int64_t fileRow) -> uint32_t* {
    int64_t y = topDown ? fileRow : h - 1 - fileRow;
    return img.pixels.data() + static_cast<size_t>(y) * w;
  };

  if (rle) {
    // Held in file row order. Pixels that the codes skip keep index 0 and so take the first
    // colour.
    std::vector<uint8_t> idx;
    try {
      idx.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
      rt::Raise(rt::errOutOfMemory);
    }
    // Runs and deltas may carry the position past the picture's edge; such pixels are dropped
    // instead of written.
    auto put = [&](int64_t x, int64_t y, uint8_t v) {
      if (x >= 0 && x < w && y >= 0 && y < h) idx[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = v;
    };
    const bool four = compression == 2;
    size_t p = 0;
    int64_t x = 0, y = 0;
    bool ended = false;
    while (!ended) {
      if (p + 2 > avail) {
        // Data that stops without an end code is accepted once the last row has been reached.
        if (y >= h - 1) break;
        InvalidPicture(kFmt, "run-length data truncated");
      }
      uint8_t a = px[p], b = px[p + 1];
      p += 2;
      if (a > 0) {
        // In RLE4 the two halves of b alternate: a count of 5 with 0x12 gives 1, 2, 1, 2, 1.
        for (int i = 0; i < a; ++i)
          put(x + i, y, four ? static_cast<uint8_t>((i & 1) ? (b & 0xF) : (b >> 4)) : b);
        x += a;
        continue;
      }
      switch (b) {
        case 0:
          x = 0;
          ++y;
          break;
        case 1: ended = true; break;
        case 2:
          if (p + 2 > avail) InvalidPicture(kFmt, "run-length delta truncated");
          x += px[p];
          y += px[p + 1];
          p += 2;
          break;
        default: {
          // Literal data is padded to an even length: 5 RLE4 pixels take 3 bytes and occupy 4.
          size_t bytes = four ? (b + 1u) / 2 : b;
          size_t padded = (bytes + 1) & ~size_t(1);
          if (p + bytes > avail) InvalidPicture(kFmt, "run-length literal truncated");
          for (int i = 0; i < b; ++i) {
            uint8_t v = four ? static_cast<uint8_t>((i & 1) ? (px[p + i / 2] & 0xF) : (px[p + i / 2] >> 4)) : px[p + i];
            put(x + i, y, v);
          }
          x += b;
          // The padding byte may be absent at the end of the data; the min keeps p from passing
          // avail.
          p += std::min(padded, avail - p);
          break;
        }
      }
    }
    for (int32_t fy = 0; fy < h; ++fy) {
      uint32_t* out = outRow(fy);
      const uint8_t* in = idx.data() + static_cast<size_t>(fy) * w;
      for (int32_t i = 0; i < w; ++i) out[i] = colours[in[i]];
    }
    return img;
  }

  // Rows are padded to four bytes, but the last may lack its padding. Three 24-bit pixels make a
  // 9-byte row with stride 12, so two rows need 21 bytes.
  const int64_t stride = ((width * bpp + 31) / 32) * 4;
  const int64_t lastRow = (width * bpp + 7) / 8;
  if (stride * (height - 1) + lastRow > static_cast<int64_t>(avail)) InvalidPicture(kFmt, "pixel data truncated");

  Channel cr, cg, cb;
  if (bpp == 16 || bpp == 32) {
    if (compression == 3 || compression == 6) {
      cr = Channel(masks[0]), cg = Channel(masks[1]), cb = Channel(masks[2]);
    } else if (bpp == 16) {
      // Without masks, 16-bit pixels are 5-5-5 and the top bit is ignored.
      cr = Channel(0x7C00), cg = Channel(0x03E0), cb = Channel(0x001F);
    } else {
      cr = Channel(0xFF0000), cg = Channel(0xFF00), cb = Channel(0xFF);
    }
  }
  for (int32_t fy = 0; fy < h; ++fy) {
    const uint8_t* in = px + fy * stride;
    uint32_t* out = outRow(fy);
    switch (bpp) {
      case 1:
        // The leftmost pixel is the highest bit of its byte; in the 4-bit case it is the high
        // half.
        for (int32_t i = 0; i < w; ++i) out[i] = colours[(in[i >> 3] >> (7 - (i & 7))) & 1];
        break;
      case 4:
        for (int32_t i = 0; i < w; ++i) out[i] = colours[(in[i >> 1] >> ((i & 1) ? 0 : 4)) & 0xF];
        break;
      case 8:
        for (int32_t i = 0; i < w; ++i) out[i] = colours[in[i]];
        break;
      case 16:
        for (int32_t i = 0; i < w; ++i) {
          uint32_t v = U16(in + 2 * i);
          out[i] = 0xFF000000u | (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v);
        }
        break;
      case 24:
        for (int32_t i = 0; i < w; ++i)
          out[i] = 0xFF000000u | (static_cast<uint32_t>(in[3 * i + 2]) << 16) |
                   (static_cast<uint32_t>(in[3 * i + 1]) << 8) | in[3 * i];
        break;
      case 32:
        for (int32_t i = 0; i < w; ++i) {
          uint32_t v = U32(in + 4 * i);
          out[i] = 0xFF000000u | (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v);
        }
        break;
    }
  }
  return img;
}

}  // namespace korva::win
