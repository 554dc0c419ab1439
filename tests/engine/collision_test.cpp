#include <gtest/gtest.h>

#include <vector>

#include "engine/korva_DX7.hpp"
#include "engine/geometry_support.hpp"

using namespace korva;
using namespace geotest;

namespace {

rt::Array<D3DVERTEX> Verts(const std::vector<D3DVECTOR>& ps, int32_t lbound = 0) {
  rt::Array<D3DVERTEX> a(lbound, lbound + static_cast<int32_t>(ps.size()) - 1);
  for (size_t i = 0; i < ps.size(); ++i) {
    D3DVERTEX& v = a(lbound + static_cast<int32_t>(i));
    v.x = ps[i].x, v.y = ps[i].y, v.z = ps[i].z;
    v.nx = 9, v.tu = 9;  // never read
  }
  return a;
}

rt::Array<D3DLVERTEX> LVerts(const std::vector<D3DVECTOR>& ps) {
  rt::Array<D3DLVERTEX> a(0, static_cast<int32_t>(ps.size()) - 1);
  for (size_t i = 0; i < ps.size(); ++i) {
    D3DLVERTEX& v = a(static_cast<int32_t>(i));
    v.x = ps[i].x, v.y = ps[i].y, v.z = ps[i].z;
  }
  return a;
}

class Collision : public ::testing::Test {
 protected:
  rt::Ref<korva_DX7> e = rt::New<korva_DX7>();
};

// A triangle in the plane z = 5 with its right angle at the origin's projection.
const D3DVECTOR kA = V(0, 0, 5), kB = V(10, 0, 5), kC = V(0, 10, 5);

TEST_F(Collision, RayCollisionHitsAndMisses) {
  struct Case {
    D3DVECTOR orig, dir;
    int hit;
    double T, U, v;
  } cases[] = {
      {V(2, 3, 0), V(0, 0, 1), 1, 5, 0.2, 0.3},     // straight through
      {V(2, 3, 10), V(0, 0, 1), 1, -5, 0.2, 0.3},   // triangle behind the origin: negative T
      {V(2, 3, 10), V(0, 0, -2), 1, 2.5, 0.2, 0.3}, // the back face, direction not normalised
      {V(0, 0, 5), V(0, 0, 1), 1, 0, 0, 0},         // origin on vert0
  };
  for (const Case& c : cases) {
    double T = -99, U = -99, v = -99;
    EXPECT_EQ(e->RayCollision(c.orig, c.dir, kA, kB, kC, T, U, v), c.hit) << Str(c.orig);
    EXPECT_NEAR(T, c.T, 1e-6) << Str(c.orig);
    EXPECT_NEAR(U, c.U, 1e-6);
    EXPECT_NEAR(v, c.v, 1e-6);
  }
}

TEST_F(Collision, RayCollisionWritesBeforeItTests) {
  // Parallel to the plane: nothing is written.
  double T = 7, U = 7, v = 7;
  EXPECT_EQ(e->RayCollision(V(0, 0, 0), V(1, 0, 0), kA, kB, kC, T, U, v), 0);
  EXPECT_EQ(T, 7);
  EXPECT_EQ(U, 7);
  EXPECT_EQ(v, 7);
  // U of 1.2 fails the test, but the caller already holds it; v and T stay.
  EXPECT_EQ(e->RayCollision(V(12, 0, 0), V(0, 0, 1), kA, kB, kC, T, U, v), 0);
  EXPECT_NEAR(U, 1.2, 1e-6);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(T, 7);
  // U fine, U + v beyond 1: v is written, T is not.
  EXPECT_EQ(e->RayCollision(V(6, 6, 0), V(0, 0, 1), kA, kB, kC, T, U, v), 0);
  EXPECT_NEAR(U, 0.6, 1e-6);
  EXPECT_NEAR(v, 0.6, 1e-6);
  EXPECT_EQ(T, 7);
}

TEST_F(Collision, ISnotColisionTrueAtTheFirstMissedTriangle) {
  const D3DVECTOR o = V(2, 3, 0), d = V(0, 0, 1);
  // Two triangles crossed by the ray.
  auto both = Verts({kA, kB, kC, V(0, 0, 9), V(10, 0, 9), V(0, 10, 9)}, 1);
  EXPECT_EQ(e->ISnot_Colision(both, o, d), rt::False);
  // The second one moved aside.
  auto second = Verts({kA, kB, kC, V(50, 0, 9), V(60, 0, 9), V(50, 10, 9)});
  EXPECT_EQ(e->ISnot_Colision(second, o, d), rt::True);
  // An incomplete last group is read once every earlier triangle was hit.
  auto partial = Verts({kA, kB, kC, V(0, 0, 9)});
  EXPECT_EQ(ErrorOf([&] { e->ISnot_Colision(partial, o, d); }), 9);
  auto missFirst = Verts({V(50, 0, 9), V(60, 0, 9), V(50, 10, 9), V(0, 0, 9)});
  EXPECT_EQ(e->ISnot_Colision(missFirst, o, d), rt::True);
  rt::Array<D3DVERTEX> none;
  EXPECT_EQ(ErrorOf([&] { e->ISnot_Colision(none, o, d); }), 9);
}

TEST_F(Collision, COLISONonExactLineTest) {
  // Groups of four; only the first two vertices of each group are read.
  auto line = Verts({V(0, 0, 0), V(10, 10, 0), V(99, 99, 99), V(-99, 5, 3)});
  EXPECT_EQ(e->COLISON_on(line, V(5, 5, 7)), rt::True);    // on the x-y line
  EXPECT_EQ(e->COLISON_on(line, V(5, 5.5, 7)), rt::False);
  EXPECT_EQ(e->COLISON_on(line, V(3, 1, 0)), rt::True);    // on the x-z line
  auto second = Verts({V(0, 0, 0), V(10, 10, 0), V(0, 0, 0), V(0, 0, 0),
                       V(0, 1, 0), V(10, 1, 0), V(0, 0, 0), V(0, 0, 0)});
  EXPECT_EQ(e->COLISON_on(second, V(4, 1, 3)), rt::True);
  // Equal x in a pair divides by zero; a last group starting at the upper bound reads past it.
  auto vertical = Verts({V(2, 0, 0), V(2, 10, 0), V(0, 0, 0), V(0, 0, 0)});
  EXPECT_EQ(ErrorOf([&] { e->COLISON_on(vertical, V(2, 5, 0)); }), 11);
  auto lone = Verts({V(0, 0, 0), V(10, 10, 0), V(0, 0, 0), V(0, 0, 0), V(1, 1, 1)});
  EXPECT_EQ(ErrorOf([&] { e->COLISON_on(lone, V(99, 98, 1)); }), 9);
  auto steep = Verts({V(0, 0, 0), V(1e-30f, 1e30f, 0), V(0, 0, 0), V(0, 0, 0)});
  EXPECT_EQ(ErrorOf([&] { e->COLISON_on(steep, V(0, 1, 0)); }), 6);
}

TEST_F(Collision, SegmentTestsInTheGroundPlane) {
  const auto seg = Verts({V(0, 0, 0), V(10, 0, 0)});
  struct Case {
    D3DVECTOR p;
    bool hit;
  } cases[] = {
      {V(5, 40, 2), true},    // y is ignored; 2 from the segment
      {V(5, 0, 3.5), false},  // beyond the capture distance
      {V(5, 0, -2.9f), true},
      {V(12, 0, 0), false},   // beyond the second end
      {V(-1, 0, 0), false},   // before the first end
      {V(0.5, 0, 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e->Colision_VERTEX(seg, c.p), c.hit ? rt::True : rt::False) << Str(c.p);
    EXPECT_EQ(e->Colision_LVERTEX(LVerts({V(0, 0, 0), V(10, 0, 0)}), c.p), c.hit ? rt::True : rt::False);
  }
  // A segment no longer than 1 never reports a hit (a sum of distances against a square).
  EXPECT_EQ(e->Colision_VERTEX(Verts({V(0, 0, 0), V(0.9f, 0, 0)}), V(0.45f, 0, 0)), rt::False);
  // Separate segments: (0,1) and (2,3); the gap between 1 and 2 is no segment; an odd last
  // vertex is ignored.
  const auto two = Verts({V(0, 0, 0), V(10, 0, 0), V(0, 0, 20), V(10, 0, 20), V(10, 0, 40)});
  EXPECT_EQ(e->Colision_VERTEX(two, V(5, 0, 19)), rt::True);
  EXPECT_EQ(e->Colision_VERTEX(two, V(5, 0, 10)), rt::False);
  EXPECT_EQ(e->Colision_VERTEX(two, V(10, 0, 30)), rt::False);
  rt::Array<D3DLVERTEX> none;
  EXPECT_EQ(ErrorOf([&] { e->Colision_LVERTEX(none, V(0, 0, 0)); }), 9);
}

TEST_F(Collision, SpheresUseTheFixedRadius) {
  EXPECT_EQ(e->getdist3d(V(1, 2, 3), V(1, 2, 3)), 0);
  EXPECT_DOUBLE_EQ(e->getdist3d(V(4, 6, 3), V(1, 2, 3)), 5);
  float r1 = 1, r2 = 1000;
  EXPECT_EQ(e->CheckSphereCollision(V(0, 0, 0), V(30, 0, 0), r1, r2), rt::True);
  EXPECT_EQ(r1, 15);
  EXPECT_EQ(r2, 15);
  r1 = 500, r2 = 500;
  EXPECT_EQ(e->CheckSphereCollision(V(0, 0, 0), V(0, 30.01f, 0), r1, r2), rt::False);
  EXPECT_EQ(r1, 15);
}

}  // namespace
