/*
 * Turns C++ member signatures into late-bound COM calls and type descriptions. A ClassBuilder call
 * adds a Member and pushes Accessors; each accessor's thunk is a Thunker instantiated for that
 * signature. At call time ArgIn converts every argument through Marshal, the member runs on the
 * converted copies, Out writes the result and Store writes changed references back. Slots and ids
 * come from one running counter, so the order of builder calls is part of the interface. Failed
 * conversions leave as a thrown DispFault, with CallArgs telling which parameter was at work.
 */
#pragma once
// The declarative description of the component: every class with its members in slot order,
// each member's parameters (name, by-reference flag, optional default) and the accessors that
// carry it. Types come from the C++ signatures; the dispatch thunks and the type library text
// are made from the same entries, so nothing is described twice.
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "com/Automation.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva::com {

struct ClassDesc;

extern const IRecordInfoVtbl kRecordInfoVtbl;

// A record type of the interfaces (D3DVECTOR ...); it is its own IRecordInfo.
struct RecordDesc {
  // Its address is the record's identity: conversions compare pRecInfo with Info() as pointers, so
  // there must be one RecordDesc per record type, and a copy would not match.
  IRecordInfo info{&kRecordInfoVtbl};
  const char* name;
  uint32_t size;
  const char* idlFields;  // "float x; float y; float z;"
  // The const is removed because COM passes interface pointers as non-const.
  IRecordInfo* Info() const { return const_cast<IRecordInfo*>(&info); }
  GUID Guid() const;
};

// An enumeration of the type library.
struct EnumDesc {
  const char* name;
  std::vector<std::pair<const char*, int32_t>> constants;
};

// The type of a parameter or result as the type library shows it.
struct TypeRef {
  VARTYPE vt = VT_EMPTY;  // VT_ARRAY | element for arrays
  const RecordDesc* record = nullptr;
  const char* enumName = nullptr;
  const std::type_info* object = nullptr;  // class of an object reference
};

struct Param {
  const char* name;
  // Describes how the parameter is passed; P leaves it true and V sets it false. Write-back is
  // decided separately, by kWritten.
  bool byRef = true;
  // Tells Boolean from Integer where the C++ type is int16_t; the other scalar conversions ignore
  // it.
  bool boolean = false;
  bool optional = false;
  rt::Variant def = rt::Variant::Missing();
  const char* enumName = nullptr;  // the enumeration a long parameter is, as the interface names it

  // Returns a changed copy, so calls chain on the temporary made by P or V. Without an argument
  // the default stays Missing: an object parameter then becomes null, while a record or array
  // parameter still fails.
  Param Opt(rt::Variant d = rt::Variant::Missing()) const {
    Param p = *this;
    p.optional = true;
    p.def = std::move(d);
    return p;
  }
  Param Bool() const {
    Param p = *this;
    p.boolean = true;
    return p;
  }
  Param Enum(const char* enumeration) const {
    Param p = *this;
    p.enumName = enumeration;
    return p;
  }
};
inline Param P(const char* name) { return Param{name}; }
inline Param V(const char* name) { return Param{name, false}; }
// Arrays and records always travel by pointer, other values when passed by reference.
inline bool ByPointer(const Param& p, const TypeRef& t) {
  // A string declared with V gives false, and the same string with P gives true. An array declared
  // with V still gives true, because its VT_ARRAY bit is set.
  return p.byRef || (t.vt & VT_ARRAY) || (t.vt & VT_TYPEMASK) == VT_RECORD;
}

// Arguments of one call, in declaration order (null where the host left them out).
struct CallArgs {
  // The thunks index this by parameter and check only against count, so whoever fills it must keep
  // count at 24 or below.
  VARIANT* argv[24];
  const Param* params;
  uint32_t count;
  bool retBool;
  // ArgIn sets it before each conversion, so after a DispFault it is the index of the argument
  // that failed. Write-back does not change it.
  int32_t current = -1;  // parameter being converted
  // Still true after an exception from the member itself, because it is reset only once the call
  // returns. This separates a member's error from a conversion error.
  bool calling = false;  // the member itself is running
};

using Thunk = void (*)(rt::Object& self, CallArgs& args, VARIANT* result);

// The values are the dispatch flag bits themselves (1, 2, 4, 8), so a kind can be tested against
// the flags of an Invoke call by masking.
enum Kind : uint16_t { kMethod = DISPATCH_METHOD, kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT,
                       kPutRef = DISPATCH_PROPERTYPUTREF };

// Thunker::Make fills this by position, so the order of the first five fields has to match its
// braces.
struct Accessor {
  Kind kind;
  bool listed = true;  // false: a slot the type library does not list
  Thunk thunk;
  std::vector<TypeRef> args;
  TypeRef ret;
  // Zero until ClassBuilder::Push assigns it.
  int32_t slot = 0;  // table slot of the accessor in the interface
};

struct Member {
  std::string name;
  DISPID id = 0;  // first slot of the member
  // One list shared by all accessors of the member. For a property it holds the put's value, and
  // the get is made with an empty list.
  std::vector<Param> params;
  bool retBool = false;
  std::vector<Accessor> accessors;
};

