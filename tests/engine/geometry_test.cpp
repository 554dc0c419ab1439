#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <map>
#include <string>

#include "engine/korva_DX7.hpp"
#include "engine/geometry_support.hpp"
#include "platform/runtime/Random.hpp"

using namespace korva;
using namespace geotest;

namespace {

rt::Ref<korva_DX7> NewEngine() { return rt::New<korva_DX7>(); }

const rt::Variant kOne(static_cast<int16_t>(1));

// ------------------------------------------------------------------------------------------
// Unlit cubes and boxes
// ------------------------------------------------------------------------------------------

// The box layout written out corner by corner: '-' the low end, '+' the high end of x, y, z;
// then the normal and the texture coordinates (1 stands for the tile factor).
struct BoxRow {
  const char* corner;
  float nx, ny, nz, tu, tv;
};
constexpr BoxRow kBoxRows[24] = {
    {"-+-", 0, 0, -1, 0, 0}, {"++-", 0, 0, -1, 1, 0}, {"---", 0, 0, -1, 0, 1}, {"+--", 0, 0, -1, 1, 1},
    {"-++", 0, 0, 1, 1, 0},  {"--+", 0, 0, 1, 1, 1},  {"+++", 0, 0, 1, 0, 0},  {"+-+", 0, 0, 1, 0, 1},
    {"-++", 0, 1, 0, 0, 0},  {"+++", 0, 1, 0, 1, 0},  {"-+-", 0, 1, 0, 0, 1},  {"++-", 0, 1, 0, 1, 1},
    {"--+", 0, -1, 0, 0, 0}, {"---", 0, -1, 0, 0, 1}, {"+-+", 0, -1, 0, 1, 0}, {"+--", 0, -1, 0, 1, 1},
    {"++-", 1, 0, 0, 0, 0},  {"+++", 1, 0, 0, 1, 0},  {"+--", 1, 0, 0, 0, 1},  {"+-+", 1, 0, 0, 1, 1},
    {"-+-", -1, 0, 0, 1, 0}, {"---", -1, 0, 0, 1, 1}, {"-++", -1, 0, 0, 0, 0}, {"--+", -1, 0, 0, 0, 1},
};

void ExpectBox(const rt::Array<D3DVERTEX>& v, D3DVECTOR half, float tileX, float tileY) {
  ASSERT_EQ(v.LBound(), 0);
  ASSERT_EQ(v.UBound(), 23);
  for (int i = 0; i < 24; ++i) {
    const BoxRow& r = kBoxRows[i];
    auto end = [](char c, float h) { return c == '+' ? h : -h; };
    const D3DVECTOR want = V(end(r.corner[0], half.x), end(r.corner[1], half.y), end(r.corner[2], half.z));
    EXPECT_TRUE(Same(Pos(v(i)), want)) << "vertex " << i << " at " << Str(Pos(v(i)));
    EXPECT_TRUE(Same(Normal(v(i)), V(r.nx, r.ny, r.nz))) << "vertex " << i;
    EXPECT_EQ(v(i).tu, r.tu * tileX) << "vertex " << i;
    EXPECT_EQ(v(i).tv, r.tv * tileY) << "vertex " << i;
  }
}

TEST(UnlitCube, CreateCubeFollowsTheBoxLayout) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  e->CreateCube(v, 2);
  ExpectBox(v, V(1, 1, 1), 1, 1);
  EXPECT_TRUE(Same(Pos(v(0)), V(-1, 1, -1)));
  EXPECT_TRUE(Same(Pos(v(23)), V(-1, -1, 1)));
}

TEST(UnlitCube, CreateCubeEXScalesExtentsAndTiles) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  e->CreateCubeEX(v, V(4, 2, 6), rt::Variant(static_cast<int16_t>(3)), rt::Variant(static_cast<int16_t>(2)));
  ExpectBox(v, V(2, 1, 3), 3, 2);
  EXPECT_TRUE(Same(Pos(v(1)), V(2, 1, -3)));
  EXPECT_EQ(v(1).tu, 3);
  EXPECT_TRUE(Same(Pos(v(5)), V(-2, -1, 3)));
  EXPECT_EQ(v(5).tv, 2);

  // With the default tiles a cube of equal extents is exactly CreateCube's.
  rt::Array<D3DVERTEX> a, b;
  e->CreateCubeEX(a, V(3, 3, 3));
  e->CreateCube(b, 3);
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 24 * sizeof(D3DVERTEX)));

  // A zero extent is built all the same: the two faces across that axis coincide.
  rt::Array<D3DVERTEX> flat;
  e->CreateCubeEX(flat, V(4, 0, 6));
  ExpectBox(flat, V(2, 0, 3), 1, 1);
}

// Every face points outwards: both triangles of each strip are front faces seen from outside.
TEST(UnlitCube, EveryFaceIsFrontFacingFromOutside) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  e->CreateCubeEX(v, V(4, 2, 6));
  for (int f = 0; f < 6; ++f) {
    const D3DVECTOR a = Pos(v(4 * f)), b = Pos(v(4 * f + 1)), c = Pos(v(4 * f + 2)), d = Pos(v(4 * f + 3));
    const D3DVECTOR n = Normal(v(4 * f));
    EXPECT_GT(FrontFacing(a, b, c, n), 0) << "face " << f;
    EXPECT_GT(FrontFacing(c, b, d, n), 0) << "face " << f;  // second strip triangle, reversed
    EXPECT_GT(Dot(a, n), 0) << "face " << f << " lies on the side its normal points to";
  }
}

TEST(UnlitCube, ResizesTheCallersArray) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> big(0, 40);
  e->CreateCube(big, 1);
  EXPECT_EQ(big.UBound(), 23);

  rt::Array<D3DVERTEX> empty;
  e->CreateCubeEX(empty, V(1, 1, 1));
  EXPECT_EQ(empty.Count(), 24);

  // A lower bound other than 0 cannot be kept: the builder fails before writing.
  rt::Array<D3DVERTEX> one(1, 24);
  one(1).x = 42;
  EXPECT_EQ(ErrorOf([&] { e->CreateCube(one, 1); }), 9);
  EXPECT_EQ(one.LBound(), 1);
  EXPECT_EQ(one(1).x, 42);
}

TEST(UnlitCube, BadTileFailsAtTheFirstVertexThatUsesIt) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v(0, 23);
  for (int i = 0; i < 24; ++i) v(i).x = 99;
  EXPECT_EQ(ErrorOf([&] { e->CreateCubeEX(v, V(2, 2, 2), rt::Variant("abc"), kOne); }), 13);
  EXPECT_EQ(v(0).x, -1);  // vertex 0 uses no tile
  EXPECT_EQ(v(1).x, 99);

  EXPECT_EQ(ErrorOf([&] { e->CreateCubeEX(v, V(2, 2, 2), kOne, rt::Variant("abc")); }), 13);
  EXPECT_EQ(v(1).x, 1);  // vertex 1 uses TileX only
  EXPECT_EQ(v(2).x, 99);
  EXPECT_EQ(v.Count(), 24);
}

TEST(UnlitCube, VertexCopiesTheNormalUnchanged) {
  auto e = NewEngine();
  const D3DVERTEX v = e->Vertex(V(1, 2, 3), V(0, 2, 0), 0.25f, 0.75f);
  EXPECT_TRUE(Same(Pos(v), V(1, 2, 3)));
  EXPECT_TRUE(Same(Normal(v), V(0, 2, 0)));
  EXPECT_EQ(v.tu, 0.25f);
  EXPECT_EQ(v.tv, 0.75f);
}

// ------------------------------------------------------------------------------------------
// Lit plane and solid cube
// ------------------------------------------------------------------------------------------

// Bytes of a colour word from the low byte up.
std::array<int, 4> Bytes(int32_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  return {static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
          static_cast<int>(u >> 24)};
}

