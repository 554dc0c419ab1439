// Runs the tour host end to end: the scripted walk ends with the camera landed from its jump,
// the pictures hold their scene (regions against small golden images, 8 x 8 block averages of
// frames that were looked at and judged right), and the sound track is never silent, with the
// impact the loudest thing in it when the camera lands.
//
// KORVA_UPDATE_GOLDEN=1 rewrites the golden images from this run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
  p.format = PNG_FORMAT_BGRA;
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

HostRun Launch(const std::string& args, const std::string& dir) {
  HostRun r;
  r.dir = dir;
  fs::remove_all(dir);
  const std::string cmd = "'" + std::string(KORVA_TOUR_BIN) + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

bool Installed() {
  return fs::exists("/usr/share/doc/libirrlicht-dev/media/terrain-heightmap.bmp.gz") &&
         fs::exists("/usr/share/assimp/models/3DS/fels.3ds");
}

const std::string kTmp = (fs::temp_directory_path() / ("korva-tour-test-" + std::to_string(getpid()))).string();
// Sixteen frames give each segment two; the jump runs on until the landing.
const std::string kArgs = "--frames 16 --size 320x240";

const std::vector<std::string> kFrames = {"01_overview.png",  "02_campfire.png",   "03_models.png", "04_agent.png",
                                          "05_look_back.png", "06_look_down.png", "07_jump.png",   "08_snow.png"};

class Tour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = new HostRun(Launch(kArgs + " --threads 4 --out " + kTmp + "/t4", kTmp + "/t4")); }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
    if (!::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(kTmp);
  }
  void SetUp() override {
    if (!Installed()) GTEST_SKIP() << "the Debian media packages are not installed (scripts/setup)";
  }
  static HostRun* run;
};
HostRun* Tour::run = nullptr;

// The frame at which the output says the camera landed; -1 when it does not.
int LandingFrame(const std::string& output) {
  const size_t at = output.find("landed at frame ");
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 16);
}

