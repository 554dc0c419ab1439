// Camera moves, camera queries and mouse look of the engine, driven through frame times and
// injected mouse motion; the view is checked on the device through the call trace.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva {
namespace {

using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::Platform;
using rt::Variant;

constexpr double kCamFactor = 0.017443758030437666;

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

void ExpectVec(const D3DVECTOR& v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

double Yaw(const korva_DX7& k) { return k.CAM_angle().ToDouble(); }
double Pitch(const korva_DX7& k) { return k.CAM_angleY().ToDouble(); }

// The matrices set for one transform state, in call order.
std::vector<D3DMATRIX> TransformsSet(int32_t state) {
  std::vector<D3DMATRIX> out;
  for (const auto& c : Platform::TraceOf({"SetTransform"})) {
    if (c.args.size() != 17 || c.args[0] != state) continue;
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i) (&m.m11)[i] = static_cast<float>(c.args[1 + i]);
    out.push_back(m);
  }
  return out;
}

D3DMATRIX LookAt(const D3DVECTOR& eye, const D3DVECTOR& at) {
  D3DMATRIX m;
  rt::New<dx::DirectX7>()->ViewMatrix(m, eye, at, D3DVECTOR{0, 1, 0}, 0.0f);
  return m;
}

void ExpectMatrixNear(const D3DMATRIX& a, const D3DMATRIX& b, double tol = 1e-6) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&a.m11)[i], (&b.m11)[i], tol) << "element " << i;
}

// The target the camera must be aimed at from its eye, yaw and pitch.
D3DVECTOR AimedTarget(const korva_DX7& k) {
  D3DVECTOR e = k.GET_CameraEYE();
  return D3DVECTOR{static_cast<float>(e.x + std::cos(Yaw(k))), static_cast<float>(e.y + std::sin(Pitch(k))),
                   static_cast<float>(e.z + std::sin(Yaw(k)))};
}

// The target follows eye, yaw and pitch, and the last VIEW set on the device looks at it.
void ExpectAimedView(const korva_DX7& k) {
  D3DVECTOR at = AimedTarget(k);
  D3DVECTOR got = k.GET_CameraAT();
  EXPECT_FLOAT_EQ(got.x, at.x);
  EXPECT_FLOAT_EQ(got.y, at.y);
  EXPECT_FLOAT_EQ(got.z, at.z);
  auto views = TransformsSet(dx::D3DTRANSFORMSTATE_VIEW);
  ASSERT_FALSE(views.empty());
  ExpectMatrixNear(views.back(), LookAt(k.GET_CameraEYE(), at));
}

// An engine with a windowed display on a 640x480 virtual window, tracing device calls.
class CameraOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    hwnd = Platform::CreateWindow(0, 0, 640, 480);
    kvx = rt::New<korva_DX7>();
    ASSERT_EQ(kvx->Initialize_Windowed(hwnd), rt::True);
    Platform::EnableTrace(true);
    Platform::ClearTrace();
  }
  // One frame lasting `ms` milliseconds: NBFrame becomes ms + 1.
  void Frame(int32_t ms) {
    Platform::AdvanceTime(ms);
    kvx->FLIPP(hwnd);
  }
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> kvx;
};

// An engine that never opened a display: the camera still works, only the view is not set.
class CameraNoDevice : public ::testing::Test {
 protected:
  void SetUp() override { Platform::Reset(); }
  rt::Ref<korva_DX7> kvx = rt::New<korva_DX7>();
};

