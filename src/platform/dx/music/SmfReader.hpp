#pragma once
// Our reader of standard MIDI files, formats 0 and 1 with a ticks-per-quarter division. The
// tracks are merged into one list of channel messages in music time (768 ticks per quarter
// note, converted from the file's division) with the tempo map beside it; system exclusive and
// other meta events are skipped. Every chunk length, variable-length number and event length is
// checked against its track before it is read: a damaged file is refused, never read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::dx {

inline constexpr int32_t kMusicTicksPerQuarter = 768;

struct MidiEvent {
  int32_t tick = 0;  // music time from the song's start
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct TempoChange {
  int32_t tick = 0;
  double bpm = 120.0;
};

struct MidiSong {
  int16_t format = 0;
  int16_t tracks = 0;
  int32_t division = 0;             // file ticks per quarter note
  std::vector<MidiEvent> events;    // by tick, file order within a tick
  std::vector<TempoChange> tempos;  // by tick, one per tick
  int32_t length = 0;               // end of the longest track, music ticks

  // Tempo in force at a tick (120 beats per minute before the first change).
  double TempoAt(int32_t tick) const;
};

// Raises DMUS_E_UNSUPPORTED_STREAM for anything else.
MidiSong ReadSmf(const uint8_t* data, size_t size);
// Raises DMUS_E_LOADER_FAILEDOPEN when the file cannot be read, else as ReadSmf.
MidiSong ReadSmfFile(const std::string& path);

}  // namespace korva::dx
