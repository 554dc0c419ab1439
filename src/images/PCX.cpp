/*
 * Decodes PCX and TGA files into memory and hands the pixels to GDI. LoadPCX reads the header and
 * passes the file to the 8-bit or 24-bit reader, which opens it again, unpacks the runs, builds a
 * bitmap and wraps it in a Picture. TGA takes two steps: LoadTGA fills an ImageData record with
 * padded, top-down rows, and PaintImageToDC then draws that record. A file that cannot be opened
 * gives a null Picture or an untouched record, while bad sizes and short buffers raise runtime
 * errors. Sizes are checked against the decode limits before pixel buffers are allocated.
 */
#include "images/PCX.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/DecodedImage.hpp"

namespace korva::PCX {

using namespace korva::win;

// These four are kept per thread. LoadPCX256 leaves its header, colours and bitmap handle here and
// LoadTGA its file header, each overwritten by the next load on the same thread; PaintImageToDC
// uses BmiPaint as its working header.
thread_local BITMAPINFO256 Bmi256{};
thread_local HBITMAP LastBitmap256 = 0;
thread_local BITMAPINFO256 BmiPaint{};
thread_local TGAHeader LastTGAHeader{};

namespace {

// Largest buffer one file may make the readers allocate.
constexpr int64_t kMaxBufferBytes = int64_t(1) << 30;

// Opens a file read-only; false when it cannot be opened (missing, bad name, unreadable).
bool OpenFile(rt::BinaryFile& f, const std::string& name) {
  try {
    f.Open(name);
    return true;
  } catch (const rt::Error&) {
    return false;
  }
}

// Narrows to 16 bits and raises an overflow error instead of wrapping: 32767 passes, 32768 does
// not. It also serves as a bare check with the result dropped.
int16_t Int16(int64_t v) {
  if (v < INT16_MIN || v > INT16_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int16_t>(v);
}

// Xmax - Xmin + 1 in 16-bit arithmetic: each step overflows on its own.
int16_t Side(int16_t vmin, int16_t vmax) { return Int16(int64_t(Int16(int64_t(vmax) - vmin)) + 1); }

// The product is formed in 64 bits, so it cannot wrap for 16-bit sides. A picture of exactly
// maxPixels passes.
void CheckPixels(int64_t width, int64_t height) {
  if (width * height > TheDecodeLimits().maxPixels)
    rt::Raise(rt::errOutOfMemory, "Out of memory (the picture is too large)");
}

// Pixel buffers stay in proportion to the pictures the decode limits allow.
int64_t PixelBufferCap() { return std::min<int64_t>(kMaxBufferBytes, 4 * TheDecodeLimits().maxPixels + 4096); }

// A buffer of n bytes, all 0: n < 1 is a subscript error, more than can be had error 7.
std::vector<uint8_t> Buffer(int64_t n, int64_t cap = kMaxBufferBytes) {
  if (n < 1) rt::Raise(rt::errSubscript);
  if (n > cap) rt::Raise(rt::errOutOfMemory, "Out of memory (the picture is too large)");
  // A failed allocation is turned into the runtime's own error, so callers have one error type to
  // handle.
  try {
    return std::vector<uint8_t>(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    rt::Raise(rt::errOutOfMemory);
  }
}

// Bounds-checked element of a reader buffer.
template <class V>
auto& At(V& v, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(v.size())) rt::Raise(rt::errSubscript);
  return v[static_cast<size_t>(i)];
}

// Everything after the 128-byte header: file length - 127 bytes, the last one past the end.
std::vector<uint8_t> ReadBody(rt::BinaryFile& f) {
  // File positions count from 1, so the body starts at 129. A 1000-byte file gives a buffer of 873
  // bytes: 872 of data and one spare. A file of 127 bytes or fewer raises a subscript error in
  // Buffer.
  std::vector<uint8_t> in = Buffer(f.LOF() - 127);
  f.ReadBytesAt(129, in.data(), in.size());
  return in;
}

// Takes over both handles. On success the picture owns them, because ownership is requested with
// rt::True; on failure they are deleted here before the error is raised. Callers must not delete
// them in either case. hpal may be 0.
rt::Ref<Picture> PictureOf(HBITMAP hbm, HPALETTE hpal) {
  PICTDESC desc;
  desc.picType = PICTYPE_BITMAP;
  desc.hbitmap = hbm;
  desc.hpal = hpal;
  rt::Ref<Picture> pic;
  int32_t hr = OleCreatePictureIndirect(&desc, IID_IDispatch, rt::True, pic);
  if (hr != OLE_S_OK) {
    DeleteObject(hbm);
    if (hpal) DeleteObject(hpal);
    rt::RaisePlatform(hr);
  }
  return pic;
}

}  // namespace

rt::Ref<Picture> LoadPCX(const std::string& FileName) {
  PCXHeader hdr;
  {
    // The inner scope ends the life of this file object before the chosen reader opens the same
    // file again.
    rt::BinaryFile f;
    if (!OpenFile(f, FileName)) return nullptr;
    f.ReadBytesAt(1, &hdr, sizeof hdr);
  }
  if (hdr.BitsPerPixel != 8) {
    rt::MsgBox("Sorry, can't load that pcx file!", 0);
    return nullptr;
  }
  if (hdr.NPlanes == 1) return LoadPCX256(FileName);
  if (hdr.NPlanes == 3) return LoadPCX24(FileName);
  // Any other plane count gives a null picture without a message, unlike a wrong bit depth.
  return nullptr;
}

rt::Ref<Picture> LoadPCX24(const std::string& FileName) {
  rt::BinaryFile f;
  if (!OpenFile(f, FileName)) return nullptr;
  PCXHeader hdr;
  f.ReadBytesAt(1, &hdr, sizeof hdr);
  const int16_t width = Side(hdr.Xmin, hdr.Xmax);
  const int16_t height = Side(hdr.Ymin, hdr.Ymax);
  // Only the overflow check matters here. With 3 planes, 10922 bytes per line passes (32766) and
  // 10923 raises.
  Int16(int64_t(hdr.NPlanes) * hdr.BytesPerLine);
  const int64_t bpl = hdr.BytesPerLine;

  std::vector<uint8_t> in = ReadBody(f);
  f.Close();

  if (width < 1 || height < 1) rt::Raise(rt::errSubscript);
  CheckPixels(width, height);
  // The extra byte takes the spare zero that ReadBody leaves at the end of its buffer, which the
  // loop below decodes like any other byte.
  std::vector<uint8_t> dec = Buffer(bpl * 3 * height + 1, PixelBufferCap());
  size_t o = 0;
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    uint8_t v = in[i];
    // The top two bits mark a run: the low six give the count and the next byte the value, so C5
    // 07 writes five 7s. Runs may cross lines and planes here, and output beyond the buffer raises
    // a subscript error.
    if (v >= 0xC0) {
      uint8_t value = At(in, static_cast<int64_t>(i) + 1);
      for (int k = 0; k < (v & 0x3F); ++k) At(dec, static_cast<int64_t>(o++)) = value;
      i += 2;
    } else {
      At(dec, static_cast<int64_t>(o++)) = v;
      i += 1;
    }
  }

