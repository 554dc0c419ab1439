/*
 * Guards the memory of decoded pictures: a size is checked against the calling thread's limits
 * before its pixels are allocated, and failures leave as raised errors, 481 for bad data and 7 for
 * too much memory.
 */
#include "platform/win/DecodedImage.hpp"

#include <new>

#include "platform/runtime/Error.hpp"

namespace korva::win {

void CheckDecodeSize(int64_t width, int64_t height, const char* format) {
  if (width <= 0 || height <= 0) InvalidPicture(format, "picture size is not positive");
  const DecodeLimits& l = TheDecodeLimits();
  // The side tests come first, so the 64-bit product stays below 2^62 and cannot overflow. At the
  // default limits 16384 x 16384 is exactly 2^28 and passes.
  if (width > l.maxSide || height > l.maxSide || width * height > l.maxPixels)
    rt::Raise(rt::errOutOfMemory, std::string("Out of memory (") + format + " picture of " + std::to_string(width) +
                                      " x " + std::to_string(height) + " pixels is too large)");
}

void AllocateDecoded(DecodedImage& img, int32_t width, int32_t height) {
  CheckDecodeSize(width, height, "picture");
  try {
    img.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
  } catch (const std::bad_alloc&) {
    rt::Raise(rt::errOutOfMemory);
  }
  // Set only once the pixels exist, so a failed allocation does not announce the new size.
  img.width = width;
  img.height = height;
}

void CheckDataHolds(int64_t width, int64_t height, size_t bytes, double maxPixelsPerByte, const char* format) {
  if (static_cast<double>(width) * static_cast<double>(height) > static_cast<double>(bytes) * maxPixelsPerByte)
    InvalidPicture(format, std::to_string(bytes) + " bytes of data cannot hold " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels (data truncated)");
}

void InvalidPicture(const char* format, const std::string& reason) {
  rt::Raise(rt::errInvalidPicture, std::string("Invalid picture (") + format + ": " + reason + ")");
}

}  // namespace korva::win