TEST(LitPlane, ZPlaneLayoutAndShades) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v;
  e->Make_PlaneSURF(v, V(0, 0, 5), V(4, 2, 5), 255, 255, 255, 2, 1);
  ASSERT_EQ(v.UBound(), 7);
  struct Row {
    float x, y;
    int shade;
    float tu, tv;
  } rows[8] = {{0, 0, 204, 0, 1}, {0, 2, 255, 0, 0}, {4, 0, 127, 2, 1}, {4, 2, 255, 2, 0},
               {0, 2, 255, 0, 0}, {0, 0, 38, 0, 1},  {4, 2, 114, 2, 0}, {4, 0, 89, 2, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(Same(Pos(v(i)), V(rows[i].x, rows[i].y, 5))) << i;
    const int s = rows[i].shade;
    EXPECT_EQ(Bytes(v(i).color), (std::array<int, 4>{s, s, s, 0})) << i;
    EXPECT_EQ(v(i).specular, 0) << i;
    EXPECT_EQ(v(i).dwReserved, 0) << i;
    EXPECT_EQ(v(i).tu, rows[i].tu) << i;
    EXPECT_EQ(v(i).tv, rows[i].tv) << i;
  }
}

// The y-plane uses the eight shades in order; its second quad repeats the corners and
// texture coordinates of the first.
TEST(LitPlane, YPlaneLayoutAndShades) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v;
  e->Make_PlaneSURF(v, V(1, 3, 0), V(4, 3, 2), 255, 255, 255, 5, 6);
  const int shades[8] = {204, 255, 127, 255, 38, 114, 89, 165};
  const D3DVECTOR corner[4] = {V(1, 3, 0), V(1, 3, 2), V(4, 3, 0), V(4, 3, 2)};
  const float tu[4] = {0, 0, 5, 5}, tv[4] = {6, 0, 6, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Bytes(v(i).color), (std::array<int, 4>{shades[i], shades[i], shades[i], 0})) << i;
    EXPECT_TRUE(Same(Pos(v(i)), corner[i % 4])) << i << " " << Str(Pos(v(i)));
    EXPECT_EQ(v(i).tu, tu[i % 4]) << i;
    EXPECT_EQ(v(i).tv, tv[i % 4]) << i;
  }
}

// R lands in the low byte, which the device reads as blue; components outside 0..255 clamp.
TEST(LitPlane, ColourPackingAndClamping) {
  struct Case {
    int32_t r, g, b;
    std::array<int, 4> bytes0;  // shade c0 (factor 0.8)
  } cases[] = {
      {255, 0, 0, {204, 0, 0, 0}},
      {0, 0, 255, {0, 0, 204, 0}},
      {-20, 300, 100000, {0, 204, 204, 0}},
      {-100000, 256, 10, {0, 204, 8, 0}},
  };
  auto e = NewEngine();
  for (const Case& c : cases) {
    rt::Array<D3DLVERTEX> v;
    ASSERT_EQ(ErrorOf([&] { e->Make_PlaneSURF(v, V(0, 0, 1), V(1, 1, 1), c.r, c.g, c.b, 1, 1); }), 0);
    EXPECT_EQ(Bytes(v(0).color), c.bytes0) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(v(1).color, static_cast<int32_t>(std::clamp(c.r, 0, 255) + 256 * std::clamp(c.g, 0, 255) +
                                               65536 * std::clamp(c.b, 0, 255)));
  }
}

TEST(LitPlane, SharedCoordinatesDecideThePlane) {
  auto e = NewEngine();
  // Equal corners pass all three tests; the x-plane, written last, stays.
  rt::Array<D3DLVERTEX> v;
  e->Make_PlaneSURF(v, V(1, 2, 3), V(1, 2, 3), 10, 10, 10, 1, 1);
  EXPECT_EQ(v(0).x, 1);
  EXPECT_EQ(v(4).x, 1.5f);
  EXPECT_EQ(v(7).x, 1.5f);

  // No shared coordinate: the array is resized and nothing written.
  rt::Array<D3DLVERTEX> none;
  e->Make_PlaneSURF(none, V(0, 0, 0), V(1, 1, 1), 10, 10, 10, 1, 1);
  ASSERT_EQ(none.Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(none(i).color, 0);
  rt::Array<D3DLVERTEX> kept(0, 2);
  kept(2).x = 7;
  e->Make_PlaneSURF(kept, V(0, 0, 0), V(1, 1, 1), 10, 10, 10, 1, 1);
  EXPECT_EQ(kept.Count(), 8);
  EXPECT_EQ(kept(2).x, 7);
}

TEST(LitPlane, XPlaneSecondQuadLiesHalfAUnitAlongX) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v;
  e->Make_PlaneSURF(v, V(2, 0, 0), V(2, 3, 4), 100, 100, 100, 5, 6);
  const D3DVECTOR want[8] = {V(2, 0, 0),   V(2, 0, 4),   V(2, 3, 0),   V(2, 3, 4),
                             V(2.5, 3, 0), V(2.5, 3, 4), V(2.5, 0, 0), V(2.5, 0, 4)};
  const float tu[8] = {5, 0, 5, 0, 0, 5, 0, 5}, tv[8] = {6, 6, 0, 0, 0, 0, 6, 6};
  const int shades[8] = {80, 100, 50, 100, 15, 45, 35, 65};
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(Same(Pos(v(i)), want[i])) << i;
    EXPECT_EQ(v(i).tu, tu[i]) << i;
    EXPECT_EQ(v(i).tv, tv[i]) << i;
    EXPECT_EQ(v(i).color, shades[i] * 0x010101) << i;
    EXPECT_EQ(v(i).specular, 0) << i;
  }
}

TEST(SolidCube, SixPlanesAtTheBoxSides) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v;
  e->MakeAux_SolidCUBE(v, V(0, 0, 0), V(2, 2, 2), 255, 255, 255, 1, 1);
  ASSERT_EQ(v.UBound(), 47);
  EXPECT_TRUE(Same(Pos(v(8)), V(0, 0, 2)));
  EXPECT_TRUE(Same(Pos(v(36)), V(0.5, 2, 0)));
  EXPECT_TRUE(Same(Pos(v(44)), V(2.5, 2, 0)));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v(i).z, 0) << i;
    EXPECT_EQ(v(8 + i).z, 2) << i;
    EXPECT_EQ(v(16 + i).y, 0) << i;
    EXPECT_EQ(v(24 + i).y, 2) << i;
  }
}

TEST(SolidCube, OverflowingCornerFailsBeforeTheArrayChanges) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v(0, 3);
  EXPECT_EQ(ErrorOf([&] { e->MakeAux_SolidCUBE(v, V(3e38f, 0, 0), V(3e38f, 1, 1), 1, 1, 1, 1, 1); }), 6);
  EXPECT_EQ(v.Count(), 4);
}

// An array from 1 cannot be resized to start at 0: both lit builders fail before writing.
TEST(SolidCube, LitBuildersRefuseAnArrayNotFromZero) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v(1, 8);
  v(1).x = 42;
  EXPECT_EQ(ErrorOf([&] { e->Make_PlaneSURF(v, V(0, 0, 1), V(1, 1, 1), 1, 1, 1, 1, 1); }), 9);
  EXPECT_EQ(ErrorOf([&] { e->MakeAux_SolidCUBE(v, V(0, 0, 0), V(1, 1, 1), 1, 1, 1, 1, 1); }), 9);
  EXPECT_EQ(v.LBound(), 1);
  EXPECT_EQ(v.UBound(), 8);
  EXPECT_EQ(v(1).x, 42);
}

// ------------------------------------------------------------------------------------------
// Construction pieces
// ------------------------------------------------------------------------------------------

struct Expected {
  D3DVECTOR p, n;
  float tu, tv;
};

TEST(Construction, NorthPieceVertexList) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  D3DRMBOX box;
  e->Create_CONSTUCTION(v, V(0, 0, 0), V(10, 4, 20), box, MUR_NORD, rt::Variant(static_cast<int16_t>(2)), kOne);
  EXPECT_TRUE(Same(box.min, V(0, 0, 0)));
  EXPECT_TRUE(Same(box.max, V(10, 4, 20)));
  const D3DVECTOR N(V(0, 0, -1)), F(V(0, 1, 0)), C(V(0, -1, 0)), O(V(0, 0, 1));
  const Expected want[16] = {
      {V(0, 4, 20), N, 0, 0},  {V(10, 4, 20), N, 2, 0}, {V(0, 0, 20), N, 0, 1},  {V(10, 0, 20), N, 2, 1},
      {V(0, 0, 20), F, 2, 1},  {V(10, 0, 20), F, 2, 0}, {V(0, 0, 0), F, 0, 1},   {V(10, 0, 0), F, 0, 0},
      {V(0, 4, 20), C, 0, 0},  {V(0, 4, 0), C, 2, 0},   {V(10, 4, 20), C, 0, 1}, {V(10, 4, 0), C, 2, 1},
      {V(0, 4, 20), O, 1, 0},  {V(0, 0, 20), O, 1, 1},  {V(10, 4, 20), O, 0, 0}, {V(10, 0, 20), O, 0, 1},
  };
  ASSERT_EQ(v.UBound(), 15);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(Same(Pos(v(i)), want[i].p)) << i << " " << Str(Pos(v(i)));
    EXPECT_TRUE(Same(Normal(v(i)), want[i].n)) << i;
    EXPECT_EQ(v(i).tu, want[i].tu) << i;
    EXPECT_EQ(v(i).tv, want[i].tv) << i;
  }
}

