// cKorva_Sound's sound effects: the slot table, positions through the unit factor, volume, the
// failure modes the class keeps, and what the mixer makes of it all.
#include <gtest/gtest.h>

#include "engine/korva_DX7.hpp"
#include "platform/dx/sound/SoundFixture.hpp"

namespace korva::testing {
namespace {

using dx::Platform;
using dx::testing::Channel;
using dx::testing::FailureOf;
using dx::testing::Rms;
using dx::testing::OutputPath;
using dx::testing::ToneFile;

class SoundWav : public dx::testing::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    tone = ToneFile("class-tone.wav", 1000, 22050, 0.5);
    hwnd = Platform::CreateWindow(0, 0, 64, 48);
    snd = rt::New<cKorva_Sound>();
  }
  void TearDown() override {
    snd = nullptr;
    SoundTest::TearDown();
  }
  bool Init(const rt::Variant& unit = rt::Variant(int16_t(50))) { return snd->INIT_SoundENGINE(hwnd, unit) == rt::True; }

  std::string tone;
  win::HWND hwnd = 0;
  rt::Ref<cKorva_Sound> snd;
};

TEST_F(SoundWav, SlotsAreHandedOutInLoadOrderAndOnlyAfterASuccessfulInit) {
  EXPECT_EQ(snd->Load_Wav(tone), 0);
  EXPECT_EQ(snd->Total_SoundBUF(), 0);
  ASSERT_TRUE(Init());
  EXPECT_TRUE(snd->DsounD());
  EXPECT_TRUE(snd->DS_Listener());
  EXPECT_EQ(snd->DsounD()->CooperativeLevel(), dx::DSSCL_PRIORITY);
  EXPECT_EQ(snd->Load_Wav(tone), 1);
  EXPECT_EQ(snd->Load_Wav(tone, rt::True, 100, 0, -50), 2);
  EXPECT_EQ(snd->Load_Wav(tone), 3);
  EXPECT_EQ(snd->Total_SoundBUF(), 3);
  EXPECT_EQ(FailureOf([&] { snd->Get_BufferPosition(1); }), rt::errObjectNotSet);
  dx::D3DVECTOR p = snd->Get_BufferPosition(2);
  EXPECT_FLOAT_EQ(p.x, 100);
  EXPECT_FLOAT_EQ(p.z, -50);
  EXPECT_EQ(snd->IS_DSound3D(), rt::False);  // the class never sets it

  // A second set-up starts the count again; the next load fills slot 1 afresh.
  ASSERT_TRUE(Init());
  EXPECT_EQ(snd->Total_SoundBUF(), 0);
  EXPECT_EQ(snd->Load_Wav(tone, rt::True, 50, 50, 50), 1);
  EXPECT_EQ(FailureOf([&] { snd->Play_BUF(2); }), rt::errSubscript);  // the table shrank
  EXPECT_FLOAT_EQ(snd->Get_BufferPosition(1).y, 50);
}

TEST_F(SoundWav, PositionsGoThroughTheUnitFactor) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone, rt::True, 100, 0, -50), 1);
  // Heard from (2, 0, -1): at sqrt(5) listener units, outside the class's cone (-4 dB), on the right.
  snd->Play_BUF(1, rt::True);
  Platform::AdvanceTime(100);
  snd->Stop_BUF(1);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 1)), 0.5 / std::sqrt(2.0) / std::sqrt(5.0) * std::pow(10.0, -0.2),
              0.002);
  snd->Set_ListenerPosition({10, 20, 30});
  dx::D3DVECTOR l;
  snd->DS_Listener()->GetPosition(l);
  EXPECT_FLOAT_EQ(l.x, 0.2f);
  EXPECT_FLOAT_EQ(l.z, 0.6f);
  EXPECT_FLOAT_EQ(snd->Get_ListenerPosition().y, 20);

  auto fresh = rt::New<cKorva_Sound>();
  ASSERT_EQ(fresh->INIT_SoundENGINE(hwnd, 10), rt::True);  // a Long unit factor
  fresh->Set_ListenerPosition({10, 20, 30});
  fresh->DS_Listener()->GetPosition(l);
  EXPECT_FLOAT_EQ(l.x, 1);
  EXPECT_FLOAT_EQ(l.y, 2);
  EXPECT_FLOAT_EQ(l.z, 3);
  ASSERT_EQ(fresh->Load_Wav(tone, rt::True), 1);
  fresh->Set_BufferPosition(1, {-25, 5, 0});
  EXPECT_FLOAT_EQ(fresh->Get_BufferPosition(1).x, -25);

  // A unit factor of 0 divides by zero; text that is no number does not convert.
  auto zero = rt::New<cKorva_Sound>();
  ASSERT_EQ(zero->INIT_SoundENGINE(hwnd, 0), rt::True);
  EXPECT_EQ(FailureOf([&] { zero->Set_ListenerPosition({1, 1, 1}); }), rt::errDivByZero);
  EXPECT_EQ(FailureOf([&] { zero->Load_Wav(tone, rt::True, 1, 1, 1); }), rt::errDivByZero);
  EXPECT_EQ(zero->Total_SoundBUF(), 1);  // the count grew first
}

