// Long headless run of the walk-through's world with its memory use sampled: the scripted walk
// (terrain, room, cubes, lit sphere, fog, two placed sounds and a song) is walked again and
// again, 500 frames a walk, and the resident set size is read after every walk. After the first
// walks (warm-up: caches, the allocator's pools, the synthesiser's voices) it must stay flat.
//
//   bench_memory_run [--frames N] [--threads N] [--size WxH]   (defaults 10000, 4, 640x480)
//
// Prints one line per sample, the peak, and the growth after warm-up; exits 1 when the growth
// passes the limit. It is a long run: scripts/memory-run builds and runs it (not part of CI).
//
// The walk-through's own code is compiled in here so that the run draws exactly its world.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../examples/common/HostSupport.hpp"
#include "korva.hpp"
#include "platform/dx/BitmapFont.hpp"
#include "platform/win/forms/Forms.hpp"

#define main korva_walkthrough_main
#include "../examples/walkthrough/main.cpp"
#undef main

namespace {

constexpr int kWalkFrames = 500;
constexpr int kWarmUpWalks = 2;
constexpr double kGrowthLimitMB = 4.0;

// A field of /proc/self/status in megabytes (VmRSS: now, VmHWM: the peak).
double StatusMB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return -1;
}

// One scripted walk of `frames` frames from the start point, as the walk-through plays it.
void Walk(korva_DX7& e, win::HWND hwnd, World& world, cKorva_Sound& sound, int frames, int& frame) {
  using Platform = dx::Platform;
  e.SET_cameraEYE(Vec(0, 60, -120));
  e.SET_camera_DEGRE(rt::Variant(90.0));
  auto path = Path();
  Allocate(path, frames);
  Controls controls;
  for (const Segment& seg : path) {
    Platform::ReleaseAllKeys();
    for (int32_t k : seg.keys) Platform::PressKey(k);
    controls.walkStep = seg.walk / seg.frames;
    controls.turnStep = static_cast<float>(seg.turnDeg * std::numbers::pi / 180.0 / seg.frames);
    for (int f = 0; f < seg.frames; ++f, ++frame) {
      if (seg.jump) {
        if (f == 0)
          Platform::PressKey(Korva_KEY_SPACE);
        else
          Platform::ReleaseKey(Korva_KEY_SPACE);
      }
      if (seg.mousePitch != 0) {
        int counts = static_cast<int>(std::lround(seg.mousePitch / kMouseRadians));
        int dy = counts * (f + 1) / seg.frames - counts * f / seg.frames;
        Platform::SetMouseButton(Right_Button, true);
        Platform::MoveMouse(0, -dy);
      } else {
        Platform::SetMouseButton(Right_Button, false);
      }
      HandleInput(e, controls, world);
      e.Clear_3D();
      e.D3D_DEV()->BeginScene();
      DrawWorld(e, world, frame);
      e.D3D_DEV()->EndScene();
      Platform::AdvanceTime(kFrameStepMs);
      e.FLIPP(hwnd);
      if (auto listener = sound.DS_Listener()) listener->CommitDeferredSettings();
      // The headless output keeps every sample it mixed for the host to read back (the
      // walk-through writes it as its sound track); a long run reads nothing and drops it.
      Platform::ClearSoundOutput();
    }
  }
}

int RunMemory(int frames, int threads, int width, int height) {
  using Platform = dx::Platform;
  Platform::Reset();
  rt::Env().printMessages = false;
  win::HWND hwnd = Platform::CreateWindow(0, 0, width, height, "Korva memory run");
  const korva::examples::TempFolder tmpFolder("korva-memory");
  if (tmpFolder.dir.empty()) return 1;

  auto engine = rt::New<korva_DX7>();
  korva_DX7& e = *engine;
  if (e.Initialize_Windowed(hwnd) == rt::False || !e.D3D_DEV()) {
    std::fprintf(stderr, "memory run: the engine opened no 3D device\n");
    return 1;
  }
  Platform::SetRenderThreads(threads);
  e.device_CLEAR_COLOR(static_cast<int32_t>(kSky));
  World world;
  BuildWorld(e, world, tmpFolder.dir);
  auto sound = StartSound(e, hwnd, tmpFolder.dir);
  std::printf("memory run: %d frames, %dx%d, %d render thread(s), a walk every %d frames\n", frames, width, height,
              threads, kWalkFrames);
  std::printf("%8s %10s\n", "frame", "RSS MB");
  std::printf("%8d %10.1f\n", 0, StatusMB("VmRSS"));

  std::vector<double> samples;
  const auto t0 = std::chrono::steady_clock::now();
  int frame = 0;
  while (frame < frames) {
    Walk(e, hwnd, world, *sound, std::min(kWalkFrames, frames - frame), frame);
    samples.push_back(StatusMB("VmRSS"));
    std::printf("%8d %10.1f\n", frame, samples.back());
    std::fflush(stdout);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  sound->Engine_Free();
  e.DS_Listener(nullptr);
  e.FreeDX(hwnd);

  // The kernel updates the high-water mark lazily, so it can trail the last sample.
  const double peak = std::max(StatusMB("VmHWM"), *std::max_element(samples.begin(), samples.end()));
  std::printf("frames per second: %.1f (%.1f s)\n", frame / seconds, seconds);
  std::printf("peak RSS: %.1f MB\n", peak);
  if (static_cast<int>(samples.size()) <= kWarmUpWalks) {
    std::printf("growth after warm-up: not measured (run at least %d frames)\n", (kWarmUpWalks + 1) * kWalkFrames);
    return 0;
  }
  const double base = samples[kWarmUpWalks - 1];
  const double top = *std::max_element(samples.begin() + kWarmUpWalks, samples.end());
  const double growth = samples.back() - base;
  std::printf("after warm-up (frame %d on): from %.1f MB to %.1f MB (highest %.1f), growth %+.1f MB (limit %.1f)\n",
              kWarmUpWalks * kWalkFrames, base, samples.back(), top, growth, kGrowthLimitMB);
  return top - base > kGrowthLimitMB ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 10000, threads = 4, width = 640, height = 480;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char* what) -> std::string {
      if (i + 1 >= argc) Usage((std::string(what) + " needs a value").c_str());
      return argv[++i];
    };
    if (a == "--frames") {
      frames = ParseInt(next("--frames"), "--frames", 1, 10000000);
    } else if (a == "--threads") {
      threads = ParseInt(next("--threads"), "--threads", 1, 256);
    } else if (a == "--size") {
      std::string v = next("--size");
      size_t x = v.find('x');
      if (x == std::string::npos) Usage("--size takes WxH, e.g. 640x480");
      width = ParseInt(v.substr(0, x), "--size width", 64, 4096);
      height = ParseInt(v.substr(x + 1), "--size height", 64, 4096);
    } else {
      std::fprintf(stderr, "usage: bench_memory_run [--frames N] [--threads N] [--size WxH]\n");
      return 2;
    }
  }
  try {
    return RunMemory(frames, threads, width, height);
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "memory run: engine error %d: %s\n", err.Number(), err.what());
  }
  return 1;
}
