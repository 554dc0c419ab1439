// Any file handed to the TGA reader and painted as the texture loader does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.hpp"
#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"
#include "platform/runtime/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep tiny files that announce huge pictures fast (each is painted too).
  korva::fuzz::UseLimits(korva::win::DecodeLimits{}.maxSide, int64_t(1) << 16);
  const std::string path = korva::fuzz::ScratchFile(data, size);
  if (path.empty()) return 0;
  try {
    korva::PCX::ImageData img;
    korva::PCX::LoadTGA(path, img);
    if (img.Bits.IsDimensioned()) {
      auto dib = korva::rt::New<korva::cDIBSection>();
      if (dib->Create(img.Width, img.Height)) korva::PCX::PaintImageToDC(dib->hDC(), img);
    }
  } catch (const korva::rt::Error&) {
  }
  return 0;
}
