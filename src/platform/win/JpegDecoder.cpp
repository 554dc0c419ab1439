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
  int errorKind;  // 0 none, 1 libjpeg error, 2 too many scans, 3 too little data, 4 memory bound
  size_t codedBytes;  // what follows the header (kind 3)
};

// Huffman coding spends at least one bit on every 8 x 8 block of the fullest component.
constexpr double kMaxHuffmanPixelsPerByte = 512.0;
// What libjpeg may hold: as much as the largest picture the limits let through, and a little
// for its tables. A progressive picture of the largest size with full-size colour needs more
// (six bytes of coefficients a pixel) and is refused with 7.
int64_t MemoryBound(const DecodeLimits& l) { return 4 * l.maxPixels + (int64_t(4) << 20); }

// The whole-picture coefficient buffer libjpeg makes for a file of several scans (progressive,
// or components in scans of their own); 0 for one interleaved scan, decoded row by row. The
// library's own max_memory_to_use is not honoured by every build, so the bound is checked here.
int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
  int64_t bytes = 0;
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    const jpeg_component_info& c = cinfo.comp_info[ci];
    const int64_t h = c.h_samp_factor > 0 ? c.h_samp_factor : 1, v = c.v_samp_factor > 0 ? c.v_samp_factor : 1;
    const int64_t across = (static_cast<int64_t>(c.width_in_blocks) + h - 1) / h * h;
    const int64_t down = (static_cast<int64_t>(c.height_in_blocks) + v - 1) / v * v;
    bytes += across * down * DCTSIZE2 * static_cast<int64_t>(sizeof(JCOEF));
  }
  return bytes;
}

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  const int code = cinfo->err->msg_code;
  if (e->errorKind == 0) e->errorKind = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? 4 : 1;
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
  if (CoefficientBytes(cinfo) > MemoryBound(l)) return 4;
  // Arithmetic coding can be denser still; the memory bound holds it.
  const size_t rest = cinfo.src->bytes_in_buffer;
  if (!cinfo.arith_code && static_cast<double>(w) * static_cast<double>(h) >
                               static_cast<double>(rest) * kMaxHuffmanPixelsPerByte) {
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    em.codedBytes = rest;
    return 3;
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
  dec.cinfo.mem->max_memory_to_use = static_cast<long>(MemoryBound(TheDecodeLimits()));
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
  if (kind == 4) rt::Raise(rt::errOutOfMemory, "Out of memory (JPEG picture needs more than the decoder may hold)");
  if (kind == 3) CheckDataHolds(width, height, em.codedBytes, kMaxHuffmanPixelsPerByte, kFmt);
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