// The pieces share their faces; each type lists them in its own order.
TEST(Construction, FaceOrderOfEveryType) {
  auto e = NewEngine();
  const D3DVECTOR pos = V(1, 2, 3), size = V(10, 4, 20);
  const rt::Variant tx(2.5f), ty(0.5f);
  auto build = [&](KORVA_CONSTRUCTION_CONST t) {
    rt::Array<D3DVERTEX> v;
    D3DRMBOX box;
    e->Create_CONSTUCTION(v, pos, size, box, t, tx, ty);
    return v;
  };
  auto quad = [](const rt::Array<D3DVERTEX>& v, int q) {
    return std::string(reinterpret_cast<const char*>(&v(4 * q)), 4 * sizeof(D3DVERTEX));
  };
  // Reference faces taken from three types.
  const auto eo = build(MUR_EST_OUEST), ns = build(MUR_NORD_SUD), n = build(MUR_NORD);
  std::map<char, std::string> face = {{'W', quad(eo, 0)}, {'E', quad(eo, 1)}, {'F', quad(eo, 2)},
                                      {'C', quad(eo, 3)}, {'S', quad(ns, 0)}, {'N', quad(ns, 1)},
                                      {'O', quad(n, 3)}};
  struct Case {
    KORVA_CONSTRUCTION_CONST type;
    const char* faces;
  } cases[] = {{MUR_EST, "EFCW"},        {MUR_NORD, "NFCO"},       {MUR_OUEST, "WFCE"},
               {MUR_SUD, "SFCN"},        {MUR_EST_OUEST, "WEFC"},  {MUR_NORD_SUD, "SNFC"},
               {MUR_PLAFOND_SOL, "FC"},  {MUR_SUD_OUEST, "SWFC"},  {MUR_OUEST_NORD, "WNFC"},
               {MUR_NORD_EST, "ENFC"},   {MUR_EST_SUD, "ESFC"}};
  for (const Case& c : cases) {
    const auto v = build(c.type);
    const int quads = static_cast<int>(std::strlen(c.faces));
    ASSERT_EQ(v.Count(), 4 * quads) << c.type;
    for (int q = 0; q < quads; ++q) EXPECT_EQ(quad(v, q), face[c.faces[q]]) << c.type << " quad " << q;
  }
  EXPECT_NE(face['O'], face['S']);  // the north piece carries its own outer face, not the south wall
}

// Walls, floor and ceiling face into the box, the north outer face out of it; every strip
// triangle is a front face on its normal side.
TEST(Construction, FacesPointIntoTheBox) {
  auto e = NewEngine();
  const D3DVECTOR pos = V(1, 2, 3), size = V(10, 4, 20);
  const D3DVECTOR centre = V(6, 4, 13);
  for (KORVA_CONSTRUCTION_CONST t : {MUR_EST_OUEST, MUR_NORD_SUD, MUR_NORD}) {
    rt::Array<D3DVERTEX> v;
    D3DRMBOX box;
    e->Create_CONSTUCTION(v, pos, size, box, t);
    for (int q = 0; q < 4; ++q) {
      const D3DVECTOR a = Pos(v(4 * q)), b = Pos(v(4 * q + 1)), c = Pos(v(4 * q + 2)), d = Pos(v(4 * q + 3));
      const D3DVECTOR n = Normal(v(4 * q));
      EXPECT_GT(FrontFacing(a, b, c, n), 0) << t << " quad " << q;
      EXPECT_GT(FrontFacing(c, b, d, n), 0) << t << " quad " << q;
      const bool outer = (t == MUR_NORD && q == 3);
      const float towardCentre = Dot(Sub(centre, a), n);
      if (outer) {
        EXPECT_LT(towardCentre, 0);
      } else {
        EXPECT_GT(towardCentre, 0) << t << " quad " << q;
      }
    }
  }
}

// A zero extent is built all the same: the walls across that axis have no area and the box
// has equal ends on it.
TEST(Construction, ZeroExtentIsBuilt) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  D3DRMBOX box;
  e->Create_CONSTUCTION(v, V(1, 2, 3), V(10, 0, 20), box, MUR_EST);
  ASSERT_EQ(v.Count(), 16);
  EXPECT_EQ(box.min.y, box.max.y);
  for (int q : {0, 3}) {  // east and west walls span no height
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v(4 * q + i).y, 2) << q;
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v(4 + i).y, 2) << i;  // floor and ceiling coincide
}

TEST(Construction, CeilingAndFloorPieceShrinksTheArray) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v(0, 15);
  D3DRMBOX box;
  e->Create_CONSTUCTION(v, V(0, 0, 0), V(2, 2, 2), box, MUR_PLAFOND_SOL);
  EXPECT_EQ(v.UBound(), 7);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v(i).y, 0);
    EXPECT_EQ(v(4 + i).y, 2);
  }
}

// Types without geometry (7 to 10, and values outside the enumeration) still write the box.
TEST(Construction, TypesWithoutGeometryWriteOnlyTheBox) {
  auto e = NewEngine();
  for (int t : {7, 8, 9, 10, 0, 16, -1}) {
    rt::Array<D3DVERTEX> v(0, 2);
    v(0).x = 42;
    D3DRMBOX box;
    e->Create_CONSTUCTION(v, V(1, 1, 1), V(-2, 3, 0), box, static_cast<KORVA_CONSTRUCTION_CONST>(t));
    EXPECT_EQ(v.Count(), 3) << t;
    EXPECT_EQ(v(0).x, 42) << t;
    // Nothing sorts the corners: a negative extent leaves the maximum below the minimum.
    EXPECT_TRUE(Same(box.min, V(1, 1, 1))) << t;
    EXPECT_TRUE(Same(box.max, V(-1, 4, 1))) << t;
  }
}

TEST(Construction, FailuresKeepWhatWasWrittenBefore) {
  auto e = NewEngine();
  D3DRMBOX box{V(9, 9, 9), V(9, 9, 9)};
  rt::Array<D3DVERTEX> v(0, 1);
  EXPECT_EQ(ErrorOf([&] { e->Create_CONSTUCTION(v, V(3e38f, 0, 0), V(3e38f, 0, 0), box, MUR_EST); }), 6);
  EXPECT_TRUE(Same(box.min, V(9, 9, 9)));
  EXPECT_EQ(v.Count(), 2);

  EXPECT_EQ(ErrorOf([&] { e->Create_CONSTUCTION(v, V(0, 0, 0), V(1, 1, 1), box, MUR_EST, rt::Variant("x")); }),
            13);
  EXPECT_TRUE(Same(box.max, V(1, 1, 1)));
  EXPECT_EQ(v.Count(), 16);

  rt::Array<D3DVERTEX> based(1, 16);
  EXPECT_EQ(ErrorOf([&] { e->Create_CONSTUCTION(based, V(0, 0, 0), V(2, 2, 2), box, MUR_SUD); }), 9);
  EXPECT_TRUE(Same(box.max, V(2, 2, 2)));
  EXPECT_EQ(based.LBound(), 1);
}

