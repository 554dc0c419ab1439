#include "engine/DeviceDIALOGUE.hpp"

#include <algorithm>
#include <cmath>

#include "engine/korva_DX7.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {

constexpr int32_t kImageWidth = 475;
constexpr int32_t kImageHeight = 228;
constexpr int32_t DDSCL_NORMAL = 0x8;

uint32_t Blend(double r0, double g0, double b0, double r1, double g1, double b1, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto c = [t](double from, double to) { return static_cast<uint32_t>(std::lround(from + (to - from) * t)); };
  return 0xFF000000u | (c(r0, r1) << 16) | (c(g0, g1) << 8) | c(b0, b1);
}

// The decoration of the form: a dusk sky over a floor grid drawn in perspective.
void PaintPlaceholder(win::forms::Image& img) {
  img.PictureWidth = kImageWidth;
  img.PictureHeight = kImageHeight;
  img.Pixels.assign(static_cast<size_t>(kImageWidth) * kImageHeight, 0);
  const int32_t horizon = kImageHeight * 3 / 5;
  const double centre = kImageWidth / 2.0;
  constexpr double kRows = 360.0, kColumns = 2.5;
  for (int32_t y = 0; y < kImageHeight; ++y) {
    for (int32_t x = 0; x < kImageWidth; ++x) {
      uint32_t colour;
      if (y < horizon) {
        colour = Blend(20, 30, 90, 230, 120, 90, static_cast<double>(y) / horizon);
      } else {
        // A floor row's depth falls as 1 / (distance below the horizon): a grid line lies
        // where the floor coordinate crosses a whole number between neighbouring pixels.
        const double d0 = y - horizon + 0.5, d1 = d0 + 1.0;
        const bool row = std::floor(kRows / d0) != std::floor(kRows / d1);
        const double u = std::floor((x - centre) * kColumns / d0);
        const bool column =
            u != std::floor((x + 1 - centre) * kColumns / d0) || u != std::floor((x - centre) * kColumns / d1);
        // Fades into the horizon's glow with distance.
        const double near = (y - horizon) / (0.5 * (kImageHeight - horizon));
        colour = row || column ? Blend(230, 120, 90, 235, 110, 205, near) : Blend(60, 30, 50, 25, 10, 40, near);
      }
      img.Pixels[static_cast<size_t>(y) * kImageWidth + x] = colour;
    }
  }
}

std::string ModeText(const dx::DDSURFACEDESC2& d) {
  return rt::LongText(d.lWidth) + "x" + rt::LongText(d.lHeight) + " " +
         rt::LongText(d.ddpfPixelFormat.lRGBBitCount) + "bpp";
}

}  // namespace

DeviceDIALOGUE::DeviceDIALOGUE() : Form("Select DRIVERS", 500, 420) {
  Add(Frame1);
  Add(Combo1);
  Add(Frame3);
  Add(Combo2);
  Add(Frame2);
  Add(Combo3);
  Add(Check1);
  Add(Command1);
  Add(Command2);
  Add(Image1);
  Command1.Default = true;
  Command2.Cancel = true;
  Combo1.Click = [this] { Combo1_Click(); };
  Combo1.Change = [this] { Combo1_Change(); };
  Combo2.Click = [this] { Combo2_Click(); };
  Combo2.Change = [this] { Combo2_Change(); };
  Combo3.Click = [this] { Combo3_Click(); };
  Check1.Click = [this] { Check1_Click(); };
  Command1.Click = [this] { Command1_Click(); };
  Command2.Click = [this] { Command2_Click(); };
  OnLoad = [this] { LoadControls(); };
}

DeviceDIALOGUE::~DeviceDIALOGUE() = default;

namespace {
rt::Ref<DeviceDIALOGUE>& InstanceSlot() {
  thread_local rt::Ref<DeviceDIALOGUE> instance;
  return instance;
}
}  // namespace

rt::Ref<DeviceDIALOGUE> DeviceDIALOGUE::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot = rt::New<DeviceDIALOGUE>();
  return slot;
}

void DeviceDIALOGUE::ReleaseInstance() { InstanceSlot() = nullptr; }

// Each showing starts from the controls as stored with the form; the fields stay.
void DeviceDIALOGUE::LoadControls() {
  for (auto* combo : {&Combo1, &Combo2, &Combo3}) {
    combo->Clear();
    combo->Enabled(true);
  }
  Combo1.InitialText("DirectDraw Device Available");
  Combo2.InitialText("D3d Device Available");
  Combo3.InitialText("DisplayModes Available");
  Check1.InitialValue(0);
  PaintPlaceholder(Image1);
}

