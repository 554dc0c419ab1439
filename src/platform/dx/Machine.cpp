#include "platform/dx/Machine.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korva::dx {

namespace {

// The machine of the thread, reachable through a plain pointer (no destructor, so readable
// during the whole thread exit). A thread-specific key deletes it: the C library runs those
// after the thread's C++ thread_local destructors, so the machine outlives every thread-local
// object. The pointer stays set while the machine goes, for members that use earlier ones.
thread_local Machine* tMachine = nullptr;

pthread_key_t gMachineKey;
std::once_flag gMachineKeyOnce;

void DeleteMachine(void* machine) {
  delete static_cast<Machine*>(machine);
  tMachine = nullptr;
}

}  // namespace

Machine& TheMachine() {
  if (tMachine) return *tMachine;
  std::call_once(gMachineKeyOnce, [] {
    if (pthread_key_create(&gMachineKey, DeleteMachine) != 0) {
      std::fputs("korva: no thread-specific key for the platform machine\n", stderr);
      std::abort();
    }
  });
  auto* m = new Machine;
  tMachine = m;
  pthread_setspecific(gMachineKey, m);
  return *m;
}

PlatformState& ThePlatformState() { return TheMachine().platform; }

}  // namespace korva::dx

// The layers' accessors of their per-thread state, onto the machine.
namespace korva::rt {
LastError& Err() { return dx::TheMachine().error; }
Environment& Env() { return dx::TheMachine().environment; }
}  // namespace korva::rt

namespace korva::win {
DecodeLimits& TheDecodeLimits() { return dx::TheMachine().decodeLimits; }
Desktop& TheDesktop() { return dx::TheMachine().desktop; }
GdiTable& TheGdiTable() { return dx::TheMachine().gdi; }
GdiFaults& TheGdiFaults() { return dx::TheMachine().gdiFaults; }
ClipboardState& TheClipboardState() { return dx::TheMachine().clipboard; }
Input& TheInput() { return dx::TheMachine().input; }
Backend* TheBackend() { return dx::TheMachine().backend.backend.get(); }
void SetBackend(std::unique_ptr<Backend> backend) { dx::TheMachine().backend.backend = std::move(backend); }
}  // namespace korva::win
