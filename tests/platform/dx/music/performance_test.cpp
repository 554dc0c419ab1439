// The performance's music clock, segment states and the synthesised output in the mixer.
#include <gtest/gtest.h>

#include "MusicFixture.hpp"

namespace korva::dx::testing {
namespace {

// Gives each test an initialised performance on the simulated clock. Init has to come before
// PlaySegment, which otherwise fails with DMUS_E_NOT_INIT. Songs are written to a file first
// because they are loaded by path.
class PerformanceTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    dx7 = rt::New<DirectX7>();
    perf = dx7->DirectMusicPerformanceCreate();
    perf->Init(nullptr, 0);
    perf->SetPort(-1, 80);
    perf->SetMasterAutoDownload(rt::True);
  }
  rt::Ref<DirectMusicSegment> Song(const std::string& name, const std::vector<uint8_t>& bytes) {
    return dx7->DirectMusicLoaderCreate()->LoadSegment(WriteFile(name, bytes));
  }
  // Level of the output (left channel) over the next `ms`.
  double LevelOver(int32_t ms) {
    // Clearing first limits the measurement to the sound made in this span. The call moves the
    // clock on by `ms`, which callers must count in their own timing.
    Platform::ClearSoundOutput();
    Platform::AdvanceTime(ms);
    return Rms(Channel(Platform::SoundOutput(), 0));
  }

  rt::Ref<DirectX7> dx7;
  rt::Ref<DirectMusicPerformance> perf;
};

TEST_F(PerformanceTest, MusicTimeRunsAt120BeatsAMinuteWithoutASong) {
  const int32_t t0 = perf->GetMusicTime();
  Platform::AdvanceTime(1000);
  EXPECT_EQ(perf->GetMusicTime() - t0, 1536);  // two quarters of 768 ticks
  Platform::AdvanceTime(250);
  // 250 ms is half a quarter at this tempo, 384 more ticks.
  EXPECT_EQ(perf->GetMusicTime() - t0, 1920);
  int32_t until = -1;
  EXPECT_EQ(perf->GetTempo(perf->GetMusicTime(), until), 120.0);
}

TEST_F(PerformanceTest, MusicTimeFollowsTheTempoInForce) {
  // 100 beats a minute for 4 quarters, then 60: 2.4 s, then a second per quarter.
  Track t;
  // Deltas count from the event before: the second tempo falls at tick 384, quarter 4, and the
  // note starts there and lasts 8 quarters, so the track ends at quarter 12.
  t.Tempo(0, 100).Tempo(4 * 96, 60).Note(0, 60, 96 * 8).End(0);
  auto seg = Song("tempo.mid", Smf(0, 96, {t}));
  // Lengths are in music time, 768 ticks a quarter, whatever the file's own division (96 here).
  EXPECT_EQ(seg->GetLength(), 12 * 768);
  const int32_t start = perf->GetMusicTime();
  auto state = perf->PlaySegment(seg, 0, 0);
  EXPECT_EQ(state->GetStartTime(), start);
  Platform::AdvanceTime(2400);
  EXPECT_NEAR(perf->GetMusicTime() - start, 4 * 768, 2);
  // Steps clear of the tempo change, so that rounding at the boundary cannot give the old tempo.
  Platform::AdvanceTime(100);
  int32_t until = 0;
  EXPECT_NEAR(perf->GetTempo(perf->GetMusicTime(), until), 60.0, 1e-6);
  EXPECT_EQ(perf->CurrentTempo(), 60.0);
  Platform::AdvanceTime(2900);
  // 5.4 s in all: 4 quarters in the first 2.4 s, then 3 more at one a second.
  EXPECT_NEAR(perf->GetMusicTime() - start, 7 * 768, 2);
  EXPECT_TRUE(rt::IsTrue(perf->IsPlaying(seg, state)));
  // The song ends after its twelve quarters (2.4 s + 8 s); the clock keeps the last tempo.
  Platform::AdvanceTime(5100);
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, state)));
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, nullptr)));
  EXPECT_EQ(state->GetStartTime(), start);  // still answers
  const int32_t t1 = perf->GetMusicTime();
  Platform::AdvanceTime(1000);
  // One quarter in a second; a fall back to 120 would give 1536.
  EXPECT_NEAR(perf->GetMusicTime() - t1, 768, 1);
}