struct ClassDesc {
  const char* name = nullptr;
  const std::type_info* type = nullptr;
  // Null for a class that cannot be created through its description.
  rt::Ref<rt::Object> (*create)() = nullptr;
  std::vector<Member> members;
  // Slots 0 to 6 belong to IUnknown (three methods) and IDispatch (four), so a class's own members
  // start at 7.
  int32_t nextSlot = 7;
  GUID Clsid() const;
  GUID Iid() const;
  // For the engine this gives "KorvaDX7_engine03.korva_DX7". The class name is part of the
  // registered identity, so renaming a class changes it.
  std::string ProgId() const { return std::string("KorvaDX7_engine03.") + name; }
  const Member* Find(DISPID id) const;
  const Member* Find(const std::string& folded) const;
  std::vector<int32_t> byId;  // id - 7 -> member index
  std::vector<std::pair<std::string, int32_t>> byName;  // sorted folded names
  // Builds byId and byName from members; it has to run after the last member was added.
  void Index();
};

const std::vector<const ClassDesc*>& Classes();
const std::vector<const RecordDesc*>& Records();
const std::vector<EnumDesc>& Enums();
const ClassDesc* ClassOf(const rt::Object& object);
const ClassDesc* ClassByName(const std::string& name);
const ClassDesc* ClassById(const GUID& clsid);
// The IDL text of the type library (exported: hosts read it).
KORVA_API std::string TypeLibraryIdl();
GUID LibraryId();
GUID NameGuid(const std::string& name);
bool SameGuid(const GUID& a, const GUID& b);

// Names to dispatch ids as GetIDsOfNames answers them (member, then its parameters' indices).
HRESULT NamesToIds(const ClassDesc* cls, OLECHAR** names, uint32_t count, DISPID* ids);
// The type information of a class's default interface (a static object).
ITypeInfo* TypeInfoOf(const ClassDesc& cls);

// ---------------------------------------------------------------------------------------
// Conversions of one C++ type between VARIANT arguments and values
// ---------------------------------------------------------------------------------------

template <class T>
struct RecordOf {
  // Declared for every T, but a definition is needed for each type used. A trivially copyable
  // class put into a described signature without one compiles and then fails to link.
  static const RecordDesc* desc;  // defined with the record table
};

// The contract each specialisation meets: Vt and Type describe, In reads a host argument, FromRt
// converts a default, Out fills an uninitialised VARIANT, and Store writes into a host reference.
// There is no general definition, so an unsupported type stops the build.
template <class T, class = void>
struct Marshal;

// Stores a scalar into the by-reference target of an argument, or raises a type mismatch.
template <class T>
void StoreScalar(VARIANT* arg, VARTYPE vt, const T& value, void (*put)(const T&, VARIANT*)) {
  // A reference to a Variant takes on the value's type: the old content is released first, then
  // put initialises the Variant again.
  if (arg->vt == (VT_BYREF | VT_VARIANT)) {
    VariantClear(arg->pvarVal);
    put(value, arg->pvarVal);
  } else if (arg->vt == (VT_BYREF | vt)) {
    // The value is built in a temporary and only its payload is copied. The VARIANT's union
    // members share one address, so &tmp.llVal serves every type, and the length follows from vt:
    // 8 bytes for a Double, 4 for a Long or Single, 1 for a Byte, 2 for the other numbers.
    VARIANT tmp;
    put(value, &tmp);
    if (vt == VT_BSTR) SysFreeString(*arg->pbstrVal);
    std::memcpy(arg->byref, &tmp.llVal, vt == VT_R8 ? 8 : vt == VT_I4 || vt == VT_R4 ? 4 : vt == VT_UI1 ? 1
                                                        : vt == VT_BSTR ? sizeof(BSTR) : 2);
  }
}

// CONV is an expression that uses v, the name of FromRt's parameter. The Boolean flag is accepted
// and ignored, so all specialisations can be called alike.
#define KORVA_SCALAR(T, VT, FIELD, CONV)                                                   \
  template <>                                                                              \
  struct Marshal<T> {                                                                      \
    static VARTYPE Vt(bool) { return VT; }                                                 \
    static TypeRef Type(bool) { return TypeRef{VT}; }                                      \
    static T FromRt(const rt::Variant& v, bool) { return CONV; }                          \
    static T In(const VARIANT& a, bool b) { return FromRt(FromVariant(a), b); }            \
    static void Put(const T& x, VARIANT* out) {                                            \
      VariantInit(out);                                                                    \
      out->vt = VT;                                                                        \
      out->FIELD = x;                                                                      \
    }                                                                                      \
    static void Out(const T& x, VARIANT* out, bool) { Put(x, out); }                       \
    static void Store(const T& x, VARIANT* arg, bool) { StoreScalar<T>(arg, VT, x, Put); } \
  };
KORVA_SCALAR(int32_t, VT_I4, lVal, v.ToLong())
KORVA_SCALAR(float, VT_R4, fltVal, v.ToSingle())
KORVA_SCALAR(double, VT_R8, dblVal, v.ToDouble())
KORVA_SCALAR(uint8_t, VT_UI1, bVal, v.ToByte())
#undef KORVA_SCALAR

