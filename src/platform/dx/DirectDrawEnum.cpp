/*
 * Looks up display drivers by 1-based index and returns copies of their strings, with one range
 * check behind all three getters.
 */
#include "platform/dx/DirectDrawEnum.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

const DirectDrawEnum::Driver& DirectDrawEnum::At(int32_t index) const {
  // Raises before the subtraction, so index 0 can't wrap to a huge offset.
  if (index < 1 || index > GetCount()) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return drivers_[static_cast<size_t>(index - 1)];
}

std::string DirectDrawEnum::GetDescription(int32_t index) const { return At(index).description; }
std::string DirectDrawEnum::GetName(int32_t index) const { return At(index).name; }
std::string DirectDrawEnum::GetGuid(int32_t index) const { return At(index).guid; }

}  // namespace korva::dx