TEST_F(CameraNoDevice, DegreePropertiesUseTheCameraFactorNotPi) {
  EXPECT_EQ(kvx->RADIAN(), kCamFactor);
  EXPECT_DOUBLE_EQ(kvx->CAM_angleBilBOARD().ToDouble(), -90.0);

  kvx->CAM_angleDEGRE(Variant(int16_t(90)));
  EXPECT_DOUBLE_EQ(Yaw(*kvx), 1.5699382227393899);
  EXPECT_DOUBLE_EQ(kvx->CAM_angleDEGRE().ToDouble(), 90.0);
  EXPECT_NEAR(kvx->CAM_angleBilBOARD().ToDouble(), 0.0, 1e-12);
  ExpectVec(kvx->GET_CameraAT(), 0, 0, 0);  // the property writers do not re-aim

  kvx->CAM_angle(Variant("0.5"));
  EXPECT_EQ(Yaw(*kvx), 0.5);

  kvx->SET_camera_DEGRE(Variant(45.0f));
  EXPECT_DOUBLE_EQ(Yaw(*kvx), double(45.0f) * kCamFactor);
  ExpectVec(kvx->GET_CameraAT(), std::cos(45 * kCamFactor), 0, std::sin(45 * kCamFactor));

  kvx->Camera_set_ANGy_DEGREE(Variant(int16_t(30)));
  EXPECT_DOUBLE_EQ(Pitch(*kvx), 30 * kCamFactor);
  EXPECT_DOUBLE_EQ(kvx->CAM_angleYdeg().ToDouble(), 30.0);
  EXPECT_EQ(kvx->Camera_ANY().ToDouble(), Pitch(*kvx));
  EXPECT_NEAR(kvx->GET_CameraAT().y, std::sin(30 * kCamFactor), 1e-6);

  kvx->SET_camera_ANY_DEGRE(Variant("-10"));
  EXPECT_DOUBLE_EQ(Pitch(*kvx), -10 * kCamFactor);

  EXPECT_EQ(ErrorOf([&] { kvx->SET_camera_DEGRE(Variant("north")); }), rt::errTypeMismatch);
  EXPECT_EQ(ErrorOf([&] { kvx->CAM_angleDEGRE(Variant("x")); }), rt::errTypeMismatch);
}

TEST_F(CameraNoDevice, TurnsAreScaledByFrameTimeAndStandStillBeforeTheFirstFrame) {
  kvx->Camera_Move_Left(Variant(0.001));
  kvx->Camera_Move_UP(Variant(0.001));
  EXPECT_EQ(Yaw(*kvx), 0.0);  // NBFrame is still Empty
  EXPECT_EQ(Pitch(*kvx), 0.0);

  kvx->NBFrame(Variant(int32_t(17)));
  struct Case {
    void (korva_DX7::*move)(const Variant&);
    double dYaw, dPitch;
  } cases[] = {
      {&korva_DX7::Camera_Move_Left, 0.017, 0},
      {&korva_DX7::Camera_Move_Right, -0.017, 0},
      {&korva_DX7::Camera_Move_UP, 0, 0.017},
      {&korva_DX7::Camera_Move_DOWN, 0, -0.017},
  };
  for (const auto& c : cases) {
    double y0 = Yaw(*kvx), p0 = Pitch(*kvx);
    ((*kvx).*c.move)(Variant(0.001));
    EXPECT_NEAR(Yaw(*kvx) - y0, c.dYaw, 1e-12);
    EXPECT_NEAR(Pitch(*kvx) - p0, c.dPitch, 1e-12);
  }
  // The eye did not move and the target follows the new angles.
  ExpectVec(kvx->GET_CameraEYE(), 0, 0, 0);
  D3DVECTOR at = AimedTarget(*kvx);
  ExpectVec(kvx->GET_CameraAT(), at.x, at.y, at.z);
}

TEST_F(CameraNoDevice, PitchMovesStopAtTheirOwnBound) {
  kvx->NBFrame(Variant(int16_t(1)));
  kvx->Camera_Move_UP(Variant(10.0));
  EXPECT_EQ(Pitch(*kvx), 3.1459875106811523);  // kept by the update's looser bound
  kvx->Camera_Move_UP(Variant(10.0));
  EXPECT_EQ(Pitch(*kvx), 3.1459875106811523);
  kvx->Camera_Move_DOWN(Variant(100.0));
  EXPECT_EQ(Pitch(*kvx), -3.1459875106811523);
}

