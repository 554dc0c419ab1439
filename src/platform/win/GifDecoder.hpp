#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win/DecodedImage.hpp"

namespace korva::win {

/// Decodes the first image of a GIF file (87a or 89a, interlaced or not) onto the logical
/// screen, which starts in the background colour. Transparency is ignored: every pixel takes
/// its palette colour. A damaged or truncated file raises 481, a picture beyond the decode
/// limits 7.
DecodedImage DecodeGif(const uint8_t* data, size_t size);

bool LooksLikeGif(const uint8_t* data, size_t size);

}  // namespace korva::win
