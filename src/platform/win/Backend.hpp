#pragma once
// A real machine behind the calling thread's virtual one. The virtual desktop, input and clock
// stay the single source of truth; a backend only mirrors what is presented onto a real
// display and feeds real input into the virtual keyboard and mouse. Without one (the default)
// the machine is headless and nothing reaches the real display, input or clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win/Desktop.hpp"

namespace korva::win {

/// A real machine behind the calling thread's virtual one: it mirrors what is presented onto a
/// real display and feeds real input into the virtual keyboard and mouse.
class Backend {
 public:
  virtual ~Backend() = default;
  /// The backend's name ("sdl").
  virtual const char* Name() const = 0;

  /// The desktop's windows and presentations.
  ///@{
  virtual void WindowCreated(const Window& window) = 0;
  virtual void WindowDestroyed(HWND handle) = 0;
  virtual void WindowMoved(const Window& window) = 0;
  virtual void WindowPresented(const Window& window) = 0;
  ///@}
  /// The display mode changed (full screen entered, or the desktop's own mode restored).
  ///@{
  virtual void ModeChanged(const Desktop& desktop) = 0;
  virtual void ScreenPresented(const Desktop& desktop) = 0;
  ///@}

  /// Reads pending real input into the virtual keyboard and mouse.
  virtual void PumpEvents() = 0;
  /// The virtual cursor was placed by the program (SetCursorPos): warp the real pointer.
  virtual void CursorPlaced(int32_t x, int32_t y) = 0;
  /// A window of this backend was closed by its user.
  virtual bool QuitRequested() const = 0;

  /// Work that runs on the program's thread at every pump and presentation (feeding the audio
  /// device from the mixer, say).
  void AddPumpHook(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }

 protected:
  /// Runs the hooks added by AddPumpHook.
  void RunPumpHooks() {
    for (auto& h : hooks_) h();
  }

 private:
  std::vector<std::function<void()>> hooks_;
};

/// The calling thread's backend; null when headless.
Backend* TheBackend();
/// Installs (or, with null, removes) the calling thread's backend.
void SetBackend(std::unique_ptr<Backend> backend);

/// Hooks the virtual machine calls; each does nothing when headless.
void BackendPump();

}  // namespace korva::win
