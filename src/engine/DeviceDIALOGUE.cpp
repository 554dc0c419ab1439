#include "engine/DeviceDIALOGUE.hpp"

#include <cmath>

#include "engine/korva_DX7.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {

constexpr int32_t kImageWidth = 475;
constexpr int32_t kImageHeight = 228;
constexpr int32_t DDSCL_NORMAL = 0x8;

// The decoration of the form: a dusk gradient with a horizon grid.
void PaintPlaceholder(win::forms::Image& img) {
  img.PictureWidth = kImageWidth;
  img.PictureHeight = kImageHeight;
  img.Pixels.assign(static_cast<size_t>(kImageWidth) * kImageHeight, 0);
  const int32_t horizon = kImageHeight * 3 / 5;
  for (int32_t y = 0; y < kImageHeight; ++y) {
    for (int32_t x = 0; x < kImageWidth; ++x) {
      uint32_t r, g, b;
      if (y < horizon) {
        double t = static_cast<double>(y) / horizon;
        r = static_cast<uint32_t>(20 + 200 * t);
        g = static_cast<uint32_t>(30 + 90 * t);
        b = static_cast<uint32_t>(90 + 60 * (1 - t));
      } else {
        double depth = static_cast<double>(y - horizon + 1) / (kImageHeight - horizon);
        bool line = ((y - horizon) % std::max(2, static_cast<int32_t>(16 * depth)) == 0) ||
                    (std::abs((x - kImageWidth / 2) * depth) < 1.0 + 0.0 * x) ||
                    (static_cast<int32_t>((x - kImageWidth / 2) / (depth + 0.05)) % 60 == 0);
        r = line ? 230 : 25;
        g = line ? 120 : 10;
        b = line ? 200 : 40;
      }
      img.Pixels[static_cast<size_t>(y) * kImageWidth + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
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
  Combo1.Text("DirectDraw Device Available");
  Combo2.Text("D3d Device Available");
  Combo3.Text("DisplayModes Available");
  Check1.InitialValue(0);
  PaintPlaceholder(Image1);
}

void DeviceDIALOGUE::INIT_enum(const rt::Ref<korva_DX7>& KVX, win::HWND Hand) {
  KVX_ = KVX;
  Hand_ = Hand;
  Load();
  auto root = KVX_->DX_7();

  DriverEnum = root->GetDDEnum();
  for (int32_t i = 1; i <= DriverEnum->GetCount(); ++i) Combo1.AddItem(DriverEnum->GetDescription(i));
  if (Combo1.ListCount() > 0) Combo1.ListIndex(0);

  // The lists come from objects of the dialog's own: a display the engine has open stays intact.
  auto ddraw = root->DirectDrawCreate("");
  auto d3d = ddraw->GetDirect3D();
  DeviceEnum = d3d->GetDevicesEnum();
  for (int32_t i = 1; i <= DeviceEnum->GetCount(); ++i) Combo2.AddItem(DeviceEnum->GetDescription(i));
  // The next-to-last device; with a single device, that one.
  int32_t count = Combo2.ListCount();
  Combo2.ListIndex(count >= 2 ? rt::CInt(count - 2) : count - 1);

  auto modeDraw = root->DirectDrawCreate("");
  modeDraw->SetCooperativeLevel(hWnd(), DDSCL_NORMAL);
  ModeEnum = modeDraw->GetDisplayModesEnum(0, dx::DDSURFACEDESC2{});
  int32_t modes = ModeEnum->GetCount();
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

  Show(true);
  // Nothing reads the engine between showings (the next showing replaces it); holding it
  // would keep a dropped engine alive for the thread's life.
  KVX_ = nullptr;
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
  if (!KVX_) {
    Unload();
    return;
  }
  Hide();
  try {
    KVX_->Initialize_EngineEX(Hand_, DriverGuid_, DeviceGuid_, WindowedChoice_, ModeWidth_, ModeHeight_, ModeBits_);
  } catch (const rt::Error& e) {
    // The set-up failed: say why and let the user choose again.
    rt::MsgBox(e.Description());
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
