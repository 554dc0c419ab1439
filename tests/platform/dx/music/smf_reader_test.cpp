/*
 * Checks the standard MIDI file reader on byte images built in memory, on damaged ones and on
 * songs installed on the machine. Tracks are assembled with Track, wrapped into a file by Smf and
 * handed through Read to ReadSmf, whose result is compared in music time at 768 ticks per quarter.
 * Refusals are compared as error codes through FailureOf: one code for bad contents, another for a
 * file that can't be opened.
 */
#include <gtest/gtest.h>

#include "MusicFixture.hpp"

namespace korva::dx::testing {
namespace {

MidiSong Read(const std::vector<uint8_t>& b) { return ReadSmf(b.data(), b.size()); }

TEST(SmfReader, MergesTracksIntoMusicTimeWithRunningStatusAndTheTempoMap) {
  // Format 1 at 96 ticks per quarter: a tempo track and a note track with running status,
  // a system exclusive message and a text event between the notes.
  Track tempo;
  // At 96 file ticks per quarter a file tick is 768 / 96 = 8 music ticks, so the tempo change at
  // 192 lands on 1536 and the second note at 48 on 384.
  tempo.Tempo(0, 100).Tempo(192, 60).End(0);
  Track notes;
  notes.Ev(0, {0xC0, 5}).Ev(0, {0x90, 60, 100}).Ev(48, {62, 90})  // running status
      .Ev(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})                        // sysex ends the running status
      .Ev(0, {0xFF, 0x01, 0x02, 'h', 'i'})
      .Ev(48, {0x80, 60, 0}).Ev(0, {62, 0}).Ev(0, {0xE0, 0x00, 0x40}).End(96);
  MidiSong s = Read(Smf(1, 96, {tempo, notes}));
  EXPECT_EQ(s.format, 1);
  EXPECT_EQ(s.tracks, 2);
  EXPECT_EQ(s.division, 96);
  // The system exclusive, text, tempo and end events leave no entry here. What remains is six
  // channel messages, with those on equal ticks staying in file order.
  ASSERT_EQ(s.events.size(), 6u);
  struct Want {
    int32_t tick;
    uint8_t status, d1, d2;
  };
  const Want want[] = {{0, 0xC0, 5, 0}, {0, 0x90, 60, 100}, {384, 0x90, 62, 90}, {768, 0x80, 60, 0},
                       {768, 0x80, 62, 0}, {768, 0xE0, 0x00, 0x40}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.events[i].tick, want[i].tick) << i;
    EXPECT_EQ(s.events[i].status, want[i].status) << i;
    EXPECT_EQ(s.events[i].data1, want[i].d1) << i;
    EXPECT_EQ(s.events[i].data2, want[i].d2) << i;
  }
  ASSERT_EQ(s.tempos.size(), 2u);
  EXPECT_NEAR(s.tempos[0].bpm, 100.0, 1e-3);
  EXPECT_EQ(s.tempos[1].tick, 1536);
  // A tempo change counts from its own tick on: 1535 still has the old tempo, 1536 the new.
  EXPECT_NEAR(s.TempoAt(1535), 100.0, 1e-3);
  EXPECT_NEAR(s.TempoAt(1536), 60.0, 1e-9);
  EXPECT_EQ(s.length, 1536);  // the note track ends at 192 file ticks, like the tempo track
}

TEST(SmfReader, LengthIsTheLongestTrackAndSongsWithoutTempoRunAt120) {
  Track a, b;
  a.Note(0, 60, 480).End(0);
  b.Note(960, 64, 480).End(240);  // ends at 1680 file ticks = 3.5 quarters
  MidiSong s = Read(Smf(1, 480, {a, b}));
  EXPECT_EQ(s.length, 2688);
  EXPECT_TRUE(s.tempos.empty());
  EXPECT_EQ(s.TempoAt(0), 120.0);
  // A track without an end event ends at its last event; trailing bytes after the chunks stay unread.
  Track c;
  c.Note(0, 60, 768);
  auto bytes = Smf(0, 768, {c});
  bytes.push_back(0);
  EXPECT_EQ(Read(bytes).length, 768);
}

TEST(SmfReader, RefusesDamagedAndUnsupportedFiles) {
  Track ok;
  ok.Note(0, 60, 96).End(0);
  // The offsets patched below follow from this layout: the header chunk takes bytes 0 to 13, with
  // its length in 4 to 7, the format in 8 and 9 and the division in 12 and 13; the track chunk
  // starts at 14 and its length ends at byte 21.
  const auto good = Smf(0, 96, {ok});
  auto patched = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto track = [](std::initializer_list<uint8_t> body) {
    Track t;
    t.Bytes(body);
    return Smf(0, 96, {t});
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // In the last case each delta is 268435455 file ticks, or 2147483640 music ticks. One still fits
  // a signed 32-bit tick, two do not.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not MThd", patched(0, 'X')},
      {"format 2", patched(9, 2)},
      {"time-code division", patched(12, 0xE7)},
      {"division 0", [&] { auto b = patched(12, 0); b[13] = 0; return b; }()},
      {"header length past the file", patched(7, 0xFF)},
      {"track length past the file", patched(21, 0xFF)},
      {"truncated in a track", std::vector<uint8_t>(good.begin(), good.end() - 2)},
      {"no track", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
      {"variable-length number of five bytes", track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})},
      {"delta past the end", track({0x81})},
      {"running status without a status", track({0x00, 60, 100})},
      {"note cut short", track({0x00, 0x90, 60})},
      {"status byte as data", track({0x00, 0x90, 0x80, 100})},
      {"meta length past the end", track({0x00, 0xFF, 0x01, 0x10, 'a'})},
      {"sysex length past the end", track({0x00, 0xF0, 0x05, 0x01})},
      {"system message inside a track", track({0x00, 0xF2, 0x00, 0x00})},
      {"song longer than the music clock", track({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,
                                                  0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf([&] { Read(c.bytes); }), DMUS_E_UNSUPPORTED_STREAM) << c.what;
  EXPECT_EQ(FailureOf([] { ReadSmfFile(OutputPath("no-such-song.mid")); }), DMUS_E_LOADER_FAILEDOPEN);
}

TEST(SmfReader, ReadsInstalledSongs) {
  const auto songs = InstalledSongs();
  if (songs.empty()) GTEST_SKIP() << "no installed MIDI songs";
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    MidiSong s = ReadSmfFile(path);
    EXPECT_EQ(s.format, 1);
    EXPECT_GE(s.division, 96);
    EXPECT_LE(s.division, 480);
    EXPECT_GT(s.events.size(), 100u);
    EXPECT_GT(s.length, 768 * 8);
    // back() is the latest event because of the order checked next, where equal ticks are allowed.
    EXPECT_LE(s.events.back().tick, s.length);
    EXPECT_TRUE(std::is_sorted(s.events.begin(), s.events.end(),
                               [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; }));
  }
}

}  // namespace
}  // namespace korva::dx::testing
