/*
 * Loads WAV files into numbered DirectSound buffers, then plays, places and sets the volume of
 * them, with one listener for the 3D ones. INIT_SoundENGINE must come first: it makes the device,
 * the primary buffer and the listener and sets Ready, without which Load_Wav returns 0. Load_Wav
 * appends a slot to the Buffers table and returns its 1-based number, which the play, stop,
 * position and volume methods take back. Positions go in through ToDirectSound and come out
 * through FromDirectSound, both scaled by UnitFactor.
 */
#include <cmath>

#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "sound/cKorva_Sound.hpp"

namespace korva {

namespace {
constexpr int32_t kFlatFlags = dx::DSBCAPS_STATIC | dx::DSBCAPS_CTRLFREQUENCY | dx::DSBCAPS_CTRLPAN |
                               dx::DSBCAPS_CTRLVOLUME;  // 226
constexpr int32_t kPrimaryFlags = dx::DSBCAPS_PRIMARYBUFFER | dx::DSBCAPS_CTRL3D;  // 17
}  // namespace

cKorva_Sound::cKorva_Sound() : UnitFactor(int16_t(50)) {}

cKorva_Sound::~cKorva_Sound() {
  // The terminate event runs Engine_Free's steps but never fails, whatever the host did to
  // Total_SoundBUF: the release stops at the table's end.
  try {
    // Until a first Load_Wav sizes it, the table has no bounds to ask for.
    if (Buffers.IsDimensioned())
      for (int32_t i = Buffers.LBound(); i <= Buffers.UBound(); ++i) {
        Buffers(i).Buffer = nullptr;
        Buffers(i).Buffer3D = nullptr;
      }
    ReleaseDirectSound();
    DMusic_StopMidi();
  } catch (...) {
  }
}

void cKorva_Sound::EnsureDX7() {
  if (!DX7) DX7 = rt::New<dx::DirectX7>();
}

rt::Boolean cKorva_Sound::INIT_SoundENGINE(int32_t appHandle, const rt::Variant& UNITFACTOR) {
  WindowHandle = appHandle;
  UnitFactor = UNITFACTOR;
  // Only a failure here ends the set-up; the later steps discard what rt::Try returns and carry
  // on.
  bool created = rt::Try([&] {
    EnsureDX7();
    DsounD_ = DX7->DirectSoundCreate("");
  });
  if (!created) {
    rt::MsgBox("Unable to initialise; Either bad soundcard or bad drivers. Quiting", 0);
    Ready = rt::False;
    return rt::False;
  }
  rt::Try([&] { DsounD_->SetCooperativeLevel(WindowHandle, dx::DSSCL_PRIORITY); });
  rt::Try([&] {
    dx::DSBUFFERDESC desc;
    desc.lFlags = kPrimaryFlags;
    dx::WAVEFORMATEX format;
    PrimaryBuffer = DsounD_->CreateSoundBuffer(desc, format);
  });
  // DirectSound gives out the listener only from a primary buffer made with CTRL3D, hence
  // kPrimaryFlags above.
  rt::Try([&] { DS_Listener_ = PrimaryBuffer->GetDirectSound3DListener(); });
  Total_SoundBUF_ = 0;
  // The True returned below reports the device alone; Ready keeps the result of DMusic_Init, and
  // Load_Wav goes by Ready.
  Ready = DMusic_Init();
  return rt::True;
}

int16_t cKorva_Sound::Load_Wav(const std::string& WavFile, rt::Boolean Is_3d, float PosX, float PosY, float PosZ) {
  if (Ready == rt::False) return 0;
  const int16_t n = rt::CInt(double(Total_SoundBUF_) + 1);
  Total_SoundBUF_ = n;
  Buffers.ReDimPreserve(1, n);
  const bool is3D = rt::IsTrue(Is_3d);
  dx::DSBUFFERDESC desc;
  desc.lFlags = is3D ? kFlatFlags | dx::DSBCAPS_CTRL3D : kFlatFlags;  // 242 : 226
  dx::WAVEFORMATEX format;
  // Taken after the resize, because a reference from before it could point at storage that has
  // moved.
  SoundBufferSlot& slot = Buffers(n);
  slot.Buffer = DsounD_->CreateSoundBufferFromFile(WavFile, desc, format);
  if (is3D) {
    // Only a buffer loaded with Is_3d gets a Buffer3D, so Set_BufferPosition and
    // Get_BufferPosition need such a slot.
    slot.Buffer3D = slot.Buffer->GetDirectSound3DBuffer();
    slot.Buffer3D->SetConeAngles(0, 100, dx::DS3D_IMMEDIATE);
    slot.Buffer3D->SetConeOutsideVolume(-400, dx::DS3D_IMMEDIATE);
    const dx::D3DVECTOR p = ToDirectSound(dx::D3DVECTOR{PosX, PosY, PosZ});
    slot.Buffer3D->SetPosition(p.x, p.y, p.z, dx::DS3D_IMMEDIATE);
    slot.FileName = WavFile;
  }
  slot.Buffer->SetVolume(0);
  return n;
}

SoundBufferSlot& cKorva_Sound::Slot(const rt::Variant& index) { return Buffers(rt::CLng(index)); }

// Divides world units by UnitFactor: with the default of 50, a coordinate of 100 becomes 2.
dx::D3DVECTOR cKorva_Sound::ToDirectSound(const dx::D3DVECTOR& v) const {
  return {rt::CSng(rt::Variant(v.x) / UnitFactor), rt::CSng(rt::Variant(v.y) / UnitFactor),
          rt::CSng(rt::Variant(v.z) / UnitFactor)};
}

dx::D3DVECTOR cKorva_Sound::FromDirectSound(const dx::D3DVECTOR& v) const {
  return {rt::CSng(rt::Variant(v.x) * UnitFactor), rt::CSng(rt::Variant(v.y) * UnitFactor),
          rt::CSng(rt::Variant(v.z) * UnitFactor)};
}

rt::Variant cKorva_Sound::Play_BUF(const rt::Variant& Buffer_INDEX, rt::Boolean LooP_ON) {
  Slot(Buffer_INDEX).Buffer->Play(rt::IsTrue(LooP_ON) ? dx::DSBPLAY_LOOPING : 0);
  return {};
}

void cKorva_Sound::Stop_BUF(const rt::Variant& Buffer_INDEX) { Slot(Buffer_INDEX).Buffer->Stop(); }

rt::Variant cKorva_Sound::Set_ListenerPosition(const dx::D3DVECTOR& SoundPos) {
  const dx::D3DVECTOR p = ToDirectSound(SoundPos);
  DS_Listener_->SetPosition(p.x, p.y, p.z, dx::DS3D_IMMEDIATE);
  return {};
}

rt::Variant cKorva_Sound::Set_BufferPosition(const rt::Variant& BufferINDEX, const dx::D3DVECTOR& vPOS) {
  const dx::D3DVECTOR p = ToDirectSound(vPOS);
  Slot(BufferINDEX).Buffer3D->SetPosition(p.x, p.y, p.z, dx::DS3D_IMMEDIATE);
  return {};
}

dx::D3DVECTOR cKorva_Sound::Get_ListenerPosition() {
  dx::D3DVECTOR p;
  DS_Listener_->GetPosition(p);
  return FromDirectSound(p);
}

dx::D3DVECTOR cKorva_Sound::Get_BufferPosition(const rt::Variant& BufferINDEX) {
  dx::D3DVECTOR p;
  Slot(BufferINDEX).Buffer3D->GetPosition(p);
  return FromDirectSound(p);
}

void cKorva_Sound::Set_BufferVolume(const rt::Variant& BufferINDEX, float percent) {
  // DirectSound counts attenuation in hundredths of a decibel, from 0 for full volume down to
  // -10000 for silence. So 100 percent gives 0, 50 gives -5000 and 0 gives -10000: the scale is
  // linear in decibels, not in loudness.
  const int32_t volume = rt::CLng(double(percent) / 100.0 * 10000.0) - 10000;
  Slot(BufferINDEX).Buffer->SetVolume(volume);
}

void cKorva_Sound::ReleaseBuffers() {
  for (int32_t i = 1; i <= Total_SoundBUF_; ++i) {
    SoundBufferSlot& slot = Buffers(i);
    slot.Buffer = nullptr;
    slot.Buffer3D = nullptr;
  }
}

void cKorva_Sound::ReleaseDirectSound() {
  if (Ready != rt::False) {
    DsounD_ = nullptr;
    DX7 = nullptr;
  }
}

void cKorva_Sound::Engine_Free() {
  ReleaseBuffers();
  ReleaseDirectSound();
  DMusic_StopMidi();
}

}  // namespace korva
