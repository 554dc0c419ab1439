// Runs the README's minimal host and checks its picture: the cube in the middle, textured from
// the picture when it is installed and plain white without it, the clear colour around it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the pixels as 0xAARRGGBB on a little-endian machine, where BGRA bytes read in that
// order. On failure the result is empty and w and h stay 0, since they are set after the read has
// succeeded.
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

// Runs the host through the shell and returns its exit code, or -1 if it could not be started or
// did not exit normally. Stderr is merged into output so that tests can search the error messages.
// Text is appended, so clear output before reusing it. The paths are wrapped in single quotes and
// must not contain one.
int RunMinimal(const std::string& picture, const std::string& png, std::string& output) {
  std::string cmd = std::string("'") + KORVA_MINIMAL_BIN + "' '" + picture + "' '" + png + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  // Called after the pipe has been read to its end; it waits for the host and yields a wait
  // status, which has to be unpacked to get the exit code.
  int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Case {
  const char* name;
  const char* picture;
  bool textured;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MinimalHost : public ::testing::TestWithParam<Case> {};

TEST_P(MinimalHost, DrawsTheCubeOnTheClearColour) {
  const Case& c = GetParam();
  // The untextured case must run precisely because its picture is absent, so a missing file skips
  // the textured case alone.
  if (c.textured && !fs::exists(c.picture)) GTEST_SKIP() << c.picture << " is not installed (scripts/setup)";
  std::string png = (fs::temp_directory_path() / (std::string("korva-minimal-") + c.name + ".png")).string();
  // The name is the same on every run, so a picture left by a failed run could otherwise be
  // mistaken for new output.
  fs::remove(png);
  std::string out;
  ASSERT_EQ(RunMinimal(c.picture, png, out), 0) << out;
  EXPECT_NE(out.find("wrote "), std::string::npos) << out;

  int w, h;
  auto px = ReadPNG(png, w, h);
  // The size checks must stop the test: after a failed read px is empty, and the lookups below
  // would index past its end.
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  // Drops the alpha byte so that colours compare as plain 0xRRGGBB.
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  for (auto [x, y] : {std::pair{2, 2}, {317, 2}, {2, 237}, {317, 237}}) EXPECT_EQ(at(x, y), 0x203040u) << x << "," << y;

  // The cube covers the middle of the window.
  int covered = 0;
  std::set<uint32_t> colours;
  // An 80 x 60 block centred on (160, 120), the middle of the 320 x 240 window. All 4800 pixels
  // must differ from the clear colour.
  for (int y = 90; y < 150; ++y)
    for (int x = 120; x < 200; ++x) {
      covered += at(x, y) != 0x203040u;
      colours.insert(at(x, y));
    }
  EXPECT_EQ(covered, 60 * 80);
  if (c.textured) {
    EXPECT_GT(colours.size(), 100u) << "the picture should show on the faces";
  } else {
    EXPECT_EQ(colours, std::set<uint32_t>{0xFFFFFFu}) << "an untextured cube under white light is white";
    EXPECT_NE(out.find("the cube is untextured"), std::string::npos) << out;
  }
  // A failed test leaves its picture behind for inspection.
  if (!HasFailure()) fs::remove(png);
}

INSTANTIATE_TEST_SUITE_P(Pictures, MinimalHost,
                         ::testing::Values(Case{"pcx", "/usr/share/doc/allegro5-doc/examples/data/mysha.pcx", true},
                                           Case{"missing", "/nonexistent/picture.pcx", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A plain TEST can share the name because the parameterised suite is registered as
// Pictures/MinimalHost.
TEST(MinimalHost, ReportsAnEngineErrorAndAnUnwrittenPicture) {
  const std::string dir = (fs::temp_directory_path() / ("korva-minimal-errors-" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  // A picture that is not one: the texture load throws, the host prints the error and fails.
  const std::string bad = dir + "/damaged.bmp";
  {
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Begins with the bitmap signature BM, but the text after it is no valid header.
    std::fputs("BM this is not a bitmap", f);
    std::fclose(f);
  }
  std::string out;
  EXPECT_EQ(RunMinimal(bad, dir + "/a.png", out), 1) << out;
  EXPECT_NE(out.find("engine error "), std::string::npos) << out;
  EXPECT_EQ(out.find("wrote "), std::string::npos) << out;
  // A picture path in a folder that does not exist cannot be written.
  out.clear();
  // A picture that does not exist is not fatal, as the missing case above shows, so this run gets
  // as far as writing its output and fails there.
  EXPECT_EQ(RunMinimal("none.bmp", dir + "/no/such/folder/a.png", out), 1) << out;
  EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
  EXPECT_EQ(out.find("wrote "), std::string::npos) << out;
  fs::remove_all(dir);
}

TEST(MinimalHost, IsTheCodeTheReadmeShows) {
  auto slurp = [](const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  std::string readme = slurp(std::string(KORVA_SOURCE_DIR) + "/README.md");
  std::string code = slurp(std::string(KORVA_SOURCE_DIR) + "/examples/minimal/main.cpp");
  // slurp returns an empty string when a file cannot be opened, so this catches a wrong source
  // path before the comparison.
  ASSERT_FALSE(code.empty());
  size_t section = readme.find("## A minimal host");
  ASSERT_NE(section, std::string::npos);
  size_t begin = readme.find("```cpp\n", section);
  ASSERT_NE(begin, std::string::npos);
  // Skips the seven characters of the opening fence and its newline.
  begin += 7;
  size_t end = readme.find("```", begin);
  // The match is exact, including whitespace and the final newline, so an edit to main.cpp must be
  // repeated in the README. The block ends at the next fence, so the code cannot contain three
  // backticks itself.
  EXPECT_EQ(readme.substr(begin, end - begin), code);
}

}  // namespace
