// Matrix builders and world-transform setters of the engine: results against matrices composed
// here from their factors, the WORLD transform through the device trace, and a cube placed by
// the setters and rendered to pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Variant.hpp"
#include "support/FailurePictures.hpp"

namespace korva {
namespace {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using dx::Platform;
using rt::Variant;

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

// --- factors written out here, independent of the engine ---
D3DMATRIX Id() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1;
  return m;
}
D3DMATRIX S(float x, float y, float z) {
  D3DMATRIX m = Id();
  m.m11 = x, m.m22 = y, m.m33 = z;
  return m;
}
D3DMATRIX T(float x, float y, float z) {
  D3DMATRIX m = Id();
  m.m41 = x, m.m42 = y, m.m43 = z;
  return m;
}
// Row-vector rotations: x turns +y toward -z, y turns +x toward +z, z turns +x toward -y.
D3DMATRIX R(int axis, double a) {
  D3DMATRIX m = Id();
  float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  if (axis == 0) m.m22 = c, m.m23 = -s, m.m32 = s, m.m33 = c;
  if (axis == 1) m.m11 = c, m.m13 = s, m.m31 = -s, m.m33 = c;
  if (axis == 2) m.m11 = c, m.m12 = -s, m.m21 = s, m.m22 = c;
  return m;
}
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.at(i, k)) * b.at(k, j);
      r.at(i, j) = static_cast<float>(s);
    }
  return r;
}
// Degrees through the engine's world factor, zero angles skipped.
D3DMATRIX Rdeg(float ax, float ay, float az, float k) {
  D3DMATRIX m = Id();
  if (ax != 0) m = Mul(m, R(0, double(ax) * k));
  if (ay != 0) m = Mul(m, R(1, double(ay) * k));
  if (az != 0) m = Mul(m, R(2, double(az) * k));
  return m;
}
D3DVECTOR Apply(const D3DVECTOR& p, const D3DMATRIX& m) {
  double v[4] = {p.x, p.y, p.z, 1}, o[4] = {};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) o[j] += v[k] * m.at(k, j);
  return D3DVECTOR{float(o[0] / o[3]), float(o[1] / o[3]), float(o[2] / o[3])};
}
D3DMATRIX Sample() {  // a matrix with no zero and no symmetry
  D3DMATRIX m;
  for (int i = 0; i < 16; ++i) (&m.m11)[i] = float(i + 1) * (i % 3 == 0 ? -0.5f : 1.25f);
  return m;
}

void ExpectMatrix(const D3DMATRIX& got, const D3DMATRIX& want, double tol = 0) {
  for (int i = 0; i < 16; ++i) {
    if (tol == 0)
      EXPECT_EQ((&got.m11)[i], (&want.m11)[i]) << "element " << i;
    else
      EXPECT_NEAR((&got.m11)[i], (&want.m11)[i], tol) << "element " << i;
  }
}
void ExpectPoint(const D3DVECTOR& p, double x, double y, double z, double tol = 1e-5) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