TEST(Construction, CollisionWithTheWalls) {
  auto e = NewEngine();
  const D3DRMBOX box{V(0, 0, 0), V(10, 4, 20)};
  struct Case {
    KORVA_CONSTRUCTION_CONST type;
    KORVA_COLLISION_style style;
    D3DVECTOR p;
    bool hit;
  } cases[] = {
      {MUR_EST, IN_BLOX, V(6, 2, 10), true},
      {MUR_EST, IN_BLOX, V(5, 2, 10), true},  // 5 + 5 reaches the wall: inclusive
      {MUR_EST, IN_BLOX, V(4, 2, 10), false},
      {MUR_EST, IN_BLOX, V(6, 0, 10), false},  // height band open at both ends
      {MUR_EST, IN_BLOX, V(6, 4, 10), false},
      {MUR_EST, IN_BLOX, V(14.5, 2, 10), true},
      {MUR_EST, IN_BLOX, V(15, 2, 10), false},  // outside the widened band
      {MUR_EST, IN_BLOX, V(6, 2, 24.5), true},
      {MUR_EST, IN_BLOX, V(6, 2, 25), false},
      {MUR_EST_OUEST, IN_BLOX, V(4, 2, 10), true},  // through the west wall
      {MUR_OUEST, IN_BLOX, V(6, 2, 10), false},
      {MUR_NORD, IN_BLOX, V(5, 2, 15), true},
      {MUR_SUD, IN_BLOX, V(5, 2, 15), false},
      {MUR_SUD_OUEST, IN_BLOX, V(5, 2, 4), true},
      {MUR_NORD_EST, IN_BLOX, V(4, 2, 10), false},
      {MUR_PLAFOND_SOL, IN_BLOX, V(5, 2, 10), false},
      {MUR_SUD_OUEST_NORD, IN_BLOX, V(1, 2, 1), false},
      {MUR_EST, OUTTER_BLOX, V(15, 100, -50), true},  // one comparison only
      {MUR_EST, OUTTER_BLOX, V(15.5, 2, 10), false},
      {MUR_EST, OUTTER_BLOX, V(3, 2, 10), true},
      {MUR_OUEST, OUTTER_BLOX, V(-5, 2, 10), true},
      {MUR_OUEST, OUTTER_BLOX, V(-5.5, 2, 10), false},
      {MUR_SUD, OUTTER_BLOX, V(0, 0, -5), true},
      {MUR_NORD, OUTTER_BLOX, V(0, 0, 25.5), false},
      {MUR_NORD_SUD, OUTTER_BLOX, V(5, 2, 10), false},
      {MUR_PLAFOND_SOL, OUTTER_BLOX, V(5, 2, 10), false},
      {MUR_EST, static_cast<KORVA_COLLISION_style>(3), V(6, 2, 10), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e->Colision_BOX(c.p, box, c.type, c.style), c.hit ? rt::True : rt::False)
        << "type " << c.type << " style " << c.style << " at " << Str(c.p);
  }
  // The margin is a variant: a Double margin and a Null one.
  EXPECT_EQ(e->Colision_BOX(V(9.5, 2, 10), box, MUR_EST, IN_BLOX, rt::Variant(0.5)), rt::True);
  EXPECT_EQ(e->Colision_BOX(V(9.4, 2, 10), box, MUR_EST, IN_BLOX, rt::Variant(0.5)), rt::False);
  EXPECT_EQ(e->Colision_BOX(V(6, 2, 10), box, MUR_EST, IN_BLOX, rt::Variant::Null()), rt::False);
  EXPECT_EQ(e->Colision_BOX(V(6, 2, 10), box, MUR_EST, OUTTER_BLOX, rt::Variant::Null()), rt::False);
}

// ------------------------------------------------------------------------------------------
// Floor and roof surfaces
// ------------------------------------------------------------------------------------------

TEST(FloorRoof, Layouts) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> floor(0, 9), roof;
  e->Create_PlaneSurf(floor, V(10, 4, 6));
  e->Create_Roof_Surf(roof, V(10, 4, 6), rt::Variant(static_cast<int16_t>(3)), rt::Variant(static_cast<int16_t>(2)));
  ASSERT_EQ(floor.UBound(), 3);
  ASSERT_EQ(roof.UBound(), 3);
  const Expected f[4] = {{V(-5, 2, 3), V(0, 1, 0), 0, 0},
                         {V(5, 2, 3), V(0, 1, 0), 1, 0},
                         {V(-5, 2, -3), V(0, 1, 0), 0, 1},
                         {V(5, 2, -3), V(0, 1, 0), 1, 1}};
  const Expected r[4] = {{V(-5, -2, 3), V(0, -1, 0), 0, 0},
                         {V(-5, -2, -3), V(0, -1, 0), 0, 2},
                         {V(5, -2, 3), V(0, -1, 0), 3, 0},
                         {V(5, -2, -3), V(0, -1, 0), 3, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Same(Pos(floor(i)), f[i].p)) << i;
    EXPECT_TRUE(Same(Normal(floor(i)), f[i].n)) << i;
    EXPECT_EQ(floor(i).tu, f[i].tu) << i;
    EXPECT_EQ(floor(i).tv, f[i].tv) << i;
    EXPECT_TRUE(Same(Pos(roof(i)), r[i].p)) << i;
    EXPECT_TRUE(Same(Normal(roof(i)), r[i].n)) << i;
    EXPECT_EQ(roof(i).tu, r[i].tu) << i;
    EXPECT_EQ(roof(i).tv, r[i].tv) << i;
  }
  // The floor faces up, the roof down.
  EXPECT_GT(FrontFacing(Pos(floor(0)), Pos(floor(1)), Pos(floor(2)), V(0, 1, 0)), 0);
  EXPECT_GT(FrontFacing(Pos(roof(0)), Pos(roof(1)), Pos(roof(2)), V(0, -1, 0)), 0);
}

// ------------------------------------------------------------------------------------------
// Sphere
// ------------------------------------------------------------------------------------------

std::vector<int> IndicesOf(const rt::Array<int16_t>& a, int from, int count) {
  std::vector<int> out;
  for (int i = from; i < from + count; ++i) out.push_back(a(i));
  return out;
}

TEST(Sphere, OneRingLayout) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  rt::Array<int16_t> idx;
  e->CreateSphere(v, 0, idx, 0, 2, 1);
  ASSERT_EQ(v.UBound(), 5);
  ASSERT_EQ(idx.UBound(), 12);
  EXPECT_TRUE(Same(Pos(v(3)), V(0, 2, 0)));
  EXPECT_TRUE(Same(Pos(v(4)), V(0, -2, 0)));
  EXPECT_EQ(v(3).tu, 0.5f);
  EXPECT_EQ(v(4).tv, 1.0f);
  EXPECT_TRUE(Same(Pos(v(5)), V(0, 0, 0)));  // last element not written
  EXPECT_EQ(IndicesOf(idx, 0, 12), (std::vector<int>{4, 0, 1, 4, 1, 2, 3, 0, 1, 3, 1, 2}));
}

TEST(Sphere, RingsCloseAndLieOnTheSphere) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  rt::Array<int16_t> idx;
  const int n = 6, W = 2 * n + 1;
  e->CreateSphere(v, 0, idx, 0, 3, n);
  ASSERT_EQ(v.UBound(), n * W + 2);
  ASSERT_EQ(idx.UBound(), 12 * n * n);
  for (int k = 0; k < n; ++k) {
    // The first and the last vertex of a ring meet where the texture's edges join.
    EXPECT_TRUE(Same(Pos(v(k * W)), Pos(v(k * W + 2 * n)), 1e-5f)) << "ring " << k;
    EXPECT_EQ(v(k * W).tu, 1.0f);
    EXPECT_EQ(v(k * W + 2 * n).tu, 0.0f);
    const double theta = (k + 1) * M_PI / n;
    for (int j = 0; j <= 2 * n; ++j) {
      const D3DVERTEX& p = v(k * W + j);
      EXPECT_NEAR(std::sqrt(Dot(Pos(p), Pos(p))), 3, 1e-5) << k << "," << j;
      EXPECT_NEAR(std::sqrt(Dot(Normal(p), Normal(p))), 1, 1e-6);
      EXPECT_NEAR(p.y, 3 * std::cos(theta), 1e-5);
      EXPECT_NEAR(p.tv, (1 - std::cos(theta)) / 2, 1e-6);
    }
  }
  // Ring azimuths cover a full turn in 2n equal steps.
  const D3DVECTOR q = Pos(v(0 * W + n / 2));  // a quarter turn
  EXPECT_NEAR(q.z, 0, 1e-5);
  EXPECT_GT(q.x, 0);
  EXPECT_EQ(IndicesOf(idx, 0, 6), (std::vector<int>{0, 13, 1, 1, 13, 14}));
  for (int i = 0; i < 12 * n * n; ++i) ASSERT_LE(idx(i), n * W + 1);
  EXPECT_EQ(idx(12 * n * n), 0);
}

