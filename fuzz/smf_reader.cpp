// Any bytes handed to the MIDI file reader, and what it accepts sequenced for a while (no
// sound font is loaded, so only the reader and the sequencer run).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dx/Platform.hpp"
#include "platform/dx/music/DirectMusicPerformance.hpp"
#include "platform/dx/music/SmfReader.hpp"
#include "platform/dx/sound/Mixer.hpp"
#include "platform/runtime/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  dx::Platform::SetSoundFont("/nonexistent/fuzz.sf2");
  try {
    auto seg = rt::New<dx::DirectMusicSegment>(std::make_shared<const dx::MidiSong>(dx::ReadSmf(data, size)));
    auto perf = rt::New<dx::DirectMusicPerformance>();
    perf->Init(nullptr, 0);
    seg->SetRepeats(size % 3 == 0 ? -1 : 1);
    seg->SetStartPoint(seg->GetLength() / 3);
    perf->PlaySegment(seg, 0, 0);
    std::vector<float> out(2 * 4800);
    for (int i = 0; i < 10; ++i) dx::TheMixer()->Render(out.data(), 4800);
  } catch (const rt::Error&) {
  }
  return 0;
}
