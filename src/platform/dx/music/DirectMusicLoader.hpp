#pragma once
// The DirectMusic loader: songs from standard MIDI files.
#include <string>

#include "platform/dx/music/DirectMusicSegment.hpp"
#include "platform/runtime/Object.hpp"

namespace korva::dx {

class DirectMusicLoader : public rt::Object {};

}  // namespace korva::dx
