#pragma once
// A song loaded by the DirectMusic loader, and the state of one playing of it.
#include <cstdint>

#include "platform/runtime/Object.hpp"

namespace korva::dx {

class DirectMusicSegment : public rt::Object {};

class DirectMusicSegmentState : public rt::Object {};

}  // namespace korva::dx