// Integer and Boolean share int16_t; the description says which one a parameter is.
template <>
struct Marshal<int16_t> {
  // The one place where the flag picks the type: VT_BOOL when set, VT_I2 when not.
  static VARTYPE Vt(bool b) { return b ? VT_BOOL : VT_I2; }
  static TypeRef Type(bool b) { return TypeRef{Vt(b)}; }
  static int16_t FromRt(const rt::Variant& v, bool b) { return b ? v.ToBoolean() : v.ToInteger(); }
  static int16_t In(const VARIANT& a, bool b) { return FromRt(FromVariant(a), b); }
  static void Out(const int16_t& x, VARIANT* out, bool b) {
    VariantInit(out);
    out->vt = Vt(b);
    out->iVal = x;
  }
  // Both two-byte types are accepted whatever b says, since ArgIn lets a Boolean reference stand
  // for an Integer one and the other way round. The bits are stored as they are, so True is -1 in
  // either if the member produced -1.
  static void Store(const int16_t& x, VARIANT* arg, bool b) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VariantClear(arg->pvarVal);
      Out(x, arg->pvarVal, b);
    } else if (arg->vt == (VT_BYREF | VT_I2) || arg->vt == (VT_BYREF | VT_BOOL)) {
      *arg->piVal = x;
    }
  }
};

template <>
struct Marshal<std::string> {
  static VARTYPE Vt(bool) { return VT_BSTR; }
  static TypeRef Type(bool) { return TypeRef{VT_BSTR}; }
  static std::string FromRt(const rt::Variant& v, bool) { return v.ToString(); }
  static std::string In(const VARIANT& a, bool b) { return FromRt(FromVariant(a), b); }
  static void Out(const std::string& x, VARIANT* out, bool) {
    VariantInit(out);
    // The string is made before vt is set; if ToBstr throws, out remains an empty Variant and not
    // a BSTR with an undefined pointer.
    out->bstrVal = ToBstr(x);
    out->vt = VT_BSTR;
  }
  static void Store(const std::string& x, VARIANT* arg, bool b) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VariantClear(arg->pvarVal);
      Out(x, arg->pvarVal, b);
    } else if (arg->vt == (VT_BYREF | VT_BSTR)) {
      // Made before the old string is freed, so a failing conversion leaves the host's string
      // intact.
      BSTR fresh = ToBstr(x);
      SysFreeString(*arg->pbstrVal);
      *arg->pbstrVal = fresh;
    }
  }
};

template <>
struct Marshal<rt::Variant> {
  static VARTYPE Vt(bool) { return VT_VARIANT; }
  static TypeRef Type(bool) { return TypeRef{VT_VARIANT}; }
  static rt::Variant FromRt(const rt::Variant& v, bool) { return v; }
  static rt::Variant In(const VARIANT& a, bool) { return FromVariant(a); }
  static void Out(const rt::Variant& x, VARIANT* out, bool) { ToVariant(x, out); }
  // The value is a free Variant, so the target decides: a Variant reference takes it with its
  // type, a typed reference gets it converted. A Double in x and a VT_I4 target, for example, goes
  // through ToLong.
  static void Store(const rt::Variant& x, VARIANT* arg, bool) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VARIANT fresh;
      // Converted into a separate VARIANT first, so that the host's value is still whole if this
      // throws.
      ToVariant(x, &fresh);
      VariantClear(arg->pvarVal);
      *arg->pvarVal = fresh;
    } else if (arg->vt & VT_BYREF) {
      // A typed by-reference argument keeps its type: the value is converted by the run time.
      switch (arg->vt & VT_TYPEMASK) {
        case VT_I2: *arg->piVal = x.ToInteger(); break;
        case VT_BOOL: *arg->pboolVal = x.ToBoolean(); break;
        case VT_I4: *arg->plVal = x.ToLong(); break;
        case VT_R4: *arg->pfltVal = x.ToSingle(); break;
        case VT_R8: *arg->pdblVal = x.ToDouble(); break;
        case VT_UI1: *arg->pbVal = x.ToByte(); break;
        // arg is passed on with its own VT_BYREF | VT_BSTR type, which leads to the string
        // version's second branch, where the old string is freed.
        case VT_BSTR: Marshal<std::string>::Store(x.ToString(), arg, false); break;
        // Other targets, such as an object reference, keep their content.
        default: break;
      }
    }
  }
};

template <class E>
const char* EnumName();

// Enumerations travel as Long, with the enumeration's name only in the type description.
template <class E>
struct Marshal<E, std::enable_if_t<std::is_enum_v<E>>> {
  static VARTYPE Vt(bool) { return VT_I4; }
  static TypeRef Type(bool) { return TypeRef{VT_I4, nullptr, EnumName<E>()}; }
  // A plain cast: a number that is not an enumerator reaches the member, which has to cope with
  // it.
  static E FromRt(const rt::Variant& v, bool) { return static_cast<E>(v.ToLong()); }
  static E In(const VARIANT& a, bool b) { return FromRt(FromVariant(a), b); }
  static void Out(const E& x, VARIANT* out, bool b) { Marshal<int32_t>::Out(static_cast<int32_t>(x), out, b); }
  static void Store(const E& x, VARIANT* arg, bool b) { Marshal<int32_t>::Store(static_cast<int32_t>(x), arg, b); }
};

