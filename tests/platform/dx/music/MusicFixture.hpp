#pragma once
// Standard MIDI files made byte by byte for the music tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dx/sound/SoundFixture.hpp"

namespace korva::dx::testing {

// One track's events, each after its delta time.
struct Track {
  std::vector<uint8_t> b;
  Track& Delta(uint32_t d) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = d & 0x7F;
    while (d >>= 7) tmp[n++] = 0x80 | (d & 0x7F);
    while (n) b.push_back(tmp[--n]);
    return *this;
  }
  Track& Bytes(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Track& Ev(uint32_t delta, std::initializer_list<uint8_t> v) { return Delta(delta).Bytes(v); }
  Track& Tempo(uint32_t delta, double bpm) {
    const auto us = static_cast<uint32_t>(std::lround(60000000.0 / bpm));
    return TempoUs(delta, us);
  }
  Track& TempoUs(uint32_t delta, uint32_t us) {
    return Ev(delta, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
  }
  Track& End(uint32_t delta) { return Ev(delta, {0xFF, 0x2F, 0x00}); }
  // A note of `ticks` on channel 0 (key, velocity 100).
  Track& Note(uint32_t delta, uint8_t key, uint32_t ticks) { return Ev(delta, {0x90, key, 100}).Ev(ticks, {0x80, key, 0}); }
};

inline std::vector<uint8_t> Smf(int format, int division, const std::vector<Track>& tracks) {
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size()),
                            uint8_t(division >> 8), uint8_t(division)};
  for (const Track& t : tracks) {
    const uint32_t n = static_cast<uint32_t>(t.b.size());
    f.insert(f.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    f.insert(f.end(), t.b.begin(), t.b.end());
  }
  return f;
}

// A song of `quarters` quarter notes of piano at `bpm`, one note per quarter (format 0).
inline std::vector<uint8_t> PianoSong(int quarters, double bpm, int division = 480) {
  Track t;
  t.Tempo(0, bpm).Ev(0, {0xC0, 0});
  for (int q = 0; q < quarters; ++q) t.Note(0, uint8_t(60 + q % 12), uint32_t(division));
  t.End(0);
  return Smf(0, division, {t});
}

// Installed songs (format 1, 96 to 480 ticks per quarter), or none when the packages are absent.
inline std::vector<std::string> InstalledSongs() {
  std::vector<std::string> out;
  for (const char* dir : {"/usr/share/games/openttd/baseset/openmsx", "/usr/share/planetblupi/music"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".mid") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline bool HaveSoundFont() { return std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2"); }

}  // namespace korva::dx::testing
