#pragma once
// A DirectMusic performance: plays segments on its music clock.
#include <cstdint>

#include "platform/dx/music/DirectMusicSegment.hpp"
#include "platform/dx/sound/DirectSound.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

namespace korva::dx {

class DirectMusicPerformance : public rt::Object {
 public:
  // No DirectSound object (Nothing) lets the performance make its own output.
  void Init(const rt::Ref<DirectSound>& directSound, win::HWND hwnd);
  // Port -1 is the default port; 1 to 1000 channel groups.
  void SetPort(int32_t port, int32_t channelGroups);
  void SetMasterAutoDownload(rt::Boolean on);
};

}  // namespace korva::dx
