// Terrain loading: the grid size, the sampling of the red channel, the vertex and index
// layout, the bounds, the water and billboard squares, and loads that fail.
#include <cmath>
#include <string>
#include <vector>

#include "landscape_support.hpp"
#include "platform/runtime/Random.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace {

using namespace scenerytest;
using korva::cKorva_landScape;

// Gives each test a fresh terrain object already bound to the engine but with nothing loaded. A
// load without INITIALIZE ends in error 91, as EngineIsNeeded shows.
class LandscapeLoad : public SceneryFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first because INITIALIZE below is handed the engine it prepares.
    SceneryFixture::SetUp();
    land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
  }
  rt::Ref<cKorva_landScape> land;
};

// Red = column + 3 * row, so every sample says where it was taken.
int Where(int col, int row) { return (col + 3 * row) & 0xFF; }

TEST_F(LandscapeLoad, GridOfSixteenBySixteenPointsWithItsIndexList) {
  // Over 64 by 64 pixels Where peaks at 63 + 3 * 63 = 252, so its mask never wraps here and the
  // expected heights are plain sums.
  const std::string map = HeightMap("where64.bmp", 64, 64, Where);
  land->LoadTerrain(map, 4, 0.5, 1, 1);
  ASSERT_EQ(land->GridPointsX(), 16);
  ASSERT_EQ(land->GridPointsZ(), 16);
  // Vertices are numbered from 1, so the upper bound equals the point count 16 * 16 and element 0
  // is an extra one outside the grid.
  EXPECT_EQ(land->GridVertices().UBound(), 256);
  EXPECT_EQ(land->GridLVertices().UBound(), 256);
  const auto& idx = land->GridIndices();
  ASSERT_EQ(idx.LBound(), 0);
  ASSERT_EQ(idx.UBound(), 1349);  // 225 cells, six indices each
  // Cell (1, 1) has A = 1 and B = 17. Its two triangles share the edge from A + 1 = 2 to B = 17.
  EXPECT_EQ((std::vector<int>{idx(0), idx(1), idx(2), idx(3), idx(4), idx(5)}),
            (std::vector<int>{2, 17, 1, 2, 18, 17}));
  // Cell (i, j) holds A + 1, B, A, A + 1, B + 1, B with A = (i - 1) * 16 + j, B = i * 16 + j.
  for (int i = 1; i <= 15; ++i)
    for (int j = 1; j <= 15; ++j) {
      // The index list starts at 0 while cells and vertices count from 1. Cell (2, 1) begins at c
      // = 90 with A = 17 and B = 33.
      const int c = 6 * ((i - 1) * 15 + (j - 1)), A = (i - 1) * 16 + j, B = i * 16 + j;
      ASSERT_EQ(idx(c), A + 1);
      ASSERT_EQ(idx(c + 1), B);
      ASSERT_EQ(idx(c + 5), B);
    }

  // Point (x, z) is element (x - 1) * 16 + z at (4x, red * 0.5, 4z), red sampled at column
  // 4(x - 1) and row 4(z - 1), grey 0x00999999, texture (x / 16, z / 16).
  for (int x = 1; x <= 16; ++x)
    for (int z = 1; z <= 16; ++z) {
      // For x = 2, z = 3 this is element 19. Its red is Where(4, 8) = 28, so the vertex stands at
      // (8, 14, 12).
      const int k = (x - 1) * 16 + z;
      const auto& v = land->GridVertices()(k);
      const auto& lv = land->GridLVertices()(k);
      const float h = static_cast<float>(Where(4 * (x - 1), 4 * (z - 1)));
      // The height grid keeps the raw red value; the factor 0.5 enters only in the vertex y
      // checked below.
      ASSERT_EQ(land->HeightGrid()(x, z), h) << x << "," << z;
      ASSERT_EQ(v.x, 4.0f * x);
      ASSERT_EQ(v.y, h * 0.5f);
      ASSERT_EQ(v.z, 4.0f * z);
      ASSERT_EQ(v.nx, 0.0f);
      ASSERT_EQ(v.ny, 0.0f);
      ASSERT_EQ(v.nz, 0.0f);
      ASSERT_FLOAT_EQ(v.tu, x / 16.0f);
      ASSERT_FLOAT_EQ(v.tv, z / 16.0f);
      ASSERT_EQ(lv.x, v.x);
      ASSERT_EQ(lv.y, v.y);
      ASSERT_EQ(lv.z, v.z);
      ASSERT_EQ(lv.color, 0x00999999);
      ASSERT_EQ(lv.specular, 0x00999999);
      ASSERT_EQ(lv.tu, v.tu);
    }
  // Element 0 must stay zero, since the bounding box takes it in and so reaches back to the
  // origin.
  const auto& zero = land->GridVertices()(0);
  EXPECT_EQ(zero.x + zero.y + zero.z + zero.tu + zero.tv, 0.0f);
  EXPECT_EQ(land->HeightGrid()(0, 5), 0.0f);
  EXPECT_EQ(land->HeightGrid()(5, 0), 0.0f);
  // A successful load switches the terrain on. FailedLoadsLeaveThePreviousTerrain relies on this
  // when it switches it off to show that a refused load does not.
  EXPECT_EQ(land->is_ACTIVE(), rt::True);
  EXPECT_EQ(land->PrecisionCollide(), 5.0f);
  EXPECT_EQ(land->VertexTypeValue(), korva::Korva_VERTEX);
}