void DeviceDIALOGUE::INIT_enum(const rt::Ref<korva_DX7>& KVX, win::HWND Hand) {
  if (!KVX) rt::Raise(rt::errObjectNotSet);
  // A showing started from inside this one would tear this one down.
  if (InModalShow()) rt::Raise(rt::errInvalidCall);
  // However the showing ends, even by an error, the form goes down and lets the engine go:
  // nothing reads it between showings, and holding it would keep a dropped engine alive for
  // the thread's life. A form left loaded would also keep its lists for the next showing.
  struct Done {
    DeviceDIALOGUE& dialog;
    ~Done() {
      dialog.Unload();
      dialog.KVX_ = nullptr;
    }
  } done{*this};
  KVX_ = KVX;
  Hand_ = Hand;
  Unload();
  Load();
  auto root = KVX_->DX_7();

  DriverEnum = root->GetDDEnum();
  for (int32_t i = 1; i <= DriverEnum->GetCount(); ++i) Combo1.AddItem(DriverEnum->GetDescription(i));
  if (Combo1.ListCount() > 0) Combo1.ListIndex(0);

  // The lists come from DirectDraw and Direct3D objects of the dialog's own, so a display the
  // engine has open stays intact; the engine changes only through the set-up run by OK.
  auto ddraw = root->DirectDrawCreate("");
  auto d3d = ddraw->GetDirect3D();
  DeviceEnum = d3d->GetDevicesEnum();
  for (int32_t i = 1; i <= DeviceEnum->GetCount(); ++i) Combo2.AddItem(DeviceEnum->GetDescription(i));
  // The next-to-last device; a single device is selected as such, an empty list selects none.
  const int32_t devices = Combo2.ListCount();
  Combo2.ListIndex(devices >= 2 ? rt::CInt(devices - 2) : devices - 1);

  ddraw = root->DirectDrawCreate("");
  ddraw->SetCooperativeLevel(hWnd(), DDSCL_NORMAL);
  ModeEnum = ddraw->GetDisplayModesEnum(0, dx::DDSURFACEDESC2{});
  const int32_t modes = ModeEnum->GetCount();
  if (modes > 0) {
    ModeDescs.ReDim(1, modes);
    for (int32_t i = 1; i <= modes; ++i) {
      ModeEnum->GetItem(i, ModeDescs(i));
      std::string text = ModeText(ModeDescs(i));
      Combo3.AddItem(text);
      Combo3.Text(text);
    }
  } else {
    ModeDescs.Erase();
  }
  int32_t pick = -1;
  for (int32_t i = 0; i < Combo3.ListCount(); ++i)
    if (rt::InStr(Combo3.List(i), "640x480 16bpp") > 0) {
      pick = i;
      break;
    }
  // Without the usual mode, the first one.
  if (pick < 0 && Combo3.ListCount() > 0) pick = 0;
  if (pick >= 0) Combo3.ListIndex(pick);

  d3d = nullptr;
  ddraw = nullptr;
  Show(true);
}

void DeviceDIALOGUE::Combo1_Click() { Combo1_Change(); }

void DeviceDIALOGUE::Combo1_Change() {
  if (Combo1.ListIndex() < 0 || !DriverEnum) return;
  DriverGuid_ = DriverEnum->GetGuid(Combo1.ListIndex() + 1);
}

void DeviceDIALOGUE::Combo2_Click() { Combo2_Change(); }

void DeviceDIALOGUE::Combo2_Change() {
  if (Combo2.ListIndex() < 0 || !DeviceEnum) return;
  DeviceGuid_ = DeviceEnum->GetGuid(Combo2.ListIndex() + 1);
}

void DeviceDIALOGUE::Combo3_Click() {
  if (Combo3.ListIndex() < 0) return;
  const auto& d = ModeDescs(Combo3.ListIndex() + 1);
  ModeBits_ = rt::CByte(d.ddpfPixelFormat.lRGBBitCount);
  ModeWidth_ = rt::CInt(d.lWidth);
  ModeHeight_ = rt::CInt(d.lHeight);
}

void DeviceDIALOGUE::Check1_Click() {
  WindowedChoice_ = WindowedChoice_ ? rt::False : rt::True;
  Combo3.Enabled(!WindowedChoice_);
}

void DeviceDIALOGUE::Command1_Click() {
  // Cancel drops the engine and closes the form, so only a direct call gets here without one.
  if (!KVX_) {
    Unload();
    return;
  }
  Hide();
  rt::Boolean ready = rt::False;
  try {
    ready = KVX_->Initialize_EngineEX(Hand_, DriverGuid_, DeviceGuid_, WindowedChoice_, ModeWidth_, ModeHeight_,
                                      ModeBits_);
  } catch (const rt::Error& e) {
    // The set-up failed: say why and let the user choose again.
    rt::MsgBox("Unable to set up the display: " + e.Description());
    Show(false);
    return;
  }
  if (!ready) {
    // The set-up ended without a 3D device (a desktop of 256 colours, which it has reported,
    // or no device that opens on these settings): as unusable as a failure.
    rt::MsgBox("No 3D device could be opened with these settings.");
    Show(false);
    return;
  }
  Unload();
}

void DeviceDIALOGUE::Command2_Click() {
  KVX_ = nullptr;
  Unload();
}

}  // namespace korva
