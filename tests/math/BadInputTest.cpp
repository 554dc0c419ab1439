// Bad input at the interface of the math classes: NaN, infinity, huge values, text where a
// number belongs, undimensioned arrays. Each ends in the documented error or returns.
#include <gtest/gtest.h>

#include "math/cCOLLISION.hpp"
#include "math/cMATH.hpp"
#include "math/ztimer.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Environment.hpp"
#include "support/BadInput.hpp"

namespace korva {
namespace {

using dx::D3DMATRIX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::Variant;
using test::kInf;
using test::kNaN;
using test::kNoError;

// Takes floats, so an argument such as 3e38f, just under the largest float of about 3.4e38,
// arrives finite and an overflow can only arise in the method under test.
D3DVECTOR V(float x, float y, float z) { return D3DVECTOR{x, y, z}; }
// Gives all sixteen elements the same value, so no choice of row or column lets a method miss the
// NaN, infinity or 3e38 under test.
D3DMATRIX Filled(float f) {
  D3DMATRIX m{};
  // The loop walks from m11 by index, which relies on D3DMATRIX holding its sixteen floats one
  // after another with m11 first. A change to that layout has to be matched here.
  float* p = &m.m11;
  for (int i = 0; i < 16; ++i) p[i] = f;
  return m;
}

// The expected number depends on what the method does with the input, not on the input alone:
// Vector accepts a NaN component, while DegToRad of NaN ends in 6. In this table 5 goes with
// arguments outside a function's domain, 6 with overflow and most NaN or infinite arithmetic, 9
// with undimensioned arrays, 11 with a zero divisor, 13 with text and 94 with Null.
TEST(BadInput, cMATH) {
  auto m = rt::New<cMATH>();
  // none must stay undimensioned, because the rows that expect error 9 depend on it.
  rt::Array<D3DVERTEX> none, out;
  // dest is shared by several rows, so each VectorNormalize row assigns its own input before the
  // call and does not depend on what an earlier row left there.
  D3DVECTOR v{}, dest{};
  D3DMATRIX mat{};
  D3DRMBOX box{};
  // A row holds the member, the input in words, the expected error number and the call. The calls
  // capture the locals above by reference. Some limits by number: VScale of 3e38 by 10 gives 3e39,
  // beyond a float; RadToDeg of 1e308 multiplies by about 57.3 and passes the double maximum of
  // about 1.8e308; a Matrix_Create scale of 3e38 still fits a float and returns.
  test::RunBadInput("cMATH", {
      {"Vector", "NaN, 0, 0", kNoError, [&] { v = m->Vector(Variant(kNaN), 0, 0); }},
      {"Vector", "1e300, 0, 0", 6, [&] { m->Vector(Variant(1e300), 0, 0); }},
      {"Vector", "\"abc\", 0, 0", 13, [&] { m->Vector(Variant(std::string("abc")), 0, 0); }},
      {"Vector", "Null, 0, 0", 94, [&] { m->Vector(Variant::Null(), 0, 0); }},
      {"Matrix_Create", "rotation NaN", 6, [&] { m->Matrix_Create(V(kNaN, 0, 0), V(1, 1, 1), V(0, 0, 0)); }},
      {"Matrix_Create", "rotation infinite", 6, [&] { m->Matrix_Create(V(kInf, 0, 0), V(1, 1, 1), V(0, 0, 0)); }},
      {"Matrix_Create", "scale 3e38", kNoError, [&] { m->Matrix_Create(V(0, 0, 0), V(3e38f, 3e38f, 3e38f), V(0, 0, 0)); }},
      {"VectorMatrixMultiply", "matrix of NaN", 6, [&] { m->VectorMatrixMultiply(dest, V(1, 2, 3), Filled(kNaN)); }},
      {"VerTEX_MatMULTILPY", "undimensioned array", 9, [&] { m->VerTEX_MatMULTILPY(none, dx::Identity(), out); }},
      {"VDist", "infinite points", 6, [&] { m->VDist(V(kInf, 0, 0), V(-kInf, 0, 0)); }},
      {"VScale", "by NaN", 6, [&] { m->VScale(V(1, 1, 1), kNaN); }},
      {"VScale", "3e38 by 10", 6, [&] { m->VScale(V(3e38f, 0, 0), 10); }},
      {"VectorNormalize", "zero vector", kNoError, [&] { dest = V(0, 0, 0); m->VectorNormalize(dest); }},
      {"VectorNormalize", "NaN vector", kNoError, [&] { dest = V(kNaN, 0, 0); m->VectorNormalize(dest); }},
      {"CalculateNormal", "three equal points", kNoError, [&] { m->CalculateNormal(V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)); }},
      {"Matrix_Multiply", "infinite matrices", 6, [&] { mat = m->Matrix_Multiply(Filled(kInf), Filled(kInf)); }},
      {"Matrix_Rotate", "by NaN", 6, [&] { m->Matrix_Rotate(dx::Identity(), kNaN, 0, 0); }},
      {"Vrotate", "by infinity", 6, [&] { m->Vrotate(V(1, 0, 0), kInf, 0, 0); }},
      {"OBJECT_getBoundingBOX", "undimensioned array", 9, [&] { m->OBJECT_getBoundingBOX(none, box); }},
      {"DegToRad", "\"abc\"", 13, [&] { m->DegToRad(Variant(std::string("abc"))); }},
      {"DegToRad", "NaN", 6, [&] { m->DegToRad(Variant(kNaN)); }},
      {"RadToDeg", "1e308", 6, [&] { m->RadToDeg(Variant(1e308)); }},
      {"Arcsin", "2", 5, [&] { m->Arcsin(Variant(2.0)); }},
      {"Arcsin", "NaN", 6, [&] { m->Arcsin(Variant(kNaN)); }},
      {"Arccos", "infinity", 6, [&] { m->Arccos(Variant(kInf)); }},
      {"Arcsec", "0", 5, [&] { m->Arcsec(Variant(0.0)); }},
      {"LogN", "0", 5, [&] { m->LogN(Variant(0.0)); }},
      {"LogN", "-1", 5, [&] { m->LogN(Variant(-1.0)); }},
      {"HSin", "1000", 6, [&] { m->HSin(Variant(1000.0)); }},
      {"HArccosec", "0", 11, [&] { m->HArccosec(Variant(0.0)); }},
      {"Cotangente", "0", 11, [&] { m->Cotangente(Variant(0.0)); }},
      {"Secante", "\"x\"", 13, [&] { m->Secante(Variant(std::string("x"))); }},
  });
}

// Two rows with 3e38 differ in outcome. The corners given to GetFacet_MiddleVec add up to 9e38,
// too much for a float, yet their mean of 3e38 fits and no error is expected. The sphere row has
// points 6e38 apart, and that difference ends in error 6.
TEST(BadInput, cCOLLISION) {
  auto c = rt::New<cCOLLISION>();
  rt::Array<D3DVERTEX> none;
  // RayCollision writes the normalised direction back into its argument, so dir has to be a
  // variable, and each RayCollision row sets it again before the call.
  D3DVECTOR ret{}, dir = V(0, 0, 1);
  // Input for Get_BoxCollision and Get_ColisionEX, but output for Create_BOX, which leaves
  // infinite corners in it. A new row that reads box should set it first.
  D3DRMBOX box{};
  double t = 0, u = 0, w = 0;
  // Three copies of this vertex form a triangle shrunk to the origin. That alone raises nothing in
  // GetPointTRI_Colision2, so the 6 expected there comes from the NaN point.
  const D3DVERTEX vx{};
  test::RunBadInput("cCOLLISION", {
      {"GetLinePoly_Intersection", "NaN line", 6,
       [&] { c->GetLinePoly_Intersection(V(kNaN, 0, 0), V(0, 0, 1), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), ret); }},
      {"GetLinePoly_Intersection", "degenerate triangle", kNoError,
       [&] { c->GetLinePoly_Intersection(V(0, 0, -1), V(0, 0, 1), V(0, 0, 0), V(0, 0, 0), V(0, 0, 0), ret); }},
      {"GetPoint_FacetCollision", "MaxDistCol \"abc\"", 13,
       [&] { c->GetPoint_FacetCollision(V(0, 0, -1), V(0, 0, 1), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), Variant(std::string("abc"))); }},
      {"GetPoint_FacetCollision", "infinite direction", 6,
       [&] { c->GetPoint_FacetCollision(V(0, 0, -1), V(0, 0, kInf), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)); }},
      {"GetFacet_MiddleVec", "3e38 corners", kNoError,
       [&] { c->GetFacet_MiddleVec(V(3e38f, 0, 0), V(3e38f, 0, 0), V(3e38f, 0, 0), ret); }},
      {"GetPointTRI_Colision", "NaN matrix", 6,
       [&] { c->GetPointTRI_Colision(vx, vx, vx, V(0, 0, 0), Filled(kNaN)); }},
      {"GetPointTRI_Colision2", "NaN point", 6,
       [&] { c->GetPointTRI_Colision2(vx, vx, vx, V(kNaN, kNaN, kNaN), dx::Identity()); }},
      {"Get_BoxCollision", "NaN boxes", kNoError, [&] { c->Get_BoxCollision(D3DRMBOX{V(kNaN, 0, 0), V(kNaN, 0, 0)}, box); }},
      {"Triangle_TriCOLLISION", "NaN parameters", kNoError,
       [&] { c->Triangle_TriCOLLISION(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), kNaN, kNaN, kNaN); }},
      {"Get_PolyCollision", "undimensioned array", 9, [&] { c->Get_PolyCollision(none, V(0, 0, 0)); }},
      {"Get_PointSphereCollision", "NaN radius", 6, [&] { c->Get_PointSphereCollision(V(0, 0, 0), V(0, 0, 0), kNaN); }},
      {"Get_PointSphereCollision", "3e38 apart", 6, [&] { c->Get_PointSphereCollision(V(3e38f, 0, 0), V(-3e38f, 0, 0), 1); }},
      {"Get_ColisionEX", "undimensioned array", 9,
       [&] { c->Get_ColisionEX(box, none, V(0, 0, 0), V(0, 0, 0), V(1, 1, 1), V(0, 0, 0)); }},
      {"RayCollision", "zero direction", kNoError,
       [&] { dir = V(0, 0, 0); c->RayCollision(V(0, 0, -1), dir, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), t, u, w); }},
      {"RayCollision", "NaN origin", 6,
       [&] { dir = V(0, 0, 1); c->RayCollision(V(kNaN, 0, 0), dir, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), t, u, w); }},
      {"Create_BOX", "infinite corners", kNoError, [&] { c->Create_BOX(V(-kInf, 0, 0), V(kInf, 0, 0), box); }},
      {"OBJECT_getBoundingBOX", "undimensioned array", 9, [&] { c->OBJECT_getBoundingBOX(none, box); }},
      {"MRotate", "infinite angle", 6, [&] { c->MRotate(dx::Identity(), kInf, 0, 0); }},
      {"MScale", "3e38 of 3e38", 6, [&] { c->MScale(Filled(3e38f), 3e38f, 1, 1); }},
  });
}

