/*
 * Decodes the first image of an in-memory GIF into 32-bit opaque pixels using giflib. The library
 * pulls its bytes through a callback that advances a shared read position, and that position later
 * tells how much data is left to justify the picture's size. Records are walked in file order
 * until an image descriptor appears; sizes and colour table are checked before any pixel memory is
 * allocated. Failures leave through InvalidPicture, and the file handle closes itself on the way
 * out.
 */
#include "platform/win/GifDecoder.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace korva::win {

namespace {

constexpr const char* kFmt = "GIF";
constexpr double kMaxLzwPixelsPerByte = 4096.0;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands out at most what is left and returns that count, so pos never passes size: asked for 10
// bytes with 3 left, it copies 3 and returns 3.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  if (n <= 0) return 0;
  size_t left = s->size - s->pos;
  size_t k = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  std::memcpy(out, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

struct Closer {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

[[noreturn]] void Fail(GifFileType* gif, const char* what) {
  const char* text = gif ? GifErrorString(gif->Error) : nullptr;
  InvalidPicture(kFmt, std::string(what) + (text ? std::string(": ") + text : std::string()));
}

}  // namespace

bool LooksLikeGif(const uint8_t* data, size_t size) {
  return size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

DecodedImage DecodeGif(const uint8_t* data, size_t size) {
  if (!LooksLikeGif(data, size)) InvalidPicture(kFmt, "no GIF signature");
  // Declared before the handle so that it is destroyed after it; giflib keeps a pointer to it as
  // UserData.
  Source src{data, size, 0};
  int err = 0;
  std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&src, ReadFromMemory, &err));
  if (!gif) {
    const char* text = GifErrorString(err);
    InvalidPicture(kFmt, std::string("header: ") + (text ? text : "unreadable"));
  }
  GifFileType* g = gif.get();
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) Fail(g, "record");
    if (type == TERMINATE_RECORD_TYPE) InvalidPicture(kFmt, "no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) == GIF_ERROR) Fail(g, "extension");
      // An extension's sub-blocks must be read to the end, where ext becomes null, before the next
      // record can be fetched. Their contents are dropped.
      while (ext != nullptr)
        if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) Fail(g, "extension");
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) InvalidPicture(kFmt, "unknown record");
    if (DGifGetImageDesc(g) == GIF_ERROR) Fail(g, "image descriptor");
    const GifImageDesc& desc = g->Image;
    int64_t fl = desc.Left, ft = desc.Top, fw = desc.Width, fh = desc.Height;
    CheckDecodeSize(fw, fh, kFmt);
    int64_t cw = g->SWidth, ch = g->SHeight;
    // A frame reaching past the logical screen widens it: screen width 100, left 60 and frame
    // width 80 give 140. The 64-bit sums cannot overflow.
    if (fl + fw > cw) cw = fl + fw;
    if (ft + fh > ch) ch = ft + fh;
    CheckDecodeSize(cw, ch, kFmt);
    // LZW makes at most 4096 pixels of one 12-bit code (fewer of a narrower one); the rest of
    // the file must be able to cover the frame and, since a first frame rarely leaves much
    // of the screen bare, the screen too.
    const size_t rest = size - src.pos;
    CheckDataHolds(fw, fh, rest, kMaxLzwPixelsPerByte, kFmt);
    CheckDataHolds(cw, ch, rest, kMaxLzwPixelsPerByte, kFmt);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : g->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) InvalidPicture(kFmt, "no colour table");
    uint32_t colours[256];
    // Filling all 256 entries first means a pixel byte beyond a short table reads opaque black
    // instead of uninitialised memory.
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u;
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
      colours[i] = 0xFF000000u | (static_cast<uint32_t>(map->Colors[i].Red) << 16) |
                   (static_cast<uint32_t>(map->Colors[i].Green) << 8) | map->Colors[i].Blue;
    uint32_t background = 0xFF000000u;
    const ColorMapObject* gmap = g->SColorMap;
    // The background index refers to the global table even when the frame has its own; without a
    // usable entry the screen stays black.
    if (gmap && gmap->Colors && g->SBackGroundColor >= 0 && g->SBackGroundColor < gmap->ColorCount) {
      const GifColorType& c = gmap->Colors[g->SBackGroundColor];
      background = 0xFF000000u | (static_cast<uint32_t>(c.Red) << 16) | (static_cast<uint32_t>(c.Green) << 8) | c.Blue;
    }
    DecodedImage img;
    AllocateDecoded(img, static_cast<int32_t>(cw), static_cast<int32_t>(ch));
    std::fill(img.pixels.begin(), img.pixels.end(), background);
    std::vector<GifPixelType> line(static_cast<size_t>(fw));
    // Lines come out of the LZW stream strictly in file order, so row only chooses the destination
    // and the order of calls must match the file's.
    auto emit = [&](int64_t row) {
      if (DGifGetLine(g, line.data(), static_cast<int>(fw)) == GIF_ERROR) Fail(g, "image data");
      uint32_t* out = img.pixels.data() + static_cast<size_t>(ft + row) * static_cast<size_t>(cw) + fl;
      for (int64_t i = 0; i < fw; ++i) out[i] = colours[line[static_cast<size_t>(i)]];
    };
    if (desc.Interlace) {
      // Four passes cover every row once; a frame 10 rows high arrives as 0, 8, 4, 2, 6, 1, 3, 5,
      // 7, 9.
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int64_t row = start[pass]; row < fh; row += step[pass]) emit(row);
    } else {
      for (int64_t row = 0; row < fh; ++row) emit(row);
    }
    return img;
  }
}

}  // namespace korva::win
