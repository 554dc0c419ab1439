/*
 * Turns the bytes of a standard MIDI file into one MidiSong. ReadSmf checks the header, walks the
 * chunks and hands each MTrk body to ReadTrack, which appends to an event list and a tempo list
 * shared by the tracks; sorting both by tick afterwards is what merges them. Times stay in 64-bit
 * file ticks until MusicTick converts them. Refusals of the data go through Bad, which raises and
 * does not return, so no half-read song reaches the caller.
 */
#include "platform/dx/music/SmfReader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {
namespace {

[[noreturn]] void Bad(const char* why) {
  rt::RaisePlatform(DMUS_E_UNSUPPORTED_STREAM, std::string("Not a readable standard MIDI file: ") + why);
}

uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Reads one track's bytes; `end` is its last byte + 1.
class TrackReader {
 public:
  TrackReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
  bool AtEnd() const { return p_ >= end_; }
  uint8_t Byte() {
    if (p_ >= end_) Bad("event past the end of its track");
    return *p_++;
  }
  uint8_t DataByte() {
    const uint8_t b = Byte();
    if (b & 0x80) Bad("status byte where data was due");
    return b;
  }
  uint32_t Number() {  // variable-length, at most four bytes
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = Byte();
      // Seven bits a byte, highest group first: 0x81 0x48 gives (1 << 7) | 0x48 = 200. Four groups
      // make 28 bits, so v cannot overflow.
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    Bad("variable-length number longer than four bytes");
  }
  const uint8_t* Skip(uint32_t n) {
    // Compares lengths instead of forming p_ + n, which could point far outside the buffer for a
    // damaged n.
    if (n > static_cast<size_t>(end_ - p_)) Bad("event length past the end of its track");
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

int32_t MusicTick(uint64_t fileTick, int32_t division) {
  // Adding half the division rounds to the nearest tick: file tick 1 at division 480 is 1.6 music
  // ticks, and (768 + 240) / 480 gives 2.
  const uint64_t t = (fileTick * kMusicTicksPerQuarter + uint64_t(division) / 2) / uint64_t(division);
  if (t > uint64_t(std::numeric_limits<int32_t>::max())) Bad("song longer than the music clock");
  return static_cast<int32_t>(t);
}

// Appends one track's channel messages and tempo changes; returns its end in file ticks.
uint64_t ReadTrack(TrackReader r, int32_t division, std::vector<MidiEvent>& events,
                   std::vector<TempoChange>& tempos) {
  constexpr uint64_t kMaxFileTicks = uint64_t(1) << 48;  // far past any int32 music time
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!r.AtEnd()) {
    tick += r.Number();
    if (tick > kMaxFileTicks) Bad("song longer than the music clock");
    uint8_t status = r.Byte();
    uint8_t first = 0;
    bool haveFirst = false;
    // With running status the message starts at its first data byte, so that byte is kept in
    // `first` and not read again: after 90 3C 40, a delta and 3E 40 make another 0x90 message.
    if (status < 0x80) {
      if (!running) Bad("running status without a status");
      first = status;
      haveFirst = true;
      status = running;
    }
    if (status < 0xF0) {
      running = status;
      MidiEvent e;
      e.tick = MusicTick(tick, division);
      e.status = status;
      e.data1 = haveFirst ? first : r.DataByte();
      const uint8_t kind = status & 0xF0;
      // Program change and channel pressure carry one data byte; reading a second would swallow
      // the next delta time.
      if (kind != 0xC0 && kind != 0xD0) e.data2 = r.DataByte();
      events.push_back(e);
    } else if (status == 0xF0 || status == 0xF7) {
      running = 0;
      r.Skip(r.Number());
    } else if (status == 0xFF) {
      running = 0;
      const uint8_t type = r.Byte();
      const uint32_t len = r.Number();
      const uint8_t* body = r.Skip(len);
      // The delta before this event is already in tick, so silence at the end of a track counts
      // towards the song's length.
      if (type == 0x2F) return tick;  // end of track
      if (type == 0x51 && len == 3) {
        // Microseconds per quarter note: 07 A1 20 is 500000, which gives 120 beats per minute.
        // Zero is passed over, as it has no tempo.
        const uint32_t us = (uint32_t(body[0]) << 16) | (body[1] << 8) | body[2];
        if (us > 0) tempos.push_back({MusicTick(tick, division), 60000000.0 / us});
      }
    } else {
      Bad("system message inside a track");
    }
  }
  return tick;
}

}  // namespace

double MidiSong::TempoAt(int32_t tick) const {
  double bpm = 120.0;
  for (const TempoChange& t : tempos) {
    if (t.tick > tick) break;
    bpm = t.bpm;
  }
  return bpm;
}

MidiSong ReadSmf(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) Bad("no header");
  const uint32_t headerLen = U32(data + 4);
  if (headerLen < 6 || headerLen > size - 8) Bad("header length");
  MidiSong song;
  song.format = static_cast<int16_t>(U16(data + 8));
  song.tracks = static_cast<int16_t>(U16(data + 10));
  const uint16_t division = U16(data + 12);
  if (song.format != 0 && song.format != 1) Bad("format other than 0 and 1");
  if (division & 0x8000) Bad("time-code division");
  if (division == 0) Bad("zero division");
  song.division = division;
  uint64_t longest = 0;
  int found = 0;
  std::vector<MidiEvent> events;
  size_t at = 8 + headerLen;
  while (at + 8 <= size) {
    const uint32_t len = U32(data + at + 4);
    // The loop condition keeps size - at - 8 from wrapping, and this test keeps `at` within size
    // for the next round.
    if (len > size - at - 8) Bad("chunk length past the end of the file");
    const uint8_t* body = data + at + 8;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      ++found;
      longest = std::max(longest, ReadTrack(TrackReader(body, body + len), division, events, song.tempos));
    }
    at += 8 + size_t(len);
  }
  if (found == 0) Bad("no track");
  // Must be stable: events of one tick keep their order, so a note-off written before a note-on
  // stays before it.
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  song.events = std::move(events);
  std::stable_sort(song.tempos.begin(), song.tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  // Several changes at one tick: the last one holds.
  std::vector<TempoChange> tempos;
  for (const TempoChange& t : song.tempos) {
    if (!tempos.empty() && tempos.back().tick == t.tick)
      tempos.back() = t;
    else
      tempos.push_back(t);
  }
  song.tempos = std::move(tempos);
  song.length = MusicTick(longest, division);
  return song;
}

MidiSong ReadSmfFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = rt::ReadWholeFile(path, size_t(1) << 28);
  } catch (const rt::Error& e) {
    // Only a failed read gets this code; ReadSmf runs outside the try, so its own errors pass
    // unchanged.
    rt::RaisePlatform(DMUS_E_LOADER_FAILEDOPEN, "Cannot read the song file " + path + ": " + e.Description());
  }
  return ReadSmf(bytes.data(), bytes.size());
}

}  // namespace korva::dx