std::vector<D3DMATRIX> WorldsSet() {
  std::vector<D3DMATRIX> out;
  for (const auto& c : Platform::TraceOf({"SetTransform"})) {
    if (c.args.size() != 17 || c.args[0] != dx::D3DTRANSFORMSTATE_WORLD) continue;
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i) (&m.m11)[i] = static_cast<float>(c.args[1 + i]);
    out.push_back(m);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Builders (no device needed)
// ---------------------------------------------------------------------------------------

class MatrixBuilders : public ::testing::Test {
 protected:
  rt::Ref<korva_DX7> kvx = rt::New<korva_DX7>();
};

TEST_F(MatrixBuilders, IdentitiesAndTranslations) {
  D3DMATRIX m = Sample();
  kvx->IdentityMatrix(m);
  ExpectMatrix(m, Id());
  m = Sample();
  kvx->MIdentity(m);
  ExpectMatrix(m, Id());
  ExpectMatrix(kvx->RetIdentityMatrix(), Id());
  ExpectMatrix(kvx->ID_Matrix(), Id());
  m = Sample();
  kvx->TranslateMatrix(m, D3DVECTOR{1, -2, 3});
  ExpectMatrix(m, T(1, -2, 3));
  ExpectMatrix(kvx->RetTranslateMatrix(D3DVECTOR{4, 5, 6}), T(4, 5, 6));
}

TEST_F(MatrixBuilders, RadianRotationBuildersUseTheEngineConvention) {
  for (float a : {0.3f, -1.2f, 3.0f}) {
    D3DMATRIX m;
    kvx->RotateXMatrix(m, a);
    ExpectMatrix(m, R(0, a));
    ExpectMatrix(kvx->RetRotateXMatrix(a), R(0, a));
    kvx->RotateYMatrix(m, a);
    ExpectMatrix(m, R(1, a));
    ExpectMatrix(kvx->RetRotateYMatrix(a), R(1, a));
    kvx->RotateZMatrix(m, a);
    ExpectMatrix(m, R(2, a));
    ExpectMatrix(kvx->RetRotateZMatrix(a), R(2, a));
  }
  // The convention in words: a quarter turn about x takes +y to -z.
  ExpectPoint(Apply({0, 1, 0}, kvx->RetRotateXMatrix(float(M_PI / 2))), 0, 0, -1);
  ExpectPoint(Apply({1, 0, 0}, kvx->RetRotateYMatrix(float(M_PI / 2))), 0, 0, 1);
  ExpectPoint(Apply({1, 0, 0}, kvx->RetRotateZMatrix(float(M_PI / 2))), 0, -1, 0);
}

TEST_F(MatrixBuilders, ProductsPutTheSecondArgumentFirst) {
  D3DMATRIX a = Sample(), b = Mul(T(1, 2, 3), R(1, 0.7));
  ExpectMatrix(kvx->MMultiply(a, b), Mul(b, a), 1e-4);
  ExpectMatrix(kvx->MTranslate(a, 1, 2, 3), Mul(a, T(1, 2, 3)), 1e-4);
  ExpectMatrix(kvx->MTrans_EX(a, D3DVECTOR{-4, 0, 9}), Mul(a, T(-4, 0, 9)), 1e-4);
  ExpectMatrix(kvx->MScale(a, 2, -1, 0.5f), Mul(a, S(2, -1, 0.5f)), 1e-4);
  // dSource is applied first: a point moved, then scaled.
  ExpectPoint(Apply({1, 1, 1}, kvx->MScale(T(1, 0, 0), 2, 2, 2)), 4, 2, 2);
}

TEST_F(MatrixBuilders, DegreeRotationAppliesXThenYThenZAndSkipsZeros) {
  const D3DMATRIX src = Sample();
  ExpectMatrix(kvx->MRotate(src, 0, 0, 0), src);  // exact copy: no factor at all
  const float k = kvx->PIFactor();
  ExpectMatrix(kvx->MRotate(src, 30, 0, 0), Mul(src, R(0, 30.0 * k)), 1e-4);
  ExpectMatrix(kvx->MRotate(Id(), 10, 20, 30), Rdeg(10, 20, 30, k), 1e-6);
  // The order shows: x then y differs from y then x.
  ExpectPoint(Apply({0, 1, 0}, kvx->MRotate(Id(), 90, 90, 0)), 1, 0, 0);  // +y -> -z -> +x
  ExpectPoint(Apply({0, 1, 0}, Mul(R(1, M_PI / 2), R(0, M_PI / 2))), 0, 0, -1);  // y first: +y stays, -> -z
  // 90 degrees through the 32-bit factor is not exactly a quarter turn.
  D3DMATRIX q = kvx->MRotate(Id(), 90, 0, 0);
  EXPECT_NE(q.m22, 0.0f);
  EXPECT_NEAR(q.m22, 0.0f, 1e-7);
}

TEST_F(MatrixBuilders, ScaleRotateMoveComposesInApplicationOrder) {
  D3DMATRIX m = kvx->M_Scale_Rotate_MOV({2, 2, 2}, {0, 90, 0}, {10, 0, 0});
  ExpectPoint(Apply({1, 0, 0}, m), 10, 0, 2);  // scaled to (2,0,0), turned to (0,0,2), moved
  const float k = kvx->PIFactor();
  ExpectMatrix(kvx->M_Scale_Rotate_MOV({1, 2, 3}, {15, -40, 70}, {-1, 5, 7}),
               Mul(Mul(S(1, 2, 3), Rdeg(15, -40, 70, k)), T(-1, 5, 7)), 1e-5);
}

TEST_F(MatrixBuilders, DegreeMembersFollowAChangedPIFactor) {
  kvx->PIFactor(1.0f);  // now they take radians
  ExpectPoint(Apply({0, 1, 0}, kvx->MRotate(Id(), 3.14159265f, 0, 0)), 0, -1, 0);
  ExpectPoint(Apply({1, 0, 0}, kvx->M_Scale_Rotate_MOV({1, 1, 1}, {0, float(M_PI / 2), 0}, {0, 0, 0})), 0, 0, 1);
}

TEST_F(MatrixBuilders, BoundingBoxOfVertexArrays) {
  rt::Array<D3DVERTEX> one(0, 0);
  one(0) = D3DVERTEX{1, -2, 3, 9, 9, 9, 9, 9};
  dx::D3DRMBOX box;
  kvx->OBJECT_getBoundingBOX(one, box);
  ExpectPoint(box.min, 1, -2, 3, 0);
  ExpectPoint(box.max, 1, -2, 3, 0);

  // Lower bound 5; each axis on its own; normals and texture coordinates are not read.
  rt::Array<D3DVERTEX> v(5, 8);
  v(5) = D3DVERTEX{0, 0, 0, -100, -100, -100, -100, -100};
  v(6) = D3DVERTEX{4, -1, 2, 0, 0, 0, 0, 0};
  v(7) = D3DVERTEX{-3, 5, 1, 0, 0, 0, 0, 0};
  v(8) = D3DVERTEX{2, 2, -7, 100, 100, 100, 0, 0};
  kvx->OBJECT_getBoundingBOX(v, box);
  ExpectPoint(box.min, -3, -1, -7, 0);
  ExpectPoint(box.max, 4, 5, 2, 0);

  dx::D3DRMBOX untouched{{7, 7, 7}, {7, 7, 7}};
  rt::Array<D3DVERTEX> none;
  EXPECT_EQ(ErrorOf([&] { kvx->OBJECT_getBoundingBOX(none, untouched); }), rt::errSubscript);
  ExpectPoint(untouched.min, 7, 7, 7, 0);

  // An array whose upper bound is the largest Long: the count stops there.
  rt::Array<D3DVERTEX> top(INT32_MAX - 1, INT32_MAX);
  top(INT32_MAX - 1) = D3DVERTEX{1, 2, 3, 0, 0, 0, 0, 0};
  top(INT32_MAX) = D3DVERTEX{-1, 5, 0, 0, 0, 0, 0, 0};
  kvx->OBJECT_getBoundingBOX(top, box);
  ExpectPoint(box.min, -1, 2, 0, 0);
  ExpectPoint(box.max, 1, 5, 3, 0);
}

TEST_F(MatrixBuilders, SettersNeedTheDevice) {
  EXPECT_EQ(ErrorOf([&] { kvx->CLearMATRIX(); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { kvx->OBJECT_move(Variant(1.0), Variant(), Variant()); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { kvx->OBJECT_Scale_Rotate_MovEX({1, 1, 1}, {}, {}); }), rt::errObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { kvx->TransFORM(Id()); }), rt::errObjectNotSet);
}

// ---------------------------------------------------------------------------------------
// Setters on a device
// ---------------------------------------------------------------------------------------

class WorldTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Reset();
    hwnd = Platform::CreateWindow(0, 0, 320, 240);
    kvx = rt::New<korva_DX7>();
    ASSERT_EQ(kvx->Initialize_Windowed(hwnd), rt::True);
    Platform::EnableTrace(true);
    Platform::ClearTrace();
  }
  // The single WORLD matrix the last call set.
  D3DMATRIX OnlyWorld() {
    auto w = WorldsSet();
    EXPECT_EQ(w.size(), 1u);
    Platform::ClearTrace();
    return w.empty() ? D3DMATRIX{} : w.back();
  }
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> kvx;
};

