// Any bytes handed to the WAV reader, and what it accepts played through a buffer of the mixer.
#include <cstddef>
#include <cstdint>

#include "platform/dx/DirectX7.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/dx/sound/DirectSound.hpp"
#include "platform/dx/sound/DirectSound3DBuffer.hpp"
#include "platform/dx/sound/Mixer.hpp"
#include "platform/dx/sound/WavFile.hpp"
#include "platform/runtime/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  try {
    dx::WavSound w = dx::ReadWav(data, size);
    if (w.frames > 48000 * 4) return 0;  // long sounds add nothing but time
    auto ds = rt::New<dx::DirectSound>();
    dx::WAVEFORMATEX f = w.format;
    dx::DSBUFFERDESC d;
    d.lFlags = 242;
    d.lBufferBytes = w.frames * f.nBlockAlign;
    auto buf = ds->CreateSoundBuffer(d, f);
    buf->GetDirectSound3DBuffer()->SetPosition(1, 0, 1, 0);
    buf->SetFrequency(size % 2 ? 0 : 100 + static_cast<int32_t>(size * 37 % 99900));
    buf->Play(1);
    std::vector<float> out(2 * 2048);
    dx::TheMixer()->Render(out.data(), 2048);
  } catch (const rt::Error&) {
  }
  return 0;
}
