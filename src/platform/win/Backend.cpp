#include "platform/win/Backend.hpp"

#include <utility>

namespace korva::win {

namespace {

// A flag without a destructor, so that objects released at thread exit after the slot can
// still ask it.
thread_local bool tBackendGone = false;

struct BackendSlot {
  std::unique_ptr<Backend> backend;
  ~BackendSlot() {
    backend.reset();
    tBackendGone = true;
  }
};

BackendSlot& Slot() {
  thread_local BackendSlot slot;
  return slot;
}

}  // namespace

Backend* TheBackend() { return tBackendGone ? nullptr : Slot().backend.get(); }

void SetBackend(std::unique_ptr<Backend> backend) {
  if (tBackendGone) return;
  Slot().backend = std::move(backend);
}

void BackendPump() {
  if (Backend* b = TheBackend()) b->PumpEvents();
}

}  // namespace korva::win
