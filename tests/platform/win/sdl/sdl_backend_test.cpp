// The SDL backend on a real X display: a private Xvfb server started for this program (tests
// skip when Xvfb is not installed). Presented frames must reach the real window unchanged, and
// real keys, mouse motion and a quit request must reach the engine.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "korva.hpp"
#include "platform/win/sdl/SdlBackend.hpp"
#include "platform/dx/SdlFormPresenter.hpp"
#include "platform/dx/sound/WavFile.hpp"
#include "support/XServer.hpp"

namespace fs = std::filesystem;
using namespace korva;

namespace {

using korva::testsupport::Shell;

// Registering during static initialisation gets the server into the list before the tests run.
// GoogleTest owns and deletes the object; the pointer exists to give the call a place at namespace
// scope.
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new korva::testsupport::XServer);

// Returns pixels as 0xAARRGGBB on a little-endian machine, since the bytes are stored blue first.
// On failure the vector is empty and w and h stay 0, so callers must check the size before
// indexing.
std::vector<uint32_t> ReadPng(const std::string& path, int& w, int& h) {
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

// Pumps the backend until `done` holds or two seconds pass.
template <class F>
bool PumpUntil(F done) {
  // 200 rounds of 10 ms make the two seconds. The condition is called once per round after
  // pumping, so it may have side effects, as the mouse test's running sum does.
  for (int i = 0; i < 200; ++i) {
    rt::DoEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!korva::testsupport::XServer::Ready()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    ASSERT_TRUE(dx::Platform::UseBackend("sdl"));
    // The process id keeps the title search from finding the window of another run on the same
    // display.
    title = "korva-sdl-test-" + std::to_string(getpid());
    hwnd = dx::Platform::CreateWindow(0, 0, 160, 120, title);
    engine = rt::New<korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    // --sync waits until the window is visible, so the tests do not race its creation; the id is
    // what the later xdotool and import calls aim at.
    id = Shell("xdotool search --sync --onlyvisible --name '" + title + "' | head -1");
    ASSERT_FALSE(id.empty());
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped or failed early, when there may be no engine yet.
    if (engine) engine->FreeDX(hwnd);
    engine = nullptr;
    dx::Platform::Reset();
  }

  // A frame: the clear colour and a red triangle in the middle.
  void DrawFrame(uint32_t clear) {
    engine->device_CLEAR_COLOR(static_cast<int32_t>(clear));
    engine->Clear_3D();
    auto dev = engine->D3D_DEV();
    dx::D3DTLVERTEX tri[3] = {};
    // The corners are already in window pixels, because TLVERTEX vertices skip the transform.
    const float xy[3][2] = {{80, 20}, {130, 100}, {30, 100}};
    for (int i = 0; i < 3; ++i) {
      tri[i].sx = xy[i][0];
      tri[i].sy = xy[i][1];
      tri[i].rhw = 1;
      tri[i].color = static_cast<int32_t>(0xFFFF0000u);
    }
    dev->BeginScene();
    // With culling off, the triangle is drawn whatever the order of its corners.
    dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, dx::D3DCULL_NONE);
    dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_TLVERTEX, tri, 3, 3, 0);
    dev->EndScene();
    engine->FLIPP(hwnd);
  }

  std::string title, id;
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> engine;
};

