// A whole song rendered offline: the MIDI reader, the sequencer and the synthesiser into the
// mixer on one core, as fast as they go. Prints the median multiple of real time over
// interleaved repetitions (goal: above 50x). No peer synthesiser is measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korva.hpp"

int main(int argc, char** argv) {
  using namespace korva;
  std::string song = argc > 1 ? argv[1] : "/usr/share/games/openttd/baseset/openmsx/flying_scotsman.mid";
  if (!std::filesystem::exists(song)) song = "/usr/share/planetblupi/music/music001.mid";
  if (!std::filesystem::exists(song) || !std::filesystem::exists(dx::kDefaultSoundFont)) {
    std::printf("music_render: no song or sound font installed, skipped\n");
    return 0;
  }
  std::vector<double> multiples;
  double seconds = 0, peak = 0;
  for (int rep = 0; rep < 5; ++rep) {
    dx::Platform::Reset();
    auto dx7 = rt::New<dx::DirectX7>();
    auto seg = dx7->DirectMusicLoaderCreate()->LoadSegment(song);
    auto perf = dx7->DirectMusicPerformanceCreate();
    perf->Init(nullptr, 0);
    perf->SetPort(-1, 80);
    auto mixer = dx::TheMixer();
    std::vector<float> block(2 * 4800);
    const auto t0 = std::chrono::steady_clock::now();
    auto state = perf->PlaySegment(seg, 0, 0);
    int64_t frames = 0;
    while (perf->IsPlaying(seg, state) == rt::True && frames < int64_t(dx::Mixer::kRate) * 1200) {
      mixer->Render(block.data(), 4800);
      frames += 4800;
      for (float v : block) peak = std::max(peak, double(std::fabs(v)));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds = double(frames) / dx::Mixer::kRate;
    multiples.push_back(seconds / wall);
  }
  std::sort(multiples.begin(), multiples.end());
  std::printf("music_render: %s, %.1f s of music: median %.0fx real time (goal 50x), peak %.2f\n",
              std::filesystem::path(song).filename().c_str(), seconds, multiples[multiples.size() / 2], peak);
  return 0;
}
