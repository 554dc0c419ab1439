// cKorva_Sound's music: opening, playing, pausing and stopping one song, its length, progress
// and volume, and what the performance makes audible.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dx/music/MusicFixture.hpp"

namespace korva::testing {
namespace {

using dx::Platform;
using dx::testing::Channel;
using dx::testing::FailureOf;
using dx::testing::OutputPath;
using dx::testing::PianoSong;
using dx::testing::Rms;
using dx::testing::Smf;
using dx::testing::Track;
using dx::testing::WriteFile;

class SoundMidi : public dx::testing::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    snd = rt::New<cKorva_Sound>();
    ASSERT_EQ(snd->INIT_SoundENGINE(Platform::CreateWindow(0, 0, 64, 48)), rt::True);
    Platform::ClearMessageBoxes();
  }
  void TearDown() override {
    snd = nullptr;
    SoundTest::TearDown();
  }
  std::string SongFile(const std::string& name, const std::vector<uint8_t>& bytes) { return WriteFile(name, bytes); }
  double LevelOver(int32_t ms) {
    Platform::ClearSoundOutput();
    Platform::AdvanceTime(ms);
    return Rms(Channel(Platform::SoundOutput(), 0));
  }

  rt::Ref<cKorva_Sound> snd;
};

TEST_F(SoundMidi, PlayingBeforeOpeningSaysSoAndStopAndPauseDoNothing) {
  EXPECT_EQ(snd->DMusic_PlayMidi(rt::True), rt::False);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text, "Please open a segment or MIDI file before playing");
  EXPECT_EQ(snd->Loop_it(), rt::True);  // set before the check
  EXPECT_EQ(snd->DMusic_StopMidi(), rt::False);
  EXPECT_EQ(snd->DMusic_PauseMidi(), rt::False);
  EXPECT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(FailureOf([&] { snd->Dmusic_Percentage_Done(); }), rt::errObjectNotSet);
}

TEST_F(SoundMidi, LengthIsMeasuredAtTheSongsFirstTempo) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    double seconds;
  };
  Track at120, at100, odd;
  at120.Note(0, 60, 96000).End(0);           // 125 quarters at 768, no tempo: 120
  at100.Tempo(0, 100).Note(0, 60, 480 * 100).End(0);  // 100 quarters at 100
  odd.TempoUs(0, 612345).Note(0, 60, 96 * 100).End(0);  // 100 quarters of 0.612345 s
  Track later;                                    // the length follows the first tempo only
  later.Tempo(0, 120).Tempo(96 * 4, 60).Note(0, 60, 96 * 8).End(0);
  const std::vector<Case> cases = {{"120.mid", Smf(0, 768, {at120}), 62.5},
                                   {"100.mid", Smf(1, 480, {at100}), 60.0},
                                   {"odd.mid", Smf(0, 96, {odd}), 61.23},
                                   {"later.mid", Smf(0, 96, {later}), 6.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(snd->DMusic_OpenMidi(SongFile(c.name, c.bytes)), rt::True) << c.name;
    EXPECT_DOUBLE_EQ(snd->Dmusic_LengthInSeconds(), c.seconds) << c.name;
  }
  EXPECT_TRUE(Platform::MessageBoxes().empty());
}

TEST_F(SoundMidi, OpenFailsQuietlyAndAFailureAfterTheLoadKeepsTheNewSong) {
  const std::string a = SongFile("first.mid", PianoSong(20, 120));  // 10 s
  ASSERT_EQ(snd->DMusic_OpenMidi(a), rt::True);
  EXPECT_EQ(snd->DMusic_OpenMidi(OutputPath("missing.mid")), rt::False);
  EXPECT_EQ(snd->DMusic_OpenMidi(SongFile("bad.mid", {'M', 'T', 'h', 'd'})), rt::False);
  // A name with no folder loads (here, from the current folder) and then fails on the missing
  // separator: the song is the new one, its measures are the old ones.
  SongFile("short.mid", PianoSong(2, 120));
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(OutputPath(""));
  const rt::Boolean opened = snd->DMusic_OpenMidi("short.mid");
  std::filesystem::current_path(here);
  EXPECT_EQ(opened, rt::False);
  EXPECT_TRUE(Platform::MessageBoxes().empty());
  EXPECT_DOUBLE_EQ(snd->Dmusic_LengthInSeconds(), 10.0);
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  Platform::AdvanceTime(1500);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 15);  // 1.5 s of the old 10 s length...
  Platform::AdvanceTime(1000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 25);  // ...while the one-second song has ended
  EXPECT_EQ(snd->Midi_IS_Playing(), rt::True);
}

