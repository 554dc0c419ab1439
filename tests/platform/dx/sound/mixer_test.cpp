// The mixer's real samples: level, pan, pitch, looping, 3D placement and ownership.
#include <gtest/gtest.h>

#include "SoundFixture.hpp"
#include "platform/dx/sound/MixKernels.hpp"

#include <limits>

namespace korva::dx::testing {
namespace {

// These flags decide which setters a buffer accepts: a call whose control flag is absent fails
// with DSERR_CONTROLUNAVAIL. Tests of plain volume, pan and frequency use this set.
constexpr int32_t kFlat = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
constexpr int32_t k3D = kFlat | DSBCAPS_CTRL3D;

// Each test starts with a DirectSound object, its primary buffer and the listener taken from that
// buffer. Tests load secondary buffers with Load, play them with Hear and judge the samples that
// come back, so time passes only as far as they advance it.
class MixerTest : public SoundTest {
 protected:
  void SetUp() override {
    // The base class resets the platform, so it has to run before the first sound object is made.
    SoundTest::SetUp();
    ds = rt::New<DirectX7>()->DirectSoundCreate("");
    DSBUFFERDESC d;
    // The listener has to come from a primary buffer; asking a secondary one for it fails with
    // DSERR_INVALIDCALL.
    d.lFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    WAVEFORMATEX f;
    primary = ds->CreateSoundBuffer(d, f);
    listener = primary->GetDirectSound3DListener();
  }
  // A failure to read or parse the file is left to reach the caller, and the argument test relies
  // on that for its two bad files.
  rt::Ref<DirectSoundBuffer> Load(const std::string& path, int32_t flags) {
    DSBUFFERDESC d;
    d.lFlags = flags;
    WAVEFORMATEX f;
    return ds->CreateSoundBufferFromFile(path, d, f);
  }
  // Plays the buffer for `ms` from a cleared output and returns what was mixed.
  std::vector<float> Hear(const rt::Ref<DirectSoundBuffer>& b, int32_t ms, int32_t flags = 0) {
    // Play goes on from the current cursor and Stop keeps it, so consecutive calls hear
    // consecutive parts of the sound. A test that needs the same part again, or more than is left,
    // must set the position to 0 first. The result is interleaved stereo at 48 kHz: 100 ms give
    // 4800 frames, or 9600 floats.
    Platform::ClearSoundOutput();
    b->Play(flags);
    Platform::AdvanceTime(ms);
    b->Stop();
    return Platform::SoundOutput();
  }
  // Left and right level of a steady 3D tone placed at p (listener units).
  std::pair<double, double> Levels3D(const rt::Ref<DirectSoundBuffer>& b, D3DVECTOR p) {
    // Needs a buffer made with DSBCAPS_CTRL3D. The position stays set afterwards, as do all other
    // 3D settings of the buffer and the listener.
    b->GetDirectSound3DBuffer()->SetPosition(p.x, p.y, p.z, DS3D_IMMEDIATE);
    // Looping lets a test call this more often than the file is long. With the 1000 Hz, 0.5 s
    // tone, the loop holds 500 whole periods and 100 ms holds 100 of them, so neither the seam nor
    // the starting phase changes the level.
    auto out = Hear(b, 100, DSBPLAY_LOOPING);
    return {Rms(Channel(out, 0)), Rms(Channel(out, 1))};
  }

  // The fixture still holds these references while TearDown resets the platform; they are released
  // when the fixture object is destroyed.
  rt::Ref<DirectSound> ds;
  rt::Ref<DirectSoundBuffer> primary;
  rt::Ref<DirectSound3DListener> listener;
};

// The root mean square of a sine is its amplitude over the square root of 2, here about 0.35355.
// Levels are compared with this or divided by it to get a gain.
const double kToneRms = 0.5 / std::sqrt(2.0);  // a sine of amplitude 0.5

TEST_F(MixerTest, VolumeInHundredthsOfDecibelsScalesBothChannels) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), kFlat);
  for (int32_t v : {0, -600, -2000, -6000, -10000}) {
    tone->SetVolume(v);
    // Without the rewind, the third 200 ms play would reach the end of the 0.5 s file and its
    // level would drop.
    tone->SetCurrentPosition(0);
    auto out = Hear(tone, 200);
    // Volume is in hundredths of a decibel, so the gain is 10^(v / 2000): -600 gives 0.50119 and
    // -2000 gives 0.1. The lowest value, -10000, is expected to be silence and not 10^-5.
    const double expected = v == -10000 ? 0.0 : kToneRms * std::pow(10.0, v / 2000.0);
    EXPECT_NEAR(Rms(Channel(out, 0)), expected, 0.002 * kToneRms + 1e-6) << v;
    EXPECT_NEAR(Rms(Channel(out, 1)), expected, 0.002 * kToneRms + 1e-6) << v;
  }
  // The ratio between 0 and -6 dB, from the samples themselves.
  tone->SetVolume(0);
  tone->SetCurrentPosition(0);
  const double full = Rms(Channel(Hear(tone, 200), 0));
  tone->SetVolume(-600);
  tone->SetCurrentPosition(0);
  EXPECT_NEAR(Rms(Channel(Hear(tone, 200), 0)) / full, 0.50119, 0.001);
}

