/*
 * Plays MIDI songs on a music clock that moves as the mixer pulls audio. MixInto cuts each request
 * into chunks that stop where NextActionTime finds something due, renders a chunk, moves the clock
 * and has Dispatch start, feed, loop or end the playings. PlaySegment adds to states_, the list
 * these steps share; EndState only marks an entry, and DropEnded takes it out later. Init must
 * come before PlaySegment, and CloseDown is final.
 */
#include "platform/dx/music/DirectMusicPerformance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Rendering stops this long after the last voice and the last song ended (reverb tails).
constexpr int64_t kTailFrames = 2 * Mixer::kRate;

// The binary search needs events sorted by tick. With ticks 0, 0, 768, 768 and tick 768 it gives
// index 2, so every event on the tick itself is still to be played.
size_t FirstEventAt(const MidiSong& song, int32_t tick) {
  return static_cast<size_t>(std::lower_bound(song.events.begin(), song.events.end(), tick,
                                              [](const MidiEvent& e, int32_t t) { return e.tick < t; }) -
                             song.events.begin());
}

// A change on the tick itself is skipped, because callers set that tempo through TempoAt: with
// changes at 0, 768 and 1536, tick 768 gives index 2.
size_t FirstTempoAfter(const MidiSong& song, int32_t tick) {
  size_t i = 0;
  while (i < song.tempos.size() && song.tempos[i].tick <= tick) ++i;
  return i;
}

}  // namespace

DirectMusicPerformance::DirectMusicPerformance() { mixer_->Add(this); }

DirectMusicPerformance::~DirectMusicPerformance() { mixer_->Remove(this); }

void DirectMusicPerformance::RequireInit() const {
  if (!initialised_ || closed_) rt::RaisePlatform(DMUS_E_NOT_INIT, "The performance is not initialised");
}

void DirectMusicPerformance::Init(const rt::Ref<DirectSound>&, win::HWND) {
  if (closed_) rt::RaisePlatform(DMUS_E_NOT_INIT, "The performance was closed down");
  initialised_ = true;
}

void DirectMusicPerformance::SetPort(int32_t port, int32_t channelGroups) {
  RequireInit();
  if (port != -1 || channelGroups < 1 || channelGroups > 1000) rt::RaisePlatform(DMUS_E_INVALIDARG);
}

void DirectMusicPerformance::SetMasterVolume(int32_t volume) {
  if (volume < -10000 || volume > 2000) rt::RaisePlatform(DMUS_E_INVALIDARG);
  masterVolume_ = volume;
}

int32_t DirectMusicPerformance::GetMusicTime() const {
  return static_cast<int32_t>(std::min(std::floor(musicTime_), double(std::numeric_limits<int32_t>::max())));
}

rt::Ref<DirectMusicSegmentState> DirectMusicPerformance::PlaySegment(const rt::Ref<DirectMusicSegment>& segment,
                                                                     int32_t, int32_t startTime) {
  RequireInit();
  if (!segment) rt::RaisePlatform(DMUS_E_INVALIDARG);
  auto s = rt::New<DirectMusicSegmentState>();
  s->segment_ = segment;
  s->startPoint_ = segment->GetStartPoint();
  s->loopStart_ = segment->GetLoopPointStart();
  s->loopEnd_ = segment->GetLoopPointEnd();
  // Loop points and repeats are copied, so later changes to the segment leave this playing alone.
  if (s->loopStart_ == 0 && s->loopEnd_ == 0) s->loopEnd_ = segment->GetLength();
  s->repeatsLeft_ = segment->GetRepeats();
  const int32_t now = GetMusicTime();
  // GetMusicTime rounds down, so a start of "now" is never ahead of the fractional clock and
  // begins at once below.
  s->startTime_ = startTime > now ? startTime : now;
  s->passStart_ = s->startTime_;
  s->passFrom_ = s->startPoint_;
  s->next_ = FirstEventAt(segment->Song(), s->startPoint_);
  states_.push_back(s);
  if (s->startTime_ <= musicTime_) StartState(*s);
  return s;
}

void DirectMusicPerformance::Stop(const rt::Ref<DirectMusicSegment>& segment,
                                  const rt::Ref<DirectMusicSegmentState>& state, int32_t, int32_t) {
  for (const auto& s : states_) {
    const bool chosen = state ? s == state && (!segment || s->segment_ == segment) : !segment || s->segment_ == segment;
    if (chosen) EndState(*s);
  }
  DropEnded();
}

