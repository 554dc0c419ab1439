// Invoke with random dispatch ids, flags and argument VARIANTs on the component's objects:
// every call ends in a result or a standard failure code, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "com/Describe.hpp"
#include "korva.hpp"

using namespace korva::com;

namespace {

// Reads the fuzz data front to back. Once it runs out, Byte keeps returning 0, so a half-built
// argument still completes with zeros and callers only test n to end their loops.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint32_t U32() { return Byte() | (Byte() << 8) | (Byte() << 16) | (static_cast<uint32_t>(Byte()) << 24); }
  // A first byte below 14 picks an edge value from the table; any other reads four more bytes as a
  // signed integer and divides by 16, so 40 becomes 2.5.
  double Number() {
    static const double special[] = {0, 1, -1, 0.5, 255, 256, 32767, 32768, -32769, 1e10, 1e40, -1e300,
                                     std::numeric_limits<double>::infinity(), std::nan("")};
    const uint8_t k = Byte();
    if (k < sizeof special / sizeof *special) return special[k];
    return static_cast<int32_t>(U32()) / 16.0;
  }
};

// Storage the arguments point into; released after each call.
struct Arena {
  // VARIANTs here are shallow copies of by-value arguments that own a string or an array. Each
  // pointer must have one owner in the arena, or it is freed twice.
  std::vector<VARIANT> owned;  // cleared with VariantClear
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<VARIANT*> inner;
  std::vector<BSTR*> strings;
  // The slots are on the heap so that a by-reference argument can point at them. The destructor
  // reads through the slot, so it destroys whichever array the callee left there.
  std::vector<SAFEARRAY**> arrays;
  ~Arena() {
    for (VARIANT& v : owned) VariantClear(&v);
    for (VARIANT* v : inner) {
      VariantClear(v);
      delete v;
    }
    for (BSTR* s : strings) {
      SysFreeString(*s);
      delete s;
    }
    for (SAFEARRAY** a : arrays) {
      SafeArrayDestroy(*a);
      delete a;
    }
  }
  // Returns zeroed memory that stays put: when the outer vector grows it moves the inner vectors,
  // whose heap storage keeps its address.
  void* Buffer(size_t size) {
    buffers.emplace_back(size, 0);
    return buffers.back().data();
  }
};

// Texts that convert to a number or boolean in different ways, or not at all; 1e40 fits a double
// but not a float.
const char* const kTexts[] = {"", "1", "-2.5", "abc", "1e40", "&H7FFF", "True"};

// Makes a by-value argument. Strings are registered in the arena, records lie in an arena buffer
// and objects are borrowed, so the caller must not clear the result itself.
VARIANT Scalar(Input& in, Arena& arena, IDispatch* object) {
  VARIANT v{};
  switch (in.Byte() % 12) {
    case 0: break;
    case 1: v.vt = VT_NULL; break;
    case 2: v.vt = VT_I2; v.iVal = static_cast<int16_t>(in.U32()); break;
    case 3: v.vt = VT_I4; v.lVal = static_cast<int32_t>(in.U32()); break;
    case 4: v.vt = VT_R4; v.fltVal = static_cast<float>(in.Number()); break;
    case 5: v.vt = VT_R8; v.dblVal = in.Number(); break;
    case 6: v.vt = VT_BOOL; v.boolVal = in.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 7: v.vt = VT_UI1; v.bVal = in.Byte(); break;
    // DISP_E_PARAMNOTFOUND is how Automation marks an omitted optional argument.
    case 8: v.vt = VT_ERROR; v.scode = in.Byte() & 1 ? DISP_E_PARAMNOTFOUND : 5; break;
    case 9:
      v.vt = VT_BSTR;
      v.bstrVal = ToBstr(kTexts[in.Byte() % (sizeof kTexts / sizeof *kTexts)]);
      arena.owned.push_back(v);
      break;
    case 10:
      v.vt = VT_DISPATCH;
      v.pdispVal = in.Byte() & 1 ? object : nullptr;  // borrowed (never the callee: a variant that
                                                      // holds its own object is a cycle)
      break;
    default: {
      const auto& records = Records();
      const RecordDesc* r = records[in.Byte() % records.size()];
      v.vt = VT_RECORD;
      v.brecVal.pvRecord = arena.Buffer(r->size);
      v.brecVal.pRecInfo = r->Info();
      auto* bytes = static_cast<uint8_t*>(v.brecVal.pvRecord);
      // When the input ends early, the rest of the record keeps the zeros from Buffer.
      for (uint32_t i = 0; i < r->size && in.n; ++i) bytes[i] = in.Byte();
      break;
    }
  }
  return v;
}

