/*
 * Copies out one format of a fixed list; index 1 is element 0, and an empty list refuses every
 * index.
 */
#include "platform/dx/Direct3DEnumPixelFormats.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

void Direct3DEnumPixelFormats::GetItem(int32_t index, DDPIXELFORMAT& pf) const {
  if (index < 1 || index > GetCount()) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  pf = formats_[static_cast<size_t>(index - 1)];
}

}  // namespace korva::dx