TEST_F(LandscapeLoad, SamplesAtRoundedMultiplesOfTheSpacing) {
  struct Case {
    int w, h;
    double precision;
    // The point count is the picture width over the spacing with the fraction dropped: 10 / 3
    // gives 3.
    int nX;
    std::vector<int> columns;  // sampled column of x = 1, 2, ...
  };
  // Ties round to the even column, so 2.5 becomes 2 and not 3. Plain rounding up of halves would
  // fail the second case.
  const std::vector<Case> cases = {
      {10, 10, 3, 3, {0, 3, 6}},
      {20, 20, 2.5, 8, {0, 2, 5, 8, 10, 12, 15, 18}},  // 2.5 -> 2, 7.5 -> 8, 12.5 -> 12, 17.5 -> 18
  };
  for (const auto& c : cases) {
    // Red is ten times the column, at most 190 here, so it fits the channel and a height names the
    // column it was read from.
    const std::string map = HeightMap("cols.bmp", c.w, c.h, [](int col, int) { return 10 * col; });
    land->LoadTerrain(map, c.precision, 1, 1, 1);
    ASSERT_EQ(land->GridPointsX(), c.nX) << c.precision;
    for (int x = 1; x <= c.nX; ++x) EXPECT_EQ(land->HeightGrid()(x, 1), 10.0f * c.columns[x - 1]) << c.precision;
  }
}

TEST_F(LandscapeLoad, ASampleOutsideThePictureIsMinusOne) {
  // 10 / 0.3 gives 33 points; (33 - 1) * 0.3 = 9.6 rounds to column 10, past the picture.
  const std::string map = HeightMap("ten.bmp", 10, 10, [](int, int) { return 200; });
  land->LoadTerrain(map, 0.3, 2, 1, 1);
  ASSERT_EQ(land->GridPointsX(), 33);
  EXPECT_EQ(land->HeightGrid()(1, 1), 200.0f);
  EXPECT_EQ(land->HeightGrid()(33, 1), -1.0f);
  EXPECT_EQ(land->HeightGrid()(1, 33), -1.0f);
  // Element 1057 is point (33, 1). The height factor 2 applies to the -1 of a missing sample as
  // well, giving -2.
  EXPECT_EQ(land->GridVertices()((33 - 1) * 33 + 1).y, -2.0f);
}

