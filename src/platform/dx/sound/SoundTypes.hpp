#pragma once
// Records and constants of the DirectSound stand-in, written from the documented values.
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::dx {

/// Buffer description: the capability flags and, for buffers made from a format, the size.
struct DSBUFFERDESC {
  /// DSBCAPS_... flags, the size in bytes, and a reserved word.
  ///@{
  int32_t lFlags = 0;
  int32_t lBufferBytes = 0;
  int32_t lReserved = 0;
  ///@}
};

/// PCM wave format (nFormatTag 1). CreateSoundBufferFromFile fills it from the file.
struct WAVEFORMATEX {
  /// The platform's fields in their order: format tag (1, PCM), channels, sample rate, bytes a
  /// second, bytes a frame, bits a sample, extra size and extra data.
  ///@{
  int16_t nFormatTag = 0;
  int16_t nChannels = 0;
  int32_t lSamplesPerSec = 0;
  int32_t lAvgBytesPerSec = 0;
  int16_t nBlockAlign = 0;
  int16_t nBitsPerSample = 0;
  int16_t nSize = 0;
  int32_t lExtra = 0;
  ///@}
};

/// Play and write cursors of a buffer, in bytes.
struct DSCURSORS {
  /// The play and the write cursor.
  ///@{
  int32_t lPlay = 0;
  int32_t lWrite = 0;
  ///@}
};

/// Cooperative levels (DirectSound::SetCooperativeLevel).
///@{
inline constexpr int32_t DSSCL_NORMAL = 1;
inline constexpr int32_t DSSCL_PRIORITY = 2;
inline constexpr int32_t DSSCL_EXCLUSIVE = 3;
inline constexpr int32_t DSSCL_WRITEPRIMARY = 4;
///@}

/// Buffer capabilities (DSBUFFERDESC::lFlags).
///@{
inline constexpr int32_t DSBCAPS_PRIMARYBUFFER = 1;
inline constexpr int32_t DSBCAPS_STATIC = 2;
inline constexpr int32_t DSBCAPS_CTRL3D = 16;
inline constexpr int32_t DSBCAPS_CTRLFREQUENCY = 32;
inline constexpr int32_t DSBCAPS_CTRLPAN = 64;
inline constexpr int32_t DSBCAPS_CTRLVOLUME = 128;
///@}

/// Play flag and status bits.
///@{
inline constexpr int32_t DSBPLAY_LOOPING = 1;
inline constexpr int32_t DSBSTATUS_PLAYING = 1;
inline constexpr int32_t DSBSTATUS_LOOPING = 4;
///@}

/// Ranges of the volume (hundredths of a decibel), the pan and the frequency (Hz; 0 the file's own).
///@{
inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr int32_t DSBPAN_LEFT = -10000;
inline constexpr int32_t DSBPAN_RIGHT = 10000;
inline constexpr int32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr int32_t DSBFREQUENCY_MIN = 100;
inline constexpr int32_t DSBFREQUENCY_MAX = 100000;
///@}

/// 3D modes.
///@{
inline constexpr int32_t DS3DMODE_NORMAL = 0;
inline constexpr int32_t DS3DMODE_HEADRELATIVE = 1;
inline constexpr int32_t DS3DMODE_DISABLE = 2;
///@}

/// 3D defaults and limits: distances, rolloff factor, cone angles (degrees).
///@{
inline constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
inline constexpr float DS3D_DEFAULTMAXDISTANCE = 1.0e9f;
inline constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
inline constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
inline constexpr int32_t DS3D_DEFAULTCONEANGLE = 360;
inline constexpr int32_t DS3D_MAXCONEANGLE = 360;
///@}

}  // namespace korva::dx
#pragma GCC visibility pop
