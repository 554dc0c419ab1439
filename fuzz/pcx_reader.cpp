// Any file handed to the PCX readers: a picture, Nothing or a run-time error; never an access
// out of bounds. The picture then goes down the texture road into a cDIBSection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.hpp"
#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korva::rt::Env().printMessages = false;
  korva::rt::Env().ClearMessages();
  // Small limits keep tiny files that announce huge pictures fast (each goes into a bitmap).
  korva::fuzz::UseLimits(korva::win::DecodeLimits{}.maxSide, int64_t(1) << 16);
  const std::string path = korva::fuzz::ScratchFile(data, size);
  if (path.empty()) return 0;
  try {
    korva::rt::Ref<korva::win::Picture> pic = korva::PCX::LoadPCX(path);
    if (pic) {
      auto dib = korva::rt::New<korva::cDIBSection>();
      dib->CreateFromPicture(pic);
    }
  } catch (const korva::rt::Error&) {
  }
  return 0;
}