TEST_F(WorldTransform, EachSetterReplacesTheWorldWithItsComposition) {
  const float k = kvx->PIFactor();
  const Variant two(int16_t(2)), half(0.5), three("3");
  struct Case {
    const char* name;
    std::function<void()> call;
    D3DMATRIX want;
  } cases[] = {
      {"scale", [&] { kvx->OBJECT_scale(two, half, three); }, S(2, 0.5f, 3)},
      {"move", [&] { kvx->OBJECT_move(two, half, three); }, T(2, 0.5f, 3)},
      {"rotate", [&] { kvx->OBJECT_rotate(Variant(10.0), Variant(-20.0f), Variant(int16_t(30))); },
       Rdeg(10, -20, 30, k)},
      {"scale-move", [&] { kvx->OBJECT_Scale_MOV(two, two, two, Variant(1.0), Variant(2.0), Variant(3.0)); },
       Mul(S(2, 2, 2), T(1, 2, 3))},
      {"scale-rotate",
       [&] { kvx->OBJECT_Scale_Rotate(two, half, three, Variant(0.0), Variant(45.0), Variant(0.0)); },
       Mul(S(2, 0.5f, 3), Rdeg(0, 45, 0, k))},
      {"scale-rotate-move",
       [&] {
         kvx->OBJECT_Scale_Rotate_MOV(two, half, three, Variant(5.0), Variant(60.0), Variant(-15.0), Variant(7.0),
                                      Variant(-8.0), Variant(9.0));
       },
       Mul(Mul(S(2, 0.5f, 3), Rdeg(5, 60, -15, k)), T(7, -8, 9))},
      {"move-rotate",
       [&] { kvx->OBJECT_MOV_rotate(Variant(7.0), Variant(-8.0), Variant(9.0), Variant(5.0), Variant(60.0), Variant()); },
       Mul(T(7, -8, 9), Rdeg(5, 60, 0, k))},
      {"vectors", [&] { kvx->OBJECT_Scale_Rotate_MovEX({2, 0.5f, 3}, {5, 60, -15}, {7, -8, 9}); },
       Mul(Mul(S(2, 0.5f, 3), Rdeg(5, 60, -15, k)), T(7, -8, 9))},
      {"transform", [&] { kvx->TransFORM(Sample()); }, Sample()},
      {"clear", [&] { kvx->CLearMATRIX(); }, Id()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    ExpectMatrix(OnlyWorld(), c.want, 1e-5);
  }
}

TEST_F(WorldTransform, DocumentedPlacements) {
  kvx->OBJECT_rotate(Variant(int16_t(90)), Variant(), Variant());
  D3DMATRIX rx = OnlyWorld();
  ExpectPoint(Apply({0, 1, 0}, rx), 0, 0, -1);
  EXPECT_NE(rx.m22, 0.0f);  // near 1e-8, not exactly 0
  kvx->OBJECT_rotate(Variant(), Variant(int16_t(90)), Variant());
  ExpectPoint(Apply({1, 0, 0}, OnlyWorld()), 0, 0, 1);
  kvx->OBJECT_rotate(Variant(), Variant(), Variant(int16_t(90)));
  ExpectPoint(Apply({1, 0, 0}, OnlyWorld()), 0, -1, 0);

  const Variant two(int16_t(2)), zero, ninety(int16_t(90)), ten(int16_t(10));
  kvx->OBJECT_Scale_Rotate_MOV(two, two, two, zero, ninety, zero, ten, zero, zero);
  ExpectPoint(Apply({1, 0, 0}, OnlyWorld()), 10, 0, 2);
  kvx->OBJECT_MOV_rotate(ten, zero, zero, zero, ninety, zero);  // moved, then turned about the origin
  ExpectPoint(Apply({0, 0, 0}, OnlyWorld()), 0, 0, 10);

  kvx->OBJECT_scale(Variant(int16_t(1)), Variant(), Variant(int16_t(1)));  // Empty flattens y
  ExpectPoint(Apply({3, 4, 5}, OnlyWorld()), 3, 0, 5);

  kvx->PIFactor(1.0f);
  kvx->OBJECT_rotate(Variant(3.14159265), Variant(), Variant());
  ExpectPoint(Apply({0, 1, 0}, OnlyWorld()), 0, -1, 0);
}

TEST_F(WorldTransform, BadArgumentKeepsThePreviousWorld) {
  kvx->OBJECT_move(Variant(1.0), Variant(2.0), Variant(3.0));
  Platform::ClearTrace();
  EXPECT_EQ(ErrorOf([&] { kvx->OBJECT_move(Variant("left"), Variant(), Variant()); }), rt::errTypeMismatch);
  EXPECT_EQ(ErrorOf([&] {
              kvx->OBJECT_Scale_Rotate_MOV(Variant(1.0), Variant(1.0), Variant(1.0), Variant(), Variant(), Variant(),
                                           Variant(1e39), Variant(), Variant());
            }),
            rt::errOverflow);
  EXPECT_TRUE(WorldsSet().empty());
  D3DMATRIX w;
  kvx->D3D_DEV()->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, w);
  ExpectMatrix(w, T(1, 2, 3));
  // Clearing can be repeated and always gives the identity.
  kvx->CLearMATRIX();
  kvx->CLearMATRIX();
  auto worlds = WorldsSet();
  ASSERT_EQ(worlds.size(), 2u);
  ExpectMatrix(worlds[0], Id());
  ExpectMatrix(worlds[1], Id());
}

