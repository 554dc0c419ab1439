#pragma once
// The platform environment as hosts and tests configure it: the virtual desktop and its
// windows, the 3D devices offered, the keyboard, mouse and cursor, the clocks, the recorded
// message boxes, the device trace, presented pictures and fault injection. Everything is
// per host thread and headless: nothing here reaches the machine's display, input or clock.
//
//   using korva::dx::Platform;
//   Platform::Reset();
//   auto hwnd = Platform::CreateWindow(0, 0, 640, 480);
//   Platform::EnableHardwareDevice(true);
//   Platform::PressKey(DIK_ESCAPE);             // DirectInput code; the virtual key follows
//   Platform::MoveMouse(5, -3);
//   Platform::ScriptMouseReads({{4, 0, 0}, {0, -2, 0}});  // the next two mouse reads
//   Platform::AdvanceTime(16);                  // tick and timer
//   Platform::EnableTrace(true);                // every 3D device call is recorded
//   ... drive the engine ...
//   Platform::WriteWindowPNG(hwnd, "frame.png");
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/dx/DITypes.hpp"
#include "platform/dx/DeviceCall.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

class DirectDrawSurface7;

/// A presented picture: 0xAARRGGBB, top-down, `width` pixels per row.
struct Picture {
  /// The picture's size in pixels and its pixels, row by row.
  ///@{
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;
  ///@}
  int64_t presentCount = 0;  ///< frames presented into it so far

  /// The pixel at (x, y); 0 outside the picture.
  uint32_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

/// Failures the platform produces on request. 0 / false means "behave normally"; a nonzero
/// code is what the call fails with (raised, or returned for Blt / BltColorFill / BltFast).
struct FaultPlan {
  /// DirectDrawCreate, DirectInputCreate, SetDisplayMode, CreateSurface and CreateSurfaceFromFile
  /// raise this.
  ///@{
  int32_t directDrawCreate = 0;
  int32_t directInputCreate = 0;
  int32_t setDisplayMode = 0;
  int32_t createSurface = 0;
  int32_t createSurfaceFromFile = 0;
  ///@}
  int32_t createDeviceHAL = 0;      ///< CreateDevice of the hardware device
  int32_t createDeviceRGB = 0;      ///< CreateDevice of the software device
  int32_t presentBlt = 0;           ///< Blt onto a primary surface returns this
  int32_t flip = 0;                 ///< Flip raises this
  int32_t lock = 0;                 ///< Lock raises this
  int32_t getDC = 0;                ///< GetDC raises this
  int32_t deviceCaps = 0;           ///< 3D device GetCaps raises this
  int32_t ddCaps = 0;               ///< DirectDraw GetCaps raises this
  int32_t inputCreateDevice = 0;    ///< DirectInput CreateDevice raises this
  int32_t inputAcquire = 0;         ///< Acquire raises this
  bool inputNotAcquired = false;    ///< device reads fail with DIERR_NOTACQUIRED
  bool inputLost = false;           ///< device reads fail with DIERR_INPUTLOST
  int32_t directSoundCreate = 0;    ///< DirectSoundCreate raises this
  /// Creating a DirectMusic loader or performance raises this.
  ///@{
  int32_t directMusicLoaderCreate = 0;
  int32_t directMusicPerformanceCreate = 0;
  ///@}
};

/// The platform environment of the calling thread, as hosts and tests configure it: the virtual
/// desktop and its windows, the 3D devices offered, the keyboard, mouse and cursor, the clocks,
/// the sound output, the recorded message boxes, the device trace, presented pictures and fault
/// injection. Headless unless a real backend is chosen.
struct Platform {
  /// Back to the defaults: desktop 1024x768x32 with the default modes, no windows, no
  /// hardware device, input released and unscripted, cursor (0, 0), clocks 0, no message
  /// boxes, trace off and empty, no faults, default capabilities, one render thread.
  static void Reset();

  // --- backend ---
  /// "headless" (the default: windows are pictures in memory, input only injected, virtual
  /// clocks) or "sdl" (real windows showing what is presented, real keyboard, mouse, clock and
  /// message boxes). Reset installs the backend that KORVA_BACKEND names (headless when unset).
  /// False, with the reason on standard error, when the backend cannot start; the machine then
  /// stays as it was. Windows that exist already get their real counterparts.
  static bool UseBackend(const std::string& name);
  /// "headless" or "sdl".
  static std::string BackendName();
  /// True once the user closed a real window (Escape is pressed for the host at that moment).
  static bool QuitRequested();

  // --- desktop and windows ---
  /// A window of that outer rectangle on the virtual desktop (and a real one with a real backend).
  static win::HWND CreateWindow(int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
                                const std::string& title = {});
  /// Removes a window (an unknown handle is ignored).
  static void DestroyWindow(win::HWND hwnd);
  /// Sets a window's outer rectangle.
  static void MoveWindow(win::HWND hwnd, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight);
  /// The desktop's own mode (what RestoreDisplayMode returns to); also the current mode.
  static void SetDesktopMode(int32_t width, int32_t height, int32_t bpp);
  /// The desktop's own bit depth, at its current size.
  static void SetBitDepth(int32_t bpp);
  /// The modes SetDisplayMode accepts and GetDisplayModesEnum lists, in that order.
  static void SetDisplayModes(const std::vector<win::DisplayMode>& modes);
  /// The modes set by SetDisplayModes.
  static std::vector<win::DisplayMode> DisplayModes();
  /// The display's current mode.
  static win::DisplayMode CurrentMode();
  /// The virtual desktop itself.
  static win::Desktop& Desktop();

