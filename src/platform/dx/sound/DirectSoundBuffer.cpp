/*
 * Plays sample buffers into a stereo mix and keeps the settings that shape them. Play registers
 * the buffer with the shared mixer, and MixInto then adds resampled frames to the output,
 * advancing pos_ by Step() for each one. Volume, pan and 3D changes reach the sound through
 * CurrentGains, which recomputes only when a change counter has moved. The 3D interface stores
 * nothing itself: its setters pass small assignments to Set3D, which applies them at once or
 * queues them until the listener's commit count changes.
 */
#include "platform/dx/sound/DirectSoundBuffer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/sound/DirectSound3DBuffer.hpp"
#include "platform/dx/sound/MixKernels.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {
namespace {

// One whole frame in 32.32 fixed point: the high half of a position is the frame index, the low
// half the fraction.
constexpr uint64_t kOne = uint64_t(1) << 32;

// Averaging rather than summing keeps the result within the range of the inputs.
std::vector<float> DownmixToMono(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return mono;
}

void CheckApply(int32_t applyFlag) {
  if (applyFlag != DS3D_IMMEDIATE && applyFlag != DS3D_DEFERRED) rt::RaisePlatform(DSERR_INVALIDPARAM);
}

}  // namespace

DirectSoundBuffer::DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags, const WAVEFORMATEX& format,
                                     std::vector<float> samples)
    : device_(std::move(device)), flags_(flags), format_(format) {
  channels_ = format.nChannels;
  // Counted with the format's channels, before any downmix. format_ also stays stereo, so byte
  // positions and sizes remain those of the caller's format although samples_ may hold one
  // channel.
  frames_ = static_cast<int32_t>(samples.size() / static_cast<size_t>(std::max<int32_t>(channels_, 1)));
  // A stereo sound placed in 3D is heard from one point.
  if ((flags_ & DSBCAPS_CTRL3D) && channels_ == 2) {
    samples_ = DownmixToMono(samples);
    channels_ = 1;
  } else {
    samples_ = std::move(samples);
  }
}

DirectSoundBuffer::DirectSoundBuffer(std::shared_ptr<SoundDevice> device, int32_t flags)
    : device_(std::move(device)), flags_(flags) {}

// Play hands the mixer a raw pointer, so it must be withdrawn before the object goes away.
DirectSoundBuffer::~DirectSoundBuffer() { device_->mixer->Remove(this); }

void DirectSoundBuffer::Require(int32_t cap) const {
  if (!(flags_ & cap)) rt::RaisePlatform(DSERR_CONTROLUNAVAIL);
}

void DirectSoundBuffer::Play(int32_t flags) {
  if (flags & ~DSBPLAY_LOOPING) rt::RaisePlatform(DSERR_INVALIDPARAM);
  if (IsPrimary()) return;  // the primary always runs
  // Updated even while playing, so a second Play can switch looping on or off without restarting
  // or registering twice. An empty buffer never starts.
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  if (!playing_ && frames_ > 0) {
    playing_ = true;
    device_->mixer->Add(this);
  }
}

void DirectSoundBuffer::Stop() {
  if (!playing_) return;
  playing_ = false;
  device_->mixer->Remove(this);
}

int32_t DirectSoundBuffer::GetStatus() const {
  if (!playing_) return 0;
  return DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
}

void DirectSoundBuffer::GetCurrentPosition(DSCURSORS& c) const {
  // The fraction is dropped: position 10.5 with 4-byte frames reports 40.
  c.lPlay = static_cast<int32_t>((pos_ >> 32) * static_cast<uint64_t>(format_.nBlockAlign));
  c.lWrite = c.lPlay;
}

void DirectSoundBuffer::SetCurrentPosition(int32_t bytes) {
  if (IsPrimary()) rt::RaisePlatform(DSERR_INVALIDCALL);
  if (bytes < 0 || bytes >= BufferBytes()) rt::RaisePlatform(DSERR_INVALIDPARAM);
  // Rounds down to a whole frame and clears the fraction: byte 10 with 4-byte frames moves to
  // frame 2.
  pos_ = static_cast<uint64_t>(bytes / format_.nBlockAlign) << 32;
}

void DirectSoundBuffer::SetVolume(int32_t volume) {
  Require(DSBCAPS_CTRLVOLUME);
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) rt::RaisePlatform(DSERR_INVALIDPARAM);
  volume_ = volume;
  // Makes the cached gains stale, so the next CurrentGains computes them again.
  ++changes_;
}
int32_t DirectSoundBuffer::GetVolume() const {
  Require(DSBCAPS_CTRLVOLUME);
  return volume_;
}