TEST_F(CameraOnDevice, TurnsFollowTheFrameClock) {
  Frame(16);
  ASSERT_EQ(kvx->NBFrame().ToLong(), 17);
  double y0 = Yaw(*kvx);
  kvx->Camera_Move_Left(Variant(0.001));
  EXPECT_NEAR(Yaw(*kvx) - y0, 0.017, 1e-12);
  ExpectAimedView(*kvx);

  Frame(32);
  ASSERT_EQ(kvx->NBFrame().ToLong(), 33);
  y0 = Yaw(*kvx);
  kvx->Camera_Move_Right(Variant(0.001f));
  EXPECT_NEAR(Yaw(*kvx) - y0, -0.033, 1e-8);
  double p0 = Pitch(*kvx);
  kvx->Camera_Move_DOWN(Variant(0.01));
  EXPECT_NEAR(Pitch(*kvx) - p0, -0.33, 1e-12);
  ExpectAimedView(*kvx);
}

TEST_F(CameraOnDevice, StepsIgnoreFrameTimeAndReaimTheView) {
  Frame(99);  // a long frame must not lengthen the steps
  kvx->CAM_angle(Variant(0.0));
  kvx->SET_cameraEYE(D3DVECTOR{1, 2, 3});
  ExpectAimedView(*kvx);

  kvx->Camera_Move_Foward(Variant(int16_t(10)));
  ExpectVec(kvx->GET_CameraEYE(), 11, 2, 3);
  ExpectAimedView(*kvx);
  kvx->Camera_Move_Backward(Variant(4.0));
  ExpectVec(kvx->GET_CameraEYE(), 7, 2, 3);
  kvx->Camera_Elevator_UP(Variant(5.0f));
  ExpectVec(kvx->GET_CameraEYE(), 7, 7, 3);
  kvx->Camera_Elevator_DOWN(Variant("2.5"));
  ExpectVec(kvx->GET_CameraEYE(), 7, 4.5, 3);
  ExpectAimedView(*kvx);

  // Ninety camera degrees is not quite a right angle: a little x creeps in.
  kvx->CAM_angleDEGRE(Variant(int16_t(90)));
  kvx->Camera_Move_Foward(Variant(int16_t(10)));
  ExpectVec(kvx->GET_CameraEYE(), 7 + 10 * std::cos(1.5699382227393899), 4.5, 3 + 10 * std::sin(1.5699382227393899),
            1e-5);
  EXPECT_NEAR(kvx->GET_CameraEYE().x, 7.0086, 1e-4);
  ExpectAimedView(*kvx);

  kvx->Camera_set_EYE(D3DVECTOR{-1, -2, -3});
  ExpectVec(kvx->GET_CameraEYE(), -1, -2, -3);
  ExpectAimedView(*kvx);
}

TEST_F(CameraNoDevice, LastEyeFollowsOnlyMovesThatChangeEveryCoordinate) {
  kvx->CAM_angle(Variant(0.0));
  kvx->SET_cameraEYE(D3DVECTOR{1, 1, 1});  // not a move: the last eye stays at the origin
  ExpectVec(kvx->GET_LastEYE(), 0, 0, 0);

  kvx->Camera_Move_Foward(Variant(int16_t(5)));  // (1,1,1) differs from (0,0,0) everywhere
  ExpectVec(kvx->GET_LastEYE(), 1, 1, 1);
  ExpectVec(kvx->GET_CameraEYE(), 6, 1, 1);

  kvx->Camera_Move_Foward(Variant(int16_t(5)));  // level walk: y unchanged, nothing saved
  ExpectVec(kvx->GET_LastEYE(), 1, 1, 1);
  ExpectVec(kvx->GET_CameraEYE(), 11, 1, 1);
  ExpectVec(kvx->Get_CameraDIR(), 1, 0, 0);

  kvx->REcallCAM();  // back to the older position, two steps behind
  ExpectVec(kvx->GET_CameraEYE(), 1, 1, 1);
  ExpectVec(kvx->get_ORIGIN_kam(), 1, 1, 1);
  ExpectVec(kvx->Get_CameraDIR(), 0, 0, 0);

  // A diagonal move is remembered and gives a unit direction.
  kvx->SET_cameraEYE(D3DVECTOR{4, 5, 5});
  kvx->Camera_Elevator_UP(Variant(int16_t(0)));  // saves (4,5,5): all three differ from (1,1,1)
  kvx->SET_cameraEYE(D3DVECTOR{7, 5, 9});
  ExpectVec(kvx->Get_CameraDIR(), 0.6, 0, 0.8);
}