TEST_F(MixerTest, PanTakesLevelFromTheFarChannelOnly) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), kFlat);
  struct Case {
    int32_t pan;
    double left, right;
  };
  // Pan uses the same scale as volume, on one side only: 1000 leaves the right alone and takes 10
  // dB from the left, 10^(-1000 / 2000) = 0.31623. Both extremes mute the far channel.
  for (Case c : {Case{0, 1, 1}, Case{1000, 0.31623, 1}, Case{-2000, 1, 0.1}, Case{10000, 0, 1}, Case{-10000, 1, 0}}) {
    tone->SetPan(c.pan);
    // The cases play on without a rewind; five times 100 ms just fits in the 0.5 s file.
    auto out = Hear(tone, 100);
    EXPECT_NEAR(Rms(Channel(out, 0)) / kToneRms, c.left, 0.003) << c.pan;
    EXPECT_NEAR(Rms(Channel(out, 1)) / kToneRms, c.right, 0.003) << c.pan;
  }
}

TEST_F(MixerTest, ResamplingKeepsThePitchAndFrequencyChangesIt) {
  for (int rate : {11025, 22050, 44100, 48000}) {
    auto tone = Load(ToneFile("tone-" + std::to_string(rate) + ".wav", 1000, rate, 0.5), kFlat);
    auto out = Hear(tone, 400);
    // The window leaves out 10 ms at each end of the 400 ms, so the start and stop of the sound
    // don't disturb the measure.
    EXPECT_NEAR(MeasuredFrequency(Channel(out, 0, 0.01, 0.39)), 1000.0, 0.5) << rate;
    EXPECT_NEAR(Rms(Channel(out, 0, 0.01, 0.39)), kToneRms, 0.01) << rate;
    // A buffer starts at the rate of its file, so it plays at its natural pitch until SetFrequency
    // is called.
    EXPECT_EQ(tone->GetFrequency(), rate);
    // The integer division rounds 11025 / 2 down to 5512, which gives 499.95 Hz, still within the
    // tolerance of 0.5.
    tone->SetFrequency(rate / 2);  // half speed, an octave down
    // 400 ms at half speed use 200 ms of the source, but only 100 ms are left after the first
    // play.
    tone->SetCurrentPosition(0);
    out = Hear(tone, 400);
    EXPECT_NEAR(MeasuredFrequency(Channel(out, 0, 0.01, 0.39)), 500.0, 0.5) << rate;
  }
}

