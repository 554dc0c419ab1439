// The sound mixer under load: 64 playing 3D buffers (mono, 22050 and 44100 Hz, looping, spread
// around a listener) mixed to 48 kHz stereo on one core. Prints the median multiple of real time
// over interleaved repetitions (goal: above 200x). No peer mixer is measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korva.hpp"

namespace {

using namespace korva;

// Writes a mono 16-bit sine at a fifth of full scale and returns its path. Duration times rate is
// cut to whole samples, and the file name depends on the name alone, so each tone needs its own.
std::string ToneFile(const std::string& name, double hz, int rate, double seconds) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.2f * static_cast<float>(std::sin(2 * 3.14159265358979 * hz * i / rate));
  const std::string path = "/tmp/korva-bench-" + name + ".wav";
  dx::WriteWav16(path, s.data(), s.size(), 1, rate);
  return path;
}

}  // namespace

int main() {
  dx::Platform::Reset();
  auto ds = rt::New<dx::DirectX7>()->DirectSoundCreate("");
  dx::DSBUFFERDESC pd;
  pd.lFlags = dx::DSBCAPS_PRIMARYBUFFER | dx::DSBCAPS_CTRL3D;
  dx::WAVEFORMATEX pf;
  auto listener = ds->CreateSoundBuffer(pd, pf)->GetDirectSound3DListener();
  listener->SetOrientation(0.8f, 0, 0.6f, 0, 1, 0, dx::DS3D_IMMEDIATE);
  const std::string a = ToneFile("a", 440, 22050, 1.7), b = ToneFile("b", 660, 44100, 2.3);
  std::vector<rt::Ref<dx::DirectSoundBuffer>> buffers;
  for (int i = 0; i < 64; ++i) {
    dx::DSBUFFERDESC d;
    d.lFlags = 242;
    dx::WAVEFORMATEX f;
    // Odd buffers play the 22050 Hz tone and even ones the 44100 Hz tone, so each rate gets 32
    // voices.
    auto buf = ds->CreateSoundBufferFromFile(i % 2 ? a : b, d, f);
    auto b3 = buf->GetDirectSound3DBuffer();
    const double ang = i * 0.7;
    b3->SetPosition(float(10 * std::cos(ang)), float(i % 5), float(10 * std::sin(ang)), dx::DS3D_IMMEDIATE);
    b3->SetConeAngles(0, 100, dx::DS3D_IMMEDIATE);
    b3->SetConeOutsideVolume(-400, dx::DS3D_IMMEDIATE);
    // The minus applies before the remainder, which keeps its sign, so volumes stay within
    // -1999..0: i = 55 gives -2035 % 2000 = -35.
    buf->SetVolume(-(i * 37) % 2000);
    buf->Play(dx::DSBPLAY_LOOPING);
    // Holds a reference to every buffer until the measurement is over.
    buffers.push_back(buf);
  }
  auto mixer = dx::TheMixer();
  constexpr int32_t kSeconds = 10;
  // Allocated before the timing starts: two floats per frame, 960000 at 48 kHz.
  std::vector<float> out(size_t(dx::Mixer::kRate) * 2 * kSeconds);
  std::vector<double> multiples;
  for (int rep = 0; rep < 7; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    mixer->Render(out.data(), dx::Mixer::kRate * kSeconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Ten seconds of sound rendered in 0.05 s count as 200x.
    multiples.push_back(kSeconds / wall);
  }
  std::sort(multiples.begin(), multiples.end());
  double peak = 0;
  // Each repetition overwrites the output, so this is the peak of the last one.
  for (float v : out) peak = std::max(peak, double(std::fabs(v)));
  std::printf("sound_mix: 64 3D buffers, %d s of 48 kHz stereo: median %.0fx real time (goal 200x), peak %.2f\n",
              kSeconds, multiples[multiples.size() / 2], peak);
  return 0;
}