TEST(Sphere, TwoRingsIndexCount) {
  auto e = NewEngine();
  rt::Array<D3DVERTEX> v;
  rt::Array<int16_t> idx;
  int32_t numVertices = 77, numIndices = 88;
  e->CreateSphere(v, numVertices, idx, numIndices, 1, 2);
  EXPECT_EQ(numVertices, 77);
  EXPECT_EQ(numIndices, 88);
  EXPECT_EQ(v.UBound(), 12);
  EXPECT_EQ(idx.UBound(), 48);
  EXPECT_EQ(IndicesOf(idx, 0, 6), (std::vector<int>{0, 5, 1, 1, 5, 6}));
  // Poles after the two rings of five; ring 1 lies at the bottom (polar angle 2 * pi / 2).
  EXPECT_TRUE(Same(Pos(v(10)), V(0, 1, 0)));
  EXPECT_TRUE(Same(Normal(v(11)), V(0, -1, 0)));
  EXPECT_TRUE(Same(Pos(v(5)), V(0, -1, 0)));
  EXPECT_TRUE(Same(Pos(v(0)), V(0, 0, 1)));  // ring 0 on the equator, azimuth 0 along +z
  EXPECT_TRUE(Same(Pos(v(1)), V(1, 0, 0)));
  EXPECT_EQ(IndicesOf(idx, 24, 6), (std::vector<int>{11, 5, 6, 11, 6, 7}));  // bottom cap
  EXPECT_EQ(IndicesOf(idx, 36, 6), (std::vector<int>{10, 0, 1, 10, 1, 2}));  // top cap
}

TEST(Sphere, Failures) {
  auto e = NewEngine();
  {
    // No rings: the arrays are dimensioned, then the angular step divides by zero.
    rt::Array<D3DVERTEX> v;
    rt::Array<int16_t> idx;
    EXPECT_EQ(ErrorOf([&] { e->CreateSphere(v, 0, idx, 0, 1, 0); }), 11);
    EXPECT_EQ(v.UBound(), 2);
    EXPECT_EQ(idx.UBound(), 0);
  }
  {
    // Above 127 rings the 16-bit indices overflow after the vertices are written.
    rt::Array<D3DVERTEX> v;
    rt::Array<int16_t> idx;
    EXPECT_EQ(ErrorOf([&] { e->CreateSphere(v, 0, idx, 0, 1, 128); }), 6);
    EXPECT_EQ(v.UBound(), 128 * 257 + 2);
    EXPECT_NEAR(v(128 * 257 + 1).y, -1, 1e-6);  // bottom pole written
  }
  // Sizes beyond the 32-bit bounds overflow, sizes beyond memory fail with 7; either way
  // before the arrays change.
  const std::pair<int32_t, int> sizes[] = {{40000, 6}, {-40000, 6}, {INT32_MAX, 6}, {INT32_MIN, 6}, {13000, 7}};
  for (const auto& size : sizes) {
    const int32_t rings = size.first;
    const int err = size.second;
    rt::Array<D3DVERTEX> v(0, 1);
    rt::Array<int16_t> idx(0, 1);
    EXPECT_EQ(ErrorOf([&] { e->CreateSphere(v, 0, idx, 0, 1, rings); }), err) << rings;
    EXPECT_EQ(v.Count(), 2);
    EXPECT_EQ(idx.Count(), 2);
  }
}

// ------------------------------------------------------------------------------------------
// Random terrain
// ------------------------------------------------------------------------------------------

TEST(RandomTerrain, GridOfTenByTen) {
  auto e = NewEngine();
  rt::Array<D3DLVERTEX> v(0, 0);
  v(0).x = 77;
  rt::Array<int16_t> idx;
  const rt::Variant one(static_cast<int16_t>(1));
  const rt::Variant r = e->Load_Random_Terrain(V(0, 0, 0), V(10, 0, 10), v, idx, one, one, one, 2, 4);
  EXPECT_TRUE(r.IsEmpty());
  ASSERT_EQ(v.UBound(), 101);
  EXPECT_EQ(v(0).x, 77);  // element 0 keeps what it held
  EXPECT_EQ(v(101).x, 0);
  bool someHeight = false;
  for (int i = 1; i <= 10; ++i) {
    for (int j = 1; j <= 10; ++j) {
      const D3DLVERTEX& p = v((i - 1) * 10 + j);
      EXPECT_EQ(p.x, i);
      EXPECT_EQ(p.z, j);
      const bool border = i == 1 || i == 10 || j == 1 || j == 10;
      if (border) {
        EXPECT_EQ(p.y, 0) << i << "," << j;
      } else {
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 39);
        EXPECT_EQ(p.y, std::floor(p.y));
        someHeight |= p.y > 0;
      }
      EXPECT_EQ(p.color, -1);
      EXPECT_EQ(p.specular, -1);
      EXPECT_FLOAT_EQ(p.tu, 2.0f * i / 10);
      EXPECT_FLOAT_EQ(p.tv, 4.0f * j / 10);
    }
  }
  EXPECT_TRUE(someHeight);
  ASSERT_EQ(idx.UBound(), 486);
  EXPECT_EQ(IndicesOf(idx, 0, 6), (std::vector<int>{2, 11, 1, 2, 12, 11}));
  EXPECT_EQ(idx(486), 0);
  for (int i = 0; i < 486; ++i) {
    ASSERT_GE(idx(i), 1);
    ASSERT_LE(idx(i), 100);
  }
}

TEST(RandomTerrain, GridExtendsTowardsPlusFromTheOrigin) {
  auto e = NewEngine();
  const rt::Variant one(static_cast<int16_t>(1)), two(2.0);
  rt::Array<D3DLVERTEX> a, b;
  rt::Array<int16_t> ia, ib;
  e->Load_Random_Terrain(V(10, 0, 10), V(0, 0, 0), a, ia, one, one, one, 1, 1);
  e->Load_Random_Terrain(V(10, 0, 10), V(20, 0, 20), b, ib, one, one, one, 1, 1);
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(a(i).x, b(i).x);
    EXPECT_EQ(a(i).z, b(i).z);
  }
  EXPECT_EQ(a(1).x, 11);
  EXPECT_EQ(a(100).z, 20);

  // Spacing 2 halves the count; a spacing beyond the extent leaves an empty grid.
  rt::Array<D3DLVERTEX> c, d;
  rt::Array<int16_t> ic, id;
  e->Load_Random_Terrain(V(0, 5, 0), V(10, 0, 10), c, ic, two, one, two, 1, 1);
  EXPECT_EQ(c.UBound(), 5 * 10 + 1);
  EXPECT_EQ(c(1).x, 2);
  EXPECT_EQ(c(1).y, 5);  // border: height 0 above the origin's y
  e->Load_Random_Terrain(V(0, 0, 0), V(10, 0, 10), d, id, rt::Variant(static_cast<int16_t>(20)), one, one, 1, 1);
  EXPECT_EQ(d.UBound(), 1);
  EXPECT_EQ(id.UBound(), 0);
}

TEST(RandomTerrain, TwoLinesAreAllBorder) {
  auto e = NewEngine();
  const rt::Variant one(static_cast<int16_t>(1));
  rt::Array<D3DLVERTEX> v;
  rt::Array<int16_t> idx;
  e->Load_Random_Terrain(V(0, 0, 0), V(2, 0, 30), v, idx, one, one, one, 1, 1);
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(v(i).y, 0) << i;
  EXPECT_EQ(idx.UBound(), 6 * 29);
}

