// Any input: the decoder returns a picture or raises a run-time error; it never reads or
// writes out of bounds and never allocates beyond the decode limits.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/GifDecoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep tiny files that announce huge pictures fast (see UseLimits).
  korva::fuzz::UseLimits(4096, int64_t(1) << 22);
  try {
    korva::win::DecodedImage img = korva::win::DecodeGif(data, size);
    if (img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height)) __builtin_trap();
  } catch (const korva::rt::Error&) {
  }
  return 0;
}
