// Bad input at the interface of the model classes: members before a load, no engine, missing
// and malformed files, indices outside the tables, NaN and infinite placements and speeds.
// Each ends in the documented error or returns without harm.
#include <gtest/gtest.h>

#include "models/XfileFixture.hpp"
#include "models/cKorva_3DSfile.hpp"
#include "models/cKorva_MDLfile.hpp"
#include "models/mdl_support.hpp"
#include "models/tds_support.hpp"
#include "support/BadInput.hpp"

namespace {

namespace rt = korva::rt;
namespace dx = korva::dx;
using dx::D3DVECTOR;
using korva::test::kInf;
using korva::test::kNaN;
using korva::test::kNoError;
using rt::Variant;

// An empty reference, passed in the rows marked "Nothing" or "no engine" where a method expects an
// engine.
const rt::Ref<korva::korva_DX7> kNoEngine;

// Adds a temporary directory and two helpers to the engine fixture. The tests hand RunBadInput a
// table whose rows give a method, the input in words, the expected error number and the call to
// make.
class BadInput : public rendertest::EngineFixture {
 protected:
  // Wraps a drawing call for use as a table row. It returns a function, so nothing is drawn while
  // the table is being built.
  std::function<void()> InScene(std::function<void()> draw) { return korva::test::InScene(dev, std::move(draw)); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string p = dir.File(name);
    // Binary mode keeps line ends as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  korva::testref::TempDir dir;
};

// Row order matters: x stays without a model through the failing loads, and the rows after "two
// quads" work on what that load produced. fresh is never loaded and serves the "before Load" rows.
TEST_F(BadInput, cKorva_Xfile) {
  auto x = rt::New<korva::cKorva_Xfile>();
  auto fresh = rt::New<korva::cKorva_Xfile>();
  const std::string quads = Write("quads.x", xfiletest::XText(xfiletest::TwoQuads()));
  // The mesh announces 99999999 entries but the text ends after two numbers. Load is expected to
  // return without raising an error.
  const std::string junk = Write("junk.x", "xof 0303txt 0032\nMesh { 99999999; 1;2;");
  // none is never dimensioned, which is what makes the VerTEX_MatMULTILPY row raise 9.
  rt::Array<dx::D3DVERTEX> none, out;
  rt::Array<int16_t> idx;
  dx::D3DRMBOX box{};
  float a = 0, b = 0, c = 0;
  // Missing files show up in two ways: Load returns without an error, while Load_TEXURE raises 53,
  // file not found. Texture index -1 raises 9, text raises 13 and 1e10 raises 6. Set_Scale accepts
  // NaN and infinity, so the next Render row runs with that scale still set.
  korva::test::RunBadInput("cKorva_Xfile", {
      {"Render", "before Load", kNoError, InScene([&] { fresh->Render(engine); })},
      {"Vertext_count", "before Load", 9, [&] { EXPECT_EQ(fresh->Vertext_count(), 0); }},
      {"GETvertext", "before Load", 9, [&] { fresh->GETvertext(out); }},
      {"GET_ObjectVERTICES", "before Load", 9, [&] { fresh->GET_ObjectVERTICES(out, idx); }},
      {"GetMinExtent", "before Load", kNoError, [&] { fresh->GetMinExtent(a, b, c); }},
      {"GETBounding_BOX", "before Load", kNoError, [&] { fresh->GETBounding_BOX(box); }},
      {"IScollision", "before Load", kNoError, [&] { fresh->IScollision(D3DVECTOR{0, 0, 0}); }},
      {"Load_TEXURE", "0 before Load", 53, [&] { fresh->Load_TEXURE(engine, int16_t(0), "/nonexistent/t.bmp"); }},
      {"ReloadTextures", "Nothing, Nothing", kNoError, [&] { fresh->ReloadTextures(nullptr, nullptr); }},
      {"Load", "Nothing (message box, not loaded)", kNoError, [&] { x->Load(kNoEngine, quads); }},
      {"Load", "missing file (message box, not loaded)", kNoError, [&] { x->Load(engine, "/nonexistent/m.x"); }},
      {"Load", "a count of 99999999", kNoError, [&] { x->Load(engine, junk); }},
      {"Load", "two quads", kNoError, [&] { x->Load(engine, quads); }},
      {"Load_TEXURE", "-1", 9, [&] { x->Load_TEXURE(engine, int16_t(-1), "/nonexistent/t.bmp"); }},
      {"Load_TEXURE", "\"x\"", 13, [&] { x->Load_TEXURE(engine, Variant(std::string("x")), "/nonexistent/t.bmp"); }},
      {"Load_TEXURE", "1e10", 6, [&] { x->Load_TEXURE(engine, Variant(1e10), "/nonexistent/t.bmp"); }},
      {"Set_Position", "\"abc\", 0, 0", 13, [&] { x->Set_Position(Variant(std::string("abc")), 0, 0); }},
      {"Set_Scale", "NaN, infinity, 0", kNoError, [&] { x->Set_Scale(Variant(kNaN), Variant(kInf), 0); }},
      {"Render", "NaN scale", kNoError, InScene([&] { x->Render(engine); })},
      {"Render", "Nothing", kNoError, InScene([&] { x->Render(kNoEngine); })},
      {"IScollision", "NaN", 6, [&] { x->IScollision(D3DVECTOR{kNaN, kNaN, kNaN}); }},
      {"VerTEX_MatMULTILPY", "undimensioned array", 9, [&] { x->VerTEX_MatMULTILPY(none, dx::Identity(), out); }},
  });
}

// m goes through the bad files before the good one, so the Render row between them shows that
// failed loads leave the object drawable. Open_3ds raises an error for a missing file, where
// cKorva_Xfile's Load does not.
TEST_F(BadInput, cKorva_3DSfile) {
  auto m = rt::New<korva::cKorva_3DSfile>();
  auto fresh = rt::New<korva::cKorva_3DSfile>();
  const tds::Bytes square = tds::File(tds::SquareMesh("sq"));
  const std::string good = tds::WriteFile(dir, "sq.3ds", square);
  // Keeps the first 20 bytes, so the file ends in the middle of its data. The iterator arithmetic
  // needs square to hold at least 20 bytes.
  const std::string cut = tds::WriteFile(dir, "cut.3ds", tds::Bytes(square.begin(), square.begin() + 20));
  // The chunk states a length of 12, of which its id and length take 6. The count claims 65535
  // points, which at three floats each would need 786420 bytes, so reading runs past the end and
  // raises 62.
  const std::string huge = tds::WriteFile(dir, "huge.3ds",
      tds::File(tds::NamedObject("h", tds::TriMesh(tds::Cat({tds::U16(0x4110), tds::I32(12), tds::U16(65535)})))));
  // Set_Rotation stores NaN without complaint, and the error comes later, when Render applies the
  // object's own transformation. By contrast Set_Scale rejects 1e300 at once, as it does not fit a
  // float. Rendering with no engine raises 91, object not set, whereas cKorva_Xfile tolerates it.
  korva::test::RunBadInput("cKorva_3DSfile", {
      {"Render", "before Open_3ds", kNoError, InScene([&] { fresh->Render(engine); })},
      {"Open_3ds", "Nothing", kNoError, [&] { m->Open_3ds(kNoEngine, good); }},
      {"Open_3ds", "missing file", 53, [&] { m->Open_3ds(engine, "/nonexistent/a.3ds"); }},
      {"Open_3ds", "cut after 20 bytes", 62, [&] { m->Open_3ds(engine, cut); }},
      {"Open_3ds", "65535 points in 6 bytes", 62, [&] { m->Open_3ds(engine, huge); }},
      {"Render", "after the bad files", kNoError, InScene([&] { m->Render(engine); })},
      {"Open_3ds", "a square, missing texture (reads nothing)", kNoError, [&] { m->Open_3ds(engine, good, "/nonexistent/t.bmp"); }},
      {"Open_3ds", "a square", kNoError, [&] { m->Open_3ds(engine, good); }},
      {"Set_Scale", "1e300, 1, 1", 6, [&] { m->Set_Scale(Variant(1e300), 1, 1); }},
      {"Set_Rotation", "NaN, infinity, 0", kNoError, [&] { m->Set_Rotation(Variant(kNaN), Variant(kInf), 0); }},
      {"Render", "NaN rotation, own transformation", 6, InScene([&] { m->Render(engine, rt::True); })},
      {"Render", "Nothing", 91, InScene([&] { m->Render(kNoEngine); })},
      {"Set_Light", "NaN", kNoError, [&] { m->Set_Light(D3DVECTOR{kNaN, kNaN, kNaN}); }},
      {"Vector", "\"abc\", 0, 0", 13, [&] { m->Vector(Variant(std::string("abc")), 0, 0); }},
  });
}

// Three objects keep the states apart: fresh is never loaded, mdl takes the MDL files and md2 the
// MD2 file. Settings made in one row stay in force for later rows on the same object, so moving a
// row can change the expected error of those after it.
TEST_F(BadInput, cKorva_MDLfile) {
  using korva::mdltest::Md2Builder;
  using korva::mdltest::MdlBuilder;
  auto fresh = rt::New<korva::cKorva_MDLfile>();
  auto mdl = rt::New<korva::cKorva_MDLfile>();
  auto md2 = rt::New<korva::cKorva_MDLfile>();
  // A model with two bones, written to disk so that the loader reads a real file.
  MdlBuilder b;
  b.bones.resize(2);
  b.Write(dir.File("m.mdl"));
  // The names include two that share the stem "run" and one "stand", and none matches "nothing",
  // which SetAnimationName must accept without an error.
  Md2Builder::Named({"run01", "run02", "stand01"}).Write(dir.File("m.md2"));
  const std::string junk = Write("junk.mdl", "IDST\x0a\x00\x00\x00garbage");
  // q is all zeros and q2 all NaN. The slerp rows also pass q as the last argument, so one
  // variable serves as input and output.
  korva::Quaternion q{}, q2{kNaN, {kNaN, kNaN, kNaN}};
  // Render raises 91 before any load but not after a failed one. SetAnimation accepts -1 and 32767
  // on the MDL model, yet raises 9 for -5 and 200 on the MD2 model, which still renders
  // afterwards. Infinite speed is accepted by SetSpeed and overflows in Render; the row setting
  // -1e30 must follow, or the later MD2 renders would fail too. md2 is first loaded without an
  // engine to get the 91 from Render, then loaded again with one.
  korva::test::RunBadInput("cKorva_MDLfile", {
      {"Render", "before Load_MDL", 91, InScene([&] { fresh->Render(); })},
      {"SetAnimation", "3 before Load_MDL", 9, [&] { fresh->SetAnimation(3); }},
      {"SetAnimationName", "\"run\" before Load_MDL", 9, [&] { fresh->SetAnimationName("run"); }},
      {"MDL_GetNumPartController", "before Load_MDL", 9, [&] { fresh->MDL_GetNumPartController(); }},
      {"MDL_AssignController", "0, 1 before Load_MDL", kNoError, [&] { fresh->MDL_AssignController(0, 1); }},
      {"MDL_MouthControllerAssign", "NaN before Load_MDL", kNoError, [&] { fresh->MDL_MouthControllerAssign(kNaN); }},
      {"GetSequenceNumframes", "0 before Load_MDL", 9, [&] { fresh->GetSequenceNumframes(int16_t(0)); }},
      {"Load_MD2mainTexture", "before Load_MDL", 91, [&] { fresh->Load_MD2mainTexture("/nonexistent/t.pcx"); }},
      {"Load_MDL", "missing file (the reader absorbs it)", kNoError, [&] { mdl->Load_MDL("/nonexistent/m.mdl", engine); }},
      {"Load_MDL", "12 bytes", kNoError, [&] { mdl->Load_MDL(junk, engine); }},
      {"Render", "after a failed load", kNoError, InScene([&] { mdl->Render(); })},
      {"Load_MDL", "MDL", kNoError, [&] { mdl->Load_MDL(dir.File("m.mdl"), engine); }},
      {"SetAnimation", "-1", kNoError, [&] { mdl->SetAnimation(-1); }},
      {"SetAnimation", "32767", kNoError, [&] { mdl->SetAnimation(32767); }},
      {"SetSpeed", "NaN", kNoError, [&] { mdl->SetSpeed(kNaN); }},
      {"Render", "MDL at NaN speed", kNoError, InScene([&] { mdl->Render(); })},
      {"MDL_AssignController", "-1, infinity", 9, [&] { mdl->MDL_AssignController(-1, kInf); }},
      {"MDL_AssignController", "99, NaN", 9, [&] { mdl->MDL_AssignController(99, kNaN); }},
      {"GetSequenceNumframes", "-1", 9, [&] { mdl->GetSequenceNumframes(int16_t(-1)); }},
      {"GetSequenceNumframes", "\"x\"", 13, [&] { mdl->GetSequenceNumframes(Variant(std::string("x"))); }},
      {"GetSequenceNameArray", "-1", kNoError, [&] { mdl->GetSequenceNameArray(int16_t(-1)); }},
      {"SetPosition", "\"abc\", 0, 0", 13, [&] { mdl->SetPosition(Variant(std::string("abc")), 0, 0); }},
      {"SetScale", "1e300, 1, 1", 6, [&] { mdl->SetScale(Variant(1e300), 1, 1); }},
      {"SetRotation", "NaN, 0, 0", kNoError, [&] { mdl->SetRotation(Variant(kNaN), 0, 0); }},
      {"Render", "MDL at NaN rotation", 6, InScene([&] { mdl->Render(); })},
      {"QuaternionSlerp", "NaN quaternion", 6, [&] { mdl->QuaternionSlerp(q, q2, 0.5f, q); }},
      {"QuaternionSlerp", "S infinity", 6, [&] { mdl->QuaternionSlerp(q, q, kInf, q); }},
      {"VCompare3", "NaN", kNoError, [&] { mdl->VCompare3(D3DVECTOR{kNaN, 0, 0}, D3DVECTOR{0, 0, 0}, kNaN); }},
      {"Load_MDL", "MD2, no engine", kNoError, [&] { md2->Load_MDL(dir.File("m.md2"), kNoEngine); }},
      {"Render", "MD2 without an engine", 91, InScene([&] { md2->Render(); })},
      {"Load_MDL", "MD2", kNoError, [&] { md2->Load_MDL(dir.File("m.md2"), engine); }},
      {"SetAnimationName", "\"nothing\"", kNoError, [&] { md2->SetAnimationName("nothing"); }},
      {"SetAnimation", "-5", 9, [&] { md2->SetAnimation(-5); }},
      {"SetAnimation", "200", 9, [&] { md2->SetAnimation(200); }},
      {"Render", "MD2, animation 200", kNoError, InScene([&] { md2->Render(); })},
      {"SetSpeed", "infinity", kNoError, [&] { md2->SetSpeed(kInf); }},
      {"Render", "MD2 at infinite speed", 6, InScene([&] { md2->Render(); })},
      {"SetSpeed", "-1e30", kNoError, [&] { md2->SetSpeed(-1e30f); }},
      {"Render", "MD2 at speed -1e30", kNoError, InScene([&] { md2->Render(); })},
      {"Load_MD2mainTexture", "missing file", 91, [&] { md2->Load_MD2mainTexture("/nonexistent/t.pcx"); }},
      {"EnableShadowing", "on", kNoError, [&] { md2->EnableShadowing(rt::True); }},
      {"Render", "MD2 with shadow", kNoError, InScene([&] { md2->Render(); })},
  });
}

}  // namespace
