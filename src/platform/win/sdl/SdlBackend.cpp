/*
 * Mirrors virtual windows into real SDL2 windows and feeds real input back to the virtual devices.
 * Creation, move and present notifications find their RealWindow by handle, while a display mode
 * that differs from the desktop's own gets a separate full-screen window. PumpEvents turns SDL
 * events into presses, motion and cursor positions on TheInput; a release that follows its press
 * within one pump is parked until a present or a timeout lets ReleaseTaps deliver it.
 * MakeSdlBackend must open SDL's video before it reads the display modes, and only then hooks the
 * pump and the message boxes into the runtime environment.
 */
#include "platform/win/sdl/SdlBackend.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "platform/runtime/Environment.hpp"
#include "platform/win/Input.hpp"

namespace korva::win {

namespace {

// One real window. Pictures go onto the window's own surface (shared memory with the X
// server where it offers it: one conversion, no GPU round trip), scaled when the sizes differ.
struct RealWindow {
  // Owned, but there is no destructor: copies share the pointer and going out of scope closes
  // nothing, so exactly one stored copy may be destroyed.
  SDL_Window* window = nullptr;

  // Clearing the pointer makes a second call harmless and marks the window as closed for Show and
  // ModeChanged.
  void Destroy() {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
  }

  // Shows a w x h picture of 0xAARRGGBB words, scaled to the window.
  void Show(const uint32_t* argb, int32_t w, int32_t h) {
    if (!window || !argb || w <= 0 || h <= 0) return;
    // Fetched anew for each picture, because SDL invalidates a window's surface when the window is
    // resized. SDL owns it, so it is not freed here.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    // Wraps the caller's pixels without copying them, so they must stay alive until the blit is
    // done. The pitch is in bytes: a picture 640 wide has 2560 per row.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), w, h, 32, w * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!picture) return;
    // SDL blends surfaces that have an alpha channel by default; a pixel with alpha 0 would then
    // leave the old window contents showing. Blending off copies the colours whatever their alpha.
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    // The stretch ignores the aspect ratio: 640x480 on a 1920x1080 surface grows 3 times across
    // and 2.25 times down.
    if (picture->w == target->w && picture->h == target->h)
      SDL_BlitSurface(picture, nullptr, target, nullptr);
    else
      SDL_BlitScaled(picture, nullptr, target, nullptr);
    // Frees only the wrapper; the pixels still belong to the caller.
    SDL_FreeSurface(picture);
    SDL_UpdateWindowSurface(window);
  }
};

// Raises sizes below 1 to 1 and paints the new window black, so nothing undefined shows before the
// first picture. A window without a surface still counts as opened; only a failed creation returns
// false.
bool OpenRealWindow(RealWindow& rw, const char* title, int x, int y, int w, int h, Uint32 flags) {
  rw.window = SDL_CreateWindow(title, x, y, std::max(1, w), std::max(1, h), flags);
  if (!rw.window) return false;
  if (SDL_Surface* s = SDL_GetWindowSurface(rw.window)) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_UpdateWindowSurface(rw.window);
  }
  return true;
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override {
    // The windows must go before the video subsystem that they belong to is shut down.
    for (auto& [h, rw] : windows_) rw.Destroy();
    fullScreen_.Destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool Open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      why = SDL_GetError();
      return false;
    }
    return true;
  }

