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

/// What the objects of one DirectSound share: the running output and the listener.
struct SoundDevice {
  /// The output, held open while the objects live.
  MixerUse mixer;
  /// The listener the 3D buffers are heard by.
  rt::Ref<DirectSound3DListener> listener = rt::New<DirectSound3DListener>();
};

/// A sound buffer: the primary buffer (the output itself) or a secondary one holding samples that
/// play into the output. A control the buffer was not made with raises DSERR_CONTROLUNAVAIL, a
/// value outside its range DSERR_INVALIDPARAM.
class DirectSoundBuffer : public rt::Object, private MixSource {
 public:
  /// A secondary buffer of `samples` (frames x the format's channels, interleaved, -1..1).
  DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags, const WAVEFORMATEX& format,
                    std::vector<float> samples);
  /// The primary buffer.
  DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags);
  ~DirectSoundBuffer() override;

  /// Plays on from the current position; DSBPLAY_LOOPING wraps at the end, else it stops there
  /// and rewinds to the start.
  void Play(int32_t flags);
  /// Stops and keeps the position.
  void Stop();
  /// DSBSTATUS_PLAYING, with DSBSTATUS_LOOPING when looping; 0 when stopped.
  int32_t GetStatus() const;
  /// The play position in bytes (play and write cursors alike).
  void GetCurrentPosition(DSCURSORS& cursors) const;
  /// Moves the play position; DSERR_INVALIDCALL on the primary buffer, DSERR_INVALIDPARAM past the end.
  void SetCurrentPosition(int32_t bytes);
  /// Hundredths of a decibel, -10000 (silence) to 0; needs DSBCAPS_CTRLVOLUME.
  void SetVolume(int32_t volume);
  /// The volume set.
  int32_t GetVolume() const;
  /// -10000 (left only) to 10000 (right only); needs DSBCAPS_CTRLPAN.
  void SetPan(int32_t pan);
  /// The pan set.
  int32_t GetPan() const;
  /// 100 to 100000 Hz, or 0 for the file's own rate; needs DSBCAPS_CTRLFREQUENCY.
  void SetFrequency(int32_t hz);
  /// The playback rate in Hz (the file's own rate while none is set).
  int32_t GetFrequency() const;
  /// The buffer's PCM format.
  void GetFormat(WAVEFORMATEX& format) const;
  /// The 3D interface of a buffer made with DSBCAPS_CTRL3D (shares this buffer).
  rt::Ref<DirectSound3DBuffer> GetDirectSound3DBuffer();
  /// The listener, from the primary buffer only.
  rt::Ref<DirectSound3DListener> GetDirectSound3DListener();

  // --- platform side ---
  /// The capability flags the buffer was made with.
  int32_t Flags() const { return flags_; }
  /// Whether this is the primary buffer.
  bool IsPrimary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
  /// The buffer's length in sample frames and in bytes.
  ///@{
  int32_t LengthFrames() const { return frames_; }
  int32_t BufferBytes() const { return frames_ * format_.nBlockAlign; }
  ///@}
  /// The 3D settings the mixer uses now (deferred ones once the listener committed them).
  const Sound3DParams& Committed3D();
  /// The two channel gains the mixer applies now.
  StereoGain CurrentGains();

 private:
  friend class DirectSound3DBuffer;
  bool MixInto(float* out, int32_t frames) override;
  void Require(int32_t cap) const;
  /// Sets a 3D parameter now (DS3D_IMMEDIATE) or at the listener's next commit.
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
  /// The gains last computed, kept while neither this buffer nor its listener changed.
  uint64_t changes_ = 0, gainsHeard_ = 0, gainsChanges_ = 0;
  bool gainsValid_ = false;
  StereoGain gains_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
