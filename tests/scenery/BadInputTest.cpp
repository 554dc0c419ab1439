// Bad input at the interface of the scenery classes: no engine, members before set-up, NaN and
// infinity, negative and huge counts, missing files. Each ends in the documented error or
// returns without harm.
#include <gtest/gtest.h>

#include "engine/render_support.hpp"
#include "scenery/cKorva_AI.hpp"
#include "scenery/cKorva_Particle.hpp"
#include "scenery/cKorva_Sphere.hpp"
#include "scenery/cKorva_landScape.hpp"
#include "scenery/landscape_support.hpp"
#include "support/BadInput.hpp"

namespace {

namespace rt = korva::rt;
namespace dx = korva::dx;
using dx::D3DVECTOR;
using korva::test::kInf;
using korva::test::kNaN;
using korva::test::kNoError;
using rt::Variant;

// Parameters are float, so whole-number arguments in the rows convert at the call and no narrowing
// arises inside the braces.
D3DVECTOR V(float x, float y, float z) { return D3DVECTOR{x, y, z}; }
// Default-constructed and never assigned, so it refers to no engine. Rows labelled Nothing pass it
// where a member expects one.
const rt::Ref<korva::korva_DX7> kNoEngine;

// The base fixture supplies engine and dev, which the rows use next to objects made inside the
// test itself.
class BadInput : public rendertest::EngineFixture {
 protected:
  // Only builds a callable: the drawing passed in does not run while the table is being filled.
  // The row lambdas capture locals by reference, so the objects they name must outlive the
  // RunBadInput call.
  std::function<void()> InScene(std::function<void()> draw) { return korva::test::InScene(dev, std::move(draw)); }
};

// Rows share s and lean on their order: the closing Render is meant to meet the NaN and infinite
// angles that Set_Rotation accepted one row earlier. A missing texture gives 53 although the
// quality is left at its default, which alone ends in 11, so the file is tried before the quality
// matters. For scales the float range decides: 3e38 still fits below about 3.4e38 and passes,
// while 1e300 does not fit and ends in 6.
TEST_F(BadInput, cKorva_Sphere) {
  auto s = rt::New<korva::cKorva_Sphere>();
  // Never initialised by any row, so its Render shows the untouched state. It must stay separate
  // from s, which InitSPhere has already handled by the time s is rendered.
  auto fresh = rt::New<korva::cKorva_Sphere>();
  korva::test::RunBadInput("cKorva_Sphere", {
      {"Render", "before InitSPhere", 9, InScene([&] { fresh->Render(engine); })},
      {"InitSPhere", "Nothing, quality 0", 11, [&] { s->InitSPhere(kNoEngine); }},
      {"Render", "Nothing", 91, InScene([&] { s->Render(kNoEngine); })},
      {"InitSPhere", "missing texture file", 53, [&] { s->InitSPhere(engine, "/nonexistent/sky.bmp"); }},
      {"InitSPhere", "quality 9999", 11,
       [&] { s->InitSPhere(engine, "", static_cast<korva::Korva_SPHERE_QUALITY>(9999)); }},
      {"InitSPhere", "scale NaN", 6, [&] { s->InitSPhere(engine, "", korva::LOW_QUALITY, kNaN, 1, 1); }},
      {"InitSPhere", "scale 3e38", kNoError, [&] { s->InitSPhere(engine, "", korva::LOW_QUALITY, 3e38f, 3e38f, 3e38f); }},
      {"Set_Position", "\"abc\", 0, 0", 13, [&] { s->Set_Position(Variant(std::string("abc")), 0, 0); }},
      {"Set_Scale", "1e300, 0, 0", 6, [&] { s->Set_Scale(Variant(1e300), 0, 0); }},
      {"Set_Rotation", "NaN, infinity, 0", kNoError, [&] { s->Set_Rotation(Variant(kNaN), Variant(kInf), 0); }},
      {"Render", "after NaN rotation", kNoError, InScene([&] { s->Render(engine); })},
  });
}

// The rows on ai form a sequence: two calls before set-up, one INIT_Ai that fails with 6, then a
// good one that the index and target rows depend on. Indices outside the route end in 9 whether
// negative or too large; 40000 is passed as int32_t because it exceeds the int16_t maximum of
// 32767. Text that is no number ends in 13 instead.
TEST_F(BadInput, cKorva_AI) {
  auto ai = rt::New<korva::cKorva_AI>();
  // Kept apart from ai so that its state is non-finite from INIT_Ai onwards. INIT_Ai accepts those
  // values and the error 6 appears only in Update_AI, where the first failing step ends the loop
  // of 50. Reading the heading afterwards must still return.
  auto nan = rt::New<korva::cKorva_AI>();
  korva::test::RunBadInput("cKorva_AI", {
      {"Update_AI", "before INIT_Ai", 9, [&] { ai->Update_AI(); }},
      {"GetNodePOS", "0 before any target", 9, [&] { ai->GetNodePOS(int16_t(0)); }},
      {"INIT_Ai", "Turn_Radius 1e9", 6, [&] { ai->INIT_Ai(V(0, 0, 0), V(1, 0, 1), 0.3f, 1.5f, 8, -4, 0.03f, 1e9f); }},
      {"INIT_Ai", "defaults", kNoError, [&] { ai->INIT_Ai(V(0, 0, 0), V(10, 0, 10)); }},
      {"GetNodePOS", "-1", 9, [&] { ai->GetNodePOS(int16_t(-1)); }},
      {"GetNodePOS", "40000", 9, [&] { ai->GetNodePOS(int32_t(40000)); }},
      {"GetNodePOS", "\"x\"", 13, [&] { ai->GetNodePOS(Variant(std::string("x"))); }},
      {"AI_Add_Target", "NaN", kNoError, [&] { ai->AI_Add_Target(V(kNaN, 0, kNaN)); }},
      {"Update_AI", "towards a NaN target", kNoError, [&] { for (int i = 0; i < 50; ++i) ai->Update_AI(); }},
      {"INIT_Ai", "NaN position and speeds", kNoError,
       [&] { nan->INIT_Ai(V(kNaN, 0, kNaN), V(kInf, 0, 0), kNaN, kNaN, kInf, -kInf, kNaN); }},
      {"Update_AI", "from a NaN state", 6, [&] { for (int i = 0; i < 50; ++i) nan->Update_AI(); }},
      {"GetAngle_DEG", "NaN heading", kNoError, [&] { nan->GetAngle_DEG(); }},
  });
}

// INIT is called again on p before many rows, so a Render row tests the latest INIT plus the
// setters called since; moving a row changes what it tests. Errors may surface late: INIT takes a
// NaN size and Render then ends in 6. Num_PARTICLE changes the claimed count without making
// particles, so claiming 32767 after INIT made 10 sends Render past the end with 9, whereas a
// claim of -1 draws without error.
TEST_F(BadInput, cKorva_Particle) {
  auto p = rt::New<korva::cKorva_Particle>();
  // Stands for a particle object without INIT. Its Render returns quietly, unlike the sphere's,
  // which ends in 9 in the same state.
  auto fresh = rt::New<korva::cKorva_Particle>();
  korva::test::RunBadInput("cKorva_Particle", {
      {"Render", "before INIT", kNoError, InScene([&] { fresh->Render(engine); })},
      {"INIT", "Nothing", 91, [&] { p->INIT(kNoEngine, V(0, 0, 0), ""); }},
      {"Render", "Nothing, not active", kNoError, InScene([&] { p->Render(kNoEngine); })},
      {"INIT", "-5 particles", kNoError, [&] { p->INIT(engine, V(0, 0, 0), "", -5); }},
      {"Render", "after -5 particles", kNoError, InScene([&] { p->Render(engine); })},
      {"INIT", "32767 particles", kNoError, [&] { p->INIT(engine, V(0, 0, 0), "", 32767, 1, korva::Korva_SNOW); }},
      {"INIT", "size NaN, fire", kNoError, [&] { p->INIT(engine, V(0, 0, 0), "", 10, kNaN, korva::Korva_FIRE); }},
      {"Render", "size NaN", 6, InScene([&] { p->Render(engine); })},
      {"INIT", "position infinite, style 12345", kNoError,
       [&] { p->INIT(engine, V(kInf, 0, 0), "", 10, 1, static_cast<korva::Korva_PARTICLE_STYLE>(12345)); }},
      {"Render", "position infinite", kNoError, InScene([&] { p->Render(engine); })},
      {"INIT", "missing texture file", 53, [&] { p->INIT(engine, V(0, 0, 0), "/nonexistent/p.bmp", 4); }},
      {"INIT", "negative perimeter, snow", kNoError,
       [&] { p->INIT(engine, V(0, 0, 0), "", 8, 1, korva::Korva_SNOW, korva::Korva_STATIC_LOCATION, 0, -200, -200); }},
      {"Num_PARTICLE", "32767 over 10 made by INIT", kNoError,
       [&] { p->INIT(engine, V(0, 0, 0), "", 10, 1, korva::Korva_SMOKE); p->Num_PARTICLE(32767); }},
      {"Render", "32767 particles claimed, 10 made", 9, InScene([&] { p->Render(engine); })},
      {"Num_PARTICLE", "-1, explosion", kNoError,
       [&] { p->INIT(engine, V(0, 0, 0), "", 10, 1, korva::Korva_EXPLOSION); p->Num_PARTICLE(-1); }},
      {"Render", "-1 particles claimed", kNoError, InScene([&] { p->Render(engine); })},
      {"m_uParticles", "\"abc\"", kNoError, [&] { p->m_uParticles(Variant(std::string("abc"))); }},
      {"Render", "m_uParticles \"abc\"", kNoError, InScene([&] { p->Render(engine); })},
      {"Render", "negative perimeter", kNoError, InScene([&] { p->Render(engine); })},
  });
}

// INITIALIZE accepts Nothing, so the row after it supplies the real engine that the LoadTerrain
// rows need; without one, as on fresh, loading ends in 91. The bad loads come first and the good
// map follows, giving the altitude, angle and collision rows a loaded terrain. The NaN and
// infinite water settings are accepted when set and fail with 6 only in Water_Render, so those
// rows must stay ahead of it.
TEST_F(BadInput, cKorva_landScape) {
  auto land = rt::New<korva::cKorva_landScape>();
  // Receives neither an engine nor a map. The altitude, collision and water calls must return
  // quietly in that state, while RenderAll and LoadTerrain end in 91.
  auto fresh = rt::New<korva::cKorva_landScape>();
  // The value goes into the red byte of 0xRRGGBB. With x and y from 0 to 15, x * 16 + y covers 0
  // to 255 without repeats, so the pixels all differ: x 15, y 15 gives 255, or 0xFF0000.
  const std::string map = scenerytest::WriteBmp("badinput_map.bmp", 16, 16, [](int x, int y) {
    return static_cast<uint32_t>((x * 16 + y) << 16);
  });
  // Second argument of both DetectCollision rows, captured by reference. Its content afterwards is
  // not checked, only how the call ends.
  D3DVECTOR dest = V(0, 0, 0);
  korva::test::RunBadInput("cKorva_landScape", {
      {"RenderAll", "before INITIALIZE", 91, InScene([&] { fresh->RenderAll(); })},
      {"LoadTerrain", "before INITIALIZE", 91, [&] { fresh->LoadTerrain(map, int16_t(4), int16_t(1), 1, 1); }},
      {"Get_Altitude_EX", "before LoadTerrain", kNoError, [&] { fresh->Get_Altitude_EX(V(1, 0, 1)); }},
      {"DetectCollision", "before LoadTerrain", kNoError, [&] { fresh->DetectCollision(V(0, 10, 0), dest); }},
      {"Water_Render", "before INITIALIZE", kNoError, InScene([&] { fresh->Water_Render(); })},
      {"INITIALIZE", "Nothing", kNoError, [&] { land->INITIALIZE(kNoEngine); }},
      {"INITIALIZE", "engine", kNoError, [&] { land->INITIALIZE(engine); }},
      {"LoadTerrain", "missing file", 53, [&] { land->LoadTerrain("/nonexistent/map.bmp", int16_t(4), int16_t(1), 1, 1); }},
      {"LoadTerrain", "precision 0", 11, [&] { land->LoadTerrain(map, int16_t(0), int16_t(1), 1, 1); }},
      {"LoadTerrain", "precision -4", 9, [&] { land->LoadTerrain(map, int16_t(-4), int16_t(1), 1, 1); }},
      {"LoadTerrain", "precision NaN", 6, [&] { land->LoadTerrain(map, Variant(kNaN), int16_t(1), 1, 1); }},
      {"LoadTerrain", "precision 1e9", 9, [&] { land->LoadTerrain(map, Variant(1e9), int16_t(1), 1, 1); }},
      {"LoadTerrain", "YFactor \"abc\"", 13, [&] { land->LoadTerrain(map, int16_t(4), Variant(std::string("abc")), 1, 1); }},
      {"LoadTerrain", "YFactor infinity", 6, [&] { land->LoadTerrain(map, int16_t(4), Variant(kInf), 1, 1); }},
      {"LoadTerrain", "texture scale NaN", 6, [&] { land->LoadTerrain(map, int16_t(4), int16_t(1), kNaN, kNaN); }},
      {"RenderAll", "after a NaN texture scale", kNoError, InScene([&] { land->RenderAll(); })},
      {"LoadTerrain", "a good map", kNoError, [&] { land->LoadTerrain(map, int16_t(4), int16_t(1), 1, 1); }},
      {"Get_Altitude_EX", "NaN", kNoError, [&] { land->Get_Altitude_EX(V(kNaN, 0, kNaN)); }},
      {"Get_Altitude_U", "infinity", kNoError, [&] { land->Get_Altitude_U(V(kInf, 0, kInf)); }},
      {"Get_Angle_V", "-1e30", kNoError, [&] { land->Get_Angle_V(V(-1e30f, 0, -1e30f)); }},
      {"DetectCollision", "NaN origin", 6, [&] { land->DetectCollision(V(kNaN, kNaN, kNaN), dest); }},
      {"Set_Position", "\"x\", 0, 0", 13, [&] { land->Set_Position(Variant(std::string("x")), 0, 0); }},
      {"Set_Scale", "0, 0, 0", kNoError, [&] { land->Set_Scale(0, 0, 0); }},
      {"RenderAll", "scale 0", kNoError, InScene([&] { land->RenderAll(); })},
      {"SetWaterTextureScale", "NaN", kNoError, [&] { land->SetWaterTextureScale(kNaN); }},
      {"SetWaterEffect", "alpha factor infinity", kNoError, [&] { land->SetWaterEffect(rt::True, kInf, rt::True); }},
      {"Water_Render", "after bad water settings", 6, InScene([&] { land->SetWaterEnable(rt::True); land->Water_Render(); })},
      {"Load_Watertexture", "missing file", kNoError, [&] { land->Load_Watertexture("/nonexistent/w.bmp"); }},
      {"Water_Collision", "NaN", 6, [&] { land->Water_Collision(V(kNaN, kNaN, kNaN), kNaN); }},
      {"Render_BilBoard", "size NaN", 6, InScene([&] { land->Render_BilBoard(V(0, 0, 0), kNaN, kInf); })},
      {"SetTextureCoordinates", "\"a\", 0", 13, [&] { land->SetTextureCoordinates(Variant(std::string("a")), 0); }},
      {"vecLVertex", "tu Null", 94, [&] { land->vecLVertex(V(0, 0, 0), 0, Variant::Null(), 0); }},
  });
}

}  // namespace
