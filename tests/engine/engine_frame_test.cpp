/*
 * Checks what the engine does around one frame: clearing the back buffer, presenting it, measuring
 * frame time and rates, passing the camera to the sound listener and painting the log. FLIPP ties
 * most of this together, as it updates the timing and listener even without a display, and
 * presents only for a known display kind. The tests control the tick, the timer and device
 * failures through Platform, so set those before the call under test. Log tests compare the
 * window's pixels with a separately drawn reference picture.
 */
#include <climits>
#include <cmath>

#include "EngineTestSupport.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "support/FailurePictures.hpp"

namespace korva::enginetest {
namespace {

class EngineFrameBare : public DX7Fixture {};

class EngineFrame : public DX7Fixture {};

TEST_F(EngineFrame, ClearFillsTheBackBufferAndIgnoresAMissingDevice) {
  engine->Clear_3D();  // no device yet: nothing happens, nothing fails
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF336699u));
  engine->Clear_3D();
  // Opposite corners show that the clear covers the whole 64 by 48 buffer. The window is checked
  // only after FLIPP, which brings the buffer there.
  auto back = Platform::SurfacePicture(*engine->BAK());
  EXPECT_EQ(back.At(0, 0), 0xFF336699u);
  EXPECT_EQ(back.At(63, 47), 0xFF336699u);
  engine->FLIPP(hwnd);
  EXPECT_EQ(Platform::WindowPicture(hwnd).At(32, 24), 0xFF336699u);
}

TEST_F(EngineFrame, FrameTimeIsTheTickDifferencePlusOne) {
  EXPECT_EQ(engine->ElapseFrame(), 0.0f);
  Platform::SetTick(5000);
  engine->FLIPP();  // nothing opened: timing only
  EXPECT_EQ(engine->NBFrame().Type(), rt::VarType::Long);
  EXPECT_EQ(engine->NBFrame().ToLong(), 5001);  // the first interval counts from 0
  EXPECT_EQ(engine->ImparSeconde(), 0.0f);     // Int(1 / 5)
  Platform::AdvanceTime(16);
  engine->FLIPP();
  EXPECT_EQ(engine->ElapseFrame(), 17.0f);

  // A host value is kept until the next frame.
  engine->NBFrame(rt::Variant(2.5));
  EXPECT_EQ(engine->ElapseFrame(), 2.5f);
  // The interval is measured from the last frame's tick and not from the host's value, so 40 ms
  // gives 41.
  Platform::AdvanceTime(40);
  engine->FLIPP();
  EXPECT_EQ(engine->NBFrame().ToLong(), 41);
}

TEST_F(EngineFrame, OneSecondRateCountsFramesOverTheElapsedTicks) {
  Platform::SetTick(5000);
  engine->FLIPP();  // starts the second
  // The last of these ticks is 5944, only 944 ms after the start, so no new rate is reported yet.
  for (int k = 1; k <= 59; ++k) {
    Platform::SetTick(5000 + 16 * k);
    engine->FLIPP();
  }
  EXPECT_EQ(engine->ImparSeconde(), 0.0f);
  Platform::SetTick(6016);
  engine->FLIPP();                           // the 60th frame since the start, 1016 ms
  EXPECT_EQ(engine->ImparSeconde(), 59.0f);  // Int(60 / 1.016)
  // Exactly 1000 ms later is not yet a new second (strict comparison).
  Platform::SetTick(7016);
  engine->FLIPP();
  EXPECT_EQ(engine->ImparSeconde(), 59.0f);
  Platform::SetTick(7017);
  engine->FLIPP();
  EXPECT_EQ(engine->ImparSeconde(), 1.0f);  // Int(2 / 1.001)
}

TEST_F(EngineFrame, ThirtyFrameRateStartsAtThe31stAndReportsAtThe61st) {
  // The first 30 calls see another timer value than the next 30. If counting began at call 1, the
  // span would be 100.5 s; from call 31 it is 200.5 - 200 = 0.5 s, and 30 frames in 0.5 s give 60.
  Platform::SetTimer(100.0f);
  for (int k = 1; k <= 60; ++k) {
    if (k == 31) Platform::SetTimer(200.0f);
    engine->FLIPP();
  }
  EXPECT_EQ(engine->FramesPerSec(), 0.0f);
  Platform::SetTimer(200.5f);
  engine->FLIPP();
  EXPECT_EQ(engine->FramesPerSec(), 60.0f);
}