  // The real display's desktop mode and sizes, added to the virtual display's modes (the
  // software device renders 16 and 32 bits at any size; full screen is scaled when needed).
  void AdoptDisplay(Desktop& desk) {
    SDL_DisplayMode dm;
    // Display 0 is the one asked. If the query fails, the desktop keeps the mode it already had.
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) desk.SetDesktopMode(dm.w, dm.h, 32);
    auto& modes = desk.Modes();
    // Negative on failure, in which case the loop below simply does not run.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
      // SDL lists a size once for each refresh rate, so the same size can come round several
      // times; SupportsMode is asked before each depth is added.
      for (int bpp : {16, 32})
        if (!desk.SupportsMode(m.w, m.h, bpp)) modes.push_back({m.w, m.h, bpp});
    }
  }

  const char* Name() const override { return "sdl"; }

  // The real window takes the size of the outer rectangle but not its position: it is centred on
  // the display.
  void WindowCreated(const Window& w) override {
    RealWindow rw;
    const int32_t ww = w.outer.Right - w.outer.Left, wh = w.outer.Bottom - w.outer.Top;
    const std::string title = w.title.empty() ? std::string("Korva") : w.title;
    if (!OpenRealWindow(rw, title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                        w.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN)) {
      // No map entry is made, so later moves, presents and the destroy for this handle find
      // nothing and return.
      std::fprintf(stderr, "sdl: cannot open a window: %s\n", SDL_GetError());
      return;
    }
    // The copy in the map becomes the owner; the local one is dropped without closing the window.
    windows_[w.handle] = rw;
  }

  void WindowDestroyed(HWND h) override {
    auto it = windows_.find(h);
    if (it == windows_.end()) return;
    it->second.Destroy();
    windows_.erase(it);
  }

  // Only the size follows; the real window stays where it is on the display.
  void WindowMoved(const Window& w) override {
    auto it = windows_.find(w.handle);
    if (it == windows_.end()) return;
    SDL_SetWindowSize(it->second.window, std::max(1, w.outer.Right - w.outer.Left),
                      std::max(1, w.outer.Bottom - w.outer.Top));
  }

  void WindowPresented(const Window& w) override {
    // A present marks the end of a frame, so parked releases go out now, before the hooks run,
    // even when this handle has no real window.
    ReleaseTaps();
    RunPumpHooks();
    auto it = windows_.find(w.handle);
    if (it != windows_.end()) it->second.Show(w.picture.data(), w.pictureWidth, w.pictureHeight);
  }

  void ModeChanged(const Desktop& desk) override {
    const DisplayMode own = desk.DesktopMode();
    // A difference in depth alone is enough: a 16-bit mode at the desktop's own size still opens
    // the full-screen window.
    const bool full = desk.Width() != own.width || desk.Height() != own.height || desk.BitDepth() != own.bpp;
    if (!full) {
      fullScreen_.Destroy();
      return;
    }
    // A window already open is kept from one full-screen mode to the next, since Show scales any
    // picture to it. If opening fails the pointer stays null and ScreenPresented draws nothing.
    if (!fullScreen_.window &&
        !OpenRealWindow(fullScreen_, "Korva", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desk.Width(),
                        desk.Height(), SDL_WINDOW_FULLSCREEN_DESKTOP)) {
      std::fprintf(stderr, "sdl: cannot take the screen: %s\n", SDL_GetError());
    }
  }

  void ScreenPresented(const Desktop& desk) override {
    ReleaseTaps();
    RunPumpHooks();
    if (!fullScreen_.window) return;
    auto& screen = const_cast<Desktop&>(desk).Screen();
    // Show trusts the width and height it is given, so a buffer of another length would be read
    // out of bounds. For 640x480 it must hold 307200 words.
    if (screen.size() == static_cast<size_t>(desk.Width()) * static_cast<size_t>(desk.Height()))
      fullScreen_.Show(screen.data(), desk.Width(), desk.Height());
  }

  void PumpEvents() override {
    SDL_Event e;
    auto& in = TheInput();
    // A key or button let go in the same pump that pressed it stays down until the frame has
    // been presented (or a quarter of a second has passed), so that a quick tap is seen by
    // every read of the state the program makes in that frame.
    if (!releaseNext_.empty() || !buttonsNext_.empty())
      if (SDL_GetTicks() - tappedAt_ > 250) ReleaseTaps();
    // Codes that went down during this call only. Down and up of one key in the same call parks
    // the up in releaseNext_; if the down came in an earlier call, the up is passed on at once.
    std::vector<int32_t> pressedNow, buttonsNow;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          Quit();
          break;
        case SDL_WINDOWEVENT:
          // SDL sends its quit event only when the last window closes, so closing one of several
          // has to be caught here.
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) Quit();
          // Key and button ups that come without focus are dropped by the Focused tests below,
          // which would leave them held down in the virtual devices.
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseEverything();
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          // Auto-repeat downs are skipped, so one physical press gives one PressDIK.
          if (e.key.repeat || !Focused()) break;
          const int32_t dik = DikFromSdlScancode(e.key.keysym.scancode);
          if (dik == 0) break;
          if (e.type == SDL_KEYDOWN) {
            in.PressDIK(dik);
            held_.push_back(dik);
            pressedNow.push_back(dik);
          } else if (std::find(pressedNow.begin(), pressedNow.end(), dik) != pressedNow.end()) {
            releaseNext_.push_back(dik);
            tappedAt_ = SDL_GetTicks();
          } else {
            in.ReleaseDIK(dik);
          }
          break;
        }
        case SDL_MOUSEMOTION:
          if (!Focused()) break;
          // The mouse device gets the relative movement, the cursor the absolute position in the
          // window.
          in.MoveMouse(e.motion.xrel, e.motion.yrel);
          PlaceCursor(e.motion.windowID, e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          if (!Focused()) break;
          // SDL numbers the middle button before the right one; here right is 1 and middle 2. Any
          // further button gives -1 and is ignored.
          int32_t b = e.button.button == SDL_BUTTON_LEFT     ? 0
                      : e.button.button == SDL_BUTTON_RIGHT  ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                      : e.button.button == SDL_BUTTON_X1     ? 3
                                                             : -1;
          if (b < 0) break;
          if (e.type == SDL_MOUSEBUTTONDOWN) {
            in.SetButton(b, true);
            buttonsNow.push_back(b);
          } else if (std::find(buttonsNow.begin(), buttonsNow.end(), b) != buttonsNow.end()) {
            buttonsNext_.push_back(b);
            tappedAt_ = SDL_GetTicks();
          } else {
            in.SetButton(b, false);
          }
          break;
        }
        case SDL_MOUSEWHEEL:
          if (Focused()) in.MoveMouse(0, 0, e.wheel.y * 120);  // one notch is 120, as DirectInput counts
          break;
        default:
          break;
      }
    }
    // Runs once the queue is empty, so the hooks see all input of this call.
    RunPumpHooks();
  }

  // Warps the real pointer only if it is over one of the windows in the map. With a virtual width
  // of 640 shown 1280 wide, 100 pixels from the left edge become 200.
  void CursorPlaced(int32_t x, int32_t y) override {
    SDL_Window* focus = SDL_GetMouseFocus();
    for (auto& [h, rw] : windows_) {
      if (rw.window != focus) continue;
      const Window* w = TheDesktop().FindWindow(h);
      if (!w) return;
      // The virtual window's pixels map onto the real one scaled.
      int rwW = 1, rwH = 1;
      SDL_GetWindowSize(rw.window, &rwW, &rwH);
      const int32_t vw = std::max(1, w->outer.Right - w->outer.Left), vh = std::max(1, w->outer.Bottom - w->outer.Top);
      SDL_WarpMouseInWindow(rw.window, (x - w->outer.Left) * rwW / vw, (y - w->outer.Top) * rwH / vh);
      SDL_FlushEvent(SDL_MOUSEMOTION);  // the warp is no motion of the user's
      return;
    }
  }

  bool QuitRequested() const override { return quit_; }

  uint32_t WindowId(HWND h) const {
    auto it = windows_.find(h);
    return it == windows_.end() ? 0 : SDL_GetWindowID(it->second.window);
  }

 private:
  // Asks for the focus at the moment an event is handled, not when it was queued.
  bool Focused() const {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // Must come first: fullScreen_.window is null outside full-screen modes, and two nulls would
    // compare equal.
    if (!focus) return false;
    if (focus == fullScreen_.window) return true;
    for (const auto& [h, rw] : windows_)
      if (rw.window == focus) return true;
    return false;
  }

  // The cursor at a real window's pixel, in the virtual screen's coordinates.
  void PlaceCursor(Uint32 windowId, int32_t x, int32_t y) {
    for (const auto& [h, rw] : windows_) {
      if (SDL_GetWindowID(rw.window) != windowId) continue;
      const Window* w = TheDesktop().FindWindow(h);
      if (!w) return;
      int rwW = 1, rwH = 1;
      SDL_GetWindowSize(rw.window, &rwW, &rwH);
      const int32_t vw = w->outer.Right - w->outer.Left, vh = w->outer.Bottom - w->outer.Top;
      // Multiplies before dividing, as whole-number division would otherwise lose the position:
      // pixel 50 of a 1280 wide window for a virtual 640 gives 50 * 640 / 1280 = 25.
      TheInput().SetCursor(w->outer.Left + x * vw / std::max(1, rwW), w->outer.Top + y * vh / std::max(1, rwH));
      return;
    }
  }

  // Closing a window asks the host to leave: Escape goes down, as a user leaving would press it.
  void Quit() {
    quit_ = true;
    TheInput().PressDIK(1);  // DIK_ESCAPE
  }

  // Delivers the parked releases once; the lists are then empty, so further calls do nothing until
  // a new tap.
  void ReleaseTaps() {
    auto& in = TheInput();
    for (int32_t dik : releaseNext_) in.ReleaseDIK(dik);
    for (int32_t b : buttonsNext_) in.SetButton(b, false);
    releaseNext_.clear();
    buttonsNext_.clear();
  }

  void ReleaseEverything() {
    auto& in = TheInput();
    for (int32_t dik : held_) in.ReleaseDIK(dik);
    held_.clear();
    // Held buttons are not recorded, so all four numbers that PumpEvents can set are released.
    for (int b = 0; b < 4; ++b) in.SetButton(b, false);
  }

  // Holds successfully opened windows only, so the pointers in it are not null.
  std::map<HWND, RealWindow> windows_;
  RealWindow fullScreen_;
  std::vector<int32_t> held_;
  std::vector<int32_t> releaseNext_, buttonsNext_;
  // Time of the latest parked release. The unsigned difference in PumpEvents stays right when the
  // tick counter wraps: 0x10 - 0xFFFFFFF0 is 32.
  Uint32 tappedAt_ = 0;
  bool quit_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(std::string& why) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->Open(why)) return nullptr;
  b->AdoptDisplay(TheDesktop());
  // Reached only after a successful Open, so a failed attempt leaves the clock and the hooks
  // alone.
  auto& env = rt::Env();
  env.UseRealClock(true);
  // Captures nothing: the pump goes through BackendPump and keeps no pointer to this object.
  env.eventPump = [] { BackendPump(); };
  env.messagePresenter = [](const rt::MessageBoxRecord& m) {
    const std::string title = m.title.empty() ? std::string(rt::kDefaultTitle) : m.title;
    // Blocks until the user dismisses the box. It has a single button, so the answer is fixed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), m.text.c_str(), nullptr);
    return int32_t{1};
  };
  return b;
}