TEST_F(CameraNoDevice, BadStepArgumentFailsAfterTheEyeWasSaved) {
  kvx->SET_cameraEYE(D3DVECTOR{1, 2, 3});
  EXPECT_EQ(ErrorOf([&] { kvx->Camera_Move_Foward(Variant("abc")); }), rt::errTypeMismatch);
  ExpectVec(kvx->GET_LastEYE(), 1, 2, 3);
  ExpectVec(kvx->GET_CameraEYE(), 1, 2, 3);
  EXPECT_EQ(ErrorOf([&] { kvx->Camera_Elevator_UP(Variant(1e39)); }), rt::errOverflow);
  ExpectVec(kvx->GET_CameraEYE(), 1, 2, 3);
}

TEST_F(CameraNoDevice, SideStepsAndTheNegatedLeftStep) {
  const double strafe = (0.0 / kCamFactor - 90.0) * kCamFactor;
  const double sx = std::cos(strafe), sz = std::sin(strafe);

  kvx->CAM_step_RIGHT(10.0f);
  ExpectVec(kvx->GET_CameraEYE(), 10 * sx, 0, 10 * sz);
  EXPECT_NEAR(kvx->GET_CameraEYE().x, 0.0086, 1e-4);
  EXPECT_NEAR(kvx->GET_CameraEYE().z, -10.0, 1e-5);
  ExpectVec(kvx->GET_LastEYE(), 10 * sx, 0, 10 * sz);  // both end at the moved position

  float step = 5.0f;
  kvx->CAM_step_LEFT(step);
  EXPECT_EQ(step, -5.0f);
  ExpectVec(kvx->GET_CameraEYE(), 5 * sx, 0, 5 * sz);
  kvx->CAM_step_LEFT(step);  // the same variable now steps to the right
  EXPECT_EQ(step, 5.0f);
  ExpectVec(kvx->GET_CameraEYE(), 10 * sx, 0, 10 * sz);
}

TEST_F(CameraOnDevice, JumpRisesSevenUpdatesFallsAndLands) {
  kvx->NBFrame(Variant(int32_t(100)));  // ElapseFrame 100 at every update
  kvx->SET_cameraEYE(D3DVECTOR{0, 3, 0});
  std::vector<float> heights;
  for (int i = 0; i < 14; ++i) {
    kvx->CAM_jump();  // during a jump, a further call only advances it
    heights.push_back(kvx->GET_CameraEYE().y);
  }
  std::vector<float> expected = {11, 19, 27, 35, 43, 51, 59, 51, 43, 35, 27, 19, 11, 3};
  EXPECT_EQ(heights, expected);
  ExpectAimedView(*kvx);

  kvx->CAM_jump();  // landed: this call starts a new jump, rising again
  EXPECT_EQ(kvx->GET_CameraEYE().y, 11.0f);
}

TEST_F(CameraOnDevice, JumpAdvancesOnceAtEveryFrame) {
  Frame(99);
  kvx->SET_cameraEYE(D3DVECTOR{0, 10, 0});
  kvx->CAM_jump();
  EXPECT_EQ(kvx->GET_CameraEYE().y, 18.0f);
  std::vector<float> heights;
  for (int i = 0; i < 13; ++i) {
    Frame(99);
    heights.push_back(kvx->GET_CameraEYE().y);
  }
  std::vector<float> expected = {26, 34, 42, 50, 58, 66, 58, 50, 42, 34, 26, 18, 10};
  EXPECT_EQ(heights, expected);
  Frame(99);  // no jump any more: frames leave the eye alone
  EXPECT_EQ(kvx->GET_CameraEYE().y, 10.0f);
}