TEST_F(EngineFrame, TickWrapNeverOverflowsTheTiming) {
  Platform::SetTick(INT_MAX - 5);
  engine->FLIPP();
  // The interval must come out as 16 although the plain signed subtraction would overflow; adding
  // one gives 17.
  Platform::AdvanceTime(16);  // the tick wraps to INT_MIN + 10
  EXPECT_EQ(ErrorOf([&] { engine->FLIPP(); }), 0);
  EXPECT_EQ(engine->NBFrame().ToLong(), 17);
  Platform::AdvanceTime(1100);
  EXPECT_EQ(ErrorOf([&] { engine->FLIPP(); }), 0);
  EXPECT_EQ(engine->NBFrame().ToLong(), 1101);
  EXPECT_EQ(engine->ImparSeconde(), 1.0f);  // Int(2 / 1.116)
}

TEST_F(EngineFrame, FrameTimeIsThePlainDifferenceWhereverItFits) {
  // Holds two ticks and the frame time expected after each. The second is the tick difference plus
  // one, for example 4000 - 5000 + 1 = -999, so a negative frame time is a valid result.
  struct Case {
    const char* name;
    int32_t first, second;
    int32_t firstFrame, secondFrame;
  };
  const Case cases[] = {
      {"negative start", -100, -60, -99, 41},        // the first interval counts from 0
      {"clock set back", 5000, 4000, 5001, -999},    // as the subtraction gives it
      {"across the wrap", INT_MAX - 5, INT_MIN + 10, INT_MAX - 4, 17},
      {"whole range", INT_MAX, INT_MAX, INT_MAX, 1},  // tick + 1 past 32 bits stays at the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each case, because the first interval counts from 0 only while no earlier
    // frame has stored a tick.
    auto e = rt::New<korva_DX7>();
    Platform::SetTick(c.first);
    EXPECT_EQ(ErrorOf([&] { e->FLIPP(); }), 0);
    EXPECT_EQ(e->NBFrame().ToLong(), c.firstFrame);
    Platform::SetTick(c.second);
    EXPECT_EQ(ErrorOf([&] { e->FLIPP(); }), 0);
    EXPECT_EQ(e->NBFrame().ToLong(), c.secondFrame);
  }
}

TEST_F(EngineFrame, NothingIsPresentedUnlessTheDisplayKindIsKnown) {
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  auto listener = rt::New<dx::DirectSound3DListener>();
  engine->DS_Listener(listener);
  // Covers both the uninitialized kind and a value outside the known ones. Timing and listener
  // must still be updated, so only the present depends on the kind.
  for (MODA kind : {NOt_init, static_cast<MODA>(7)}) {
    engine->wType(kind);
    int64_t before = Platform::WindowPicture(hwnd).presentCount;
    Platform::AdvanceTime(20);
    EXPECT_EQ(ErrorOf([&] { engine->FLIPP(hwnd); }), 0);
    EXPECT_EQ(Platform::WindowPicture(hwnd).presentCount, before) << kind;
    EXPECT_EQ(engine->NBFrame().ToLong(), 21) << kind;
    EXPECT_TRUE(listener->HasPendingSettings());
  }
}

TEST_F(EngineFrame, WindowedFrameFollowsTheWindowAndPresentsIntoIt) {
  auto hwnd = Window(30, 40, 200, 100);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  // Resized after set-up, so the new size can only reach lWidth and lheight if FLIPP reads it from
  // the window again.
  Platform::MoveWindow(hwnd, 30, 40, 150, 90);
  engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF00FF00u));
  engine->Clear_3D();
  int64_t before = Platform::WindowPicture(hwnd).presentCount;
  engine->FLIPP(hwnd);
  EXPECT_EQ(engine->lWidth(), 150);
  EXPECT_EQ(engine->lheight(), 90);
  auto pic = Platform::WindowPicture(hwnd);
  EXPECT_EQ(pic.presentCount, before + 1);
  EXPECT_EQ(pic.At(10, 10), 0xFF00FF00u);
}

// A host's frame: the present leaves the window's picture to be written when it is read, and
// the next frame's clear must not reach it.
TEST_F(EngineFrame, AFramePresentedShowsThatFrameAfterTheNextClear) {
  auto hwnd = Window(30, 40, 64, 48);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  const uint32_t colours[] = {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u};
  engine->device_CLEAR_COLOR(static_cast<int32_t>(colours[0]));
  engine->Clear_3D();
  for (int frame = 0; frame < 2; ++frame) {
    engine->FLIPP(hwnd);
    // Has to come before WindowPicture, since reading the picture is what writes it and settles
    // what is owed.
    EXPECT_TRUE(win::TheDesktop().FindWindow(hwnd)->picture.Owing()) << "the windowed present copies nothing";
    engine->device_CLEAR_COLOR(static_cast<int32_t>(colours[frame + 1]));
    engine->Clear_3D();
    const auto pic = Platform::WindowPicture(hwnd);
    EXPECT_EQ(pic.At(0, 0), colours[frame]) << frame;
    EXPECT_EQ(pic.At(63, 47), colours[frame]) << frame;
    // The window's origin is (30, 40), so its last pixel (63, 47) lies at (93, 87) on the screen.
    EXPECT_EQ(Platform::ScreenPicture().At(30 + 63, 40 + 47), colours[frame]) << frame;
  }
}

