// Camera moves, camera queries and mouse look of the engine object.
#include <cmath>

#include "engine/korva_DX7.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/win/Input.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

// The camera's own degree factor (close to, but not, pi/180); hosts were tuned to it.
constexpr double kCamFactor = 0.017443758030437666;
// Pitch bound of the up/down moves, as a float.
constexpr float kPitchBound = 3.1459875f;

}  // namespace

double korva_DX7::RADIAN() const { return kCamFactor; }

Variant korva_DX7::SET_camera(const D3DVECTOR& Vec_From, const Variant& /*VEC_to*/) {
  const D3DVECTOR target{0.0f, 0.0f, 150.0f};
  D3DVECTOR from = Vec_From;  // the caller's record may be the eye itself
  SET_camera_DirectioN(from, target);
  CameraEye = from;
  // Camera_update derives CameraAt again from yaw and pitch, so the fixed target above lasts only
  // until this call and the final view follows the current angles.
  Camera_update();
  return Variant();
}

void korva_DX7::SET_cameraEYE(const D3DVECTOR& xVEC) {
  CameraEye = xVEC;
  Camera_update();
}

Variant korva_DX7::GET_camera(D3DVECTOR& C_from, D3DVECTOR& C_To) const {
  C_from = CameraEye;
  C_To = CameraAt;
  return Variant();
}

D3DVECTOR korva_DX7::GET_CameraEYE() const { return CameraEye; }

// Unit vector of travel from LastEye to CameraEye, not the look direction. With LastEye (0, 0, 0)
// and the eye at (3, 0, 4) the length is 5 and the result is (0.6, 0, 0.8).
D3DVECTOR korva_DX7::Get_CameraDIR() const {
  float dx = StoreSingle(double(CameraEye.x) - LastEye.x);
  float dy = StoreSingle(double(CameraEye.y) - LastEye.y);
  float dz = StoreSingle(double(CameraEye.z) - LastEye.z);
  double len = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
  // An eye that equals LastEye has no direction; the zero vector is returned instead of dividing
  // by zero.
  if (len == 0.0) return D3DVECTOR{};
  return D3DVECTOR{StoreSingle(dx / len), StoreSingle(dy / len), StoreSingle(dz / len)};
}

D3DVECTOR korva_DX7::GET_LastEYE() const { return LastEye; }

D3DVECTOR korva_DX7::GET_CameraAT() const { return CameraAt; }

// The angle is in radians per unit of NBFrame(), so the turn follows frame time: 0.001 with a
// frame value of 17 adds 0.017 to the yaw. The yaw is not wrapped to a full turn.
void korva_DX7::Camera_Move_Left(const Variant& angle) {
  Save_LastEYE();
  CameraYaw = rt::CheckDouble(CameraYaw + (angle * NBFrame()).ToDouble());
  Camera_update(rt::True);
}

void korva_DX7::Camera_Move_Right(const Variant& angle) {
  Save_LastEYE();
  CameraYaw = rt::CheckDouble(CameraYaw - (angle * NBFrame()).ToDouble());
  Camera_update(rt::True);
}

// StepZ is the whole distance for this call and, unlike the turns, is not scaled by frame time.
// The move stays in the x-z plane along the yaw, whatever the pitch: with yaw 0 a step of 5 adds 5
// to x and nothing to z.
void korva_DX7::Camera_Move_Foward(const Variant& StepZ) {
  Save_LastEYE();
  CameraEye.x = StoreSingle(CameraEye.x + (StepZ * Variant(std::cos(CameraYaw))).ToDouble());
  CameraEye.z = StoreSingle(CameraEye.z + (StepZ * Variant(std::sin(CameraYaw))).ToDouble());
  Camera_update(rt::True);
}

void korva_DX7::Camera_Move_Backward(const Variant& StepZ) {
  Save_LastEYE();
  CameraEye.x = StoreSingle(CameraEye.x - (StepZ * Variant(std::cos(CameraYaw))).ToDouble());
  CameraEye.z = StoreSingle(CameraEye.z - (StepZ * Variant(std::sin(CameraYaw))).ToDouble());
  Camera_update(rt::True);
}

