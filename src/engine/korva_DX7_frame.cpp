/*
 * Clears and presents frames, measures their timing, keeps a text console and releases the
 * devices. A frame starts with Clear_3D and ends with FLIPP, which advances a jump, updates the
 * rates and window size, shows the picture and moves the sound listener. FLIPP leaves the frame
 * time in NBFrame_, from which ElapseFrame feeds the jump in Camera_update. WriteLOG presents
 * through FLIPP as well, so each logged line also counts as a frame. FreeDX ends the cycle by
 * dropping the devices the other methods draw with.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {
constexpr int16_t kRateWindow = 30;
// Scales world units down for sound: an eye at x = 100 puts the listener at x = 2.
constexpr double kListenerDivisor = 50.0;
}  // namespace

void korva_DX7::Clear_3D() {
  rt::Try([&] {
    // Depth is reset to 1.0, the far end, along with the colour, so leftovers of the last frame do
    // not hide new geometry.
    D3D_DEV_->Clear(1, ClearRects, dx::D3DCLEAR_TARGET | dx::D3DCLEAR_ZBUFFER, device_CLEAR_COLOR(), 1.0f, 0);
  });
}

void korva_DX7::FLIPP(win::HWND Hand, rt::Boolean /*LOG_USE*/, rt::Boolean /*Testlimit*/) {
  // Keeps a jump moving when the host makes no camera calls. Any other Camera_update in the same
  // frame adds a further step.
  if (JumpActive) Camera_update(rt::True);

  // Rate over the last 30 frames, on the seconds-since-midnight timer; the first measure
  // only starts the clock.
  int16_t counted = FrameCounter30.IsEmpty() ? int16_t(0) : FrameCounter30.ToInteger();
  if (counted == kRateWindow) {
    float t = rt::StoreSingle(static_cast<double>(rt::Timer()) - LastFpsTime);
    // Both tests matter: without an earlier time there is no interval, and a zero interval would
    // divide by zero. Thirty frames in 0.5 seconds give 60.
    if (LastFpsTime != 0 && t != 0) FramesPerSecondValue = rt::StoreSingle(kRateWindow / static_cast<double>(t));
    LastFpsTime = rt::Timer();
    counted = 0;
  }
  FrameCounter30 = rt::Variant(static_cast<int16_t>(counted + 1));

  win::RECT window;
  DX_7()->GetWindowRect(Hand, window);
  // Measured again on each call, so quads built from lWidth_ and lheight_ follow a resized window.
  // The subtraction is done in double so it cannot overflow an int32.
  lWidth_ = rt::CLng(static_cast<double>(window.Right) - window.Left);
  lheight_ = rt::CLng(static_cast<double>(window.Bottom) - window.Top);

  FrameCount = rt::CInt(static_cast<double>(FrameCount) + 1);

  // Rate over the last second or more, on the millisecond tick.
  if (rt::TickDiff(DX_7()->TickCount(), LastSecondTick) > 1000) {
    const int32_t elapsed = rt::TickDiff(DX_7()->TickCount(), LastSecondTick);
    LastSecondTick = DX_7()->TickCount();
    // The fraction is dropped: 61 frames in 1016 ms give 60.04, stored as 60.
    FramesLastSecond = rt::StoreSingle(rt::Int(rt::Div(FrameCount, static_cast<double>(elapsed) / 1000.0)));
    FrameCount = 0;
  }

  // Frame time: milliseconds since the previous FLIPP, plus 1.
  int32_t previous = PreviousTick.IsEmpty() ? 0 : PreviousTick.ToLong();
  // The added 1 keeps two calls within the same tick from giving a frame time of 0: 16 ms becomes
  // 17. The sum is made in 64 bits and capped below, so it cannot overflow. On the first call the
  // previous tick counts as 0, which makes that value large.
  const int64_t frame = int64_t{rt::TickDiff(DX_7()->TickCount(), previous)} + 1;
  NBFrame_ = rt::Variant(static_cast<int32_t>(std::min<int64_t>(frame, std::numeric_limits<int32_t>::max())));
  PreviousTick = rt::Variant(DX_7()->TickCount());

  switch (wType()) {
    case FullScreeen: Prim_->Flip(nullptr, dx::DDFLIP_WAIT); break;
    case Windowed: {
      win::RECT r;
      DX_7()->GetWindowRect(Hand, r);
      WindowRect = r;
      int32_t result = Prim_->Blt(WindowRect, BAK_, BackBufferRect, dx::DDBLT_WAIT);
      if (result != 0) {
        rt::MsgBox("Couldn't copy the source rectangle to the destination surface." + rt::Chr(13) + rt::Hex(result));
        // A failed copy leaves here, so the listener is not moved for this frame.
        return;
      }
      break;
    }
    default: break;
  }

  if (DS_Listener_) {
    // DS3D_DEFERRED holds the new position back until the listener's deferred settings are
    // committed.
    DS_Listener_->SetPosition(rt::StoreSingle(CameraEye.x / kListenerDivisor),
                              rt::StoreSingle(CameraEye.y / kListenerDivisor),
                              rt::StoreSingle(CameraEye.z / kListenerDivisor), dx::DS3D_DEFERRED);
    float c = rt::StoreSingle(std::cos(CameraYaw));
    float s = rt::StoreSingle(std::sin(CameraYaw));
    DS_Listener_->SetOrientation(c, s, s, 0.0f, 1.0f, 0.0f, dx::DS3D_DEFERRED);
  }
}