TEST_F(Tour, RunsToTheEndWithTheJumpLanded) {
  const HostRun& r = *run;
  ASSERT_EQ(r.status, 0) << r.output;
  // Every part of the scene was found and loaded: nothing was left out.
  EXPECT_EQ(r.output.find("note:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("pictures: 8 in "), std::string::npos) << r.output;
  const int landed = LandingFrame(r.output);
  EXPECT_GT(landed, 12) << r.output;  // the jump takes longer than the frames the script gave it
  EXPECT_NE(r.output.find("frames: " + std::to_string(landed + 3) + " (1 landing)"), std::string::npos) << r.output;
  for (const auto& name : kFrames) {
    Image img = r.Frame(name);
    ASSERT_EQ(img.w, 320) << name;
    ASSERT_EQ(img.h, 240) << name;
    std::set<uint32_t> colours(img.px.begin(), img.px.end());
    EXPECT_GT(colours.size(), 500u) << name << ": a blank or flat picture";
  }
}

struct GoldenCase {
  const char* name;
  const char* frame;
  int x, y, w, h;  // region of the 320 x 240 frame
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class TourGolden : public Tour, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(TourGolden, MatchesTheGoldenImage) {
  const GoldenCase& c = GetParam();
  Image img = run->Frame(c.frame);
  ASSERT_EQ(img.w, 320) << run->output;
  Image small = Downscale(img, c.x, c.y, c.w, c.h);
  const std::string golden = std::string(KORVA_TEST_DATA) + "/tour/" + c.name + ".png";
  if (std::getenv("KORVA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(korva::win::WritePNGOpaque(golden, small.w, small.h, small.px.data(), small.w));
  }
  Image want = ReadPNG(golden);
  ASSERT_FALSE(want.px.empty()) << "missing golden image " << golden;
  Diff d = Compare(small, want);
  const std::string got = kTmp + "/" + c.name + "_actual.png";
  if (d.mean > 6 || d.max > 48) korva::win::WritePNGOpaque(got, small.w, small.h, small.px.data(), small.w);
  EXPECT_LE(d.mean, 6.0) << c.name << " (block averages written to " << got << ")";
  EXPECT_LE(d.max, 48) << c.name << " (block averages written to " << got << ")";
}

// The sky sphere over the terrain, with billboards, the rock, the fire and the fountain far off;
// a model and the agent's cube by the water; the fire, its smoke and billboards seen back down
// the walk; snow seen from the jump's height; snow over the terrain in the north.
INSTANTIATE_TEST_SUITE_P(Scene, TourGolden,
                         ::testing::Values(GoldenCase{"overview", "01_overview.png", 0, 0, 320, 240},
                                           GoldenCase{"models", "03_models.png", 0, 0, 320, 240},
                                           GoldenCase{"look_back", "05_look_back.png", 0, 0, 320, 240},
                                           GoldenCase{"jump", "07_jump.png", 0, 0, 320, 240},
                                           GoldenCase{"snow", "08_snow.png", 0, 0, 320, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

double Rms(const korva::dx::WavSound& t, double from, double to) {
  const size_t a = static_cast<size_t>(from * 48000) * 2, b = std::min(t.samples.size(), size_t(to * 48000) * 2);
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(t.samples[i]) * t.samples[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

TEST_F(Tour, TheSoundTrackIsNeverSilentAndTheLandingIsHeard) {
  const HostRun& r = *run;
  ASSERT_EQ(r.status, 0) << r.output;
  const korva::dx::WavSound track = korva::dx::ReadWavFile((fs::path(r.dir) / "soundtrack.wav").string());
  ASSERT_EQ(track.format.nChannels, 2);
  ASSERT_EQ(track.format.lSamplesPerSec, 48000);
  const double seconds = double(track.frames) / 48000;
  const int landed = LandingFrame(r.output);
  ASSERT_GT(landed, 0);
  EXPECT_EQ(track.frames, (landed + 3) * 33 * 48);  // every frame is 33 ms of sound
  // The song and the looping sound play under the whole tour.
  for (double t = 0; t + 0.25 <= seconds; t += 0.25) EXPECT_GT(Rms(track, t, t + 0.25), 0.003) << "at " << t << " s";
  // The impact plays from the frame after the landing: those frames are louder than any frame
  // of the tour before it (without the impact they are not).
  const double frame = 0.033;
  double loudest = 0;
  for (int k = 0; k < landed; ++k) loudest = std::max(loudest, Rms(track, k * frame, (k + 1) * frame));
  const double impact = Rms(track, (landed + 1) * frame, (landed + 3) * frame);
  std::printf("loudest frame before the landing %.3f, the impact's frames %.3f\n", loudest, impact);
  EXPECT_GT(impact, 1.3 * loudest);
}

TEST_F(Tour, WorkerThreadsMakeTheSameRun) {
  HostRun one = Launch(kArgs + " --threads 1 --out " + kTmp + "/t1", kTmp + "/t1");
  ASSERT_EQ(one.status, 0) << one.output;
  for (const auto& name : kFrames) EXPECT_EQ(one.Frame(name).px, run->Frame(name).px) << name;
  const auto a = korva::dx::ReadWavFile(kTmp + "/t1/soundtrack.wav");
  const auto b = korva::dx::ReadWavFile(kTmp + "/t4/soundtrack.wav");
  EXPECT_EQ(a.samples, b.samples);
}

TEST(TourOptions, RejectsBadArgumentsBeforeTheEngineStarts) {
  for (const char* args : {"--frames 3", "--frames -5", "--frames 99999999999", "--frames 12abc", "--size 10x10",
                           "--size big", "--size 640x480junk", "--threads -1", "--out", "--bogus", "stray"}) {
    HostRun r = Launch(std::string(args), kTmp + "/bad");
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("usage: korva_tour"), std::string::npos) << args << "\n" << r.output;
    EXPECT_EQ(r.output.find("display:"), std::string::npos) << args << ": the engine started\n" << r.output;
  }
}

TEST(TourOptions, AnUnwritableFolderFailsTheRun) {
  if (!Installed()) GTEST_SKIP() << "the Debian media packages are not installed (scripts/setup)";
  HostRun r = Launch(kArgs + " --out /proc/self", kTmp + "/unused");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("tour: cannot "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("pictures:"), std::string::npos) << r.output;
}

}  // namespace