TEST(RandomTerrain, Failures) {
  auto e = NewEngine();
  const rt::Variant one(static_cast<int16_t>(1));
  struct Case {
    D3DVECTOR to;
    rt::Variant xp;
    int err;
  } cases[] = {
      {V(40000, 0, 10), one, 6},                   // difference beyond 16 bits
      {V(10, 0, 10), rt::Variant(0.0), 11},        // zero spacing
      {V(10, 0, 10), rt::Variant(-1.0), 9},        // negative count
      {V(30000, 0, 30000), rt::Variant(0.01), 6},  // nx * nz beyond 32 bits
      {V(18000, 0, 18000), one, 7},                // 324 million vertices: no memory
  };
  for (const Case& c : cases) {
    rt::Array<D3DLVERTEX> v(0, 1);
    rt::Array<int16_t> idx(0, 1);
    EXPECT_EQ(ErrorOf([&] { e->Load_Random_Terrain(V(0, 0, 0), c.to, v, idx, c.xp, one, one, 1, 1); }), c.err)
        << c.to.x;
    EXPECT_EQ(v.Count(), 2);
    EXPECT_EQ(idx.Count(), 2);
  }
  // More than 32767 grid points: the vertices are written, then an index overflows.
  rt::Array<D3DLVERTEX> v;
  rt::Array<int16_t> idx;
  EXPECT_EQ(ErrorOf([&] { e->Load_Random_Terrain(V(0, 0, 0), V(200, 0, 200), v, idx, one, one, one, 1, 1); }), 6);
  EXPECT_EQ(v.UBound(), 40001);
  EXPECT_EQ(v(40000).x, 200);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Drawing on the device
// ------------------------------------------------------------------------------------------

namespace {

using dx::Platform;

class GeometryDraw : public DisplayFixture {
 protected:
  // The DrawPrimitive calls recorded while `f` ran, as (type, fvf, count, flags).
  std::vector<std::vector<double>> Draws(const std::function<void()>& f, int* err = nullptr) {
    Platform::ClearTrace();
    Platform::EnableTrace(true);
    const int e = ErrorOf(f);
    Platform::EnableTrace(false);
    if (err) *err = e;
    else EXPECT_EQ(e, 0);
    std::vector<std::vector<double>> out;
    for (const auto& c : Platform::TraceOf({"DrawPrimitive"})) out.push_back(c.args);
    return out;
  }
};

TEST_F(GeometryDraw, DrawersIssueOneStripPerFace) {
  rt::Array<D3DVERTEX> cube;
  engine->CreateCube(cube, 2);
  rt::Array<D3DLVERTEX> solid, plane;
  engine->MakeAux_SolidCUBE(solid, V(0, 0, 0), V(1, 1, 1), 255, 255, 255, 1, 1);
  engine->Make_PlaneSURF(plane, V(0, 0, 1), V(1, 1, 1), 255, 255, 255, 1, 1);
  dev->BeginScene();
  const std::vector<double> quad = {5, 0x112, 4, 0}, lit8 = {5, 0x1E2, 8, 1};
  EXPECT_EQ(Draws([&] { engine->RenderCUBE(cube); }), std::vector<std::vector<double>>(6, quad));
  EXPECT_EQ(Draws([&] { engine->RenderPlane_SURF(cube); }), std::vector<std::vector<double>>(1, quad));
  EXPECT_EQ(Draws([&] { engine->Render_AUXcube(solid); }), std::vector<std::vector<double>>(6, lit8));
  EXPECT_EQ(Draws([&] { engine->Render_surf(plane); }), std::vector<std::vector<double>>(1, lit8));
  EXPECT_EQ(Draws([&] { engine->Render_surf(plane, 4); }),
            std::vector<std::vector<double>>(1, std::vector<double>{5, 0x1E2, 4, 1}));
  dev->EndScene();
}

// A strip that does not lie wholly inside the array fails with 9 before it is drawn; the
// strips before it stay drawn.
TEST_F(GeometryDraw, ShortArraysFailBeforeReadingPastTheirEnd) {
  dev->BeginScene();
  struct Case {
    const char* name;
    std::function<void()> call;
    size_t drawn;
    int err;
  };
  rt::Array<D3DVERTEX> v22(0, 21), v21(0, 20), v3(0, 2), based(1, 24), none;
  rt::Array<D3DLVERTEX> l8(0, 7), l44(0, 43), lBased(1, 8), lNone;
  rt::Array<D3DVERTEX> room8;
  D3DRMBOX box;
  engine->Create_CONSTUCTION(room8, V(0, 0, 0), V(4, 4, 4), box, MUR_PLAFOND_SOL);
  const Case cases[] = {
      {"cube of 22", [&] { engine->RenderCUBE(v22); }, 5, 9},
      {"cube of 21", [&] { engine->RenderCUBE(v21); }, 5, 9},
      {"cube from 1", [&] { engine->RenderCUBE(based); }, 0, 9},
      {"cube unallocated", [&] { engine->RenderCUBE(none); }, 0, 9},
      {"plane of 3", [&] { engine->RenderPlane_SURF(v3); }, 0, 9},
      {"surf count 9 of 8", [&] { engine->Render_surf(l8, 9); }, 0, 9},
      {"surf count 8 of 8", [&] { engine->Render_surf(l8, 8); }, 1, 0},
      {"surf count 0", [&] { engine->Render_surf(l8, 0); }, 1, 0},
      {"surf negative count", [&] { engine->Render_surf(l8, -1); }, 0, 5},
      {"surf from 1", [&] { engine->Render_surf(lBased, 4); }, 0, 9},
      {"surf unallocated", [&] { engine->Render_surf(lNone); }, 0, 9},
      {"solid cube of 44", [&] { engine->Render_AUXcube(l44); }, 5, 9},
      {"wall piece drawn from 8", [&] { engine->Render_CONSTRUCTION(room8, MUR_EST); }, 2, 9},
  };
  for (const Case& c : cases) {
    int err = 0;
    EXPECT_EQ(Draws(c.call, &err).size(), c.drawn) << c.name;
    EXPECT_EQ(err, c.err) << c.name;
  }
  dev->EndScene();
}

// The piece's drawer switches blending off and sets the default material for every type;
// only the ceiling-and-floor piece binds its two textures, each just before its quad.
TEST_F(GeometryDraw, ConstructionStatesAndTextureBindings) {
  auto sol = QuadrantTexture(*engine), roof = QuadrantTexture(*engine), mur = QuadrantTexture(*engine);
  rt::Array<D3DVERTEX> slab, walls;
  D3DRMBOX box;
  engine->Create_CONSTUCTION(slab, V(0, 0, 0), V(4, 4, 4), box, MUR_PLAFOND_SOL);
  engine->Create_CONSTUCTION(walls, V(0, 0, 0), V(4, 4, 4), box, MUR_EST_SUD);
  dev->BeginScene();
  auto sequence = [&](const std::function<void()>& f) {
    Platform::ClearTrace();
    Platform::EnableTrace(true);
    f();
    Platform::EnableTrace(false);
    std::string out;
    for (const auto& c : Platform::TraceOf({"SetRenderState", "SetMaterial", "SetTexture", "DrawPrimitive"})) {
      if (c.name == "SetRenderState" && c.args[0] == dx::D3DRENDERSTATE_ALPHABLENDENABLE) {
        out += c.args[1] == 0 ? "blend-off " : "blend-on ";
      } else if (c.name == "SetMaterial") {
        out += "material ";
      } else if (c.name == "SetTexture") {
        out += c.args[1] == sol->Serial() ? "sol " : c.args[1] == roof->Serial() ? "roof " : "other ";
      } else if (c.name == "DrawPrimitive") {
        out += "draw ";
      }
    }
    return out;
  };
  EXPECT_EQ(sequence([&] { engine->Render_CONSTRUCTION(slab, MUR_PLAFOND_SOL, sol, roof, mur); }),
            "blend-off material sol draw roof draw ");
  // With the ceiling texture alone the floor keeps the old binding, and the ceiling's stays.
  dev->SetTexture(0, mur);
  EXPECT_EQ(sequence([&] { engine->Render_CONSTRUCTION(slab, MUR_PLAFOND_SOL, nullptr, roof); }),
            "blend-off material draw roof draw ");
  EXPECT_EQ(dev->GetTexture(0).get(), roof.get());
  // Wall pieces bind nothing: every quad shows what stage 0 holds.
  EXPECT_EQ(sequence([&] { engine->Render_CONSTRUCTION(walls, MUR_EST_SUD, sol, roof, mur); }),
            "blend-off material draw draw draw draw ");
  // Types without geometry still set the states.
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  EXPECT_EQ(sequence([&] { engine->Render_CONSTRUCTION(walls, MUR_NORD_EST_SUD, sol, roof, mur); }),
            "blend-off material ");
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE), 0);
  dev->EndScene();
}