TEST_F(MixerTest, APlayToTheEndStopsAndRewindsALoopWrapsAStopKeepsThePosition) {
  // 100 ms of a tone at 22050 Hz.
  auto tone = Load(ToneFile("short.wav", 1000, 22050, 0.1), kFlat);
  auto out = Hear(tone, 250);
  EXPECT_GT(Rms(Channel(out, 0, 0.0, 0.095)), 0.3);
  // Exact silence is expected after the end; the window starts 1 ms late to stay clear of the last
  // frame.
  EXPECT_EQ(Rms(Channel(out, 0, 0.101, 0.25)), 0.0);
  EXPECT_EQ(tone->GetStatus(), 0);
  DSCURSORS c;
  tone->GetCurrentPosition(c);
  EXPECT_EQ(c.lPlay, 0);

  Platform::ClearSoundOutput();
  tone->Play(DSBPLAY_LOOPING);
  EXPECT_EQ(tone->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  Platform::AdvanceTime(350);
  EXPECT_GT(Rms(Channel(Platform::SoundOutput(), 0, 0.0, 0.35)), 0.3);
  EXPECT_GT(Rms(Channel(Platform::SoundOutput(), 0, 0.3, 0.35)), 0.3);  // past three ends

  // Stop at 350 ms = 3.5 loops: the play cursor is half-way (1102 or 1103 frames of 2 bytes).
  tone->Stop();
  tone->GetCurrentPosition(c);
  EXPECT_NEAR(c.lPlay, 2 * 1102.5, 2.0);
  // Time that passes while the buffer is stopped must produce silence and must not move the
  // cursor, since the play below is checked against the position read above.
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_EQ(Peak(Platform::SoundOutput()), 0.0);
  // Playing again goes on from there: the next sample lies between the source frames at the
  // cursor, and the wave runs on from them.
  WavSound src = ReadWavFile(OutputPath("short.wav"));
  // The cursor counts bytes, and a frame of this mono 16-bit file has two.
  const int32_t frame = c.lPlay / 2;
  tone->Play(0);
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(10);
  // A linear blend can't leave the range of its two neighbours, so the test needs no knowledge of
  // the cursor's fraction, which the byte position doesn't show.
  const float first = Platform::SoundOutput()[0];
  EXPECT_GE(first, std::min(src.samples[frame], src.samples[frame + 1]) - 1e-6f);
  EXPECT_LE(first, std::max(src.samples[frame], src.samples[frame + 1]) + 1e-6f);
  const float later = Platform::SoundOutput()[2 * 480];  // 10 ms on = 220.5 source frames
  EXPECT_GE(later, std::min(src.samples[frame + 220], src.samples[frame + 221]) - 1e-6f);
  EXPECT_LE(later, std::max(src.samples[frame + 220], src.samples[frame + 222]) + 1e-6f);
}

TEST_F(MixerTest, DistanceAttenuatesBetweenTheMinimumAndMaximumDistanceWithTheRolloff) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), k3D);
  auto b3 = tone->GetDirectSound3DBuffer();
  struct Case {
    float distance, minD, maxD, rolloff;
    double gain;
  };
  // The expected gains follow min / (min + rolloff * (d - min)), with the distance d first held
  // between the minimum and the maximum. Distance 2, minimum 1 and rolloff 2 give 1 / (1 + 2) =
  // 1/3; distance 8 with maximum 2 counts as 2 and gives 0.5; distance 0.5 counts as 1 and gives
  // full level.
  for (Case c : {Case{0.5f, 1, 1e9f, 1, 1.0}, Case{2, 1, 1e9f, 1, 0.5}, Case{4, 1, 1e9f, 1, 0.25},
                 Case{4, 2, 1e9f, 1, 0.5}, Case{2, 1, 1e9f, 2, 1.0 / 3}, Case{8, 1, 2, 1, 0.5}, Case{8, 1, 1e9f, 0, 1.0}}) {
    // The settings last from one case to the next, so every case sets all three.
    b3->SetMinDistance(c.minD, DS3D_IMMEDIATE);
    b3->SetMaxDistance(c.maxD, DS3D_IMMEDIATE);
    listener->SetRolloffFactor(c.rolloff, DS3D_IMMEDIATE);
    auto [l, r] = Levels3D(tone, {0, 0, c.distance});  // straight ahead: both channels alike
    EXPECT_NEAR(l / kToneRms, c.gain, 0.003) << c.distance << " " << c.minD << " " << c.maxD << " " << c.rolloff;
    EXPECT_NEAR(r, l, 1e-6);
  }
}