template <class T>
struct Marshal<rt::Ref<T>> {
  static VARTYPE Vt(bool) { return VT_DISPATCH; }
  static TypeRef Type(bool) { return TypeRef{VT_DISPATCH, nullptr, nullptr, &typeid(T)}; }
  // A null reference passes as null; an object of another class is a type mismatch. A member can
  // therefore receive null, but not a wrong class.
  static rt::Ref<T> Check(const rt::Ref<rt::Object>& o) {
    if (!o) return nullptr;
    rt::Ref<T> r = rt::Cast<T>(o);
    if (!r) throw DispFault{DISP_E_TYPEMISMATCH};
    return r;
  }
  static rt::Ref<T> FromRt(const rt::Variant& v, bool) {
    // An omitted or empty argument becomes a null reference. Other values that are not objects,
    // such as a number, are refused on the next line.
    if (v.IsMissing() || v.IsEmpty()) return nullptr;
    if (!v.IsObject()) throw DispFault{DISP_E_TYPEMISMATCH};
    return Check(v.RawObject());
  }
  static rt::Ref<T> In(const VARIANT& a, bool b) { return FromRt(FromVariant(a), b); }
  static void Out(const rt::Ref<T>& x, VARIANT* out, bool) {
    VariantInit(out);
    // The pointer is handed over without an AddRef, so Wrap has to return a reference that is
    // already counted for the host.
    out->pdispVal = Wrap(x);
    out->vt = VT_DISPATCH;
  }
  static void Store(const rt::Ref<T>& x, VARIANT* arg, bool b) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VARIANT fresh;
      Out(x, &fresh, b);
      VariantClear(arg->pvarVal);
      *arg->pvarVal = fresh;
    } else if (arg->vt == (VT_BYREF | VT_DISPATCH)) {
      // Wrapped before the old pointer is released. If both are the same object, the release could
      // otherwise drop its last reference.
      IDispatch* fresh = Wrap(x);
      if (*arg->ppdispVal) (*arg->ppdispVal)->lpVtbl->Release(*arg->ppdispVal);
      *arg->ppdispVal = fresh;
    }
  }
};

void* NewRecordCopy(const RecordDesc& d, const void* src);

// Records travel as VT_RECORD: the data stays the host's and by-reference writes go into it.
template <class T>
struct Marshal<T, std::enable_if_t<std::is_class_v<T> && std::is_trivially_copyable_v<T> &&
                                   !std::is_same_v<decltype(RecordOf<T>::desc), void>>> {
  static const RecordDesc& D() { return *RecordOf<T>::desc; }
  static VARTYPE Vt(bool) { return VT_RECORD; }
  static TypeRef Type(bool) { return TypeRef{VT_RECORD, &D()}; }
  // A record cannot come from a run-time Variant, so this only picks the error: not optional when
  // nothing was given, type mismatch otherwise. Marking a record parameter optional therefore has
  // no effect.
  static T FromRt(const rt::Variant& v, bool) {
    if (v.IsMissing()) throw DispFault{DISP_E_PARAMNOTOPTIONAL};
    throw DispFault{DISP_E_TYPEMISMATCH};
  }
  // Finds the host's record after checking type, record identity and pointer. VT_RECORD uses the
  // brecVal fields with or without VT_BYREF, which is why the flag is masked away.
  static const void* Data(const VARIANT& a) {
    const VARIANT& v = Deref(a);
    if ((v.vt & ~VT_BYREF) != VT_RECORD || v.brecVal.pRecInfo != D().Info()) throw DispFault{DISP_E_TYPEMISMATCH};
    if (!v.brecVal.pvRecord) throw DispFault{E_POINTER};
    return v.brecVal.pvRecord;
  }
  static T In(const VARIANT& a, bool) {
    T value{};
    // Yields a zeroed record, so a host can pass an unset Variant to receive a result; Store then
    // creates the record in it.
    if (Deref(a).vt == VT_EMPTY) return value;  // an out record into an empty Variant
    std::memcpy(&value, Data(a), sizeof(T));
    return value;
  }
  static void Out(const T& x, VARIANT* out, bool) {
    VariantInit(out);
    out->brecVal.pvRecord = NewRecordCopy(D(), &x);
    out->brecVal.pRecInfo = D().Info();
    out->vt = VT_RECORD;
  }
  static void Store(const T& x, VARIANT* arg, bool b) {
    // A Variant that holds no record gets a new copy. One that already holds a record falls
    // through to the copy below, which overwrites the host's data in place.
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal->vt != VT_RECORD) {
      VARIANT fresh;
      Out(x, &fresh, b);
      VariantClear(arg->pvarVal);
      *arg->pvarVal = fresh;
      return;
    }
    // Data repeats its checks on the way out, so a Variant that changed to another record type
    // during the call raises a mismatch instead of being overwritten.
    std::memcpy(const_cast<void*>(Data(*arg)), &x, sizeof(T));
  }
};