// ---------------------------------------------------------------------------------------
// A unit cube placed by the setters, rendered
// ---------------------------------------------------------------------------------------

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF;

// 36 lit vertices of the cube from -0.5 to 0.5: -z red, +z green, -x blue, +x yellow,
// -y cyan, +y magenta.
rt::Array<D3DLVERTEX> ColouredCube() {
  rt::Array<D3DLVERTEX> v(0, 35);
  int n = 0;
  auto quad = [&](D3DVECTOR a, D3DVECTOR b, D3DVECTOR c, D3DVECTOR d, uint32_t colour) {
    for (const D3DVECTOR& p : {a, b, c, a, c, d}) {
      D3DLVERTEX& q = v(n++);
      q.x = p.x, q.y = p.y, q.z = p.z;
      q.color = static_cast<int32_t>(colour);
    }
  };
  const float h = 0.5f;
  quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, kRed);
  quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, kGreen);
  quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, kBlue);
  quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, kYellow);
  quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, kCyan);
  quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, kMagenta);
  return v;
}

class PlacedCube : public WorldTransform {
 protected:
  void SetUp() override {
    WorldTransform::SetUp();
    kvx->CAM_angle(Variant(M_PI / 2));  // looking along +z
    kvx->SET_cameraEYE(D3DVECTOR{0, 0, -10});
  }
  // Draws the cube with whatever `place` makes the WORLD transform and returns the frame.
  dx::Picture Draw(const std::function<void()>& place, const std::string& png) {
    auto dev = kvx->D3D_DEV();
    dev->Clear(0, nullptr, 0, dx::D3DCLEAR_TARGET | dx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
    dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);  // none: the cube is closed anyway
    dev->SetRenderState(dx::D3DRENDERSTATE_ZENABLE, 1);
    dev->SetTexture(0, nullptr);
    place();
    dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_LVERTEX, cube, 36, 0);
    dev->EndScene();
    kvx->CLearMATRIX();
    dx::Picture pic = Platform::SurfacePicture(*kvx->BAK());
    korva::testsupport::KeepPictureIfFailed(png, pic);
    return pic;
  }
  // Pixel position of a world point through the device's view, projection and viewport.
  std::pair<int, int> Screen(const D3DVECTOR& p) {
    auto dev = kvx->D3D_DEV();
    D3DMATRIX view, proj;
    dev->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
    dev->GetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, proj);
    dx::D3DVIEWPORT7 vp;
    dev->GetViewport(vp);
    D3DVECTOR ndc = Apply(p, Mul(view, proj));
    return {int(vp.lX + (ndc.x + 1) / 2 * vp.lWidth), int(vp.lY + (1 - ndc.y) / 2 * vp.lHeight)};
  }
  uint32_t At(const dx::Picture& pic, const D3DVECTOR& world) {
    auto [x, y] = Screen(world);
    return pic.At(x, y) | 0xFF000000u;
  }
  rt::Array<D3DLVERTEX> cube = ColouredCube();
};