TEST_F(CameraOnDevice, SetCameraAimsAtTheFixedPointThenByTheAngles) {
  kvx->CAM_angle(Variant(0.0));
  Variant r = kvx->SET_camera(D3DVECTOR{0, 0, -50}, Variant(int16_t(7)));  // VEC_to is not read
  EXPECT_TRUE(r.IsEmpty());
  auto views = TransformsSet(dx::D3DTRANSFORMSTATE_VIEW);
  ASSERT_EQ(views.size(), 2u);
  ExpectMatrixNear(views[0], LookAt({0, 0, -50}, {0, 0, 150}));
  ExpectMatrixNear(views[1], LookAt({0, 0, -50}, {1, 0, -50}));
  ExpectVec(kvx->GET_CameraEYE(), 0, 0, -50);
  ExpectVec(kvx->GET_CameraAT(), 1, 0, -50);

  D3DVECTOR from, to;
  EXPECT_TRUE(kvx->GET_camera(from, to).IsEmpty());
  ExpectVec(from, 0, 0, -50);
  ExpectVec(to, 1, 0, -50);
}

TEST_F(CameraNoDevice, SetCameraNeedsTheDeviceButOtherMembersDoNot) {
  kvx->SET_cameraEYE(D3DVECTOR{1, 2, 3});
  EXPECT_EQ(ErrorOf([&] { kvx->SET_camera(D3DVECTOR{9, 9, 9}); }), rt::errObjectNotSet);
  ExpectVec(kvx->GET_CameraEYE(), 1, 2, 3);
  ExpectVec(kvx->GET_CameraAT(), 2, 2, 3);
}

TEST_F(CameraNoDevice, PointsAheadOfTheEye) {
  kvx->SET_cameraEYE(D3DVECTOR{1, 2, 3});
  kvx->CAM_angle(Variant(0.5));
  kvx->Camera_set_ANGy_DEGREE(Variant(int16_t(20)));
  const double pitch = 20 * kCamFactor;
  ExpectVec(kvx->Get_cam_Forward_VECTOR(4.0f), 1 + 4 * std::cos(0.5), 2 + 8 * std::sin(pitch), 3 + 4 * std::sin(0.5));
  ExpectVec(kvx->Camara_DEST_Vector(Variant(0.3), Variant("0.2")), 1 + std::cos(0.3), 2 + 2 * std::sin(0.2),
            3 + std::sin(0.3));
  EXPECT_EQ(ErrorOf([&] { kvx->Camara_DEST_Vector(Variant("?"), Variant()); }), rt::errTypeMismatch);
}

TEST_F(CameraNoDevice, AxisPointFollowsTheLookLineEvenWhenItIsVertical) {
  kvx->CAM_angle(Variant(M_PI / 4));
  kvx->SET_cameraEYE(D3DVECTOR{0, 1, 0});
  D3DVECTOR at = kvx->GET_CameraAT();
  D3DVECTOR p = kvx->Cam_AXis_transVEC(2.0f);  // slope 1, intercept 0
  EXPECT_FLOAT_EQ(p.x, at.x + 2.0f);
  EXPECT_FLOAT_EQ(p.y, at.y);
  EXPECT_NEAR(p.z, p.x, 1e-5);

  // Looking straight along z from x = 5: the target has the eye's x, the line is vertical.
  kvx->CAM_angle(Variant(M_PI / 2));
  kvx->SET_cameraEYE(D3DVECTOR{5, 0, 0});
  ASSERT_EQ(kvx->GET_CameraAT().x, 5.0f);
  D3DVECTOR q;
  EXPECT_NO_THROW(q = kvx->Cam_AXis_transVEC(1.0f));
  EXPECT_EQ(q.x, 6.0f);
  EXPECT_FALSE(std::isfinite(q.z));
}

