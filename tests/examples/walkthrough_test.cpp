// Runs the walk-through host end to end and checks the pictures it writes: the sky where the
// clear colour should show, and the terrain, the room and the cubes against small golden
// images (8 x 8 block averages) made from frames that were looked at and judged right.
//
// KORVA_UPDATE_GOLDEN=1 rewrites the golden images from this run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dx/sound/WavFile.hpp"
#include "platform/win/PngWriter.hpp"

namespace fs = std::filesystem;

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xAARRGGBB
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Image ReadPNG(const std::string& path) {
  Image img;
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return img;
  p.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  img.w = static_cast<int>(p.width);
  img.h = static_cast<int>(p.height);
  img.px.resize(static_cast<size_t>(img.w) * img.h);
  if (!png_image_finish_read(&p, nullptr, img.px.data(), 0, nullptr)) img = Image{};
  return img;
}

int Chan(uint32_t c, int k) { return static_cast<int>((c >> (16 - 8 * k)) & 0xFF); }

// Averages of 8 x 8 blocks of the rectangle (x0, y0, w, h).
Image Downscale(const Image& src, int x0, int y0, int w, int h) {
  Image out;
  if (src.w < x0 + w || src.h < y0 + h) return out;
  out.w = w / 8;
  out.h = h / 8;
  out.px.resize(static_cast<size_t>(out.w) * out.h);
  for (int by = 0; by < out.h; ++by)
    for (int bx = 0; bx < out.w; ++bx) {
      int sum[3] = {0, 0, 0};
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          for (int k = 0; k < 3; ++k) sum[k] += Chan(src.At(x0 + bx * 8 + x, y0 + by * 8 + y), k);
      out.px[static_cast<size_t>(by) * out.w + bx] =
          0xFF000000u | uint32_t(sum[0] / 64) << 16 | uint32_t(sum[1] / 64) << 8 | uint32_t(sum[2] / 64);
    }
  return out;
}

struct Diff {
  double mean = 0;
  int max = 0;
};

Diff Compare(const Image& a, const Image& b) {
  Diff d;
  if (a.w != b.w || a.h != b.h || a.px.empty()) return {1e9, 255};
  double total = 0;
  for (size_t i = 0; i < a.px.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      int e = std::abs(Chan(a.px[i], k) - Chan(b.px[i], k));
      total += e;
      d.max = std::max(d.max, e);
    }
  d.mean = total / (3.0 * a.px.size());
  return d;
}

struct HostRun {
  int status = -1;
  std::string output;
  std::string dir;
  Image Frame(const std::string& name) const { return ReadPNG((fs::path(dir) / name).string()); }
};

// Runs a host binary with its arguments and collects standard output and the exit status.
HostRun Launch(const std::string& bin, const std::string& args, const std::string& dir) {
  HostRun r;
  r.dir = dir;
  fs::remove_all(dir);
  std::string cmd = "'" + bin + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// One folder per test process: ctest runs the tests of this file in parallel processes.
const std::string kTmp = (fs::temp_directory_path() / ("korva-walkthrough-test-" + std::to_string(getpid()))).string();
// Ten frames make one per segment of the walk; the path and the pictures at the segments'
// ends do not depend on the frame count (a jump's height aside).
const std::string kArgs = "--frames 10 --size 320x240";

const std::vector<std::string> kFrames = {"01_overview.png",   "02_approach.png", "03_room.png",      "04_exit.png",
                                          "05_turn_right.png", "06_cubes.png",    "07_turn_back.png", "08_look_up.png",
                                          "09_look_back.png",  "10_jump.png"};

class Walkthrough : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windowed = new HostRun(Launch(KORVA_WALKTHROUGH_BIN, kArgs + " --threads 4 --out " + kTmp + "/w4", kTmp + "/w4"));
  }
  static void TearDownTestSuite() {
    delete windowed;
    windowed = nullptr;
    if (!::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(kTmp);
  }
  static HostRun* windowed;
};
HostRun* Walkthrough::windowed = nullptr;

