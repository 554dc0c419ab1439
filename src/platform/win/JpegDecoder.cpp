#include "platform/win/JpegDecoder.hpp"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/runtime/Error.hpp"

namespace korva::win {

namespace {

constexpr const char* kFmt = "JPEG";
// Progressive files can carry any number of scans; a picture needs far fewer.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
  int errorKind;  // 0 none, 1 libjpeg error, 2 too many scans
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  if (e->errorKind == 0) e->errorKind = 1;
  std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0) {
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
    ++cinfo->err->num_warnings;
  }
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      reinterpret_cast<ErrorManager*>(cinfo->err)->errorKind = 2;
      std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
  }
}

struct Decompressor {
  jpeg_decompress_struct cinfo;
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// Everything that may longjmp runs here, with no object that needs a destructor between the
// setjmp and the libjpeg calls. Returns 0 on success, else the error kind.
int Run(Decompressor& dec, ErrorManager& em, const uint8_t* data, size_t size, std::vector<uint8_t>& out,
        int& width, int& height, int& channels, bool& sizeRefused) {
  jpeg_decompress_struct& cinfo = dec.cinfo;
  jpeg_progress_mgr progress{};
  if (setjmp(em.jump)) return em.errorKind;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  const DecodeLimits& l = TheDecodeLimits();
  int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w <= 0 || h <= 0 || w > l.maxSide || h > l.maxSide || w * h > l.maxPixels) {
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    sizeRefused = true;
    return 0;
  }
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_RGB; break;
  }
  jpeg_start_decompress(&cinfo);
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  channels = cinfo.output_components;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * width * channels;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return 0;
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

DecodedImage DecodeJpeg(const uint8_t* data, size_t size) {
  if (!LooksLikeJpeg(data, size)) InvalidPicture(kFmt, "no JPEG signature");
  ErrorManager em{};
  Decompressor dec{};
  dec.cinfo.err = jpeg_std_error(&em.pub);
  em.pub.error_exit = OnError;
  em.pub.emit_message = OnMessage;
  jpeg_create_decompress(&dec.cinfo);
  std::vector<uint8_t> samples;
  int width = 0, height = 0, channels = 0;
  bool sizeRefused = false;
  int kind = 0;
  try {
    kind = Run(dec, em, data, size, samples, width, height, channels, sizeRefused);
  } catch (const std::bad_alloc&) {
    dec.cinfo.progress = nullptr;
    rt::Raise(rt::errOutOfMemory);
  }
  dec.cinfo.progress = nullptr;
  if (kind == 2) InvalidPicture(kFmt, "too many scans");
  if (kind != 0) InvalidPicture(kFmt, em.message);
  if (sizeRefused) CheckDecodeSize(width, height, kFmt);
  if (em.truncated) InvalidPicture(kFmt, "data truncated");
  DecodedImage img;
  AllocateDecoded(img, width, height);
  const uint8_t* s = samples.data();
  for (size_t i = 0, n = img.pixels.size(); i < n; ++i, s += channels) {
    uint32_t r, g, b;
    if (channels == 1) {
      r = g = b = s[0];
    } else if (channels == 4) {
      // Adobe writes CMYK inverted: each stored value is the amount of light.
      uint32_t k = s[3];
      r = (s[0] * k + 127) / 255;
      g = (s[1] * k + 127) / 255;
      b = (s[2] * k + 127) / 255;
    } else {
      r = s[0], g = s[1], b = s[2];
    }
    img.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  return img;
}

}  // namespace korva::win
