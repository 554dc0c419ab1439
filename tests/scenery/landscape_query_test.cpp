// Terrain ray queries against cells worked out by hand: altitude and barycentric coordinates
// under a point, the world mapping, the collision probe and the bounding-sphere visibility.
#include <cmath>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_landScape;

class LandscapeQuery : public SceneryFixture {
 protected:
  void SetUp() override {
    SceneryFixture::SetUp();
    land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
  }
  // A 16 x 16 grid of spacing 4 (grid point x at 4x) from a 64 x 64 picture.
  void Load(const std::string& name, const std::function<int(int, int)>& red, double yFactor) {
    land->LoadTerrain(HeightMap(name, 64, 64, red), 4, yFactor, 1, 1);
  }
  rt::Ref<cKorva_landScape> land;
};

// Red = column: grid point x has height (4(x - 1)) * 0.5, so the surface is the plane
// y = x / 2 - 2 over the grid.
int Ramp(int col, int) { return col; }

TEST_F(LandscapeQuery, AltitudeAndBarycentricsOfAHandComputedCell) {
  Load("ramp.bmp", Ramp, 0.5);
  land->Set_Position(100, 0, 200);
  // Cell (2, 2) spans x and z from 8 to 12; its first triangle has the corners C0 = point
  // (2, 3) at (8, ., 12), C1 = point (3, 2) at (12, ., 8) and C2 = point (2, 2) at (8, ., 8).
  // The point (9, 9) = (1 - u - v) C0 + u C1 + v C2 gives u = 0.25 and v = 0.5.
  struct Case {
    float x, z, altitude, u, v;
  };
  const std::vector<Case> cases = {
      {9, 9, 2.5f, 0.25f, 0.5f},
      {10, 10, 3.0f, 0.5f, 0.0f},   // on the diagonal: still the first triangle
      {8.5f, 11, 2.25f, 0.125f, 0.125f},
      {5, 5, 0.5f, 0.25f, 0.5f},    // first cell column and row
      {63, 63, 29.5f, 0, 0},        // last cell: second triangle (u, v stay those of T1's misses)
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(land->Get_Altitude_EX(V(100 + c.x, 50, 200 + c.z)), c.altitude) << c.x << "," << c.z;
    if (c.x < 60) {
      EXPECT_FLOAT_EQ(land->Get_Altitude_U(V(c.x, 0, c.z)), c.u) << c.x << "," << c.z;
      EXPECT_FLOAT_EQ(land->Get_Altitude_V(V(c.x, 0, c.z)), c.v) << c.x << "," << c.z;
      EXPECT_FLOAT_EQ(land->Get_Angle_U(V(100 + c.x, 0, 200 + c.z)), c.u);
      EXPECT_FLOAT_EQ(land->Get_Angle_V(V(100 + c.x, 0, 200 + c.z)), c.v);
    }
  }
}

TEST_F(LandscapeQuery, SecondTriangleAnswersWithItsHeight) {
  Load("ramp2.bmp", Ramp, 0.5);
  // (11, 11) lies in the second triangle of cell (2, 2): the first one misses, so t1 stays 0
  // and both U and V give the height t2.
  EXPECT_FLOAT_EQ(land->Get_Altitude_U(V(11, 0, 11)), 3.5f);
  EXPECT_FLOAT_EQ(land->Get_Altitude_V(V(11, 0, 11)), 3.5f);
  EXPECT_FLOAT_EQ(land->Get_Altitude_EX(V(11, 0, 11)), 3.5f);
}

