#pragma once
// A late-bound host's view of the component for the tests: objects reached by ProgID through
// the class factory, calls by name with arguments in natural order, and argument builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/Records.hpp"

namespace comtest {

using namespace korva::com;

inline std::u16string W(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w += static_cast<char16_t>(c);
  return w;
}

inline VARIANT I4(int32_t v) {
  VARIANT x{};
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
inline VARIANT R8(double v) {
  VARIANT x{};
  x.vt = VT_R8;
  x.dblVal = v;
  return x;
}
inline VARIANT Ref(VARTYPE vt, void* p) {
  VARIANT x{};
  x.vt = static_cast<VARTYPE>(VT_BYREF | vt);
  x.byref = p;
  return x;
}
inline VARIANT Rec(void* data, const korva::com::RecordDesc* d) {
  VARIANT x{};
  x.vt = VT_RECORD;
  x.brecVal.pvRecord = data;
  x.brecVal.pRecInfo = d->Info();
  return x;
}
// A text argument. Arguments stay the caller's: the strings are freed when the program ends.
inline VARIANT Text(const std::string& s) {
  struct Pool {
    std::vector<BSTR> strings;
    ~Pool() {
      for (BSTR b : strings) SysFreeString(b);
    }
  };
  static Pool pool;
  VARIANT x{};
  x.vt = VT_BSTR;
  x.bstrVal = ToBstr(s);
  pool.strings.push_back(x.bstrVal);
  return x;
}
inline const RecordDesc* VecDesc() { return RecordOf<korva::dx::D3DVECTOR>::desc; }

// One object reached by name, as a late-bound host holds it.
struct Late {
  IDispatch* d = nullptr;
  EXCEPINFO ex{};
  uint32_t argErr = 0xFFFF;

  explicit Late(const std::string& cls) {
    CLSID clsid;
    const std::u16string name = W("KorvaDX7_engine03." + cls);
    EXPECT_EQ(CLSIDFromProgID(reinterpret_cast<const OLECHAR*>(name.c_str()), &clsid), S_OK);
    IClassFactory* f = nullptr;
    EXPECT_EQ(DllGetClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    EXPECT_EQ(f->lpVtbl->CreateInstance(f, nullptr, &IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    f->lpVtbl->Release(f);
  }
  explicit Late(IDispatch* p) : d(p) {}
  Late(const Late&) = delete;
  ~Late() {
    Clear();
    if (d) d->lpVtbl->Release(d);
  }
  void Clear() {
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    ex = EXCEPINFO{};
  }
  DISPID Id(const std::string& name) {
    std::u16string w = W(name);
    OLECHAR* names[1] = {reinterpret_cast<OLECHAR*>(w.data())};
    DISPID id = 0;
    return d->lpVtbl->GetIDsOfNames(d, &IID_NULL, names, 1, 0, &id) == S_OK ? id : DISPID_UNKNOWN;
  }
  // Arguments in natural order; reversed for Invoke as the standard wants.
  HRESULT Call(const std::string& name, uint16_t flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               int named = -1) {
    return CallId(Id(name), flags, std::move(args), result, named);
  }
  HRESULT CallId(DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result = nullptr, int named = -1) {
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPID put = named >= 0 ? named : DISPID_PROPERTYPUT;
    DISPPARAMS dp{rev.data(), &put, static_cast<uint32_t>(rev.size()), 0};
    if (named >= 0 || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) dp.cNamedArgs = 1;
    Clear();
    argErr = 0xFFFF;
    return d->lpVtbl->Invoke(d, id, &IID_NULL, 0, flags, &dp, result, &ex, &argErr);
  }
};

}  // namespace comtest
