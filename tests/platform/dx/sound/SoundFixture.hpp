#pragma once
// Helpers of the sound tests: WAV files made byte by byte, tones, and measures of the mixer's
// output (level and frequency per channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "korva.hpp"
#include "platform/dx/DxFixture.hpp"

namespace korva::dx::testing {

inline constexpr double kPi = 3.14159265358979323846;

// Little-endian byte builder for RIFF files.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& Tag(const char* t) {
    b.insert(b.end(), t, t + 4);
    return *this;
  }
  Bytes& U16(uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& U32(uint32_t v) {
    U16(v & 0xFFFF);
    return U16(v >> 16);
  }
  Bytes& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // A chunk with its size and, for an odd size, the pad byte.
  Bytes& Chunk(const char* tag, const std::vector<uint8_t>& body, bool pad = true) {
    Tag(tag).U32(static_cast<uint32_t>(body.size())).Raw(body);
    if (pad && (body.size() & 1)) b.push_back(0);
    return *this;
  }
};

inline std::vector<uint8_t> FmtBody(int channels, int rate, int bits, int tag = 1, int extra = -1) {
  Bytes f;
  f.U16(tag).U16(channels).U32(rate).U32(rate * channels * bits / 8).U16(channels * bits / 8).U16(bits);
  if (extra >= 0) f.U16(extra);
  return f.b;
}

// PCM bytes of interleaved samples in -1..1.
inline std::vector<uint8_t> PcmBody(const std::vector<float>& s, int bits) {
  Bytes d;
  for (float v : s) {
    if (bits == 8)
      d.b.push_back(uint8_t(std::lround(std::clamp(v, -1.0f, 0.99f) * 128.0f) + 128));
    else
      d.U16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
  }
  return d.b;
}

// RIFF WAVE around the given chunks (already laid out in `inner`).
inline std::vector<uint8_t> Riff(const Bytes& inner) {
  Bytes r;
  r.Tag("RIFF").U32(static_cast<uint32_t>(inner.b.size() + 4)).Tag("WAVE").Raw(inner.b);
  return r.b;
}

inline std::vector<uint8_t> WavBytes(const std::vector<float>& samples, int channels, int rate, int bits) {
  Bytes in;
  in.Chunk("fmt ", FmtBody(channels, rate, bits)).Chunk("data", PcmBody(samples, bits));
  return Riff(in);
}

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = OutputPath(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// A sine of `hz` at `amplitude`, `seconds` long; stereo repeats it in both channels unless
// `rightAmplitude` is given.
inline std::vector<float> Tone(double hz, int rate, double seconds, int channels = 1, float amplitude = 0.5f,
                               float rightAmplitude = -1.0f) {
  const int frames = static_cast<int>(std::lround(rate * seconds));
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(std::sin(2 * kPi * hz * i / rate));
    s.push_back(v * amplitude);
    if (channels == 2) s.push_back(v * (rightAmplitude < 0 ? amplitude : rightAmplitude));
  }
  return s;
}

inline std::string ToneFile(const std::string& name, double hz, int rate, double seconds, int channels = 1,
                            int bits = 16, float amplitude = 0.5f) {
  return WriteFile(name, WavBytes(Tone(hz, rate, seconds, channels, amplitude), channels, rate, bits));
}

// One channel (0 left, 1 right) of the mixer's output between two times in seconds.
inline std::vector<float> Channel(const std::vector<float>& out, int channel, double from = 0, double to = 1e9) {
  const size_t frames = out.size() / 2;
  size_t a = std::min(frames, static_cast<size_t>(from * Mixer::kRate));
  size_t b = std::min(frames, static_cast<size_t>(to * Mixer::kRate));
  std::vector<float> c;
  for (size_t i = a; i < b; ++i) c.push_back(out[2 * i + channel]);
  return c;
}

inline double Rms(const std::vector<float>& s) {
  if (s.empty()) return 0;
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return std::sqrt(sum / s.size());
}

inline double Peak(const std::vector<float>& s) {
  double p = 0;
  for (float v : s) p = std::max(p, double(std::fabs(v)));
  return p;
}

// Frequency from the rising zero crossings (interpolated) of a steady tone.
inline double MeasuredFrequency(const std::vector<float>& s, int rate = Mixer::kRate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  if (crossings < 2) return 0;
  return (crossings - 1) * double(rate) / (last - first);
}

// A fresh platform with the message boxes kept quiet.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    rt::Env().printMessages = false;
  }
  void TearDown() override { Platform::Reset(); }
};

}  // namespace korva::dx::testing