void korva_DX7::Camera_Move_UP(const Variant& angle) {
  Save_LastEYE();
  CameraPitch = rt::CheckDouble(CameraPitch + (angle * NBFrame()).ToDouble());
  // The pitch is compared as a float because the bound is one. Camera_update applies its own,
  // nearly equal limit afterwards, which also covers pitches set by other methods.
  if (StoreSingle(CameraPitch) > kPitchBound) CameraPitch = kPitchBound;
  Camera_update(rt::True);
}

void korva_DX7::Camera_Move_DOWN(const Variant& angle) {
  Save_LastEYE();
  CameraPitch = rt::CheckDouble(CameraPitch - (angle * NBFrame()).ToDouble());
  if (StoreSingle(CameraPitch) < -kPitchBound) CameraPitch = -kPitchBound;
  Camera_update(rt::True);
}

// Lifts the eye by StepY as given, without frame time. CameraAt rises with it, because
// Camera_update rebuilds it from the eye.
void korva_DX7::Camera_Elevator_UP(const Variant& StepY) {
  Save_LastEYE();
  CameraEye.y = (Variant(CameraEye.y) + StepY).ToSingle();
  Camera_update(rt::False);
}

void korva_DX7::Camera_Elevator_DOWN(const Variant& StepY) {
  Save_LastEYE();
  CameraEye.y = (Variant(CameraEye.y) - StepY).ToSingle();
  Camera_update(rt::False);
}

Variant korva_DX7::CAM_angle() const { return Variant(CameraYaw); }

// Stores the yaw in radians without rebuilding the view; CameraAt and the view matrix follow at
// the next Camera_update.
void korva_DX7::CAM_angle(const Variant& v) { CameraYaw = v.ToDouble(); }

// Uses the camera's own factor, so a yaw of 1.5707963 reads as about 90.05 degrees. Setting and
// reading through the degree methods cancels the factor out.
Variant korva_DX7::CAM_angleDEGRE() const { return Variant(CameraYaw / kCamFactor); }

Variant korva_DX7::CAM_angleBilBOARD() const { return Variant(CameraYaw / kCamFactor - 90.0); }

// Same conversion as SET_camera_DEGRE, but the view is left as it is until the next Camera_update.
void korva_DX7::CAM_angleDEGRE(const Variant& v) { CameraYaw = (v * Variant(kCamFactor)).ToDouble(); }

void korva_DX7::Camera_set_EYE(const D3DVECTOR& Veye) { SET_cameraEYE(Veye); }

// Camera_update limits the pitch: 200 degrees gives about 3.489 radians, which is cut to about
// 3.146.
void korva_DX7::Camera_set_ANGy_DEGREE(const Variant& DEGR) {
  CameraPitch = (DEGR * Variant(kCamFactor)).ToDouble();
  Camera_update();
}

Variant korva_DX7::CAM_angleYdeg() const { return Variant(CameraPitch / kCamFactor); }

Variant korva_DX7::CAM_angleY() const { return Variant(CameraPitch); }

void korva_DX7::SET_camera_DEGRE(const Variant& ANG_degree) {
  CameraYaw = (ANG_degree * Variant(kCamFactor)).ToDouble();
  Camera_update();
}

void korva_DX7::SET_camera_ANY_DEGRE(const Variant& ANG_degree) {
  CameraPitch = (ANG_degree * Variant(kCamFactor)).ToDouble();
  Camera_update();
}

D3DVECTOR korva_DX7::get_ORIGIN_kam() const { return LastEye; }

// Puts the eye back at LastEye and keeps both angles. Render_EXTERNcube uses it to push the eye
// out of a box. If a jump is active, the update also advances it by a step.
void korva_DX7::REcallCAM() {
  CameraEye = LastEye;
  Camera_update();
}

// Starts a jump that Camera_update then carries, here and on each later update, until the height
// count falls back to 0. While NBFrame_ is still empty, ElapseFrame() gives 0, the height stays 0
// and the first update already ends the jump.
void korva_DX7::CAM_jump() {
  if (!JumpActive) {
    JumpActive = rt::True;
    // The previous jump ended on its way down with a negative speed, so the sign is reset to start
    // upwards.
    JumpSpeed = std::fabs(JumpSpeed);
    JumpHeight = 0.0f;
    // Landing restores this height exactly, so rounding in the single steps does not add up over
    // several jumps.
    JumpBaseY = CameraEye.y;
  }
  // A call during a jump only advances it by one more step.
  Camera_update();
}

