// Bad input at korva_DX7's interface: members before a set-up and after FreeDX, indices outside
// its tables (lights, cubes, keys), undimensioned and short arrays, NaN and infinite camera
// steps, huge texture sizes and counts. Each ends in the documented error or returns without
// harm.
#include <gtest/gtest.h>

#include "engine/render_support.hpp"
#include "platform/dx/DXErrors.hpp"
#include "support/BadInput.hpp"

namespace {

namespace rt = korva::rt;
namespace dx = korva::dx;
using dx::D3DVECTOR;
using korva::test::kInf;
using korva::test::kNaN;
using korva::test::kNoError;
using rt::Variant;

// Takes floats, so the tables can mix whole numbers, kNaN and kInf as coordinates without casts.
D3DVECTOR V(float x, float y, float z) { return D3DVECTOR{x, y, z}; }

// Uses two engines because the two states differ. Before set-up FLIPP returns quietly and GetKEY
// gives 91; after FreeDX, FLIPP gives 91 and GetKEY gives DIERR_NOTACQUIRED. FreeDX therefore does
// not bring an engine back to its initial state, and a change to either path has to keep both sets
// of results.
TEST(BadInputBare, korva_DX7BeforeSetUpAndAfterFreeDX) {
  // The reset comes before the window and the engines are made, so that they belong to the fresh
  // platform state and nothing from an earlier test is left in it.
  dx::Platform::Reset();
  rt::Env().printMessages = false;
  // The one real window of this test, shared by both engines. Only the "no window" row passes 0 in
  // its place, so the other set-up failures come from the display mode asked for and not from the
  // handle.
  const korva::win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 160, 120);
  // This engine never completes a set-up. The rows that try one and fail come after all its other
  // rows, so those still see an object on which no set-up was attempted.
  auto bare = rt::New<korva::korva_DX7>();
  // This engine is set up and released twice inside a single row. The "after FreeDX" rows depend
  // on that row having run first, so they have to stay below it.
  auto freed = rt::New<korva::korva_DX7>();
  // Bounds 0 to 7, so eight vertices. The array is properly dimensioned, which leaves the absent
  // set-up as the reason for the 91 expected from Render_surf.
  rt::Array<dx::D3DLVERTEX> lit(0, 7);
  // Each row gives the member, a description of the input, the expected error number and the call.
  // The failing Initialize rows check two results: the call has to return rt::False, and the row
  // has to end with its error code. The ASSERT_EQ in the double FreeDX row leaves only its own
  // lambda, so when the set-up fails, FreeDX is skipped but the remaining rows are not cut off by
  // it.
  korva::test::RunBadInput("korva_DX7", {
      {"Clear_3D", "before set-up", kNoError, [&] { bare->Clear_3D(); }},
      {"FLIPP", "before set-up", kNoError, [&] { bare->FLIPP(hwnd); }},
      {"CreateTexture", "before set-up", 91, [&] { bare->CreateTexture("", 8, 8); }},
      {"ADD_light", "before set-up", 91, [&] { bare->ADD_light(dx::D3DLIGHT_POINT, V(0, 0, 0), {}, {}, 10, V(0, 0, 1)); }},
      {"SetFog", "before set-up", 91, [&] { bare->SetFog(rt::True, 0.1, 0); }},
      {"Render_surf", "before set-up", 91, [&] { bare->Render_surf(lit); }},
      {"Render_EXTERNcube", "1 before set-up", 9, [&] { bare->Render_EXTERNcube(int16_t(1)); }},
      {"Camera_update", "before set-up", kNoError, [&] { bare->Camera_update(); }},
      {"GetKEY", "before set-up", 91, [&] { bare->GetKEY(1); }},
      {"Mouse_X", "before set-up", 91, [&] { bare->Mouse_X(); }},
      {"ElapseFrame", "before set-up", kNoError, [&] { bare->ElapseFrame(); }},
      {"FreeDX", "before set-up", kNoError, [&] { bare->FreeDX(hwnd); }},
      {"Initialize_Windowed", "no window", dx::E_INVALIDARG_, [&] { EXPECT_EQ(bare->Initialize_Windowed(0), rt::False); }},
      {"Initialize_fullscreen", "-1 x -1 x 7", dx::DDERR_INVALIDMODE,
       [&] { EXPECT_EQ(bare->Initialize_fullscreen(hwnd, -1, -1, 7), rt::False); }},
      {"Initialize_fullscreen", "32767 x 32767", dx::DDERR_INVALIDMODE,
       [&] { EXPECT_EQ(bare->Initialize_fullscreen(hwnd, 32767, 32767, 16), rt::False); }},
      {"FreeDX", "twice after set-up", kNoError,
       [&] { ASSERT_EQ(freed->Initialize_Windowed(hwnd), rt::True); freed->FreeDX(hwnd); freed->FreeDX(hwnd); }},
      {"Clear_3D", "after FreeDX", kNoError, [&] { freed->Clear_3D(); }},
      {"FLIPP", "after FreeDX", 91, [&] { freed->FLIPP(hwnd); }},
      {"CreateTexture", "after FreeDX", 91, [&] { freed->CreateTexture("", 8, 8); }},
      {"GetKEY", "after FreeDX", dx::DIERR_NOTACQUIRED, [&] { freed->GetKEY(1); }},
  });
  // This test has no fixture to tidy up after it, so it clears the platform state itself before
  // the next test starts.
  dx::Platform::Reset();
}