TEST_F(Walkthrough, RunsToTheEndAndReports) {
  const HostRun& r = *windowed;
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("frames: 10\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("frames per second: "), std::string::npos) << r.output;
  // The set-up's log, read back from the presented picture.
  EXPECT_NE(r.output.find("  Direct Draw en mode fenetré est activé....\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  Viewport DE  320 x  240 Activé.....\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("pictures: 11 in "), std::string::npos) << r.output;
}

TEST_F(Walkthrough, WritesItsSoundTrackBesideTheFrames) {
  const HostRun& r = *windowed;
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("sound track: 0.33 s in "), std::string::npos) << r.output;
  const korva::dx::WavSound track = korva::dx::ReadWavFile((fs::path(r.dir) / "soundtrack.wav").string());
  EXPECT_EQ(track.format.nChannels, 2);
  EXPECT_EQ(track.format.lSamplesPerSec, 48000);
  EXPECT_EQ(track.frames, 10 * 33 * 48);  // ten frames of 33 ms
  double peak = 0;
  for (float v : track.samples) peak = std::max(peak, double(std::fabs(v)));
  EXPECT_GT(peak, 0.01);  // the placed sounds and the song, not silence
}

TEST_F(Walkthrough, EveryPictureHasASceneInIt) {
  for (const auto& name : kFrames) {
    Image img = windowed->Frame(name);
    ASSERT_EQ(img.w, 320) << name;
    ASSERT_EQ(img.h, 240) << name;
    std::set<uint32_t> colours(img.px.begin(), img.px.end());
    EXPECT_GT(colours.size(), 200u) << name << ": a blank or flat picture";
  }
}

TEST_F(Walkthrough, SkyShowsTheClearColour) {
  // Above the horizon and the sphere the overview shows nothing but the cleared back buffer.
  Image img = windowed->Frame("01_overview.png");
  ASSERT_FALSE(img.px.empty());
  int off = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < img.w; ++x) off += (img.At(x, y) & 0xFFFFFF) != 0x6EA0DC;
  EXPECT_EQ(off, 0);
  // Ahead of the camera the ground is drawn, never the sky.
  for (int x = 0; x < img.w; x += 16) EXPECT_NE(img.At(x, img.h - 4) & 0xFFFFFF, 0x6EA0DCu) << "x " << x;
}

struct GoldenCase {
  const char* name;
  const char* frame;
  int x, y, w, h;  // region of the 320 x 240 frame
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class WalkthroughGolden : public Walkthrough, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(WalkthroughGolden, MatchesTheGoldenImage) {
  const GoldenCase& c = GetParam();
  Image img = windowed->Frame(c.frame);
  ASSERT_EQ(img.w, 320);
  Image small = Downscale(img, c.x, c.y, c.w, c.h);
  std::string golden = std::string(KORVA_TEST_DATA) + "/walkthrough/" + c.name + ".png";
  if (std::getenv("KORVA_UPDATE_GOLDEN")) {
    fs::create_directories(fs::path(golden).parent_path());
    ASSERT_TRUE(korva::win::WritePNGOpaque(golden, small.w, small.h, small.px.data(), small.w));
  }
  Image want = ReadPNG(golden);
  ASSERT_FALSE(want.px.empty()) << "missing golden image " << golden;
  Diff d = Compare(small, want);
  std::string got = kTmp + "/" + c.name + "_actual.png";
  if (d.mean > 6 || d.max > 48) korva::win::WritePNGOpaque(got, small.w, small.h, small.px.data(), small.w);
  EXPECT_LE(d.mean, 6.0) << c.name << " (block averages written to " << got << ")";
  EXPECT_LE(d.max, 48) << c.name << " (block averages written to " << got << ")";
}

INSTANTIATE_TEST_SUITE_P(Scene, WalkthroughGolden,
                         ::testing::Values(GoldenCase{"terrain", "01_overview.png", 0, 136, 320, 104},
                                           GoldenCase{"room", "03_room.png", 0, 0, 320, 240},
                                           GoldenCase{"cubes", "06_cubes.png", 0, 104, 320, 136}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Walkthrough, WorkerThreadsDrawTheSamePictures) {
  HostRun one = Launch(KORVA_WALKTHROUGH_BIN, kArgs + " --threads 1 --out " + kTmp + "/w1", kTmp + "/w1");
  ASSERT_EQ(one.status, 0) << one.output;
  for (const auto& name : kFrames) EXPECT_EQ(one.Frame(name).px, windowed->Frame(name).px) << name;
}

TEST_F(Walkthrough, DialogAndFullScreenShowTheSameScene) {
  // Through the device dialog (the headless presenter ticks "windowed" and presses OK) the
  // windowed display is the same but for rounding (its far plane is 30000, not 10000); in
  // full screen at 16 bits the colour depth differs too.
  HostRun dialog = Launch(KORVA_WALKTHROUGH_BIN, kArgs + " --dialog --out " + kTmp + "/dlg", kTmp + "/dlg");
  ASSERT_EQ(dialog.status, 0) << dialog.output;
  EXPECT_NE(dialog.output.find("display: windowed 320x240"), std::string::npos) << dialog.output;
  HostRun full = Launch(KORVA_WALKTHROUGH_BIN, kArgs + " --fullscreen --out " + kTmp + "/fs", kTmp + "/fs");
  ASSERT_EQ(full.status, 0) << full.output;
  EXPECT_NE(full.output.find("display: full screen 320x240"), std::string::npos) << full.output;
  for (const char* name : {"01_overview.png", "03_room.png", "06_cubes.png"}) {
    Image w = Downscale(windowed->Frame(name), 0, 0, 320, 240);
    Diff d = Compare(Downscale(dialog.Frame(name), 0, 0, 320, 240), w);
    EXPECT_LE(d.mean, 0.5) << name;
    EXPECT_LE(d.max, 4) << name;
    d = Compare(Downscale(full.Frame(name), 0, 0, 320, 240), w);
    EXPECT_LE(d.mean, 4.0) << name;
    EXPECT_LE(d.max, 12) << name;
  }
}

TEST(WalkthroughOptions, RejectsBadArgumentsBeforeTheEngineStarts) {
  for (const char* args : {"--frames 3", "--frames -5", "--frames 99999999999", "--frames 12abc", "--size 10x10",
                           "--size big", "--size 640x480junk", "--size x480", "--threads -1", "--bogus"}) {
    HostRun r = Launch(KORVA_WALKTHROUGH_BIN, std::string(args) + " --out " + kTmp + "/bad", kTmp + "/bad");
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
    EXPECT_EQ(r.output.find("display:"), std::string::npos) << args << ": the engine started\n" << r.output;
    EXPECT_FALSE(fs::exists(kTmp + "/bad/00_setup_log.png")) << args;
  }
  fs::remove_all(kTmp);
}

TEST(WalkthroughOptions, AnUnwritableFolderFailsTheRunAndLeavesNoTemporaryFolder) {
  // No file can be made in /proc/self, not even by root. The host's temporary folder goes
  // into a private TMPDIR, which must be empty again afterwards.
  const std::string tmpdir = kTmp + "/tmpdir";
  fs::create_directories(tmpdir);
  HostRun r = Launch("env", "TMPDIR=" + tmpdir + " '" + KORVA_WALKTHROUGH_BIN + "' " + kArgs + " --out /proc/self",
                     kTmp + "/unused");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("pictures:"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_empty(tmpdir)) << "a temporary folder was left behind";
  fs::remove_all(kTmp);
}

TEST(WalkthroughOptions, AShortRunSaysWhyItHasNoEngineRate) {
  HostRun r = Launch(KORVA_WALKTHROUGH_BIN, kArgs + " --out " + kTmp + "/short", kTmp + "/short");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("rate 0.0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("engine's own rate: not measured yet"), std::string::npos) << r.output;
  fs::remove_all(kTmp);
}

}  // namespace
