// Runs the host guide's examples and checks what they make: the model, the terrain and the
// particles as pictures, the placed sound as a WAV heard from the right. Each example's file is
// the code docs/host-guide.md shows under its name.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

int RunExample(const std::string& bin, const std::vector<std::string>& args, std::string& output) {
  std::string cmd = "'" + bin + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<uint32_t> ReadPNG(const std::string& path, int& w, int& h) {
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> px;
  w = h = 0;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return px;
  p.format = PNG_FORMAT_BGRA;
  px.resize(static_cast<size_t>(p.width) * p.height);
  if (!png_image_finish_read(&p, nullptr, px.data(), 0, nullptr)) return {};
  w = static_cast<int>(p.width);
  h = static_cast<int>(p.height);
  return px;
}

// Sum of the absolute samples of each channel of a 16-bit stereo WAV (the platform's own
// writer: a 44-byte header, then interleaved left, right).
bool ChannelLoudness(const std::string& path, double& left, double& right, size_t& frames) {
  std::string b = Slurp(path);
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  left = right = 0;
  frames = (b.size() - 44) / 4;
  for (size_t i = 0; i < frames; ++i) {
    auto at = [&](size_t o) { return static_cast<int16_t>(uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8)); };
    left += std::abs(at(44 + 4 * i));
    right += std::abs(at(46 + 4 * i));
  }
  return true;
}

const std::string kIrr = "/usr/share/doc/libirrlicht-dev/media/";

struct Example {
  const char* name;  // examples/guide/<name>.cpp
  const char* bin;
  std::vector<std::string> inputs;  // installed files the example reads
  uint32_t background;              // the clear colour, 0 for the sound
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

std::vector<Example> Examples() {
  return {
      {"model", KORVA_GUIDE_MODEL_BIN, {"/usr/share/assimp/models/3DS/test1.3ds"}, 0x203040},
      {"terrain", KORVA_GUIDE_TERRAIN_BIN, {kIrr + "earthbump.jpg", kIrr + "terrain-texture.jpg"}, 0x6080B0},
      {"particles", KORVA_GUIDE_PARTICLES_BIN, {kIrr + "particlegreen.jpg"}, 0x101830},
      {"sound", KORVA_GUIDE_SOUND_BIN, {"/usr/share/doc/allegro5-doc/examples/data/welcome.wav"}, 0},
  };
}

class GuideExample : public ::testing::TestWithParam<Example> {};

TEST_P(GuideExample, MakesWhatTheGuideSays) {
  const Example& e = GetParam();
  for (const auto& f : e.inputs)
    if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed (scripts/setup)";
  const bool sound = e.background == 0;
  const std::string out =
      (fs::temp_directory_path() / ("korva-guide-" + std::to_string(getpid()) + "-" + e.name + (sound ? ".wav" : ".png")))
          .string();
  std::vector<std::string> args = e.inputs;
  args.push_back(out);
  std::string log;
  ASSERT_EQ(RunExample(e.bin, args, log), 0) << log;
  EXPECT_NE(log.find("wrote " + out), std::string::npos) << log;

  if (sound) {
    // Two seconds at 48 kHz, the sound placed to the right: heard, and from the right only.
    double left = 0, right = 0;
    size_t frames = 0;
    ASSERT_TRUE(ChannelLoudness(out, left, right, frames));
    EXPECT_EQ(frames, 96000u);
    EXPECT_GT(right, 1e6);
    EXPECT_LT(left, right / 10);
  } else {
    int w, h;
    auto px = ReadPNG(out, w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    size_t drawn = 0;
    for (uint32_t c : px) drawn += (c & 0xFFFFFF) != e.background;
    // Each scene covers a good part of the window and leaves some background showing.
    EXPECT_GT(drawn, px.size() / 20) << "too little drawn";
    EXPECT_LT(drawn, px.size()) << "no background left";
    if (std::string(e.name) == "terrain") {
      // Sky above the horizon, ground (and water) below it.
      EXPECT_EQ(px[5 * w + 160] & 0xFFFFFF, e.background);
      EXPECT_NE(px[230 * w + 160] & 0xFFFFFF, e.background);
    }
  }
  if (!HasFailure()) fs::remove(out);
}

TEST_P(GuideExample, ReportsAMissingFileAsAnError) {
  const Example& e = GetParam();
  const std::string dir = (fs::temp_directory_path() / ("korva-guide-missing-" + std::to_string(getpid()))).string();
  // The same names in a folder that does not exist (the texture readers go by the extension).
  std::vector<std::string> args;
  for (const auto& f : e.inputs) args.push_back(dir + "/" + fs::path(f).filename().string());
  args.push_back(dir + "/out");
  std::string log;
  EXPECT_EQ(RunExample(e.bin, args, log), 1) << log;
  EXPECT_EQ(log.find("wrote "), std::string::npos) << log;
  // The readers raise "file not found"; the sound's platform failure carries its own number.
  if (std::string(e.name) != "sound") {
    EXPECT_NE(log.find("engine error 53: File not found"), std::string::npos) << log;
  }
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST_P(GuideExample, IsTheCodeTheGuideShows) {
  const Example& e = GetParam();
  const std::string file = std::string("examples/guide/") + e.name + ".cpp";
  const std::string code = Slurp(std::string(KORVA_SOURCE_DIR) + "/" + file);
  const std::string guide = Slurp(std::string(KORVA_SOURCE_DIR) + "/docs/host-guide.md");
  ASSERT_FALSE(code.empty());
  // The block follows the line that names the file.
  const size_t named = guide.find("`" + file + "`");
  ASSERT_NE(named, std::string::npos) << file << " is not named in the guide";
  size_t begin = guide.find("```cpp\n", named);
  ASSERT_NE(begin, std::string::npos);
  begin += 7;
  const size_t end = guide.find("```", begin);
  EXPECT_EQ(guide.substr(begin, end - begin), code);
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::ValuesIn(Examples()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
