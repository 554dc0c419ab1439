// Sound: a WAV placed to the listener's right, mixed for two seconds and written as a WAV file.
//   korva_guide_sound [sound.wav] [out.wav]
#include <cstdio>
#include <string>

#include "korva.hpp"

using namespace korva;

int main(int argc, char** argv) {
  std::string wav = argc > 1 ? argv[1] : "/usr/share/doc/allegro5-doc/examples/data/welcome.wav";
  std::string out = argc > 2 ? argv[2] : "sound.wav";

  dx::Platform::Reset();
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240);
  try {
    auto sound = rt::New<cKorva_Sound>();  // needs no engine object
    if (sound->INIT_SoundENGINE(static_cast<int32_t>(hwnd)) == rt::False) {
      std::fprintf(stderr, "no sound device\n");
      return 1;
    }
    sound->Set_ListenerPosition({0, 0, 0});
    int16_t slot = sound->Load_Wav(wav, rt::True, 100, 0, 0);  // 3D, 100 units to the right
    if (slot <= 0) {
      std::fprintf(stderr, "cannot load %s\n", wav.c_str());
      return 1;
    }
    sound->Play_BUF(slot);                 // once; rt::True would loop it
    dx::Platform::AdvanceTime(2000);       // the headless mixer renders as the clock moves
    sound->Engine_Free();
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "engine error %d: %s\n", err.Number(), err.Description().c_str());
    return 1;
  }
  if (!dx::Platform::WriteSoundWAV(out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