TEST_F(SoundWav, VolumeIsPercentOfTenThousandHundredthsOfADecibelWithoutAClamp) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone), 1);
  struct Case {
    float percent;
    int32_t volume;
  };
  // Played back, each setting is heard at its level.
  for (Case c : {Case{100, 0}, Case{50, -5000}, Case{25, -7500}, Case{0, -10000}, Case{99.995f, -1}}) {
    snd->Set_BufferVolume(1, c.percent);
    Platform::ClearSoundOutput();
    snd->Play_BUF(1, rt::True);
    Platform::AdvanceTime(100);
    snd->Stop_BUF(1);
    const double expected = c.volume == -10000 ? 0 : 0.5 / std::sqrt(2.0) * std::pow(10.0, c.volume / 2000.0);
    EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), expected, 0.003) << c.percent;
  }
  // Outside 0..100 the class passes DirectSound a volume it refuses.
  EXPECT_EQ(FailureOf([&] { snd->Set_BufferVolume(1, 101); }), dx::DSERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] { snd->Set_BufferVolume(1, -1); }), dx::DSERR_INVALIDPARAM);
}

TEST_F(SoundWav, PlayLoopsStopKeepsThePositionAndPlayResumes) {
  ASSERT_TRUE(Init());
  const std::string shortTone = ToneFile("class-short.wav", 1000, 22050, 0.1);
  ASSERT_EQ(snd->Load_Wav(shortTone), 1);
  EXPECT_TRUE(snd->Play_BUF(1, rt::True).IsEmpty());
  Platform::AdvanceTime(250);
  EXPECT_GT(Rms(Channel(Platform::SoundOutput(), 0, 0.2, 0.25)), 0.3);  // past the end: looping
  snd->Stop_BUF(1);
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(100);
  EXPECT_EQ(Rms(Channel(Platform::SoundOutput(), 0)), 0.0);
  // 50 ms of the 100 are left from the stop at 250: played once, then silence.
  snd->Play_BUF(1);
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(100);
  EXPECT_GT(Rms(Channel(Platform::SoundOutput(), 0, 0.0, 0.048)), 0.3);
  EXPECT_EQ(Rms(Channel(Platform::SoundOutput(), 0, 0.052, 0.1)), 0.0);
}

TEST_F(SoundWav, APlacedSoundIsHeardFromItsSide) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone, rt::True, 40, 0, 0), 1);   // right of the listener, 0.8 away
  ASSERT_EQ(snd->Load_Wav(tone, rt::True, -40, 0, 0), 2);  // left
  // The class's cone (inside 0, outside 100 degrees, -4 dB, facing +z) leaves a source beside
  // the listener 4 dB down.
  const double beside = 0.5 / std::sqrt(2.0) * std::pow(10.0, -400 / 2000.0);
  snd->Play_BUF(1, rt::True);
  Platform::AdvanceTime(100);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 1)), beside, 0.003);
  EXPECT_LT(Rms(Channel(Platform::SoundOutput(), 0)), 0.001);
  snd->Stop_BUF(1);
  snd->Play_BUF(2, rt::True);
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(100);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), beside, 0.003);
  EXPECT_LT(Rms(Channel(Platform::SoundOutput(), 1)), 0.001);
  // Farther away it is quieter: at 200 units (4 listener units) a quarter.
  const double near = Rms(Channel(Platform::SoundOutput(), 0));
  snd->Set_BufferPosition(2, {-200, 0, 0});
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(100);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), near / 4, 0.003);
}

TEST_F(SoundWav, TheEnginesFrameMovesTheClassesListenerOnceCommitted) {
  ASSERT_TRUE(Init());
  // At (0, 0, -100): behind the listener's default front, so heard in the middle.
  ASSERT_EQ(snd->Load_Wav(tone, rt::True, 0, 0, -100), 1);
  snd->Play_BUF(1, rt::True);
  Platform::AdvanceTime(50);
  auto before = Platform::SoundOutput();
  EXPECT_NEAR(Rms(Channel(before, 0)), Rms(Channel(before, 1)), 1e-4);
  // The engine turns the same listener to its camera's yaw 0 (front +x): -z is then right.
  auto engine = rt::New<korva_DX7>();
  engine->DS_Listener(snd->DS_Listener());
  engine->FLIPP();
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), Rms(Channel(before, 0)), 1e-4);  // deferred
  snd->DS_Listener()->CommitDeferredSettings();
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_GT(Rms(Channel(Platform::SoundOutput(), 1)), 10 * Rms(Channel(Platform::SoundOutput(), 0)));
}

