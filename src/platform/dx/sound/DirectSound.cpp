/*
 * Checks the flags and format a caller asks for, then builds primary or secondary buffers from
 * them. Every buffer is given the same device_, which is how they come to share one mixer and one
 * listener. Samples are held as floats, silent or read from a WAV file, while the sizes callers
 * see are bytes of the PCM format.
 */
#include "platform/dx/sound/DirectSound.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/sound/WavFile.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

namespace {
constexpr int32_t kKnownFlags =
    DSBCAPS_PRIMARYBUFFER | DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
constexpr int32_t kMaxBufferBytes = 0x0FFFFFFF;
}  // namespace

DirectSound::DirectSound() : device_(std::make_shared<SoundDevice>()) {}

void DirectSound::SetCooperativeLevel(win::HWND, int32_t level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) rt::RaisePlatform(DSERR_INVALIDPARAM);
  level_ = level;
}

void DirectSound::CheckSecondaryFlags(int32_t flags) {
  if (flags & ~kKnownFlags) rt::RaisePlatform(DSERR_INVALIDPARAM);
}

rt::Ref<DirectSoundBuffer> DirectSound::CreateSoundBuffer(DSBUFFERDESC& desc, WAVEFORMATEX& format) {
  if (desc.lFlags & DSBCAPS_PRIMARYBUFFER) {
    if ((desc.lFlags & ~kKnownFlags) || (desc.lFlags & DSBCAPS_STATIC)) rt::RaisePlatform(DSERR_INVALIDPARAM);
    // Flags are kept from the first call only; later calls return the existing buffer unchanged.
    if (!primary_) primary_ = rt::New<DirectSoundBuffer>(device_, desc.lFlags);
    return primary_;
  }
  CheckSecondaryFlags(desc.lFlags);
  // The block size must match exactly, so 2 channels at 16 bits need 4. This also keeps the
  // divisor below from being zero.
  const bool pcm = format.nFormatTag == 1 && (format.nChannels == 1 || format.nChannels == 2) &&
                   (format.nBitsPerSample == 8 || format.nBitsPerSample == 16) &&
                   format.lSamplesPerSec >= kWavMinRate && format.lSamplesPerSec <= kWavMaxRate &&
                   format.nBlockAlign == format.nChannels * format.nBitsPerSample / 8;
  if (!pcm) rt::RaisePlatform(DSERR_BADFORMAT);
  if (desc.lBufferBytes < format.nBlockAlign || desc.lBufferBytes > kMaxBufferBytes)
    rt::RaisePlatform(DSERR_INVALIDPARAM);
  // A trailing partial frame is dropped: 10 bytes at 4 per frame give 2 frames.
  const size_t frames = static_cast<size_t>(desc.lBufferBytes / format.nBlockAlign);
  WAVEFORMATEX f = format;
  // The caller's byte rate is not checked but replaced by the derived one.
  f.lAvgBytesPerSec = f.lSamplesPerSec * f.nBlockAlign;
  return rt::New<DirectSoundBuffer>(device_, desc.lFlags, f, std::vector<float>(frames * f.nChannels, 0.0f));
}

rt::Ref<DirectSoundBuffer> DirectSound::CreateSoundBufferFromFile(const std::string& fileName, DSBUFFERDESC& desc,
                                                                  WAVEFORMATEX& format) {
  if (desc.lFlags & DSBCAPS_PRIMARYBUFFER) rt::RaisePlatform(DSERR_INVALIDPARAM);
  CheckSecondaryFlags(desc.lFlags);
  WavSound wav = ReadWavFile(fileName);
  // Both outputs are written after the read, so a failed read leaves them untouched.
  format = wav.format;
  desc.lBufferBytes = wav.frames * wav.format.nBlockAlign;
  return rt::New<DirectSoundBuffer>(device_, desc.lFlags, wav.format, std::move(wav.samples));
}

}  // namespace korva::dx