TEST_F(LandscapeLoad, HeightScaleFlatAndNegative) {
  const std::string map = HeightMap("ramp.bmp", 16, 16, [](int col, int) { return 8 * col; });
  for (double yf : {0.0, -0.25}) {
    land->LoadTerrain(map, 2, yf, 1, 1);
    // The start values lie far outside any height these factors can give, so the first point
    // replaces both.
    float lo = 1e9f, hi = -1e9f;
    // 16 / 2 gives 8 by 8 points. The scan starts at 1 because element 0 is not a grid point.
    for (int k = 1; k <= 64; ++k) {
      lo = std::min(lo, land->GridVertices()(k).y);
      hi = std::max(hi, land->GridVertices()(k).y);
    }
    if (yf == 0) {
      EXPECT_EQ(lo, 0.0f);
      EXPECT_EQ(hi, 0.0f);
    } else {
      EXPECT_EQ(hi, 0.0f);
      // A negative factor turns the ramp over: the brightest sample, 8 * 14 = 112, becomes the
      // lowest point at -28, and column 0 stays highest at 0.
      EXPECT_EQ(lo, -0.25f * 8 * 14);  // column 14 is the last sample
    }
  }
}

TEST_F(LandscapeLoad, BoundsCentreAndRadius) {
  // Heights 10 .. 40 on a 4 x 4 grid at spacing 8 from (8, ., 8) to (32, ., 32).
  const std::string map = HeightMap("b.bmp", 32, 32, [](int col, int) { return 10 + col; });
  land->LoadTerrain(map, 8, 1, 1, 1);
  const auto box = land->BoundBox();
  // Element 0 (the origin) takes part in the box only.
  EXPECT_EQ(box.min.x, 0.0f);
  // The lowest grid point is at 10; the zero comes from element 0.
  EXPECT_EQ(box.min.y, 0.0f);
  EXPECT_EQ(box.min.z, 0.0f);
  EXPECT_EQ(box.max.x, 32.0f);
  EXPECT_EQ(box.max.y, 34.0f);  // column 24
  EXPECT_EQ(box.max.z, 32.0f);
  // The centre is the middle of the grid points alone: (8 + 32) / 2 = 20 and (10 + 34) / 2 = 22.
  // The middle of the box would be (16, 17, 16).
  const auto c = land->BoundCentre();
  EXPECT_EQ(c.x, 20.0f);
  EXPECT_EQ(c.y, 22.0f);
  EXPECT_EQ(c.z, 20.0f);
  // 12 is half the distance from 8 to 32 along x and z. The radius is the half diagonal of that
  // square, and the height range takes no part.
  EXPECT_FLOAT_EQ(land->BoundRadius(), static_cast<float>(12 * std::sqrt(2.0)));
}

TEST_F(LandscapeLoad, WaterAndBillboardSquares) {
  const std::string map = HeightMap("w.bmp", 64, 64, Where);
  land->LoadTerrain(map, 4, 1, 1, 1);
  const auto& w = land->WaterVertices();
  struct Want {
    float x, z, tu, tv;
  };
  // Corners are numbered from 1, so the first entry is filler. The square runs from the origin to
  // 16 * 4 = 64, and tv falls as z grows.
  const Want want[5] = {{}, {64, 0, 1, 1}, {0, 0, 0, 1}, {64, 64, 1, 0}, {0, 64, 0, 0}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w[i].x, want[i].x) << i;
    EXPECT_EQ(w[i].y, 0.0f) << i;
    EXPECT_EQ(w[i].z, want[i].z) << i;
    EXPECT_EQ(w[i].tu, want[i].tu) << i;
    EXPECT_EQ(w[i].tv, want[i].tv) << i;
    // As a 32-bit colour, -1 has all bits set, which is opaque white.
    EXPECT_EQ(w[i].color, -1) << i;
    EXPECT_EQ(w[i].specular, -1) << i;
  }
  EXPECT_EQ(land->WaterPhaseValue(), 0.05f);
  EXPECT_EQ(land->WaterTextureScaleValue(), 1.0f);
  const auto& b = land->BillboardVertices();
  // Each row is x, y, tu, tv. Unlike the water corners these count from 0, and tv grows downwards,
  // so the top left corner has texture (0, 0).
  const float want4[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].x, want4[i][0]);
    EXPECT_EQ(b[i].y, want4[i][1]);
    EXPECT_EQ(b[i].z, -1.0f);
    EXPECT_EQ(b[i].nz, -1.0f);
    EXPECT_EQ(b[i].tu, want4[i][2]);
    EXPECT_EQ(b[i].tv, want4[i][3]);
  }
}

