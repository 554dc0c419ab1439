/*
 * Copies out one listed display mode; index 1 is element 0, and a filter that matched nothing
 * leaves no valid index.
 */
#include "platform/dx/DirectDrawEnumModes.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

void DirectDrawEnumModes::GetItem(int32_t index, DDSURFACEDESC2& desc) const {
  if (index < 1 || index > GetCount()) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  desc = modes_[static_cast<size_t>(index - 1)];
}

}  // namespace korva::dx