TEST_F(EngineFrame, FailedWindowedCopyShowsTheCodeAndSkipsTheListener) {
  auto hwnd = Window(0, 0, 64, 48);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  auto listener = rt::New<dx::DirectSound3DListener>();
  engine->DS_Listener(listener);
  // The failed copy is reported in a message box and raises no error, yet FLIPP stops before the
  // listener step. The box ends with the error code in hexadecimal.
  Platform::Faults().presentBlt = dx::DDERR_SURFACELOST;
  Platform::ClearMessageBoxes();
  EXPECT_EQ(ErrorOf([&] { engine->FLIPP(hwnd); }), 0);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text,
            "Couldn't copy the source rectangle to the destination surface.\r887601C2");
  EXPECT_FALSE(listener->HasPendingSettings());
}

TEST_F(EngineFrame, ListenerFollowsTheCameraAsDeferredSettings) {
  auto listener = rt::New<dx::DirectSound3DListener>();
  engine->DS_Listener(listener);
  engine->FLIPP();  // also without a display
  // Starts away from zero, so the check below proves that the listener's position was really read.
  dx::D3DVECTOR pos{9, 9, 9}, front, top;
  listener->GetPosition(pos);
  listener->GetOrientation(front, top);
  EXPECT_EQ(pos.x, 0.0f);
  EXPECT_EQ(front.x, 1.0f);
  EXPECT_EQ(front.y, 0.0f);
  EXPECT_EQ(top.y, 1.0f);

  ASSERT_EQ(engine->Initialize_Windowed(Window(0, 0, 64, 48)), rt::True);
  // The listener gets the eye divided by 50: (100, 50, -25) becomes (2, 1, -0.5).
  engine->SET_camera_DirectioN(dx::D3DVECTOR{100, 50, -25}, dx::D3DVECTOR{0, 0, 0});
  engine->CAM_angle(rt::Variant(0.5));
  engine->FLIPP();
  listener->GetPosition(pos);
  EXPECT_EQ(pos.x, 2.0f);
  EXPECT_EQ(pos.y, 1.0f);
  EXPECT_EQ(pos.z, -0.5f);
  listener->GetOrientation(front, top);
  // The front vector repeats sin(yaw) in its z component.
  EXPECT_EQ(front.x, static_cast<float>(std::cos(0.5)));
  EXPECT_EQ(front.y, static_cast<float>(std::sin(0.5)));
  EXPECT_EQ(front.z, static_cast<float>(std::sin(0.5)));
  EXPECT_TRUE(listener->HasPendingSettings());
  EXPECT_EQ(listener->CommittedPosition().x, 0.0f);  // the engine never commits
}

TEST_F(EngineFrame, FullScreenFlipFailureFailsFlippButNotTheLog) {
  ASSERT_EQ(engine->Initialize_fullscreen(Window(0, 0, 64, 48)), rt::True);
  // Unlike the windowed copy, a failed flip leaves FLIPP as an error carrying the device's code.
  // Writing to the log afterwards must still raise nothing.
  Platform::Faults().flip = dx::DDERR_SURFACELOST;
  try {
    engine->FLIPP();
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.HResult(), dx::DDERR_SURFACELOST);
  }
  EXPECT_EQ(ErrorOf([&] { engine->WriteLOG("still here", 0); }), 0);
}

// Keeps in lines the text the engine's log should hold, starting with what windowed set-up writes.
// A test that adds a line to the log must add it here too, or the reference picture no longer
// matches.
class EngineLog : public DX7Fixture {
 protected:
  void SetUp() override {
    DX7Fixture::SetUp();
    hwnd = Window(0, 0, 640, 480);
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    lines = WindowedSetUpLog(640, 480);
  }
  win::HWND hwnd = 0;
  std::vector<std::string> lines;
};

TEST_F(EngineLog, LinesPastTheBottomContinueInASecondColumn) {
  // Fills the log up to exactly 36 lines, however many set-up wrote, because the positions checked
  // below depend on the line number.
  for (int i = static_cast<int>(lines.size()) + 1; i <= 36; ++i) {
    lines.push_back("host line " + std::to_string(i));
    engine->WriteLOG(lines.back(), hwnd);
  }
  auto expected = ReferenceLog(*engine, 640, 480, lines, 640, 480);
  auto window = Platform::WindowPicture(hwnd);
  EXPECT_EQ(PixelsDiffering(window, expected), 0);
  // Line 33 ends the first column at y = 505, past the bottom; line 34 starts the second at
  // x = 237, y = 40, beside line 2 (which ends before x = 237), line 36 beside line 4.
  auto rightHalf = [&](int32_t y0, int32_t y1) {
    int64_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = 237; x < 640; ++x)
        if ((window.At(x, y) & 0xFFFFFF) == 0xFFFFFF) ++n;
    return n;
  };
  EXPECT_GT(rightHalf(40, 53), 0);
  EXPECT_GT(rightHalf(70, 83), 0);
  korva::testsupport::KeepPictureIfFailed("engine_log_two_columns.png", Platform::WindowPicture(hwnd));
}

