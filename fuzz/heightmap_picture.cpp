// Any picture file as a height map: the terrain loads a grid or raises a run-time error; it
// never reads or writes out of bounds, never sizes a grid beyond its 16-bit indices, and a
// refused load leaves the previous terrain as it was. The first byte picks the spacing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/DecodedImage.hpp"
#include "scenery/cKorva_landScape.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  if (size < 1) return 0;
  korva::win::TheDecodeLimits().maxSide = 4096;
  korva::win::TheDecodeLimits().maxPixels = int64_t(1) << 22;
  static const std::string path = "/tmp/korva_fuzz_heightmap_" + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  } else {
    return 0;
  }
  static rt::Ref<korva_DX7> engine = rt::New<korva_DX7>();
  auto land = rt::New<cKorva_landScape>();
  land->INITIALIZE(engine);
  const double precision = 0.25 + data[0] / 16.0;
  try {
    land->LoadTerrain(path, precision, 0.5, 1, 1);
  } catch (const rt::Error&) {
    if (land->is_ACTIVE() != rt::False) __builtin_trap();  // a refused load changed the object
    return 0;
  }
  const int32_t points = int32_t{land->GridPointsX()} * land->GridPointsZ();
  if (points > 32767 || land->GridVertices().UBound() != points) __builtin_trap();
  if (land->GridIndices().UBound() != 6 * (land->GridPointsX() - 1) * (land->GridPointsZ() - 1) - 1) __builtin_trap();
  land->Get_Altitude_EX(dx::D3DVECTOR{3, 0, 3});
  return 0;
}