TEST_F(CameraOnDevice, BillboardTurnUsesTheWorldFactor) {
  kvx->CAM_angleDEGRE(Variant(int16_t(120)));
  kvx->OBJECT_use_BILBOARDdeg();
  auto worlds = TransformsSet(dx::D3DTRANSFORMSTATE_WORLD);
  ASSERT_EQ(worlds.size(), 1u);
  const float deg = static_cast<float>(kvx->CAM_angleDEGRE().ToDouble() - 90.0);
  const double a = double(deg) * double(kvx->PIFactor());
  const D3DMATRIX& m = worlds[0];
  EXPECT_FLOAT_EQ(m.m11, static_cast<float>(std::cos(a)));
  EXPECT_FLOAT_EQ(m.m13, static_cast<float>(std::sin(a)));
  EXPECT_FLOAT_EQ(m.m31, -static_cast<float>(std::sin(a)));
  EXPECT_FLOAT_EQ(m.m33, static_cast<float>(std::cos(a)));
  EXPECT_EQ(m.m22, 1.0f);
  EXPECT_EQ(m.m12, 0.0f);
  EXPECT_EQ(m.m41, 0.0f);
}

TEST_F(CameraNoDevice, BoxTestOfTheCubeTableWidensTheGroundPlaneByFive) {
  // A box from 0 to 10 in x and z; Light_vertex_TYPE runs the camera test without drawing.
  ASSERT_EQ(kvx->ADD_cubeEXTERN_face({0, 0, 0}, {10, 4, 10}, 0, 0, 0), 0);
  struct Case {
    float x, y, z;
    bool hit;
  } cases[] = {
      {-5, 0, 5, true},     {-5.01f, 0, 5, false}, {14.99f, 0, 5, true}, {15, 0, 5, false},
      {5, 0, -5, true},     {5, 0, 15, false},     {5, 1000, 5, true},   {5, -1000, 14.9f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    kvx->Colision_CUBE(rt::False);
    kvx->SET_cameraEYE(D3DVECTOR{c.x, c.y, c.z});
    kvx->Render_EXTERNcube(Variant(int16_t(0)), rt::True, Light_vertex_TYPE);
    EXPECT_EQ(kvx->Colision_CUBE(), c.hit ? rt::True : rt::False);
    if (c.hit)
      ExpectVec(kvx->GET_CameraEYE(), 0, 0, 0);  // stepped back to the last eye
    else
      ExpectVec(kvx->GET_CameraEYE(), c.x, c.y, c.z);
  }
  // A miss leaves an earlier hit recorded.
  kvx->Colision_CUBE(rt::True);
  kvx->SET_cameraEYE(D3DVECTOR{50, 0, 50});
  kvx->Render_EXTERNcube(Variant(int16_t(0)), rt::True, Light_vertex_TYPE);
  EXPECT_EQ(kvx->Colision_CUBE(), rt::True);
}

// ---------------------------------------------------------------------------------------
// Mouse look
// ---------------------------------------------------------------------------------------

// The vertical centre of mouse look is a private field that only the vertical part writes, and
// every read of the mouse device drains the motion of all axes, so the y samples of one call
// always read 0 and a still centre of 0 never lets the vertical part in. The tests place the
// centre themselves (as a vertical entry on a real machine would have left it), through the
// access that explicit instantiation grants to member pointers.
template <typename Tag, typename Tag::type Member>
struct PrivateField {
  friend typename Tag::type FieldPointer(Tag) { return Member; }
};
struct MouseCentreYField {
  using type = int32_t korva_DX7::*;
  friend type FieldPointer(MouseCentreYField);
};
template struct PrivateField<MouseCentreYField, &korva_DX7::MouseCentreY>;
int32_t& MouseCentreY(korva_DX7& k) { return k.*FieldPointer(MouseCentreYField{}); }

// Every read of the mouse device drains the motion of all axes, so within one call only the
// first x sample can carry motion: the later x samples and every y sample read 0.
class MouseLook : public CameraOnDevice {
 protected:
  // A call whose first sample lies well left of the centre in force (`centre`).
  void CallEntering(int32_t centre) {
    Platform::MoveMouse(centre - 5, 0);
    kvx->CAM_CheckMouse();
  }
};

TEST_F(MouseLook, StillMouseOnTheFirstCallOnlyReaimsTheView) {
  Platform::SetCursorPos(10, 20);
  kvx->CAM_CheckMouse();
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(Pitch(*kvx), 0.0);
  EXPECT_EQ(Platform::CursorPos().x, 10);
  EXPECT_EQ(Platform::CursorPos().y, 20);
  ExpectAimedView(*kvx);
  // Motion to the right or down is not taken: the first sample is tested only for "left".
  Platform::MoveMouse(30, 30);
  Platform::SetCursorPos(10, 20);
  kvx->CAM_CheckMouse();
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(Pitch(*kvx), 0.0);
  EXPECT_EQ(Platform::CursorPos().x, 10);
}

TEST_F(MouseLook, LeftwardMotionTakesTheCentreAndRecentresTheCursor) {
  Frame(16);  // NBFrame 17; lWidth 640 and lheight 480 from the window
  ASSERT_EQ(kvx->lWidth(), 640);
  Platform::MoveMouse(-5, -5);
  Platform::SetCursorPos(5, 6);
  kvx->CAM_CheckMouse();  // d = x3 - 0 = 0: no turn yet, but the centre becomes 320
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(Pitch(*kvx), 0.0);  // the y samples never saw the motion
  EXPECT_EQ(Platform::CursorPos().x, 320);  // both coordinates, though only x moved
  EXPECT_EQ(Platform::CursorPos().y, 240);
  ExpectAimedView(*kvx);

  // From now on a still mouse samples 0 against the centre 320: d = -320, beyond the fine
  // steps, so the yaw stays while the cursor keeps being put back.
  Platform::SetCursorPos(1, 1);
  kvx->CAM_CheckMouse();
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(Platform::CursorPos().x, 320);
  EXPECT_EQ(Platform::CursorPos().y, 240);
}

TEST_F(MouseLook, FineTurnDependsOnTheSampleDistanceFromTheCentre) {
  const double nb = 20;
  kvx->NBFrame(Variant(int32_t(20)));
  // The sample after the entering one reads 0, so d = -centre; the host-written width sets
  // the centre (half of it, halves to even) and the cursor (half of it, truncated, kept on
  // the screen).
  struct Case {
    int32_t width;
    int32_t centre;
    double turn;  // yaw change in units of 0.005 * NBFrame
    int32_t cursorX;
  } cases[] = {
      {2, 1, -0.5, 1}, {4, 2, -1.0, 2},  {6, 3, 0.0, 3},   {-2, -1, 0.5, 0}, {-4, -2, 1.0, 0},
      {-6, -3, 0.0, 0}, {1, 0, 0.0, 0},  {3, 2, -1.0, 1},  {5, 2, -1.0, 2},  {7, 4, 0.0, 3},
  };
  int32_t centre = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    kvx->lWidth(c.width);
    kvx->lheight(480);
    CallEntering(centre);  // takes the new centre
    EXPECT_EQ(Platform::CursorPos().x, c.cursorX);
    EXPECT_EQ(Platform::CursorPos().y, 240);
    centre = c.centre;
    double y0 = Yaw(*kvx);
    CallEntering(centre);
    EXPECT_NEAR(Yaw(*kvx) - y0, c.turn * 0.005 * nb, 1e-12);
    EXPECT_EQ(Pitch(*kvx), 0.0);
  }
}