TEST_F(PlacedCube, ScaledAndMovedCubeAppearsWhereItWasPut) {
  const Variant two(int16_t(2)), zero(int16_t(0));
  dx::Picture pic = Draw([&] { kvx->OBJECT_Scale_Rotate_MOV(two, two, two, zero, zero, zero, two, zero, zero); },
                         "placed_cube_moved.png");
  // Edge 2 centred on (2, 0, 0): its front (-z, red) spans x 1..3, y -1..1 at z = -1.
  EXPECT_EQ(At(pic, {2, 0, -1}), kRed);
  EXPECT_EQ(At(pic, {1.2f, 0.8f, -1}), kRed);
  EXPECT_EQ(At(pic, {0, 0, -1}), 0xFF000000u);
  EXPECT_EQ(At(pic, {3.6f, 0, -1}), 0xFF000000u);
  EXPECT_EQ(At(pic, {2, 1.6f, -1}), 0xFF000000u);
  // Its edges land where the front corners project.
  auto [x1, y1] = Screen({1, 0, -1});
  auto [x3, y3] = Screen({3, 0, -1});
  EXPECT_EQ(pic.At(x1 + 2, y1) | 0xFF000000u, kRed);
  EXPECT_EQ(pic.At(x3 - 2, y3) | 0xFF000000u, kRed);
  EXPECT_EQ(pic.At(x3 + 3, y3) | 0xFF000000u, 0xFF000000u);
  // Seen from x = 0 the left side (-x, blue) shows in perspective, the right side does not.
  EXPECT_EQ(pic.At(x1 - 3, y1) | 0xFF000000u, kBlue);
  EXPECT_EQ(At(pic, {1, 0, 0}), kBlue);
  EXPECT_EQ(At(pic, {0.5f, 0, -1}), 0xFF000000u);
}