// Arrays travel as one-dimensional SAFEARRAYs of their element type.
template <class E>
struct Marshal<rt::Array<E>> {
  // Adds the array bit to the element's type: Single is 4 and VT_ARRAY is 0x2000, so an array of
  // Singles is 0x2004.
  static TypeRef Type(bool b) {
    TypeRef t = Marshal<E>::Type(b);
    t.vt = static_cast<VARTYPE>(VT_ARRAY | t.vt);
    return t;
  }
  static VARTYPE Vt(bool b) { return Type(b).vt; }
  static IRecordInfo* Info() {
    // A class as element type is taken to be a record. Text arrays do not get here, as they have
    // their own specialisation below.
    if constexpr (std::is_class_v<E>)
      return RecordOf<E>::desc->Info();
    else
      return nullptr;
  }
  static rt::Array<E> FromRt(const rt::Variant& v, bool) {
    if (v.IsMissing()) throw DispFault{DISP_E_PARAMNOTOPTIONAL};
    throw DispFault{DISP_E_TYPEMISMATCH};
  }
  // Copies the host's array into a run-time one with the same bounds. An empty Variant, a null
  // SAFEARRAY and one with no elements all give an undimensioned array; the member has to allow
  // for that.
  static rt::Array<E> In(const VARIANT& a, bool b) {
    const VARIANT& v = Deref(a);
    if ((v.vt & ~VT_BYREF) != Vt(b) && !(v.vt == VT_EMPTY)) throw DispFault{DISP_E_TYPEMISMATCH};
    rt::Array<E> out;
    if (v.vt == VT_EMPTY) return out;
    if ((v.vt & VT_BYREF) && !v.pparray) throw DispFault{E_POINTER};
    const SAFEARRAY* psa = (v.vt & VT_BYREF) ? *v.pparray : v.parray;
    if (!psa) return out;
    // One dimension, the same element size and the same record are required because the data is
    // copied as raw bytes.
    if (psa->cDims != 1 || psa->cbElements != sizeof(E) || (Info() && ArrayRecordInfo(psa) != Info()))
      throw DispFault{DISP_E_TYPEMISMATCH};
    const uint32_t n = psa->rgsabound[0].cElements;
    if (n == 0) return out;
    if (!psa->pvData) throw DispFault{E_POINTER};
    // Held in 64 bits so the sum below cannot wrap. A lower bound of 2147483640 with 10 elements
    // ends at 2147483649, above INT32_MAX, and is reported as overflow.
    const int64_t lb = psa->rgsabound[0].lLbound;
    if (lb + n - 1 > INT32_MAX) throw DispFault{DISP_E_OVERFLOW};
    out.ReDim(static_cast<int32_t>(lb), static_cast<int32_t>(lb + n - 1));
    std::memcpy(static_cast<void*>(out.data()), psa->pvData, sizeof(E) * n);
    return out;
  }
  // An undimensioned array becomes a null SAFEARRAY, which In reads back as undimensioned. The
  // lower bound is kept.
  static SAFEARRAY* Make(const rt::Array<E>& x, bool b) {
    if (!x.IsDimensioned()) return nullptr;
    // NewVector takes the element type, so the array bit is taken off again.
    SAFEARRAY* psa = NewVector(static_cast<VARTYPE>(Vt(b) & ~VT_ARRAY), x.LBound(),
                               static_cast<uint32_t>(x.Count()), sizeof(E), Info());
    if (x.Count())
      std::memcpy(psa->pvData, static_cast<const void*>(x.data()), sizeof(E) * static_cast<size_t>(x.Count()));
    return psa;
  }
  static void Out(const rt::Array<E>& x, VARIANT* out, bool b) {
    VariantInit(out);
    out->parray = Make(x, b);
    out->vt = Vt(b);
  }
  static void Store(const rt::Array<E>& x, VARIANT* arg, bool b) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VARIANT fresh;
      Out(x, &fresh, b);
      VariantClear(arg->pvarVal);
      *arg->pvarVal = fresh;
    } else if (arg->vt == (VT_BYREF | Vt(b))) {
      // Built before the host's array is destroyed, so a failure leaves it in place. After a
      // successful store the host has a different SAFEARRAY, and pointers into the old one are
      // void.
      SAFEARRAY* fresh = Make(x, b);
      SafeArrayDestroy(*arg->pparray);
      *arg->pparray = fresh;
    }
  }
};