// Of the eight choices, 0 to 3 pass a scalar by value, 4 a variant by reference, 5 and 6 a typed
// scalar by reference, and 7 an array.
VARIANT Argument(Input& in, Arena& arena, IDispatch* object) {
  const uint8_t how = in.Byte() % 8;
  if (how < 4) return Scalar(in, arena, object);
  VARIANT v{};
  if (how == 4) {  // a variant by reference
    auto* target = new VARIANT(Scalar(in, arena, object));
    // Scalar has just pushed this string, so the last entry is the one to drop; left there, the
    // string would be freed twice.
    if (target->vt == VT_BSTR) arena.owned.pop_back();  // the target owns it now
    // Scalar only borrows the object, but clearing the target releases it, so the target needs a
    // reference of its own.
    if (target->vt == VT_DISPATCH && target->pdispVal) target->pdispVal->lpVtbl->AddRef(target->pdispVal);
    if (target->vt == VT_RECORD) {  // so does a variant its record
      void* copy = nullptr;
      target->brecVal.pRecInfo->lpVtbl->RecordCreateCopy(target->brecVal.pRecInfo, target->brecVal.pvRecord, &copy);
      target->brecVal.pvRecord = copy;
    }
    arena.inner.push_back(target);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
  } else if (how == 5 || how == 6) {  // a typed scalar by reference
    static const VARTYPE types[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL, VT_UI1};
    const VARTYPE t = types[in.Byte() % 6];
    v.vt = static_cast<VARTYPE>(VT_BYREF | t);
    // Eight bytes hold the widest type in the list, VT_R8.
    v.byref = arena.Buffer(8);
    const uint64_t bits = in.U32();
    // The bits are copied raw, so a VT_BOOL can hold values other than VARIANT_TRUE and
    // VARIANT_FALSE.
    std::memcpy(v.byref, &bits, t == VT_R8 ? 8 : 4);
    if (t == VT_R8) *static_cast<double*>(v.byref) = in.Number();
  } else {  // an array of records or integers, by reference or not
    const auto& records = Records();
    const bool integers = in.Byte() & 1;
    const RecordDesc* r = records[in.Byte() % records.size()];
    const uint32_t count = in.Byte() % 40;
    // Lower bounds run from -128 to 127, so byte 255 gives -1.
    const int32_t lbound = static_cast<int8_t>(in.Byte());
    SAFEARRAY* psa = integers ? SafeArrayCreateVector(VT_I2, lbound, count)
                              : SafeArrayCreateVectorEx(VT_RECORD, lbound, count, r->Info());
    // If creation failed, the argument still goes out as an array, with a null pointer.
    if (psa) {
      auto* bytes = static_cast<uint8_t*>(psa->pvData);
      for (size_t i = 0; i < static_cast<size_t>(psa->cbElements) * count && in.n; ++i) bytes[i] = in.Byte();
    }
    const VARTYPE vt = static_cast<VARTYPE>(VT_ARRAY | (integers ? VT_I2 : VT_RECORD));
    if (in.Byte() & 1) {
      auto* slot = new SAFEARRAY*(psa);
      arena.arrays.push_back(slot);
      v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
      v.pparray = slot;
    } else {
      v.vt = vt;
      v.parray = psa;
      arena.owned.push_back(v);
    }
  }
  return v;
}

// Find gives null for an unknown id, which is not excluded, so Invoke is tried with such ids too.
bool Excluded(const ClassDesc& c, DISPID id) {
  // The modal device dialog waits for its user.
  const Member* m = c.Find(id);
  return m && m->name == "INIT_ShowDialog";
}

}  // namespace