void DirectSoundBuffer::SetPan(int32_t pan) {
  Require(DSBCAPS_CTRLPAN);
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) rt::RaisePlatform(DSERR_INVALIDPARAM);
  pan_ = pan;
  ++changes_;
}
int32_t DirectSoundBuffer::GetPan() const {
  Require(DSBCAPS_CTRLPAN);
  return pan_;
}

void DirectSoundBuffer::SetFrequency(int32_t hz) {
  Require(DSBCAPS_CTRLFREQUENCY);
  if (IsPrimary()) rt::RaisePlatform(DSERR_INVALIDCALL);
  if (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX))
    rt::RaisePlatform(DSERR_INVALIDPARAM);
  // No change is counted here because the gains do not depend on the rate; MixInto calls Step()
  // afresh each time.
  frequency_ = hz;
}
int32_t DirectSoundBuffer::GetFrequency() const {
  Require(DSBCAPS_CTRLFREQUENCY);
  return frequency_ == DSBFREQUENCY_ORIGINAL ? format_.lSamplesPerSec : frequency_;
}

void DirectSoundBuffer::GetFormat(WAVEFORMATEX& format) const { format = format_; }

rt::Ref<DirectSound3DBuffer> DirectSoundBuffer::GetDirectSound3DBuffer() {
  Require(DSBCAPS_CTRL3D);
  if (IsPrimary()) rt::RaisePlatform(DSERR_INVALIDCALL);
  return rt::New<DirectSound3DBuffer>(rt::Ref<DirectSoundBuffer>(this));
}

rt::Ref<DirectSound3DListener> DirectSoundBuffer::GetDirectSound3DListener() {
  if (!IsPrimary()) rt::RaisePlatform(DSERR_INVALIDCALL);
  Require(DSBCAPS_CTRL3D);
  return device_->listener;
}

// Updates set3D_ in either case, so the getters see the value immediately, while committed3D_ is
// what the gains are computed from.
void DirectSoundBuffer::Set3D(int32_t applyFlag, std::function<void(Sound3DParams&)> assign) {
  CheckApply(applyFlag);
  // Without this, a new deferred setting would join an already committed queue and take effect too
  // early. With a queue begun at commit count 4 and the count now 5, the old entries are applied
  // first and the new one waits from 5.
  Committed3D();  // settings deferred before the last commit belong to it
  assign(set3D_);
  if (applyFlag == DS3D_IMMEDIATE) {
    assign(committed3D_);
    ++changes_;
  } else {
    // Only the first entry of a queue records the count; later ones wait for the same commit.
    if (pending3D_.empty()) pendingSince_ = device_->listener->CommitCount();
    pending3D_.push_back(std::move(assign));
  }
}

// Commits are noticed lazily: the listener does not call the buffers, so each one compares counts
// when its settings are next needed. Entries run in the order they were set, so the last one for a
// field wins.
const Sound3DParams& DirectSoundBuffer::Committed3D() {
  if (!pending3D_.empty() && device_->listener->CommitCount() != pendingSince_) {
    for (auto& assign : pending3D_) assign(committed3D_);
    pending3D_.clear();
    ++changes_;
  }
  return committed3D_;
}

StereoGain DirectSoundBuffer::CurrentGains() {
  // Must come before the comparison, since applying a queue raises changes_.
  Committed3D();
  const uint64_t heard = device_->listener->ChangeCount();
  if (gainsValid_ && heard == gainsHeard_ && changes_ == gainsChanges_) return gains_;
  gains_ = ComputeGains();
  gainsValid_ = true;
  gainsHeard_ = heard;
  gainsChanges_ = changes_;
  return gains_;
}

StereoGain DirectSoundBuffer::ComputeGains() {
  // Volume scales both paths. With 3D control the pan is not used; otherwise a pan of 600 lowers
  // the left channel by 6 dB and leaves the right one alone.
  const float volume = GainOfHundredthsDb(volume_);
  if (flags_ & DSBCAPS_CTRL3D) {
    const auto& l = *device_->listener;
    const ListenerFrame frame{l.CommittedPosition(), l.CommittedFront(), l.CommittedTop(), l.CommittedRolloff()};
    StereoGain g = Place(frame, Committed3D());
    return {g.left * volume, g.right * volume};
  }
  // Pan takes level from the far channel only.
  return {volume * (pan_ > 0 ? GainOfHundredthsDb(-pan_) : 1.0f),
          volume * (pan_ < 0 ? GainOfHundredthsDb(pan_) : 1.0f)};
}

