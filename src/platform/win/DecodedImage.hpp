#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::win {

/// A decoded picture: 0xAARRGGBB pixels, rows top-down, alpha 0xFF.
struct DecodedImage {
  /// The size in pixels and the pixels, row by row.
  ///@{
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  ///@}

  /// The pixel at (x, y); unchecked.
  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

/// What a picture file may ask for before it is refused with the out-of-memory error (7).
struct DecodeLimits {
  /// The longest side and the most pixels a picture may have.
  ///@{
  int32_t maxSide = 16384;
  int64_t maxPixels = int64_t(1) << 28;
  ///@}
};
/// The limits of the calling thread (fuzz targets lower them).
DecodeLimits& TheDecodeLimits();

/// Raises 7 when width x height exceeds the limits, 481 when a side is not positive.
void CheckDecodeSize(int64_t width, int64_t height, const char* format);
/// Sizes img for width x height (after CheckDecodeSize), every pixel opaque black; 7 when the
/// memory cannot be had.
void AllocateDecoded(DecodedImage& img, int32_t width, int32_t height);
/// Raises 481 when `bytes` of coded data, at the densest coding the format allows
/// (`maxPixelsPerByte`), cannot make a width x height picture: a tiny file cannot announce a
/// huge one and have it allocated.
void CheckDataHolds(int64_t width, int64_t height, size_t bytes, double maxPixelsPerByte, const char* format);
/// Raises 481 (invalid picture) with the format and the reason in the text.
[[noreturn]] void InvalidPicture(const char* format, const std::string& reason);

}  // namespace korva::win
