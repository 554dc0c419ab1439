// Inputs the fuzz targets found, each rebuilt as the smallest file that shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "SoundFixture.hpp"

namespace korva::dx::testing {
namespace {

// The pages this process holds now, in bytes.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return int64_t{resident} * sysconf(_SC_PAGESIZE);
}

using FuzzFindings = SoundTest;

// fuzz_wav_reader, slow unit: a 130 KB WAV at 100 Hz played at its own frequency was first
// turned whole into samples at the output rate, 480 times its size (25 s under the sanitisers;
// a file of a few megabytes would have asked for gigabytes). It is mixed frame by frame instead,
// to the same linear blend of its samples.
TEST_F(FuzzFindings, ASoundFarBelowTheOutputRateIsNotKeptAtTheOutputRate) {
  constexpr int kRate = 100, kFrames = 200000;  // 400 KB of 16-bit samples
  std::vector<float> ramp(kFrames);
  for (int i = 0; i < kFrames; ++i) ramp[i] = static_cast<float>(i % 100) / 200.0f;
  const std::string path = WriteFile("slow100hz.wav", WavBytes(ramp, 1, kRate, 16));
  auto ds = rt::New<DirectX7>()->DirectSoundCreate("");
  DSBUFFERDESC d;
  d.lFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  WAVEFORMATEX f;
  auto sound = ds->CreateSoundBufferFromFile(path, d, f);

  const int64_t before = ResidentBytes();
  Platform::ClearSoundOutput();
  sound->Play(0);
  Platform::AdvanceTime(100);
  const std::vector<float> out = Platform::SoundOutput();
  EXPECT_LT(ResidentBytes() - before, int64_t{64} << 20);  // the whole sound at 48 kHz is 384 MB
  sound->Stop();

  // Output frame j blends source frames j / 480 and the next one.
  ASSERT_GE(out.size(), size_t{2 * 4800});
  for (int j = 0; j < 4800; j += 7) {
    const double pos = j * double(kRate) / Mixer::kRate;
    const int i = static_cast<int>(pos);
    const double want = ramp[i] + (ramp[i + 1] - ramp[i]) * (pos - i);
    EXPECT_NEAR(out[2 * j], want, 2e-3) << j;
    EXPECT_NEAR(out[2 * j + 1], want, 2e-3) << j;
  }
}

}  // namespace
}  // namespace korva::dx::testing
