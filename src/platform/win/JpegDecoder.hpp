#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win/DecodedImage.hpp"

namespace korva::win {

/// Decodes a JPEG file (baseline or progressive; colour, grayscale, CMYK and YCCK).
/// A damaged or truncated file raises 481, a picture beyond the decode limits 7.
DecodedImage DecodeJpeg(const uint8_t* data, size_t size);

bool LooksLikeJpeg(const uint8_t* data, size_t size);

}  // namespace korva::win