// A sound at half of Mixer::kRate steps by 2^31, half a frame; one at kRate steps by exactly kOne.
uint64_t DirectSoundBuffer::Step() const {
  const double hz = frequency_ == DSBFREQUENCY_ORIGINAL ? format_.lSamplesPerSec : frequency_;
  return static_cast<uint64_t>(std::llround(hz * double(kOne) / Mixer::kRate));
}

// The sound at its own rate, read at every output frame j (source position j * step) while
// both frames read lie inside. Made once, on the first playing at the original frequency.
// A sound far below the output rate would be kept at many times its own size (480 times at
// 100 Hz, gigabytes for a few megabytes of file): it stays unmade and the sound is read frame by
// frame, to the same samples.
const std::vector<float>& DirectSoundBuffer::AtOutputRate() {
  // An empty result means there is no table, either because no pair of frames exists to blend or
  // because it would be too large. MixInto handles both by reading frame by frame.
  if (!atOutputRate_.empty() || frames_ < 2) return atOutputRate_;
  const uint64_t step = Step();
  // Counts the positions below the last frame. With 4 frames and a step of one half, j runs from 0
  // to 5, the last position being 2.5, so there are 6 reads.
  const uint64_t reads = ((uint64_t(frames_) - 1) * kOne - 1) / step + 1;  // j with index + 1 inside
  constexpr uint64_t kMaxExpansion = 8;
  if (reads > kMaxExpansion * uint64_t(frames_)) return atOutputRate_;
  atOutputRate_.resize(reads * channels_);
  for (uint64_t j = 0; j < reads; ++j) {
    const uint64_t pos = j * step;
    const uint64_t idx = pos >> 32;
    const float t = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
    for (int32_t c = 0; c < channels_; ++c) {
      const float a = samples_[idx * channels_ + c], b = samples_[(idx + 1) * channels_ + c];
      atOutputRate_[j * channels_ + c] = a + (b - a) * t;
    }
  }
  return atOutputRate_;
}

// Adds to out, never overwriting it, so several sources can share one mix. Each pass of the loop
// wraps, mixes a run or mixes a single frame. False means that the sound is not playing or has
// just ended; frames added before the end stay in out.
bool DirectSoundBuffer::MixInto(float* out, int32_t frames) {
  if (!playing_) return false;
  const StereoGain g = CurrentGains();
  const bool original = frequency_ == DSBFREQUENCY_ORIGINAL;
  const uint64_t step = Step();
  const float stepFrames = static_cast<float>(double(step) / double(kOne));
  const uint64_t n = static_cast<uint64_t>(frames_);
  const float* src = samples_.data();
  int32_t done = 0;
  while (done < frames) {
    const uint64_t idx = pos_ >> 32;
    // Original-rate loops drop the overshoot: 3 frames at step 2 read 0 and 2, then 0 again rather
    // than 1. This keeps the position on the table's grid.
    if (idx >= n) {
      if (!looping_) {
        playing_ = false;
        pos_ = 0;
        return false;
      }
      // At the sound's own rate a loop lasts whole output frames, so that every pass reads the
      // same frames; at any other frequency the position wraps exactly.
      pos_ = original ? 0 : pos_ - (n << 32);
      // The position is tested again because one step may exceed the whole sound: 1 frame at step
      // 2.5 goes from 2.5 to 1.5 to 0.5.
      continue;
    }
    float* o = out + 2 * done;
    // The table holds only multiples of step, and SetCurrentPosition can land between them; such
    // positions take the run below instead. Past the table's end, or without one, control falls
    // through to the exact single-frame code.
    if (original && pos_ % step == 0) {
      const std::vector<float>& r = AtOutputRate();
      const uint64_t j = pos_ / step;
      const uint64_t have = r.size() / channels_;
      if (j < have) {
        const auto count = static_cast<int32_t>(std::min<uint64_t>(have - j, static_cast<uint64_t>(frames - done)));
        MixStreamKernel(channels_)(r.data() + j * channels_, o, count, g.left, g.right);
        pos_ += step * static_cast<uint64_t>(count);
        done += count;
        continue;
      }
    } else if (idx + 2 < n) {
      // A straight run while every read stays a frame clear of the end (the kernel's float
      // positions may land one frame late); the exact position then moves on by whole steps.
      const uint64_t runs = ((n - 2) * kOne - 1 - pos_) / step + 1;
      // With 10 frames, position 0 and step 1.5, runs is 6: the last read is at 7.5 and touches
      // frames 7 and 8, leaving frame 9 spare.
      const auto count = static_cast<int32_t>(std::min<uint64_t>(runs, static_cast<uint64_t>(frames - done)));
      // Only the fraction is passed, with src moved to the current frame, so the kernel's floats
      // stay small and keep their precision deep into a long sound.
      const float x0 = static_cast<float>(static_cast<uint32_t>(pos_)) * (1.0f / 4294967296.0f);
      MixRunKernel(channels_)(src + idx * channels_, x0, stepFrames, o, count, g.left, g.right);
      pos_ += step * static_cast<uint64_t>(count);
      done += count;
      continue;
    }
    // The last frames, exactly: the final one blends into the first when looping, into
    // silence otherwise.
    const float t = static_cast<float>(static_cast<uint32_t>(pos_)) * (1.0f / 4294967296.0f);
    for (int32_t c = 0; c < 2; ++c) {
      // A mono source feeds both sides.
      const int32_t sc = channels_ == 1 ? 0 : c;
      const float a = src[idx * channels_ + sc];
      const float b = idx + 1 < n ? src[(idx + 1) * channels_ + sc] : looping_ ? src[sc] : 0.0f;
      o[c] += (a + (b - a) * t) * (c == 0 ? g.left : g.right);
    }
    pos_ += step;
    ++done;
  }
  return true;
}

