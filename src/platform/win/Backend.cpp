/*
 * Passes a pump request on to the calling thread's backend, if any.
 */
#include "platform/win/Backend.hpp"

namespace korva::win {

void BackendPump() {
  if (Backend* b = TheBackend()) b->PumpEvents();
}

}  // namespace korva::win
