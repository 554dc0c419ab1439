/*
 * Brings up DirectDraw, DirectInput and Direct3D for a window or the full screen. Each entry point
 * first creates the primary and back surfaces, then the keyboard and mouse, and ends in
 * Initialize_Direct3D, which takes ddraw_ and BAK_ from the first step, so the order is fixed. The
 * steps pass their results on through members, some of which the presets read later, such as the
 * projection values and AlphaCmpSupported. Failures are skipped only from device creation on; the
 * returned flag then tells whether a device exists.
 */
#include <string>

#include "engine/korva_DX7.hpp"
#include "engine/korva_DX7_states.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {

// These names are compared as exact text as well as passed on: they decide whether the z-buffer
// goes into video memory and which value MEMORY_ gets.
constexpr const char* kHAL = "IID_IDirect3DHALDevice";
constexpr const char* kRGB = "IID_IDirect3DRGBDevice";

// Width and height of a window rectangle; a difference beyond 32 bits overflows.
int32_t Extent(int32_t lo, int32_t hi) { return rt::CLng(static_cast<double>(hi) - static_cast<double>(lo)); }

}  // namespace

void korva_DX7::FullScreenDirectDraw(win::HWND Hand, const std::string& ddrawGuid, int16_t width, int16_t height,
                                     uint8_t bpp) {
  ddraw_ = DX_7()->DirectDrawCreate(ddrawGuid);
  // Exclusive full-screen access has to be granted before the display mode can be changed and a
  // flipping primary surface created.
  ddraw_->SetCooperativeLevel(Hand, dx::DDSCL_FULLSCREEN | dx::DDSCL_ALLOWREBOOT | dx::DDSCL_EXCLUSIVE);
  ddraw_->SetDisplayMode(width, height, bpp, 0, 0);
  DisplayModeChanged = true;
  dx::DDSURFACEDESC2 primary;
  primary.lFlags = dx::DDSD_CAPS | dx::DDSD_BACKBUFFERCOUNT;
  primary.ddsCaps.lCaps =
      dx::DDSCAPS_PRIMARYSURFACE | dx::DDSCAPS_FLIP | dx::DDSCAPS_COMPLEX | dx::DDSCAPS_3DDEVICE;
  primary.lBackBufferCount = 1;
  Prim_ = ddraw_->CreateSurface(primary);
  dx::DDSCAPS2 back;
  // The back buffer was created together with the primary as part of the flip chain, so it is
  // fetched here, not created.
  back.lCaps = dx::DDSCAPS_BACKBUFFER | dx::DDSCAPS_3DDEVICE;
  BAK_ = Prim_->GetAttachedSurface(back);
}

// A window shares the desktop's primary surface and cannot flip it, so the back buffer is a
// separate off-screen surface of the window's size.
void korva_DX7::WindowedDirectDraw(win::HWND Hand, const std::string& ddrawGuid) {
  ddraw_ = DX_7()->DirectDrawCreate(ddrawGuid);
  ddraw_->SetCooperativeLevel(Hand, dx::DDSCL_NORMAL);
  dx::DDSURFACEDESC2 primary;
  primary.lFlags = dx::DDSD_CAPS;
  primary.ddsCaps.lCaps = dx::DDSCAPS_PRIMARYSURFACE;
  Prim_ = ddraw_->CreateSurface(primary);

  win::RECT r;
  DX_7()->GetWindowRect(Hand, r);
  WindowRect = r;
  // The rectangle is in screen coordinates: Left 100 and Right 740 give a width of 640.
  // BackBufferRect below has the same size but starts at 0, 0.
  int32_t w = Extent(WindowRect.Left, WindowRect.Right);
  int32_t h = Extent(WindowRect.Top, WindowRect.Bottom);

  dx::DDSURFACEDESC2 back;
  back.lFlags = dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH;
  back.ddsCaps.lCaps = dx::DDSCAPS_OFFSCREENPLAIN | dx::DDSCAPS_3DDEVICE;
  back.lWidth = w;
  back.lHeight = h;
  BAK_ = ddraw_->CreateSurface(back);
  BackBufferRect = win::RECT{0, 0, w, h};

  // The primary covers the whole desktop; the clipper confines blits to the visible part of this
  // window, so that they do not paint over others.
  Clipper = ddraw_->CreateClipper(0);
  Clipper->SetHWnd(Hand);
  Prim_->SetClipper(Clipper);
}