TEST_F(PerformanceTest, AQueuedSegmentTellsItsTempoAheadAndStopsBeforeItStarts) {
  auto seg = Song("queued.mid", PianoSong(8, 90));
  const int32_t t = perf->GetMusicTime();
  auto state = perf->PlaySegment(seg, 0, t + 2000);
  EXPECT_EQ(state->GetStartTime(), t + 2000);
  int32_t until = 0;
  // The file stores whole microseconds per quarter, 666667 for 90 beats, which gives back slightly
  // less than 90; hence the tolerance.
  EXPECT_NEAR(perf->GetTempo(t + 2000, until), 90.0, 1e-3);
  EXPECT_EQ(perf->GetTempo(t, until), 120.0);
  // A segment that is queued but not yet started counts as playing.
  EXPECT_TRUE(rt::IsTrue(perf->IsPlaying(seg, nullptr)));
  perf->Stop(seg, nullptr, 0, 0);
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, state)));
  Platform::AdvanceTime(3000);
  // The 3 s run well past the queued start at 2000 ticks, about 1.3 s in. Had the song started
  // there, its slower tempo would leave the clock far short of 4608.
  EXPECT_NEAR(perf->GetMusicTime() - t, 3 * 1536, 1);  // never started: still 120
  // Stopping a segment that never played, or everything, is fine.
  auto other = Song("other.mid", PianoSong(1, 120));
  perf->Stop(other, nullptr, 0, 0);
  perf->Stop(nullptr, nullptr, 0, 0);
  // Stop takes a null segment as "everything", but IsPlaying refuses one.
  EXPECT_EQ(FailureOf([&] { perf->IsPlaying(nullptr, nullptr); }), DMUS_E_INVALIDARG);
}

TEST_F(PerformanceTest, RepeatsLoopBetweenTheLoopPointsAndANewPlayingEndsTheOldOne) {
  auto seg = Song("loop.mid", PianoSong(2, 120));  // one second
  // Repeats are extra passes: 2 means three passes, 3 s in all. The checks at 2.9 s and 3.1 s lie
  // on either side of that end.
  seg->SetRepeats(2);
  auto state = perf->PlaySegment(seg, 0, 0);
  Platform::AdvanceTime(2900);
  EXPECT_TRUE(rt::IsTrue(perf->IsPlaying(seg, state)));
  Platform::AdvanceTime(200);  // three passes done
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, state)));

  // -1 repeats without end. Only the second quarter, ticks 768 to 1536, is looped, and the loop
  // end may equal the segment's length.
  seg->SetRepeats(-1);
  seg->SetLoopPoints(768, 1536);
  state = perf->PlaySegment(seg, 0, 0);
  Platform::AdvanceTime(20000);
  EXPECT_TRUE(rt::IsTrue(perf->IsPlaying(seg, state)));
  // One segment has one live playing: starting it again ends the earlier state although that would
  // have looped forever.
  auto next = perf->PlaySegment(seg, 0, 0);
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, state)));
  EXPECT_TRUE(rt::IsTrue(perf->IsPlaying(seg, next)));

  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"start point past the end", [&] { seg->SetStartPoint(1537); }, DMUS_E_OUT_OF_RANGE},
      {"negative start point", [&] { seg->SetStartPoint(-1); }, DMUS_E_OUT_OF_RANGE},
      {"loop end past the end", [&] { seg->SetLoopPoints(0, 1537); }, DMUS_E_OUT_OF_RANGE},
      {"loop backwards", [&] { seg->SetLoopPoints(800, 700); }, DMUS_E_OUT_OF_RANGE},
      {"master volume above +20 dB", [&] { perf->SetMasterVolume(2001); }, DMUS_E_INVALIDARG},
      {"play before Init", [&] { dx7->DirectMusicPerformanceCreate()->PlaySegment(seg, 0, 0); }, DMUS_E_NOT_INIT},
      {"a file that is not a song", [&] { Song("not.mid", {'R', 'I', 'F', 'F'}); }, DMUS_E_UNSUPPORTED_STREAM},
      {"a file that is not there", [&] { dx7->DirectMusicLoaderCreate()->LoadSegment(OutputPath("none.mid")); },
       DMUS_E_LOADER_FAILEDOPEN},
  };
  // The segment is 1536 ticks long, so 1537 is the first value out of range. Volume is in
  // hundredths of a decibel, so 2001 is just over +20 dB.
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.call), c.code) << c.what;
}