TEST_F(MixerTest, ASourceToTheListenersRightIsLouderOnTheRight) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), k3D);
  // At 0.8 the source is nearer than the minimum distance, so the right ear gets the full level
  // and only the direction matters.
  auto [l1, r1] = Levels3D(tone, {0.8f, 0, 0});
  EXPECT_NEAR(r1, kToneRms, 0.003);
  EXPECT_LT(l1, 0.001);
  auto [l2, r2] = Levels3D(tone, {-0.8f, 0, 0.8f});  // ahead and to the left
  EXPECT_GT(l2, 3 * r2);
  EXPECT_GT(r2, 0.01);
  // Turning the listener to face +x puts a source at -z on its right. The front the engine
  // hands ((cos yaw, sin yaw, sin yaw) with the top straight up) keeps its heading.
  listener->SetOrientation(1, 0, 0, 0, 1, 0, DS3D_IMMEDIATE);
  // The axes are left-handed, so the listener's right is top x front: (0, 1, 0) x (1, 0, 0) = (0,
  // 0, -1).
  auto [l3, r3] = Levels3D(tone, {0, 0, -0.8f});
  EXPECT_GT(r3, 0.3);
  EXPECT_LT(l3, 0.001);
  const double yaw = 30 * kPi / 180;
  // The upward part of the front must not count: top x front is (sin yaw, 0, -cos yaw) whatever
  // the y value, and that is at right angles to the source placed below.
  listener->SetOrientation(float(std::cos(yaw)), float(std::sin(yaw)), float(std::sin(yaw)), 0, 1, 0, DS3D_IMMEDIATE);
  // Straight ahead on that heading: centred.
  auto [l4, r4] = Levels3D(tone, {float(0.8 * std::cos(yaw)), 0, float(0.8 * std::sin(yaw))});
  EXPECT_NEAR(l4, r4, 1e-4);
  // Listener moved next to the source: the placement is relative to it.
  listener->SetOrientation(0, 0, 1, 0, 1, 0, DS3D_IMMEDIATE);
  listener->SetPosition(10, 0, 0, DS3D_IMMEDIATE);
  // x = 9.5 is far to the right of the origin but half a unit to the left of the listener at x =
  // 10.
  auto [l5, r5] = Levels3D(tone, {9.5f, 0, 0});
  EXPECT_GT(l5, 0.3);
  EXPECT_LT(r5, 0.001);
}

TEST_F(MixerTest, DeferredSettingsWaitForTheListenersCommit) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), k3D);
  auto b3 = tone->GetDirectSound3DBuffer();
  b3->SetPosition(0.8f, 0, 0, DS3D_IMMEDIATE);
  // The two calls put the source on opposite sides, so the louder channel tells which position the
  // mixer uses.
  b3->SetPosition(-0.8f, 0, 0, DS3D_DEFERRED);
  listener->SetPosition(0, 0, 0, DS3D_DEFERRED);
  D3DVECTOR p;
  b3->GetPosition(p);
  EXPECT_EQ(p.x, -0.8f);  // the getter answers the last value set
  auto out = Hear(tone, 50, DSBPLAY_LOOPING);
  EXPECT_GT(Rms(Channel(out, 1)), 0.3);  // still on the right
  listener->CommitDeferredSettings();
  out = Hear(tone, 50, DSBPLAY_LOOPING);
  EXPECT_GT(Rms(Channel(out, 0)), 0.3);
  EXPECT_LT(Rms(Channel(out, 1)), 0.001);
  // A deferred listener turn, as the engine's frame makes it, takes effect at commit only.
  listener->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_DEFERRED);
  // The source is at x = -0.8. Facing -z makes -x the listener's right, so the sound changes sides
  // once the turn is committed, and until then the right stays silent.
  EXPECT_LT(Rms(Channel(Hear(tone, 50, DSBPLAY_LOOPING), 1)), 0.001);
  listener->CommitDeferredSettings();
  EXPECT_GT(Rms(Channel(Hear(tone, 50, DSBPLAY_LOOPING), 1)), 0.3);
}

TEST_F(MixerTest, TheConeQuietensASourceThatFacesAway) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), k3D);
  auto b3 = tone->GetDirectSound3DBuffer();
  // The angles are full widths, so the volume changes from 0 to 50 degrees off the cone's axis.
  b3->SetConeAngles(0, 100, DS3D_IMMEDIATE);
  b3->SetConeOutsideVolume(-400, DS3D_IMMEDIATE);
  b3->SetConeOrientation(0, 0, -1, DS3D_IMMEDIATE);  // towards the listener
  const double facing = Levels3D(tone, {0, 0, 2}).first;
  // The 0.5 comes from the distance of 2 alone. The checks below divide by this level, which
  // leaves just the effect of the cone.
  EXPECT_NEAR(facing / kToneRms, 0.5, 0.003);
  b3->SetConeOrientation(0, 0, 1, DS3D_IMMEDIATE);  // away
  EXPECT_NEAR(Levels3D(tone, {0, 0, 2}).first / facing, std::pow(10.0, -400 / 2000.0), 0.003);
  // Half-way across the transition (25 degrees of the 50): -2 dB.
  b3->SetConeOrientation(float(std::sin(25 * kPi / 180)), 0, float(-std::cos(25 * kPi / 180)), DS3D_IMMEDIATE);
  EXPECT_NEAR(Levels3D(tone, {0, 0, 2}).first / facing, std::pow(10.0, -200 / 2000.0), 0.003);
  // 10 degrees is exactly half of the inside angle of 20, and the edge still counts as inside.
  EXPECT_NEAR(ConeGain(10, 20, 60, -1000), 1.0, 1e-6);
  EXPECT_NEAR(ConeGain(30, 0, 360, -1000), std::pow(10.0, -1000 * (30.0 / 180) / 2000.0), 1e-3);
}

