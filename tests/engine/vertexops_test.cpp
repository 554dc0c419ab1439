/*
 * Checks the engine calls that move, shift and scale whole vertex arrays in place. Unlit and Lit
 * build arrays with known positions and marker values in the other fields; an operation then
 * rewrites the positions, and the tests compare them with worked results and look for damage to
 * the markers. The last test pins what is left behind when an operation fails partway: there is no
 * rollback, so the order in which vertices and coordinates are written is part of the expected
 * behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "engine/geometry_support.hpp"

using namespace korva;
using namespace geotest;

namespace {

// Vertices with recognisable normals, colours and texture coordinates that must survive.
rt::Array<D3DVERTEX> Unlit(const std::vector<D3DVECTOR>& ps, int32_t lbound = 0) {
  // The upper bound is inclusive: two points with lbound -1 give indices -1 and 0.
  rt::Array<D3DVERTEX> a(lbound, lbound + static_cast<int32_t>(ps.size()) - 1);
  for (size_t i = 0; i < ps.size(); ++i) {
    a(lbound + static_cast<int32_t>(i)) = D3DVERTEX{ps[i].x, ps[i].y, ps[i].z, 0.5f, -0.5f, 2, 0.25f, 0.75f};
  }
  return a;
}
rt::Array<D3DLVERTEX> Lit(const std::vector<D3DVECTOR>& ps) {
  rt::Array<D3DLVERTEX> a(0, static_cast<int32_t>(ps.size()) - 1);
  for (size_t i = 0; i < ps.size(); ++i) {
    a(static_cast<int32_t>(i)) = D3DLVERTEX{ps[i].x, ps[i].y, ps[i].z, 0, 0x12345678, 7, 0.25f, 0.75f};
  }
  return a;
}

// These values repeat the ones Unlit stores, so change both together. They are exact in binary,
// which lets EXPECT_EQ compare them without a tolerance.
void ExpectRest(const D3DVERTEX& v) {
  EXPECT_EQ(v.nx, 0.5f);
  EXPECT_EQ(v.ny, -0.5f);
  EXPECT_EQ(v.nz, 2);
  EXPECT_EQ(v.tu, 0.25f);
  EXPECT_EQ(v.tv, 0.75f);
}

class VertexOps : public ::testing::Test {
 protected:
  rt::Ref<korva_DX7> e = rt::New<korva_DX7>();
};

TEST_F(VertexOps, UnlitOperations) {
  // The unlit position call adds to a coordinate its distance from the target: with target 0, 2
  // becomes 4 and -3 becomes 0; with target 10, 2 becomes 10. Coordinates above the target thus
  // move away from it.
  struct Case {
    const char* name;
    std::function<rt::Variant(korva_DX7&, rt::Array<D3DVERTEX>&)> op;
    D3DVECTOR in, out;
  } cases[] = {
      {"move", [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.MOVe_Vertext(a, 1, 2, 3); }, V(0, 0, 0),
       V(1, 2, 3)},
      {"shift by zero angles",
       [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.Rotate_Vertext(a, rt::Variant(), 0.0, int16_t(0)); },
       V(1, 1, 1), V(2, 1, 1)},
      {"shift by right angles",
       [](korva_DX7& k, rt::Array<D3DVERTEX>& a) {
         // The results fit adding cos of the first angle to x and sin of the other two to y and z:
         // cos(pi) = -1, sin(pi/2) = 1, sin(-pi/2) = -1. One angle is passed as text to cover
         // conversion.
         return k.Rotate_Vertext(a, M_PI, rt::Variant("1.5707963267948966"), -M_PI / 2);
       },
       V(0, 0, 0), V(-1, 1, -1)},
      {"reflect about a target below",
       [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.SET_VERTEXT_position(a, 0, 0, 0); }, V(2, -3, 5),
       V(4, 0, 10)},
      {"reach a target above",
       [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.SET_VERTEXT_position(a, 10, 10, 10); }, V(2, 2, 2),
       V(10, 10, 10)},
      {"scale", [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.SCALEvertex(a, 2, 2, 2); }, V(1, -1, 0.5),
       V(2, -2, 1)},
      {"scale per axis", [](korva_DX7& k, rt::Array<D3DVERTEX>& a) { return k.SCALEvertex(a, 0, -1, 3); },
       V(4, 5, 6), V(0, -5, 18)},
  };
  for (const Case& c : cases) {
    // Starting at -1 catches a walk that assumes index 0. The array is rebuilt for each case
    // because the operations write into it.
    auto a = Unlit({c.in, c.in}, -1);
    const rt::Variant r = c.op(*e, a);
    EXPECT_TRUE(r.IsEmpty()) << c.name;
    for (int i : {-1, 0}) {
      EXPECT_TRUE(Same(Pos(a(i)), c.out, 1e-6f)) << c.name << ": " << Str(Pos(a(i)));
      ExpectRest(a(i));
    }
  }
}

TEST_F(VertexOps, LitOperations) {
  auto a = Lit({V(1, 2, 3), V(-4, 0, 12)});
  // Unlike the unlit call, this one lands on the target from either side: z = 12 is above 9 and
  // still ends at 9.
  EXPECT_TRUE(e->SET_LVERTEXT_position(a, 7, 8, 9).IsEmpty());
  for (int i : {0, 1}) {
    EXPECT_TRUE(Same(Pos(a(i)), V(7, 8, 9))) << i;
    EXPECT_EQ(a(i).color, 0x12345678);
    EXPECT_EQ(a(i).specular, 7);
    EXPECT_EQ(a(i).tv, 0.75f);
  }
  // Scales the (7, 8, 9) left by the call above: 7*2 = 14, 8*0.5 = 4, 9*(-1) = -9.
  e->SCALElvertex(a, 2, 0.5f, -1);
  EXPECT_TRUE(Same(Pos(a(1)), V(14, 4, -9)));
  e->SCALElvertex(a, 0, 0, 0);
  EXPECT_TRUE(Same(Pos(a(0)), V(0, 0, 0)));
}

TEST_F(VertexOps, FailuresKeepEarlierWrites) {
  // An overflowing coordinate stops the walk: earlier vertices and the coordinates of the
  // current vertex already written keep their new values.
  auto a = Unlit({V(1, 1, 1), V(1, 3e38f, 1), V(1, 1, 1)});
  // Vertex 1 gets x = 2, then y would be 6e38, past the float range, so the call stops with error
  // 6 and vertex 2 is never reached.
  EXPECT_EQ(ErrorOf([&] { e->SCALEvertex(a, 2, 2, 2); }), 6);
  EXPECT_TRUE(Same(Pos(a(0)), V(2, 2, 2)));
  EXPECT_EQ(a(1).x, 2);
  EXPECT_EQ(a(1).y, 3e38f);
  EXPECT_TRUE(Same(Pos(a(2)), V(1, 1, 1)));

  // A bad third angle fails at the first vertex after its x and y moved.
  auto b = Unlit({V(0, 0, 0), V(0, 0, 0)});
  // The text is converted only when z is due, after x became 0 + cos(0) = 1 and y stayed at 0 +
  // sin(0) = 0.
  EXPECT_EQ(ErrorOf([&] { e->Rotate_Vertext(b, 0.0, 0.0, rt::Variant("east")); }), 13);
  EXPECT_TRUE(Same(Pos(b(0)), V(1, 0, 0)));
  EXPECT_TRUE(Same(Pos(b(1)), V(0, 0, 0)));

  // An array that was never given bounds is an error 9, not an empty walk that quietly succeeds.
  rt::Array<D3DVERTEX> none;
  EXPECT_EQ(ErrorOf([&] { e->MOVe_Vertext(none, 1, 1, 1); }), 9);
  rt::Array<D3DLVERTEX> noneLit;
  EXPECT_EQ(ErrorOf([&] { e->SET_LVERTEXT_position(noneLit, 1, 1, 1); }), 9);
}

}  // namespace
