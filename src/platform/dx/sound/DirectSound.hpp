#pragma once
// The DirectSound object of the headless sound output. Its primary buffer (one per object)
// hands out the listener that places every 3D buffer the object made; buffers and the
// listener stay usable after the object itself is dropped.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dx/sound/DirectSoundBuffer.hpp"
#include "platform/dx/sound/SoundTypes.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The DirectSound object: makes sound buffers that play into the thread's sound output.
class DirectSound : public rt::Object {
 public:
  /// Made by DirectX7::DirectSoundCreate.
  DirectSound();

  /// Any window handle; levels DSSCL_NORMAL to DSSCL_WRITEPRIMARY.
  void SetCooperativeLevel(win::HWND hwnd, int32_t level);
  /// The level SetCooperativeLevel set.
  int32_t CooperativeLevel() const { return level_; }
  /// DSBCAPS_PRIMARYBUFFER gives the primary buffer (the same one each time; the format is not
  /// read); otherwise a silent secondary buffer of desc.lBufferBytes in the given PCM format.
  rt::Ref<DirectSoundBuffer> CreateSoundBuffer(DSBUFFERDESC& desc, WAVEFORMATEX& format);
  /// A secondary buffer holding the WAV file; desc.lBufferBytes and format are filled from it.
  rt::Ref<DirectSoundBuffer> CreateSoundBufferFromFile(const std::string& fileName, DSBUFFERDESC& desc,
                                                       WAVEFORMATEX& format);

  /// The output and the listener this object's buffers share.
  const std::shared_ptr<SoundDevice>& Device() const { return device_; }

 private:
  static void CheckSecondaryFlags(int32_t flags);
  std::shared_ptr<SoundDevice> device_;
  rt::Ref<DirectSoundBuffer> primary_;
  int32_t level_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
