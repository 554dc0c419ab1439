// Bad input at cKorva_Sound's interface: members before INIT_SoundENGINE and after
// Engine_Free, slot numbers out of the table, text for numbers, NaN and infinite positions and
// volumes, a unit factor of 0. Each ends in the documented error or returns without harm.
#include <gtest/gtest.h>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/sound/SoundFixture.hpp"
#include "sound/cKorva_Sound.hpp"
#include "support/BadInput.hpp"

namespace korva::testing {
namespace {

using dx::D3DVECTOR;
using dx::Platform;
using rt::Variant;
using test::kInf;
using test::kNaN;
using test::kNoError;

// Drives four instances of the sound class through one ordered table of calls, each instance
// standing for one state: without a usable set-up, set up, set up with a zero divisor, and
// released. RunBadInput makes the calls one after another, catches the runtime error a call raises
// and compares its number with the row's. An error does not undo what the call had already
// changed, so later rows build on what earlier ones left behind, slot numbers above all. Rows can
// therefore not be reordered freely.
class BadInput : public dx::testing::SoundTest {};

// One test holds the whole table because the rows share their objects. Among the numbers, 9 is a
// slot outside the table, 91 an object that is not there, 13 text that does not convert and 11 a
// division by zero; 6 answers values that are NaN, infinite or too large.
TEST_F(BadInput, cKorva_Sound) {
  // A valid WAV, so a failing load that uses it fails for its other arguments or the object's
  // state. It also serves as the file that is no MIDI song.
  const std::string tone = dx::testing::ToneFile("bad-input-tone.wav", 440, 22050, 0.2);
  // A real window, in contrast to the row that passes 0.
  const win::HWND hwnd = Platform::CreateWindow(0, 0, 64, 48);
  // Its INIT_SoundENGINE row comes after its other rows, which need an empty slot table (9) and no
  // listener (91).
  auto fresh = rt::New<cKorva_Sound>();
  // Set up three times, and each set-up restarts the slot count. The last uses the default factor
  // of 50, so 3e38 becomes 6e36, still a finite float, and passes.
  auto snd = rt::New<cKorva_Sound>();
  // Kept apart from snd so that its factor of 0 cannot disturb the slot rows.
  auto zero = rt::New<cKorva_Sound>();
  // Freeing empties the slots but keeps the table, so slot 1 raises 91 here and 9 on fresh.
  auto freed = rt::New<cKorva_Sound>();
  // Finite on purpose: an error at this position comes from the unit factor or a missing listener.
  const D3DVECTOR at{1, 2, 3};
  // Captured by reference and filled while the table runs. After the last set-up the missing file
  // takes slot 1, the four-byte file 2 and the NaN position 3, so the good load gets 4. Another
  // load row before it would shift that number.
  int16_t good = 0;
  // The lambdas capture by reference, which holds because RunBadInput calls them before it
  // returns. A failed EXPECT inside a row is recorded and the remaining rows still run.
  test::RunBadInput("cKorva_Sound", {
      // Before INIT_SoundENGINE.
      {"Load_Wav", "before INIT_SoundENGINE", kNoError, [&] { EXPECT_EQ(fresh->Load_Wav(tone), 0); }},
      {"Play_BUF", "1 before INIT_SoundENGINE", 9, [&] { fresh->Play_BUF(int16_t(1)); }},
      {"Stop_BUF", "1 before INIT_SoundENGINE", 9, [&] { fresh->Stop_BUF(int16_t(1)); }},
      {"Set_ListenerPosition", "before INIT_SoundENGINE", 91, [&] { fresh->Set_ListenerPosition(at); }},
      {"Get_ListenerPosition", "before INIT_SoundENGINE", 91, [&] { fresh->Get_ListenerPosition(); }},
      {"Set_BufferVolume", "1 before INIT_SoundENGINE", 9, [&] { fresh->Set_BufferVolume(int16_t(1), 50); }},
      {"Engine_Free", "before INIT_SoundENGINE", kNoError, [&] { fresh->Engine_Free(); }},
      {"DMusic_PlayMidi", "before DMusic_OpenMidi", kNoError, [&] { EXPECT_EQ(fresh->DMusic_PlayMidi(), rt::False); }},
      {"Dmusic_Percentage_Done", "before DMusic_OpenMidi", 91, [&] { fresh->Dmusic_Percentage_Done(); }},
      {"Dmusic_LengthInSeconds", "before DMusic_OpenMidi", kNoError, [&] { fresh->Dmusic_LengthInSeconds(); }},
      {"Dmusic_volume", "-32768 before DMusic_OpenMidi", 91, [&] { fresh->Dmusic_volume(-32768); }},
      {"INIT_SoundENGINE", "no window (0)", kNoError, [&] { fresh->INIT_SoundENGINE(0); }},
      // Set up.
      // The unit factor is stored as given; the positions it divides fail.
      {"INIT_SoundENGINE", "UNITFACTOR \"abc\"", kNoError, [&] { snd->INIT_SoundENGINE(hwnd, Variant(std::string("abc"))); }},
      {"Load_Wav", "3D, UNITFACTOR \"abc\"", 13, [&] { snd->Load_Wav(tone, rt::True, 1, 2, 3); }},
      {"INIT_SoundENGINE", "UNITFACTOR NaN", kNoError, [&] { snd->INIT_SoundENGINE(hwnd, Variant(kNaN)); }},
      {"Set_ListenerPosition", "UNITFACTOR NaN", 6, [&] { snd->Set_ListenerPosition(at); }},
      {"INIT_SoundENGINE", "UNITFACTOR 0", kNoError, [&] { EXPECT_EQ(zero->INIT_SoundENGINE(hwnd, int16_t(0)), rt::True); }},
      {"Set_ListenerPosition", "UNITFACTOR 0", 11, [&] { zero->Set_ListenerPosition(at); }},
      {"INIT_SoundENGINE", "UNITFACTOR 50", kNoError, [&] { EXPECT_EQ(snd->INIT_SoundENGINE(hwnd), rt::True); }},
      // A load that fails still takes its slot (left empty): the next load gets the next number.
      {"Load_Wav", "missing file", dx::DSERR_FILEUNREADABLE, [&] { snd->Load_Wav("/nonexistent/a.wav"); }},
      {"Load_Wav", "four bytes", dx::DSERR_BADFORMAT, [&] { snd->Load_Wav(dx::testing::WriteFile("bad.wav", {'R', 'I', 'F', 'F'})); }},
      {"Play_BUF", "the failed load's slot", 91, [&] { snd->Play_BUF(int16_t(2)); }},
      {"Load_Wav", "3D at NaN", 6, [&] { snd->Load_Wav(tone, rt::True, kNaN, kInf, -kInf); }},
      {"Load_Wav", "3D", kNoError, [&] { good = snd->Load_Wav(tone, rt::True, 1, 2, 3); EXPECT_EQ(good, 4); }},
      {"Play_BUF", "0", 9, [&] { snd->Play_BUF(int16_t(0)); }},
      {"Play_BUF", "-1", 9, [&] { snd->Play_BUF(int16_t(-1)); }},
      {"Play_BUF", "32767", 9, [&] { snd->Play_BUF(int16_t(32767)); }},
      {"Play_BUF", "\"one\"", 13, [&] { snd->Play_BUF(Variant(std::string("one"))); }},
      {"Play_BUF", "1e10", 6, [&] { snd->Play_BUF(Variant(1e10)); }},
      {"Play_BUF", "Null", 94, [&] { snd->Play_BUF(Variant::Null()); }},
      {"Set_BufferPosition", "the good slot at NaN", 6, [&] { snd->Set_BufferPosition(good, D3DVECTOR{kNaN, 0, 0}); }},
      {"Set_BufferPosition", "the good slot at 3e38", kNoError, [&] { snd->Set_BufferPosition(good, D3DVECTOR{3e38f, 0, 0}); }},
      {"Set_ListenerPosition", "infinity", 6, [&] { snd->Set_ListenerPosition(D3DVECTOR{kInf, 0, 0}); }},
      {"Set_BufferVolume", "the good slot at NaN", 6, [&] { snd->Set_BufferVolume(good, kNaN); }},
      {"Set_BufferVolume", "the good slot at -1e30", 6, [&] { snd->Set_BufferVolume(good, -1e30f); }},
      {"Set_BufferVolume", "the good slot at infinity", 6, [&] { snd->Set_BufferVolume(good, kInf); }},
      {"Play_BUF", "the good slot after the bad settings", kNoError, [&] { snd->Play_BUF(good, rt::True); Platform::AdvanceTime(50); }},
      {"Get_BufferPosition", "99", 9, [&] { snd->Get_BufferPosition(int16_t(99)); }},
      {"DMusic_OpenMidi", "missing file", kNoError, [&] { EXPECT_EQ(snd->DMusic_OpenMidi("/nonexistent/a.mid"), rt::False); }},
      {"DMusic_OpenMidi", "a WAV file", kNoError, [&] { EXPECT_EQ(snd->DMusic_OpenMidi(tone), rt::False); }},
      {"DMusic_PauseMidi", "nothing open", kNoError, [&] { EXPECT_EQ(snd->DMusic_PauseMidi(), rt::False); }},
      {"Dmusic_volume", "32767", kNoError, [&] { snd->Dmusic_volume(32767); }},
      {"Engine_Free", "Total_SoundBUF 100 over a table of 4", 9, [&] { snd->Total_SoundBUF(100); snd->Engine_Free(); }},
      // After Engine_Free.
      {"Engine_Free", "twice", kNoError, [&] { freed->INIT_SoundENGINE(hwnd); freed->Load_Wav(tone); freed->Engine_Free(); freed->Engine_Free(); }},
      {"Play_BUF", "1 after Engine_Free (buffers released)", 91, [&] { freed->Play_BUF(int16_t(1)); }},
      {"Set_ListenerPosition", "after Engine_Free (the listener is kept)", kNoError, [&] { freed->Set_ListenerPosition(at); }},
      {"Load_Wav", "after Engine_Free (no DirectSound)", 91, [&] { EXPECT_EQ(freed->Load_Wav(tone), 0); }},
      {"DMusic_StopMidi", "after Engine_Free", kNoError, [&] { freed->DMusic_StopMidi(); }},
  });
  // Lets the clock run once more while all four objects still exist, so trouble left in the output
  // by the bad calls can surface inside this test. The objects are released only afterwards, at
  // the end of the scope.
  Platform::AdvanceTime(50);
}

}  // namespace
}  // namespace korva::testing
