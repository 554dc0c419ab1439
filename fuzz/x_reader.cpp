// Any bytes handed to the .x reader as a file (text, binary or compressed): the retained mode
// loads them through the builder or a frame, or raises a platform error; the model class's
// whole load runs on them too. Never an access out of bounds, never a hang.
// Seed corpus: the installed .x files (/usr/share/assimp/models/X, earth.x of the Irrlicht media).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "models/cKorva_Xfile.hpp"
#include "platform/dx/retained/Direct3DRM3.hpp"
#include "platform/dx/retained/XFileReader.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"

namespace {
std::string Scratch() {
  static const std::string path = "/tmp/korva-fuzz-x-" + std::to_string(getpid()) + ".x";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  rt::Env().printMessages = false;
  rt::Env().ClearMessages();
  try {
    dx::xfile::Parse(std::span<const uint8_t>(data, size));
  } catch (const rt::Error&) {
  }
  FILE* f = std::fopen(Scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The class drives builder, frame fallback, normals, groups and the texture-name scan.
  static rt::Ref<korva_DX7> engine = rt::New<korva_DX7>();
  auto model = rt::New<cKorva_Xfile>();
  model->Load(engine, Scratch(), rt::True);
  if (model->Loaded() == rt::True) {
    model->Vscal(dx::D3DVECTOR{1, 1, 1});
    model->IScollision(dx::D3DVECTOR{0, 0, 0});
  }
  return 0;
}