TEST_F(MixerTest, AStereoFileInA3DBufferIsHeardFromOnePoint) {
  // Left channel only: mixed down, the 3D source carries half of it to both ears.
  auto stereo = Load(WriteFile("left-only.wav", WavBytes(Tone(1000, 44100, 0.3, 2, 0.5f, 0.0f), 2, 44100, 16)), k3D);
  WAVEFORMATEX f;
  stereo->GetFormat(f);
  // Mixing down for 3D doesn't change the format the buffer reports.
  EXPECT_EQ(f.nChannels, 2);
  auto [l, r] = Levels3D(stereo, {0, 0, 0.5f});
  // The mixdown averages the channels: (0.5 + 0) / 2 is an amplitude of 0.25, half the usual
  // level.
  EXPECT_NEAR(l, kToneRms / 2, 0.003);
  EXPECT_NEAR(r, l, 1e-6);
  // Flat, the channels stay apart.
  auto flat = Load(OutputPath("left-only.wav"), kFlat);
  auto out = Hear(flat, 100);
  EXPECT_NEAR(Rms(Channel(out, 0)), kToneRms, 0.003);
  EXPECT_EQ(Rms(Channel(out, 1)), 0.0);
}

TEST_F(MixerTest, DroppingABufferStopsItAndObjectsOutliveTheirDirectSound) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), k3D);
  // This opens the file that the line above has just written.
  auto other = Load(OutputPath("tone1k.wav"), kFlat);
  tone->Play(DSBPLAY_LOOPING);
  other->Play(DSBPLAY_LOOPING);
  // The buffers and the listener must go on working without the object that made them and without
  // the primary buffer.
  ds = nullptr;
  primary = nullptr;
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  // Both sounds started with no time between them, so they are in phase and their levels add up to
  // twice that of one.
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), 2 * kToneRms, 0.01);  // both, on
  listener->SetPosition(0, 0, -0.5f, DS3D_IMMEDIATE);  // the listener keeps working
  // Releasing the last reference silences the buffer without a call to Stop.
  other = nullptr;
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  EXPECT_NEAR(Rms(Channel(Platform::SoundOutput(), 0)), kToneRms, 0.003);
  tone = nullptr;
  // Nothing of the sound output lives any more: time passes without output.
  listener = nullptr;
  Platform::ClearSoundOutput();
  Platform::AdvanceTime(50);
  // Empty is more than silent: with no sound object left, no frames are produced at all.
  EXPECT_TRUE(Platform::SoundOutput().empty());
}

TEST_F(MixerTest, TheOutputIsWrittenAsAWavFile) {
  auto tone = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), kFlat);
  // Panning to one side makes the channels differ, so a swap of left and right in the file would
  // show.
  tone->SetPan(10000);
  Hear(tone, 120);
  const std::string path = OutputPath("track.wav");
  ASSERT_TRUE(Platform::WriteSoundWAV(path));
  WavSound w = ReadWavFile(path);
  EXPECT_EQ(w.format.nChannels, 2);
  EXPECT_EQ(w.format.lSamplesPerSec, 48000);
  EXPECT_EQ(w.frames, 120 * 48);
  EXPECT_NEAR(Rms(Channel(w.samples, 1)), kToneRms, 0.003);
  EXPECT_EQ(Peak(Channel(w.samples, 0)), 0.0);
}

