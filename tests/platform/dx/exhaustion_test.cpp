// Exhausted resources reach callers as the platform's out-of-memory code (or error 7), never as
// a standard-library exception; oversized modes are refused before anything is allocated; a
// pipeline that cannot start its threads draws with fewer.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "DxFixture.hpp"
#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"
#include "platform/win/Desktop.hpp"

// Allocations of the calling thread from this size on fail while a test arms them.
namespace {
thread_local size_t tFailFrom = SIZE_MAX;
}  // namespace

// Every unaligned form is replaced, so that each allocation is freed by its own kind.
void* operator new(size_t n) {
  if (n >= tFailFrom) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return n >= tFailFrom ? nullptr : std::malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace korva::dx::testing {
namespace {

class ExhaustionTest : public DxTest {};

// What a call let escape: "" when it returned, the error number, or the escaping exception.
std::string Outcome(const std::function<void()>& f) {
  tFailFrom = size_t(1) << 20;  // a megabyte or more
  std::string out;
  try {
    f();
  } catch (const rt::Error& e) {
    out = std::to_string(e.Number());
  } catch (const std::exception& e) {
    out = std::string("escaped: ") + e.what();
  }
  tFailFrom = SIZE_MAX;
  return out;
}

TEST_F(ExhaustionTest, BuffersThatCannotBeHadFailWithTheOutOfMemoryCode) {
  const std::string oom = std::to_string(DDERR_OUTOFMEMORY);
  EXPECT_EQ(Outcome([&] { Plain(1024, 1024, win::PixelFormat::XRGB8888); }), oom);
  dd->SetCooperativeLevel(0, 0x13);
  EXPECT_EQ(Outcome([&] { dd->SetDisplayMode(1280, 1024, 32, 0, 0); }), oom);
  EXPECT_EQ(Outcome([&] { Platform::SetDesktopMode(1280, 1024, 32); }), "7");
  // Nothing changed: the desktop keeps its mode and its screen.
  EXPECT_EQ(win::TheDesktop().Width(), 1024);
  EXPECT_EQ(win::TheDesktop().Screen().size(), size_t(1024) * 768);
}

TEST_F(ExhaustionTest, ModesBeyondTheSurfaceLimitsAreRefusedBeforeAnythingIsMade) {
  Platform::SetDisplayModes({{32767, 32767, 32}, {20000, 600, 16}, {16384, 8192, 16}, {640, 480, 16}});
  dd->SetCooperativeLevel(0, 0x13);
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(32767, 32767, 32, 0, 0); }), DDERR_TOOBIGSIZE);
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(20000, 600, 16, 0, 0); }), DDERR_TOOBIGSIZE);
  EXPECT_EQ(FailureOf([&] { dd->SetDisplayMode(16384, 8192, 16, 0, 0); }), DDERR_OUTOFMEMORY);  // 256 MB and more
  EXPECT_EQ(win::TheDesktop().Width(), 1024);
  dd->SetDisplayMode(640, 480, 16, 0, 0);
  EXPECT_EQ(win::TheDesktop().Width(), 640);

  // The host's own desktop is held to the same limits.
  EXPECT_EQ(FailureOf([&] { Platform::SetDesktopMode(600000000, 1, 32); }), rt::errOutOfMemory);
  EXPECT_EQ(FailureOf([&] { Platform::SetDesktopMode(16384, 16384, 32); }), rt::errOutOfMemory);
  EXPECT_EQ(win::TheDesktop().Width(), 640);
}

TEST_F(ExhaustionTest, WindowRectanglesAtTheEndOfTheCoordinateRangeStopThere) {
  const win::HWND h = Platform::CreateWindow(INT32_MAX - 10, INT32_MIN + 5, 100, -100);
  RECT r;
  dx7->GetWindowRect(h, r);
  EXPECT_EQ(r.Right, INT32_MAX);
  EXPECT_EQ(r.Bottom, INT32_MIN);
  Platform::MoveWindow(h, INT32_MIN, INT32_MAX, -1, 1);
  dx7->GetWindowRect(h, r);
  EXPECT_EQ(r.Right, INT32_MIN);
  EXPECT_EQ(r.Bottom, INT32_MAX);
}

// In a child process that may start no thread: the pipeline asked for eight threads draws on
// the caller alone and says so.
TEST(RenderThreads, APipelineThatCannotStartItsWorkersDrawsOnTheCallingThread) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root is not held to the process limit: become nobody first.
    if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(77);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(77);
    try {
      raster::Rasterizer r;
      r.SetThreads(8);
      if (r.Threads() != 1) ::_exit(1);
      std::vector<uint32_t> color(64 * 64, 0);
      raster::RenderTarget t;
      t.color =
          win::PixelView{reinterpret_cast<uint8_t*>(color.data()), 64, 64, 256, win::PixelFormat::XRGB8888, nullptr};
      const D3DVIEWPORT7 vp{0, 0, 64, 64, 0, 1};
      if (r.Clear(t, vp, 0, nullptr, 1, 0xFF336699u, 1.0f) != 0) ::_exit(2);
      r.Flush();
      ::_exit((color[64 * 32 + 32] & 0xFFFFFFu) == 0x336699u ? 0 : 3);
    } catch (...) {
      ::_exit(4);  // the failure to start a thread escaped
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the threads of a child process here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace korva::dx::testing