TEST_F(SoundWav, FailuresReachTheHostAsTheyHappen) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone), 1);
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"slot 0", [&] { snd->Play_BUF(0); }, rt::errSubscript},
      {"a slot past the count", [&] { snd->Stop_BUF(2); }, rt::errSubscript},
      {"a slot that is no number", [&] { snd->Play_BUF("one"); }, rt::errTypeMismatch},
      {"a flat slot placed", [&] { snd->Set_BufferPosition(1, {1, 2, 3}); }, rt::errObjectNotSet},
      {"a missing file", [&] { snd->Load_Wav(OutputPath("no-such.wav")); }, dx::DSERR_FILEUNREADABLE},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.call), c.code) << c.what;
  // The failed load kept its slot, which holds no buffer.
  EXPECT_EQ(snd->Total_SoundBUF(), 2);
  EXPECT_EQ(FailureOf([&] { snd->Play_BUF(2); }), rt::errObjectNotSet);
  EXPECT_EQ(snd->Load_Wav(tone), 3);

  // Before any set-up the members that need DirectSound's objects fail.
  auto bare = rt::New<cKorva_Sound>();
  EXPECT_EQ(FailureOf([&] { bare->Set_ListenerPosition({1, 1, 1}); }), rt::errObjectNotSet);
  EXPECT_EQ(FailureOf([&] { bare->Play_BUF(1); }), rt::errSubscript);
}

TEST_F(SoundWav, EngineFreeReleasesTheBuffersAndDirectSoundButKeepsTheListener) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone), 1);
  ASSERT_EQ(snd->Load_Wav(tone, rt::True), 2);
  snd->Play_BUF(1, rt::True);
  snd->Engine_Free();
  EXPECT_FALSE(snd->DsounD());
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_EQ(dx::testing::Peak(Platform::SoundOutput()), 0.0);  // the dropped buffer stopped
  EXPECT_EQ(FailureOf([&] { snd->Play_BUF(1); }), rt::errObjectNotSet);
  snd->Set_ListenerPosition({50, 0, 0});  // the listener is still there
  EXPECT_FLOAT_EQ(snd->Get_ListenerPosition().x, 50);
  // Ready stays True: the next load grows the count and then fails on the missing DirectSound.
  EXPECT_EQ(FailureOf([&] { snd->Load_Wav(tone); }), rt::errObjectNotSet);
  EXPECT_EQ(snd->Total_SoundBUF(), 3);
  snd->Engine_Free();  // the slots are empty; nothing fails
  snd = nullptr;       // the terminate event runs it once more
}

TEST_F(SoundWav, TheTerminateEventNeverFailsWhateverTheCount) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(snd->Load_Wav(tone), 1);
  snd->Play_BUF(1, rt::True);
  snd->Total_SoundBUF(5);
  EXPECT_EQ(FailureOf([&] { snd->Engine_Free(); }), rt::errSubscript);  // as documented
  snd = nullptr;  // but the terminate event releases what there is, silently
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_TRUE(Platform::SoundOutput().empty());  // nothing of the output lives on
}

TEST_F(SoundWav, NoSoundDeviceIsReportedAndLeavesTheClassUnready) {
  Platform::SetNoSoundDevice(true);
  Platform::ClearMessageBoxes();
  EXPECT_EQ(snd->INIT_SoundENGINE(hwnd), rt::False);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text, "Unable to initialise; Either bad soundcard or bad drivers. Quiting");
  EXPECT_EQ(Platform::MessageBoxes()[0].style, 0);
  EXPECT_FALSE(snd->DS_Listener());
  EXPECT_EQ(snd->Load_Wav(tone), 0);
}

TEST_F(SoundWav, AFailedMusicSetUpStillReturnsTrueButNoWavLoads) {
  Platform::Faults().directMusicPerformanceCreate = dx::E_OUTOFMEMORY_;
  Platform::ClearMessageBoxes();
  EXPECT_EQ(snd->INIT_SoundENGINE(hwnd), rt::True);
  ASSERT_EQ(Platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(Platform::MessageBoxes()[0].text.rfind("(" + std::to_string(dx::E_OUTOFMEMORY_) + ") - ", 0), 0u);
  EXPECT_TRUE(snd->DsounD());
  EXPECT_EQ(snd->Load_Wav(tone), 0);
  EXPECT_EQ(snd->Total_SoundBUF(), 0);
}

}  // namespace
}  // namespace korva::testing
