/*
 * Keeps two copies of the listener's position, orientation and rolloff: the value set last and the
 * committed one. An immediate set writes both; a deferred set writes the first and raises a
 * pending flag, which CommitDeferredSettings resolves. Arguments are checked before anything is
 * stored, so a rejected call leaves values and counters as they were.
 */
#include "platform/dx/DirectSound3DListener.hpp"

#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

void DirectSound3DListener::CheckApply(int32_t applyFlag) {
  if (applyFlag != DS3D_IMMEDIATE && applyFlag != DS3D_DEFERRED) rt::RaisePlatform(DSERR_INVALIDPARAM);
}

void DirectSound3DListener::SetPosition(float x, float y, float z, int32_t applyFlag) {
  CheckApply(applyFlag);
  ++changes_;
  pos_ = D3DVECTOR{x, y, z};
  if (applyFlag == DS3D_IMMEDIATE) {
    committedPos_ = pos_;
    // An earlier deferred position was already overwritten in pos_, so a later commit has nothing
    // left to copy.
    pendingPos_ = false;
  } else {
    pendingPos_ = true;
  }
}

void DirectSound3DListener::GetPosition(D3DVECTOR& position) const { position = pos_; }

void DirectSound3DListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                           float topZ, int32_t applyFlag) {
  CheckApply(applyFlag);
  ++changes_;
  front_ = D3DVECTOR{frontX, frontY, frontZ};
  top_ = D3DVECTOR{topX, topY, topZ};
  if (applyFlag == DS3D_IMMEDIATE) {
    committedFront_ = front_;
    committedTop_ = top_;
    pendingOrient_ = false;
  } else {
    pendingOrient_ = true;
  }
}

void DirectSound3DListener::GetOrientation(D3DVECTOR& front, D3DVECTOR& top) const {
  front = front_;
  top = top_;
}

void DirectSound3DListener::SetRolloffFactor(float rolloff, int32_t applyFlag) {
  CheckApply(applyFlag);
  // The negated range also rejects NaN, which fails both comparisons.
  if (!(rolloff >= 0.0f && rolloff <= 10.0f)) rt::RaisePlatform(DSERR_INVALIDPARAM);
  ++changes_;
  rolloff_ = rolloff;
  if (applyFlag == DS3D_IMMEDIATE) {
    committedRolloff_ = rolloff_;
    pendingRolloff_ = false;
  } else {
    pendingRolloff_ = true;
  }
}

void DirectSound3DListener::CommitDeferredSettings() {
  if (pendingPos_) committedPos_ = pos_;
  if (pendingOrient_) {
    committedFront_ = front_;
    committedTop_ = top_;
  }
  if (pendingRolloff_) committedRolloff_ = rolloff_;
  pendingPos_ = pendingOrient_ = pendingRolloff_ = false;
  // Counted even when nothing was pending here, because 3D buffers with deferred settings of their
  // own watch this number.
  ++commits_;
  ++changes_;
}

}  // namespace korva::dx
