#pragma once
// The software mixer of the sound output: 48 kHz stereo float. Every playing buffer and every
// music performance is a source that adds its next frames into the mix. The headless backend
// renders as the virtual clock advances (Platform::AdvanceTime) while a sound device object of
// the thread is alive, and keeps what it rendered for tests and hosts to read back; a real
// audio device would pull Render instead. Rendering never touches the machine.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#pragma GCC visibility push(default)
namespace korva::dx {

/// Something that plays into the mixer: a sound buffer or a music performance.
class MixSource {
 public:
  virtual ~MixSource() = default;
  /// Adds the source's next `frames` stereo frames into `out` (interleaved L, R). Returning false
  /// takes the source out of the mix (a buffer that played to its end).
  virtual bool MixInto(float* out, int32_t frames) = 0;
};

/// The sound output of a thread: 48 kHz stereo float, rendered in blocks from the sources that
/// play. Headless, AdvanceTime renders into Output; with a real backend the audio device takes it.
class Mixer {
 public:
  /// Output rate, channels, and the frames of one rendering block.
  ///@{
  static constexpr int32_t kRate = 48000;
  static constexpr int32_t kChannels = 2;
  static constexpr int32_t kBlockFrames = 512;
  ///@}

  /// Adds a source to the mix (a source already in it stays once).
  void Add(MixSource* source);     // a source already in the mix stays once
  /// Takes a source out of the mix; never from inside its MixInto (return false there).
  void Remove(MixSource* source);  // never call from inside MixInto (return false there)
  /// Writes the next `frames` frames of the mix into `out` (overwritten, not added).
  void Render(float* out, int32_t frames);
  /// Renders `ms` milliseconds onto the kept output when a device is open; otherwise nothing.
  void Advance(int32_t ms);
  /// The frames rendered so far.
  int64_t FramesRendered() const { return frames_; }
  /// Whether source is in the mix.
  bool HasSource(const MixSource* source);

  /// The frames Advance kept (interleaved L, R), and forgetting them.
  ///@{
  const std::vector<float>& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  ///@}

  /// Sound devices (DirectSound objects, their buffers, music performances) keep the output
  /// running while they live.
  ///@{
  void Open() { ++open_; }
  void Close() { --open_; }
  bool IsOpen() const { return open_ > 0; }
  ///@}

 private:
  std::mutex lock_;
  std::vector<MixSource*> sources_;
  int64_t frames_ = 0;
  std::vector<float> output_;
  int32_t open_ = 0;
};

/// The mixer of the calling thread's platform (a new one after Platform::Reset; objects made
/// before keep theirs).
std::shared_ptr<Mixer> TheMixer();

/// Holds the output open for the lifetime of a device object.
class MixerUse {
 public:
  MixerUse() : mixer_(TheMixer()) { mixer_->Open(); }
  ~MixerUse() { mixer_->Close(); }
  MixerUse(const MixerUse&) = delete;
  MixerUse& operator=(const MixerUse&) = delete;
  /// The mixer held.
  ///@{
  Mixer& operator*() const { return *mixer_; }
  Mixer* operator->() const { return mixer_.get(); }
  ///@}

 private:
  std::shared_ptr<Mixer> mixer_;
};

/// Hundredths of a decibel to a linear gain; -10000 and below is silence.
float GainOfHundredthsDb(int32_t v);

}  // namespace korva::dx
#pragma GCC visibility pop