TEST_F(LandscapeQuery, WorldMappingBoundsAndScale) {
  Load("flat.bmp", [](int, int) { return 20; }, 1);
  land->Set_Position(100, 7, 200);
  land->Set_Scale(2, 3, 2);
  // The box runs from the origin to (64, ., 64), so the world square is 100..228 x 200..328.
  struct Case {
    float x, z, want;
  };
  const std::vector<Case> cases = {
      {120, 220, 60},   // local (10, 10): 20 * Vscal.y
      {100, 250, 0},    // x on the lower bound
      {228, 250, 0},    // x on the upper bound
      {150, 328, 0},    // z on the upper bound
      {99, 250, 0},
      {102, 250, 0},    // local x = 1: between the origin and the first grid line
      {227, 327, 60},   // local (63.5, 63.5): last cell
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(land->Get_Altitude_EX(V(c.x, 1000, c.z)), c.want) << c.x << "," << c.z;
}

TEST_F(LandscapeQuery, SurfaceBelowZeroAndInactiveGiveZero) {
  Load("low.bmp", [](int, int) { return 10; }, -1);
  EXPECT_EQ(land->Get_Altitude_EX(V(20, 0, 20)), 0.0f);
  Load("high.bmp", [](int, int) { return 10; }, 1);
  EXPECT_EQ(land->Get_Altitude_EX(V(20, 0, 20)), 10.0f);
  land->is_ACTIVE(rt::False);
  EXPECT_EQ(land->Get_Altitude_EX(V(20, 0, 20)), 0.0f);
  EXPECT_EQ(land->Get_Altitude_U(V(20, 0, 20)), 0.0f);
  D3DVECTOR dest = V(20, -100, 20);
  EXPECT_EQ(land->DetectCollision(V(20, 12, 20), dest), rt::False);
  EXPECT_EQ(dest.y, -100.0f);
}

TEST_F(LandscapeQuery, BeforeLoading) {
  EXPECT_EQ(land->Get_Altitude_EX(V(1, 0, 1)), 0.0f);
  EXPECT_EQ(land->Get_Angle_U(V(1, 0, 1)), 0.0f);
  D3DVECTOR dest = V(0, -1, 0);
  EXPECT_EQ(land->DetectCollision(V(0, 0, 0), dest), rt::False);
  land->is_ACTIVE(rt::True);
  EXPECT_EQ(ErrorOf([&] { land->Get_Altitude_U(V(1, 0, 1)); }), 9);
}

TEST_F(LandscapeQuery, CollisionProbeReachesPrecisionCollide) {
  Load("flat10.bmp", [](int, int) { return 10; }, 1);
  struct Case {
    D3DVECTOR origin, dest;
    bool hit;
  };
  const std::vector<Case> cases = {
      {V(20, 13, 20), V(20, -87, 20), true},   // 3 above, probe straight down
      {V(20, 16, 20), V(20, -84, 20), false},  // 6 above: beyond the reach of 5
      {V(20, 7, 20), V(20, -93, 20), false},   // below the surface: the hit is behind
      {V(20, 7, 20), V(20, 93, 20), true},     // below, probing up
      {V(20, 13, 20), V(20, 13, 20), false},   // zero direction hits nothing
  };
  for (const auto& c : cases) {
    D3DVECTOR dest = c.dest;
    EXPECT_EQ(land->DetectCollision(c.origin, dest), c.hit ? rt::True : rt::False) << c.origin.y;
    if (c.dest.y != c.origin.y) {
      EXPECT_EQ(dest.x, 0.0f);
      EXPECT_EQ(dest.y, c.dest.y < c.origin.y ? -1.0f : 1.0f);
    }
  }
  land->PrecisionCollide(10);
  D3DVECTOR dest = V(20, -84, 20);
  EXPECT_EQ(land->DetectCollision(V(20, 16, 20), dest), rt::True);
}

TEST_F(LandscapeQuery, CollisionLooksOnlyAtTheCellsAroundTheOrigin) {
  // A wall of height 200 from column 40 on; the rest lies at 0.
  Load("wall.bmp", [](int col, int) { return col >= 40 ? 200 : 0; }, 1);
  land->PrecisionCollide(1000);
  // From (10, 50, 30) toward the wall: it lies more than one cell away, so nothing is found.
  D3DVECTOR dest = V(60, 50, 30);
  EXPECT_EQ(land->DetectCollision(V(10, 50, 30), dest), rt::False);
  // From the wall's foot (cell 10 spans x 40 to 44) the slope is within the 3 by 3 cells; it
  // reaches y = 50 at x = 41.
  dest = V(60, 50, 30);
  EXPECT_EQ(land->DetectCollision(V(40.5f, 50, 30), dest), rt::True);
}

TEST_F(LandscapeQuery, VectorMembers) {
  const auto c = land->VCrossProduct(V(1, 0, 0), V(0, 1, 0));
  EXPECT_EQ(c.z, 1.0f);
  EXPECT_EQ(land->VDotProduct(V(1, 2, 3), V(4, 5, 6)), 32.0f);
  const auto s = land->VSubtract(V(1, 2, 3), V(4, 6, 8));
  EXPECT_EQ(s.x, -3.0f);
  EXPECT_EQ(s.z, -5.0f);
  EXPECT_EQ(ErrorOf([&] { land->VSubtract(V(3e38f, 0, 0), V(-3e38f, 0, 0)); }), 6);
  auto bare = rt::New<cKorva_landScape>();
  EXPECT_EQ(ErrorOf([&] { bare->VDotProduct(V(1, 0, 0), V(1, 0, 0)); }), 91);
}

TEST_F(LandscapeQuery, VisibilityOfTheBoundingSphere) {
  Load("vis.bmp", [](int, int) { return 0; }, 1);  // centre (34, 0, 34), radius 30 * sqrt 2
  struct Case {
    D3DVECTOR eye, at;
    int visible;
  };
  const std::vector<Case> cases = {
      {V(34, 300, -400), V(34, 0, 34), 2},     // far away, looking at it
      {V(34, 5, -200), V(34, 5, -400), 0},     // looking away
      {V(34, 5, 34), V(34, 5, 134), 1},        // from its centre
  };
  for (const auto& c : cases) {
    LookAt(c.eye, c.at);
    engine->CLearMATRIX();
    EXPECT_EQ(land->CheckIfVisible(), c.visible ? rt::True : rt::False) << c.visible;
    EXPECT_EQ(land->Visible(), c.visible);
  }
}

// The search as the rules state it, through the root object's vector helpers: every cell of
// the 3 by 3 block in order, both triangles, values carried from cell to cell. The class's
// answers must equal these for any point, on grid lines and over heights below 0 too.
struct Reference {
  rt::Ref<dx::DirectX7> root;
  const korva::cKorva_landScape& land;
  double precision;

  uint8_t Hit(const D3DVECTOR& O, const D3DVECTOR& D, const D3DVECTOR& c0, const D3DVECTOR& c1, const D3DVECTOR& c2,
              double& t, double& u, double& v) const {
    D3DVECTOR e1, e2, h, s, q;
    root->VectorSubtract(e1, c1, c0);
    root->VectorSubtract(e2, c2, c0);
    root->VectorCrossProduct(h, D, e2);
    const float det = root->VectorDotProduct(e1, h);
    if (det > -0.0001f && det < 0.0001f) return 0;
    const double inv = 1.0 / det;
    root->VectorSubtract(s, O, c0);
    u = root->VectorDotProduct(s, h) * inv;
    if (u < 0 || u > 1) return 0;
    root->VectorCrossProduct(q, s, e1);
    v = root->VectorDotProduct(D, q) * inv;
    if (v < 0 || u + v > 1) return 0;
    t = root->VectorDotProduct(e2, q) * inv;
    return 1;
  }
  // Height, u or v of the first triangle (0, 1, 2) under (x, z), as Get_Altitude_U / V do.
  float Altitude(float x, float z, int pick) const {
    const auto& g = land.GridLVertices();
    const int nX = land.GridPointsX(), nZ = land.GridPointsZ();
    auto p = [&](int k) { return V(g(k).x, g(k).y, g(k).z); };
    const D3DVECTOR O = V(x, 0, z), D = V(0, 1, 0);
    const int cx = static_cast<int>(std::floor((double(x) - g(1).x) / precision));
    const int cz = static_cast<int>(std::floor((double(z) - g(1).z) / precision));
    double t1 = 0, u1 = 0, v1 = 0, t2 = 0, u2 = 0, v2 = 0;
    for (int i = cx - 1; i <= cx + 1; ++i)
      for (int j = cz - 1; j <= cz + 1; ++j) {
        if (i < 1 || i > nX - 1 || j < 1 || j > nZ - 1) continue;
        const int A = (i - 1) * nZ + j, B = i * nZ + j;
        const uint8_t h1 = Hit(O, D, p(A + 1), p(B), p(A), t1, u1, v1);
        const uint8_t h2 = Hit(O, D, p(A + 1), p(B + 1), p(B), t2, u2, v2);
        if ((h1 && t1 >= 0) || (h2 && t2 >= 0)) {
          const double first = pick == 0 ? t1 : pick == 1 ? u1 : v1;
          return static_cast<float>(t1 != 0 ? first : t2);
        }
      }
    return 0;
  }
};

TEST_F(LandscapeQuery, EveryAnswerMatchesTheSearchAsStated) {
  struct Case {
    int w, h;
    double precision, yFactor;
  };
  // Heights from a hash of the pixel; at spacing 0.4 the last samples fall outside the picture
  // (height -1), so hits below 0 are carried between cells.
  const std::vector<Case> cases = {{64, 64, 4, 0.5}, {50, 40, 2.5, -0.3}, {30, 30, 1.5, 1}, {20, 24, 0.7, 0.05}, {10, 10, 0.4, 1}};
  for (const auto& c : cases) {
    land->LoadTerrain(HeightMap("hash.bmp", c.w, c.h, [](int col, int row) { return (col * 73 + row * 151) % 256; }),
                      c.precision, c.yFactor, 1, 1);
    const Reference ref{engine->DX_7(), *land, c.precision};
    uint32_t s = 99;
    auto next = [&] {
      s = s * 1664525u + 1013904223u;
      return (s >> 8) / 16777216.0f;
    };
    const float span = static_cast<float>(c.precision * (c.w / c.precision + 2));
    for (int n = 0; n < 3000; ++n) {
      float x = span * next() - 1, z = span * next() - 1;
      if (n % 3 == 0) x = static_cast<float>(c.precision * std::round(x / c.precision));  // on a grid line
      if (n % 5 == 0) z = static_cast<float>(c.precision * std::round(z / c.precision));
      const D3DVECTOR p = V(x, 0, z);
      ASSERT_EQ(land->Get_Altitude_U(p), ref.Altitude(x, z, 1)) << c.precision << " at " << x << "," << z;
      ASSERT_EQ(land->Get_Altitude_V(p), ref.Altitude(x, z, 2)) << c.precision << " at " << x << "," << z;
      // Get_Altitude_EX with the identity placement: (x, z) through the box mapping.
      const auto box = land->BoundBox();
      if (x > 0 && z > 0 && x < box.max.x && z < box.max.z) {
        const float sx = box.max.x - box.min.x, sz = box.max.z - box.min.z;
        const float lx = static_cast<float>(double(sx) * static_cast<float>(x / double(sx)) + box.min.x);
        const float lz = static_cast<float>(double(sz) * static_cast<float>(z / double(sz)) + box.min.z);
        ASSERT_EQ(land->Get_Altitude_EX(p), ref.Altitude(lx, lz, 0)) << c.precision << " at " << x << "," << z;
      }
    }
  }
}

}  // namespace
