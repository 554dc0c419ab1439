// One machine per thread: a thread's windows, clocks, errors, GDI objects and sound are its own,
// they last as long as the thread, and they go in the machine's order when the thread ends,
// after every thread-local object that may still hold them.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "DxFixture.hpp"
#include "platform/dx/Machine.hpp"
#include "platform/dx/sound/DirectSoundBuffer.hpp"

namespace korva::dx::testing {
namespace {

DDSURFACEDESC2 PlainDesc(int32_t w, int32_t h) {
  DDSURFACEDESC2 d;
  d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.lWidth = w;
  d.lHeight = h;
  d.ddsCaps.lCaps = DDSCAPS_OFFSCREENPLAIN;
  return d;
}

// A form whose window and presenter script outlive the thread's own code.
struct HeldForm : win::forms::Form {
  HeldForm() : Form("held", 200, 100) {}
};

struct Held {
  rt::Ref<DirectX7> dx7;
  rt::Ref<DirectDraw7> dd;
  rt::Ref<DirectDrawSurface7> withDC;
  rt::Ref<DirectSound> ds;
  rt::Ref<DirectSoundBuffer> playing;
  rt::Ref<HeldForm> form;
};

TEST(Machine, AThreadsMachineGoesAfterItsThreadLocalDataAndInItsOwnOrder) {
  Platform::Reset();
  bool made = false;
  std::thread worker([&] {
    thread_local Held held;  // made before the machine: the C++ rules alone would end it later
    Platform::CreateWindow(0, 0, 320, 240, "plain");
    held.dx7 = rt::New<DirectX7>();
    held.dd = held.dx7->DirectDrawCreate("");
    held.withDC = held.dd->CreateSurface(PlainDesc(16, 16));
    win::HDC dc = held.withDC->GetDC();  // open at the exit
    // A screen bitmap left on the clipboard, a DC and a bitmap never deleted.
    win::HBITMAP bm = win::CreateCompatibleBitmap(dc, 8, 8);
    win::OpenClipboard(0);
    win::SetClipboardData(win::CF_BITMAP, bm);
    win::CreateCompatibleDC(dc);
    // A loaded form with its window, and another one only the presenter's script holds.
    held.form = rt::New<HeldForm>();
    held.form->Load();
    auto scripted = rt::New<HeldForm>();
    scripted->Load();
    auto presenter = std::make_shared<win::forms::HeadlessPresenter>();
    presenter->script.push_back([scripted](win::forms::Form&) { (void)scripted; });
    win::forms::SetPresenter(presenter);
    scripted = nullptr;
    // A playing sound.
    held.ds = held.dx7->DirectSoundCreate("");
    DSBUFFERDESC desc;
    desc.lFlags = DSBCAPS_CTRLVOLUME;
    desc.lBufferBytes = 4800;
    WAVEFORMATEX format;
    format.nFormatTag = 1;
    format.nChannels = 1;
    format.lSamplesPerSec = 48000;
    format.nBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.lAvgBytesPerSec = 96000;
    held.playing = held.ds->CreateSoundBuffer(desc, format);
    held.playing->Play(DSBPLAY_LOOPING);
    Platform::AdvanceTime(10);
    rt::Err().number = 91;
    made = Platform::Desktop().Windows().size() == 3 && win::GdiObjectCount() >= 3 &&
           !Platform::SoundOutput().empty();
  });
  worker.join();  // the sanitised build reports any use of what has gone, and any leak
  EXPECT_TRUE(made);
  EXPECT_TRUE(Platform::Desktop().Windows().empty());
  EXPECT_EQ(rt::Err().number, 0);
  EXPECT_TRUE(DirectDrawSurface7::LiveSurfaces().empty());
}

// A presenter that is not the headless one.
struct Silent : win::forms::Presenter {
  void ShowModal(win::forms::Form&) override {}
};

TEST(Machine, TwoLiveThreadsSeeOnlyTheirOwnMachine) {
  Platform::Reset();
  win::HWND mine = Platform::CreateWindow(0, 0, 64, 64);
  rt::Err().number = 5;
  struct Seen {
    std::vector<win::HWND> windows;
    int32_t error = 0;
    int32_t tick = 0;
    int32_t gdiObjects = 0;
    bool headless = false;
  };
  Seen seen[2];
  win::HWND made[2] = {};
  std::barrier bothMade(2);
  auto run = [&](int i) {
    made[i] = Platform::CreateWindow(i * 100, 0, 50 + i, 50);
    rt::Err().number = 10 + i;
    Platform::SetTick(1000 * (i + 1));
    win::CreateCompatibleDC(0);
    if (i == 0) win::forms::SetPresenter(std::make_shared<Silent>());
    bothMade.arrive_and_wait();  // both machines are alive and set up from here on
    seen[i] = {Platform::Desktop().Windows(), rt::Err().number, rt::TickCount(), win::GdiObjectCount(),
               win::forms::Headless() != nullptr};
    bothMade.arrive_and_wait();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].windows, std::vector<win::HWND>{made[i]});
    EXPECT_EQ(seen[i].error, 10 + i);
    EXPECT_EQ(seen[i].tick, 1000 * (i + 1));
    EXPECT_EQ(seen[i].gdiObjects, 1);
    EXPECT_EQ(seen[i].headless, i == 1);
  }
  EXPECT_EQ(Platform::Desktop().Windows(), std::vector<win::HWND>{mine});
  EXPECT_EQ(rt::Err().number, 5);
  EXPECT_EQ(rt::TickCount(), 0);
  EXPECT_NE(win::forms::Headless(), nullptr);
  rt::Err().number = 0;
}