TEST(GeometryNoDevice, DrawingBeforeSetUpFailsAsAnUnsetObject) {
  auto e = rt::New<korva_DX7>();
  rt::Array<D3DVERTEX> cube;
  e->CreateCube(cube, 1);
  rt::Array<D3DLVERTEX> plane;
  e->Make_PlaneSURF(plane, V(0, 0, 0), V(1, 1, 0), 1, 1, 1, 1, 1);
  EXPECT_EQ(ErrorOf([&] { e->RenderCUBE(cube); }), 91);
  EXPECT_EQ(ErrorOf([&] { e->RenderPlane_SURF(cube); }), 91);
  EXPECT_EQ(ErrorOf([&] { e->Render_surf(plane); }), 91);
  EXPECT_EQ(ErrorOf([&] { e->Render_CONSTRUCTION(cube, MUR_EST); }), 91);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Pictures
// ------------------------------------------------------------------------------------------

namespace {

using dx::Platform;

class GeometryPicture : public DisplayFixture {
 protected:
  void Near(uint32_t got, int r, int g, int b, int tol, const std::string& what) {
    EXPECT_NEAR(Red(got), r, tol) << what;
    EXPECT_NEAR(Green(got), g, tol) << what;
    EXPECT_NEAR(Blue(got), b, tol) << what;
  }
  uint32_t At(const dx::Picture& p, const D3DVECTOR& world) const {
    auto [x, y] = Project(world);
    return p.At(x, y);
  }
};

// With the z-buffer off only culling hides the far side: the default culling must leave
// exactly the three faces turned towards the eye, each lit by its own normal.
TEST_F(GeometryPicture, CubeFromOutsideShowsOnlyItsOutwardFaces) {
  rt::Array<D3DVERTEX> cube;
  engine->CreateCube(cube, 2);
  Look(V(-3, 4, -5), V(0, 0, 0));
  dx::D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 1};
  dev->SetMaterial(m);
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, 0);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_ZENABLE, 0);
  dx::D3DLIGHT7 light;
  light.dltType = dx::D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 1};
  light.direction = V(1, -2, 1.5f);
  dev->SetLight(0, light);
  dev->LightEnable(0, rt::True);

  auto draw = [&] {
    Clear();
    dev->BeginScene();
    engine->RenderCUBE(cube);
    dev->EndScene();
    return Frame();
  };
  const dx::Picture culled = draw();
  Save("geometry_cube_outside");
  const double len = std::sqrt(1 + 4 + 2.25);
  const int xMinus = static_cast<int>(255 * (1 / len)), yPlus = static_cast<int>(255 * (2 / len)),
            zMinus = static_cast<int>(255 * (1.5 / len));
  Near(At(culled, V(-1, 0, 0)), xMinus, xMinus, xMinus, 4, "x- face");
  Near(At(culled, V(0, 1, 0)), yPlus, yPlus, yPlus, 4, "y+ face");
  Near(At(culled, V(0, 0, -1)), zMinus, zMinus, zMinus, 4, "z- face");
  Near(culled.At(2, 2), 0, 0, 0, 0, "background");

  // The same cube without culling: the unlit far faces, drawn after the near ones, cover them.
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);
  const dx::Picture both = draw();
  Save("geometry_cube_nocull");
  Near(At(culled, V(0.8f, 1, -0.8f)), yPlus, yPlus, yPlus, 4, "y+ face near its x+ edge");
  Near(At(both, V(0.8f, 1, -0.8f)), 0, 0, 0, 0, "y+ face covered by the x+ face");
  Near(At(both, V(0, 0, -1)), 0, 0, 0, 0, "z- face covered by the y- face");
}

// The lit plane's colours reach the device as packed words with R in the low byte: a red
// request shows blue, in the eight shades, different on the two sides.
TEST_F(GeometryPicture, LitPlaneShadesBothSides) {
  rt::Array<D3DLVERTEX> plane;
  engine->Make_PlaneSURF(plane, V(-2, -2, 5), V(2, 2, 5), 255, 0, 0, 1, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  auto draw = [&](const D3DVECTOR& eye, const char* name) {
    Look(eye, V(0, 0, 5));
    Clear();
    dev->BeginScene();
    engine->Render_surf(plane);
    dev->EndScene();
    Save(name);
    return Frame();
  };
  // A point just inside a corner, moved off the diagonal along x (dx) or y (dy).
  auto corner = [](float cx, float cy, float dx, float dy) {
    return V(cx - (cx > 0 ? 1 : -1) * dx, cy - (cy > 0 ? 1 : -1) * dy, 5);
  };
  const dx::Picture front = draw(V(0, 0, 0), "geometry_litplane_front");
  struct Sample {
    D3DVECTOR p;
    int shade;
    const char* what;
  };
  const Sample frontSamples[] = {
      {corner(2, 2, 0.1f, 0.1f), 255, "top right"},
      {corner(-2, 2, 0.1f, 0.1f), 255, "top left"},
      {corner(2, -2, 0.1f, 0.1f), 127, "bottom right"},
      {corner(-2, -2, 0.15f, 0.05f), 204, "bottom left, below the diagonal"},
      {corner(-2, -2, 0.05f, 0.15f), 38, "bottom left, above the diagonal"},
  };
  for (const Sample& s : frontSamples) Near(At(front, s.p), 0, 0, s.shade, 16, std::string("front ") + s.what);

  const dx::Picture back = draw(V(0, 0, 10), "geometry_litplane_back");
  const Sample backSamples[] = {
      {corner(2, 2, 0.1f, 0.1f), 114, "top right"},
      {corner(-2, 2, 0.1f, 0.1f), 255, "top left"},
      {corner(2, -2, 0.1f, 0.1f), 89, "bottom right"},
      {corner(-2, -2, 0.1f, 0.1f), 38, "bottom left"},
  };
  for (const Sample& s : backSamples) Near(At(back, s.p), 0, 0, s.shade, 16, std::string("back ") + s.what);
}

// Inside a piece the walls, floor and ceiling face the eye; the east wall shows the texture
// upright and unmirrored (tu from left to right, tv from the top).
TEST_F(GeometryPicture, ConstructionRoomFromInside) {
  rt::Array<D3DVERTEX> room;
  D3DRMBOX box;
  engine->Create_CONSTUCTION(room, V(0, 0, 0), V(10, 4, 10), box, MUR_EST);
  auto tex = QuadrantTexture(*engine);
  dev->SetTexture(0, tex);
  Look(V(1, 2, 5), V(10, 2, 5));
  Clear();
  dev->BeginScene();
  engine->Render_CONSTRUCTION(room, MUR_EST);
  dev->EndScene();
  Save("geometry_room_inside");
  const dx::Picture p = Frame();
  Near(At(p, V(10, 3, 7.5f)), 255, 0, 0, 8, "east wall, top left");
  Near(At(p, V(10, 3, 2.5f)), 0, 255, 0, 8, "east wall, top right");
  Near(At(p, V(10, 1, 7.5f)), 0, 0, 255, 8, "east wall, bottom left");
  Near(At(p, V(10, 1, 2.5f)), 255, 255, 0, 8, "east wall, bottom right");
  // Floor and ceiling are drawn (not culled) in front of the eye.
  EXPECT_NE(At(p, V(5, 0, 5)) & 0xFFFFFF, 0u) << "floor";
  EXPECT_NE(At(p, V(5, 4, 5)) & 0xFFFFFF, 0u) << "ceiling";
  // Floor: tu along z (TileX at z1), tv against x (0 at x1); ceiling: tu against z, tv along x.
  Near(At(p, V(6, 0, 7.5f)), 0, 255, 0, 8, "floor, high z");
  Near(At(p, V(7, 0, 2.5f)), 255, 0, 0, 8, "floor, low z");
  Near(At(p, V(7, 4, 7.5f)), 0, 0, 255, 8, "ceiling, high z");
  Near(At(p, V(7, 4, 2.5f)), 255, 255, 0, 8, "ceiling, low z");
  // Alpha blending is off afterwards, and the default material is set.
  EXPECT_EQ(dev->GetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE), 0);
}

