// Type information at run time, made from the same descriptions as dispatch and the IDL text:
// one ITypeInfo per class's default interface (its listed accessors as dispatch functions in
// slot order), and small ones for the records and enumerations the functions refer to.
#include <algorithm>
#include <deque>
#include <new>
#include <string>

#include "com/Describe.hpp"

namespace korva::com {

namespace {

// A type reference is a base plus a position in Records or Enums. The bases keep the two ranges
// apart as long as there are fewer than 0x1000 records.
constexpr HREFTYPE kRecordRef = 0x1000;
constexpr HREFTYPE kEnumRef = 0x2000;
constexpr uint32_t kMaxParams = 24;  // as many as one call carries

// One callable function: the member gives name, id and parameters, the accessor gives kind, slot
// and argument types. Both pointers lead into the class descriptions, which must outlive it.
struct Func {
  const Member* member;
  const Accessor* accessor;
};

// Declared early because TypeInfoDesc stores its address, while the table itself has to follow the
// functions it lists.
extern const ITypeInfoVtbl kTypeInfoVtbl;

// One type as callers see it. The interface is the first member so that its address is also the
// object's. Only classes have cls and funcs filled; for records and enumerations they stay null
// and empty.
struct TypeInfoDesc {
  ITypeInfo base{&kTypeInfoVtbl};
  std::string name;
  GUID guid;
  TYPEKIND kind;
  uint32_t size;  // records
  const ClassDesc* cls = nullptr;
  std::vector<Func> funcs;  // listed accessors in slot order

