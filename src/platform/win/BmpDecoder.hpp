#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win/DecodedImage.hpp"

namespace korva::win {

/// Decodes a BMP file held in memory: 1, 4, 8, 16 (555 or bit fields), 24 and 32 bits,
/// RLE4 and RLE8, bottom-up and top-down, headers of 12, 40, 52, 56, 108 and 124 bytes.
/// A damaged or truncated file raises 481, a picture beyond the decode limits 7.
DecodedImage DecodeBmp(const uint8_t* data, size_t size);

/// True when the data starts like a BMP file.
bool LooksLikeBmp(const uint8_t* data, size_t size);

}  // namespace korva::win