// For each device the data format and cooperative level come before Acquire, since DirectInput
// refuses to change them on an acquired device. The background level keeps input arriving while
// the window is not in front.
void korva_DX7::Initialize_DirectInput(win::HWND Hand) {
  constexpr int32_t kLevel = dx::DISCL_NONEXCLUSIVE | dx::DISCL_BACKGROUND;
  Dinput_ = DX_7()->DirectInputCreate();
  Dinput_DEV_ = Dinput_->CreateDevice("GUID_SysKeyboard");
  Dinput_DEV_->SetCommonDataFormat(dx::DIFORMAT_KEYBOARD);
  Dinput_DEV_->SetCooperativeLevel(Hand, kLevel);
  Dinput_DEV_->Acquire();
  MouseDevice = Dinput_->CreateDevice("GUID_SysMouse");
  MouseDevice->SetCommonDataFormat(dx::DIFORMAT_MOUSE);
  MouseDevice->SetCooperativeLevel(Hand, kLevel);
  MouseDevice->Acquire();
  Dinput_isINIT_ = rt::True;
}

// Needs ddraw_ and BAK_ from one of the DirectDraw steps. Without engineEX the D3D_GUID argument
// is ignored and the HAL device is used.
bool korva_DX7::Initialize_Direct3D(win::HWND Hand, const std::string& D3D_GUID, bool engineEX) {
  Check_Mouse_cam_ = rt::True;
  dx::DDSURFACEDESC2 backDesc;
  // Sizes come from the back buffer itself, so the z-buffer, viewport and clear rectangle match it
  // in both windowed and full-screen mode.
  BAK_->GetSurfaceDesc(backDesc);
  const int32_t w = backDesc.lWidth;
  const int32_t h = backDesc.lHeight;
  d3d_ = ddraw_->GetDirect3D();

  dx::DDSURFACEDESC2 mode;
  ddraw_->GetDisplayMode(mode);
  if (mode.ddpfPixelFormat.lRGBBitCount <= 8) {
    rt::MsgBox(std::string("This application does not support screen display ") + "modes lower than 16-bit.");
    return false;
  }

  // The first pure z-buffer format; otherwise the last one listed.
  const std::string zGuid = engineEX ? D3D_GUID : std::string(kHAL);
  auto formats = d3d_->GetEnumZBufferFormats(zGuid);
  dx::DDPIXELFORMAT zFormat;
  for (int32_t i = 1, n = formats->GetCount(); i <= n; ++i) {
    formats->GetItem(i, zFormat);
    // Equality, not a bit test: a format that also carries stencil bits has further flags set and
    // does not end the search.
    if (zFormat.lFlags == dx::DDPF_ZBUFFER) break;
  }
  dx::DDSURFACEDESC2 zDesc;
  zDesc.lFlags = dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH | dx::DDSD_PIXELFORMAT;
  // A software rasteriser needs its z-buffer in system memory, so video memory is chosen only for
  // the HAL device.
  const bool zInVideo = !engineEX || D3D_GUID == kHAL;
  zDesc.ddsCaps.lCaps = dx::DDSCAPS_ZBUFFER | (zInVideo ? dx::DDSCAPS_VIDEOMEMORY : dx::DDSCAPS_SYSTEMMEMORY);
  zDesc.lWidth = w;
  zDesc.lHeight = h;
  zDesc.ddpfPixelFormat = zFormat;
  ZBuffer_ = ddraw_->CreateSurface(zDesc);
  WriteLOG("Zbuffer trouvé et activé....", Hand);
  // Attached before the device is created, because a Direct3D 7 device picks up the depth buffer
  // from its render target at creation.
  BAK_->AddAttachedSurface(ZBuffer_);
  WriteLOG("Zbuffer attaché ....", Hand);

  // From the device on, a failing call is skipped and the step goes on.
  if (!engineEX) MEMORY_ = dx::DDSCAPS_VIDEOMEMORY;
  // A failed creation must not leave an earlier set-up's device in place.
  D3D_DEV_ = nullptr;
  const std::string firstDevice = engineEX ? D3D_GUID : std::string(kHAL);
  rt::Try([&] { D3D_DEV_ = d3d_->CreateDevice(firstDevice, BAK_); });
  if (!D3D_DEV_) {
    // Second attempt with the software device, made only when the first left no device; MEMORY_
    // then changes to system memory, overriding the caller's choice.
    rt::Try([&] { D3D_DEV_ = d3d_->CreateDevice(kRGB, BAK_); });
    MEMORY_ = dx::DDSCAPS_SYSTEMMEMORY;
  }
  rt::Try([&] { WriteLOG("Direct3D activé....", Hand); });

  Viewport = dx::D3DVIEWPORT7{0, 0, w, h, 0.0f, 1.0f};
  lheight_ = h;
  lWidth_ = w;
  rt::Try([&] { D3D_DEV_->SetViewport(Viewport); });
  rt::Try([&] { WriteLOG("Viewport DE " + rt::Str(w) + " x " + rt::Str(h) + " Activé.....", Hand); });

  ClearRects(0) = dx::D3DRECT{0, 0, w, h};

  rt::Try([&] {
    dx::D3DMATERIAL7 white;
    white.diffuse = white.ambient = white.specular = white.emissive = dx::D3DCOLORVALUE{1, 1, 1, 0};
    white.power = 0;
    D3D_DEV_->SetMaterial(white);
  });
  rt::Try([&] { D3D_DEV_->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, DX_7()->CreateColorRGBA(1, 1, 1, 1)); });
  rt::Try([&] { WriteLOG("matériel de rendu créé et activé....", Hand); });

  // About 0.786 radians, or 45 degrees. USE_defaultPROJECTION reads these three members again to
  // rebuild the same projection.
  FieldOfView = 3.1456978454 / 4;
  FarPlane = engineEX ? 30000.0f : 10000.0f;
  NearPlane = 1;
  dx::D3DMATRIX projection;
  rt::Try([&] { DX_7()->IdentityMatrix(projection); });
  rt::Try([&] {
    DX_7()->ProjectionMatrix(projection, NearPlane, FarPlane, rt::StoreSingle(FieldOfView));
  });
  rt::Try([&] { D3D_DEV_->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, projection); });
  rt::Try([&] { WriteLOG("Matrix de projection activé....", Hand); });

  // Each write has its own guard, so one refused state does not hold back the rest; StageDefaults
  // writes the same table without guards.
  for (const engine_states::StateValue& entry : engine_states::kStageDefaults)
    rt::Try([&] { D3D_DEV_->SetTextureStageState(0, entry.state, entry.value); });
  rt::Try([&] { D3D_DEV_->SetRenderState(dx::D3DRENDERSTATE_DITHERENABLE, rt::True); });

  dx::D3DDEVICEDESC7 caps;
  rt::Try([&] { D3D_DEV_->GetCaps(caps); });
  // Recorded for TransAlpha_Enable, which turns the alpha test on only if this comparison is
  // available.
  AlphaCmpSupported = rt::ToBoolean((caps.dpcTriCaps.lAlphaCmpCaps & dx::D3DPCMPCAPS_GREATEREQUAL) != 0);
  rt::Try([&] { WriteLOG("Mélange Alpha autorisé......." + rt::BooleanText(AlphaCmpSupported), Hand); });

  CameraYaw = 0;
  JumpMaxHeight = 50;
  JumpSpeed = 8;
  NextLightIndex = -1;
  // True means only that a device exists; a later step that failed and was skipped does not show
  // in the result.
  return static_cast<bool>(D3D_DEV_);
}

