// Any file handed to the TGA reader and painted as the texture loader does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/DecodedImage.hpp"

namespace {
std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-tga-" + std::to_string(getpid());
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep tiny files that announce huge pictures fast (each is painted too).
  korva::win::TheDecodeLimits().maxPixels = int64_t(1) << 16;
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    korva::PCX::ImageData img;
    korva::PCX::LoadTGA(Scratch(), img);
    if (img.Bits.IsDimensioned()) {
      auto dib = korva::rt::New<korva::cDIBSection>();
      if (dib->Create(img.Width, img.Height)) korva::PCX::PaintImageToDC(dib->hDC(), img);
    }
  } catch (const korva::rt::Error&) {
  }
  return 0;
}
