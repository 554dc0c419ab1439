#pragma once
// The synthesiser under the music performances: FluidSynth with a General MIDI sound font,
// rendering at the mixer's rate. Without a readable sound font there is no synthesiser (the
// music is silent) and one clear line on standard error says why; nothing else changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva::dx {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MusicSynth {
 public:
  // The synthesiser with the thread's sound font (Platform::SetSoundFont), or nothing.
  static std::unique_ptr<MusicSynth> Create();
  ~MusicSynth();
  MusicSynth(const MusicSynth&) = delete;
  MusicSynth& operator=(const MusicSynth&) = delete;

  // One channel message (status with its channel, then the data bytes).
  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // Every note of the channels in `channelMask` (bit per channel) ends at once.
  void Silence(uint16_t channelMask);
  // Adds `frames` stereo frames, times `gain`, into out (interleaved).
  void MixInto(float* out, int32_t frames, float gain);
  int32_t ActiveVoices() const;

 private:
  MusicSynth() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<float> scratch_;
};

}  // namespace korva::dx
