#pragma once
// A DirectSound buffer: the primary buffer (which hands out the listener) or a secondary
// buffer holding a sound. A playing secondary buffer is a source of the thread's mixer: it is
// resampled from its frequency to the output rate, scaled by its volume and pan, or, with 3D
// control, placed for its DirectSound's listener. Dropping the last reference stops it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dx/DirectSound3DListener.hpp"
#include "platform/dx/sound/Mixer.hpp"
#include "platform/dx/sound/SoundTypes.hpp"
#include "platform/dx/sound/Spatial.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

class DirectSound3DBuffer;

// What the objects of one DirectSound share: the running output and the listener.
struct SoundDevice {
  MixerUse mixer;
  rt::Ref<DirectSound3DListener> listener = rt::New<DirectSound3DListener>();
};

class DirectSoundBuffer : public rt::Object, private MixSource {
 public:
  // A secondary buffer of `samples` (frames x the format's channels, interleaved, -1..1).
  DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags, const WAVEFORMATEX& format,
                    std::vector<float> samples);
  // The primary buffer.
  DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags);
  ~DirectSoundBuffer() override;

  // Plays on from the current position; DSBPLAY_LOOPING wraps at the end, else it stops there
  // and rewinds to the start.
  void Play(int32_t flags);
  // Stops and keeps the position.
  void Stop();
  int32_t GetStatus() const;
  void GetCurrentPosition(DSCURSORS& cursors) const;
  void SetCurrentPosition(int32_t bytes);
  // Hundredths of a decibel, -10000 (silence) to 0; needs DSBCAPS_CTRLVOLUME.
  void SetVolume(int32_t volume);
  int32_t GetVolume() const;
  // -10000 (left only) to 10000 (right only); needs DSBCAPS_CTRLPAN.
  void SetPan(int32_t pan);
  int32_t GetPan() const;
  // 100 to 100000 Hz, or 0 for the file's own rate; needs DSBCAPS_CTRLFREQUENCY.
  void SetFrequency(int32_t hz);
  int32_t GetFrequency() const;
  void GetFormat(WAVEFORMATEX& format) const;
  // The 3D interface of a buffer made with DSBCAPS_CTRL3D (shares this buffer).
  rt::Ref<DirectSound3DBuffer> GetDirectSound3DBuffer();
  // The listener, from the primary buffer only.
  rt::Ref<DirectSound3DListener> GetDirectSound3DListener();

  // --- platform side ---
  int32_t Flags() const { return flags_; }
  bool IsPrimary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
  int32_t LengthFrames() const { return frames_; }
  int32_t BufferBytes() const { return frames_ * format_.nBlockAlign; }
  // The 3D settings the mixer uses now (deferred ones once the listener committed them).
  const Sound3DParams& Committed3D();
  // The two channel gains the mixer applies now.
  StereoGain CurrentGains();

 private:
  friend class DirectSound3DBuffer;
  bool MixInto(float* out, int32_t frames) override;
  void Require(int32_t cap) const;
  // Sets a 3D parameter now (DS3D_IMMEDIATE) or at the listener's next commit.
  void Set3D(int32_t applyFlag, std::function<void(Sound3DParams&)> assign);
  StereoGain ComputeGains();
  uint64_t Step() const;  // source frames per output frame, 32.32
  const std::vector<float>& AtOutputRate();

  std::shared_ptr<SoundDevice> device_;
  int32_t flags_;
  WAVEFORMATEX format_{};
  std::vector<float> samples_;  // mixed channels: the file's, or one for 3D buffers
  int32_t channels_ = 1;
  std::vector<float> atOutputRate_;  // samples_ read at the output rate (original frequency)
  int32_t frames_ = 0;
  uint64_t pos_ = 0;  // 32.32 fixed point, in frames
  bool playing_ = false, looping_ = false;
  int32_t volume_ = 0, pan_ = 0, frequency_ = 0;
  Sound3DParams set3D_, committed3D_;
  std::vector<std::function<void(Sound3DParams&)>> pending3D_;
  uint64_t pendingSince_ = 0;
  // The gains last computed, kept while neither this buffer nor its listener changed.
  uint64_t changes_ = 0, gainsHeard_ = 0, gainsChanges_ = 0;
  bool gainsValid_ = false;
  StereoGain gains_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