TEST_F(MouseLook, FrameTimeIsReadOnlyWhenAFineTurnIsTaken) {
  kvx->NBFrame(Variant("soon"));  // the host may store anything here
  Platform::MoveMouse(-5, 0);
  EXPECT_NO_THROW(kvx->CAM_CheckMouse());  // d = 0: no turn, the frame time is not needed
  EXPECT_EQ(Platform::CursorPos().x, 320);
  EXPECT_NO_THROW(kvx->CAM_CheckMouse());  // d = -320: beyond the fine steps
  kvx->lWidth(2);
  kvx->CAM_CheckMouse();  // centre 1 from now on
  Platform::MoveMouse(-4, 0);
  EXPECT_EQ(ErrorOf([&] { kvx->CAM_CheckMouse(); }), rt::errTypeMismatch);  // d = -1 turns
  EXPECT_EQ(Yaw(*kvx), 0.0);
}

TEST_F(MouseLook, VerticalPartClimbsByTheCoarseStepUntilTheUpdateHoldsThePitch) {
  Frame(16);  // NBFrame 17, lheight 480
  MouseCentreY(*kvx) = 240;
  Platform::SetCursorPos(3, 4);
  kvx->CAM_CheckMouse();  // y3 = 0: (240 - 0) * 17 / 100000; y4 - 240 = -240: no fine step
  EXPECT_DOUBLE_EQ(Pitch(*kvx), 0.0408);
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(MouseCentreY(*kvx), 240);
  // Only the vertical part was entered, yet the cursor goes back in both coordinates.
  EXPECT_EQ(Platform::CursorPos().x, 320);
  EXPECT_EQ(Platform::CursorPos().y, 240);
  ExpectAimedView(*kvx);

  for (int i = 1; i < 77; ++i) kvx->CAM_CheckMouse();
  EXPECT_NEAR(Pitch(*kvx), 77 * 0.0408, 1e-12);  // 3.1416: still below the bound
  kvx->CAM_CheckMouse();
  EXPECT_EQ(Pitch(*kvx), 3.1459874287247658);  // held by the update
  kvx->CAM_CheckMouse();
  EXPECT_EQ(Pitch(*kvx), 3.1459874287247658);
  ExpectAimedView(*kvx);
}