uint32_t SdlWindowId(HWND handle) {
  // The cast gives null for another kind of backend as well as for none, and both end as 0.
  auto* b = dynamic_cast<SdlBackend*>(TheBackend());
  return b ? b->WindowId(handle) : 0;
}

int32_t DikFromSdlScancode(int32_t sc) {
  // Letters: SDL numbers them alphabetically, DirectInput by keyboard rows.
  static constexpr int32_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return kLetters[sc - SDL_SCANCODE_A];
  // Both numberings run 1 to 9 and then 0, so an offset is enough: 1 gives 0x02 and 0 gives 0x02 +
  // 9 = 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);  // 1..9, 0
  // Stops at F10 (0x44), because F11 and F12 are not adjacent to it in DirectInput; the table has
  // them.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
  // Built on the first call and kept. Right-hand and keypad twins are the left or main key's code
  // plus 0x80, such as Return 0x1C and keypad Enter 0x9C.
  static const std::map<int32_t, int32_t> kOthers = {
      {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_MINUS, 0x0C},        {SDL_SCANCODE_EQUALS, 0x0D},
      {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_SEMICOLON, 0x27},   {SDL_SCANCODE_APOSTROPHE, 0x28},   {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},      {SDL_SCANCODE_BACKSLASH, 0x2B},    {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34},      {SDL_SCANCODE_SLASH, 0x35},        {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},         {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
      {SDL_SCANCODE_KP_7, 0x47},        {SDL_SCANCODE_KP_8, 0x48},         {SDL_SCANCODE_KP_9, 0x49},
      {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_4, 0x4B},         {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D},        {SDL_SCANCODE_KP_PLUS, 0x4E},      {SDL_SCANCODE_KP_1, 0x4F},
      {SDL_SCANCODE_KP_2, 0x50},        {SDL_SCANCODE_KP_3, 0x51},         {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},   {SDL_SCANCODE_F11, 0x57},          {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_KP_ENTER, 0x9C},    {SDL_SCANCODE_RCTRL, 0x9D},        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},         {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_HOME, 0xC7},        {SDL_SCANCODE_UP, 0xC8},           {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_LEFT, 0xCB},        {SDL_SCANCODE_RIGHT, 0xCD},        {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_DOWN, 0xD0},        {SDL_SCANCODE_PAGEDOWN, 0xD1},     {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3},      {SDL_SCANCODE_LGUI, 0xDB},         {SDL_SCANCODE_RGUI, 0xDC},
      {SDL_SCANCODE_APPLICATION, 0xDD},
  };
  auto it = kOthers.find(sc);
  return it == kOthers.end() ? 0 : it->second;
}

}  // namespace korva::win
