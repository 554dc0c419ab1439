// Sound objects kept in thread-local data of another thread go at that thread's exit, also when
// their holder was made before the thread's platform: their release must not touch what has
// gone (the sanitizer build reports any such use).
#include <gtest/gtest.h>

#include <thread>

#include "platform/dx/music/MusicFixture.hpp"

namespace korva::dx::testing {
namespace {

struct HeldSound {
  rt::Ref<DirectSound> ds;
  rt::Ref<DirectSoundBuffer> playing;
  rt::Ref<DirectSound3DListener> listener;
  rt::Ref<DirectMusicPerformance> perf;
  rt::Ref<DirectMusicSegmentState> state;
};

TEST(SoundThreadExit, BuffersAndPerformancesHeldInThreadLocalDataGoAfterThePlatform) {
  Platform::Reset();
  const std::string tone = ToneFile("thread-tone.wav", 440, 22050, 0.2);
  const std::string song = WriteFile("thread-song.mid", PianoSong(8, 120));
  bool made = false;
  std::thread worker([&] {
    thread_local HeldSound held;  // made before anything of the platform
    auto dx7 = rt::New<DirectX7>();
    held.ds = dx7->DirectSoundCreate("");
    DSBUFFERDESC d;
    d.lFlags = 242;
    WAVEFORMATEX f;
    held.playing = held.ds->CreateSoundBufferFromFile(tone, d, f);
    held.playing->Play(DSBPLAY_LOOPING);
    DSBUFFERDESC p;
    p.lFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    held.listener = held.ds->CreateSoundBuffer(p, f)->GetDirectSound3DListener();
    held.perf = dx7->DirectMusicPerformanceCreate();
    held.perf->Init(nullptr, 0);
    held.state = held.perf->PlaySegment(dx7->DirectMusicLoaderCreate()->LoadSegment(song), 0, 0);
    Platform::AdvanceTime(200);
    made = !Platform::SoundOutput().empty();
  });
  worker.join();
  EXPECT_TRUE(made);
  EXPECT_TRUE(Platform::SoundOutput().empty());  // the worker's output was its own
}

}  // namespace
}  // namespace korva::dx::testing
