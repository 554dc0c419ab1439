/*
 * Checks how light maps are read from a file, how generation assigns slots and texture
 * coordinates, and how a single texel is lit. A map takes a slot in the global
 * MDLmod::LightMapList, and the mesh group remembers the slot's number. Neither loading nor
 * generation creates a surface, so tests that need one put it into the list by hand first. That
 * list and GLOB::Lights outlive a mesh, so the fixture resets both before and after each test.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <vector>

#include "engine/render_support.hpp"
#include "math/GLOB.hpp"
#include "mesh_support.hpp"

using namespace korva;
using namespace korva::meshtest;

namespace {

// Counts the directory entries, which include "." and ".." and the handle opened for the counting.
// The number means something only when compared with another call's. If the directory cannot be
// opened the result is 0.
int OpenFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

struct Map {
  int32_t w, h;
  int16_t group;
  std::vector<int32_t> pixels;  // w * h + 1 values unless a test says otherwise
};

// Writes the magic, a 16-bit count, then for each map width, height, a 16-bit group and 32-bit
// pixels. The pixels go out as given, unchecked against w * h, which lets a test write a file that
// is too short.
Bytes LightMapFile(const std::vector<Map>& maps, const char* magic = "TVLM") {
  Bytes f;
  f.Text(magic).I16(static_cast<int16_t>(maps.size()));
  for (const Map& m : maps) {
    f.I32(m.w).I32(m.h).I16(m.group);
    for (int32_t v : m.pixels) f.I32(v);
  }
  return f;
}

class MeshLightMaps : public rendertest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    MDLmod::LightMapList = LightMapSet{};
    for (auto& l : GLOB::Lights) l = LightSlot{};
    mesh = rt::New<Mesh>();
    // Creates groups 1 and 2, so 3 is the first group number a file can name in vain.
    mesh->SetGroupPointer(2);
  }
  void TearDown() override {
    // The mesh and the light-map surfaces are let go while the engine that made the surfaces is
    // still up.
    mesh = nullptr;
    MDLmod::LightMapList = LightMapSet{};
    for (auto& l : GLOB::Lights) l = LightSlot{};
    EngineFixture::TearDown();
  }
  // Puts a surface into the slot the next new light map takes.
  rt::Ref<dx::DirectDrawSurface7> SurfaceInNextSlot(int32_t w, int32_t h) {
    LightMapSet& list = MDLmod::LightMapList;
    auto s = engine->CreateTexture("", w, h);
    // The list grows but LightMapCount does not: the loader takes slot count + 1, so raising the
    // count here would make it step past this surface.
    list.LightMaps.ReDimPreserve(list.LightMapCount + 1);
    list.LightMaps(list.LightMapCount + 1) = s;
    return s;
  }
  rt::Ref<Mesh> mesh;
};

TEST_F(MeshLightMaps, FileWithoutMapsChangesNothing) {
  const int before = OpenFiles();
  struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"other magic", LightMapFile({{1, 1, 1, {0, 0}}}, "TVLX")},
      {"lower case", LightMapFile({{1, 1, 1, {0, 0}}}, "tvlm")},
      {"count 0", LightMapFile({})},
      {"negative count", Bytes().Text("TVLM").I16(-3)},
      {"empty", Bytes()},
  };
  for (auto& c : cases) {
    const std::string path = WriteFixture("lm.tvlm", c.file.b);
    EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(path); }), 0) << c.name;
    EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 0) << c.name;
    EXPECT_EQ(RecordOf(*mesh).Groups(1).LightMapSlot, 0) << c.name;
  }
  // Equal counts show that the file is closed on each of these early returns.
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(::testing::TempDir() + "/no-such.tvlm"); }), rt::errFileNotFound);
  EXPECT_EQ(OpenFiles(), before);
}

TEST_F(MeshLightMaps, MapIsDrawnIntoTheSurfaceOfItsSlot) {
  auto surface = SurfaceInNextSlot(4, 2);
  // File colours have red in the lowest byte, while the picture read back has it in the third; the
  // expected table below is therefore written the other way round.
  const int32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
  const std::string path =
      WriteFixture("lm.tvlm", LightMapFile({{3, 2, 2, {red, green, blue, white, 0, red, 0x123456}}}).b);
  mesh->LoadLightMaps(path);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 1);
  EXPECT_EQ(RecordOf(*mesh).Groups(2).LightMapSlot, 1);
  const dx::Picture p = dx::Platform::SurfacePicture(*surface);
  // Rows run from the top, three values each. The seventh value, 0x123456, is the extra one that a
  // file carries after w * h pixels, and it is drawn nowhere.
  const uint32_t want[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF0000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.At(x, y) & 0xFFFFFF, want[y][x]) << x << "," << y;
}

TEST_F(MeshLightMaps, EmptySlotEndsTheLoad) {
  const std::string path = WriteFixture("lm.tvlm", LightMapFile({{1, 1, 1, {0, 0}}, {1, 1, 2, {0, 0}}}).b);
  // No operation creates light-map surfaces: the first map's new slot has none to draw in.
  EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(path); }), rt::errObjectNotSet);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 1);
  // The slot is counted before the drawing, but the group gets its number only afterwards, so the
  // failure leaves the group at 0.
  EXPECT_EQ(RecordOf(*mesh).Groups(1).LightMapSlot, 0);
  // A later load finds that empty slot and stops before taking another.
  EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(path); }), 0);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 1);
}

TEST_F(MeshLightMaps, BadMapHeadersFailBeforeAnythingIsTaken) {
  // The pixel check must be made in wide arithmetic: 65536 * 65536 is 2^32, which is 0 in 32 bits,
  // and 0x7FFFFFFF squared times 4 bytes exceeds even signed 64 bits. The 2 x 2 map has its four
  // pixels but lacks the extra fifth value.
  struct {
    const char* name;
    Bytes file;
    int32_t error;
  } cases[] = {
      {"zero width", LightMapFile({{0, 1, 1, {0}}}), rt::errInvalidCall},
      {"negative height", LightMapFile({{1, -1, 1, {0}}}), rt::errInvalidCall},
      {"pixels past the end", LightMapFile({{2, 2, 1, {0, 0, 0, 0}}}), rt::errPastEnd},
      {"size beyond 32 bits", LightMapFile({{65536, 65536, 1, {0, 0}}}), rt::errPastEnd},
      {"huge width", LightMapFile({{0x7FFFFFFF, 0x7FFFFFFF, 1, {0}}}), rt::errPastEnd},
      {"header cut short", Bytes().Text("TVLM").I16(1).I32(1).I32(1), rt::errPastEnd},
      {"group beyond the list", LightMapFile({{1, 1, 3, {0, 0}}}), rt::errSubscript},
      {"negative group", LightMapFile({{1, 1, -1, {0, 0}}}), rt::errSubscript},
  };
  for (auto& c : cases) {
    const std::string path = WriteFixture("bad.tvlm", c.file.b);
    EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(path); }), c.error) << c.name;
    EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 0) << c.name;
    // Not even an empty list may be left behind, as the slot is taken only after size, length and
    // group have been accepted.
    EXPECT_FALSE(MDLmod::LightMapList.LightMaps.IsDimensioned()) << c.name;
  }
}

TEST_F(MeshLightMaps, MapsBeforeAFailureStay) {
  SurfaceInNextSlot(2, 2);
  const std::string path = WriteFixture("lm.tvlm", LightMapFile({{1, 1, 1, {0xFF, 0}}, {1, 1, 9, {0, 0}}}).b);
  // Group 9 does not exist. The first map had its surface and was finished, so its slot and its
  // group's number remain.
  EXPECT_EQ(ErrorOf([&] { mesh->LoadLightMaps(path); }), rt::errSubscript);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 1);
  EXPECT_EQ(RecordOf(*mesh).Groups(1).LightMapSlot, 1);
}

// A mesh with one group per triangle; the corners of group g are (P0, P1, P2).
void AddGroup(Mesh& m, int16_t g, D3DVECTOR p0, D3DVECTOR p1, D3DVECTOR p2) {
  // The group is chosen first because AddVertex files indices under the current one. The order of
  // the corners matters too: P0 to P1 gives the map's width and P0 to P2 its height.
  m.SetGroupPointer(g);
  for (const D3DVECTOR& p : {p0, p1, p2}) m.AddVertex(p.x, p.y, p.z, 0, 0.5f, 0.5f, 0, 0, 0, rt::False);
}

TEST_F(MeshLightMaps, GenerationTakesSlotsAndDrawsNothing) {
  auto m = rt::New<Mesh>();
  float precision = 16;
  m->GenerateLightMap(precision, rt::Variant(), 0);
  // The argument is changed in place, 16 / 16 = 1, so callers set it again when they need a
  // particular value.
  EXPECT_EQ(precision, 1);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 0);

  AddGroup(*m, 1, {0, 0, 0}, {3, 0, 0}, {0, 5, 0});
  m->SetGroupPointer(2);
  m->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, rt::False);  // two indices: no map
  m->AddVertex(1, 0, 0, 0, 0, 0, 0, 0, 0, rt::False);
  AddGroup(*m, 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  precision = 16;
  EXPECT_EQ(ErrorOf([&] { m->GenerateLightMap(precision, rt::Variant(), -1); }), 0);
  const MeshRecord& r = RecordOf(*m);
  // A slot without a surface counts as free, and none gets one: both groups share slot 1.
  EXPECT_EQ(r.Groups(1).LightMapSlot, 1);
  EXPECT_EQ(r.Groups(2).LightMapSlot, 0);
  EXPECT_EQ(r.Groups(3).LightMapSlot, 1);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 1);

  // A group keeps its slot and releases the surface in it; a group without a slot takes the
  // first one without a surface, or a new one.
  auto kept = engine->CreateTexture("", 4, 8);
  MDLmod::LightMapList.LightMaps(1) = engine->CreateTexture("", 4, 8);
  MDLmod::LightMapList.LightMaps.ReDimPreserve(2);
  MDLmod::LightMapList.LightMaps(2) = kept;
  MDLmod::LightMapList.LightMapCount = 2;
  // Group 1 keeps slot 1 and empties it. Group 3, now without a slot, comes later and finds slot 1
  // free; the surface in slot 2 stays untouched.
  RecordOf(*m).Groups(3).LightMapSlot = 0;
  precision = 16;
  m->GenerateLightMap(precision, rt::Variant(), 0);
  EXPECT_FALSE(MDLmod::LightMapList.LightMaps(1));
  EXPECT_EQ(MDLmod::LightMapList.LightMaps(2), kept);
  EXPECT_EQ(r.Groups(1).LightMapSlot, 1);
  EXPECT_EQ(r.Groups(3).LightMapSlot, 1);
  RecordOf(*m).Groups(1).LightMapSlot = 0;
  RecordOf(*m).Groups(3).LightMapSlot = 0;
  MDLmod::LightMapList.LightMaps(1) = engine->CreateTexture("", 4, 8);
  m->GenerateLightMap(precision, rt::Variant(), 0);
  // Slots 1 and 2 both hold surfaces, so group 1 opens slot 3. That one stays empty, and group 3
  // takes it as well.
  EXPECT_EQ(r.Groups(1).LightMapSlot, 3);
  EXPECT_EQ(r.Groups(3).LightMapSlot, 3);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 3);
  // A slot number beyond the list fails that step only.
  RecordOf(*m).Groups(1).LightMapSlot = 40;
  EXPECT_EQ(ErrorOf([&] { m->GenerateLightMap(precision, rt::Variant(), 0); }), 0);
  EXPECT_EQ(MDLmod::LightMapList.LightMapCount, 3);
}

TEST_F(MeshLightMaps, ProjectedCoordinatesUseTheMapSizes) {
  auto m = rt::New<Mesh>();
  // |P1 - P0| = 3 gives the width and |P2 - P0| = 5 the height (precision 16 / 16 = 1).
  AddGroup(*m, 1, {0, 0, 0}, {3, 0, 0}, {0, 5, 0});
  MeshGroup& g = RecordOf(*m).Groups(1);
  g.ProjectUV = rt::True;
  g.SAxis = {1, 0, 0};
  g.TAxis = {0, 1, 0};
  // The offset moves all s values alike and drops out, since the coordinates are centred on the
  // middle of their range.
  g.SOffset = 10;
  float precision = 32;  // p = 2: W = 6, H = 10
  m->GenerateLightMap(precision, rt::Variant(), 0);
  const MeshRecord& r = RecordOf(*m);
  // s = 10, 13, 10 about 11.5: tu = ((s - 11.5) * 2 + 3) / 6; t = 0, 0, 5: tv = ((t - 2.5) * 2 + 5) / 10.
  const float tu[] = {0, 1, 0}, tv[] = {0, 0, 1};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(r.LVerts(k + 1).tu, tu[k]) << k;
    EXPECT_FLOAT_EQ(r.LVerts(k + 1).tv, tv[k]) << k;
  }
  // A degenerate group has width 0: the division fails, which generation passes over.
  AddGroup(*m, 2, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  RecordOf(*m).Groups(2).ProjectUV = rt::True;
  precision = 16;
  EXPECT_EQ(ErrorOf([&] { m->GenerateLightMap(precision, rt::Variant(), 0); }), 0);
  // Vertex 4 is the first of group 2 and still has the 0.5 that AddGroup gave it.
  EXPECT_EQ(r.LVerts(4).tu, 0.5f);
  EXPECT_EQ(ErrorOf([&] { m->ComputeLightMapUV(2, 0, 1, 1); }), rt::errOverflow);  // 0 / 0
  EXPECT_EQ(ErrorOf([&] { m->ComputeLightMapUV(3, 1, 1, 1); }), rt::errSubscript);
}

TEST_F(MeshLightMaps, TexelLight) {
  // Builds a light on the x axis. The texel under test is at the origin, so x is also its
  // distance.
  auto point = [](float x, float range, D3DCOLORVALUE diffuse, int32_t type = dx::D3DLIGHT_POINT,
                  rt::Boolean enabled = rt::True) {
    LightSlot s;
    s.Enabled = enabled;
    s.Light.dltType = type;
    s.Light.position = {x, 0, 0};
    s.Light.range = range;
    s.Light.diffuse = diffuse;
    return s;
  };
  const D3DCOLORVALUE white{1, 1, 1, 1};
  struct Case {
    const char* name;
    // A light adds diffuse * (1 - distance / range) * 255, cut down to a whole number: halfway
    // gives 127.5, so 127, and half of that strength 63. Ambient light is rounded instead, so 0.5
    // gives 128, and 128 + 127 reaches 255 exactly.
    std::vector<std::pair<size_t, LightSlot>> lights;
    float ambient;
    int32_t r, g, b;
  } cases[] = {
      {"dark", {}, 0, 0, 0, 0},
      {"ambient white", {}, 1, 255, 255, 255},
      {"ambient half rounds to even", {}, 0.5f, 128, 128, 128},
      {"at its range", {{0, point(4, 4, white)}}, 0, 0, 0, 0},
      {"half way", {{3, point(2, 4, {1, 0.5f, 0, 1})}}, 0, 127, 63, 0},
      {"two at distance 0 clamp", {{0, point(0, 1, white)}, {1, point(0, 1, white)}}, 0, 255, 255, 255},
      {"over ambient", {{0, point(1, 2, white)}}, 0.5f, 255, 255, 255},
      {"spot adds nothing", {{0, point(0, 10, white, dx::D3DLIGHT_SPOT)}}, 0, 0, 0, 0},
      {"directional adds nothing", {{0, point(0, 10, white, dx::D3DLIGHT_DIRECTIONAL)}}, 0, 0, 0, 0},
      {"enabled must be -1", {{0, point(0, 10, white, dx::D3DLIGHT_POINT, 1)}}, 0, 0, 0, 0},
      {"slot 32 never used", {{32, point(0, 10, white)}}, 0, 0, 0, 0},
      {"slot 31 used", {{31, point(0, 10, white)}}, 0, 255, 255, 255},
      {"zero range adds nothing", {{0, point(0, 0, white)}, {1, point(5, 10, white)}}, 0, 127, 127, 127},
      {"negative light has no floor", {{0, point(0, 10, {-1, 0, 0, 1})}}, 1, 0, 255, 255},
  };
  auto m = rt::New<Mesh>();
  for (auto& c : cases) {
    // The lights are global, so those of the previous case must go before this one's are set.
    for (auto& l : GLOB::Lights) l = LightSlot{};
    for (auto& [i, l] : c.lights) GLOB::Lights[i] = l;
    const win::COLORREF got = MeshTestAccess::LightMapTexel(*m, D3DVECTOR{0, 0, 0}, c.ambient, c.ambient, c.ambient);
    // The result is a COLORREF, with red in the lowest byte and blue in the third.
    EXPECT_EQ(got & 0xFF, c.r) << c.name;
    EXPECT_EQ((got >> 8) & 0xFF, c.g) << c.name;
    EXPECT_EQ((got >> 16) & 0xFF, c.b) << c.name;
  }
}

}  // namespace
