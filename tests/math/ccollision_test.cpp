#include <gtest/gtest.h>

#include <cmath>

#include "math/cCOLLISION.hpp"
#include "math/cMATH.hpp"
#include "math/MathTestSupport.hpp"

using namespace korva;
using namespace korva::test;
using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::Variant;
using rt::VarType;

namespace {

class CollisionTest : public ::testing::Test {
 protected:
  rt::Ref<cCOLLISION> c = rt::New<cCOLLISION>();
  // A right triangle in the ground plane y = 0; its normal (by the winding) points down.
  const D3DVECTOR t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 0, 1};
  const D3DVECTOR sentinel{-7, -7, -7};
};

TEST_F(CollisionTest, SegmentAgainstTriangle) {
  struct Case {
    const char* what;
    D3DVECTOR from, to;
    rt::Boolean hit;
    bool written;
    D3DVECTOR pos;
  } cases[] = {
      {"through the inside", {0.25f, 1, 0.25f}, {0.25f, -1, 0.25f}, rt::True, true, {0.25f, 0, 0.25f}},
      {"stops short (t = 2)", {0.25f, 1, 0.25f}, {0.25f, 0.5f, 0.25f}, rt::False, true, {0.25f, 0, 0.25f}},
      {"starts past the plane (t = -1)", {0.25f, -0.5f, 0.25f}, {0.25f, -1, 0.25f}, rt::False, true,
       {0.25f, 0, 0.25f}},
      {"beside the triangle", {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, rt::False, true, {0.8f, 0, 0.8f}},
      {"parallel to the plane", {0, 1, 0}, {1, 1, 0}, rt::False, false, {}},
      // A vertex adds two right angles and an edge middle adds 0 for its straight angle.
      {"through a vertex", {1, 1, 0}, {1, -1, 0}, rt::False, true, {1, 0, 0}},
      {"through an edge middle", {0.5f, 1, 0}, {0.5f, -1, 0}, rt::False, true, {0.5f, 0, 0}},
  };
  for (const auto& k : cases) {
    D3DVECTOR pos = sentinel;
    EXPECT_EQ(c->GetLinePoly_Intersection(k.from, k.to, t0, t1, t2, pos), k.hit) << k.what;
    if (k.written)
      ExpectVec(pos, k.pos.x, k.pos.y, k.pos.z, 1e-6f);
    else
      ExpectVec(pos, sentinel.x, sentinel.y, sentinel.z);
  }
  // Both faces count, and the segment may run either way.
  D3DVECTOR pos;
  EXPECT_EQ(c->GetLinePoly_Intersection({0.2f, -3, 0.3f}, {0.2f, 3, 0.3f}, t0, t2, t1, pos), rt::True);
  ExpectVec(pos, 0.2f, 0, 0.3f, 1e-6f);
  // A triangle away from the origin, tilted.
  EXPECT_EQ(c->GetLinePoly_Intersection({12, 10, 5}, {12, -10, 5}, {10, -1, 4}, {14, 1, 4}, {12, 0, 8}, pos),
            rt::True);
  ExpectVec(pos, 12, 0, 5, 1e-5f);
}

TEST_F(CollisionTest, FacetReachFollowsMaxDistCol) {
  const D3DVECTOR f0{0, -6, 0}, f1{1, -6, 0}, f2{0, -6, 1};
  const D3DVECTOR from{0.25f, 0, 0.25f}, down{0, -1, 0};
  Variant r = c->GetPoint_FacetCollision(from, down, f0, f1, f2);
  EXPECT_EQ(r.Type(), VarType::Boolean);
  EXPECT_EQ(r.ToBoolean(), rt::False);  // the default reach of 5 stops a unit short
  EXPECT_EQ(c->GetPoint_FacetCollision(from, down, f0, f1, f2, int16_t(100)).ToBoolean(), rt::True);
  EXPECT_EQ(c->GetPoint_FacetCollision(from, down, f0, f1, f2, 6.5).ToBoolean(), rt::True);
  EXPECT_EQ(c->GetPoint_FacetCollision(from, down, f0, f1, f2, "5.9").ToBoolean(), rt::False);
  EXPECT_EQ(c->GetPoint_FacetCollision(from, down, f0, f1, f2, Variant::Missing()).ToBoolean(), rt::False);
  // The default still reaches a triangle 4 units away.
  EXPECT_EQ(c->GetPoint_FacetCollision(from, down, {0, -4, 0}, {1, -4, 0}, {0, -4, 1}).ToBoolean(), rt::True);
  EXPECT_EQ(ErrorOf([&] { (void)c->GetPoint_FacetCollision(from, down, f0, f1, f2, "far"); }), 13);
}

TEST_F(CollisionTest, FacetMiddle) {
  D3DVECTOR mid;
  EXPECT_TRUE(c->GetFacet_MiddleVec({0, 0, 0}, {3, 0, 0}, {0, 6, 9}, mid).IsEmpty());
  ExpectVec(mid, 1, 2, 3);
}

TEST_F(CollisionTest, RayAgainstTriangle) {
  struct Case {
    const char* what;
    D3DVECTOR orig, dir;
    uint8_t hit;
    double T, U, v;  // -7 where the member leaves the caller's value
  } cases[] = {
      {"from above", {0.25f, 1, 0.25f}, {0, -5, 0}, 1, 1, 0.25, 0.25},
      {"behind the origin counts", {0.25f, -1, 0.25f}, {0, -1, 0}, 1, -1, 0.25, 0.25},
      {"from the first vertex", {0, 0, 0}, {0, -1, 0}, 1, 0, 0, 0},
      {"parallel", {0.25f, 1, 0.25f}, {1, 0, 0}, 0, -7, -7, -7},
      {"zero direction", {0.25f, 1, 0.25f}, {0, 0, 0}, 0, -7, -7, -7},
      {"U beyond 1 is kept", {1.2f, 1, 0}, {0, -1, 0}, 0, -7, 1.2, -7},
      {"v below 0 is kept", {0.25f, 1, -0.5f}, {0, -1, 0}, 0, -7, 0.25, -0.5},
      {"U + v beyond 1", {0.75f, 1, 0.75f}, {0, -1, 0}, 0, -7, 0.75, 0.75},
  };
  for (const auto& k : cases) {
    double T = -7, U = -7, v = -7;
    D3DVECTOR dir = k.dir;
    EXPECT_EQ(c->RayCollision(k.orig, dir, t0, t1, t2, T, U, v), k.hit) << k.what;
    EXPECT_NEAR(T, k.T, 1e-6) << k.what;
    EXPECT_NEAR(U, k.U, 1e-6) << k.what;
    EXPECT_NEAR(v, k.v, 1e-6) << k.what;
  }
  // The caller's direction comes back normalised.
  D3DVECTOR dir{0, 0, 5};
  double T, U, v;
  EXPECT_EQ(c->RayCollision({0.2f, 0.2f, -3}, dir, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, T, U, v), 1);
  ExpectVec(dir, 0, 0, 1);
  EXPECT_NEAR(T, 3, 1e-6);
}

// The determinant is a float compared with the double 0.0001: 0.0001f lies just below that
// bound and still counts as parallel, the next float above it does not.
TEST_F(CollisionTest, RayDeterminantToleranceIsTheDoubleBound) {
  const float at = 0.0001f, above = std::nextafter(0.0001f, 1.0f);
  struct Case {
    float edge;  // det = edge for the ray straight down onto (0,0,0), (edge,0,0), (0,0,-1)
    uint8_t hit;
  } cases[] = {{at, 0}, {-at, 0}, {above, 1}, {-above, 1}};
  for (const auto& k : cases) {
    double T = -7, U = -7, v = -7;
    D3DVECTOR dir{0, -1, 0};
    const uint8_t got =
        c->RayCollision({k.edge / 4, 1, -0.25f}, dir, {0, 0, 0}, {k.edge, 0, 0}, {0, 0, -1}, T, U, v);
    EXPECT_EQ(got, k.hit) << k.edge;
    if (k.hit) {
      EXPECT_NEAR(U, 0.25, 1e-6);
      EXPECT_NEAR(v, 0.25, 1e-6);
      EXPECT_NEAR(T, 1, 1e-6);
    } else {
      EXPECT_EQ(U, -7);  // refused before anything is written
    }
  }
}

TEST_F(CollisionTest, PointTriangleRayTowardTheFirstVertex) {
  const D3DVERTEX a = Vtx(0, 0, 0), b = Vtx(1, 0, 0), d = Vtx(0, 0, 1);
  EXPECT_EQ(c->GetPointTRI_Colision(a, b, d, {0, 1, 0}, Identity()), rt::True);
  // A point in the triangle's plane casts a parallel ray.
  EXPECT_EQ(c->GetPointTRI_Colision(a, b, d, {-1, 0, 0}, Identity()), rt::False);
  // The vertices are moved by the matrix first, or used as they are.
  EXPECT_EQ(c->GetPointTRI_Colision(a, b, d, {10, 1, 0}, Translation(10, 0, 0)), rt::True);
  // Below the moved triangle the ray goes straight up; untransformed, the point is the first
  // vertex itself and has no direction.
  EXPECT_EQ(c->GetPointTRI_Colision(a, b, d, {0, 0, 0}, Translation(0, 5, 0)), rt::True);
  EXPECT_EQ(c->GetPointTRI_Colision(a, b, d, {0, 0, 0}, Translation(0, 5, 0), rt::False), rt::False);
}

TEST_F(CollisionTest, PointOnTrianglePlane) {
  const D3DVERTEX a = Vtx(0, 0, 0), b = Vtx(1, 0, 0), d = Vtx(0, 0, 1);
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {0.2f, 0, 0.2f}, Identity()), rt::True);
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {300, 0, -900}, Identity()), rt::True);  // far outside
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {0.2f, 0.01f, 0.2f}, Identity()), rt::False);

  // Moved up by 5, unless the transformation is switched off.
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {3, 5, 100}, Translation(0, 5, 0)), rt::True);
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {3, 5, 100}, Translation(0, 5, 0), rt::False), rt::False);
  // A vertex whose w is below 1e-5 is not transformed; at 1e-4 it is (the plane goes to y = 50000).
  D3DMATRIX flat = Translation(0, 5, 0);
  flat.m44 = 1e-6f;
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {3, 0, 100}, flat), rt::True);
  flat.m44 = 1e-4f;
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {3, 0, 100}, flat), rt::False);
  EXPECT_EQ(c->GetPointTRI_Colision2(a, b, d, {3, 50000, 100}, flat), rt::True);

  // A degenerate triangle has no plane: its zero normal puts every point on it.
  EXPECT_EQ(c->GetPointTRI_Colision2(a, a, a, {4, 5, 6}, Identity()), rt::True);
}

