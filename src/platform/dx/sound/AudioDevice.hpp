#pragma once
// The real audio device behind the mixer (SDL backend). The program's own thread renders the
// mix as real time passes and queues it on the device, keeping about a tenth of a second
// ahead; SDL's audio thread only takes queued samples, so no sound object is ever touched
// from another thread. The device opens when the first sound object of the thread does.
// SDL_AUDIODRIVER=dummy or disk (SDL_DISKAUDIOFILE) serve machines without a sound card.
#include <cstdint>
#include <memory>

namespace korva::dx {

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Tops the device's queue up from the calling thread's mixer (opening the device on first
  // need); a device that cannot open is reported once and the mix is then left alone.
  void Feed();
  bool IsOpen() const { return device_ != 0; }
  int64_t FramesQueued() const { return queuedTotal_; }

 private:
  uint32_t device_ = 0;
  bool failed_ = false;
  int64_t queuedTotal_ = 0;
};

}  // namespace korva::dx