// Rows that also fix a result check it inside the call, since the table itself carries just an
// error number. Null for both putstring arguments yields an empty string, unlike cMATH's Vector,
// where Null raises 94.
TEST(BadInput, ztimer) {
  // Done before the object is created, so that the timer starts from a reset environment.
  rt::Env().Reset();
  // Start_Timer is not called on this object, and the first two rows depend on that: they expect 0
  // and "0:00" from a timer that has not been started.
  auto z = rt::New<ztimer>();
  std::string s;
  test::RunBadInput("ztimer", {
      {"Timer_Duration", "before Start_Timer", kNoError, [&] { EXPECT_EQ(z->Timer_Duration(), 0); }},
      {"DURATION", "before Start_Timer", kNoError, [&] { EXPECT_EQ(z->DURATION(), "0:00"); }},
      {"SETsytemDate", "-1, 13, -5", kNoError, [&] { EXPECT_EQ(z->SETsytemDate(-1, 13, -5), rt::False); }},
      {"putstring", "NaN, NaN", 6, [&] { s = z->putstring(Variant(kNaN), Variant(kNaN)); }},
      {"putstring", "1e300, 5", 6, [&] { z->putstring(Variant(1e300), Variant(5.0)); }},
      {"putstring", "5, 1e300", 6, [&] { z->putstring(Variant(5.0), Variant(1e300)); }},
      {"putstring", "\"abc\", 1", 13, [&] { z->putstring(Variant(std::string("abc")), Variant(1.0)); }},
      {"putstring", "Null, Null", kNoError, [&] { EXPECT_EQ(z->putstring(Variant::Null(), Variant::Null()), ""); }},
      {"putstring", "-5, -5", kNoError, [&] { s = z->putstring(Variant(-5.0), Variant(-5.0)); }},
  });
}

}  // namespace
}  // namespace korva
