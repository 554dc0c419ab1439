/*
 * Carries out the requests of hosts and tests on the calling thread's virtual machine. Most calls
 * forward to one of four per-thread objects: the desktop, the input, the run time's environment or
 * the state behind ThePlatformState(). Reset returns these to their defaults and then lets
 * KORVA_BACKEND choose a backend through UseBackend, which also attaches real windows, forms and
 * audio to what exists already. Pictures are copied out of windows, the screen or surfaces first,
 * and the PNG writers work from those copies. The count of tracing threads is shared between
 * threads, so the trace flag must change through EnableTrace.
 */
#include "platform/dx/Platform.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/dx/SdlFormPresenter.hpp"
#include "platform/win/Backend.hpp"
#include "platform/dx/sound/AudioDevice.hpp"
#include "platform/dx/sound/Mixer.hpp"
#include "platform/dx/sound/WavFile.hpp"
#include "platform/win/Input.hpp"
#include "platform/win/forms/Forms.hpp"
#include "platform/win/sdl/SdlBackend.hpp"
#include "platform/win/PngWriter.hpp"

namespace korva::dx {

namespace {
// Shared by all threads, hence atomic: two threads asking at once still get different numbers.
std::atomic<uint64_t> gThreadCount{0};
// 0 means this thread has not asked yet; real numbers start at 1.
thread_local uint64_t tThreadNumber = 0;
}  // namespace

// Unset or empty gives 1. Text that is no number reads as 0 and is raised to 1, "8" gives 8, and
// "1000" is cut to 256.
int32_t DefaultRenderThreads() {
  const char* set = std::getenv("KORVA_RENDER_THREADS");
  return set && *set ? std::clamp(std::atoi(set), 1, 256) : 1;
}

uint64_t ThreadNumber() {
  // The increment comes before the value is taken, so the first thread to ask gets 1 and the 0
  // marker is never handed out.
  if (tThreadNumber == 0) tThreadNumber = ++gThreadCount;
  return tThreadNumber;
}

// The order matters: the backend goes first, then the trace count is settled, then the state is
// replaced, and the backend named by the environment is started last, on a desktop already reset.
void Platform::Reset() {
  // The form presenter is put back only when a real backend was installed. A presenter set while
  // headless survives a Reset.
  if (win::TheBackend()) win::forms::SetPresenter(nullptr);
  win::SetBackend(nullptr);
  // Must run before the state is replaced. Assigning a new PlatformState would clear the flag
  // without lowering gTracingThreads, and every thread's TraceOn would go on reading thread-local
  // state for nothing.
  EnableTrace(false);  // keeps the count of tracing threads
  // Building the new state calls DefaultRenderThreads again, so a changed KORVA_RENDER_THREADS
  // takes effect here. The old trace, mouse script, faults and this state's hold on the mixer go
  // with the old value.
  ThePlatformState() = PlatformState();
  // The number in the state alone does not reach the 3D devices; they are told separately, as in
  // SetRenderThreads.
  Direct3DDevice7::UseRenderThreads(ThePlatformState().renderThreads);
  win::TheDesktop().Reset();
  win::TheInput().Reset();
  rt::Env().Reset();
  const char* chosen = std::getenv("KORVA_BACKEND");
  // The result is ignored: with an unknown name, or a backend that cannot start, the reason goes
  // to standard error and the thread carries on headless.
  if (chosen && *chosen) UseBackend(chosen);
}

// Asking for the backend already in use succeeds and changes nothing. The name is matched exactly,
// so "SDL" is refused.
bool Platform::UseBackend(const std::string& name) {
  if (name == "headless") {
    if (win::TheBackend()) {
      win::SetBackend(nullptr);
      auto& env = rt::Env();
      // Returns the environment to virtual time and drops its hooks for events and message boxes,
      // so that nothing there still calls into the real backend.
      env.UseRealClock(false);
      env.eventPump = nullptr;
      env.messagePresenter = nullptr;
      win::forms::SetPresenter(nullptr);
    }
    return true;
  }
  if (name != "sdl") {
    std::fprintf(stderr, "platform: unknown backend \"%s\" (headless or sdl)\n", name.c_str());
    return false;
  }
  // Also keeps a second call from adding another audio hook and announcing the windows twice.
  if (win::TheBackend()) return true;
  std::string why;
  auto backend = win::MakeSdlBackend(why);
  // Nothing has been installed up to here, so a failed start leaves the thread's backend,
  // presenter and windows as they were.
  if (!backend) {
    std::fprintf(stderr, "platform: the sdl backend cannot start: %s\n", why.c_str());
    return false;
  }
  win::SetBackend(std::move(backend));
  win::forms::SetPresenter(std::make_shared<SdlFormPresenter>());
  // The mix goes to the real audio device, fed from this thread as real time passes.
  auto audio = std::make_shared<AudioDevice>();
  // The hook's copy of the shared pointer keeps the audio device alive after this function
  // returns. Sound is fed only when the backend is pumped, so a host that stops pumping also stops
  // feeding the device.
  win::TheBackend()->AddPumpHook([audio] { audio->Feed(); });
  auto& desk = win::TheDesktop();
  // Windows made while headless are announced now, since the backend was not there when they were
  // created.
  for (win::HWND h : desk.Windows())
    if (const win::Window* w = desk.FindWindow(h)) win::TheBackend()->WindowCreated(*w);
  return true;
}

// No backend object stands for "headless"; there is no separate headless backend to ask.
std::string Platform::BackendName() { return win::TheBackend() ? win::TheBackend()->Name() : "headless"; }

bool Platform::QuitRequested() {
  // Pumps first, so that a close click still waiting in the queue counts in this very answer. A
  // host that polls this in its loop thereby keeps events flowing too.
  win::BackendPump();
  return win::TheBackend() && win::TheBackend()->QuitRequested();
}

// --- desktop and windows ---
win::HWND Platform::CreateWindow(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
  return win::TheDesktop().CreateWindow(x, y, w, h, title);
}
void Platform::DestroyWindow(win::HWND hwnd) { win::TheDesktop().DestroyWindow(hwnd); }
void Platform::MoveWindow(win::HWND hwnd, int32_t x, int32_t y, int32_t w, int32_t h) {
  win::TheDesktop().MoveWindow(hwnd, x, y, w, h);
}
void Platform::SetDesktopMode(int32_t width, int32_t height, int32_t bpp) {
  win::TheDesktop().SetDesktopMode(width, height, bpp);
}
void Platform::SetBitDepth(int32_t bpp) {
  auto& d = win::TheDesktop();
  // Takes the size from the desktop's own mode, not from the current one that CurrentMode reports,
  // so a temporary display mode does not become the desktop's.
  d.SetDesktopMode(d.DesktopMode().width, d.DesktopMode().height, bpp);
}
void Platform::SetDisplayModes(const std::vector<win::DisplayMode>& modes) { win::TheDesktop().Modes() = modes; }
std::vector<win::DisplayMode> Platform::DisplayModes() { return win::TheDesktop().Modes(); }
win::DisplayMode Platform::CurrentMode() {
  const auto& d = win::TheDesktop();
  return {d.Width(), d.Height(), d.BitDepth()};
}
win::Desktop& Platform::Desktop() { return win::TheDesktop(); }

// --- devices ---
void Platform::EnableHardwareDevice(bool enabled) { ThePlatformState().hardwareDevice = enabled; }
bool Platform::HardwareDeviceEnabled() { return ThePlatformState().hardwareDevice; }
void Platform::SetRenderThreads(int32_t threads) {
  // The clamped number is what gets stored, so RenderThreads reports 1 after a request for 0 and
  // 256 after one for 1000.
  threads = std::clamp(threads, 1, 256);
  ThePlatformState().renderThreads = threads;
  Direct3DDevice7::UseRenderThreads(threads);
}
int32_t Platform::RenderThreads() { return ThePlatformState().renderThreads; }

// --- input ---
void Platform::PressKey(int32_t dik) { win::TheInput().PressDIK(dik); }
void Platform::ReleaseKey(int32_t dik) { win::TheInput().ReleaseDIK(dik); }
void Platform::PressVirtualKey(int32_t vk) { win::TheInput().PressVK(vk); }
void Platform::ReleaseVirtualKey(int32_t vk) { win::TheInput().ReleaseVK(vk); }
// Goes through both key tables, because a key pressed by virtual-key code need not be found under
// a DirectInput code. Keys are released only if down, while the four mouse buttons are set to up
// regardless.
void Platform::ReleaseAllKeys() {
  auto& in = win::TheInput();
  for (int k = 0; k < 256; ++k) {
    if (in.DIKDown(k)) in.ReleaseDIK(k);
    if (in.VKDown(k)) in.ReleaseVK(k);
  }
  for (int b = 0; b < 4; ++b) in.SetButton(b, false);
}
void Platform::MoveMouse(int32_t dx, int32_t dy, int32_t dz) { win::TheInput().MoveMouse(dx, dy, dz); }
void Platform::SetMouseButton(int32_t button, bool down) { win::TheInput().SetButton(button, down); }
void Platform::SetCursorPos(int32_t x, int32_t y) { win::TheInput().SetCursor(x, y); }
win::POINTAPI Platform::CursorPos() { return win::TheInput().Cursor(); }
void Platform::ScriptMouseReads(std::vector<DIMOUSESTATE> states) {
  // Replaces the whole script: states from an earlier call that were not yet read are dropped, and
  // an empty list ends scripting.
  ThePlatformState().mouseScript.assign(states.begin(), states.end());
}

// --- clocks ---
void Platform::SetTick(int32_t ms) { rt::Env().SetTick(ms); }
void Platform::SetTimer(float seconds) { rt::Env().SetTimer(seconds); }
void Platform::AdvanceTime(int32_t ms) {
  rt::Env().Advance(ms);
  // The mixer is used only if it exists already; time advanced before then produces no sound
  // output, not even silence.
  if (const auto& mixer = ThePlatformState().mixer) mixer->Advance(ms);
}
void Platform::ScriptTicks(std::vector<int32_t> values) { rt::Env().ScriptTicks(std::move(values)); }

// --- pictures ---
Picture Platform::WindowPicture(win::HWND hwnd) {
  Picture p;
  if (const win::Window* w = win::TheDesktop().FindWindow(hwnd)) {
    p.width = w->pictureWidth;
    p.height = w->pictureHeight;
    p.argb = w->picture;
    p.presentCount = w->presentCount;
  }
  return p;
}

Picture Platform::ScreenPicture() {
  auto& d = win::TheDesktop();
  Picture p;
  p.width = d.Width();
  p.height = d.Height();
  p.argb = d.Screen();
  p.presentCount = d.ScreenPresentCount;
  return p;
}

namespace {
bool WritePicture(const Picture& p, const std::string& path) {
  // Refuses a picture with no size or with fewer pixels than its size claims, which the writer
  // would read past. The cast makes the product a size_t, so a large picture cannot overflow 32
  // bits.
  if (p.width <= 0 || p.height <= 0 || p.argb.size() < static_cast<size_t>(p.width) * p.height) return false;
  return win::WritePNGOpaque(path, p.width, p.height, p.argb.data(), p.width);
}
}  // namespace

bool Platform::WriteWindowPNG(win::HWND hwnd, const std::string& path) { return WritePicture(WindowPicture(hwnd), path); }
bool Platform::WriteScreenPNG(const std::string& path) { return WritePicture(ScreenPicture(), path); }

Picture Platform::SurfacePicture(const DirectDrawSurface7& s) {
  // With several render threads, draws may still be queued; those that touch this surface must be
  // finished before its pixels are read.
  Direct3DDevice7::FlushReferencing(&s);
  Picture p;
  win::PixelView v = s.View();
  p.width = v.width;
  p.height = v.height;
  p.argb.resize(static_cast<size_t>(v.width) * v.height);
  // Formats that are not colour have no ARGB meaning, so their stored values are copied
  // unconverted into the picture.
  const bool colour = win::IsColourFormat(s.Format());
  for (int32_t y = 0; y < v.height; ++y)
    for (int32_t x = 0; x < v.width; ++x)
      p.argb[static_cast<size_t>(y) * v.width + x] = colour ? v.ARGB(x, y) : v.Raw(x, y);
  return p;
}

bool Platform::WriteSurfacePNG(const DirectDrawSurface7& s, const std::string& path) {
  Picture p = SurfacePicture(s);
  if (p.width <= 0 || p.height <= 0) return false;
  // Uses WritePNG, where windows and screen use WritePNGOpaque, so the alpha values in the picture
  // are handed on to the file.
  return win::WritePNG(path, p.width, p.height, p.argb.data(), p.width);
}

// --- sound output ---
void Platform::SetNoSoundDevice(bool none) { ThePlatformState().noSoundDevice = none; }
bool Platform::NoSoundDevice() { return ThePlatformState().noSoundDevice; }
// Refers to the mixer's own buffer, which changes as time is rendered or the output is cleared;
// copy it to compare two moments.
const std::vector<float>& Platform::SoundOutput() { return TheMixer()->Output(); }
void Platform::ClearSoundOutput() { TheMixer()->ClearOutput(); }
bool Platform::WriteSoundWAV(const std::string& path) {
  const auto& out = TheMixer()->Output();
  // The buffer counts single samples and the writer wants frames: 96000 stereo samples are 48000
  // frames.
  return WriteWav16(path, out.data(), out.size() / Mixer::kChannels, Mixer::kChannels, Mixer::kRate);
}

void Platform::SetSoundFont(const std::string& path) { ThePlatformState().soundFont = path; }
std::string Platform::SoundFont() { return ThePlatformState().soundFont; }

// --- message boxes ---
const std::vector<rt::MessageBoxRecord>& Platform::MessageBoxes() { return rt::Env().Messages(); }
void Platform::ClearMessageBoxes() { rt::Env().ClearMessages(); }

// --- trace ---
void Platform::EnableTrace(bool enabled) {
  auto& st = ThePlatformState();
  // Counts only a real change: off to on adds 1, on to on adds 0, so a thread is never counted
  // twice. Relaxed order is enough, because TraceOn afterwards checks the thread's own flag.
  // Switching off keeps the recorded calls until ClearTrace or Reset.
  if (enabled != st.traceEnabled) gTracingThreads.fetch_add(enabled ? 1 : -1, std::memory_order_relaxed);
  st.traceEnabled = enabled;
}
bool Platform::TraceEnabled() { return ThePlatformState().traceEnabled; }
const std::vector<DeviceCall>& Platform::Trace() { return ThePlatformState().trace; }
// Returns copies in recorded order; an empty list of names matches nothing.
std::vector<DeviceCall> Platform::TraceOf(const std::vector<std::string>& names) {
  std::vector<DeviceCall> out;
  for (const auto& c : ThePlatformState().trace)
    if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c);
  return out;
}
void Platform::ClearTrace() { ThePlatformState().trace.clear(); }

