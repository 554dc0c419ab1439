#pragma once
// The system's sound: WAV files in DirectSound buffers, played flat or placed in 3D around
// one listener (cKorva_Sound_wav.cpp), and one MIDI song through DirectMusic
// (cKorva_Sound_midi.cpp). The class needs no engine object; the host may hand its listener
// to the engine's DS_Listener so that every presented frame moves it with the camera.
#include <cstdint>
#include <string>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectSound3DListener.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/music/DirectMusicLoader.hpp"
#include "platform/dx/music/DirectMusicPerformance.hpp"
#include "platform/dx/music/DirectMusicSegment.hpp"
#include "platform/dx/sound/DirectSound.hpp"
#include "platform/dx/sound/DirectSound3DBuffer.hpp"
#include "platform/dx/sound/DirectSoundBuffer.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// One loaded sound of cKorva_Sound.
struct SoundBufferSlot {
  std::string FileName;  ///< 3D buffers only
  /// The sound's buffer.
  rt::Ref<dx::DirectSoundBuffer> Buffer;
  /// Its 3D placement (3D buffers only).
  rt::Ref<dx::DirectSound3DBuffer> Buffer3D;
};

/// Sound effects from WAV files, flat or placed in 3D around one listener, and one MIDI song.
class cKorva_Sound : public rt::Object {
 public:
  cKorva_Sound();
  ~cKorva_Sound() override;  ///< Engine_Free, never throwing

  // --- properties ---
  /// The DirectSound object INIT_SoundENGINE opened.
  ///@{
  rt::Ref<dx::DirectSound> DsounD() const { return DsounD_; }
  void DsounD(rt::Ref<dx::DirectSound> v) { DsounD_ = std::move(v); }
  ///@}
  /// The number of loaded sounds (the highest slot).
  ///@{
  int16_t Total_SoundBUF() const { return Total_SoundBUF_; }
  void Total_SoundBUF(int16_t v) { Total_SoundBUF_ = v; }
  ///@}
  /// True when the 3D listener is available.
  ///@{
  rt::Boolean IS_DSound3D() const { return IS_DSound3D_; }
  void IS_DSound3D(rt::Boolean v) { IS_DSound3D_ = v; }
  ///@}
  /// The listener; hand it to the engine's DS_Listener to follow the camera.
  ///@{
  rt::Ref<dx::DirectSound3DListener> DS_Listener() const { return DS_Listener_; }
  void DS_Listener(rt::Ref<dx::DirectSound3DListener> v) { DS_Listener_ = std::move(v); }
  ///@}
  /// Set True by DMusic_PlayMidi.
  ///@{
  rt::Boolean Midi_IS_Playing() const { return Midi_IS_Playing_; }
  void Midi_IS_Playing(rt::Boolean v) { Midi_IS_Playing_ = v; }
  ///@}
  /// True when the song repeats.
  ///@{
  rt::Boolean Loop_it() const { return Loop_it_; }
  void Loop_it(rt::Boolean v) { Loop_it_ = v; }
  ///@}

  // --- sound effects ---
  /// Opens the sound device and the listener; False (with a message box) without one.
  rt::Boolean INIT_SoundENGINE(int32_t appHandle, const rt::Variant& UNITFACTOR = rt::Variant(int16_t(50)));
  /// Loads a WAV file into the next slot, flat or placed at (PosX, PosY, PosZ); returns the slot
  /// (0 before a successful set-up).
  int16_t Load_Wav(const std::string& WavFile, rt::Boolean Is_3d = rt::False, float PosX = 0, float PosY = 0,
                   float PosZ = 0);
  /// Plays a slot from where it stopped, looped when LooP_ON; an unknown slot raises 9.
  rt::Variant Play_BUF(const rt::Variant& Buffer_INDEX, rt::Boolean LooP_ON = rt::False);
  /// Stops a slot, keeping its position.
  void Stop_BUF(const rt::Variant& Buffer_INDEX);
  /// Moves the listener (engine units, divided by the unit factor).
  rt::Variant Set_ListenerPosition(const dx::D3DVECTOR& SoundPos);
  /// Moves a 3D sound.
  rt::Variant Set_BufferPosition(const rt::Variant& BufferINDEX, const dx::D3DVECTOR& vPOS);
  /// The listener's position in engine units.
  dx::D3DVECTOR Get_ListenerPosition();
  /// A 3D sound's position in engine units.
  dx::D3DVECTOR Get_BufferPosition(const rt::Variant& BufferINDEX);
  /// A slot's volume in percent (not clamped).
  void Set_BufferVolume(const rt::Variant& BufferINDEX, float percent);
  /// Stops and releases every sound, the song and the device; never throws.
  void Engine_Free();

  // --- music ---
  /// Loads a standard MIDI file as the song; False when it cannot.
  rt::Boolean DMusic_OpenMidi(const std::string& filename);
  /// Plays the song from its start (or the paused point), repeating when Repeats.
  rt::Boolean DMusic_PlayMidi(rt::Boolean Repeats = rt::False);
  /// Pauses the song.
  rt::Boolean DMusic_PauseMidi();
  /// Stops the song.
  rt::Boolean DMusic_StopMidi();
  /// The music volume in percent.
  ///@{
  int16_t Dmusic_volume() const;
  /// Sets the music volume in percent.
  void Dmusic_volume(int16_t value);
  ///@}
  /// How much of the song has played, 0 to 100.
  int16_t Dmusic_Percentage_Done() const;
  /// The song's length at its first tempo.
  double Dmusic_LengthInSeconds() const;

 private:
  SoundBufferSlot& Slot(const rt::Variant& index);
  dx::D3DVECTOR ToDirectSound(const dx::D3DVECTOR& v) const;
  dx::D3DVECTOR FromDirectSound(const dx::D3DVECTOR& v) const;
  void EnsureDX7();
  void ReleaseBuffers();
  void ReleaseDirectSound();
  rt::Boolean DMusic_Init();
  void DMusic_ShowError(int32_t number, const std::string& description);
  /// StartOffset moved on to one tick after the paused position.
  int32_t ResumePoint() const;

  /// Public variables.
  rt::Ref<dx::DirectSound> DsounD_;
  int16_t Total_SoundBUF_ = 0;
  rt::Boolean IS_DSound3D_ = rt::False;
  rt::Ref<dx::DirectSound3DListener> DS_Listener_;
  rt::Boolean Midi_IS_Playing_ = rt::False;
  rt::Boolean Loop_it_ = rt::False;

  /// Sound effects.
  rt::Variant UnitFactor;
  rt::Array<SoundBufferSlot> Buffers;
  rt::Ref<dx::DirectSoundBuffer> PrimaryBuffer;
  int32_t WindowHandle = 0;
  rt::Ref<dx::DirectX7> DX7;
  rt::Boolean Ready = rt::False;

  /// Music.
  rt::Ref<dx::DirectMusicLoader> Loader;
  rt::Ref<dx::DirectMusicPerformance> PerfPlay;
  rt::Ref<dx::DirectMusicPerformance> PerfProbe;
  rt::Ref<dx::DirectMusicSegment> Segment;
  rt::Ref<dx::DirectMusicSegmentState> SegState;
  int32_t StartOffset = 0;
  int32_t PauseTime = 0;
  int32_t SegStartTime = 0;
  double Tempo = 0;
  double LengthSeconds = 0;
  rt::Boolean Paused = rt::False;
  std::string ErrorText;
};

}  // namespace korva
#pragma GCC visibility pop
