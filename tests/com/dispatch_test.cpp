// Late binding through IDispatch: slot-order ids, names without case, argument conversion,
// optional defaults, by-reference write-back, the standard failure codes and EXCEPINFO.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/LateSupport.hpp"
#include "korva.hpp"

using namespace korva::com;
using namespace comtest;

namespace {

TEST(ComLayout, RecordsFollowTheAutomationStandard) {
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, brecVal.pRecInfo), 16u);
  EXPECT_EQ(sizeof(SAFEARRAY), 32u);
  EXPECT_EQ(offsetof(SAFEARRAY, pvData), 16u);
  EXPECT_EQ(offsetof(SAFEARRAY, rgsabound), 24u);
  EXPECT_EQ(sizeof(DISPPARAMS), 24u);
  EXPECT_EQ(offsetof(EXCEPINFO, scode), 56u);
  // A BSTR carries its byte length in front and a terminating zero.
  BSTR b = ToBstr("Année");
  EXPECT_EQ(SysStringLen(b), 5u);
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(bytes, 10u);
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(ToUtf8(b), "Année");
  SysFreeString(b);
}

// Dispatch ids are the members' first slots in the documented interface layout.
TEST(ComDispatch, IdsAreSlotNumbers) {
  struct Case {
    const char* cls;
    const char* member;
    DISPID slot;
  };
  const Case cases[] = {
      {"korva_DX7", "DX_7", 7},          {"korva_DX7", "ddraw", 10},        {"korva_DX7", "PAUSE_is_on", 19},
      {"korva_DX7", "MEMORY", 25},       {"korva_DX7", "NBFrame", 66},      {"korva_DX7", "wType", 69},
      {"korva_DX7", "RAIN_ison", 81},    {"korva_DX7", "Ciel_TEXTURE", 83}, {"cMATH", "Vector", 7},
      {"cMATH", "OBJECT_getBoundingBOX", 37}, {"cMATH", "Arcsin", 38},   {"cMATH", "Cotangente", 58},
      {"cCOLLISION", "RayCollision", 18}, {"cCOLLISION", "Create_BOX", 19}, {"cCOLLISION", "MScale", 22},
      {"ztimer", "putstring", 12},
  };
  for (const Case& c : cases) {
    Late o(c.cls);
    EXPECT_EQ(o.Id(c.member), c.slot) << c.cls << "." << c.member;
  }
  // The engine's last slot is the put accessor of WORDL_MAX_UP (304).
  const ClassDesc* engine = ClassByName("korva_DX7");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->members.back().name, "WORDL_MAX_UP");
  EXPECT_EQ(engine->nextSlot, 305);
}

TEST(ComDispatch, EveryDescribedMemberIsReachableByNameInAnyCase) {
  for (const ClassDesc* c : Classes()) {
    if (!c->create) continue;
    Late o(c->name);
    for (const Member& m : c->members) {
      std::string upper = m.name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(o.Id(upper), m.id) << c->name << "." << m.name;
    }
  }
  Late t("ztimer");
  std::u16string a = u"SETSYTEMDATE", b = u"ANNÉE", bad = u"Siècle";
  OLECHAR* names[3] = {reinterpret_cast<OLECHAR*>(a.data()), reinterpret_cast<OLECHAR*>(b.data()),
                       reinterpret_cast<OLECHAR*>(bad.data())};
  DISPID ids[3];
  EXPECT_EQ(t.d->lpVtbl->GetIDsOfNames(t.d, &IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], 2);  // the third parameter
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  EXPECT_EQ(t.Id("NoSuchMember"), DISPID_UNKNOWN);
}