void korva_DX7::CAM_step_LEFT(float& Step) {
  // The caller's variable is negated: hosts alternate sides with one variable.
  Step = -Step;
  CAM_step_RIGHT(Step);
}

// Moves the eye sideways, at the yaw minus 90 camera degrees. With yaw 0 a step of 10 takes about
// 10 off z and leaves x almost unchanged. LastEye receives the new position too, so REcallCAM
// straight afterwards does not undo the strafe.
void korva_DX7::CAM_step_RIGHT(float Step) {
  LastEye = CameraEye;
  StrafeAngle = (CameraYaw / kCamFactor - 90.0) * kCamFactor;
  LastEye.x = StoreSingle(LastEye.x + double(Step) * std::cos(StrafeAngle));
  LastEye.z = StoreSingle(LastEye.z + double(Step) * std::sin(StrafeAngle));
  CameraEye = LastEye;
  Camera_update();
}

D3DVECTOR korva_DX7::Get_cam_Forward_VECTOR(float Step) const {
  D3DVECTOR r;
  r.x = StoreSingle(CameraEye.x + double(Step) * std::cos(CameraYaw));
  r.y = StoreSingle(CameraEye.y + 2.0 * Step * std::sin(CameraPitch));
  r.z = StoreSingle(CameraEye.z + double(Step) * std::sin(CameraYaw));
  return r;
}

// Slides CameraAt by val along x and takes z from the look line that Camera_update last stored.
// With slope 2 and intercept 1, a shifted x of 3 gives z = 7.
D3DVECTOR korva_DX7::Cam_AXis_transVEC(float val) const {
  D3DVECTOR r;
  r.x = StoreSingle(double(CameraAt.x) + val);
  r.y = CameraAt.y;
  // The look line may be vertical in x-z (infinite slope): the IEEE result is returned.
  r.z = rt::IeeeSingle(double(r.x) * LookLineXZ.slope + LookLineXZ.intercept);
  return r;
}

Variant korva_DX7::Camera_ANY() const { return Variant(CameraPitch); }

// Takes both angles in radians, in place of the camera's own yaw and pitch; otherwise it matches
// Get_cam_Forward_VECTOR with a step of 1.
D3DVECTOR korva_DX7::Camara_DEST_Vector(const Variant& RangleZ, const Variant& RangleY) const {
  double az = RangleZ.ToDouble(), ay = RangleY.ToDouble();
  D3DVECTOR r;
  r.x = StoreSingle(CameraEye.x + std::cos(az));
  r.y = StoreSingle(CameraEye.y + 2.0 * std::sin(ay));
  r.z = StoreSingle(CameraEye.z + std::sin(az));
  return r;
}

void korva_DX7::OBJECT_use_BILBOARDdeg() {
  // Converted back with PIFactor by the rotation, not with the camera's factor.
  Variant yaw = CAM_angleDEGRE() - Variant(int16_t(90));
  OBJECT_rotate(Variant(int16_t(0)), yaw, Variant(int16_t(0)));
}

D3DVECTOR korva_DX7::WORLD_MIN_DOWN() const { return WorldMin; }
void korva_DX7::WORLD_MIN_DOWN(const D3DVECTOR& v) { WorldMin = v; }
D3DVECTOR korva_DX7::WORDL_MAX_UP() const { return WorldMax; }
void korva_DX7::WORDL_MAX_UP(const D3DVECTOR& v) { WorldMax = v; }

// Called before a move, so it records the position being left. The comparison is exact: going from
// (1, 2, 3) to (4, 2, 6) leaves LastEye alone, since y is equal.
void korva_DX7::Save_LastEYE() {
  // Only a move that changes all three coordinates is remembered; hosts rely on it.
  if (CameraEye.x != LastEye.x && CameraEye.y != LastEye.y && CameraEye.z != LastEye.z) LastEye = CameraEye;
}

