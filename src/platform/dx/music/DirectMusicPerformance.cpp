#include "platform/dx/music/DirectMusicPerformance.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

void DirectMusicPerformance::Init(const rt::Ref<DirectSound>&, win::HWND) {}

void DirectMusicPerformance::SetPort(int32_t port, int32_t channelGroups) {
  if (port != -1 || channelGroups < 1 || channelGroups > 1000) rt::RaisePlatform(E_INVALIDARG_);
}

void DirectMusicPerformance::SetMasterAutoDownload(rt::Boolean) {}

}  // namespace korva::dx