rt::Boolean DirectMusicPerformance::IsPlaying(const rt::Ref<DirectMusicSegment>& segment,
                                              const rt::Ref<DirectMusicSegmentState>& state) {
  if (!segment && !state) rt::RaisePlatform(DMUS_E_INVALIDARG);
  for (const auto& s : states_) {
    if (s->ended_) continue;
    if (state ? s == state && (!segment || s->segment_ == segment) : s->segment_ == segment) return rt::True;
  }
  return rt::False;
}

double DirectMusicPerformance::GetTempo(int32_t time, int32_t& until) const {
  until = 0;
  const DirectMusicSegmentState* covering = nullptr;
  for (const auto& s : states_)
    if (!s->ended_ && s->startTime_ <= time && (!covering || s->startTime_ >= covering->startTime_)) covering = s.get();
  if (!covering) return tempo_;
  const MidiSong& song = covering->segment_->Song();
  // The tick is projected from the current pass: if that began at music time 1000 from tick 0,
  // time 1768 is tick 768, and a change at tick 1536 puts `until` at 2536.
  const double tick = std::clamp(covering->passFrom_ + (time - covering->passStart_), 0.0, double(song.length));
  const auto at = static_cast<int32_t>(tick);
  for (const TempoChange& t : song.tempos)
    if (t.tick > at) {
      until = static_cast<int32_t>(std::min<double>(time + double(t.tick - at), std::numeric_limits<int32_t>::max()));
      break;
    }
  return song.TempoAt(at);
}

void DirectMusicPerformance::CloseDown() {
  for (const auto& s : states_) EndState(*s);
  DropEnded();
  synth_.reset();
  closed_ = true;
}

// A repeat count of -1 is nonzero and so loops without end. A pass that began at or beyond the
// loop end plays on to the song's end instead.
bool DirectMusicPerformance::Loops(const DirectMusicSegmentState& s) {
  return s.repeatsLeft_ != 0 && s.loopEnd_ > s.loopStart_ && s.passFrom_ < s.loopEnd_;
}

// With length 3072, loop 768 to 1536 and one repeat, the first pass ends at 1536; the second
// starts at 768 with no repeats left and runs to 3072.
int32_t DirectMusicPerformance::PassEnd(const DirectMusicSegmentState& s) const {
  return Loops(s) ? s.loopEnd_ : s.segment_->GetLength();
}

void DirectMusicPerformance::StartState(DirectMusicSegmentState& s) {
  // The newest playing is the one heard: it ends any other.
  for (const auto& other : states_)
    if (other.get() != &s && other->started_ && !other->ended_) EndState(*other);
  s.started_ = true;
  const MidiSong& song = s.segment_->Song();
  // Programs, controllers and bends set before the start point hold from it on.
  for (size_t i = 0; i < song.events.size() && song.events[i].tick < s.startPoint_; ++i) {
    // The mask drops the channel: 0xC3 becomes 0xC0 and is sent, while a note on such as 0x93 is
    // passed over, so no earlier notes sound.
    const uint8_t kind = song.events[i].status & 0xF0;
    if (kind == 0xB0 || kind == 0xC0 || kind == 0xE0) Send(song.events[i]);
  }
  SetTempo(song.TempoAt(s.startPoint_));
  s.nextTempo_ = FirstTempoAfter(song, s.startPoint_);
}

// Entries stay in states_ so that callers may be looping over it. Ending a queued playing silences
// nothing, as the channels may belong to the one now heard.
void DirectMusicPerformance::EndState(DirectMusicSegmentState& s) {
  if (s.ended_) return;
  s.ended_ = true;
  if (s.started_ && synth_) synth_->Silence(0xFFFF);
}

void DirectMusicPerformance::DropEnded() {
  states_.erase(std::remove_if(states_.begin(), states_.end(), [](const auto& s) { return s->ended_; }),
                states_.end());
}

// The times here must match the tests in Dispatch: if something counted as due here but was not
// consumed there, MixInto would loop without advancing.
double DirectMusicPerformance::NextActionTime() const {
  double next = kNever;
  for (const auto& sp : states_) {
    const DirectMusicSegmentState& s = *sp;
    if (s.ended_) continue;
    if (!s.started_) {
      next = std::min(next, double(s.startTime_));
      continue;
    }
    const MidiSong& song = s.segment_->Song();
    const int32_t end = PassEnd(s);
    // An event exactly on the end tick is not part of the pass.
    if (s.next_ < song.events.size() && song.events[s.next_].tick < end)
      next = std::min(next, s.passStart_ + (song.events[s.next_].tick - s.passFrom_));
    if (s.nextTempo_ < song.tempos.size() && song.tempos[s.nextTempo_].tick < end)
      next = std::min(next, s.passStart_ + (song.tempos[s.nextTempo_].tick - s.passFrom_));
    next = std::min(next, s.passStart_ + (end - s.passFrom_));
  }
  return next;
}