  TypeInfoDesc(std::string n, const GUID& g, TYPEKIND k, uint32_t s) : name(std::move(n)), guid(g), kind(k), size(s) {}
};

// Builds all type descriptions once, in a fixed order: classes, then records, then enumerations.
// TypeInfoOf and GetRefTypeInfoImpl compute positions from that order, so a new kind of type must
// not be put in between without changing them.
const std::deque<TypeInfoDesc>& All() {
  static const std::deque<TypeInfoDesc> all = [] {
    std::deque<TypeInfoDesc> out;
    for (const ClassDesc* c : Classes()) {
      TypeInfoDesc t(std::string("_") + c->name, c->Iid(), TKIND_DISPATCH, 0);
      t.cls = c;
      for (const Member& m : c->members)
        for (const Accessor& a : m.accessors)
          if (a.listed) t.funcs.push_back({&m, &a});
      // Function indexes given to callers follow the table slots, whatever order the members were
      // described in.
      std::sort(t.funcs.begin(), t.funcs.end(),
                [](const Func& x, const Func& y) { return x.accessor->slot < y.accessor->slot; });
      out.push_back(std::move(t));
    }
    for (const RecordDesc* r : Records()) {
      TypeInfoDesc t(r->name, r->Guid(), TKIND_RECORD, r->size);
      out.push_back(std::move(t));
    }
    for (const EnumDesc& e : Enums()) {
      // The id is derived from the name with a prefix, so renaming an enumeration also changes its
      // id.
      TypeInfoDesc t(e.name, NameGuid(std::string("enum.") + e.name), TKIND_ENUM, 4);
      out.push_back(std::move(t));
    }
    return out;
  }();
  return all;
}

static_assert(std::is_standard_layout_v<TypeInfoDesc>);  // the interface pointer is the object
const TypeInfoDesc& Self(ITypeInfo* p) { return *reinterpret_cast<const TypeInfoDesc*>(p); }
// Callers need a pointer that is not const, yet the object is constant; the methods therefore read
// it through Self and never write to it.
ITypeInfo* Info(const TypeInfoDesc& t) { return const_cast<ITypeInfo*>(&t.base); }

// One function description in one block, released whole.
struct FuncBlock {
  // Must stay first: ReleaseFuncDescImpl gets this address back and treats it as the whole block.
  FUNCDESC fd;
  ELEMDESC params[kMaxParams];
  // Pool for nested type nodes. A parameter takes at most two, one for a pointer and one for an
  // array element, and the result takes at most one: 24 * 2 + 1 = 49 of the 75 places.
  TYPEDESC inner[3 * (kMaxParams + 1)];
  PARAMDESCEX defaults[kMaxParams];
  uint32_t used = 0;
  uint32_t count = 0;
};

// The element type of a parameter or result (arrays as SAFEARRAY of their element).
void Describe(FuncBlock& b, const TypeRef& t, TYPEDESC& out) {
  // Tested before record and enumeration because an array of either carries that mark too. The
  // element is a copy without the array flag, so the recursion goes one level deep.
  if (t.vt & VT_ARRAY) {
    out.vt = VT_SAFEARRAY;
    out.lptdesc = &b.inner[b.used++];
    TypeRef element = t;
    element.vt = static_cast<VARTYPE>(t.vt & ~VT_ARRAY);
    Describe(b, element, *out.lptdesc);
  } else if (t.record) {
    out.vt = VT_USERDEFINED;
    const auto& recs = Records();
    // D3DCOLORVALUE, at position 4, becomes 0x1004. An unlisted record would get the position just
    // past the end, which GetRefTypeInfoImpl refuses.
    out.hreftype = kRecordRef + static_cast<HREFTYPE>(std::find(recs.begin(), recs.end(), t.record) - recs.begin());
  } else if (t.enumName) {
    out.vt = VT_USERDEFINED;
    const auto& enums = Enums();
    HREFTYPE i = 0;
    while (i < enums.size() && std::string(enums[i].name) != t.enumName) ++i;
    out.hreftype = kEnumRef + i;
  } else {
    // An empty type stands for a function without a result, which type information expresses as
    // void.
    out.vt = t.vt == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : t.vt;
  }
}

// Describes one parameter, adding a pointer level when the argument is passed by address; the real
// type then goes into the node behind the pointer. A by-reference parameter is marked as both in
// and out.
void DescribeParam(FuncBlock& b, const Param& p, const TypeRef& t, ELEMDESC& e) {
  TYPEDESC* target = &e.tdesc;
  if (ByPointer(p, t)) {
    e.tdesc.vt = VT_PTR;
    e.tdesc.lptdesc = &b.inner[b.used++];
    target = e.tdesc.lptdesc;
  }
  Describe(b, t, *target);
  uint16_t flags = PARAMFLAG_FIN | (p.byRef ? PARAMFLAG_FOUT : 0);
  if (p.optional) flags |= PARAMFLAG_FOPT;
  e.paramdesc.wParamFlags = flags;
}

// Hands out the object without counting, since it is static and lives as long as the library.
HRESULT QueryInterfaceImpl(ITypeInfo* self, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid && (SameGuid(*riid, IID_IUnknown) || SameGuid(*riid, IID_ITypeInfo))) {
    *ppv = self;
    return S_OK;
  }
  return E_NOINTERFACE;
}
uint32_t AddRefImpl(ITypeInfo*) { return 2; }  // static objects
uint32_t ReleaseImpl(ITypeInfo*) { return 1; }

// The caller owns the returned block and gives it back through ReleaseTypeAttrImpl.
HRESULT GetTypeAttrImpl(ITypeInfo* self, TYPEATTR** pp) {
  if (!pp) return E_INVALIDARG;
  const TypeInfoDesc& t = Self(self);
  auto* a = new (std::nothrow) TYPEATTR{};
  if (!a) return E_OUTOFMEMORY;
  a->guid = t.guid;
  a->memidConstructor = MEMBERID_NIL;
  a->memidDestructor = MEMBERID_NIL;
  a->typekind = t.kind;
  a->cbSizeInstance = t.kind == TKIND_DISPATCH ? sizeof(void*) : t.size;
  a->cFuncs = static_cast<uint16_t>(t.funcs.size());
  // Three IUnknown methods and four of IDispatch, so 56 bytes with 8-byte pointers.
  a->cbSizeVft = t.kind == TKIND_DISPATCH ? 7 * sizeof(void*) : 0;  // the IDispatch table
  a->cbAlignment = sizeof(void*);
  a->wTypeFlags = t.kind == TKIND_DISPATCH ? TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FHIDDEN : 0;
  // Version 1.3, the same number the registry entries carry.
  a->wMajorVerNum = 1;
  a->wMinorVerNum = 3;
  a->tdescAlias.vt = VT_EMPTY;
  *pp = a;
  return S_OK;
}

void ReleaseTypeAttrImpl(ITypeInfo*, TYPEATTR* a) { delete a; }

// Builds the description of one function in a single block, so every pointer inside it stays valid
// until ReleaseFuncDescImpl frees the whole.
HRESULT GetFuncDescImpl(ITypeInfo* self, uint32_t index, FUNCDESC** pp) {
  if (!pp) return E_INVALIDARG;
  *pp = nullptr;
  const TypeInfoDesc& t = Self(self);
  if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  const Member& m = *t.funcs[index].member;
  const Accessor& a = *t.funcs[index].accessor;
  auto* b = new (std::nothrow) FuncBlock{};
  if (!b) return E_OUTOFMEMORY;
  FUNCDESC& fd = b->fd;
  fd.memid = m.id;
  fd.funckind = FUNC_DISPATCH;
  fd.invkind = static_cast<INVOKEKIND>(a.kind);
  fd.callconv = CC_STDCALL;
  // A byte offset: with 8-byte pointers, slot 10 gives 80.
  fd.oVft = static_cast<int16_t>(a.slot * sizeof(void*));  // the accessor's slot in the dual table
  const bool put = a.kind == kPut || a.kind == kPutRef;
  b->count = static_cast<uint32_t>(std::min<size_t>(a.args.size(), kMaxParams));
  fd.cParams = static_cast<int16_t>(b->count);
  fd.lprgelemdescParam = b->count ? b->params : nullptr;
  try {
    for (uint32_t i = 0; i < b->count; ++i) {
      // Parameter names and options come from the member, types from the accessor, matched by
      // position, so the member needs at least as many parameters as the accessor has arguments.
      const Param& p = m.params[i];
      DescribeParam(*b, p, a.args[i], b->params[i]);
      // A property put takes its arguments as plain input, so the out and optional marks set above
      // are replaced.
      if (put) b->params[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
      if (p.optional) ++fd.cParamsOpt;
      if (p.optional && !p.def.IsMissing() && !put) {
        b->defaults[i].cBytes = sizeof(PARAMDESCEX);
        ToVariant(p.def, &b->defaults[i].varDefaultValue);
        b->params[i].paramdesc.pparamdescex = &b->defaults[i];
        b->params[i].paramdesc.wParamFlags |= PARAMFLAG_FHASDEFAULT;
      }
    }
  } catch (...) {
    // The block was zeroed when created, so defaults not yet filled are empty variants and
    // clearing them does nothing.
    for (PARAMDESCEX& d : b->defaults) VariantClear(&d.varDefaultValue);
    delete b;
    return E_OUTOFMEMORY;
  }
  if (put) {
    fd.elemdescFunc.tdesc.vt = VT_VOID;
  } else {
    TypeRef ret = a.ret;
    // A member marked this way reports a Boolean result, whatever type the accessor itself gives.
    if (m.retBool) ret = TypeRef{VT_BOOL};
    Describe(*b, ret, fd.elemdescFunc.tdesc);
  }
  *pp = &b->fd;
  return S_OK;
}

// Default values can own strings, so they are cleared before the block is deleted.
void ReleaseFuncDescImpl(ITypeInfo*, FUNCDESC* fd) {
  if (!fd) return;
  auto* b = reinterpret_cast<FuncBlock*>(fd);
  for (PARAMDESCEX& d : b->defaults) VariantClear(&d.varDefaultValue);
  delete b;
}

HRESULT GetNamesImpl(ITypeInfo* self, MEMBERID memid, BSTR* names, uint32_t max, uint32_t* count) {
  if (!names || !count) return E_INVALIDARG;
  *count = 0;
  const TypeInfoDesc& t = Self(self);
  const Member* m = t.cls ? t.cls->Find(memid) : nullptr;
  if (!m) return TYPE_E_ELEMENTNOTFOUND;
  // Parameter names belong to methods and to property gets that take arguments; a put's
  // value has none.
  bool named = false;
  for (const Accessor& a : m->accessors)
    if (a.kind == kMethod || (a.kind == kGet && !a.args.empty())) named = true;
  const size_t total = 1 + (named ? m->params.size() : 0);
  try {
    // Writes the member name, then parameter names, until the caller's array is full: with three
    // parameters and room for two, the member and its first parameter are returned and the count
    // is 2.
    for (size_t i = 0; i < total && *count < max; ++i) {
      names[*count] = ToBstr(i == 0 ? m->name : std::string(m->params[i - 1].name));
      ++*count;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT GetIDsOfNamesImpl(ITypeInfo* self, OLECHAR** names, uint32_t count, MEMBERID* ids) {
  return NamesToIds(Self(self).cls, names, count, ids);
}

// Passes the call to the object's own dispatch, so the instance must be an IDispatch pointer. This
// type description plays no part in the call.
HRESULT InvokeImpl(ITypeInfo*, void* instance, MEMBERID memid, uint16_t flags, DISPPARAMS* dp, VARIANT* result,
                   EXCEPINFO* excep, uint32_t* argErr) {
  if (!instance) return E_INVALIDARG;
  auto* d = static_cast<IDispatch*>(instance);
  return d->lpVtbl->Invoke(d, memid, &IID_NULL, 0, flags, dp, result, excep, argErr);
}

HRESULT GetDocumentationImpl(ITypeInfo* self, MEMBERID memid, BSTR* name, BSTR* doc, uint32_t* context,
                             BSTR* helpFile) {
  const TypeInfoDesc& t = Self(self);
  std::string text;
  // The nil id asks for the name of the type itself; any other id must belong to a member of a
  // class.
  if (memid == MEMBERID_NIL) {
    text = t.name;
  } else {
    const Member* m = t.cls ? t.cls->Find(memid) : nullptr;
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    text = m->name;
  }
  try {
    if (name) *name = ToBstr(text);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (doc) *doc = nullptr;
  if (context) *context = 0;
  if (helpFile) *helpFile = nullptr;
  return S_OK;
}

HRESULT GetRefTypeInfoImpl(ITypeInfo*, HREFTYPE ref, ITypeInfo** pp) {
  if (!pp) return E_INVALIDARG;
  *pp = nullptr;
  const size_t classes = Classes().size(), records = Records().size(), enums = Enums().size();
  size_t at = SIZE_MAX;
  // The lower bound is tested before subtracting because the values are unsigned. With 11 records,
  // reference 0x2001 fails this test and the next one gives classes + 11 + 1.
  if (ref >= kRecordRef && ref - kRecordRef < records) at = classes + (ref - kRecordRef);
  if (ref >= kEnumRef && ref - kEnumRef < enums) at = classes + records + (ref - kEnumRef);
  if (at == SIZE_MAX) return TYPE_E_ELEMENTNOTFOUND;
  *pp = Info(All()[at]);
  return S_OK;
}

// Fills the GetTypeComp place in the table and clears the output so that the caller is not left
// with a stale pointer.
HRESULT NotImpl0(ITypeInfo*, void** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}
HRESULT GetVarDescImpl(ITypeInfo*, uint32_t, void** pp) {
  if (pp) *pp = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;  // no variables: properties are accessor functions
}
HRESULT GetRefTypeOfImplTypeImpl(ITypeInfo*, uint32_t, HREFTYPE*) { return TYPE_E_ELEMENTNOTFOUND; }
HRESULT GetImplTypeFlagsImpl(ITypeInfo*, uint32_t, int32_t*) { return TYPE_E_ELEMENTNOTFOUND; }
HRESULT GetDllEntryImpl(ITypeInfo*, MEMBERID, INVOKEKIND, BSTR*, BSTR*, uint16_t*) { return E_NOTIMPL; }
HRESULT AddressOfMemberImpl(ITypeInfo*, MEMBERID, INVOKEKIND, void** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}
HRESULT CreateInstanceImpl(ITypeInfo*, IUnknown*, const IID*, void** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}
HRESULT GetMopsImpl(ITypeInfo*, MEMBERID, BSTR* p) {
  if (p) *p = nullptr;
  return E_NOTIMPL;
}
HRESULT GetContainingTypeLibImpl(ITypeInfo*, void** pp, uint32_t*) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;  // the library is published as IDL text
}
// Nothing to free, as GetVarDescImpl never hands out a description.
void ReleaseVarDescImpl(ITypeInfo*, void*) {}

// The order is the binary layout of ITypeInfo; callers reach methods by position, so entries must
// not be moved or left out.
const ITypeInfoVtbl kTypeInfoVtbl = {
    QueryInterfaceImpl,   AddRefImpl,         ReleaseImpl,         GetTypeAttrImpl,          NotImpl0,
    GetFuncDescImpl,      GetVarDescImpl,     GetNamesImpl,        GetRefTypeOfImplTypeImpl, GetImplTypeFlagsImpl,
    GetIDsOfNamesImpl,    InvokeImpl,         GetDocumentationImpl, GetDllEntryImpl,         GetRefTypeInfoImpl,
    AddressOfMemberImpl,  CreateInstanceImpl, GetMopsImpl,         GetContainingTypeLibImpl, ReleaseTypeAttrImpl,
    ReleaseFuncDescImpl,  ReleaseVarDescImpl};

}  // namespace

// Finds the class by address, so the argument must be the object listed in Classes, not a copy;
// anything else gives null. The position carries over because classes come first in All.
ITypeInfo* TypeInfoOf(const ClassDesc& cls) {
  const auto& classes = Classes();
  const size_t i = static_cast<size_t>(std::find(classes.begin(), classes.end(), &cls) - classes.begin());
  return i < classes.size() ? Info(All()[i]) : nullptr;
}

}  // namespace korva::com
