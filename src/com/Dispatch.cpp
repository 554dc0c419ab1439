// IDispatch over the engine's objects: names to dispatch ids, Invoke through the described
// thunks, errors as EXCEPINFO; and the record descriptions (IRecordInfo) the interfaces use.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "com/Describe.hpp"

namespace korva::com {

namespace {

// The COM face of one engine object: clients hold &base, while refs counts COM references to this
// wrapper only. The Ref keeps the engine object alive for as long as the wrapper lives, so several
// wrappers may share one object. The class description drives name lookup, Invoke and type info.
struct DispObject {
  IDispatch base;
  std::atomic<uint32_t> refs{1};
  rt::Ref<rt::Object> object;
  const ClassDesc* cls;  // null: an object the type library does not describe (no members)
};

HRESULT QueryInterfaceImpl(IDispatch* self, const IID* riid, void** ppv);
uint32_t AddRefImpl(IDispatch* self);
uint32_t ReleaseImpl(IDispatch* self);
HRESULT GetTypeInfoCountImpl(IDispatch*, uint32_t* pctinfo);
HRESULT GetTypeInfoImpl(IDispatch*, uint32_t, LCID, ITypeInfo** pp);
HRESULT GetIDsOfNamesImpl(IDispatch* self, const IID* riid, OLECHAR** names, uint32_t count, LCID, DISPID* ids);
HRESULT InvokeImpl(IDispatch* self, DISPID id, const IID* riid, LCID, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, uint32_t* argErr);

// Slot order is the IDispatch binary layout, so entries can't be reordered. The table's address
// also has a second use: Unwrap compares against it to recognise wrappers made here.
const IDispatchVtbl kDispatchVtbl = {QueryInterfaceImpl, AddRefImpl,        ReleaseImpl, GetTypeInfoCountImpl,
                                     GetTypeInfoImpl,    GetIDsOfNamesImpl, InvokeImpl};

// Valid only because base is the first member, which makes the interface pointer and the wrapper's
// address the same.
DispObject* Self(IDispatch* p) { return reinterpret_cast<DispObject*>(p); }

HRESULT QueryInterfaceImpl(IDispatch* self, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!riid) return E_INVALIDARG;
  const ClassDesc* cls = Self(self)->cls;
  // The class's own interface id is answered with the same pointer as IDispatch, so a client
  // asking for it still calls members through Invoke.
  if (SameGuid(*riid, IID_IUnknown) || SameGuid(*riid, IID_IDispatch) || (cls && SameGuid(*riid, cls->Iid()))) {
    AddRefImpl(self);
    *ppv = self;
    return S_OK;
  }
  return E_NOINTERFACE;
}

uint32_t AddRefImpl(IDispatch* self) { return ++Self(self)->refs; }

uint32_t ReleaseImpl(IDispatch* self) {
  // The count is taken once from the atomic decrement and kept in a local, because the wrapper may
  // be gone by the time it is returned.
  const uint32_t n = --Self(self)->refs;
  if (n == 0) {
    delete Self(self);
    ObjectDestroyed();
  }
  return n;
}

HRESULT GetTypeInfoCountImpl(IDispatch* self, uint32_t* pctinfo) {
  if (!pctinfo) return E_INVALIDARG;
  *pctinfo = Self(self)->cls ? 1 : 0;
  return S_OK;
}

HRESULT GetTypeInfoImpl(IDispatch* self, uint32_t index, LCID, ITypeInfo** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  const ClassDesc* cls = Self(self)->cls;
  // Agrees with GetTypeInfoCountImpl: a described object has one type info at index 0, an
  // undescribed one has none.
  if (!cls || index != 0) return DISP_E_BADINDEX;
  *pp = TypeInfoOf(*cls);
  (*pp)->lpVtbl->AddRef(*pp);
  return S_OK;
}

HRESULT GetIDsOfNamesImpl(IDispatch* self, const IID* riid, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
  if (riid && !SameGuid(*riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return NamesToIds(Self(self)->cls, names, count, ids);
}

// Turns a zero-based, left-to-right argument position into an index in rgvarg, which is stored
// right to left. With 3 arguments, a failure at current 0 reports 2. A negative or out-of-range
// current leaves *argErr untouched.
HRESULT Fail(HRESULT hr, const CallArgs& ca, uint32_t cArgs, uint32_t* argErr) {
  if (argErr && ca.current >= 0 && static_cast<uint32_t>(ca.current) < cArgs)
    *argErr = cArgs - 1 - static_cast<uint32_t>(ca.current);
  return hr;
}

void FillException(EXCEPINFO* excep, const rt::Error& e, const ClassDesc* cls) {
  if (!excep) return;
  std::memset(excep, 0, sizeof *excep);
  // Engine error numbers are placed in the 0x800A range: number 13 becomes 0x800A000D. Platform
  // errors keep their own HRESULT.
  excep->scode = e.IsPlatform() ? e.HResult() : static_cast<HRESULT>(0x800A0000u + static_cast<uint32_t>(e.Number()));
  // Running out of memory for the texts is swallowed: scode is already set and the strings not yet
  // made stay null from the memset, so the caller still learns which error occurred.
  try {
    excep->bstrSource = ToBstr(e.Source().empty() && cls ? cls->ProgId() : e.Source());
    excep->bstrDescription = ToBstr(e.Description());
  } catch (const std::bad_alloc&) {
  }
}

// Callers may combine flags, so the order of the tests decides. DISPATCH_METHOD with
// DISPATCH_PROPERTYGET picks the method if there is one and the getter otherwise. Accessors that
// aren't listed are never chosen, and null means the member has no form that fits the flags.
const Accessor* Choose(const Member& m, uint16_t flags) {
  const Accessor* found[16] = {};
  for (const Accessor& a : m.accessors)
    if (a.listed) found[a.kind] = &a;
  if ((flags & DISPATCH_PROPERTYPUTREF) && found[kPutRef]) return found[kPutRef];
  if ((flags & DISPATCH_PROPERTYPUT) && found[kPut]) return found[kPut];
  if ((flags & DISPATCH_METHOD) && found[kMethod]) return found[kMethod];
  if ((flags & DISPATCH_PROPERTYGET) && found[kGet]) return found[kGet];
  return nullptr;
}

HRESULT InvokeImpl(IDispatch* self, DISPID id, const IID* riid, LCID, uint16_t flags, DISPPARAMS* dp,
                   VARIANT* result, EXCEPINFO* excep, uint32_t* argErr) {
  if (riid && !SameGuid(*riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!dp) return E_INVALIDARG;
  DispObject* obj = Self(self);
  const Member* m = obj->cls ? obj->cls->Find(id) : nullptr;
  if (!m) return DISP_E_MEMBERNOTFOUND;
  const Accessor* a = Choose(*m, flags);
  if (!a) return DISP_E_MEMBERNOTFOUND;
  const bool put = a->kind == kPut || a->kind == kPutRef;
  if (put) {
    // A property put must name exactly one argument, the new value. Named arguments come first in
    // rgvarg, so the value is rgvarg[0] and ends up last once the order is reversed below.
    if (dp->cNamedArgs != 1 || !dp->rgdispidNamedArgs || dp->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
  } else if (dp->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  const size_t nparams = a->args.size();
  if (dp->cArgs > nparams) return DISP_E_BADPARAMCOUNT;
  if (dp->cArgs && !dp->rgvarg) return E_INVALIDARG;
  const std::vector<Param>& params = m->params;
  size_t required = 0;
  // Everything up to the last non-optional parameter has to be supplied. For (required, optional,
  // required) that is 3; for (required, optional) it is 1. The member's params must have at least
  // as many entries as the accessor's args.
  for (size_t i = 0; i < nparams; ++i)
    if (!params[i].optional) required = i + 1;
  if (dp->cArgs < required) return DISP_E_BADPARAMCOUNT;

  CallArgs ca;
  ca.params = params.data();
  ca.count = dp->cArgs;
  ca.retBool = m->retBool;
  // Undoes the right-to-left order of DISPPARAMS: with 3 arguments argv[0] points at rgvarg[2].
  // These are pointers into the caller's array, not copies.
  for (uint32_t i = 0; i < dp->cArgs; ++i) ca.argv[i] = &dp->rgvarg[dp->cArgs - 1 - i];
  // Made empty before the call, so the caller has a valid VARIANT even if the thunk fails or has
  // nothing to return.
  if (result) VariantInit(result);
  try {
    a->thunk(*obj->object, ca, a->kind == kPut || a->kind == kPutRef ? nullptr : result);
    return S_OK;
  } catch (const rt::Error& e) {
    // ca.calling separates two kinds of failure. When set, the error belongs to the member itself
    // and is described in EXCEPINFO; when clear, it is reported as a bad argument, with its
    // position in argErr.
    if (ca.calling) {
      FillException(excep, e, obj->cls);
      return DISP_E_EXCEPTION;
    }
    return Fail(e.Number() == rt::errOverflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH, ca, dp->cArgs, argErr);
  } catch (const DispFault& f) {
    if (ca.calling) {
      // A DispFault carries only an HRESULT, so during the call it is presented as engine error 13
      // with its standard text.
      FillException(excep, rt::Error(13, rt::ErrorText(13)), obj->cls);
      return DISP_E_EXCEPTION;
    }
    return Fail(f.hr, ca, dp->cArgs, argErr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// --- record descriptions ---

static_assert(std::is_standard_layout_v<RecordDesc> && offsetof(RecordDesc, info) == 0);
// The assertion above guarantees that info sits at offset 0, so the interface pointer is also the
// address of its description.
const RecordDesc& DescOf(IRecordInfo* p) { return *reinterpret_cast<const RecordDesc*>(p); }

HRESULT RiQuery(IRecordInfo* self, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // No AddRef is needed on success, since these descriptions are never freed and their counts are
  // constants.
  if (riid && (SameGuid(*riid, IID_IUnknown) || SameGuid(*riid, IID_IRecordInfo))) {
    *ppv = self;
    return S_OK;
  }
  return E_NOINTERFACE;
}
uint32_t RiAddRef(IRecordInfo*) { return 2; }  // static objects
uint32_t RiRelease(IRecordInfo*) { return 1; }
HRESULT RiInit(IRecordInfo* self, void* pv) {
  if (!pv) return E_INVALIDARG;
  std::memset(pv, 0, DescOf(self).size);
  return S_OK;
}
HRESULT RiClear(IRecordInfo*, void* pv) { return pv ? S_OK : E_INVALIDARG; }  // plain data
HRESULT RiCopy(IRecordInfo* self, void* from, void* to) {
  if (!from || !to) return E_INVALIDARG;
  // memmove rather than memcpy, so source and destination may overlap.
  std::memmove(to, from, DescOf(self).size);
  return S_OK;
}
HRESULT RiGuid(IRecordInfo* self, GUID* g) {
  if (!g) return E_INVALIDARG;
  *g = DescOf(self).Guid();
  return S_OK;
}
HRESULT RiName(IRecordInfo* self, BSTR* name) {
  if (!name) return E_INVALIDARG;
  *name = ToBstr(DescOf(self).name);
  return S_OK;
}
HRESULT RiSize(IRecordInfo* self, uint32_t* size) {
  if (!size) return E_INVALIDARG;
  *size = DescOf(self).size;
  return S_OK;
}
HRESULT RiTypeInfo(IRecordInfo*, ITypeInfo** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}
// Access to single fields isn't offered; records are handled as whole blocks of memory.
HRESULT RiGetField(IRecordInfo*, void*, const OLECHAR*, VARIANT*) { return E_NOTIMPL; }
HRESULT RiGetFieldNoCopy(IRecordInfo*, void*, const OLECHAR*, VARIANT*, void**) { return E_NOTIMPL; }
HRESULT RiPutField(IRecordInfo*, uint32_t, void*, const OLECHAR*, VARIANT*) { return E_NOTIMPL; }
HRESULT RiGetFieldNames(IRecordInfo*, uint32_t*, BSTR*) { return E_NOTIMPL; }
// Records match only if they share the same description object; -1 is the COM value for true.
int32_t RiMatching(IRecordInfo* self, IRecordInfo* other) { return self == other ? -1 : 0; }
void* RiCreate(IRecordInfo* self) { return std::calloc(1, DescOf(self).size); }
HRESULT RiCreateCopy(IRecordInfo* self, void* from, void** to) {
  if (!from || !to) return E_INVALIDARG;
  *to = NewRecordCopy(DescOf(self), from);
  return S_OK;
}
// Frees with std::free because RiCreate and NewRecordCopy allocate with calloc and malloc.
HRESULT RiDestroy(IRecordInfo*, void* pv) {
  std::free(pv);
  return S_OK;
}

}  // namespace

// Slot order is fixed by IRecordInfo. RiPutField fills two neighbouring slots, the copying and the
// non-copying put, as both have the same signature and result.
const IRecordInfoVtbl kRecordInfoVtbl = {RiQuery,    RiAddRef,     RiRelease,        RiInit,     RiClear,
                                         RiCopy,     RiGuid,       RiName,           RiSize,     RiTypeInfo,
                                         RiGetField, RiGetFieldNoCopy, RiPutField,   RiPutField, RiGetFieldNames,
                                         RiMatching, RiCreate,     RiCreateCopy,     RiDestroy};

// The first name is looked up as a member and the others as that member's parameters, whose ids
// are their positions. Asking for a member and its second parameter gives {member id, 1}.
HRESULT NamesToIds(const ClassDesc* cls, OLECHAR** names, uint32_t count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Filled in advance so that each name left unresolved reads as DISPID_UNKNOWN, even on an early
  // return.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  auto text = [&](uint32_t i) {
    size_t n = 0;
    if (names[i])
      while (names[i][n]) ++n;
    return FoldName(ToUtf8(names[i], n));
  };
  const Member* m = cls && names[0] ? cls->Find(text(0)) : nullptr;
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->id;
  HRESULT hr = S_OK;
  for (uint32_t i = 1; i < count; ++i) {
    const std::string want = names[i] ? text(i) : std::string();
    for (size_t p = 0; p < m->params.size(); ++p)
      if (FoldName(m->params[p].name) == want) ids[i] = static_cast<DISPID>(p);
    // One unknown parameter fails the call as a whole, but the loop goes on, so ids that could be
    // resolved are still delivered.
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// The copy belongs to the caller and must be released with std::free. src has to hold at least
// d.size bytes.
void* NewRecordCopy(const RecordDesc& d, const void* src) {
  void* p = std::malloc(d.size);
  if (!p) throw std::bad_alloc();
  std::memcpy(p, src, d.size);
  return p;
}

GUID RecordDesc::Guid() const { return NameGuid(std::string("record.") + name); }

rt::Ref<rt::Object> Unwrap(IUnknown* p) {
  if (!p) return nullptr;
  // The vtable address serves as the type check: an object from elsewhere has another table and is
  // refused before the cast to DispObject.
  if (p->lpVtbl != reinterpret_cast<const IUnknownVtbl*>(&kDispatchVtbl)) throw DispFault{DISP_E_TYPEMISMATCH};
  return reinterpret_cast<DispObject*>(p)->object;
}

// Each call makes a new wrapper with one reference, owned by the caller, so wrapping one object
// twice gives two different interface pointers. A null object gives a null interface.
IDispatch* Wrap(const rt::Ref<rt::Object>& object) {
  if (!object) return nullptr;
  auto* d = new DispObject{{&kDispatchVtbl}, {1}, object, ClassOf(*object)};
  // Counted only after the allocation succeeded; ReleaseImpl makes the matching ObjectDestroyed
  // call.
  ObjectCreated();
  return &d->base;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

GUID NameGuid(const std::string& name) {
  // Stable ids made from the names: two FNV-1a hashes, marked as a name-based (version 8) id.
  auto fnv = [&](uint64_t h) {
    // The cast to unsigned char keeps bytes above 127 from being sign-extended, which would make
    // the ids depend on the compiler's char type.
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
  };
  const uint64_t a = fnv(0xCBF29CE484222325ull);
  const uint64_t b = fnv(0x84222325CBF29CE4ull);
  GUID g;
  g.Data1 = static_cast<uint32_t>(a >> 32);
  g.Data2 = static_cast<uint16_t>(a >> 16);
  // The low 12 bits of the first hash, with version 8 in the top four: 0x0ABC becomes 0x8ABC.
  g.Data3 = static_cast<uint16_t>((a & 0x0FFF) | 0x8000);
  // Written from the highest byte down, so the result doesn't depend on the machine's byte order.
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  // Sets the top two bits to 10, the standard GUID variant.
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

GUID LibraryId() { return NameGuid("KorvaDX7_engine03"); }
// Class and interface ids follow from the names alone, so renaming a class or changing its ProgId
// changes them and breaks clients that stored the old ones.
GUID ClassDesc::Clsid() const { return NameGuid(ProgId()); }
GUID ClassDesc::Iid() const { return NameGuid(ProgId() + "._" + name); }

// Must run after members is filled and again after any change to it, since both Find overloads
// rely on these tables.
void ClassDesc::Index() {
  byId.clear();
  byName.clear();
  for (size_t i = 0; i < members.size(); ++i) {
    // Member ids start at 7, so id 7 takes slot 0 and id 10 slot 3; unused slots in between hold
    // -1. A smaller id would wrap to a huge slot.
    const auto slot = static_cast<size_t>(members[i].id - 7);
    if (byId.size() <= slot) byId.resize(slot + 1, -1);
    byId[slot] = static_cast<int32_t>(i);
    byName.emplace_back(FoldName(members[i].name), static_cast<int32_t>(i));
  }
  // Find by name does a binary search and needs this order.
  std::sort(byName.begin(), byName.end());
}

const Member* ClassDesc::Find(DISPID id) const {
  if (id < 7 || static_cast<size_t>(id - 7) >= byId.size()) return nullptr;
  const int32_t i = byId[static_cast<size_t>(id - 7)];
  return i < 0 ? nullptr : &members[static_cast<size_t>(i)];
}

// Expects a name already passed through FoldName, as the index holds folded names only.
const Member* ClassDesc::Find(const std::string& folded) const {
  // INT32_MIN sorts before every real index, so the search lands on the first entry with that
  // name.
  auto it = std::lower_bound(byName.begin(), byName.end(), std::make_pair(folded, INT32_MIN));
  return it != byName.end() && it->first == folded ? &members[static_cast<size_t>(it->second)] : nullptr;
}

const ClassDesc* ClassOf(const rt::Object& object) {
  // Compares the exact dynamic type: an object of a class derived from a described one isn't
  // matched and gets a wrapper without members.
  for (const ClassDesc* c : Classes())
    if (*c->type == typeid(object)) return c;
  return nullptr;
}

const ClassDesc* ClassByName(const std::string& name) {
  // Accepts the short name or the ProgId, both folded, and skips classes that have no create
  // function. The first match in Classes() wins.
  for (const ClassDesc* c : Classes())
    if (c->create && (FoldName(c->name) == FoldName(name) || FoldName(c->ProgId()) == FoldName(name))) return c;
  return nullptr;
}

const ClassDesc* ClassById(const GUID& clsid) {
  for (const ClassDesc* c : Classes())
    if (c->create && SameGuid(c->Clsid(), clsid)) return c;
  return nullptr;
}

}  // namespace korva::com