TEST_F(SoundMidi, ProgressRisesWhilePausedAndResumesOneTickAfterThePause) {
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("fifty.mid", PianoSong(100, 120))), rt::True);  // 50 s
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  EXPECT_EQ(snd->Midi_IS_Playing(), rt::True);
  Platform::AdvanceTime(10000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 20);
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);  // pause
  Platform::AdvanceTime(5000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 30);  // the stopped state keeps its start time
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);  // resume, at the paused position + 1 tick
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 20);
  Platform::AdvanceTime(5000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 30);
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);  // a third call pauses again
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);   // and play resumes as well
  Platform::AdvanceTime(25000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 80);
  Platform::AdvanceTime(20000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 100);  // capped
  EXPECT_TRUE(Platform::MessageBoxes().empty());
}

TEST_F(SoundMidi, RepeatsKeepTheSongGoingAndAStopThenPauseRestartsFromTheStoredTimes) {
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("two.mid", PianoSong(4, 120))), rt::True);  // 2 s
  ASSERT_EQ(snd->DMusic_PlayMidi(rt::True), rt::True);
  EXPECT_EQ(snd->Loop_it(), rt::True);
  Platform::AdvanceTime(5000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 100);
  ASSERT_EQ(snd->DMusic_StopMidi(), rt::True);
  // Stop does not pause: the pause toggle finds nothing playing and resumes from the stale
  // times, the probe's music time of the open (0 here) and offset 0: one tick into the song.
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 0);
  Platform::AdvanceTime(1000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 50);
  // A toggle after the song ended on its own resumes once more from the stored times: twice
  // the 1.5 s already played lies past the 2 s song, and that error is shown.
  ASSERT_EQ(snd->DMusic_StopMidi(), rt::True);
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  Platform::AdvanceTime(1500);
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);  // pause
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);  // resume at 1.5 s
  Platform::AdvanceTime(1000);                    // the song ends after 0.5 s
  EXPECT_TRUE(Platform::MessageBoxes().empty());
  EXPECT_EQ(snd->DMusic_PauseMidi(), rt::False);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text.rfind("(" + std::to_string(dx::DMUS_E_OUT_OF_RANGE) + ") - ", 0), 0u);
}

TEST_F(SoundMidi, OpeningWhilePausedStartsTheNextPlayFromTheBeginning) {
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("a.mid", PianoSong(40, 120))), rt::True);  // 20 s
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  Platform::AdvanceTime(6000);
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("b.mid", PianoSong(40, 120))), rt::True);
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 0);
  Platform::AdvanceTime(2000);
  EXPECT_EQ(snd->Dmusic_Percentage_Done(), 10);
}

TEST_F(SoundMidi, VolumeIsAPercentOnTheMasterVolume) {
  EXPECT_EQ(snd->Dmusic_volume(), 71);  // master 0 dB
  struct Case {
    int16_t set, read;
  };
  for (Case c : {Case{150, 100}, Case{100, 100}, Case{50, 50}, Case{0, 0}, Case{-5, 0}, Case{71, 71}}) {
    snd->Dmusic_volume(c.set);
    EXPECT_EQ(snd->Dmusic_volume(), c.read) << c.set;
  }
}

TEST_F(SoundMidi, TheSongIsHeardNotWhilePausedAndAtTheChosenVolume) {
  if (!dx::testing::HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font";
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("heard.mid", PianoSong(40, 120))), rt::True);
  snd->Dmusic_volume(100);  // +12 dB
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  const double loud = LevelOver(3000);
  EXPECT_GT(loud, 0.01);
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);
  Platform::AdvanceTime(1500);
  EXPECT_LT(LevelOver(1000), 1e-4);
  snd->Dmusic_volume(50);  // -9 dB: 21 dB down
  ASSERT_EQ(snd->DMusic_PauseMidi(), rt::True);
  const double soft = LevelOver(3000);
  EXPECT_NEAR(soft / loud, std::pow(10.0, -2100 / 2000.0), 0.02);
  // Effects and music come out of one output.
  const std::string tone = dx::testing::ToneFile("with-music.wav", 1000, 22050, 0.5);
  ASSERT_EQ(snd->Load_Wav(tone), 1);
  snd->Play_BUF(1, rt::True);
  EXPECT_GT(LevelOver(500), 0.3);
}

TEST_F(SoundMidi, EngineFreeStopsTheSong) {
  if (!dx::testing::HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font";
  ASSERT_EQ(snd->DMusic_OpenMidi(SongFile("freed.mid", PianoSong(40, 120))), rt::True);
  ASSERT_EQ(snd->DMusic_PlayMidi(), rt::True);
  EXPECT_GT(LevelOver(1000), 0.005);
  snd->Engine_Free();
  Platform::AdvanceTime(1500);
  EXPECT_LT(LevelOver(1000), 1e-4);
  EXPECT_TRUE(Platform::MessageBoxes().empty());
}

}  // namespace
}  // namespace korva::testing
