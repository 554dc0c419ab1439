#pragma once
#include <cstdint>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The 3D sound listener. Settings given with DS3D_DEFERRED (1) wait for
/// CommitDeferredSettings; DS3D_IMMEDIATE (0) applies at once. The getters answer the last
/// value set, pending or not; the mixer reads the committed ones.
class DirectSound3DListener : public rt::Object {
 public:
  /// The listener's position; applyFlag DS3D_IMMEDIATE or DS3D_DEFERRED (till CommitDeferredSettings),
  /// any other raises DSERR_INVALIDPARAM.
  ///@{
  void SetPosition(float x, float y, float z, int32_t applyFlag);
  void GetPosition(D3DVECTOR& position) const;
  ///@}
  /// The listener's front and top vectors; applyFlag as for SetPosition.
  ///@{
  void SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                      int32_t applyFlag);
  void GetOrientation(D3DVECTOR& front, D3DVECTOR& top) const;
  ///@}
  /// How fast sounds fade past their minimum distance: 0 (no fading) to 10; 1 by default.
  void SetRolloffFactor(float rolloff, int32_t applyFlag);
  /// The rolloff factor set last.
  float GetRolloffFactor() const { return rolloff_; }
  /// Commits the listener's deferred settings and those of every 3D buffer it hears.
  void CommitDeferredSettings();

  // --- platform side (the mixer) ---
  /// The settings in effect (committed), and whether deferred ones wait.
  ///@{
  const D3DVECTOR& CommittedPosition() const { return committedPos_; }
  const D3DVECTOR& CommittedFront() const { return committedFront_; }
  const D3DVECTOR& CommittedTop() const { return committedTop_; }
  float CommittedRolloff() const { return committedRolloff_; }
  bool HasPendingSettings() const { return pendingPos_ || pendingOrient_ || pendingRolloff_; }
  ///@}
  /// Number of commits so far: 3D buffers apply their deferred settings once it has moved on.
  uint64_t CommitCount() const { return commits_; }
  /// Moves on whenever a committed value may have changed (the mixer keeps its gains till then).
  uint64_t ChangeCount() const { return changes_; }

 private:
  static void CheckApply(int32_t applyFlag);

  D3DVECTOR pos_{}, front_{0, 0, 1}, top_{0, 1, 0};
  D3DVECTOR committedPos_{}, committedFront_{0, 0, 1}, committedTop_{0, 1, 0};
  float rolloff_ = 1.0f, committedRolloff_ = 1.0f;
  bool pendingPos_ = false, pendingOrient_ = false, pendingRolloff_ = false;
  uint64_t commits_ = 0, changes_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