void DirectMusicPerformance::Dispatch() {
  const std::vector<rt::Ref<DirectMusicSegmentState>> now = states_;
  for (const auto& sp : now) {
    DirectMusicSegmentState& s = *sp;
    if (s.ended_) continue;
    if (!s.started_) {
      if (s.startTime_ > musicTime_) continue;
      StartState(s);
    }
    const MidiSong& song = s.segment_->Song();
    // Each pass ends at least one tick after it began, so this loop ends.
    while (!s.ended_) {
      const int32_t end = PassEnd(s);
      // Tempo changes are taken before the events due at the same moment.
      auto due = [&](int32_t tick) { return tick < end && s.passStart_ + (tick - s.passFrom_) <= musicTime_; };
      while (s.nextTempo_ < song.tempos.size() && due(song.tempos[s.nextTempo_].tick))
        SetTempo(song.tempos[s.nextTempo_++].bpm);
      while (s.next_ < song.events.size() && due(song.events[s.next_].tick)) Send(song.events[s.next_++]);
      const double endTime = s.passStart_ + (end - s.passFrom_);
      if (endTime > musicTime_) break;
      if (end != s.loopEnd_ || !Loops(s)) {
        EndState(s);
        break;
      }
      if (s.repeatsLeft_ > 0) --s.repeatsLeft_;
      // Cuts notes still held at the loop end, whose note offs may lie beyond it.
      if (synth_) synth_->Silence(0xFFFF);
      // Uses the exact end, not the clock, which may have run up to a frame past it; otherwise
      // each repeat would add that delay.
      s.passStart_ = endTime;
      s.passFrom_ = s.loopStart_;
      s.next_ = FirstEventAt(song, s.loopStart_);
      SetTempo(song.TempoAt(s.loopStart_));
      s.nextTempo_ = FirstTempoAfter(song, s.loopStart_);
    }
  }
  DropEnded();
}

// Computed afresh from the anchor, so rounding does not build up. At 120 beats a minute, one
// second of frames adds 120 * 768 / 60 = 1536 ticks.
void DirectMusicPerformance::UpdateMusicTime() {
  musicTime_ = anchorTime_ + double(frames_ - anchorFrame_) * tempo_ * kMusicTicksPerQuarter / (60.0 * Mixer::kRate);
}

// The anchor moves to the present first, so frames already played keep the old tempo and the clock
// does not jump.
void DirectMusicPerformance::SetTempo(double bpm) {
  if (bpm == tempo_) return;
  UpdateMusicTime();
  anchorTime_ = musicTime_;
  anchorFrame_ = frames_;
  tempo_ = bpm;
}

void DirectMusicPerformance::Send(const MidiEvent& e) {
  // The synthesiser is made at the first message and tried only once; if that fails, the clock and
  // the playings go on in silence.
  if (!synthTried_) {
    synthTried_ = true;
    synth_ = MusicSynth::Create();
  }
  quietFrames_ = 0;
  if (synth_) synth_->Send(e.status, e.data1, e.data2);
}

void DirectMusicPerformance::Render(float* out, int32_t frames) {
  if (!synth_) return;
  if (states_.empty() && synth_->ActiveVoices() == 0) {
    if (quietFrames_ > kTailFrames) return;
    quietFrames_ += frames;
  }
  // Hundredths of a decibel to a factor: -2000 gives 0.1, 0 gives 1 and 2000 gives 10. The lowest
  // setting is made fully silent.
  const float gain = masterVolume_ <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, masterVolume_ / 2000.0));
  synth_->MixInto(out, frames, gain);
}

bool DirectMusicPerformance::MixInto(float* out, int32_t frames) {
  int32_t done = 0;
  while (done < frames) {
    const double ticksPerFrame = tempo_ * kMusicTicksPerQuarter / 60.0 / Mixer::kRate;
    const double next = NextActionTime();
    int32_t chunk = frames - done;
    if (next < kNever) {
      const double wait = (next - musicTime_) / ticksPerFrame;
      if (wait <= 0) {
        Dispatch();
        continue;
      }
      // Rounded up to whole frames: a wait of 2.3 frames renders 3. As the wait is above zero, the
      // chunk is at least one frame and the loop moves on.
      chunk = static_cast<int32_t>(std::min<double>(chunk, std::ceil(wait)));
    }
    Render(out + 2 * done, chunk);
    frames_ += chunk;
    UpdateMusicTime();
    done += chunk;
    Dispatch();
  }
  return true;
}

}  // namespace korva::dx
