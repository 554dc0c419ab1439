#pragma once
// Our reader and writer of RIFF WAVE files. The reader takes PCM, 8 or 16 bits, mono or
// stereo, at any rate from 100 to 192000 Hz; every other chunk is skipped. Sizes read from the
// file are checked against the bytes that are there before anything is read: a bad file is
// refused with DSERR_BADFORMAT, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/sound/SoundTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A WAV file as read.
struct WavSound {
  WAVEFORMATEX format;          ///< as the file gives it (nSize 0, lExtra 0)
  int32_t frames = 0;           ///< whole sample frames in the data chunk
  std::vector<float> samples;   ///< frames * channels, interleaved, -1..1
};

/// The sample rates a WAV file may have.
///@{
inline constexpr int32_t kWavMinRate = 100;
inline constexpr int32_t kWavMaxRate = 192000;
///@}

/// Raises DSERR_BADFORMAT for anything that is not such a file.
WavSound ReadWav(const uint8_t* data, size_t size);
/// Raises DSERR_FILEUNREADABLE when the file cannot be opened or read, else as ReadWav.
WavSound ReadWavFile(const std::string& path);

/// Writes interleaved float samples as 16-bit PCM (clipped to -1..1). False when it cannot write.
bool WriteWav16(const std::string& path, const float* samples, size_t frames, int32_t channels, int32_t rate);

}  // namespace korva::dx
#pragma GCC visibility pop
