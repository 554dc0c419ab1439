#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/DDTypes.hpp"
#include "platform/dx/Direct3DEnumDevices.hpp"
#include "platform/dx/DirectDrawEnum.hpp"
#include "platform/dx/DirectDrawEnumModes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/win/forms/Forms.hpp"

#pragma GCC visibility push(default)
namespace korva {

class korva_DX7;

/// "Select DRIVERS": the modal form that lists the display drivers, the 3D devices and the
/// display modes, and on OK opens the engine's display through Initialize_EngineEX. When that
/// set-up fails, or ends without a 3D device, a message box says so and the form stays up for
/// another choice. Cancel and the close box end the showing and leave the engine as it was.
/// One instance per host thread (Instance()); its fields survive unloading.
class DeviceDIALOGUE : public win::forms::Form {
 public:
  DeviceDIALOGUE();
  ~DeviceDIALOGUE() override;

  /// The calling thread's dialog, made on first use.
  static rt::Ref<DeviceDIALOGUE> Instance();
  /// Drops the thread's instance and its fields (the next Instance() makes a fresh form).
  static void ReleaseInstance();

  /// Fills the lists, shows the form modally and returns when it is closed, with the form
  /// unloaded and the engine let go. Nothing raises 91; a call from inside a showing raises 5;
  /// a failing enumeration or mode conversion raises its error with the form unloaded.
  void INIT_enum(const rt::Ref<korva_DX7>& KVX, win::HWND Hand);

  /// Event handlers.
  ///@{
  void Check1_Click();
  void Combo1_Click();
  void Combo1_Change();
  void Combo2_Click();
  void Combo2_Change();
  void Combo3_Click();
  void Command1_Click();
  void Command2_Click();
  ///@}

  /// Controls.
  ///@{
  win::forms::Frame Frame1{"Frame1", "Choose your GFX card"};
  win::forms::ComboBox Combo1{"Combo1", "DirectDraw Device Available"};
  win::forms::Frame Frame3{"Frame3", "Choose your D3D device"};
  win::forms::ComboBox Combo2{"Combo2", "D3d Device Available"};
  win::forms::Frame Frame2{"Frame2", "Choose your displaymode"};
  win::forms::ComboBox Combo3{"Combo3", "DisplayModes Available"};
  win::forms::CheckBox Check1{"Check1", "Use Windows Desktop displaymode"};
  win::forms::CommandButton Command1{"Command1", "OK"};
  win::forms::CommandButton Command2{"Command2", "Cancel"};
  win::forms::Image Image1{"Image1"};
  ///@}

  /// Form fields (read by tests). KVX is set only while the form is shown.
  ///@{
  const rt::Ref<korva_DX7>& KVX() const { return KVX_; }
  win::HWND Hand() const { return Hand_; }
  const std::string& DriverGuid() const { return DriverGuid_; }
  const std::string& DeviceGuid() const { return DeviceGuid_; }
  rt::Boolean WindowedChoice() const { return WindowedChoice_; }
  int16_t ModeWidth() const { return ModeWidth_; }
  int16_t ModeHeight() const { return ModeHeight_; }
  uint8_t ModeBits() const { return ModeBits_; }
  ///@}

 private:
  void LoadControls();

  rt::Ref<korva_DX7> KVX_;
  win::HWND Hand_ = 0;
  rt::Ref<dx::DirectDrawEnum> DriverEnum;
  rt::Ref<dx::Direct3DEnumDevices> DeviceEnum;
  rt::Ref<dx::DirectDrawEnumModes> ModeEnum;
  rt::Array<dx::DDSURFACEDESC2> ModeDescs;
  std::string DriverGuid_;
  std::string DeviceGuid_;
  rt::Boolean WindowedChoice_ = rt::False;
  int16_t ModeWidth_ = 0;
  int16_t ModeHeight_ = 0;
  uint8_t ModeBits_ = 0;
};

}  // namespace korva
#pragma GCC visibility pop