TEST_F(EngineLog, EmptyLineRepaintsWithoutAddingOne) {
  int64_t before = Platform::WindowPicture(hwnd).presentCount;
  engine->WriteLOG("", hwnd);
  auto window = Platform::WindowPicture(hwnd);
  // One more present with unchanged pixels: the empty text triggers a repaint but takes no row.
  EXPECT_EQ(window.presentCount, before + 1);
  EXPECT_EQ(PixelsDiffering(window, ReferenceLog(*engine, 640, 480, lines, 640, 480)), 0);
}

TEST_F(EngineLog, PaintingFailuresAreSilentAndTheLineIsKept) {
  Platform::LoseSurfaces();
  EXPECT_EQ(ErrorOf([&] { engine->WriteLOG("lost frame", hwnd); }), 0);
  // The surfaces must be restored before the next repaint can succeed. The empty line then redraws
  // the log, and the text written while they were lost appears with the rest.
  for (auto* s : dx::DirectDrawSurface7::LiveSurfaces()) s->Restore();
  engine->WriteLOG("", hwnd);
  lines.push_back("lost frame");
  EXPECT_EQ(PixelsDiffering(Platform::WindowPicture(hwnd), ReferenceLog(*engine, 640, 480, lines, 640, 480)), 0);
}

TEST_F(EngineFrameBare, LogBeforeSetUpFailsAndKeepsNothing) {
  EXPECT_EQ(ErrorOf([&] { engine->WriteLOG("too early", 0); }), rt::errObjectNotSet);
  auto hwnd = Window(0, 0, 320, 240);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  // The picture holds the set-up lines alone, so the rejected text was not stored for a later
  // repaint.
  EXPECT_EQ(PixelsDiffering(Platform::WindowPicture(hwnd),
                            ReferenceLog(*engine, 320, 240, WindowedSetUpLog(320, 240), 320, 240)),
            0);
}

TEST_F(EngineFrameBare, FirstWindowedLogLineIsPresentedWithTheSecond) {
  auto hwnd = Window(0, 0, 320, 240);
  // Present counts of the window while set-up runs: the first line finds wType NOt_init.
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  EXPECT_EQ(Platform::WindowPicture(hwnd).presentCount, 8);  // 9 lines, the first unseen
}

TEST_F(EngineFrameBare, RenderedFrameWithTheLogLooksRight) {
  auto hwnd = Window(0, 0, 400, 300);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  engine->WriteLOG("Frame rendered by the host", hwnd);
  // The host draws over the log: depth cleared, colour kept.
  auto dev = engine->D3D_DEV();
  rt::Array<dx::D3DRECT> all(0, 0);
  all(0) = dx::D3DRECT{0, 0, 400, 300};
  // Only the depth buffer is cleared, to 1.0, so the log's pixels stay and the triangle at depth
  // 0.5 lies in front of the cleared depth.
  dev->Clear(1, all, dx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  rt::Array<dx::D3DTLVERTEX> tri(0, 2);
  // The top corner is at y = 200, below the tenth log line, which ends by row 173, so the triangle
  // covers none of the text checked below.
  tri(0) = dx::D3DTLVERTEX{200, 200, 0.5f, 0.5f, static_cast<int32_t>(0xFFFF0000u), 0, 0, 0};
  tri(1) = dx::D3DTLVERTEX{350, 290, 0.5f, 0.5f, static_cast<int32_t>(0xFF00FF00u), 0, 0, 0};
  tri(2) = dx::D3DTLVERTEX{50, 290, 0.5f, 0.5f, static_cast<int32_t>(0xFF0000FFu), 0, 0, 0};
  dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_TLVERTEX, tri, 3, 0);
  dev->EndScene();
  engine->FLIPP(hwnd);
  auto pic = Platform::WindowPicture(hwnd);
  korva::testsupport::KeepPictureIfFailed("engine_frame_with_log.png", pic);
  EXPECT_GT(WhitePixelsInRows(pic, 25, 38), 0);        // first log line
  EXPECT_GT(WhitePixelsInRows(pic, 15 * 10 + 10, 173), 0);  // the host's line, tenth
  // At y = 270 the triangle spans about x = 83 to 317, so this point is well inside, where the
  // three corner colours blend to something other than black.
  uint32_t c = pic.At(200, 270);
  EXPECT_NE(c & 0xFFFFFF, 0u);  // inside the triangle
}

}  // namespace
}  // namespace korva::enginetest
