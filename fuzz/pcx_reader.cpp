// Any file handed to the PCX readers: a picture, Nothing or a run-time error; never an access
// out of bounds. The picture then goes down the texture road into a cDIBSection.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/DecodedImage.hpp"

namespace {
std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-pcx-" + std::to_string(getpid());
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korva::rt::Env().printMessages = false;
  korva::rt::Env().ClearMessages();
  // Small limits keep tiny files that announce huge pictures fast (each goes into a bitmap).
  korva::win::TheDecodeLimits().maxPixels = int64_t(1) << 16;
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    korva::rt::Ref<korva::win::Picture> pic = korva::PCX::LoadPCX(Scratch());
    if (pic) {
      auto dib = korva::rt::New<korva::cDIBSection>();
      dib->CreateFromPicture(pic);
    }
  } catch (const korva::rt::Error&) {
  }
  return 0;
}