// --- capabilities ---
DDCAPS Platform::DefaultDDCaps() {
  DDCAPS c;
  c.lCaps = 0x1 | 0x40 | 0x200 | 0x40000;  // 3D, blit, blit with stretching, colour fill
  c.lCKeyCaps = 0x200;                     // source colour key for blits
  c.lZBufferBitDepths = DDBD_16 | DDBD_24 | DDBD_32;
  // 64 << 20 is 67108864 bytes, with all of it reported free.
  c.lVidMemTotal = 64 << 20;
  c.lVidMemFree = 64 << 20;
  c.ddsCaps.lCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE |
                    DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER | DDSCAPS_LOCALVIDMEM;
  return c;
}

void Platform::SetDDCaps(const DDCAPS& hardware) { ThePlatformState().ddCaps = hardware; }
// Stored as an optional, so an explicit 0 bytes stays distinct from never having been set.
void Platform::SetFreeVideoMemory(int32_t bytes) { ThePlatformState().freeVideoMemory = bytes; }

D3DDEVICEDESC7 Platform::DefaultDeviceCaps() {
  D3DDEVICEDESC7 d;
  d.lDevCaps = 0x1 | 0x10 | 0x20 | 0x40 | 0x200 | 0x800 | 0x80000;  // float TL vertices, system/video textures, draw primitives, TL
  D3DPRIMCAPS t;
  t.lMiscCaps = 0x2 | 0x10 | 0x20 | 0x40;  // mask Z, cull none / cw / ccw
  t.lRasterCaps = 0x1 | 0x10 | 0x80 | 0x100 | 0x40000 | 0x80000;  // dither, z test, fog vertex / table, range
  t.lZCmpCaps = 0xFF;
  t.lAlphaCmpCaps = 0xFF;  // all comparisons, GREATEREQUAL among them
  t.lSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                    D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                    D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                    D3DPBLENDCAPS_SRCALPHASAT | 0x800 | 0x1000;  // BOTHSRCALPHA, BOTHINVSRCALPHA
  // The three removed factors are defined for the source only; the rest are offered on both sides.
  t.lDestBlendCaps = t.lSrcBlendCaps & ~(D3DPBLENDCAPS_SRCALPHASAT | 0x800 | 0x1000);
  t.lShadeCaps = 0x1 | 0x8 | 0x200 | 0x4000 | 0x80000;  // flat, Gouraud colour / specular / alpha, fog
  t.lTextureCaps = 0x1 | 0x4 | 0x40 | 0x100;  // perspective, alpha, transparency, non-power-of-2
  t.lTextureFilterCaps = 0x1 | 0x2 | 0x100 | 0x200 | 0x10000 | 0x1000000 | 0x2000000;
  t.lTextureBlendCaps = 0;
  t.lTextureAddressCaps = 0x1 | 0x2 | 0x4 | 0x10;  // wrap, mirror, clamp, independent u/v
  // Triangles and lines share one set of capabilities, so any change to t above applies to both.
  d.dpcTriCaps = t;
  d.dpcLineCaps = t;
  d.lDeviceRenderBitDepth = 0x400 | 0x100;  // 16 and 32 bits
  d.lDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  d.lMinTextureWidth = d.lMinTextureHeight = 1;
  d.lMaxTextureWidth = d.lMaxTextureHeight = 4096;
  d.lMaxTextureRepeat = 32768;
  // Matches the largest size over the smallest, so even a 4096 by 1 texture is allowed.
  d.lMaxTextureAspectRatio = 4096;
  d.lMaxAnisotropy = 1;
  d.dvGuardBandLeft = d.dvGuardBandTop = -32768.0f;
  d.dvGuardBandRight = d.dvGuardBandBottom = 32767.0f;
  d.lFVFCaps = 8;  // texture coordinate sets
  d.lTextureOpCaps = 0xFFFFFF;  // every operation DISABLE (bit 0) to DOTPRODUCT3 (bit 23)
  d.nMaxTextureBlendStages = 8;
  d.nMaxSimultaneousTextures = 8;
  d.lMaxActiveLights = -1;  // no limit
  d.dvMaxVertexW = 1e10f;
  d.nMaxUserClipPlanes = 0;
  d.nMaxVertexBlendMatrices = 0;
  d.lVertexProcessingCaps = 0x1 | 0x2 | 0x8 | 0x10 | 0x20;  // tex gen, material source, directional / positional lights, local viewer
  return d;
}

void Platform::SetDeviceCaps(const D3DDEVICEDESC7& caps) { ThePlatformState().deviceCaps = caps; }

// --- faults ---
FaultPlan& Platform::Faults() { return ThePlatformState().faults; }

void Platform::LoseSurfaces() {
  // Touches only the surfaces alive at this moment; ones created later are not marked by this
  // call.
  for (auto* s : DirectDrawSurface7::LiveSurfaces()) s->MarkLost(true);
}

}  // namespace korva::dx
