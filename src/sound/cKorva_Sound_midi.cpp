/*
 * Loads one MIDI song, measures its tempo and length, and plays, pauses and resumes it.
 * DMusic_Init must succeed first, as it creates two performances: PerfProbe only measures a song
 * while it is opened, and PerfPlay plays it. Positions are kept in music ticks, with StartOffset,
 * SegStartTime and PauseTime together giving the place in the song across pauses.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"
#include "sound/cKorva_Sound.hpp"

namespace korva {

namespace {
constexpr double kTicksPerQuarter = 768.0;

// 32-bit integer arithmetic of the class: a result outside the range overflows.
int32_t Long(int64_t v) {
  // Callers widen to 64 bits before adding, so the sum reaches this check without wrapping.
  if (v < INT32_MIN || v > INT32_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int32_t>(v);
}
}  // namespace

void cKorva_Sound::DMusic_ShowError(int32_t number, const std::string& description) {
  ErrorText = "(" + std::to_string(number) + ") - " + description;
  rt::MsgBox(ErrorText, 0);
}

rt::Boolean cKorva_Sound::DMusic_Init() {
  try {
    EnsureDX7();
    Loader = DX7->DirectMusicLoaderCreate();
    PerfProbe = DX7->DirectMusicPerformanceCreate();
    PerfProbe->Init(nullptr, 0);
    PerfProbe->SetPort(-1, 80);
    PerfPlay = DX7->DirectMusicPerformanceCreate();
    PerfPlay->Init(nullptr, 0);
    PerfPlay->SetPort(-1, 80);
    PerfPlay->SetMasterAutoDownload(rt::True);
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

rt::Boolean cKorva_Sound::DMusic_OpenMidi(const std::string& filename) {
  try {
    if (Segment && SegState && rt::IsTrue(PerfPlay->IsPlaying(Segment, SegState)))
      PerfPlay->Stop(Segment, SegState, 0, 0);
    // A song opened while another was paused starts from its beginning.
    Paused = rt::False;
    Loader = nullptr;
    EnsureDX7();
    Loader = DX7->DirectMusicLoaderCreate();
    Segment = Loader->LoadSegment(filename);
    // The folder of the file: "/" on this platform, "\" as the system wrote its paths.
    const size_t cut = filename.find_last_of("\\/");
    if (cut == std::string::npos) rt::Raise(rt::errInvalidCall);
    Loader->SetSearchDirectory(filename.substr(0, cut + 1));
    PerfProbe->SetMasterAutoDownload(rt::True);
    const int32_t t = PerfProbe->GetMusicTime();
    PauseTime = t;
    // The tempo can be read only where the song is scheduled, so it is queued 2000 ticks ahead,
    // about 1.3 seconds at 120 beats a minute, queried at that time and then stopped.
    PerfProbe->PlaySegment(Segment, 0, Long(int64_t(t) + 2000));
    int32_t until = 0;
    Tempo = PerfProbe->GetTempo(Long(int64_t(t) + 2000), until);
    const int32_t length = Segment->GetLength();
    // One tempo serves the whole song: 76800 ticks are 100 quarters, or 50 seconds at tempo 120.
    LengthSeconds = rt::Div(length / kTicksPerQuarter * 60.0, Tempo);
    PerfProbe->Stop(Segment, nullptr, 0, 0);
    Segment->SetStandardMidiFile();
    return rt::True;
  } catch (const rt::Error&) {
    // A failure after PlaySegment would otherwise leave the queued song to sound on the probe.
    if (Segment) PerfProbe->Stop(Segment, nullptr, 0, 0);
    return rt::False;
  }
}

int32_t cKorva_Sound::ResumePoint() const {
  // The offset adds up over pauses. Started at 5000 and paused at 8000, the song resumes at 3001;
  // if that part starts at 10000 and is paused at 11000, the next resume is at 4002.
  return Long(int64_t(PauseTime) - SegStartTime + StartOffset + 1);
}

rt::Boolean cKorva_Sound::DMusic_PlayMidi(rt::Boolean Repeats) {
  try {
    if (rt::IsTrue(Repeats)) Loop_it_ = rt::True;
    if (!Segment) {
      rt::MsgBox("Please open a segment or MIDI file before playing", 0);
      return rt::False;
    }
    Segment->SetRepeats(rt::IsTrue(Repeats) ? -1 : 0);
    if (rt::IsTrue(Paused)) {
      StartOffset = ResumePoint();
      Segment->SetStartPoint(StartOffset);
      SegState = PerfPlay->PlaySegment(Segment, 0, 0);
      Paused = rt::False;
      return rt::True;
    }
    StartOffset = 0;
    if (rt::IsTrue(PerfPlay->IsPlaying(Segment, SegState))) PerfPlay->Stop(Segment, SegState, 0, 0);
    // Segment keeps the start point of an earlier resume, so a fresh start must reset it.
    Segment->SetStartPoint(0);
    const int32_t length = Segment->GetLength();
    Segment->SetLoopPoints(0, length);
    SegState = PerfPlay->PlaySegment(Segment, 0, 0);
    Midi_IS_Playing_ = rt::True;
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

rt::Boolean cKorva_Sound::DMusic_PauseMidi() {
  try {
    if (!Segment) return rt::False;
    // This works as a toggle: when the song is not playing, the call resumes it.
    if (rt::IsTrue(PerfPlay->IsPlaying(Segment, SegState))) {
      Paused = rt::True;
      PauseTime = PerfPlay->GetMusicTime();
      SegStartTime = SegState->GetStartTime();
      PerfPlay->Stop(Segment, nullptr, 0, 0);
    } else {
      Paused = rt::False;
      StartOffset = ResumePoint();
      Segment->SetStartPoint(StartOffset);
      SegState = PerfPlay->PlaySegment(Segment, 0, 0);
    }
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

rt::Boolean cKorva_Sound::DMusic_StopMidi() {
  try {
    if (!Segment) return rt::False;
    // With Paused cleared, the next DMusic_PlayMidi starts from the beginning instead of resuming.
    Paused = rt::False;
    PerfPlay->Stop(Segment, SegState, 0, 0);
    return rt::True;
  } catch (const rt::Error& e) {
    DMusic_ShowError(e.Number(), e.Description());
    return rt::False;
  }
}

// Undoes the setter's v * 42 - 3000. The 71 stands slightly below 3000 / 42, and rounding makes up
// the difference: 50 is stored as -900, which gives 49.57 and so 50.
int16_t cKorva_Sound::Dmusic_volume() const { return rt::CInt(PerfPlay->GetMasterVolume() / 42.0 + 71.0); }

void cKorva_Sound::Dmusic_volume(int16_t value) {
  const int32_t v = std::clamp<int32_t>(value, 0, 100);
  PerfPlay->SetMasterVolume(v * 42 - 3000);
}

int16_t cKorva_Sound::Dmusic_Percentage_Done() const {
  const int32_t now = PerfPlay->GetMusicTime();
  const int32_t start = SegState->GetStartTime();
  // SegState exists only once the song has been played. Subtracting StartOffset from the start
  // time counts the part played before a resume.
  const int32_t ticks = Long(int64_t(now) - Long(int64_t(start) - StartOffset));
  const double seconds = rt::Div(ticks / kTicksPerQuarter * 60.0, Tempo);
  const double p = rt::Int(rt::Div(seconds, LengthSeconds) * 100.0);
  // Music time runs on through repeats, so a looping song stays at 100 after its first pass.
  return p <= 100 ? rt::CInt(p) : int16_t(100);
}

double cKorva_Sound::Dmusic_LengthInSeconds() const { return rt::Variant(rt::Format00_00(LengthSeconds)).ToDouble(); }

}  // namespace korva