TEST_F(LandscapeLoad, TextureCoordinatesAcrossTheGrid) {
  const std::string map = HeightMap("t.bmp", 16, 16, Where);
  land->LoadTerrain(map, 4, 1, 1, 1);  // 4 x 4
  // The first point has 1 / 4 and not 0, because the point number itself is divided by the number
  // of points.
  EXPECT_FLOAT_EQ(land->GridVertices()(1).tu, 0.25f);
  EXPECT_FLOAT_EQ(land->GridVertices()(16).tu, 1.0f);
  EXPECT_FLOAT_EQ(land->GridVertices()(16).tv, 1.0f);
  // The arguments are the values reached at the last point: point (4, 4) gets (2, 3) and point (1,
  // 1) gets (0.5, 0.75).
  land->SetTextureCoordinates(2, 3);
  for (int x = 1; x <= 4; ++x)
    for (int z = 1; z <= 4; ++z) {
      const int k = (x - 1) * 4 + z;
      EXPECT_FLOAT_EQ(land->GridVertices()(k).tu, 2.0f * x / 4);
      EXPECT_FLOAT_EQ(land->GridLVertices()(k).tv, 3.0f * z / 4);
      // Colour and position are checked too, because new texture coordinates must leave the rest
      // of the vertex alone.
      EXPECT_EQ(land->GridLVertices()(k).color, 0x00999999);
      EXPECT_EQ(land->GridVertices()(k).x, 4.0f * x);
    }
}

TEST_F(LandscapeLoad, ReloadWithoutTextureKeepsTheTerrainTexture) {
  const std::string map = HeightMap("r.bmp", 16, 16, Where);
  const std::string tex = WriteBmp("tex.bmp", 8, 8, [](int, int) { return 0x00FF00u; });
  land->LoadTerrain(map, 4, 1, 1, 1, tex);
  // Holding this reference keeps the first texture alive, so the pointer comparison below cannot
  // match a new surface at a reused address.
  const auto t = land->TerrainTextureSurface();
  ASSERT_TRUE(t);
  land->LoadTerrain(map, 2, 1, 1, 1);
  EXPECT_EQ(land->TerrainTextureSurface().get(), t.get());
  // Eight points prove that the second load really replaced the grid while the texture stayed.
  EXPECT_EQ(land->GridPointsX(), 8);
}

// Every refused load leaves the earlier terrain as it was, and allocates nothing for a grid
// that the 16-bit indices cannot address.
TEST_F(LandscapeLoad, FailedLoadsLeaveThePreviousTerrain) {
  const std::string good = HeightMap("good.bmp", 16, 16, Where);
  // 182 * 181 = 32942 exceeds 32767, the largest signed 16-bit value. LargestGridLoads covers 181
  // * 181 = 32761, which still fits.
  const std::string big = HeightMap("big.bmp", 182, 181, Where);
  // 3 / 2 leaves a single point along x, too few to form a cell.
  const std::string small = HeightMap("small.bmp", 3, 40, Where);
  struct Case {
    const char* what;
    std::string file;
    // A variant lets the table pass text as the precision, which reaches the conversion inside the
    // load.
    rt::Variant precision;
    std::string texture;
    int error;
  };
  const std::vector<Case> cases = {
      {"precision 0", good, 0, "", 11},
      {"negative precision", good, -2, "", 9},
      {"one point along x", small, 2, "", 9},
      {"182 x 181 points", big, 1, "", 6},
      {"fractional precision", good, 0.0001, "", 6},
      {"missing picture", Scratch::Get().File("none.bmp"), 1, "", 53},
      {"missing texture", good, 1, Scratch::Get().File("none.jpg"), 53},
      {"precision not a number", good, "four", "", 13},
  };
  for (const auto& c : cases) {
    // Each case starts from a newly loaded 4 by 4 terrain, so damage from one case cannot hide in
    // the next. This load also switches the terrain on, so the flag is cleared after it.
    land->LoadTerrain(good, 4, 1, 1, 1);
    land->is_ACTIVE(rt::False);
    EXPECT_EQ(ErrorOf([&] { land->LoadTerrain(c.file, c.precision, 1, 1, 1, c.texture); }), c.error) << c.what;
    EXPECT_EQ(land->GridPointsX(), 4) << c.what;
    EXPECT_EQ(land->GridVertices().UBound(), 16) << c.what;
    // 3 * 3 cells of six indices end at 53.
    EXPECT_EQ(land->GridIndices().UBound(), 53) << c.what;
    EXPECT_EQ(land->is_ACTIVE(), rt::False) << c.what;
  }
}