TEST(ComDispatch, StandardCodesForBadCalls) {
  Late m("cMATH");
  Late e("korva_DX7");
  VARIANT cy{};
  cy.vt = VT_CY;
  float wrongWidth = 0;
  struct Case {
    const char* what;
    HRESULT got;
    HRESULT want;
  };
  VARIANT r;
  const Case cases[] = {
      {"too few", m.Call("Vector", DISPATCH_METHOD, {I4(1)}, &r), DISP_E_BADPARAMCOUNT},
      {"too many", m.Call("VDist", DISPATCH_METHOD, {I4(1), I4(2), I4(3)}, &r), DISP_E_BADPARAMCOUNT},
      {"unknown id", m.CallId(999, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND},
      {"put on a method", m.Call("RetIdentityMatrix", DISPATCH_PROPERTYPUT, {I4(1)}), DISP_E_MEMBERNOTFOUND},
      {"named argument", m.Call("DegToRad", DISPATCH_METHOD, {I4(1)}, &r, 0), DISP_E_NONAMEDARGS},
      {"bad variant type", m.Call("DegToRad", DISPATCH_METHOD, {cy}, &r), DISP_E_BADVARTYPE},
      {"text for a float", m.Call("VScale", DISPATCH_METHOD, {I4(0), Text("abc")}, &r), DISP_E_TYPEMISMATCH},
      {"record wanted", m.Call("VectorNormalize", DISPATCH_METHOD, {I4(1)}, &r), DISP_E_TYPEMISMATCH},
      {"overflow", e.Call("lheight", DISPATCH_PROPERTYPUT, {R8(1e12)}), DISP_E_OVERFLOW},
      {"by-ref of another type", e.Call("GetKEY", DISPATCH_METHOD, {Ref(VT_R4, &wrongWidth)}, &r),
       DISP_E_TYPEMISMATCH},
      // The type library lists get and putref of an object variable, not its put.
      {"put of an object", e.Call("DX_7", DISPATCH_PROPERTYPUT, {I4(0)}), DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The argument that failed is named by its index in rgvarg (reverse order).
  korva::dx::D3DMATRIX mat{};
  VARIANT mv{};
  mv.vt = VT_RECORD;
  mv.brecVal.pvRecord = &mat;
  mv.brecVal.pRecInfo = RecordOf<korva::dx::D3DMATRIX>::desc->Info();
  EXPECT_EQ(m.Call("Matrix_Rotate", DISPATCH_METHOD, {mv, R8(1), Text("x"), R8(3)}, &r), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(m.argErr, 1u);
}

TEST(ComDispatch, MemberErrorsArriveAsExceptionsWithTheirNumber) {
  Late m("cMATH");
  VARIANT r;
  EXPECT_EQ(m.Call("Arcsin", DISPATCH_METHOD, {I4(2)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A0005u));
  EXPECT_EQ(ToUtf8(m.ex.bstrSource), "KorvaDX7_engine03.cMATH");
  EXPECT_FALSE(ToUtf8(m.ex.bstrDescription).empty());
  // A variant parameter converts inside the member: text that is no number is error 13 there.
  EXPECT_EQ(m.Call("DegToRad", DISPATCH_METHOD, {Text("abc")}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A000Du));
  Late e("korva_DX7");
  EXPECT_EQ(e.Call("Render_EXTERNcube", DISPATCH_METHOD, {I4(0)}), DISP_E_EXCEPTION);
  EXPECT_EQ(e.ex.scode, static_cast<HRESULT>(0x800A0000u + 9));  // no cube in the table yet
}

TEST(ComDispatch, ResultsCarryTheirAutomationTypes) {
  Late m("cMATH");
  Late c("cCOLLISION");
  Late t("ztimer");
  VARIANT r;
  ASSERT_EQ(m.Call("DegToRad", DISPATCH_METHOD, {I4(180)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_R8);
  EXPECT_NEAR(r.dblVal, 3.14598745148, 1e-6);
  korva::dx::D3DRMBOX box{{0, 0, 0}, {2, 2, 2}};
  korva::dx::D3DVECTOR p{1, 1, 1};
  VARIANT bx{};
  bx.vt = VT_RECORD;
  bx.brecVal.pvRecord = &box;
  bx.brecVal.pRecInfo = RecordOf<korva::dx::D3DRMBOX>::desc->Info();
  ASSERT_EQ(c.Call("Get_PointBOXCollision", DISPATCH_METHOD, {bx, Rec(&p, VecDesc())}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_BOOL);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(t.Call("DURATION", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_BSTR);
  EXPECT_EQ(ToUtf8(r.bstrVal), "0:00");
  VariantClear(&r);
  // A read-only property is no method.
  EXPECT_EQ(t.Call("DURATION", DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST(ComDispatch, ByReferenceArgumentsAreWrittenBack) {
  Late c("cCOLLISION");
  korva::dx::D3DVECTOR orig{0.25f, 0.25f, -1}, dir{0, 0, 1}, v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
  double T = 0, U = 0;
  VARIANT vv{};  // an Empty variant passed by reference takes the value's own type
  VARIANT r;
  ASSERT_EQ(c.Call("RayCollision", DISPATCH_METHOD,
                   {Rec(&orig, VecDesc()), Rec(&dir, VecDesc()), Rec(&v0, VecDesc()), Rec(&v1, VecDesc()),
                    Rec(&v2, VecDesc()), Ref(VT_R8, &T), Ref(VT_R8, &U), Ref(VT_VARIANT, &vv)},
                   &r),
            S_OK);
  EXPECT_EQ(r.vt, VT_UI1);
  EXPECT_EQ(r.bVal, 1);
  EXPECT_DOUBLE_EQ(T, 1.0);
  EXPECT_DOUBLE_EQ(U, 0.25);
  EXPECT_EQ(vv.vt, VT_R8);
  EXPECT_DOUBLE_EQ(vv.dblVal, 0.25);
  // Passed by value, the same arguments are left alone.
  EXPECT_EQ(c.Call("RayCollision", DISPATCH_METHOD,
                   {Rec(&orig, VecDesc()), Rec(&dir, VecDesc()), Rec(&v0, VecDesc()), Rec(&v1, VecDesc()),
                    Rec(&v2, VecDesc()), R8(7), R8(7), R8(7)},
                   &r),
            S_OK);
}

TEST(ComDispatch, MissingOptionalArgumentsTakeTheirDefaults) {
  korva::dx::Platform::Reset();
  Late e("korva_DX7");
  korva::dx::D3DVECTOR size{2, 2, 2};
  auto maxTu = [&](std::vector<VARIANT> extra) {
    SAFEARRAY* psa = nullptr;
    std::vector<VARIANT> args{Ref(static_cast<VARTYPE>(VT_ARRAY | VT_RECORD), &psa), Rec(&size, VecDesc())};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(e.Call("CreateCubeEX", DISPATCH_METHOD, args), S_OK);
    float best = -1;
    if (!psa) return best;
    EXPECT_EQ(psa->rgsabound[0].cElements, 24u);
    EXPECT_EQ(ArrayRecordInfo(psa), RecordOf<korva::dx::D3DVERTEX>::desc->Info());
    const auto* v = static_cast<const korva::dx::D3DVERTEX*>(psa->pvData);
    for (uint32_t i = 0; i < psa->rgsabound[0].cElements; ++i) best = std::max(best, v[i].tu);
    SafeArrayDestroy(psa);
    return best;
  };
  VARIANT missing{};
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  EXPECT_EQ(maxTu({}), 1.0f);                  // left out at the end
  EXPECT_EQ(maxTu({missing, I4(4)}), 1.0f);    // marked missing in the middle
  EXPECT_EQ(maxTu({I4(3)}), 3.0f);
  // A required argument marked missing is not optional.
  Late m("cMATH");
  EXPECT_EQ(m.Call("VDist", DISPATCH_METHOD, {missing, missing}), DISP_E_PARAMNOTOPTIONAL);
}

// Records and record arrays given where a Variant is taken are kept as they came: a stored
// Variant gives them back, a member that reads no number from them takes them, arithmetic on
// them fails inside the member.
TEST(ComDispatch, RecordsInVariantParameters) {
  Late p("cKorva_Particle");
  korva::dx::D3DVECTOR v{1, 2, 3};
  EXPECT_EQ(p.Call("m_uParticles", DISPATCH_PROPERTYPUT, {Rec(&v, VecDesc())}), S_OK);
  v.x = 9;  // the stored value is a copy
  VARIANT r;
  ASSERT_EQ(p.Call("m_uParticles", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_RECORD);
  EXPECT_EQ(r.brecVal.pRecInfo, VecDesc()->Info());
  EXPECT_EQ(static_cast<float*>(r.brecVal.pvRecord)[0], 1.0f);
  EXPECT_EQ(static_cast<float*>(r.brecVal.pvRecord)[2], 3.0f);
  VariantClear(&r);

  SAFEARRAY* psa = SafeArrayCreateVectorEx(VT_RECORD, 1, 2, VecDesc()->Info());
  static_cast<korva::dx::D3DVECTOR*>(psa->pvData)[1] = {4, 5, 6};
  EXPECT_EQ(p.Call("m_uParticlesLim", DISPATCH_PROPERTYPUT, {Ref(static_cast<VARTYPE>(VT_ARRAY | VT_RECORD), &psa)}),
            S_OK);
  SafeArrayDestroy(psa);
  ASSERT_EQ(p.Call("m_uParticlesLim", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_ARRAY | VT_RECORD);
  EXPECT_EQ(r.parray->rgsabound[0].lLbound, 1);
  EXPECT_EQ(static_cast<korva::dx::D3DVECTOR*>(r.parray->pvData)[1].y, 5.0f);
  VariantClear(&r);

  Late e("korva_DX7");
  // Create_Material does not read its alpha.
  EXPECT_EQ(e.Call("Create_Material", DISPATCH_METHOD, {R8(1), R8(0.5), R8(0), Rec(&v, VecDesc())}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_RECORD);
  EXPECT_EQ(static_cast<float*>(r.brecVal.pvRecord)[1], 0.5f);
  VariantClear(&r);
  Late m("cMATH");
  EXPECT_EQ(m.Call("DegToRad", DISPATCH_METHOD, {Rec(&v, VecDesc())}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(m.ex.scode, static_cast<HRESULT>(0x800A000Du));
  VARIANT bad = Rec(nullptr, VecDesc());
  EXPECT_EQ(m.Call("DegToRad", DISPATCH_METHOD, {bad}, &r), E_POINTER);
}

TEST(ComDispatch, ObjectsTravelAsOurDispatchPointers) {
  korva::dx::Platform::Reset();
  Late e("korva_DX7");
  Late s("cKorva_Sphere");
  Late m("cMATH");
  VARIANT r;
  // A cMATH where the engine is wanted, and a null engine, are refused before the member runs.
  VARIANT wrong{};
  wrong.vt = VT_DISPATCH;
  wrong.pdispVal = m.d;
  EXPECT_EQ(s.Call("InitSPhere", DISPATCH_METHOD, {wrong}, &r), DISP_E_TYPEMISMATCH);
  // The root object is made on first read and comes back as the same C++ object.
  ASSERT_EQ(e.Call("DX_7", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  Late root(r.pdispVal);
  EXPECT_EQ(root.Id("ViewMatrix"), DISPID_UNKNOWN);  // the platform's object has no described members
  VARIANT again;
  ASSERT_EQ(e.Call("DX_7", DISPATCH_PROPERTYGET, {}, &again), S_OK);
  EXPECT_EQ(Unwrap(reinterpret_cast<IUnknown*>(again.pdispVal)).get(),
            Unwrap(reinterpret_cast<IUnknown*>(root.d)).get());
  VariantClear(&again);
  VARIANT nothing{};
  nothing.vt = VT_DISPATCH;
  EXPECT_EQ(e.Call("DX_7", DISPATCH_PROPERTYPUTREF, {nothing}), S_OK);
  // A foreign IDispatch is not an engine object.
  IDispatchVtbl foreignVtbl{};
  IDispatch foreign{&foreignVtbl};
  VARIANT f{};
  f.vt = VT_DISPATCH;
  f.pdispVal = &foreign;
  EXPECT_EQ(e.Call("DX_7", DISPATCH_PROPERTYPUTREF, {f}), DISP_E_TYPEMISMATCH);
}

TEST(ComServer, FactoriesObjectsAndLocksDecideUnloading) {
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(&unknown, &IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  const GUID clsid = ClassByName("ztimer")->Clsid();
  IClassFactory* f = nullptr;
  ASSERT_EQ(DllGetClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  IUnknown outer{};
  EXPECT_EQ(f->lpVtbl->CreateInstance(f, &outer, &IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(f->lpVtbl->CreateInstance(f, nullptr, &IID_IClassFactory, &p), E_NOINTERFACE);
  const GUID iid = ClassByName("ztimer")->Iid();
  IDispatch* t = nullptr;
  ASSERT_EQ(f->lpVtbl->CreateInstance(f, nullptr, &iid, reinterpret_cast<void**>(&t)), S_OK);
  EXPECT_EQ(f->lpVtbl->LockServer(f, 1), S_OK);
  EXPECT_EQ(f->lpVtbl->Release(f), 0u);
  EXPECT_EQ(t->lpVtbl->Release(t), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // still locked
  ASSERT_EQ(DllGetClassObject(&clsid, &IID_IUnknown, reinterpret_cast<void**>(&f)), S_OK);
  f->lpVtbl->LockServer(f, 0);
  f->lpVtbl->Release(f);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