TEST_F(SdlBackendTest, TheRealWindowShowsThePresentedFrame) {
  DrawFrame(0xFF204060);
  DrawFrame(0xFF204060);  // a second frame: the first may race the window's mapping
  // This is the platform's own copy of the frame; the screenshot taken next comes from the X
  // server, so the two reach the test by separate routes.
  const dx::Picture presented = dx::Platform::WindowPicture(hwnd);
  const std::string png = (fs::temp_directory_path() / ("korva-sdl-shot-" + std::to_string(getpid()) + ".png")).string();
  Shell("import -window " + id + " png:" + png + " 2>/dev/null");
  int w = 0, h = 0;
  std::vector<uint32_t> shot = ReadPng(png, w, h);
  fs::remove(png);
  // A failed screenshot leaves the size at 0 and stops here, before the loop would index an empty
  // vector.
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 120);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differ += (shot[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != (presented.At(x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0);
  // Two equal but blank pictures would pass the comparison above, so known points are checked too.
  // At y = 70 the triangle spans about x = 49 to 111, so (80, 70) is inside it, and (5, 5) shows
  // the clear colour.
  EXPECT_EQ(presented.At(80, 70) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(presented.At(5, 5) & 0xFFFFFF, 0x204060u);
}

TEST_F(SdlBackendTest, RealKeysAndMouseReachTheEngine) {
  DrawFrame(0xFF000000);
  Shell("xdotool windowfocus --sync " + id);
  // SDL learns of the focus through its event queue, so this has to pump; keys sent earlier could
  // miss the window.
  ASSERT_TRUE(PumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; })) << "the window never got the focus";
  Shell("xdotool keydown Up");
  EXPECT_TRUE(PumpUntil([&] { return engine->GetKEY(Korva_KEY_UP) != rt::False; }));
  Shell("xdotool keyup Up");
  EXPECT_TRUE(PumpUntil([&] { return engine->GetKEY(Korva_KEY_UP) == rt::False; }));

  Shell("xdotool mousemove --window " + id + " 40 40");
  // Each condition holds at once, so this is 20 single pumps with 10 ms between them, about 200 ms
  // for the first motion to arrive.
  for (int i = 0; i < 20; ++i) PumpUntil([] { return true; }), std::this_thread::sleep_for(std::chrono::milliseconds(10));
  (void)engine->Mouse_X();  // drain what the first placement gave
  Shell("xdotool mousemove --window " + id + " 70 40");
  // Mouse_X reports motion since the last read, and one move may arrive in several parts, so the
  // reads are summed. Just the direction is checked, not the 30 pixels.
  int32_t moved = 0;
  EXPECT_TRUE(PumpUntil([&] {
    moved += engine->Mouse_X().ToLong();
    return moved > 0;
  }));
}

TEST_F(SdlBackendTest, ClosingAsksTheHostToLeave) {
  EXPECT_FALSE(dx::Platform::QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  // No DoEvents comes between the push and this call, so the request must be noticed without the
  // test pumping.
  EXPECT_TRUE(dx::Platform::QuitRequested());
  // A quit request also reads as Escape being down, so a host loop that watches just that key ends
  // as well.
  EXPECT_NE(engine->GetKEY(Korva_KEY_ESCAPE), rt::False);
}

// Extended keys carry the high bit in DirectInput: Up is 0x48 + 0x80 = 0xC8, right Ctrl 0x1D +
// 0x80 = 0x9D. A key without a counterpart gives 0.
TEST(SdlKeys, ScanCodesMapToDirectInputCodes) {
  struct Case {
    int32_t sdl, dik;
  } cases[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_Z, 0x2C},
               {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F12, 0x58},
               {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_LEFT, 0xCB},
               {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_RCTRL, 0x9D},
               {SDL_SCANCODE_UNKNOWN, 0}};
  for (const Case& c : cases) EXPECT_EQ(win::DikFromSdlScancode(c.sdl), c.dik) << c.sdl;
}

TEST(SdlBackendChoice, UnknownNamesAreRefusedAndHeadlessIsTheDefault) {
  dx::Platform::Reset();
  EXPECT_EQ(dx::Platform::BackendName(), "headless");
  // A refused name must leave the current backend in place, which the next line checks.
  EXPECT_FALSE(dx::Platform::UseBackend("teletype"));
  EXPECT_EQ(dx::Platform::BackendName(), "headless");
  EXPECT_TRUE(dx::Platform::UseBackend("headless"));
  EXPECT_FALSE(dx::Platform::QuitRequested());
}

}  // namespace