TEST_F(LandscapeLoad, LargestGridLoads) {
  const std::string map = HeightMap("181.bmp", 181, 181, Where);
  land->LoadTerrain(map, 1, 1, 1, 1);
  EXPECT_EQ(land->GridVertices().UBound(), 32761);
  // The last cell has B = 180 * 181 + 180 = 32760. The last index but one is its B + 1, the
  // highest vertex number in the grid.
  EXPECT_EQ(land->GridIndices()(land->GridIndices().UBound() - 1), 32761);  // B + 1 of the last cell
}

TEST_F(LandscapeLoad, EngineIsNeeded) {
  auto bare = rt::New<cKorva_landScape>();
  const std::string map = HeightMap("e.bmp", 16, 16, Where);
  EXPECT_EQ(ErrorOf([&] { bare->LoadTerrain(map, 4, 1, 1, 1); }), 91);
}

TEST_F(LandscapeLoad, BuildersAndSetters) {
  EXPECT_EQ(land->Vscal().x, 1.0f);
  EXPECT_EQ(land->Water_scal().z, 1.0f);
  // Numeric text is converted like a number, and no terrain has to be loaded for the setters to
  // work.
  land->Set_Position(1, "2.5", 3);
  EXPECT_EQ(land->vPosition().y, 2.5f);
  land->Set_Scale(2, 3, 4);
  EXPECT_EQ(land->Vscal().z, 4.0f);
  EXPECT_EQ(ErrorOf([&] { land->Set_Rotation("x", 0, 0); }), 13);
  // The cast gets 40000 past the enum type; the value does not fit 16 signed bits and is refused
  // with the overflow error.
  EXPECT_EQ(ErrorOf([&] { land->SetVertexType(static_cast<korva::CONST_Korva_VERTEX_TYPE>(40000)); }), 6);
  const auto s = land->VectorSETPOS(V(5, 6, 7));
  EXPECT_EQ(s.x + s.y + s.z, 0.0f);
  // One colour argument fills both the diffuse and the specular field.
  const auto lv = land->vecLVertex(V(1, 2, 3), 0x123456, 0.5, "0.25");
  EXPECT_EQ(lv.color, 0x123456);
  EXPECT_EQ(lv.specular, 0x123456);
  EXPECT_EQ(lv.tv, 0.25f);
  const auto v = land->vecVertex(V(1, 2, 3), 4, 5);
  EXPECT_EQ(v.nx + v.ny + v.nz, 0.0f);
  EXPECT_EQ(v.tu, 4.0f);
  // Unlike vecVertex, which leaves the normal at zero, this builder takes it as its second
  // argument.
  const auto r = land->RVertex(V(1, 2, 3), V(0, 1, 0), 7, 8);
  EXPECT_EQ(r.ny, 1.0f);
  EXPECT_EQ(r.tv, 8.0f);
}

}  // namespace