  const int16_t bpl2 = Int16(2 * bpl);
  std::vector<uint32_t> block;
  try {
    block.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    rt::Raise(rt::errOutOfMemory);
  }
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x) {
      // Each line holds a full row of red, then green, then blue. With bpl 4, the pixel x 2, y 1
      // has its red at 14, green at 18 and blue at 22.
      int64_t base = 3 * bpl * y + x;
      uint32_t r = At(dec, base), g = At(dec, base + bpl), b = At(dec, base + bpl2);
      block[static_cast<size_t>(width * y + x)] = (r << 16) | (g << 8) | b;
    }
  dec.clear();
  dec.shrink_to_fit();

  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = width;
  // A negative height marks the rows as top-down, the order in which they were decoded.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(0);
  HBITMAP hbm = CreateDIBitmap(screen, &bmi.bmiHeader, CBM_INIT, block.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (!hbm) rt::Raise(rt::errOutOfMemory, "Out of memory (no bitmap for the picture)");
  return PictureOf(hbm, 0);
}

rt::Ref<Picture> LoadPCX256(const std::string& FileName) {
  rt::BinaryFile f;
  if (!OpenFile(f, FileName)) return nullptr;
  PCXHeader hdr;
  f.ReadBytesAt(1, &hdr, sizeof hdr);
  std::vector<uint8_t> in = ReadBody(f);
  const int64_t lof = f.LOF();
  if (lof - 768 < 1) rt::Raise(63, "Bad record number");
  // The palette is the last 768 bytes, with the marker 12 just before it. In a 1000-byte file the
  // marker is at position 232 and the colours run from 233 to 1000.
  if (f.ReadAt<uint8_t>(lof - 768) != 12) {
    f.Close();
    rt::MsgBox("The PCX that was passed didn't have a 256 colour palette! Can't read it!", 48);
    return nullptr;
  }
  uint8_t palette[768];
  f.ReadBytesAt(lof - 767, palette, sizeof palette);
  f.Close();

  const int16_t width = Side(hdr.Xmin, hdr.Xmax);
  const int16_t height = Side(hdr.Ymin, hdr.Ymax);
  const int64_t L = Int16(int64_t(hdr.NPlanes) * hdr.BytesPerLine);
  // DIB rows start on 4-byte boundaries, so L 5 gives R 8. Decoding fills L bytes of each row and
  // the rest stay 0.
  const int64_t R = (L + 3) & ~int64_t(3);
  if (L < 1 || height < 1) rt::Raise(rt::errSubscript);
  CheckPixels(L, height);
  std::vector<uint8_t> idx = Buffer(R * height, PixelBufferCap());

  int64_t p = 0;
  for (int64_t y = 0; y < height; ++y) {
    int64_t x = 0;
    while (x < L) {
      uint8_t v = At(in, p);
      if (v < 0xC0) {
        idx[static_cast<size_t>(y * R + x)] = v;
        ++x;
        ++p;
        continue;
      }
      int64_t count = v & 0x3F;
      // A run that passes the end of the line is first cut at the picture width. With width 5, L 6
      // and x 4, a run of 3 becomes 1.
      if (x + count > L) count = width - x;
      // A run never leaves its line, whatever the header says the width is.
      if (count > L - x) count = L - x;
      uint8_t value = At(in, p + 1);
      for (int64_t k = 0; k < count; ++k) idx[static_cast<size_t>(y * R + x + k)] = value;
      // A count of zero or less leaves x where it is, but p still moves on by two, so the loop
      // ends at the latest when At runs out of input.
      if (count > 0) x += count;
      p += 2;
    }
  }

  Bmi256 = BITMAPINFO256{};
  for (int k = 0; k < 256; ++k) {
    Bmi256.bmiColors[k].rgbRed = palette[3 * k];
    Bmi256.bmiColors[k].rgbGreen = palette[3 * k + 1];
    Bmi256.bmiColors[k].rgbBlue = palette[3 * k + 2];
  }
  Bmi256.bmiHeader.biSize = 40;
  // The bitmap is as wide as the stored line, so padding bytes in the file become columns of the
  // picture.
  Bmi256.bmiHeader.biWidth = static_cast<int32_t>(L);
  Bmi256.bmiHeader.biHeight = -height;
  Bmi256.bmiHeader.biPlanes = 1;
  Bmi256.bmiHeader.biBitCount = 8;

  HDC screen = GetDC(0);
  HBITMAP hbm = CreateDIBitmap(screen, &Bmi256.bmiHeader, CBM_INIT, idx.data(), Bmi256.Info(), DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (!hbm) rt::Raise(rt::errOutOfMemory, "Out of memory (no bitmap for the picture)");
  // Just a record of the handle: PictureOf passes ownership to the picture, so the bitmap must not
  // be deleted through this variable.
  LastBitmap256 = hbm;

  LOGPALETTE lp;
  lp.palVersion = 0x300;
  lp.palNumEntries = 256;
  for (int k = 0; k < 256; ++k)
    lp.palPalEntry[k] = PALETTEENTRY{palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], 0};
  HPALETTE hpal = CreatePalette(&lp);
  return PictureOf(hbm, hpal);
}

void LoadTGA(const std::string& FileName, ImageData& image) {
  rt::BinaryFile f;
  if (!OpenFile(f, FileName)) return;
  TGAHeader h;
  h.idLength = f.Read<uint8_t>();
  h.colorMapType = f.Read<uint8_t>();
  h.imageType = f.Read<uint8_t>();
  f.ReadBytes(h.colorMapSpec, sizeof h.colorMapSpec);
  h.xOrigin = f.Read<int16_t>();
  h.yOrigin = f.Read<int16_t>();
  h.width = f.Read<int16_t>();
  h.height = f.Read<int16_t>();
  h.pixelDepth = f.Read<uint8_t>();
  h.descriptor = f.Read<uint8_t>();
  LastTGAHeader = h;
  // Only uncompressed 24-bit true colour is read. Other kinds return with the record unchanged,
  // though LastTGAHeader already holds their header.
  if (h.pixelDepth != 24 || h.imageType != 2) return;

  image.BitCount = 24;
  image.Width = h.width;
  image.Height = h.height;
  image.Palette.Erase();
  const int64_t rowBytes = 3 * static_cast<int64_t>(image.Width);
  // File rows are packed and rows in memory are padded: width 5 gives 15 bytes in the file and 16
  // in the record.
  const int64_t rowLen = (rowBytes + 3) & ~int64_t(3);
  if (image.Width < 1 || image.Height < 1) rt::Raise(rt::errSubscript);
  CheckPixels(image.Width, image.Height);
  const int64_t total = rowLen * image.Height;
  if (total > INT32_MAX) rt::Raise(rt::errOutOfMemory);
  image.Bits.ReDim(1, static_cast<int32_t>(total));

  // The image ID and a colour map, when present, lie between the header and the pixels.
  int64_t pos = 19 + h.idLength;
  if (h.colorMapType != 0) {
    int64_t entries = h.colorMapSpec[2] | (h.colorMapSpec[3] << 8);
    // Entry sizes are rounded up to whole bytes, so 15 bits take 2. A map of 256 entries of 24
    // bits skips 768 bytes.
    pos += entries * ((h.colorMapSpec[4] + 7) / 8);
  }
  // Every file is taken as bottom row first (the descriptor's origin bits are not read).
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  f.Seek(pos);
  for (int64_t k = 0; k < image.Height; ++k) {
    f.ReadBytes(row.data(), row.size());
    // Bits counts from 1 and the first file row goes last. With height 3 and rowLen 16, the rows
    // land at 33, 17 and 1.
    std::memcpy(&image.Bits(static_cast<int32_t>(1 + (image.Height - 1 - k) * rowLen)), row.data(), row.size());
  }
}

void PaintImageToDC(HDC hdc, const ImageData& image) {
  BmiPaint.bmiHeader = BITMAPINFOHEADER{};
  BmiPaint.bmiHeader.biSize = 40;
  BmiPaint.bmiHeader.biWidth = image.Width;
  BmiPaint.bmiHeader.biHeight = -image.Height;
  BmiPaint.bmiHeader.biPlanes = 1;
  BmiPaint.bmiHeader.biBitCount = image.BitCount;
  BmiPaint.bmiHeader.biCompression = BI_RGB;
  if (image.BitCount == 8) {
    image.Palette.CheckRange(0, 255);
    for (int32_t k = 0; k < 256; ++k) {
      uint32_t c = static_cast<uint32_t>(image.Palette(k));
      BmiPaint.bmiColors[k] = RGBQUAD{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                      static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24)};
    }
  }
  const uint8_t* bits = &image.Bits(1);
  // StretchDIBits reads whole rows: the record must hold all of them.
  if (image.Width > 0 && image.Height != 0) {
    // Rounds the row up to whole 32-bit units: width 5 at 24 bits is 120 bits, which gives 16
    // bytes, matching the rows LoadTGA builds.
    int64_t rowLen = ((static_cast<int64_t>(image.Width) * image.BitCount + 31) / 32) * 4;
    int64_t rows = image.Height < 0 ? -static_cast<int64_t>(image.Height) : image.Height;
    if (rowLen * rows > image.Bits.Count()) rt::Raise(rt::errSubscript);
  }
  StretchDIBits(hdc, 0, 0, image.Width, image.Height, 0, 0, image.Width, image.Height, bits, BmiPaint.Info(),
                DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace korva::PCX
