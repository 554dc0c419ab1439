#pragma once
// The virtual machine of one host thread: everything the platform keeps per thread, in one
// place, built in the order of the members and taken down in the reverse order. A member may
// use, while it goes, any member declared before it: the presenter's forms close their windows
// on the desktop, the clipboard deletes its bitmaps from the GDI table, the backend closes the
// real windows while the desktop still lists them.
//
// A thread's machine is made when the thread first touches the platform and goes after every
// thread_local object of that thread, so engine objects kept in thread-local data (a mesh
// table's textures, the device dialogue) still release their surfaces, DCs and windows into
// it. The main thread's machine stays until the process ends, for objects in static storage.
#include <memory>
#include <set>
#include <string>

#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Backend.hpp"
#include "platform/win/ClipboardState.hpp"
#include "platform/win/DecodedImage.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/GdiTable.hpp"
#include "platform/win/Input.hpp"
#include "platform/win/forms/Forms.hpp"

namespace korva::dx {

// Holds the backend so that it is no longer current while it closes down.
struct BackendSlot {
  std::unique_ptr<win::Backend> backend;
  BackendSlot() = default;
  BackendSlot(const BackendSlot&) = delete;
  BackendSlot& operator=(const BackendSlot&) = delete;
  ~BackendSlot() { backend.reset(); }
};

struct MusicState {
  std::set<std::string> toldMissingFonts;  // sound fonts already reported unreadable
};

struct Machine {
  rt::LastError error;           // the Err object: anything may set it, so it goes last
  rt::Environment environment;   // clocks, random state, message boxes, the message pump
  win::DecodeLimits decodeLimits;
  win::Desktop desktop;          // display mode, windows and their pictures
  win::GdiTable gdi;             // DCs (some over window pictures), bitmaps, palettes
  win::GdiFaults gdiFaults;
  win::ClipboardState clipboard; // holds GDI bitmaps
  win::Input input;              // keys, mouse, cursor (clamped to the desktop)
  BackendSlot backend;           // real windows mirroring the desktop's
  std::shared_ptr<win::forms::Presenter> presenter = std::make_shared<win::forms::HeadlessPresenter>();
  PlatformState platform;        // devices offered, trace, faults, the sound mixer
  MusicState music;
};

// The calling thread's machine, made on first use.
Machine& TheMachine();

}  // namespace korva::dx