// The 48 lit vertices drawn as six strips from 0, 8, ..., 40: every side of the box shows, in
// the shades of blue that a red request packs to.
TEST_F(GeometryPicture, SolidCubeShowsItsSides) {
  rt::Array<D3DLVERTEX> solid;
  engine->MakeAux_SolidCUBE(solid, V(-1, -1, -1), V(2, 2, 2), 255, 0, 0, 1, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dev->SetTexture(0, nullptr);
  Look(V(-3, 4, -5), V(0, 0, 0));
  Clear();
  dev->BeginScene();
  engine->Render_AUXcube(solid);
  dev->EndScene();
  Save("geometry_solid_cube");
  const dx::Picture p = Frame();
  for (const D3DVECTOR& side : {V(-1, 0, 0), V(0, 1, 0), V(0, 0, -1)}) {
    const uint32_t c = At(p, side);
    EXPECT_GT(Blue(c), 30) << Str(side);
    EXPECT_EQ(Red(c), 0) << Str(side);
    EXPECT_EQ(Green(c), 0) << Str(side);
  }
  Near(p.At(2, 2), 0, 0, 0, 0, "background");
}

// Floor and roof lie the same way under the texture (u towards +x, v towards -z); the floor
// faces up and the roof down, so each is culled from the other side.
TEST_F(GeometryPicture, FloorFacesUpAndRoofFacesDown) {
  rt::Array<D3DVERTEX> floor, roof;
  engine->Create_PlaneSurf(floor, V(4, 2, 4));
  engine->Create_Roof_Surf(roof, V(4, 2, 4));
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dev->SetTexture(0, QuadrantTexture(*engine));
  auto draw = [&](const rt::Array<D3DVERTEX>& surf, float eyeY, const char* name) {
    Look(V(0, eyeY, -6), V(0, 0, 0));
    Clear();
    dev->BeginScene();
    engine->RenderPlane_SURF(surf);
    dev->EndScene();
    if (name) Save(name);
    return Frame();
  };
  struct Quadrant {
    float x, z;
    int r, g, b;
    const char* what;
  } quadrants[] = {{-1, 1, 255, 0, 0, "-x +z"}, {1, 1, 0, 255, 0, "+x +z"},
                   {-1, -1, 0, 0, 255, "-x -z"}, {1, -1, 255, 255, 0, "+x -z"}};
  const dx::Picture floorAbove = draw(floor, 8, "geometry_floor_above");
  for (const Quadrant& q : quadrants) {
    Near(At(floorAbove, V(q.x, 1, q.z)), q.r, q.g, q.b, 8, std::string("floor ") + q.what);
  }
  const dx::Picture roofAbove = draw(roof, 8, nullptr);
  Near(At(roofAbove, V(0, -1, 0)), 0, 0, 0, 0, "roof seen from above");

  const dx::Picture roofBelow = draw(roof, -8, "geometry_roof_below");
  for (const Quadrant& q : quadrants) {
    Near(At(roofBelow, V(q.x, -1, q.z)), q.r, q.g, q.b, 8, std::string("roof ") + q.what);
  }
  const dx::Picture floorBelow = draw(floor, -8, nullptr);
  Near(At(floorBelow, V(0, 1, 0)), 0, 0, 0, 0, "floor seen from below");
}

// The sphere faces outwards (lit front hemisphere with the far one culled, even without a
// z-buffer), is round, and carries the texture upright and unmirrored seen from outside, with
// the texture's edges meeting at the back.
TEST_F(GeometryPicture, SphereIsRoundLitOutsideAndTexturedUpright) {
  const int n = 12;
  rt::Array<D3DVERTEX> v;
  rt::Array<int16_t> idx;
  engine->CreateSphere(v, 0, idx, 0, 2, n);
  auto draw = [&](const char* name) {
    Clear();
    dev->BeginScene();
    dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, 0x112, v, v.Count(), idx, 12 * n * n, 0);
    dev->EndScene();
    Save(name);
    return Frame();
  };

  // Lit by a white light shining from the eye: brightness follows the outward normal.
  dx::D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 1};
  dev->SetMaterial(m);
  dev->SetTexture(0, nullptr);
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, 0);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_ZENABLE, 0);
  dx::D3DLIGHT7 light;
  light.dltType = dx::D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 1};
  light.direction = V(0, 0, 1);
  dev->SetLight(0, light);
  dev->LightEnable(0, rt::True);
  Look(V(0, 0, -6), V(0, 0, 0));
  const dx::Picture lit = draw("geometry_sphere_lit");
  Near(At(lit, V(0, 0, -2)), 255, 255, 255, 6, "centre faces the light");
  const float zs = -std::sqrt(4.0f - 1.96f);
  for (const D3DVECTOR& p : {V(1.4f, 0, zs), V(-1.4f, 0, zs), V(0, 1.4f, zs), V(0, -1.4f, zs)}) {
    const int want = static_cast<int>(255 * -zs / 2);
    Near(At(lit, p), want, want, want, 14, "shaded by its normal at " + Str(p));
  }
  // Round: inside at 0.85 r in every direction, nothing at 1.25 r.
  for (int a = 0; a < 16; ++a) {
    const float c = std::cos(a * static_cast<float>(M_PI) / 8), s = std::sin(a * static_cast<float>(M_PI) / 8);
    EXPECT_NE(At(lit, V(1.7f * c, 1.7f * s, 0)) & 0xFFFFFF, 0u) << "inside, direction " << a;
    EXPECT_EQ(At(lit, V(2.5f * c, 2.5f * s, 0)) & 0xFFFFFF, 0u) << "outside, direction " << a;
  }

  // Textured, unlit.
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dev->SetRenderState(dx::D3DRENDERSTATE_ZENABLE, 1);
  dev->SetTexture(0, QuadrantTexture(*engine));
  const float zq = -std::sqrt(2.0f);
  const dx::Picture front = draw("geometry_sphere_front");
  Near(At(front, V(-1, 1, zq)), 255, 0, 0, 8, "front, top left");
  Near(At(front, V(1, 1, zq)), 0, 255, 0, 8, "front, top right");
  Near(At(front, V(-1, -1, zq)), 0, 0, 255, 8, "front, bottom left");
  Near(At(front, V(1, -1, zq)), 255, 255, 0, 8, "front, bottom right");
  // From the back the seam runs down the middle: u near 1 on the +x side, near 0 on the -x side.
  Look(V(0, 0, 6), V(0, 0, 0));
  const dx::Picture back = draw("geometry_sphere_back");
  Near(At(back, V(1, 1, -zq)), 0, 255, 0, 8, "back, +x side of the seam");
  Near(At(back, V(-1, 1, -zq)), 255, 0, 0, 8, "back, -x side of the seam");
  Near(At(back, V(1, -1, -zq)), 255, 255, 0, 8, "back, +x side of the seam, lower half");
}

// The terrain's triangles face up, the grid starts one spacing from its origin, and the
// texture runs with x (u) and z (v).
TEST_F(GeometryPicture, TerrainFromAbove) {
  rt::Array<D3DLVERTEX> v;
  rt::Array<int16_t> idx;
  const rt::Variant one(static_cast<int16_t>(1));
  rt::Rnd(-1);
  engine->Load_Random_Terrain(V(0, 0, 0), V(20, 0, 20), v, idx, one, one, rt::Variant(0.0), 1, 1);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  dev->SetTexture(0, QuadrantTexture(*engine));
  Look(V(10.5f, 25, -8), V(10.5f, 0, 10.5f));
  auto draw = [&](const char* name) {
    Clear();
    dev->BeginScene();
    dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, 0x1E2, v, v.Count(), idx, idx.Count() - 1, 0);
    dev->EndScene();
    Save(name);
    return Frame();
  };
  const dx::Picture flat = draw("geometry_terrain_flat");
  Near(At(flat, V(5, 0, 5)), 255, 0, 0, 8, "low x, low z");
  Near(At(flat, V(16, 0, 5)), 0, 255, 0, 8, "high x, low z");
  Near(At(flat, V(5, 0, 16)), 0, 0, 255, 8, "low x, high z");
  Near(At(flat, V(16, 0, 16)), 255, 255, 0, 8, "high x, high z");
  for (const D3DVECTOR& p : {V(0.5f, 0, 10), V(20.5f, 0, 10), V(10, 0, 0.5f), V(10, 0, 20.5f)}) {
    Near(At(flat, p), 0, 0, 0, 0, "outside the grid at " + Str(p));
  }
  for (const D3DVECTOR& p : {V(1.5f, 0, 10), V(19.5f, 0, 10), V(10, 0, 1.5f), V(10, 0, 19.5f)}) {
    EXPECT_NE(At(flat, p) & 0xFFFFFF, 0u) << "inside the grid at " << Str(p);
  }

  // The same grid with its random heights, to look at.
  rt::Rnd(-1);
  engine->Load_Random_Terrain(V(0, 0, 0), V(20, 0, 20), v, idx, one, one, rt::Variant(0.1), 1, 1);
  const dx::Picture hills = draw("geometry_terrain_hills");
  EXPECT_NE(At(hills, V(10, 0, 10)) & 0xFFFFFF, 0u);
}

}  // namespace