TEST_F(MixerTest, ControlsAndArgumentsAreChecked) {
  // This buffer has none of the control flags, while the other has them all, so its failures come
  // from the arguments or from the kind of buffer.
  auto flat = Load(ToneFile("tone1k.wav", 1000, 48000, 0.5), DSBCAPS_STATIC);
  auto full = Load(OutputPath("tone1k.wav"), k3D);
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  // The calls run only in the loop below, and each is expected to fail. BufferBytes() is the first
  // position past the end, so the last valid one is a byte less. The 0 passed as the last argument
  // of the 3D setters is DS3D_IMMEDIATE, which leaves the other arguments as the reason for the
  // failure.
  const std::vector<Case> cases = {
      {"volume without its control", [&] { flat->SetVolume(0); }, DSERR_CONTROLUNAVAIL},
      {"pan without its control", [&] { flat->SetPan(0); }, DSERR_CONTROLUNAVAIL},
      {"frequency without its control", [&] { flat->SetFrequency(22050); }, DSERR_CONTROLUNAVAIL},
      {"3D without its control", [&] { flat->GetDirectSound3DBuffer(); }, DSERR_CONTROLUNAVAIL},
      {"volume above 0", [&] { full->SetVolume(1); }, DSERR_INVALIDPARAM},
      {"volume below -10000", [&] { full->SetVolume(-10001); }, DSERR_INVALIDPARAM},
      {"pan beyond the right", [&] { full->SetPan(10001); }, DSERR_INVALIDPARAM},
      {"frequency below 100", [&] { full->SetFrequency(99); }, DSERR_INVALIDPARAM},
      {"frequency above 100000", [&] { full->SetFrequency(100001); }, DSERR_INVALIDPARAM},
      {"position past the end", [&] { full->SetCurrentPosition(full->BufferBytes()); }, DSERR_INVALIDPARAM},
      {"unknown play flag", [&] { full->Play(2); }, DSERR_INVALIDPARAM},
      {"listener from a secondary", [&] { full->GetDirectSound3DListener(); }, DSERR_INVALIDCALL},
      {"cone inside above outside", [&] { full->GetDirectSound3DBuffer()->SetConeAngles(200, 100, 0); },
       DSERR_INVALIDPARAM},
      {"cone above 360", [&] { full->GetDirectSound3DBuffer()->SetConeAngles(0, 361, 0); }, DSERR_INVALIDPARAM},
      {"minimum distance 0", [&] { full->GetDirectSound3DBuffer()->SetMinDistance(0, 0); }, DSERR_INVALIDPARAM},
      {"apply flag 2", [&] { full->GetDirectSound3DBuffer()->SetPosition(0, 0, 0, 2); }, DSERR_INVALIDPARAM},
      {"rolloff above 10", [&] { listener->SetRolloffFactor(11, 0); }, DSERR_INVALIDPARAM},
      {"a file that is not there", [&] { Load(OutputPath("none.wav"), kFlat); }, DSERR_FILEUNREADABLE},
      {"a file that is not a WAV", [&] { Load(WriteFile("text.wav", {'h', 'i'}), kFlat); }, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.call), c.code) << c.what;
  // The primary buffer is one, with one listener.
  DSBUFFERDESC d;
  d.lFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  WAVEFORMATEX f;
  // Asking for a primary buffer again gives the same object, not a second one.
  EXPECT_EQ(ds->CreateSoundBuffer(d, f), primary);
  EXPECT_EQ(primary->GetDirectSound3DListener(), listener);
}

TEST_F(MixerTest, TheNoSoundDeviceSwitchMakesCreationFail) {
  Platform::SetNoSoundDevice(true);
  EXPECT_EQ(FailureOf([] { rt::New<DirectX7>()->DirectSoundCreate(""); }), DSERR_NODRIVER);
  Platform::SetNoSoundDevice(false);
  // FailureOf gives 0 when the call succeeds, so this also shows that the switch can be turned off
  // again.
  EXPECT_EQ(FailureOf([] { rt::New<DirectX7>()->DirectSoundCreate(""); }), 0);
  EXPECT_EQ(FailureOf([] { rt::New<DirectX7>()->DirectSoundCreate("{nonsense}"); }), DSERR_NODRIVER);
}

}  // namespace
}  // namespace korva::dx::testing