TEST(Machine, StateLastsForTheThreadAndResetKeepsTheSameMachine) {
  Platform::Reset();
  Machine& machine = TheMachine();
  // Every accessor reaches the one machine of the thread.
  EXPECT_EQ(&rt::Env(), &machine.environment);
  EXPECT_EQ(&rt::Err(), &machine.error);
  EXPECT_EQ(&win::TheDesktop(), &machine.desktop);
  EXPECT_EQ(&win::TheInput(), &machine.input);
  EXPECT_EQ(&win::TheDecodeLimits(), &machine.decodeLimits);
  EXPECT_EQ(&win::TheGdiFaults(), &machine.gdiFaults);
  EXPECT_EQ(&win::forms::CurrentPresenter(), machine.presenter.get());

  win::HWND w = Platform::CreateWindow(0, 0, 32, 32);
  Platform::AdvanceTime(40);
  Platform::PressKey(DIK_ESCAPE);
  win::HDC dc = win::CreateCompatibleDC(0);
  int32_t objects = win::GdiObjectCount();
  // Across calls and objects made and dropped in between, the state stays.
  {
    auto dd = rt::New<DirectX7>()->DirectDrawCreate("");
    auto s = dd->CreateSurface(PlainDesc(4, 4));
    s->ReleaseDC(s->GetDC());
  }
  EXPECT_EQ(Platform::Desktop().Windows(), std::vector<win::HWND>{w});
  EXPECT_EQ(rt::TickCount(), 40);
  EXPECT_NE(win::GetAsyncKeyState(0x1B), 0);
  EXPECT_EQ(win::GdiObjectCount(), objects);

  // Reset returns the machine to its defaults in place: windows, clocks and input go; GDI
  // objects a host still holds stay valid.
  Platform::Reset();
  EXPECT_EQ(&TheMachine(), &machine);
  EXPECT_TRUE(Platform::Desktop().Windows().empty());
  EXPECT_EQ(rt::TickCount(), 0);
  EXPECT_EQ(win::GetAsyncKeyState(0x1B), 0);
  EXPECT_EQ(win::GetObjectType(dc), win::OBJ_MEMDC);
  win::DeleteDC(dc);
}

}  // namespace
}  // namespace korva::dx::testing
