/*
 * Sums registered sources into interleaved stereo float. Advance turns milliseconds into frames
 * and grows the kept output, then Render fills that room block by block and drops sources that
 * report their end. The source list holds bare pointers behind a lock, so a source must be removed
 * before it is destroyed.
 */
#include "platform/dx/sound/Mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dx/PlatformState.hpp"

namespace korva::dx {

std::shared_ptr<Mixer> TheMixer() {
  auto& m = ThePlatformState().mixer;
  if (!m) m = std::make_shared<Mixer>();
  return m;
}

float GainOfHundredthsDb(int32_t v) {
  if (v <= -10000) return 0.0f;
  // Amplitude takes 20 dB per factor of ten, hence 2000 hundredths: -600 gives 10^-0.3, about 0.5.
  return static_cast<float>(std::pow(10.0, v / 2000.0));
}

void Mixer::Add(MixSource* source) {
  std::lock_guard<std::mutex> g(lock_);
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Mixer::Remove(MixSource* source) {
  std::lock_guard<std::mutex> g(lock_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

bool Mixer::HasSource(const MixSource* source) {
  std::lock_guard<std::mutex> g(lock_);
  return std::find(sources_.begin(), sources_.end(), source) != sources_.end();
}

void Mixer::Render(float* out, int32_t frames) {
  // Held while sources run and not recursive, so MixInto must not call Add or HasSource either.
  std::lock_guard<std::mutex> g(lock_);
  while (frames > 0) {
    const int32_t n = std::min(frames, kBlockFrames);
    std::memset(out, 0, sizeof(float) * kChannels * n);
    // A source that finished leaves the list here, never inside its own MixInto.
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [&](MixSource* s) { return !s->MixInto(out, n); }),
                   sources_.end());
    frames_ += n;
    out += kChannels * n;
    frames -= n;
  }
}

void Mixer::Advance(int32_t ms) {
  if (ms <= 0 || !IsOpen()) return;
  // Exactly 48 frames a millisecond, so short steps lose no fraction.
  const int64_t frames = int64_t(ms) * kRate / 1000;
  size_t at = output_.size();
  output_.resize(at + static_cast<size_t>(frames) * kChannels);
  for (int64_t left = frames; left > 0;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, 1 << 20));
    Render(output_.data() + at, n);
    at += static_cast<size_t>(n) * kChannels;
    left -= n;
  }
}

}  // namespace korva::dx