TEST_F(MouseLook, VerticalPartAddsTheFineStepNearTheCentre) {
  const double nb = 20;
  kvx->NBFrame(Variant(int32_t(20)));
  // With every y sample 0, the coarse step is centre * NBFrame / 100000 and d = -centre; the
  // part is entered only for a centre beyond 1 either way.
  struct Case {
    int32_t centre;
    bool entered;
    double dPitch;
    int32_t height;     // host-written lheight: the new centre and the cursor's y
    int32_t newCentre;  // half the height, halves to even
    int32_t cursorY;    // half the height, truncated
  } cases[] = {
      {2, true, 2 * nb / 100000 - 0.0005 * nb * 2 / 2, 5, 2, 2},
      {-2, true, -2 * nb / 100000 + 0.0005 * nb * 2 / 2, 7, 4, 3},
      {3, true, 3 * nb / 100000, 9, 4, 4},
      {-3, true, -3 * nb / 100000, 11, 6, 5},
      {1, false, 0, 480, 1, 7},
      {-1, false, 0, 480, -1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre);
    MouseCentreY(*kvx) = c.centre;
    kvx->lheight(c.height);
    Platform::SetCursorPos(7, 7);
    const double p0 = Pitch(*kvx);
    kvx->CAM_CheckMouse();
    EXPECT_NEAR(Pitch(*kvx) - p0, c.dPitch, 1e-12);
    EXPECT_EQ(Yaw(*kvx), 0.0);
    EXPECT_EQ(MouseCentreY(*kvx), c.newCentre);
    EXPECT_EQ(Platform::CursorPos().x, c.entered ? 320 : 7);
    EXPECT_EQ(Platform::CursorPos().y, c.cursorY);
  }
}

TEST_F(CameraNoDevice, MouseLookWithoutInputFailsAndChangesNothing) {
  kvx->lWidth(640);
  kvx->lheight(480);
  Platform::SetCursorPos(7, 7);
  EXPECT_EQ(ErrorOf([&] { kvx->CAM_CheckMouse(); }), rt::errObjectNotSet);
  EXPECT_EQ(Yaw(*kvx), 0.0);
  EXPECT_EQ(Pitch(*kvx), 0.0);
  EXPECT_EQ(Platform::CursorPos().x, 7);
}

}  // namespace
}  // namespace korva
