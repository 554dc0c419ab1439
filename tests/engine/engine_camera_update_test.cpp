/*
 * Checks how the engine turns an eye position, a yaw and a pitch into a look-at point and a
 * Direct3D VIEW transform, and how a jump moves the eye. The tests call the camera setters or
 * present frames, then compare the getters and the traced SetTransform calls with values worked
 * out separately. Reading the transform needs an initialized window and an enabled trace, which
 * the EngineCameraUpdate set-up provides; the bare fixture covers the camera without a device.
 */
#include <cmath>

#include "EngineTestSupport.hpp"
#include "platform/dx/D3DConstants.hpp"

namespace korva::enginetest {
namespace {

class EngineCameraBare : public DX7Fixture {};

// Slightly below pi/180, so expected angles must be built from this value: 90 degrees gives about
// 1.56994 here, not pi/2.
constexpr double kCamFactor = 0.017443758030437666;  // the camera's degree factor

class EngineCameraUpdate : public DX7Fixture {
 protected:
  void SetUp() override {
    DX7Fixture::SetUp();
    hwnd = Window(0, 0, 64, 48);
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    Platform::EnableTrace(true);
  }
  // The last VIEW transform the device received.
  std::vector<double> LastView() const {
    // Searches from the newest call back. The first argument is the transform kind and is dropped,
    // leaving the matrix. An empty result means no VIEW was set, which the jump test relies on.
    auto calls = Platform::TraceOf({"SetTransform"});
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (!it->args.empty() && it->args[0] == dx::D3DTRANSFORMSTATE_VIEW)
        return std::vector<double>(it->args.begin() + 1, it->args.end());
    return {};
  }
  // Flattens the matrix row by row, so it can be compared element for element with the arguments
  // in the trace.
  std::vector<double> ViewOf(const dx::D3DVECTOR& eye, const dx::D3DVECTOR& at) const {
    dx::D3DMATRIX m;
    engine->DX_7()->ViewMatrix(m, eye, at, dx::D3DVECTOR{0, 1, 0}, 0);
    std::vector<double> v;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) v.push_back(m.at(r, c));
    return v;
  }
  win::HWND hwnd = 0;
};

TEST_F(EngineCameraUpdate, LookAtPointFollowsYawAndPitchAndSetsTheView) {
  engine->CAM_angle(rt::Variant(0.5));
  engine->SET_cameraEYE(dx::D3DVECTOR{10, 20, 30});
  auto at = engine->GET_CameraAT();
  EXPECT_EQ(at.x, static_cast<float>(10 + std::cos(0.5)));
  EXPECT_EQ(at.y, 20.0f);
  EXPECT_EQ(at.z, static_cast<float>(30 + std::sin(0.5)));
  EXPECT_EQ(LastView(), ViewOf(dx::D3DVECTOR{10, 20, 30}, at));

  // The pitch lifts the look-at point by its sine; the horizontal part stays whole.
  engine->SET_camera_ANY_DEGRE(rt::Variant(90.0));
  at = engine->GET_CameraAT();
  EXPECT_EQ(at.x, static_cast<float>(10 + std::cos(0.5)));
  EXPECT_EQ(at.y, static_cast<float>(20 + std::sin(90 * kCamFactor)));
}

TEST_F(EngineCameraUpdate, PitchIsClampedBothWays) {
  const double bound = 3.1459874287247658;
  const std::pair<double, double> cases[] = {{4.0, bound}, {-4.0, -bound}, {3.0, 3.0}, {-3.0, -3.0}};
  for (auto [pitch, want] : cases) {
    engine->SET_camera_ANY_DEGRE(rt::Variant(pitch / kCamFactor));
    // A clamped pitch must equal the bound exactly. An unclamped one went through a division and a
    // multiplication by the factor, so it gets a small rounding tolerance.
    EXPECT_NEAR(engine->CAM_angleY().ToDouble(), want, want == bound || want == -bound ? 0.0 : 1e-12) << pitch;
  }
}

TEST_F(EngineCameraUpdate, ExplicitTargetIsForgottenAtTheNextUpdate) {
  dx::D3DVECTOR eye{1, 2, 3}, target{50, 2, 3};
  EXPECT_TRUE(engine->SET_camera_DirectioN(eye, target).IsEmpty());
  EXPECT_EQ(LastView(), ViewOf(eye, target));
  EXPECT_EQ(engine->GET_CameraAT().x, 50.0f);
  engine->Camera_update();
  auto at = engine->GET_CameraAT();
  EXPECT_EQ(at.x, 2.0f);  // yaw 0 after set-up
  EXPECT_EQ(at.z, 3.0f);
  EXPECT_EQ(LastView(), ViewOf(eye, at));
}

TEST_F(EngineCameraUpdate, JumpRisesAndLandsByWholeSteps) {
  engine->SET_cameraEYE(dx::D3DVECTOR{0, 10, 0});
  engine->NBFrame(rt::Variant(int32_t(100)));  // ElapseFrame 100 at every update
  std::vector<float> heights;
  engine->CAM_jump();  // the first update
  heights.push_back(engine->GET_CameraEYE().y);
  for (int k = 2; k <= 14; ++k) {
    engine->Camera_update();
    heights.push_back(engine->GET_CameraEYE().y);
  }
  // At a frame time of 100 each update moves the eye by 8: seven steps up from 10 to 66, then
  // seven down to 10.
  const std::vector<float> want{18, 26, 34, 42, 50, 58, 66, 58, 50, 42, 34, 26, 18, 10};
  EXPECT_EQ(heights, want);
  engine->Camera_update();  // landed: no more steps
  EXPECT_EQ(engine->GET_CameraEYE().y, 10.0f);
}

TEST_F(EngineCameraUpdate, FlippAdvancesAnActiveJumpOncePerFrame) {
  engine->SET_cameraEYE(dx::D3DVECTOR{0, 10, 0});
  Platform::SetTick(1000);
  engine->FLIPP(hwnd);
  // 99 ms plus one gives a frame time of 100, so the jump takes the same 14 steps: CAM_jump makes
  // the first and the loop's 13 flips the rest.
  Platform::AdvanceTime(99);
  engine->FLIPP(hwnd);  // NBFrame 100 from here on
  engine->CAM_jump();
  for (int k = 2; k <= 14; ++k) {
    Platform::AdvanceTime(99);
    engine->FLIPP(hwnd);
  }
  EXPECT_EQ(engine->GET_CameraEYE().y, 10.0f);
  Platform::ClearTrace();
  engine->FLIPP(hwnd);  // no jump: FLIPP leaves the camera alone
  EXPECT_TRUE(LastView().empty());
}

TEST_F(EngineCameraBare, CameraUpdateWorksWithoutADeviceButTheDirectCallDoesNot) {
  engine->SET_cameraEYE(dx::D3DVECTOR{1, 2, 3});
  EXPECT_EQ(engine->GET_CameraAT().x, 2.0f);
  // Straight along z the x-z line is vertical: no error.
  engine->CAM_angle(rt::Variant(3.14159265358979323846 / 2));
  EXPECT_EQ(ErrorOf([&] { engine->Camera_update(); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine->SET_camera_DirectioN(dx::D3DVECTOR{7, 7, 7}, dx::D3DVECTOR{}); }),
            rt::errObjectNotSet);
  // The eye is still at 1, not 7: the failed call did not change the stored position.
  EXPECT_EQ(engine->GET_CameraEYE().x, 1.0f);
}

}  // namespace
}  // namespace korva::enginetest