// Text arrays travel as SAFEARRAYs of BSTR.
template <>
struct Marshal<rt::Array<std::string>> {
  static VARTYPE Vt(bool) { return static_cast<VARTYPE>(VT_ARRAY | VT_BSTR); }
  static TypeRef Type(bool) { return TypeRef{Vt(false)}; }
  static rt::Array<std::string> FromRt(const rt::Variant& v, bool) {
    if (v.IsMissing()) throw DispFault{DISP_E_PARAMNOTOPTIONAL};
    throw DispFault{DISP_E_TYPEMISMATCH};
  }
  static rt::Array<std::string> In(const VARIANT& a, bool) {
    const VARIANT& v = Deref(a);
    rt::Array<std::string> out;
    // Tested before the type check, so an unset Variant counts as an undimensioned array here too.
    if (v.vt == VT_EMPTY) return out;
    if ((v.vt & ~VT_BYREF) != Vt(false)) throw DispFault{DISP_E_TYPEMISMATCH};
    if ((v.vt & VT_BYREF) && !v.pparray) throw DispFault{E_POINTER};
    const SAFEARRAY* psa = (v.vt & VT_BYREF) ? *v.pparray : v.parray;
    if (!psa) return out;
    // The elements are BSTR pointers, so the element size is that of a pointer.
    if (psa->cDims != 1 || psa->cbElements != sizeof(BSTR)) throw DispFault{DISP_E_TYPEMISMATCH};
    const uint32_t n = psa->rgsabound[0].cElements;
    if (n == 0) return out;
    if (!psa->pvData) throw DispFault{E_POINTER};
    const int64_t lb = psa->rgsabound[0].lLbound;
    if (lb + n - 1 > INT32_MAX) throw DispFault{DISP_E_OVERFLOW};
    out.ReDim(static_cast<int32_t>(lb), static_cast<int32_t>(lb + n - 1));
    // Each element is its own string and needs converting, so this goes one by one where other
    // arrays are copied in bulk.
    for (uint32_t i = 0; i < n; ++i) out(static_cast<int32_t>(lb + i)) = ToUtf8(static_cast<BSTR*>(psa->pvData)[i]);
    return out;
  }
  static SAFEARRAY* Make(const rt::Array<std::string>& x) {
    if (!x.IsDimensioned()) return nullptr;
    SAFEARRAY* psa = NewVector(VT_BSTR, x.LBound(), static_cast<uint32_t>(x.Count()), sizeof(BSTR), nullptr);
    try {
      for (int32_t i = 0; i < x.Count(); ++i) static_cast<BSTR*>(psa->pvData)[i] = ToBstr(x(x.LBound() + i));
    } catch (...) {
      // If a string cannot be made part-way, the array is destroyed together with the strings
      // already in it, and the error goes on to the caller.
      SafeArrayDestroy(psa);
      throw;
    }
    return psa;
  }
  static void Out(const rt::Array<std::string>& x, VARIANT* out, bool) {
    VariantInit(out);
    out->parray = Make(x);
    out->vt = Vt(false);
  }
  static void Store(const rt::Array<std::string>& x, VARIANT* arg, bool b) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
      VARIANT fresh;
      Out(x, &fresh, b);
      VariantClear(arg->pvarVal);
      *arg->pvarVal = fresh;
    } else if (arg->vt == (VT_BYREF | Vt(false))) {
      SAFEARRAY* fresh = Make(x);
      SafeArrayDestroy(*arg->pparray);
      *arg->pparray = fresh;
    }
  }
};

// ---------------------------------------------------------------------------------------
// Thunks: convert the arguments, call, write the result and the by-reference arguments back
// ---------------------------------------------------------------------------------------

template <class A>
using Plain = std::remove_cv_t<std::remove_reference_t<A>>;

// True for a non-const reference such as float&; false for const float& and for float. Only
// parameters of the first sort can carry a value back.
template <class A>
constexpr bool kWritten = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

// Converts argument i to the parameter's type. An argument past count, a null entry and a
// missing-argument marker all count as left out and take the default, or raise
// DISP_E_PARAMNOTOPTIONAL.
template <class A>
Plain<A> ArgIn(CallArgs& ca, uint32_t i) {
  ca.current = static_cast<int32_t>(i);
  const Param& p = ca.params[i];
  VARIANT* v = i < ca.count ? ca.argv[i] : nullptr;
  if (!v || IsMissingArg(*v)) {
    if (!p.optional) throw DispFault{DISP_E_PARAMNOTOPTIONAL};
    // The default takes the same conversion rules as a value, so an Integer default can serve a
    // Single parameter.
    return Marshal<Plain<A>>::FromRt(p.def, p.boolean);
  }
  // A by-reference argument must be of the parameter's own type (or a Variant).
  if ((v->vt & VT_BYREF) && v->vt != (VT_BYREF | VT_VARIANT) && !std::is_same_v<Plain<A>, rt::Variant>) {
    const VARTYPE want = Marshal<Plain<A>>::Vt(p.boolean);
    const VARTYPE have = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
    // Integer and Boolean references are interchangeable, both being two bytes wide. A Long
    // reference for an Integer parameter is refused, though a Long passed by value would be
    // converted.
    const bool boolOrInt = (want == VT_I2 || want == VT_BOOL) && (have == VT_I2 || have == VT_BOOL);
    if (have != want && !boolOrInt) throw DispFault{DISP_E_TYPEMISMATCH};
    if (!v->byref) throw DispFault{E_POINTER};
  }
  return Marshal<Plain<A>>::In(*v, p.boolean);
}

