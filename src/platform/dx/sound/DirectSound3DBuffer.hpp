#pragma once
// The 3D interface of a DirectSound buffer. Settings given with DS3D_DEFERRED (1) wait for the
// listener's CommitDeferredSettings; DS3D_IMMEDIATE (0) applies at once. The getters answer
// the last value set, pending or not.
#include <cstdint>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/sound/DirectSoundBuffer.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The 3D interface of a sound buffer: where the sound is and how it is heard. Every setter
/// takes DS3D_IMMEDIATE or DS3D_DEFERRED (applied at the listener's CommitDeferredSettings);
/// another applyFlag or a value outside its range raises DSERR_INVALIDPARAM. The getters read
/// the values set, deferred ones included.
class DirectSound3DBuffer : public rt::Object {
 public:
  /// Made by DirectSoundBuffer::GetDirectSound3DBuffer.
  explicit DirectSound3DBuffer(rt::Ref<DirectSoundBuffer> buffer) : buffer_(std::move(buffer)) {}

  /// The sound's position.
  ///@{
  void SetPosition(float x, float y, float z, int32_t applyFlag);
  void GetPosition(D3DVECTOR& position) const;
  ///@}
  /// The sound's velocity (stored; no Doppler shift is applied).
  ///@{
  void SetVelocity(float x, float y, float z, int32_t applyFlag);
  void GetVelocity(D3DVECTOR& velocity) const;
  ///@}
  /// Degrees, 0 to 360, inside not above outside.
  void SetConeAngles(int32_t inside, int32_t outside, int32_t applyFlag);
  /// The cone angles set.
  void GetConeAngles(int32_t& inside, int32_t& outside) const;
  /// The direction the cone points in.
  ///@{
  void SetConeOrientation(float x, float y, float z, int32_t applyFlag);
  void GetConeOrientation(D3DVECTOR& orientation) const;
  ///@}
  /// Hundredths of a decibel, -10000 to 0.
  void SetConeOutsideVolume(int32_t volume, int32_t applyFlag);
  /// The volume outside the cone.
  int32_t GetConeOutsideVolume() const;
  /// Positive distances in listener units.
  void SetMinDistance(float distance, int32_t applyFlag);
  /// The distance up to which the sound does not fade.
  float GetMinDistance() const;
  /// The distance beyond which the sound fades no further.
  ///@{
  void SetMaxDistance(float distance, int32_t applyFlag);
  float GetMaxDistance() const;
  ///@}
  /// DS3DMODE_NORMAL, DS3DMODE_HEADRELATIVE or DS3DMODE_DISABLE (no 3D placement).
  ///@{
  void SetMode(int32_t mode, int32_t applyFlag);
  int32_t GetMode() const;
  ///@}

  /// The buffer this interface places.
  const rt::Ref<DirectSoundBuffer>& Buffer() const { return buffer_; }

 private:
  const Sound3DParams& Set() const { return buffer_->set3D_; }
  rt::Ref<DirectSoundBuffer> buffer_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