// The base fixture supplies the engine, hwnd and dev that the rows use; this class adds only the
// scene wrapper.
class BadInput : public rendertest::EngineFixture {
 protected:
  // Returns a wrapped callable and draws nothing while the table is being built. The qualified
  // call is needed, since a plain InScene in this body would find this member again. Supplying dev
  // here lets a row pass only its drawing code.
  std::function<void()> InScene(std::function<void()> draw) { return korva::test::InScene(dev, std::move(draw)); }
};

// Several rows depend on the ones above them, so their order matters. The empty cube table has to
// be tested before ADD_cubeEXTERN_face is called, ADD_light fails because of the free index -5 set
// just before it, and the rows after SET_camera run with whatever camera that failed call leaves
// behind.
TEST_F(BadInput, korva_DX7) {
  // none must stay undimensioned, because every row that takes it expects error 9. The Create
  // calls are given verts instead; passing them none could dimension it and break the later rows.
  rt::Array<dx::D3DVERTEX> none, verts;
  // lit holds eight vertices, indices 0 to 7: a count of 100000 runs past its end, and
  // Render_AUXcube, which needs 48, also ends in 9. noneLit has to stay undimensioned for the same
  // reason as none, while terrain is the array handed to the terrain loader.
  rt::Array<dx::D3DLVERTEX> noneLit, lit(0, 7), terrain;
  // Shared by the sphere and terrain rows, so each call starts with whatever the previous one left
  // in it. No row looks at the contents; only the error result counts.
  rt::Array<int16_t> idx;
  dx::D3DRMBOX box{};
  // The starting 0 matters. If ADD_cubeEXTERN_face leaves by an exception, the assignment in its
  // row is never reached, and the next row then asks for cube 0.
  int16_t cube = 0;
  // The expected result belongs to the member, not to the kind of input. NaN ends in 6 for the
  // camera moves but passes through SET_Gamma and SetFog, and key -1 gives 9 from GetKEY but no
  // error from GetKEY_API. One argument can also have several outcomes: CreateSphere gives 11 for
  // 0 rings, no error for -3 and 6 for 100000. A missing file is quiet in CreateTexture yet gives
  // 53 in CreateTextureEX. When adding a row, take the number from that member's own behaviour and
  // not from a similar row.
  korva::test::RunBadInput("korva_DX7", {
      // Tables: lights, cubes, keys, mouse buttons.
      {"LIGHT_enable", "-1", dx::E_INVALIDARG_, [&] { engine->LIGHT_enable(int16_t(-1), rt::True); }},
      {"LIGHT_enable", "\"x\"", 13, [&] { engine->LIGHT_enable(Variant(std::string("x")), rt::True); }},
      {"LIGHT_Position", "99999", 9, [&] { engine->LIGHT_Position(int32_t(99999), V(0, 0, 0)); }},
      {"LIGHT_SetFreeINDEX", "-5", kNoError, [&] { engine->LIGHT_SetFreeINDEX(int16_t(-5)); }},
      {"ADD_light", "after a free index of -5", dx::E_INVALIDARG_, [&] { engine->ADD_light(dx::D3DLIGHT_POINT, V(0, 0, 0), {}, {}, 10, V(0, 0, 1)); }},
      {"Render_EXTERNcube", "0 of an empty table", 9, InScene([&] { engine->Render_EXTERNcube(int16_t(0)); })},
      {"ADD_cubeEXTERN_face", "NaN origin, size -5", 6,
       [&] { cube = engine->ADD_cubeEXTERN_face(V(kNaN, 0, 0), V(-5, -5, -5), 999, -1, 0); }},
      {"Render_EXTERNcube", "the NaN cube", 9, InScene([&] { engine->Render_EXTERNcube(cube, rt::True); })},
      {"Render_EXTERNcube", "-1", 9, InScene([&] { engine->Render_EXTERNcube(int16_t(-1)); })},
      {"Render_EXTERNcube", "32767", 9, InScene([&] { engine->Render_EXTERNcube(int16_t(32767)); })},
      {"Render_EXTERNcube", "\"one\"", 13, InScene([&] { engine->Render_EXTERNcube(Variant(std::string("one"))); })},
      {"GetKEY", "-1", 9, [&] { engine->GetKEY(-1); }},
      {"GetKEY", "100000", 9, [&] { engine->GetKEY(100000); }},
      {"GetKEY_API", "-1", kNoError, [&] { engine->GetKEY_API(-1); }},
      {"Mousse_PressedButton", "99", 9, [&] { engine->Mousse_PressedButton(99); }},
      // Arrays.
      {"Render_surf", "undimensioned", 9, InScene([&] { engine->Render_surf(noneLit); })},
      {"Render_surf", "count -1", 5, InScene([&] { engine->Render_surf(lit, -1); })},
      {"Render_surf", "count 100000 of 8", 9, InScene([&] { engine->Render_surf(lit, 100000); })},
      {"Render_AUXcube", "8 vertices of 48", 9, InScene([&] { engine->Render_AUXcube(lit); })},
      {"RenderCUBE", "undimensioned", 9, InScene([&] { engine->RenderCUBE(none); })},
      {"RenderPlane_SURF", "undimensioned", 9, InScene([&] { engine->RenderPlane_SURF(none); })},
      {"Render_CONSTRUCTION", "undimensioned", 9, InScene([&] { engine->Render_CONSTRUCTION(none, korva::MUR_EST_OUEST); })},
      {"MOVe_Vertext", "undimensioned", 9, [&] { engine->MOVe_Vertext(none, 1, 1, 1); }},
      {"SCALEvertex", "undimensioned", 9, [&] { engine->SCALEvertex(none, 1, 1, 1); }},
      {"Rotate_Vertext", "undimensioned", 9, [&] { engine->Rotate_Vertext(none, 1, 1, 1); }},
      {"Colision_VERTEX", "undimensioned", 9, [&] { engine->Colision_VERTEX(none, V(0, 0, 0)); }},
      {"OBJECT_getBoundingBOX", "undimensioned", 9, [&] { engine->OBJECT_getBoundingBOX(none, box); }},
      {"Create_SPHEREmap", "undimensioned", 9, [&] { engine->Create_SPHEREmap(none); }},
      // Sizes and counts.
      {"CreateSphere", "0 rings", 11, [&] { engine->CreateSphere(verts, 0, idx, 0, 1, 0); }},
      {"CreateSphere", "-3 rings", kNoError, [&] { engine->CreateSphere(verts, 0, idx, 0, 1, -3); }},
      {"CreateSphere", "100000 rings", 6, [&] { engine->CreateSphere(verts, 0, idx, 0, 1, 100000); }},
      {"CreateSphere", "radius NaN", kNoError, [&] { engine->CreateSphere(verts, 0, idx, 0, kNaN, 8); }},
      {"CreateCube", "size infinity", kNoError, [&] { engine->CreateCube(verts, kInf); }},
      {"CreateTexture", "missing file", kNoError, [&] { engine->CreateTexture("/nonexistent/t.bmp", 8, 8); }},
      {"CreateTexture", "-5 x -5", dx::E_INVALIDARG_, [&] { engine->CreateTexture("", -5, -5); }},
      {"CreateTexture", "2^30 x 2^30", dx::DDERR_TOOBIGSIZE, [&] { engine->CreateTexture("", 1 << 30, 1 << 30); }},
      {"CreateTextureEX", "missing file", 53, [&] { engine->CreateTextureEX("/nonexistent/t.bmp", 8, 8); }},
      {"Load_Random_Terrain", "precision 0", 11,
       [&] { engine->Load_Random_Terrain(V(0, 0, 0), V(100, 0, 100), terrain, idx, int16_t(0), int16_t(0), int16_t(1), 1, 1); }},
      {"Load_Random_Terrain", "precision NaN", 6,
       [&] { engine->Load_Random_Terrain(V(0, 0, 0), V(100, 0, 100), terrain, idx, Variant(kNaN), Variant(kNaN), int16_t(1), 1, 1); }},
      {"Load_Random_Terrain", "from = to", kNoError,
       [&] { engine->Load_Random_Terrain(V(5, 0, 5), V(5, 0, 5), terrain, idx, int16_t(10), int16_t(10), int16_t(1), 1, 1); }},
      {"Load_Random_Terrain", "a million points", 6,
       [&] { engine->Load_Random_Terrain(V(0, 0, 0), V(1e6f, 0, 1e6f), terrain, idx, int16_t(1), int16_t(1), int16_t(1), 1, 1); }},
      {"Create_CONSTUCTION", "orientation 999", kNoError, [&] { engine->Create_CONSTUCTION(verts, V(0, 0, 0), V(10, 10, 10), box, static_cast<korva::KORVA_CONSTRUCTION_CONST>(999)); }},
      {"Render_CONSTRUCTION", "orientation 999", kNoError, InScene([&] { engine->Render_CONSTRUCTION(verts, static_cast<korva::KORVA_CONSTRUCTION_CONST>(999)); })},
      {"Create_CONSTUCTION", "tiles NaN", kNoError, [&] { engine->Create_CONSTUCTION(verts, V(0, 0, 0), V(10, 10, 10), box, korva::MUR_EST_OUEST, Variant(kNaN), Variant(kNaN)); }},
      {"CreateCubeEX", "tiles \"a\"", 13, [&] { engine->CreateCubeEX(verts, V(1, 1, 1), Variant(std::string("a"))); }},
      {"Make_PlaneSURF", "tiles -2147483648", kNoError, [&] { engine->Make_PlaneSURF(lit, V(0, 0, 0), V(1, 1, 0), 0, 0, 0, INT32_MIN, INT32_MIN); }},
      {"MakeAux_SolidCUBE", "size NaN", 6, [&] { engine->MakeAux_SolidCUBE(lit, V(0, 0, 0), V(kNaN, 1, 1), 0, 0, 0, 1, 1); }},
      {"Render_AUXcube", "the NaN cube", 9, InScene([&] { engine->Render_AUXcube(lit); })},
      {"SET_VERTEXT_position", "undimensioned", 9, [&] { engine->SET_VERTEXT_position(none, 1, 1, 1); }},
      {"SCALElvertex", "undimensioned", 9, [&] { engine->SCALElvertex(noneLit, 1, 1, 1); }},
      {"ISnot_Colision", "undimensioned", 9, [&] { engine->ISnot_Colision(none, V(0, 0, 0), V(0, 0, 0)); }},
      {"Colision_LVERTEX", "undimensioned", 9, [&] { engine->Colision_LVERTEX(noneLit, V(0, 0, 0)); }},
      {"CreateTexture_ALPHA", "0 x 0", dx::E_INVALIDARG_, [&] { engine->CreateTexture_ALPHA("", korva::TEXTUREFLAGS(0), 0, 0); }},
      {"CreateTexture_BUMPmap", "-1 x 1", dx::E_INVALIDARG_, [&] { engine->CreateTexture_BUMPmap("", -1, 1); }},
      {"LoadSimpleTexture", "missing file", kNoError, [&] { engine->LoadSimpleTexture("/nonexistent/t.bmp", 8, 8); }},
      {"KreateSurfaceFromFile", "missing file", kNoError, [&] { dx::DDSURFACEDESC2 d; engine->KreateSurfaceFromFile("/nonexistent/t.bmp", d); }},
      {"Set_TextureSTATE", "-1, -1, -1", kNoError, [&] { engine->Set_TextureSTATE(-1, -1, -1); }},
      {"Enable_Blendstage", "99", kNoError, [&] { engine->Enable_Blendstage(99); }},
      {"Disable_MULTITEXTURING", "-1", kNoError, [&] { engine->Disable_MULTITEXTURING(-1); }},
      {"FX_blend_COLOR_darking", "stage 1000, 2^31 - 1", 6, [&] { engine->FX_blend_COLOR_darking(rt::True, 1000, INT32_MAX); }},
      {"MULTITEXTURE_Normal", "Nothing", kNoError, [&] { engine->MULTITEXTURE_Normal(nullptr); }},
      {"MAke_BumpmapinG", "NaN", 6, [&] { engine->MAke_BumpmapinG(kNaN); }},
      {"WriteLOG", "100000 characters", kNoError, [&] { engine->WriteLOG(std::string(100000, 'x'), hwnd); }},
      {"CAM_step_LEFT", "NaN", 6, [&] { float st = kNaN; engine->CAM_step_LEFT(st); }},
      // Values.
      {"RGBA", "300, -1, 0, 0", kNoError, [&] { engine->RGBA(int16_t(300), int16_t(-1), 0, 0); }},
      {"RGBA", "\"x\", 0, 0, 0", 13, [&] { engine->RGBA(Variant(std::string("x")), 0, 0, 0); }},
      {"RGBA", "NaN, 0, 0, 0", kNoError, [&] { engine->RGBA(Variant(kNaN), 0, 0, 0); }},
      {"SetFog_EX", "\"abc\", 1", 13, [&] { engine->SetFog_EX(Variant(std::string("abc")), int16_t(1)); }},
      {"SetFog_EX", "NaN, infinity", kNoError, [&] { engine->SetFog_EX(Variant(kNaN), Variant(kInf)); }},
      {"SetFog", "density NaN", kNoError, [&] { engine->SetFog(rt::True, kNaN, 0, 3); }},
      {"SET_Gamma", "NaN", kNoError, [&] { engine->SET_Gamma(kNaN); }},
      {"SET_Gamma", "-1e30", kNoError, [&] { engine->SET_Gamma(-1e30f); }},
      {"Camera_Move_Foward", "NaN", 6, [&] { engine->Camera_Move_Foward(Variant(kNaN)); }},
      {"Camera_Move_Left", "infinity", 6, [&] { engine->Camera_Move_Left(Variant(kInf)); }},
      {"Camera_Move_UP", "\"up\"", 13, [&] { engine->Camera_Move_UP(Variant(std::string("up"))); }},
      {"SET_camera", "NaN eye", 5, [&] { engine->SET_camera(V(kNaN, kNaN, kNaN)); }},
      {"Camera_update", "NaN camera", kNoError, [&] { engine->Camera_update(); }},
      {"Clear_3D and a frame", "NaN camera", kNoError, InScene([&] { engine->Render_surf(lit); })},
      {"FLIPP", "after the NaN camera", kNoError, [&] { engine->FLIPP(hwnd); }},
      {"SET_camera_DEGRE", "1e300", kNoError, [&] { engine->SET_camera_DEGRE(Variant(1e300)); }},
      {"VecDIV", "by 0", 11, [&] { engine->VecDIV(V(1, 1, 1), int16_t(0)); }},
      {"CheckSphereCollision", "NaN radii", kNoError, [&] { float r1 = kNaN, r2 = kNaN; engine->CheckSphereCollision(V(0, 0, 0), V(0, 0, 0), r1, r2); }},
  });
}

}  // namespace