namespace {

// The device dialog in a real window: a click on OK (where the form's layout puts it) takes
// the preselected choices and opens the display, as the headless presenter's OK does.
TEST(SdlDialog, AClickOnOkOpensTheDisplayWithThePreselectedChoices) {
  if (!korva::testsupport::XServer::Ready()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  dx::Platform::Reset();
  rt::Env().printMessages = false;
  ASSERT_TRUE(dx::Platform::UseBackend("sdl"));
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 320, 240, "korva-dialog-host");
  auto engine = rt::New<korva_DX7>();
  auto dialog = DeviceDIALOGUE::Instance();
  win::RECT ok{};
  for (const dx::ControlBox& b : dx::LayoutForm(*dialog))
    if (b.control->Name() == "Command1") ok = b.box;
  // The box stays all zero when the layout has no Command1, and a click aimed from it would miss
  // the button.
  ASSERT_GT(ok.Right, ok.Left);
  // A loaded machine can map the window late or drop the first click: the user clicks OK again
  // until the dialog has closed.
  std::atomic<bool> closed{false};
  // INIT_ShowDialog keeps the main thread busy until the dialog closes, so the clicks have to come
  // from a second thread.
  std::thread user([&] {
    while (!closed) {
      // There is no --sync here: once the dialog has gone, waiting for it to appear would block
      // the thread and the join below.
      const std::string id = Shell("xdotool search --onlyvisible --name 'Select DRIVERS' | head -1");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The flag is read again after the pause, because the dialog may have closed in the meantime
      // and the id would be stale.
      if (id.empty() || closed) continue;
      Shell("xdotool mousemove --window " + id + " " + std::to_string((ok.Left + ok.Right) / 2) + " " +
            std::to_string((ok.Top + ok.Bottom) / 2) + " click 1");
    }
  });
  engine->INIT_ShowDialog(hwnd);
  // The flag must be set before the join, or the clicking loop would never end.
  closed = true;
  user.join();
  EXPECT_NE(engine->wType(), NOt_init);
  EXPECT_TRUE(engine->D3D_DEV());
  EXPECT_FALSE(dialog->Loaded());
  engine->FreeDX(hwnd);
  engine = nullptr;
  // The local reference goes first, so that ReleaseInstance can let go of the shared dialog before
  // the platform is reset.
  dialog = nullptr;
  DeviceDIALOGUE::ReleaseInstance();
  dx::Platform::Reset();
}

}  // namespace

namespace {

// The mix reaches the real audio device: SDL's disk driver writes what the device plays.
TEST(SdlAudio, APlayingSoundReachesTheAudioDevice) {
  if (!korva::testsupport::XServer::Ready()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  const std::string base = (fs::temp_directory_path() / ("korva-sdl-audio-" + std::to_string(getpid()))).string();
  // Both variables must be in place before the sound engine starts, since SDL reads them when it
  // opens its audio driver.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (base + ".raw").c_str(), 1);
  dx::Platform::Reset();
  rt::Env().printMessages = false;
  ASSERT_TRUE(dx::Platform::UseBackend("sdl"));
  win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 64, 64, "korva-audio-host");
  // One second of a 440 Hz tone at half amplitude, mono at 22050 Hz.
  std::vector<float> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(i * 2 * 3.14159265 * 440 / 22050));
  ASSERT_TRUE(dx::WriteWav16(base + ".wav", tone.data(), tone.size(), 1, 22050));
  {
    auto snd = rt::New<cKorva_Sound>();
    ASSERT_EQ(snd->INIT_SoundENGINE(static_cast<int32_t>(hwnd)), rt::True);
    const int16_t slot = snd->Load_Wav(base + ".wav", rt::False, 0, 0, 0);
    ASSERT_GT(slot, 0);
    snd->Play_BUF(slot, rt::True);
    // Lets the tone play for roughly 400 ms while events are pumped, well above the 50 ms demanded
    // below.
    for (int i = 0; i < 40; ++i) {
      rt::DoEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  dx::Platform::Reset();  // closes the device, so the file is complete
  // Unset so that later tests in this process do not write their sound to disk.
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::vector<float> played;
  if (FILE* f = std::fopen((base + ".raw").c_str(), "rb")) {
    float v;
    while (std::fread(&v, sizeof v, 1, f) == 1) played.push_back(v);
    std::fclose(f);
  }
  fs::remove(base + ".raw");
  fs::remove(base + ".wav");
  double peak = 0;
  for (float v : played) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  // 4800 values for 50 ms means 96000 values a second, such as 48 kHz in stereo.
  EXPECT_GT(played.size(), 4800u) << "the device played less than 50 ms";
  // The tone peaks at 0.5, so 0.1 leaves room for level changes in mixing and conversion but not
  // for silence.
  EXPECT_GT(peak, 0.1) << "the device played silence";
}

}  // namespace