TEST_F(CollisionTest, PointInBoxIsStrict) {
  const D3DRMBOX box{{0, 0, 0}, {2, 2, 2}};
  struct Case {
    D3DVECTOR p;
    rt::Boolean in;
  } cases[] = {
      {{1, 1, 1}, rt::True},   {{1.999f, 0.001f, 1}, rt::True}, {{2, 1, 1}, rt::False},
      {{1, 0, 1}, rt::False},  {{1, 1, 2}, rt::False},          {{-1, 1, 1}, rt::False},
      {{1, 3, 1}, rt::False},
  };
  for (const auto& k : cases) EXPECT_EQ(c->Get_PointBOXCollision(box, k.p), k.in) << k.p.x << k.p.y << k.p.z;
}

TEST_F(CollisionTest, BoxAgainstBoxTestsTheSecondBoxCorners) {
  const D3DRMBOX big{{0, 0, 0}, {10, 10, 10}};
  struct Case {
    const char* what;
    D3DRMBOX box1, box2;
    rt::Boolean hit;
  } cases[] = {
      {"second inside first", big, {{2, 2, 2}, {3, 3, 3}}, rt::True},
      {"first inside second", {{2, 2, 2}, {3, 3, 3}}, big, rt::False},
      {"sharing a face", big, {{10, 0, 0}, {20, 10, 10}}, rt::False},
      {"one corner in", big, {{9, 9, 9}, {20, 20, 20}}, rt::True},
      {"crossing without a corner inside", big, {{-5, 4, 4}, {15, 6, 6}}, rt::False},
      {"apart", big, {{11, 11, 11}, {12, 12, 12}}, rt::False},
  };
  for (const auto& k : cases) EXPECT_EQ(c->Get_BoxCollision(k.box1, k.box2), k.hit) << k.what;
  // Each of the eight corners is found.
  for (int corner = 0; corner < 8; ++corner) {
    const float lx = (corner & 1) ? 9 : -5, ly = (corner & 2) ? 9 : -5, lz = (corner & 4) ? 9 : -5;
    const D3DRMBOX two{{lx, ly, lz}, {lx + 14, ly + 14, lz + 14}};
    EXPECT_EQ(c->Get_BoxCollision(big, two), rt::True) << corner;
  }
}