namespace korva::dx::testing {
namespace {

TEST(MixKernels, TheAvx2FormGivesTheBaselinesSamples) {
  std::vector<float> src(4096);
  uint32_t r = 12345;
  for (float& v : src) {
    // The unsigned product wraps modulo 2^32, which gives the same noise on every run. The top 24
    // bits fit a float exactly, so the samples lie from -0.5 to just below 0.5.
    r = r * 1664525u + 1013904223u;
    v = static_cast<float>(r >> 8) / float(1 << 24) - 0.5f;
  }
  // The steps are source frames per output frame: 11025, 22050 and 44100 over 48000, then 1, then
  // 100000 over 48000, the highest frequency a buffer accepts.
  for (int32_t channels : {1, 2})
    for (float step : {0.229688f, 0.459375f, 0.91875f, 1.0f, 2.08333f}) {
      // The bound keeps reads within the 2048 stereo frames of the source. 509 is 8 * 63 + 5, so
      // code that takes eight floats at a time also has a remainder to deal with.
      const int32_t count = std::min<int32_t>(509, static_cast<int32_t>((2048 - 2) / step) - 1);
      // The kernels add to what the output already holds; starting from 0.25 instead of 0 would
      // expose one that overwrites it.
      std::vector<float> a(2 * count, 0.25f), b(2 * count, 0.25f);
      MixRunBaseline(channels)(src.data(), 0.37f, step, a.data(), count, 0.8f, -0.3f);
      MixRunKernel(channels)(src.data(), 0.37f, step, b.data(), count, 0.8f, -0.3f);
      // The comparison has no tolerance, so both forms must round alike at every step.
      ASSERT_EQ(a, b) << channels << " channels, step " << step;
    }
  for (int32_t channels : {1, 2}) {
    std::vector<float> a(2 * 301, 0.25f), b(2 * 301, 0.25f);
    MixStreamBaseline(channels)(src.data(), a.data(), 301, 0.8f, -0.3f);
    MixStreamKernel(channels)(src.data(), b.data(), 301, 0.8f, -0.3f);
    ASSERT_EQ(a, b) << channels << " channels at the output rate";
    // Index 2 is the left sample of the second frame, and src[channels] is the first channel of
    // the second source frame, for mono and stereo alike.
    EXPECT_EQ(a[2], 0.25f + src[channels] * 0.8f);
  }
}

}  // namespace
}  // namespace korva::dx::testing

namespace korva::dx::testing {
namespace {

TEST(Placement, ModesAndDegenerateFramesAsTheListenerHearsThem) {
  ListenerFrame l;
  l.position = {10, 0, 0};
  Sound3DParams s;
  s.position = {0.5f, 0, 0};  // head-relative: half a unit to the right, whatever the listener
  struct Case {
    const char* what;
    int32_t mode;
    D3DVECTOR front, top;
    float left, right;
  };
  // In normal mode the source at 0.5 is 9.5 to the left of the listener at 10, so the left gain is
  // 1 / 9.5 = 0.105. The last two rows have frames from which no right-hand direction can be
  // computed, and they expect the same result as a listener facing +z.
  const Case cases[] = {
      {"normal: far to the left of the listener", DS3DMODE_NORMAL, {0, 0, 1}, {0, 1, 0}, 0.105f, 0.0f},
      {"head-relative: on the right", DS3DMODE_HEADRELATIVE, {0, 0, 1}, {0, 1, 0}, 0.0f, 1.0f},
      {"disabled: no placement", DS3DMODE_DISABLE, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f},
      {"front along the top falls back to +z", DS3DMODE_NORMAL, {0, 1, 0}, {0, 1, 0}, 0.105f, 0.0f},
      {"zero front and top fall back too", DS3DMODE_NORMAL, {0, 0, 0}, {0, 0, 0}, 0.105f, 0.0f},
  };
  for (const Case& c : cases) {
    s.mode = c.mode;
    l.front = c.front;
    l.top = c.top;
    const StereoGain g = Place(l, s);
    EXPECT_NEAR(g.left, c.left, 1e-3) << c.what;
    EXPECT_NEAR(g.right, c.right, 1e-3) << c.what;
  }
  // A source on the listener is centred at full level; an infinite one is silent.
  s.mode = DS3DMODE_NORMAL;
  // With no offset there is no direction to normalise, so this case must not divide by the zero
  // distance.
  s.position = l.position;
  EXPECT_NEAR(Place(l, s).left, 1.0f, 1e-6);
  EXPECT_NEAR(Place(l, s).right, 1.0f, 1e-6);
  s.position = {std::numeric_limits<float>::infinity(), 0, 0};
  // NaN compares unequal to 0, so this also rules out an infinite distance turning into NaN in the
  // gain.
  EXPECT_EQ(Place(l, s).left, 0.0f);
}

}  // namespace
}  // namespace korva::dx::testing
