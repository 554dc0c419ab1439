#pragma once
// A DirectMusic performance: segments played on its music clock (768 ticks per quarter note,
// running at the tempo in force: 120 beats per minute until a playing song sets another), and
// sounded through the synthesiser into the thread's mixer, so that music and sound effects come
// out of one output. The clock advances with the mixer, that is with Platform::AdvanceTime,
// and is read on demand; nothing runs on a thread of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dx/music/DirectMusicSegment.hpp"
#include "platform/dx/music/MusicSynth.hpp"
#include "platform/dx/sound/DirectSound.hpp"
#include "platform/dx/sound/Mixer.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A DirectMusic performance: plays segments through the synthesiser into the thread's sound
/// output, on a music clock of 768 ticks per quarter note. Playing raises DMUS_E_NOT_INIT
/// before Init and after CloseDown.
class DirectMusicPerformance : public rt::Object, private MixSource {
 public:
  /// Made by DirectX7::DirectMusicPerformanceCreate.
  ///@{
  DirectMusicPerformance();
  ~DirectMusicPerformance() override;
  ///@}

  /// No DirectSound object (Nothing) lets the performance use the thread's output itself.
  void Init(const rt::Ref<DirectSound>& directSound, win::HWND hwnd);
  /// Port -1 is the default port; 1 to 1000 channel groups.
  void SetPort(int32_t port, int32_t channelGroups);
  /// Stored only: the synthesiser always has the sound font's instruments.
  ///@{
  void SetMasterAutoDownload(rt::Boolean on) { autoDownload_ = on; }
  rt::Boolean GetMasterAutoDownload() const { return autoDownload_; }
  ///@}
  /// Starts the segment from its start point at music time `startTime`, or now for 0 (or a
  /// time already past). A new playing ends the one before it.
  rt::Ref<DirectMusicSegmentState> PlaySegment(const rt::Ref<DirectMusicSegment>& segment, int32_t flags,
                                               int32_t startTime);
  /// Stops the state; with no state every playing of the segment; with neither, everything.
  void Stop(const rt::Ref<DirectMusicSegment>& segment, const rt::Ref<DirectMusicSegmentState>& state,
            int32_t time, int32_t flags);
  /// With no state: whether any playing of the segment is under way or queued.
  rt::Boolean IsPlaying(const rt::Ref<DirectMusicSegment>& segment, const rt::Ref<DirectMusicSegmentState>& state);
  /// The music time now, in ticks.
  int32_t GetMusicTime() const;
  /// Tempo in force at music time `time`, queued segments included; `until` gets the music time
  /// of the next known change (0 when none is known).
  double GetTempo(int32_t time, int32_t& until) const;
  /// Hundredths of a decibel, -10000 to +2000; 0 at first.
  int32_t GetMasterVolume() const { return masterVolume_; }
  /// Sets the master volume; outside -10000 .. 2000 raises DMUS_E_INVALIDARG.
  void SetMasterVolume(int32_t volume);
  /// Ends every playing and releases the synthesiser; the performance can no longer play.
  void CloseDown();

  // --- platform side ---
  /// The music time (fractional), the tempo now (quarter notes a minute) and whether a
  /// synthesiser could be made.
  ///@{
  double MusicTime() const { return musicTime_; }
  double CurrentTempo() const { return tempo_; }
  bool HasSynth() const { return synth_ != nullptr; }
  ///@}

 private:
  bool MixInto(float* out, int32_t frames) override;
  void RequireInit() const;
  /// Music time of the next thing a state does (start, event, end of pass); +inf when none.
  double NextActionTime() const;
  /// Does everything due at the current music time.
  void Dispatch();
  void StartState(DirectMusicSegmentState& s);
  void EndState(DirectMusicSegmentState& s);
  static bool Loops(const DirectMusicSegmentState& s);
  int32_t PassEnd(const DirectMusicSegmentState& s) const;
  void Send(const MidiEvent& e);
  void Render(float* out, int32_t frames);
  /// The clock runs from an anchor in whole output frames, so that it reads exact ticks.
  void SetTempo(double bpm);
  void UpdateMusicTime();
  void DropEnded();

  MixerUse mixer_;
  bool initialised_ = false, closed_ = false;
  rt::Boolean autoDownload_ = rt::False;
  double musicTime_ = 0, tempo_ = 120.0;
  double anchorTime_ = 0;
  int64_t anchorFrame_ = 0, frames_ = 0;
  int32_t masterVolume_ = 0;
  std::vector<rt::Ref<DirectMusicSegmentState>> states_;  // started or queued, not ended
  std::unique_ptr<MusicSynth> synth_;
  bool synthTried_ = false;
  int64_t quietFrames_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
