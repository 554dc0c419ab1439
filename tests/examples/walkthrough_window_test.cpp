// The walk-through in a real window on a private X display, driven as a person would: the
// arrow key held moves the camera (the window's picture changes), Escape ends the run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/XServer.hpp"

namespace fs = std::filesystem;

namespace {

using korva::testsupport::Shell;

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new korva::testsupport::XServer);

std::vector<uint32_t> Screenshot(const std::string& window, const std::string& path) {
  Shell("import -window " + window + " png:" + path + " 2>/dev/null");
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> px;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return px;
  p.format = PNG_FORMAT_BGRA;
  px.resize(static_cast<size_t>(p.width) * p.height);
  if (!png_image_finish_read(&p, nullptr, px.data(), 0, nullptr)) px.clear();
  fs::remove(path);
  return px;
}

TEST(WalkthroughWindow, ArrowKeysMoveTheCameraAndEscapeLeaves) {
  if (!korva::testsupport::XServer::Ready()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  const std::string dir = (fs::temp_directory_path() / ("korva-walk-window-" + std::to_string(getpid()))).string();
  const std::string cmd = std::string("'") + KORVA_WALKTHROUGH_BIN + "' --window --size 320x240 --threads 2 --out " +
                          dir + " > " + dir + ".log 2>&1";
  std::thread host([&] { std::system(cmd.c_str()); });
  const std::string id = Shell("xdotool search --sync --onlyvisible --name 'Korva walk-through' | head -1");
  ASSERT_FALSE(id.empty());
  Shell("xdotool windowfocus --sync " + id);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  std::vector<uint32_t> before;
  for (int i = 0; i < 40; ++i) {  // the first frame shown: sky and terrain, not the black of a new window
    before = Screenshot(id, dir + "-a.png");
    size_t lit = 0;
    for (uint32_t p : before) lit += (p & 0xFFFFFF) != 0;
    if (before.size() == 320u * 240u && lit > before.size() / 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_EQ(before.size(), 320u * 240u);
  // Walk forward until the picture has changed enough (a slow build draws few frames a second).
  auto changedPart = [&](const std::vector<uint32_t>& after) {
    size_t changed = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
      changed += (before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF);
    return changed;
  };
  Shell("xdotool windowfocus --sync " + id + " keydown Up");
  size_t changed = 0;
  for (int i = 0; i < 40 && changed <= before.size() / 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    changed = changedPart(Screenshot(id, dir + "-b.png"));
  }
  Shell("xdotool keyup Up");
  Shell("xdotool windowfocus --sync " + id + " key Escape");
  host.join();
  EXPECT_GT(changed, before.size() / 10) << "walking forward changed too little of the picture";
  std::string log;
  if (FILE* f = std::fopen((dir + ".log").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
    std::fclose(f);
  }
  EXPECT_NE(log.find("frames: "), std::string::npos) << log;
  fs::remove_all(dir);
  fs::remove(dir + ".log");
}

}  // namespace