template <class A>
void ArgBack(CallArgs& ca, uint32_t i, const Plain<A>& value) {
  // For parameters the member cannot change, nothing is generated and the host's argument is not
  // touched.
  if constexpr (kWritten<A>) {
    VARIANT* v = i < ca.count ? ca.argv[i] : nullptr;
    // A record passed without VT_BYREF is written as well, because its VARIANT holds a pointer to
    // the host's own record. A plain number by value is skipped.
    if (v && !IsMissingArg(*v) && (v->vt & VT_BYREF || (v->vt & VT_TYPEMASK) == VT_RECORD))
      Marshal<Plain<A>>::Store(value, v, ca.params[i].boolean);
  }
}

// Call says how to reach the member, R and A are its result and parameter types, and C is the
// class.
template <class Call, class R, class C, class... A>
struct Thunker {
  template <size_t... I>
  static void Run(rt::Object& self, CallArgs& ca, VARIANT* result, std::index_sequence<I...>) {
    // Braces make the conversions run left to right, so the first bad argument is the one
    // reported. All of them finish before the member runs; a bad last argument means no call at
    // all.
    std::tuple<Plain<A>...> vals{ArgIn<A>(ca, I)...};
    // Unchecked: the caller has to pass an object of the class the accessor belongs to.
    C& obj = static_cast<C&>(self);
    ca.calling = true;
    if constexpr (std::is_void_v<R>) {
      // The tuple's elements are passed as lvalues, so a reference parameter changes the copy held
      // here, and ArgBack reads it from there afterwards.
      Call::Do(obj, std::get<I>(vals)...);
      ca.calling = false;
    } else {
      R r = Call::Do(obj, std::get<I>(vals)...);
      ca.calling = false;
      // The host may not want a result. It is written before the by-reference arguments, so an
      // error in their write-back comes after the member has run and the result is set.
      if (result) Marshal<Plain<R>>::Out(r, result, ca.retBool);
    }
    (ArgBack<A>(ca, I, std::get<I>(vals)), ...);
  }
  static void Entry(rt::Object& self, CallArgs& ca, VARIANT* result) {
    Run(self, ca, result, std::index_sequence_for<A...>{});
  }
  // Describes the signature and binds Entry as the thunk. A getter is made with an empty parameter
  // list, hence the checks against params.size().
  static Accessor Make(Kind k, const std::vector<Param>& params) {
    Accessor a{k, true, &Entry, {}, {}};
    size_t i = 0;
    ((a.args.push_back(Marshal<Plain<A>>::Type(i < params.size() && params[i].boolean)), ++i), ...);
    // An enumeration named in the description replaces the one derived from the C++ type.
    for (size_t j = 0; j < a.args.size() && j < params.size(); ++j)
      if (params[j].enumName) a.args[j].enumName = params[j].enumName;
    // Called with false, so a Boolean result appears here as VT_I2; the Boolean mark is in
    // Member::retBool.
    if constexpr (!std::is_void_v<R>) a.ret = Marshal<Plain<R>>::Type(false);
    return a;
  }
};

template <auto Fn>
struct MemberCall;
template <class R, class C, class... A, R (C::*Fn)(A...)>
struct MemberCall<Fn> {
  static R Do(C& o, Plain<A>&... a) { return (o.*Fn)(a...); }
  using T = Thunker<MemberCall, R, C, A...>;
};
// A const member function has a different pointer type, so it needs its own match.
template <class R, class C, class... A, R (C::*Fn)(A...) const>
struct MemberCall<Fn> {
  static R Do(C& o, Plain<A>&... a) { return (o.*Fn)(a...); }
  using T = Thunker<MemberCall, R, C, A...>;
};

template <class L, class Sig = decltype(&L::operator())>
struct LambdaCall;
// Matches a lambda whose first parameter is the object. Value is the property's type, taken from
// the result of a getter or from the first argument of a setter.
template <class L, class R, class C, class... A>
struct LambdaCall<L, R (L::*)(C&, A...) const> {
  // Makes a new lambda for each call, which works only for lambdas that capture nothing.
  static R Do(C& o, Plain<A>&... a) { return L{}(o, a...); }
  using T = Thunker<LambdaCall, R, C, A...>;
  using Value = std::conditional_t<std::is_void_v<R>, std::tuple_element_t<0, std::tuple<Plain<A>..., void>>, Plain<R>>;
};

// Records are put by reference, values by value.
template <class T>
constexpr bool kRecordValue = std::is_class_v<T> && std::is_trivially_copyable_v<T>;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<rt::Ref<T>> : std::true_type {};

// Builds the entries of one class in slot order.
template <class C>
struct ClassBuilder {
  // A reference, so the description must outlive the builder.
  ClassDesc& d;

