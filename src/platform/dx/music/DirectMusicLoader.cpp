/*
 * Reads the whole MIDI file into a song that the new segment holds as const.
 */
#include "platform/dx/music/DirectMusicLoader.hpp"

namespace korva::dx {

rt::Ref<DirectMusicSegment> DirectMusicLoader::LoadSegment(const std::string& fileName) {
  return rt::New<DirectMusicSegment>(std::make_shared<const MidiSong>(ReadSmfFile(fileName)));
}

}  // namespace korva::dx
