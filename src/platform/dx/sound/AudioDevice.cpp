/*
 * Keeps an SDL output queue filled from the mixer. Feed has to be called again and again: it opens
 * the device once the mixer is open, then renders just the frames missing from the 100 ms target.
 * A failed opening is remembered and not retried.
 */
#include "platform/dx/sound/AudioDevice.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "platform/dx/sound/Mixer.hpp"

namespace korva::dx {

namespace {
constexpr int32_t kAheadFrames = Mixer::kRate / 10;  // 100 ms queued ahead
constexpr uint32_t kFrameBytes = Mixer::kChannels * sizeof(float);
}  // namespace

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (device_ || failed_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Feed() {
  auto mixer = TheMixer();
  if (!mixer->IsOpen() || failed_) return;
  if (!device_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "sound: no audio device: %s\n", SDL_GetError());
      failed_ = true;
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = Mixer::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = 1024;
    // want has no callback, which selects SDL's queueing mode; with 0 allowed changes SDL converts
    // to the hardware format itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      std::fprintf(stderr, "sound: the audio device cannot open: %s\n", SDL_GetError());
      failed_ = true;
      return;
    }
    // SDL opens a device paused; without this the queue would fill and never play.
    SDL_PauseAudioDevice(device_, 0);
  }
  const int64_t queued = SDL_GetQueuedAudioSize(device_) / kFrameBytes;
  if (queued >= kAheadFrames) return;
  const auto frames = static_cast<int32_t>(kAheadFrames - queued);
  std::vector<float> block(static_cast<size_t>(frames) * Mixer::kChannels);
  mixer->Render(block.data(), frames);
  // SDL copies the samples, so block may go when the call ends.
  if (SDL_QueueAudio(device_, block.data(), static_cast<uint32_t>(block.size() * sizeof(float))) == 0)
    queuedTotal_ += frames;
}

}  // namespace korva::dx
