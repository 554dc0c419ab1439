#include <string>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "sound/cKorva_Sound.hpp"

namespace korva {

void cKorva_Sound::DMusic_ShowError(int32_t number, const std::string& description) {
  ErrorText = "(" + std::to_string(number) + ") - " + description;
  rt::MsgBox(ErrorText, 0);
}

rt::Boolean cKorva_Sound::DMusic_Init() {
  try {
    EnsureDX7();
    Loader = DX7->DirectMusicLoaderCreate();
    PerfProbe = DX7->DirectMusicPerformanceCreate();
    PerfProbe->Init(nullptr, 0);
    PerfProbe->SetPort(-1, 80);
    PerfPlay = DX7->DirectMusicPerformanceCreate();
    PerfPlay->Init(nullptr, 0);
    PerfPlay->SetPort(-1, 80);
    PerfPlay->SetMasterAutoDownload(rt::True);
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

rt::Boolean cKorva_Sound::DMusic_StopMidi() {
  try {
    if (!Segment) return rt::False;
    Paused = rt::False;
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

}  // namespace korva