  // --- 3D devices ---
  /// Whether a hardware device ("IID_IDirect3DHALDevice") is offered beside the software one.
  ///@{
  static void EnableHardwareDevice(bool enabled);
  static bool HardwareDeviceEnabled();
  ///@}
  /// Threads of the software 3D pipeline for this thread's devices, those alive and those made
  /// later. 1 (the default; 0 and less count as 1) draws each primitive when it is submitted,
  /// on the calling thread. More queue the draws and draw them together on that many threads:
  /// at EndScene, and before anything reads or writes pixels they touch (Lock, GetDC, the blits,
  /// Flip, a device's Clear, picture reads, a surface's release). Either way gives the same pixels.
  static void SetRenderThreads(int32_t threads);
  /// The threads set by SetRenderThreads.
  static int32_t RenderThreads();

  // --- input (all virtual) ---
  /// Presses or releases a key by DirectInput code or by virtual-key code; ReleaseAllKeys releases
  /// every key.
  ///@{
  static void PressKey(int32_t dik);     ///< DirectInput key code
  static void ReleaseKey(int32_t dik);
  static void PressVirtualKey(int32_t vk);
  static void ReleaseVirtualKey(int32_t vk);
  static void ReleaseAllKeys();
  ///@}
  /// Relative mouse motion (the cursor follows, kept on the screen).
  static void MoveMouse(int32_t dx, int32_t dy, int32_t dz = 0);
  /// Presses or releases a mouse button.
  static void SetMouseButton(int32_t button, bool down);  ///< 0 left, 1 right, 2 middle, 3 fourth
  /// Places the cursor, and reads it back.
  ///@{
  static void SetCursorPos(int32_t x, int32_t y);
  static win::POINTAPI CursorPos();
  ///@}
  /// The next mouse reads (GetDeviceStateMouse of any mouse device of the thread) take these
  /// states in order, replacing any script not yet read; once they are used up, reads report
  /// the accumulated motion again, counted from the last read.
  static void ScriptMouseReads(std::vector<DIMOUSESTATE> states);

  // --- clocks (the run time's environment) ---
  /// The run time's clocks: set the tick, set the timer, advance both (rendering the sound output
  /// for that time), script the next tick readings.
  ///@{
  static void SetTick(int32_t ms);
  static void SetTimer(float secondsSinceMidnight);
  static void AdvanceTime(int32_t ms);
  static void ScriptTicks(std::vector<int32_t> values);
  ///@}

  // --- presented pictures ---
  /// The latest picture presented into a window, or onto the screen; empty when none.
  ///@{
  static Picture WindowPicture(win::HWND hwnd);
  static Picture ScreenPicture();
  ///@}
  /// Writes that picture to a PNG file; false when there is none or the file cannot be written.
  ///@{
  static bool WriteWindowPNG(win::HWND hwnd, const std::string& path);
  static bool WriteScreenPNG(const std::string& path);
  ///@}
  /// The pixels of any surface as 0xAARRGGBB (formats without alpha read opaque).
  static Picture SurfacePicture(const DirectDrawSurface7& surface);
  /// Writes a surface's pixels to a PNG file; false when the file cannot be written.
  static bool WriteSurfacePNG(const DirectDrawSurface7& surface, const std::string& path);

  // --- sound output (48 kHz stereo float) ---
  /// With no sound device DirectSoundCreate fails with DSERR_NODRIVER.
  static void SetNoSoundDevice(bool none);
  /// Whether SetNoSoundDevice is on.
  static bool NoSoundDevice();
  /// What the mixer rendered since the last Reset or clear, interleaved left, right. AdvanceTime
  /// renders its milliseconds while any sound object of the thread lives.
  static const std::vector<float>& SoundOutput();
  /// Empties SoundOutput.
  static void ClearSoundOutput();
  /// The output as a 16-bit stereo WAV file.
  static bool WriteSoundWAV(const std::string& path);
  /// The General MIDI sound font of the music synthesiser ("" for Debian's TimGM6mb). Without a
  /// readable one music is silent and a line on standard error says so.
  static void SetSoundFont(const std::string& path);
  /// The sound font SetSoundFont set.
  static std::string SoundFont();

  // --- message boxes ---
  /// The message boxes shown so far, and forgetting them.
  ///@{
  static const std::vector<rt::MessageBoxRecord>& MessageBoxes();
  static void ClearMessageBoxes();
  ///@}

  // --- device trace ---
  /// Whether every 3D device call is recorded.
  ///@{
  static void EnableTrace(bool enabled);
  static bool TraceEnabled();
  ///@}
  /// The recorded calls, in order.
  static const std::vector<DeviceCall>& Trace();
  /// The recorded calls with one of the given names, in order (e.g. {"SetRenderState"}).
  static std::vector<DeviceCall> TraceOf(const std::vector<std::string>& names);
  /// Empties the trace.
  static void ClearTrace();

  // --- capabilities ---
  /// The capabilities DirectDraw GetCaps reports for the hardware, and their defaults.
  ///@{
  static void SetDDCaps(const DDCAPS& hardware);
  static DDCAPS DefaultDDCaps();
  ///@}
  static void SetFreeVideoMemory(int32_t bytes);  ///< GetCaps' free memory and GetFreeMem
  /// The capabilities a 3D device's GetCaps reports, and their defaults.
  ///@{
  static void SetDeviceCaps(const D3DDEVICEDESC7& caps);
  static D3DDEVICEDESC7 DefaultDeviceCaps();
  ///@}

  // --- fault injection ---
  /// The failures to produce (see FaultPlan).
  static FaultPlan& Faults();
  /// Every live surface becomes lost (Restore mends each).
  static void LoseSurfaces();
};

}  // namespace korva::dx
#pragma GCC visibility pop