  // The returned reference is good only until the next Add, because members may move when the
  // vector grows. Accessors are pushed before another member is started.
  Member& Add(const char* name, std::vector<Param> params, bool retBool) {
    Member m;
    m.name = name;
    // Taken before the first Push, which makes the id equal to the slot of the member's first
    // accessor.
    m.id = d.nextSlot;
    m.params = std::move(params);
    m.retBool = retBool;
    d.members.push_back(std::move(m));
    return d.members.back();
  }
  // Appends an accessor in the next slot.
  void Push(Member& m, Accessor a) {
    a.slot = d.nextSlot++;
    m.accessors.push_back(std::move(a));
  }
  template <auto Fn>
  void Method(const char* name, std::vector<Param> params = {}, bool retBool = false) {
    Member& m = Add(name, std::move(params), retBool);
    Push(m, MemberCall<Fn>::T::Make(kMethod, m.params));
  }
  // A read-only property.
  template <class G>
  void Get(const char* name, G, std::vector<Param> params = {}, bool retBool = false) {
    Member& m = Add(name, std::move(params), retBool);
    Push(m, LambdaCall<G>::T::Make(kGet, m.params));
  }
  // A property procedure pair with get and put only, the value passed by reference.
  template <class G, class S>
  void PropLet(const char* name, G, S) {
    Member& m = Add(name, {Param{"v", true}}, false);
    Push(m, LambdaCall<G>::T::Make(kGet, {}));
    Push(m, LambdaCall<S>::T::Make(kPut, m.params));
  }
  // One accessor of a property whose get and put stand apart in the interface: the member
  // keeps the dispatch id of its first accessor.
  Member& Part(const char* name, bool boolean, bool byRef) {
    // An exact, linear search by name. A match must have its value parameter, since params[0] is
    // used at once.
    for (Member& m : d.members)
      if (m.name == name) {
        // Either half can ask for by reference; once set it stays set.
        m.params[0].byRef = m.params[0].byRef || byRef;
        return m;
      }
    return Add(name, {Param{"v", byRef, boolean}}, boolean);
  }
  template <class G>
  void GetPart(const char* name, G, bool boolean = false, bool byRef = false) {
    Push(Part(name, boolean, byRef || kRecordValue<typename LambdaCall<G>::Value>), LambdaCall<G>::T::Make(kGet, {}));
  }
  template <class S>
  void PutPart(const char* name, S, bool boolean = false, bool byRef = false) {
    // The parameter list is read after Part has merged the flags, so the put sees the final state.
    Member& m = Part(name, boolean, byRef || kRecordValue<typename LambdaCall<S>::Value>);
    Push(m, LambdaCall<S>::T::Make(kPut, m.params));
  }
  // A property with get and put (value), or get, unlisted put and putref (object), or get,
  // put and putref (variant).
  template <class G, class S>
  void Prop(const char* name, G, S, bool boolean = false) {
    using T = Plain<decltype(LambdaCall<G>::Do(std::declval<C&>()))>;
    // T is the getter's type. Records are described as by reference, other values as by value.
    Member& m = Add(name, {Param{"v", kRecordValue<T>, boolean}}, boolean);
    // Made first, but without a slot: the numbers come from the order of the Push calls, and the
    // get still comes first.
    Accessor put = LambdaCall<S>::T::Make(kPut, m.params);
    Push(m, LambdaCall<G>::T::Make(kGet, {}));
    if constexpr (std::is_same_v<T, rt::Variant>) {
      Push(m, put);
      // The same thunk serves both kinds, so the setter does not learn whether the host assigned a
      // value or an object.
      put.kind = kPutRef;
      Push(m, put);
    } else if constexpr (IsRef<T>::value) {
      // The plain put keeps its slot but is left out of the type library. For a property starting
      // at 7, get is 7, the unlisted put 8 and putref 9, and the next member has id 10.
      put.listed = false;
      Push(m, put);
      put.kind = kPutRef;
      put.listed = true;
      Push(m, put);
    } else {
      Push(m, put);
    }
  }
};

}  // namespace korva::com

// Entry macros of the class descriptions (Cls names the class being described).
#define KM(Name, ...) b.template Method<&Cls::Name>(#Name, {__VA_ARGS__})
// #Name publishes the C++ identifier, so renaming a method renames it for hosts. &Cls::Name needs
// a method without overloads.
#define KMB(Name, ...) b.template Method<&Cls::Name>(#Name, {__VA_ARGS__}, true)
// Calls the getter through a lambda because a property's get and put share one name, and the
// address of an overloaded function would be ambiguous.
#define KG(Name) b.Get(#Name, [](Cls& o) { return o.Name(); })
#define KGB(Name) b.Get(#Name, [](Cls& o) { return o.Name(); }, {}, true)
// The setter's value type is taken from the getter as called on a const object, so a class needs a
// const getter whose type the setter accepts.
#define KP_(Name, Bool)                                                                           \
  b.Prop(                                                                                         \
      #Name, [](Cls& o) { return o.Name(); },                                                     \
      [](Cls& o, const std::remove_cvref_t<decltype(std::declval<const Cls&>().Name())>& v) { o.Name(v); }, Bool)
#define KP(Name) KP_(Name, false)
// KGET and KPUT add one half each and may stand apart; whichever comes first gives the member its
// id. Both leave the Boolean flag off.
#define KGET(Name) b.GetPart(#Name, [](Cls& o) { return o.Name(); })
#define KPUT(Name) \
  b.PutPart(#Name, [](Cls& o, const std::remove_cvref_t<decltype(std::declval<const Cls&>().Name())>& v) { o.Name(v); })
#define KPB(Name) KP_(Name, true)