TEST_F(PerformanceTest, TheSongIsHeardWhilePlayingNotAfterAndFollowsTheMasterVolume) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font";
  auto seg = Song("piano.mid", PianoSong(16, 120));
  seg->SetRepeats(-1);
  auto state = perf->PlaySegment(seg, 0, 0);
  const double full = LevelOver(2000);
  EXPECT_GT(full, 0.01);
  EXPECT_TRUE(perf->HasSynth());
  // Two seconds at 48000 samples a second; LevelOver had emptied the output before them.
  EXPECT_EQ(Channel(Platform::SoundOutput(), 0).size(), 96000u);
  perf->Stop(seg, state, 0, 0);
  Platform::AdvanceTime(1500);  // the reverb dies away
  EXPECT_LT(LevelOver(500), 1e-4);

  // The same notes again at -20 dB: a tenth of the level.
  auto quiet = rt::New<DirectX7>()->DirectMusicPerformanceCreate();
  quiet->Init(nullptr, 0);
  // Lets go of the fixture's performance, so the second measurement is made with the quiet one.
  perf = nullptr;
  quiet->SetMasterVolume(-2000);
  seg->SetStartPoint(0);
  quiet->PlaySegment(seg, 0, 0);
  // -2000 is -20 dB, and 10^(-20/20) = 0.1. The ratio is compared, not a fixed level, so the
  // result does not hang on how loud the sound font is.
  EXPECT_NEAR(LevelOver(2000) / full, 0.1, 0.005);
}

// A missing sound font is no error for the caller: PlaySegment succeeds, a message on stderr names
// the file, and the segment still ends on time.
TEST_F(PerformanceTest, WithoutASoundFontMusicIsSilentAndKeepsTime) {
  Platform::SetSoundFont(OutputPath("no-such-font.sf2"));
  auto seg = Song("silent.mid", PianoSong(4, 120));
  ::testing::internal::CaptureStderr();
  auto state = perf->PlaySegment(seg, 0, 0);
  const double level = LevelOver(1000);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Exactly zero, not merely quiet: without a synth nothing is added to the output.
  EXPECT_EQ(level, 0.0);
  EXPECT_FALSE(perf->HasSynth());
  EXPECT_NE(said.find("music is silent"), std::string::npos) << said;
  EXPECT_NE(said.find("no-such-font.sf2"), std::string::npos) << said;
  Platform::AdvanceTime(1100);
  EXPECT_FALSE(rt::IsTrue(perf->IsPlaying(seg, state)));  // two seconds of song, over
}

TEST_F(PerformanceTest, InstalledSongsAreHeard) {
  const auto songs = InstalledSongs();
  if (songs.empty() || !HaveSoundFont()) GTEST_SKIP() << "no installed songs or sound font";
  // The list is sorted, so this takes its first and last song; with a single song installed it is
  // played twice.
  for (const std::string& path : {songs.front(), songs.back()}) {
    auto seg = dx7->DirectMusicLoaderCreate()->LoadSegment(path);
    // Eight quarters in, to pass a quiet opening. A song shorter than that would fail here with
    // DMUS_E_OUT_OF_RANGE.
    seg->SetStartPoint(768 * 8);  // into the song, where it plays
    auto state = perf->PlaySegment(seg, 0, 0);
    EXPECT_GT(LevelOver(2000), 0.005) << path;
    // Stops this song so that it does not go on sounding under the next one's measurement.
    perf->Stop(seg, state, 0, 0);
  }
}

}  // namespace
}  // namespace korva::dx::testing