TEST_F(PlacedCube, TurnedCubeShowsAnotherFace) {
  const Variant zero, ninety(int16_t(90)), three(int16_t(3)), s3(int16_t(3));
  // +x turns toward +z about y, so the -x face (blue) comes to face the camera.
  dx::Picture turned = Draw([&] { kvx->OBJECT_rotate(zero, ninety, zero); }, "placed_cube_turned.png");
  EXPECT_EQ(At(turned, {0, 0, -0.5f}), kBlue);
  // About x, +y turns toward -z: the top face (magenta) comes to the front.
  dx::Picture tipped = Draw([&] { kvx->OBJECT_rotate(ninety, zero, zero); }, "placed_cube_tipped.png");
  EXPECT_EQ(At(tipped, {0, 0, -0.5f}), kMagenta);
  // Moved first and then turned about the origin: (3,0,0) goes to (0,0,3), still turned.
  dx::Picture orbit =
      Draw([&] { kvx->OBJECT_MOV_rotate(three, zero, zero, zero, ninety, zero); }, "placed_cube_orbit.png");
  EXPECT_EQ(At(orbit, {0, 0, 2.5f}), kBlue);
  EXPECT_EQ(At(orbit, {3, 0, -0.5f}), 0xFF000000u);
  // Scaled, turned and moved with vectors: edge 3 at (-2, 0, 0), blue in front, and the
  // red face, turned to +x, seen obliquely on its right.
  dx::Picture ex = Draw([&] { kvx->OBJECT_Scale_Rotate_MovEX({3, 3, 3}, {0, 90, 0}, {-2, 0, 0}); },
                        "placed_cube_vectors.png");
  EXPECT_EQ(At(ex, {-2, 0, -1.5f}), kBlue);
  EXPECT_EQ(At(ex, {-3.3f, 1.3f, -1.5f}), kBlue);
  EXPECT_EQ(At(ex, {-0.5f, 0, 1.2f}), kRed);
  EXPECT_EQ(At(ex, {0, 0, -1.5f}), 0xFF000000u);
}

}  // namespace
}  // namespace korva