TEST_F(CollisionTest, PointInSphereComparesSquares) {
  EXPECT_EQ(c->Get_PointSphereCollision({3, 4, 0}, {0, 0, 0}, 5), rt::True);  // on the surface
  EXPECT_EQ(c->Get_PointSphereCollision({3, 4, 0}, {0, 0, 0}, 4.99f), rt::False);
  EXPECT_EQ(c->Get_PointSphereCollision({11, 1, 1}, {10, 0, 0}, 2), rt::True);
  EXPECT_EQ(c->Get_PointSphereCollision({10, 0, 0}, {10, 0, 0}, 0), rt::True);
  // A negative radius squares like a positive one.
  EXPECT_EQ(c->Get_PointSphereCollision({1, 0, 0}, {0, 0, 0}, -2), rt::True);
}

TEST_F(CollisionTest, VertexPathTakesSeparatePairsInTheGroundPlane) {
  auto seg = Vertices(0, {{0, 0, 0}, {10, 0, 0}});
  struct Case {
    D3DVECTOR p;
    rt::Boolean near;
  } cases[] = {
      {{5, 40, 2}, rt::True},     // y is ignored; 2 units from the edge
      {{5, 0, 3.5f}, rt::False},  // beyond the capture distance of 3
      {{5, 0, -2.9f}, rt::True},
      {{12, 0, 0}, rt::False},    // past the end of the segment
      {{0.5f, 0, 1}, rt::True},
  };
  for (const auto& k : cases) EXPECT_EQ(c->Get_PolyCollision(seg, k.p), k.near) << k.p.x << " " << k.p.z;

  EXPECT_EQ(c->Get_PolyCollision(Vertices(0, {{5, 0, 2}}), {5, 0, 2}), rt::False);
  // Vertices 1 and 2 do not form a segment; an odd last vertex is ignored.
  auto three = Vertices(4, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  EXPECT_EQ(c->Get_PolyCollision(three, {11, 0, 5}), rt::False);
  auto four = Vertices(4, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  EXPECT_EQ(c->Get_PolyCollision(four, {11, 0, 5}), rt::True);
  // The edge length's square is compared with the sum of the distances: short edges never hit.
  EXPECT_EQ(c->Get_PolyCollision(Vertices(0, {{0, 0, 0}, {1, 0, 0}}), {0.5f, 0, 0.1f}), rt::False);
  EXPECT_EQ(ErrorOf([&] { (void)c->Get_PolyCollision(rt::Array<D3DVERTEX>(), {0, 0, 0}); }), 9);
}

TEST_F(CollisionTest, ColisionExTestsEveryGroupOfThree) {
  const D3DRMBOX box{{-1, -1, -1}, {1, 1, 1}};
  const D3DVECTOR none{0, 0, 0}, unit{1, 1, 1};
  // The edge runs from vertex 0 to vertex 2 of each group; vertex 1 takes no part.
  auto one = Vertices(0, {{0, 0, 0}, {500, 0, 500}, {10, 0, 0}});
  EXPECT_EQ(c->Get_ColisionEX(box, one, {5, 0, 2}, none, unit, none), rt::True);
  EXPECT_EQ(c->Get_ColisionEX(box, one, {500, 0, 499}, none, unit, none), rt::False);

  auto two = Vertices(3, {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {50, 0, 50}, {0, 0, 0}, {60, 0, 50}});
  EXPECT_EQ(c->Get_ColisionEX(box, two, {55, 0, 52}, none, unit, none), rt::True);
  EXPECT_EQ(c->Get_ColisionEX(box, two, {5, 0, -1}, none, unit, none), rt::True);
  EXPECT_EQ(c->Get_ColisionEX(box, two, {30, 0, 30}, none, unit, none), rt::False);
  // An incomplete group at the end is not tested.
  auto partial = Vertices(0, {{100, 0, 100}, {0, 0, 0}, {200, 0, 100}, {0, 0, 0}, {10, 0, 0}});
  EXPECT_EQ(c->Get_ColisionEX(box, partial, {150, 0, 101}, none, unit, none), rt::True);
  EXPECT_EQ(c->Get_ColisionEX(box, partial, {5, 0, 1}, none, unit, none), rt::False);
  EXPECT_EQ(c->Get_ColisionEX(box, Vertices(0, {{0, 0, 0}, {10, 0, 0}}), {5, 0, 1}, none, unit, none),
            rt::False);

  // Scaled component by component, then moved: the edge runs from (100, 0, 0) to (120, 0, 0).
  EXPECT_EQ(c->Get_ColisionEX(box, one, {110, 0, 2}, {100, 0, 0}, {2, 1, 1}, none), rt::True);
  EXPECT_EQ(c->Get_ColisionEX(box, one, {5, 0, 2}, {100, 0, 0}, {2, 1, 1}, none), rt::False);

  // The box and the rotation take no part, even where they could not be scaled.
  const D3DRMBOX huge{{-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f}};
  EXPECT_EQ(c->Get_ColisionEX(huge, one, {110, 0, 2}, {100, 0, 0}, {2, 1, 1}, {1.5f, 2.5f, -3}), rt::True);

  EXPECT_EQ(ErrorOf([&] { (void)c->Get_ColisionEX(box, rt::Array<D3DVERTEX>(), none, none, unit, none); }), 9);
  auto far = Vertices(0, {{2e38f, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(ErrorOf([&] { (void)c->Get_ColisionEX(box, far, none, none, {2, 1, 1}, none); }), 6);
}

TEST_F(CollisionTest, TriangleTriangleIsAlwaysFalse) {
  EXPECT_EQ(c->Triangle_TriCOLLISION(t0, t1, t2, t0, t1, t2, 0, 0, 0), rt::False);
}

TEST_F(CollisionTest, BoxBuilders) {
  D3DRMBOX box;
  EXPECT_TRUE(c->Create_BOX({5, 5, 5}, {-1, 2, -3}, box).IsEmpty());
  ExpectVec(box.min, 5, 5, 5);
  ExpectVec(box.max, -1, 2, -3);

  c->OBJECT_getBoundingBOX(Vertices(0, {{1, 5, 0}, {3, 2, 0}, {2, 4, -1}}), box);
  ExpectVec(box.min, 1, 2, -1);
  ExpectVec(box.max, 3, 5, 0);
  // It starts from the first element, so large coordinates are reported as they are.
  c->OBJECT_getBoundingBOX(Vertices(5, {{2e8f, -2e9f, 7}}), box);
  ExpectVec(box.min, 2e8f, -2e9f, 7);
  ExpectVec(box.max, 2e8f, -2e9f, 7);
  c->OBJECT_getBoundingBOX(Vertices(5, {{3e8f, 1, 1}, {2e8f, 0, 2}}), box);
  ExpectVec(box.min, 2e8f, 0, 1);
  ExpectVec(box.max, 3e8f, 1, 2);

  D3DRMBOX kept{{7, 7, 7}, {8, 8, 8}};
  EXPECT_EQ(ErrorOf([&] { c->OBJECT_getBoundingBOX(rt::Array<D3DVERTEX>(), kept); }), 9);
  ExpectVec(kept.max, 8, 8, 8);
}

TEST_F(CollisionTest, RotateAndScaleMatrices) {
  D3DMATRIX src = Translation(1, 2, 3);
  src.m21 = 0.5f;
  EXPECT_TRUE(SameBits(c->MRotate(src, 0, 0, 0), src));

  // 3.141592653/180 as a float: 90 degrees fall 1.2e-8 short of a right angle.
  D3DMATRIX rz = c->MRotate(Identity(), 0, 0, 90);
  EXPECT_NEAR(rz.m11, 1.2168e-8, 1e-11);
  EXPECT_NE(rz.m11, 0.0f);
  EXPECT_EQ(rz.m22, rz.m11);
  EXPECT_EQ(rz.m12, -1.0f);
  EXPECT_EQ(rz.m21, 1.0f);
  // dSource·R, turned about x, then y, then z.
  D3DMATRIX moved = c->MRotate(Translation(1, 0, 0), 0, 0, 90);
  EXPECT_NEAR(moved.m41, 0, 1e-7);
  EXPECT_EQ(moved.m42, -1.0f);
  D3DMATRIX all = c->MRotate(Identity(), 30, 40, 50);
  ExpectMatrixNear(all, c->MRotate(c->MRotate(c->MRotate(Identity(), 30, 0, 0), 0, 40, 0), 0, 0, 50));
  D3DMATRIX rx = c->MRotate(Identity(), 30, 0, 0);
  EXPECT_NEAR(rx.m23, -0.5, 1e-6);
  EXPECT_NEAR(rx.m32, 0.5, 1e-6);

  D3DMATRIX s = c->MScale(Identity(), 2, 3, 4);
  EXPECT_TRUE(SameBits(s, Scaling(2, 3, 4)));
  D3DMATRIX ts = c->MScale(Translation(1, 2, 3), 2, 2, 2);
  ExpectVec({ts.m41, ts.m42, ts.m43}, 2, 4, 6);
  EXPECT_EQ(ts.m44, 1.0f);
}

}  // namespace