// --- the 3D interface ---

namespace {
void CheckDistance(float d) {
  // Written as a negated comparison so that NaN is refused along with zero and negatives.
  if (!(d > 0.0f) || !std::isfinite(d)) rt::RaisePlatform(DSERR_INVALIDPARAM);
}
void CheckFinite(float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) rt::RaisePlatform(DSERR_INVALIDPARAM);
}
}  // namespace

// The value is checked before Set3D is called, so a refused one changes neither the set nor the
// queued state. The lambda copies its arguments because a deferred one runs after this call has
// returned. The other setters work the same way.
void DirectSound3DBuffer::SetPosition(float x, float y, float z, int32_t applyFlag) {
  CheckFinite(x, y, z);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.position = {x, y, z}; });
}
void DirectSound3DBuffer::GetPosition(D3DVECTOR& position) const { position = Set().position; }

void DirectSound3DBuffer::SetVelocity(float x, float y, float z, int32_t applyFlag) {
  CheckFinite(x, y, z);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.velocity = {x, y, z}; });
}
void DirectSound3DBuffer::GetVelocity(D3DVECTOR& velocity) const { velocity = Set().velocity; }

void DirectSound3DBuffer::SetConeAngles(int32_t inside, int32_t outside, int32_t applyFlag) {
  if (inside < 0 || outside > DS3D_MAXCONEANGLE || inside > outside) rt::RaisePlatform(DSERR_INVALIDPARAM);
  // Both angles travel in one assignment, so the checked pair is always applied together.
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) {
    p.insideConeAngle = inside;
    p.outsideConeAngle = outside;
  });
}
void DirectSound3DBuffer::GetConeAngles(int32_t& inside, int32_t& outside) const {
  inside = Set().insideConeAngle;
  outside = Set().outsideConeAngle;
}

void DirectSound3DBuffer::SetConeOrientation(float x, float y, float z, int32_t applyFlag) {
  CheckFinite(x, y, z);
  // Stored as given, without normalising its length.
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.coneOrientation = {x, y, z}; });
}
void DirectSound3DBuffer::GetConeOrientation(D3DVECTOR& o) const { o = Set().coneOrientation; }

void DirectSound3DBuffer::SetConeOutsideVolume(int32_t volume, int32_t applyFlag) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) rt::RaisePlatform(DSERR_INVALIDPARAM);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.coneOutsideVolume = volume; });
}
int32_t DirectSound3DBuffer::GetConeOutsideVolume() const { return Set().coneOutsideVolume; }

void DirectSound3DBuffer::SetMinDistance(float d, int32_t applyFlag) {
  CheckDistance(d);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.minDistance = d; });
}
float DirectSound3DBuffer::GetMinDistance() const { return Set().minDistance; }

void DirectSound3DBuffer::SetMaxDistance(float d, int32_t applyFlag) {
  CheckDistance(d);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.maxDistance = d; });
}
float DirectSound3DBuffer::GetMaxDistance() const { return Set().maxDistance; }

void DirectSound3DBuffer::SetMode(int32_t mode, int32_t applyFlag) {
  if (mode < DS3DMODE_NORMAL || mode > DS3DMODE_DISABLE) rt::RaisePlatform(DSERR_INVALIDPARAM);
  buffer_->Set3D(applyFlag, [=](Sound3DParams& p) { p.mode = mode; });
}
int32_t DirectSound3DBuffer::GetMode() const { return Set().mode; }

}  // namespace korva::dx