// Gives 0 until FLIPP has stored a first frame time.
float korva_DX7::ElapseFrame() const { return NBFrame_.IsEmpty() ? 0.0f : NBFrame_.ToSingle(); }

void korva_DX7::FreeDX(win::HWND Hand) {
  if (wType() == NOt_init) return;
  if (ExternCubeCount > 0) ExternCubes.Erase();

  // What an earlier FreeDX released is skipped, so a second call is harmless.
  if (ddraw_) {
    // The window and display mode have to be restored while ddraw_ is still held; it is released
    // below, after the objects that belong to it.
    ddraw_->SetCooperativeLevel(Hand, dx::DDSCL_NORMAL);
    ddraw_->RestoreDisplayMode();
    DisplayModeChanged = false;
  }
  ZBuffer_ = nullptr;
  D3D_DEV_ = nullptr;
  Prim_ = nullptr;
  ddraw_ = nullptr;

  // Only the slots that exist; dropping a slot's buffer stops it.
  if (EngineSoundSlot.IsDimensioned()) {
    // The count may differ from the array's real size, so both ends are limited: a count of 8 with
    // an upper bound of 5 stops at slot 5.
    int32_t last = std::min<int32_t>(Total_SoundBUF_, EngineSoundSlot.UBound());
    for (int32_t i = std::max<int32_t>(1, EngineSoundSlot.LBound()); i <= last; ++i) {
      auto& slot = EngineSoundSlot(i);
      slot.buffer = nullptr;
    }
  }
  DsounD_ = nullptr;

  if (Dinput_isINIT_) {
    // Neither wType() nor Dinput_isINIT_ is reset in this method, so a second call can come this
    // far and depends on these null tests.
    if (Dinput_DEV_) Dinput_DEV_->Unacquire();
    if (MouseDevice) MouseDevice->Unacquire();
    MouseDevice = nullptr;
  }
}

win::RECT korva_DX7::MakeRECT(const rt::Variant& Left, const rt::Variant& Top, const rt::Variant& Right,
                              const rt::Variant& Bottom) const {
  return win::RECT{Left.ToLong(), Top.ToLong(), Right.ToLong(), Bottom.ToLong()};
}

void korva_DX7::WriteLOG(const std::string& St, win::HWND Hand) {
  BAK_->SetForeColor(0xFFFFFF);
  // An empty string stores nothing but still repaints and presents the lines already held.
  if (!St.empty()) {
    ConsoleLineCount = rt::CInt(static_cast<double>(ConsoleLineCount) + 1);
    ConsoleLines.ReDimPreserve(1, ConsoleLineCount);
    ConsoleLines(ConsoleLineCount) = St;
  }

  // Painting and presenting never fail the call; the line stays stored.
  try {
    BAK_->BltColorFill(MakeRECT(0, 0, 0, 0), 0);
    const int64_t W = BackBufferRect.Right;
    const int64_t H = BackBufferRect.Bottom;
    for (int32_t i = 1; i <= ConsoleLineCount; ++i) {
      int64_t x = 10, y = 15 * int64_t(i) + 10;
      if (15 * int64_t(i) - 15 > H) {
        // Lines past the bottom continue in a second column.
        x = static_cast<int64_t>(rt::Int(static_cast<double>(W) / 2.7));
        y = 15 * int64_t(i) + 10 - H;
      }
      // Positions are computed in 64 bits; clamping keeps the narrowing from wrapping a large
      // value to a negative one.
      auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
      };
      BAK_->DrawText(clamp32(x), clamp32(y), ConsoleLines(i), rt::False);
    }
    FLIPP(Hand, rt::True, rt::False);
  } catch (const rt::Error&) {
  }
}

}  // namespace korva
