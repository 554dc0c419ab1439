// A late-bound call against the direct C++ call: cMATH.VectorDotProduct(A, B) through
// IDispatch::Invoke by dispatch id (records in VT_RECORD arguments, a VT_R4 result), and the
// same member called on the C++ object. Rounds alternate between the two; the line gives the
// wall-clock median per call of each and their ratio (goal: Invoke under 100 ns):
//   invoke_ns=X direct_ns=Y ratio=R
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "com/Describe.hpp"
#include "korva.hpp"

using namespace korva;
using namespace korva::com;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double NsPerCall(F&& f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

}  // namespace

int main() {
  const GUID clsid = ClassByName("cMATH")->Clsid();
  IClassFactory* f = nullptr;
  IDispatch* d = nullptr;
  if (DllGetClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&f)) != S_OK) return 1;
  f->lpVtbl->CreateInstance(f, nullptr, &IID_IDispatch, reinterpret_cast<void**>(&d));
  f->lpVtbl->Release(f);
  const std::u16string name = u"VectorDotProduct";
  OLECHAR* names[1] = {const_cast<OLECHAR*>(reinterpret_cast<const OLECHAR*>(name.c_str()))};
  DISPID id = 0;
  d->lpVtbl->GetIDsOfNames(d, &IID_NULL, names, 1, 0, &id);

  dx::D3DVECTOR a{1, 2, 3}, b{4, 5, 6};
  VARIANT args[2] = {};
  for (int i = 0; i < 2; ++i) {
    args[i].vt = VT_RECORD;
    args[i].brecVal.pvRecord = i ? &a : &b;  // reversed: rgvarg[0] is the last argument
    args[i].brecVal.pRecInfo = RecordOf<dx::D3DVECTOR>::desc->Info();
  }
  DISPPARAMS dp{args, nullptr, 2, 0};
  VARIANT result;
  volatile float sink = 0;
  auto invoke = [&] {
    d->lpVtbl->Invoke(d, id, &IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
    sink = result.fltVal;
  };
  rt::Ref<cMATH> m = rt::New<cMATH>();
  auto direct = [&] { sink = m->VectorDotProduct(a, b); };
  invoke();
  if (result.vt != VT_R4 || result.fltVal != 32.0f) {
    std::fprintf(stderr, "unexpected result\n");
    return 1;
  }
  const int calls = 200000;
  std::vector<double> viaInvoke, viaDirect;
  for (int round = 0; round < 15; ++round) {
    viaInvoke.push_back(NsPerCall(invoke, calls));
    viaDirect.push_back(NsPerCall(direct, calls));
  }
  const double i = Median(viaInvoke), c = Median(viaDirect);
  std::printf("invoke_ns=%.1f direct_ns=%.1f ratio=%.1f\n", i, c, i / c);
  d->lpVtbl->Release(d);
  return 0;
}