// The first byte picks the class; one object of it then takes up to four Invoke calls, so state
// left by one call reaches the next. Leftover input goes to its type information.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    korva::dx::Platform::Reset();
    return true;
  }();
  (void)ready;
  Input in{data, size};
  std::vector<const ClassDesc*> creatable;
  for (const ClassDesc* c : Classes())
    if (c->create) creatable.push_back(c);
  const ClassDesc* cls = creatable[in.Byte() % creatable.size()];
  const GUID clsid = cls->Clsid();
  IClassFactory* f = nullptr;
  if (DllGetClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&f)) != S_OK) return 0;
  IDispatch* d = nullptr;
  f->lpVtbl->CreateInstance(f, nullptr, &IID_IDispatch, reinterpret_cast<void**>(&d));
  f->lpVtbl->Release(f);
  if (!d) return 0;
  // Lent to arguments as their object value, without a reference unless a by-reference variant
  // adds one, so it must outlive the calls. It stays null if creation fails.
  IDispatch* other = nullptr;
  {
    const GUID math = ClassByName("cMATH")->Clsid();
    IClassFactory* mf = nullptr;
    if (DllGetClassObject(&math, &IID_IClassFactory, reinterpret_cast<void**>(&mf)) == S_OK) {
      mf->lpVtbl->CreateInstance(mf, nullptr, &IID_IDispatch, reinterpret_cast<void**>(&other));
      mf->lpVtbl->Release(mf);
    }
  }
  for (int call = 0; call < 4 && in.n; ++call) {
    // An odd first byte gives ids 7 to 262, an even one -128 to 127: bytes 1 and 3 give 10, while
    // 0 and 253 give -3, which is DISPID_PROPERTYPUT.
    const DISPID id = static_cast<DISPID>(in.Byte() % 2 ? in.Byte() + 7 : static_cast<int8_t>(in.Byte()));
    if (Excluded(*cls, id)) continue;
    static const uint16_t flags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                                     DISPATCH_PROPERTYPUTREF, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 0};
    const uint16_t flag = flags[in.Byte() % 6];
    Arena arena;
    std::vector<VARIANT> args;
    const uint32_t count = in.Byte() % 14;
    for (uint32_t i = 0; i < count; ++i) args.push_back(Argument(in, arena, other));
    DISPID named = DISPID_PROPERTYPUT;
    // A property put names its new value with DISPID_PROPERTYPUT. The named count is 1 even when
    // count is 0, so Invoke also meets a put without a value.
    DISPPARAMS dp{args.data(), &named, count, (flag & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? 1u : 0u};
    VARIANT result;
    EXCEPINFO ex{};
    uint32_t argErr = 0;
    const HRESULT hr = d->lpVtbl->Invoke(d, id, &IID_NULL, 0, flag, &dp, &result, &ex, &argErr);
    // The result starts uninitialised, so it is cleared only after success.
    if (hr == S_OK) VariantClear(&result);
    // The structure starts zeroed and SysFreeString accepts null, so neither string needs a check.
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
  }
  // The type information answers any index and member id.
  ITypeInfo* ti = nullptr;
  if (in.n && d->lpVtbl->GetTypeInfo(d, in.Byte() % 2, 0, &ti) == S_OK) {
    FUNCDESC* fd = nullptr;
    // The description goes back to the type information that made it, before that is released.
    if (ti->lpVtbl->GetFuncDesc(ti, in.Byte(), &fd) == S_OK) ti->lpVtbl->ReleaseFuncDesc(ti, fd);
    BSTR names[4];
    uint32_t n = 0;
    const MEMBERID id = static_cast<MEMBERID>(static_cast<int8_t>(in.Byte()));
    // At most four names are asked for, which is what the array holds; the caller owns and frees
    // each one returned.
    if (ti->lpVtbl->GetNames(ti, id, names, in.Byte() % 5, &n) == S_OK)
      while (n) SysFreeString(names[--n]);
    ITypeInfo* ref = nullptr;
    ti->lpVtbl->GetRefTypeInfo(ti, static_cast<HREFTYPE>(in.Byte()) << (in.Byte() % 14), &ref);
    ti->lpVtbl->Release(ti);
  }
  d->lpVtbl->Release(d);
  if (other) other->lpVtbl->Release(other);
  return 0;
}
