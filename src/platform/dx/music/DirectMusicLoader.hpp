#pragma once
// The DirectMusic loader: segments from standard MIDI files (formats 0 and 1). DirectMusic's
// own segment files are not read.
#include <string>

#include "platform/dx/music/DirectMusicSegment.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The DirectMusic loader: reads standard MIDI files into segments.
class DirectMusicLoader : public rt::Object {
 public:
  /// Raises DMUS_E_LOADER_FAILEDOPEN for a file that cannot be read, DMUS_E_UNSUPPORTED_STREAM
  /// for one that is not such a MIDI file.
  rt::Ref<DirectMusicSegment> LoadSegment(const std::string& fileName);
  /// Where a segment's companion files would be looked for; MIDI files have none.
  void SetSearchDirectory(const std::string& folder) { searchDirectory_ = folder; }
  /// The folder SetSearchDirectory set.
  const std::string& SearchDirectory() const { return searchDirectory_; }

 private:
  std::string searchDirectory_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
