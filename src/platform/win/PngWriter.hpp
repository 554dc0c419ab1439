#pragma once
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)
namespace korva::win {

/// Writes 0xAARRGGBB pixels (top-down rows, stridePixels apart) to a PNG file with alpha.
/// Returns false when the file cannot be written (a path holding NUL included) or the arguments
/// make no picture.
bool WritePNG(const std::string& path, int32_t w, int32_t h, const uint32_t* argb, int32_t stridePixels);
/// The same, with every pixel written opaque (screens and window pictures).
bool WritePNGOpaque(const std::string& path, int32_t w, int32_t h, const uint32_t* argb, int32_t stridePixels);

}  // namespace korva::win
#pragma GCC visibility pop