// The box holds low x, high z, high x, low z, low y, high y. The low side is inclusive and the
// high side exclusive. Boxes from ADD_cubeEXTERN_face have 0 for both y bounds, so the full test
// cannot match them.
rt::Boolean korva_DX7::PointInBOX(const std::array<float, 6>& box, const D3DVECTOR& p, rt::Boolean FullBox) {
  bool inside;
  if (FullBox) {
    inside = box[0] <= p.x && p.x < box[2] && box[3] <= p.z && p.z < box[1] && box[4] <= p.y && p.y < box[5];
  } else {
    // The flat test ignores height and widens the box by 5 on each side: an x range of 10 to 20
    // accepts 5 up to, but not including, 25.
    inside = StoreSingle(box[0] - 5.0) <= p.x && p.x < StoreSingle(box[2] + 5.0) && StoreSingle(box[3] - 5.0) <= p.z &&
             p.z < StoreSingle(box[1] + 5.0);
  }
  if (!inside) return rt::False;
  Colision_CUBE(rt::True);
  return rt::True;
}

// The mouse counts are relative motion, yet they are compared with the window centre: hosts
// were tuned to this, so it stays. Each read of Mouse_X or Mouse_Y is a new device sample.
void korva_DX7::CAM_CheckMouse() {
  // The centre is copied first, so each sample below is measured against the same value even
  // though MouseCentreX is reassigned.
  const Variant cx(MouseCentreX);
  bool moved = false;

  Variant x1 = Mouse_X();
  Variant x2 = Mouse_X();
  if ((x2 - cx).ToDouble() > 1 || (x1 - cx).ToDouble() < -1) {
    Variant d = Mouse_X() - cx;
    double dd = d.ToDouble();
    // The frame time is read only when a fine turn is taken.
    if (dd > 0 && dd <= 2) {
      // A difference of 2 with a frame value of 20 turns by 0.005 * 20 * 2 / 2 = 0.1 radians.
      // Differences beyond 2 either way change no yaw but still reset the centre.
      CameraYaw = rt::CheckDouble(CameraYaw + (Variant(0.005) * NBFrame() * d / Variant(int16_t(2))).ToDouble());
    } else if (dd >= -2 && dd < 0) {
      CameraYaw = rt::CheckDouble(
          CameraYaw - (Variant(0.005) * NBFrame() * Variant(std::fabs(dd)) / Variant(int16_t(2))).ToDouble());
    }
    MouseCentreX = rt::CLng(double(lWidth()) / 2.0);
    moved = true;
  }

  const Variant cy(MouseCentreY);
  Variant y1 = Mouse_Y();
  Variant y2 = Mouse_Y();
  if ((y2 - cy).ToDouble() > 1 || (y1 - cy).ToDouble() < -1) {
    Variant y3 = Mouse_Y();
    // This part has no size limit: centre 300, sample 100 and frame value 20 add 200 * 20 / 100000
    // = 0.04 radians. The fine turn below works on a further sample.
    CameraPitch = rt::CheckDouble(CameraPitch + ((cy - y3) * NBFrame() / Variant(int32_t(100000))).ToDouble());
    Variant d = Mouse_Y() - cy;
    double dd = d.ToDouble();
    if (dd > 0 && dd <= 2) {
      CameraPitch =
          rt::CheckDouble(CameraPitch + (Variant(0.0005) * NBFrame() * d / Variant(int16_t(2))).ToDouble());
    } else if (dd >= -2 && dd < 0) {
      CameraPitch = rt::CheckDouble(
          CameraPitch - (Variant(0.0005) * NBFrame() * Variant(std::fabs(dd)) / Variant(int16_t(2))).ToDouble());
    }
    MouseCentreY = rt::CLng(double(lheight()) / 2.0);
    moved = true;
  }

  if (moved) {
    win::SetCursorPos(static_cast<int32_t>(rt::Int(double(lWidth()) / 2.0)),
                      static_cast<int32_t>(rt::Int(double(lheight()) / 2.0)));
  }
  // Runs even when the mouse was still, so an active jump gains a step from each call.
  Camera_update();
}

}  // namespace korva
