#include "engine/korva_DX7.hpp"

#include <string>

#include "platform/runtime/Numeric.hpp"

namespace korva {

korva_DX7::korva_DX7() {
  PIFactor_ = rt::StoreSingle(3.141592653 / 180.0);
  wType_ = NOt_init;
}

korva_DX7::~korva_DX7() {
  // Dropped without FreeDX: hand back the display mode this engine set, without a word;
  // the references go with the fields.
  // A DirectDraw object released without us restores its own mode.
  if (!DisplayModeChanged || !ddraw_) return;
  try {
    ddraw_->RestoreDisplayMode();
  } catch (...) {
    // The terminate event never raises.
  }
}

rt::Ref<dx::DirectX7> korva_DX7::DX_7() const {
  if (!DX_7_) DX_7_ = rt::New<dx::DirectX7>();
  return DX_7_;
}

}  // namespace korva
