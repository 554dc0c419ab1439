// Names that are not regular files: every reader refuses them at once instead of waiting on a
// named pipe for a writer that never comes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "images/PCX.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/win/Picture.hpp"
#include "render_support.hpp"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// Runs `open` against a fresh FIFO. When it has not returned after a generous wait, a writer
// opens the pipe so that the blocked reader comes back, and the case fails.
struct FifoOutcome {
  bool returned = false;
  int32_t error = 0;
};
FifoOutcome OpenFifo(const std::string& path, const std::function<void()>& open) {
  ::unlink(path.c_str());
  if (::mkfifo(path.c_str(), 0600) != 0) return {true, -1};
  std::packaged_task<int32_t()> task([&] { return ErrorOf(open); });
  auto result = task.get_future();
  std::thread reader(std::move(task));
  FifoOutcome out;
  out.returned = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!out.returned) {
    const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  reader.join();
  out.error = result.get();
  ::unlink(path.c_str());
  return out;
}

TEST_F(EngineFixture, EveryReaderRefusesANamedPipeWithoutWaiting) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("korva_fifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* label;
    const char* name;
    std::function<void(const std::string&)> open;
  };
  const std::vector<Case> cases = {
      {"BinaryFile", "data.bin", [](const std::string& p) { korva::rt::BinaryFile f(p); }},
      {"ReadWholeFile", "data.bin", [](const std::string& p) { (void)korva::rt::ReadWholeFile(p); }},
      {"LoadPicture", "pic.bmp", [](const std::string& p) { (void)korva::win::LoadPicture(p); }},
      {"LoadPCX", "pic.pcx", [](const std::string& p) { (void)korva::PCX::LoadPCX(p); }},
      {"CreateTexture bmp", "pic.bmp", [this](const std::string& p) { (void)engine->CreateTexture(p, 64, 64); }},
      {"CreateTexture tga", "pic.tga", [this](const std::string& p) { (void)engine->CreateTexture(p, 64, 64); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = (dir / c.name).string();
    const FifoOutcome r = OpenFifo(path, [&] { c.open(path); });
    ASSERT_NE(r.error, -1) << "mkfifo failed";
    EXPECT_TRUE(r.returned) << "the reader waited on the pipe";
  }
  // The readers that report failures report the file access error.
  EXPECT_EQ(OpenFifo((dir / "x.bin").string(), [&] { korva::rt::BinaryFile f((dir / "x.bin").string()); }).error, 75);
  fs::remove_all(dir);
}

}  // namespace
