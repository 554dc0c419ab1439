#pragma once
#include <cstdint>
#include <string>
#include <thread>

#include "platform/dx/DDTypes.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/DirectDrawClipper.hpp"
#include "platform/dx/DirectDrawEnumModes.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The DirectDraw object over the virtual display of win::Desktop.
class DirectDraw7 : public rt::Object {
 public:
  /// Made by DirectX7::DirectDrawCreate.
  DirectDraw7() = default;
  /// An object that changed the display mode gives the desktop its own mode back.
  ~DirectDraw7() override;

  /// Virtual only: any handle of ours (or 0) is accepted; the level is remembered.
  void SetCooperativeLevel(win::HWND hwnd, int32_t flags);
  /// A mode outside the desktop's list raises DDERR_INVALIDMODE.
  void SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t refreshRate, int32_t flags);
  /// Back to the desktop's own mode when this object changed the mode; nothing otherwise.
  void RestoreDisplayMode();
  /// Width, height, pitch and the RGB pixel format of the current mode.
  void GetDisplayMode(DDSURFACEDESC2& desc);
  /// The display modes, in the desktop's order; a description naming a size or depth lists only
  /// the modes that match it.
  rt::Ref<DirectDrawEnumModes> GetDisplayModesEnum(int32_t flags, const DDSURFACEDESC2& desc);
  /// Hardware and emulation capabilities (values of the environment, injectable).
  void GetCaps(DDCAPS& hwCaps, DDCAPS& helCaps);
  /// Free / total memory for the given capabilities (video memory figures of the environment).
  ///@{
  int32_t GetFreeMem(const DDSCAPS2& caps);
  int32_t GetFreeMem(int32_t caps);
  int32_t GetAvailableTotalMem(const DDSCAPS2& caps);
  ///@}
  /// A new clipper; flags other than 0 raise DDERR_INVALIDPARAMS.
  rt::Ref<DirectDrawClipper> CreateClipper(int32_t flags);
  /// The Direct3D object.
  rt::Ref<Direct3D7> GetDirect3D();
  /// Surfaces: primaries (the screen; with DDSD_BACKBUFFERCOUNT a flip chain), off-screen
  /// plains, textures, z-buffers. Missing or zero size (non-primary), a size beyond 16384 or
  /// an unsupported pixel format raise.
  rt::Ref<DirectDrawSurface7> CreateSurface(const DDSURFACEDESC2& desc);
  /// Reads a BMP, GIF or JPG file through the picture loader and makes a surface of the
  /// description, the picture stretched onto it (nearest), alpha bits 0. A missing width or
  /// height takes the picture's and is written back into desc. A file that cannot be read as a
  /// picture (missing, truncated, another kind) raises DDERR_PICTUREUNREADABLE.
  rt::Ref<DirectDrawSurface7> CreateSurfaceFromFile(const std::string& file, DDSURFACEDESC2& desc);
  /// Restores every lost surface of the thread.
  void RestoreAllSurfaces();
  /// 0 = OK (nothing is ever lost but surfaces).
  int32_t TestCooperativeLevel();

  /// The level and window SetCooperativeLevel recorded.
  ///@{
  int32_t CooperativeLevel() const { return level_; }
  win::HWND CooperativeWindow() const { return levelWindow_; }
  ///@}
  /// Whether the display shows a mode this object set (and has not restored).
  bool ChangedDisplayMode() const { return modeChanged_; }

 private:
  int32_t level_ = 0;
  win::HWND levelWindow_ = 0;
  bool modeChanged_ = false;
  /// The thread whose desktop the mode was set on (desktops are per thread).
  std::thread::id modeThread_;
};

/// The pixel format a description asks for (display format when it names none);
/// Unknown when unsupported.
win::PixelFormat PixelFormatOf(const DDPIXELFORMAT& pf);
/// The description of a pixel format (the enumerations' records).
DDPIXELFORMAT DescribePixelFormat(win::PixelFormat f);
/// The pixel format of the current display mode.
win::PixelFormat DisplayPixelFormat();

}  // namespace korva::dx
#pragma GCC visibility pop
