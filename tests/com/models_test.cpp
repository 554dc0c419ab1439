// The model classes by name: a generated .x model and a generated MDL studio model loaded and
// queried through IDispatch, records and text arrays coming back, errors through EXCEPINFO.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "com/LateSupport.hpp"
#include "korva.hpp"
#include "models/mdl_support.hpp"

using namespace korva::com;
using namespace comtest;

namespace {

VARIANT Obj(IDispatch* d) {
  VARIANT x{};
  x.vt = VT_DISPATCH;
  x.pdispVal = d;
  return x;
}
VARIANT Bool(bool b) {
  VARIANT x{};
  x.vt = VT_BOOL;
  x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
VARIANT I2(int16_t v) {
  VARIANT x{};
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}
const RecordDesc* Desc(const char* name) {
  for (const RecordDesc* r : Records())
    if (std::string(r->name) == name) return r;
  return nullptr;
}
std::string Folder(const std::string& name) { return korva::mdltest::TempFolder("com_" + name); }

// Two unit quads side by side in z = 0: 8 vertices, 4 triangles, one material.
const char* kTwoQuads =
    "xof 0303txt 0032\n"
    "Mesh quads { 8; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;1;0;, 3;0;0;;\n"
    " 2; 4; 0,1,2,3;, 4; 4,5,6,7;;\n"
    " MeshMaterialList { 1; 2; 0,0;; Material { 1.0;1.0;1.0;1.0;; 4.0; 0.5; 0.25; 0.125;; 0.1; 0.2; 0.3;; } }\n"
    "}\n";

TEST(ComModels, XModelLoadsAndAnswersByName) {
  Late engine("korva_DX7");
  Late x("cKorva_Xfile");

  // Before a load group 0 has no lists: subscript out of range, as the error number 9.
  VARIANT r;
  EXPECT_EQ(x.Call("Vertext_count", DISPATCH_PROPERTYGET, {}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(x.ex.scode, static_cast<HRESULT>(0x800A0009u));
  EXPECT_NE(x.ex.bstrDescription, nullptr);

  const std::string path = Folder("x") + "quads.x";
  std::ofstream(path) << kTwoQuads;
  ASSERT_EQ(x.Call("Load", DISPATCH_METHOD, {Obj(engine.d), Text(path), Bool(false)}), S_OK);
  ASSERT_EQ(x.Call("vertext_count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 8);
  ASSERT_EQ(x.Call("INDEX_count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 12);

  // The vertices come back into the host's array variable, spare last vertex included.
  SAFEARRAY* verts = nullptr;
  ASSERT_EQ(x.Call("GETvertext", DISPATCH_METHOD, {Ref(static_cast<VARTYPE>(VT_ARRAY | VT_RECORD), &verts)}), S_OK);
  ASSERT_NE(verts, nullptr);
  EXPECT_EQ(verts->rgsabound[0].lLbound, 0);
  EXPECT_EQ(verts->rgsabound[0].cElements, 9u);
  EXPECT_EQ(verts->cbElements, sizeof(korva::dx::D3DVERTEX));
  float maxX = 0;
  for (uint32_t i = 0; i < 8; ++i) maxX = std::max(maxX, static_cast<korva::dx::D3DVERTEX*>(verts->pvData)[i].x);
  EXPECT_EQ(maxX, 3.0f);
  SafeArrayDestroy(verts);

  // Properties: a float put by value, a vector put as a record; BOX_size reads the three sizes.
  VARIANT w = R8(2.5);
  EXPECT_EQ(x.Call("Bounding_BOX_Width", DISPATCH_PROPERTYPUT, {w}), S_OK);
  ASSERT_EQ(x.Call("BOX_size", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_RECORD);
  EXPECT_EQ(static_cast<float*>(r.brecVal.pvRecord)[0], 2.5f);
  VariantClear(&r);
  korva::dx::D3DVECTOR pos{1, 2, 3};
  EXPECT_EQ(x.Call("vPosition", DISPATCH_PROPERTYPUT, {Rec(&pos, VecDesc())}), S_OK);
  ASSERT_EQ(x.Call("VPOSITION", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(static_cast<float*>(r.brecVal.pvRecord)[2], 3.0f);
  VariantClear(&r);
  ASSERT_EQ(x.Call("FillMode", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 3);  // Solid

  // Out floats are written back through their references.
  float x1 = -1, y1 = -1, z1 = -1;
  EXPECT_EQ(x.Call("GetMinExtent", DISPATCH_METHOD, {Ref(VT_R4, &x1), Ref(VT_R4, &y1), Ref(VT_R4, &z1)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_EMPTY);
  EXPECT_EQ(x1, 0.0f);

  // A group index outside the model fails the call with number 9.
  EXPECT_EQ(x.Call("Load_TEXURE", DISPATCH_METHOD, {Obj(engine.d), I4(5), Text("none.bmp")}), DISP_E_EXCEPTION);
  EXPECT_EQ(x.ex.scode, static_cast<HRESULT>(0x800A0009u));
}

TEST(ComModels, StudioModelSequencesQuaternionsAndControllers) {
  korva::mdltest::MdlBuilder desc;
  desc.sequences.clear();
  desc.sequences.push_back({"idle", 10, 3});
  desc.sequences.push_back({"walk", 10, 4});
  const std::string path = Folder("mdl") + "model.mdl";
  desc.Write(path);

  Late m("cKorva_MDLfile");
  VARIANT r;
  // Nothing loaded: the sequence table does not exist.
  EXPECT_EQ(m.Call("GetSequenceNumframes", DISPATCH_METHOD, {I4(0)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A0009u));

  VARIANT nothing{};
  nothing.vt = VT_DISPATCH;
  ASSERT_EQ(m.Call("Load_MDL", DISPATCH_METHOD, {Text(path), nothing}), S_OK);  // textures by default
  ASSERT_EQ(m.Call("GetSequenceNumframes", DISPATCH_METHOD, {Text("1")}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 4);
  EXPECT_EQ(m.Call("GetSequenceNumframes", DISPATCH_METHOD, {I4(2)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A0009u));

  // The labels come back as an array of texts, 32 characters each.
  ASSERT_EQ(m.Call("GetSequenceNameArray", DISPATCH_METHOD, {I4(0)}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_ARRAY | VT_BSTR);
  ASSERT_EQ(r.parray->rgsabound[0].cElements, 2u);
  BSTR walk = static_cast<BSTR*>(r.parray->pvData)[1];
  EXPECT_EQ(SysStringLen(walk), 32u);
  EXPECT_EQ(ToUtf8(walk).substr(0, 5), std::string("walk\0", 5));
  VariantClear(&r);

  // Quaternions are records of their own: angles (0, 0, 0) give the unit quaternion.
  const RecordDesc* quat = Desc("D3DRMQUATERNION");
  ASSERT_NE(quat, nullptr);
  korva::dx::D3DVECTOR angles{0, 0, 0};
  korva::dx::D3DRMQUATERNION q{};
  ASSERT_EQ(m.Call("AngleQuaternion", DISPATCH_METHOD, {Rec(&angles, VecDesc()), Rec(&q, quat)}), S_OK);
  EXPECT_FLOAT_EQ(q.s, 1.0f);
  EXPECT_FLOAT_EQ(q.v.x, 0.0f);
  // A record of another type is refused, pointing at the argument.
  EXPECT_EQ(m.Call("AngleQuaternion", DISPATCH_METHOD, {Rec(&angles, VecDesc()), Rec(&angles, VecDesc())}),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(m.argErr, 0u);

  korva::dx::D3DVECTOR a{0, 0, 0}, b{0.5f, 0, 0};
  float d = 1;
  ASSERT_EQ(m.Call("VCompare3", DISPATCH_METHOD, {Rec(&a, VecDesc()), Rec(&b, VecDesc()), Ref(VT_R4, &d)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I2);
  EXPECT_EQ(r.iVal, 1);
  // This model has no bone controllers: the controller list does not exist.
  EXPECT_EQ(m.Call("MDL_GetNumPartController", DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A0009u));
  EXPECT_EQ(m.Call("SetAnimation", DISPATCH_METHOD, {I2(1)}), S_OK);
  EXPECT_EQ(m.Call("SetPosition", DISPATCH_METHOD, {I4(1), Text("2"), R8(3)}), S_OK);
  EXPECT_EQ(m.Call("SetPosition", DISPATCH_METHOD, {I4(1), Text("two"), R8(3)}), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A000Du));  // type mismatch, inside the member
}

}  // namespace
