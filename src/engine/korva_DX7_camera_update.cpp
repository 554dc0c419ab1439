#include <cmath>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {
// 180 times the 32-bit float 0.017477708: the pitch may not pass it either way.
constexpr double kPitchLimit = 180.0 * static_cast<double>(0.017477708f);
constexpr float kPitchLimitSingle = static_cast<float>(kPitchLimit);

}  // namespace

void korva_DX7::Camera_update(rt::Boolean /*Check_Terrain*/) {
  const float pitch = rt::StoreSingle(CameraPitch);
  if (pitch > kPitchLimitSingle) CameraPitch = kPitchLimit;
  if (pitch < -kPitchLimitSingle) CameraPitch = -kPitchLimit;

  if (JumpActive) {
    // The eye moves by the whole step each update; only the height count follows frame time.
    CameraEye.y = rt::StoreSingle(static_cast<double>(CameraEye.y) + JumpSpeed);
    JumpHeight = rt::StoreSingle(JumpHeight + JumpSpeed / 100.0 * ElapseFrame());
    if (JumpHeight >= JumpMaxHeight) JumpSpeed = -std::fabs(JumpSpeed);
    if (JumpHeight <= 0) {
      JumpActive = rt::False;
      CameraEye.y = JumpBaseY;
    }
  }

  dx::D3DVECTOR at;
  at.x = rt::StoreSingle(CameraEye.x + std::cos(CameraYaw));
  at.y = rt::StoreSingle(CameraEye.y + std::sin(CameraPitch));
  at.z = rt::StoreSingle(CameraEye.z + std::sin(CameraYaw));
  CameraAt = at;

  // Looking straight along z gives infinite or NaN terms, which are kept as they come.
  double slope = (static_cast<double>(CameraAt.z) - CameraEye.z) / (static_cast<double>(CameraAt.x) - CameraEye.x);
  LookLineXZ.slope = rt::IeeeSingle(slope);
  LookLineXZ.intercept = rt::IeeeSingle(CameraEye.z - static_cast<double>(CameraEye.x) * LookLineXZ.slope);

  rt::Try([&] { SET_camera_DirectioN(CameraEye, CameraAt); });
}

rt::Variant korva_DX7::SET_camera_DirectioN(const dx::D3DVECTOR& Vec_From, const dx::D3DVECTOR& VEC_to) {
  const dx::D3DVECTOR from = Vec_From, to = VEC_to;
  dx::D3DMATRIX view;
  DX_7()->ViewMatrix(view, from, to, dx::D3DVECTOR{0, 1, 0}, 0.0f);
  ViewMatrix = view;
  D3D_DEV_->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, ViewMatrix);
  CameraEye = from;
  CameraAt = to;
  return rt::Variant();
}

}  // namespace korva