rt::Boolean korva_DX7::Initialize_fullscreen(win::HWND Hand, int16_t width, int16_t Height, uint8_t Bpp) {
  FullScreenDirectDraw(Hand, std::string(), width, Height, Bpp);
  wType_ = FullScreeen;
  Initialize_DirectInput(Hand);
  return rt::ToBoolean(Initialize_Direct3D(Hand));
}

rt::Boolean korva_DX7::Initialize_Windowed(win::HWND Hand) {
  WindowedDirectDraw(Hand, std::string());
  WriteLOG("Direct Draw en mode fenetré est activé....", Hand);
  wType_ = Windowed;
  Initialize_DirectInput(Hand);
  WriteLOG("Direct input est activé....", Hand);
  return rt::ToBoolean(Initialize_Direct3D(Hand));
}

// The screen size and depth arguments matter only in full-screen mode; a window keeps the
// desktop's mode. Passing true at the end makes Direct3D use D3D_GUID and the longer far plane of
// 30000.
rt::Boolean korva_DX7::Initialize_EngineEX(win::HWND Hand, const std::string& Ddraw_GUID, const std::string& D3D_GUID,
                                           rt::Boolean isWindoWED, int16_t Screen_WIDTH, int16_t Screen_HEIGHT,
                                           uint8_t ByteBP) {
  // A first choice based on the requested device; Initialize_Direct3D replaces it if it has to
  // fall back to the software device.
  MEMORY_ = dx::DDSCAPS_VIDEOMEMORY;
  if (D3D_GUID == kRGB) MEMORY_ = dx::DDSCAPS_SYSTEMMEMORY;
  if (isWindoWED) {
    WindowedDirectDraw(Hand, Ddraw_GUID);
    WriteLOG("Direct Draw en mode fenetré est activé....", Hand);
    Initialize_DirectInput(Hand);
    WriteLOG("Direct input est activé....", Hand);
    wType(Windowed);
  } else {
    FullScreenDirectDraw(Hand, Ddraw_GUID, Screen_WIDTH, Screen_HEIGHT, ByteBP);
    WriteLOG("Direct draw fullscreen est initialisé....", Hand);
    wType_ = FullScreeen;
    Initialize_DirectInput(Hand);
    WriteLOG("Direct input est activé....", Hand);
  }
  return rt::ToBoolean(Initialize_Direct3D(Hand, D3D_GUID, true));
}

}  // namespace korva
