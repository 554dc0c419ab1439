/*
 * Translates values between the binary VARIANT that a host passes and the engine's rt::Variant,
 * and implements the string, variant and array calls that those conversions rest on. Incoming
 * arguments go through FromVariant and results through ToVariant; what the engine's type cannot
 * hold is copied into a HeldValue object and copied out again later. Inner functions report
 * trouble by throwing DispFault or bad_alloc, which VariantCopy and the array creators turn into
 * return codes or null. Arrays are built by NewVector with a private prefix that destruction and
 * type queries read back, so allocation and release must stay in step.
 */
#include "com/Automation.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace korva::com {

namespace {

// Atomic, so that counts changed from several threads are not lost; CanUnload reads both.
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

// Our arrays carry this mark in front of the descriptor, beside the record description.
constexpr uint32_t kArrayMark = 0x4B6F5341u;
struct ArrayPrefix {
  uint32_t mark;
  uint32_t vt;  // element type
  IRecordInfo* info;
};
// Sixteen bytes keep the descriptor behind the prefix as well aligned as the block calloc returns;
// a prefix of another size could misalign it.
static_assert(sizeof(ArrayPrefix) == 16);

// Steps back from the descriptor to the start of the block NewVector allocated, which is also the
// pointer that has to be freed.
ArrayPrefix* PrefixOf(const SAFEARRAY* psa) {
  return reinterpret_cast<ArrayPrefix*>(const_cast<char*>(reinterpret_cast<const char*>(psa)) - sizeof(ArrayPrefix));
}

// Splits a code point into six-bit groups behind a lead byte that tells the length. U+20AC takes
// the three-byte branch: 0xE0|2, 0x80|2, 0x80|0x2C give E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The lead byte decides how many bytes form a character. A stray or cut-off lead byte matches no
// branch, so it yields U+FFFD and the loop moves on by one byte, which guarantees progress.
std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    uint32_t c = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 6 && i + 1 < s.size()) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((b >> 4) == 14 && i + 2 < s.size()) {
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((b >> 3) == 30 && i + 3 < s.size()) {
      c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      n = 4;
    }
    i += n;
    // Code points above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
    // whose upper bits give D83D and whose lower ten give DE00.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      // Four-byte forms can encode numbers beyond U+10FFFF, which UTF-16 cannot express, so they
      // turn into the replacement character.
      out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

// Releases what the elements own but not the element memory itself, which SafeArrayDestroy frees
// afterwards. Null strings and null interface pointers are passed over, so a zero-filled or partly
// filled array can be cleared.
void ClearArrayElements(SAFEARRAY* psa) {
  if (!psa->pvData) return;
  const uint32_t n = psa->rgsabound[0].cElements;
  if (psa->fFeatures & FADF_BSTR) {
    for (uint32_t i = 0; i < n; ++i) SysFreeString(static_cast<BSTR*>(psa->pvData)[i]);
  } else if (psa->fFeatures & FADF_VARIANT) {
    for (uint32_t i = 0; i < n; ++i) VariantClear(static_cast<VARIANT*>(psa->pvData) + i);
  } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
    for (uint32_t i = 0; i < n; ++i) {
      IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i];
      if (p) p->lpVtbl->Release(p);
    }
  }
}

}  // namespace

std::string ToUtf8(const OLECHAR* text, size_t length) {
  std::string out;
  if (!text) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    // A high surrogate counts only with a low one right behind it: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600, and the extra step skips the second half. A lone half becomes
    // U+FFFD below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The length comes from the string's prefix, not from a terminator, so embedded zero characters
// survive. A null BSTR reads as the empty string.
std::string ToUtf8(BSTR text) { return text ? ToUtf8(text, SysStringLen(text)) : std::string(); }

// The caller owns the result and frees it with SysFreeString. An empty input gives an allocated
// string of length zero, not null, so null can only mean a failed allocation.
BSTR ToBstr(const std::string& utf8) {
  const std::u16string w = ToUtf16(utf8);
  BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), static_cast<uint32_t>(w.size()));
  if (!b) throw std::bad_alloc();
  return b;
}

// Folds in place without changing the length: ASCII capitals move up by 32, and in a C3 pair only
// the second byte changes, so C3 89 becomes C3 A9. Other characters are compared as they are.
std::string FoldName(const std::string& utf8) {
  std::string out = utf8;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // Latin-1 capitals (U+00C0..U+00DE, not the multiplication sign) fold as well.
      const auto d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

namespace {

// A record or a typed array that a host put into a Variant parameter. The run time's Variant
// holds no such values, so the component keeps its own copy behind an object and gives the
// same value back whenever the Variant leaves again (a stored property, a written-back
// argument); members that compute with it fail as with any object.
class HeldValue : public rt::Object {
 public:
  // The value must be a valid empty variant from the start, because VariantCopy clears its
  // destination before writing and the destructor clears it again.
  HeldValue() { VariantInit(&value); }
  ~HeldValue() override { VariantClear(&value); }
  VARIANT value;
};

// Takes the by-reference flag off before copying; with it, VariantCopy would copy only the
// pointer, and the held value would depend on memory the host may release after the call.
rt::Variant Hold(const VARIANT& v) {
  VARIANT flat = v;
  if (v.vt & VT_BYREF) {
    flat.vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    // For an array the reference points at the descriptor pointer, so one more step is needed to
    // reach the descriptor.
    if (v.vt & VT_ARRAY) flat.parray = *v.pparray;  // a by-reference record keeps its fields
  }
  if ((flat.vt & VT_TYPEMASK) == VT_RECORD && !(flat.vt & VT_ARRAY) &&
      (!flat.brecVal.pvRecord || !flat.brecVal.pRecInfo))
    throw DispFault{E_POINTER};
  rt::Ref<HeldValue> held = rt::New<HeldValue>();
  const HRESULT hr = VariantCopy(&held->value, &flat);
  // VariantCopy answers E_NOTIMPL for typed arrays with several dimensions or with string or
  // object elements; to the host that is a variant type the component does not take.
  if (hr != S_OK) throw DispFault{hr == E_NOTIMPL ? DISP_E_BADVARTYPE : hr};
  return rt::Variant(rt::Ref<rt::Object>(held));
}

}  // namespace

rt::Variant FromVariant(const VARIANT& in) {
  // Deref resolves a reference to a whole VARIANT; the result may still be a reference to a plain
  // value, which the flag below covers. A second nested VARIANT reference falls to the default
  // case and is refused.
  const VARIANT& v = Deref(in);
  const bool byref = (v.vt & VT_BYREF) != 0;
  if (byref && !v.byref) throw DispFault{E_POINTER};
  switch (v.vt & ~VT_BYREF) {
    case VT_EMPTY:
      return {};
    case VT_NULL:
      return rt::Variant::Null();
    case VT_I2:
      return rt::Variant(byref ? *v.piVal : v.iVal);
    case VT_I4:
      return rt::Variant(byref ? *v.plVal : v.lVal);
    case VT_R4:
      return rt::Variant(byref ? *v.pfltVal : v.fltVal);
    case VT_R8:
      return rt::Variant(byref ? *v.pdblVal : v.dblVal);
    case VT_BOOL:
      return rt::Variant::FromBoolean(byref ? *v.pboolVal : v.boolVal);
    case VT_UI1:
      return rt::Variant(byref ? *v.pbVal : v.bVal);
    case VT_ERROR:
      return rt::Variant::ErrorValue(byref ? *v.pscode : v.scode);
    case VT_BSTR:
      return rt::Variant(ToUtf8(byref ? *v.pbstrVal : v.bstrVal));
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return rt::Variant(Unwrap(byref ? *v.ppunkVal : v.punkVal));
    case VT_I1:
      // Read as signed and widened, so the byte 0xFF arrives as -1 and not as 255.
      return rt::Variant(static_cast<int16_t>(*static_cast<const int8_t*>(byref ? v.byref : &v.bVal)));
    case VT_UI2:
      // Widened to a Long because a 16-bit Integer is signed: 65535 would not fit.
      return rt::Variant(static_cast<int32_t>(*static_cast<const uint16_t*>(byref ? v.byref : &v.iVal)));
    case VT_INT:
      return rt::Variant(byref ? *v.plVal : v.lVal);
    case VT_UI4:
    case VT_UINT: {
      const uint32_t u = *static_cast<const uint32_t*>(byref ? v.byref : &v.lVal);
      // Values above 2147483647 do not fit a Long, so 3000000000 becomes a Double, which holds any
      // 32-bit integer exactly.
      return u <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? rt::Variant(static_cast<int32_t>(u))
                                                                           : rt::Variant(static_cast<double>(u));
    }
    case VT_ARRAY | VT_VARIANT: {
      const SAFEARRAY* psa = byref ? *v.pparray : v.parray;
      if (!psa) return rt::Variant::MakeArray(0, {});
      // The loop below reads one bound and steps by sizeof(VARIANT), so another shape or element
      // size would make it read wrong memory.
      if (psa->cDims != 1 || psa->cbElements != sizeof(VARIANT)) throw DispFault{DISP_E_TYPEMISMATCH};
      if (psa->rgsabound[0].cElements && !psa->pvData) throw DispFault{E_POINTER};
      std::vector<rt::Variant> items;
      items.reserve(psa->rgsabound[0].cElements);
      for (uint32_t i = 0; i < psa->rgsabound[0].cElements; ++i)
        items.push_back(FromVariant(static_cast<const VARIANT*>(psa->pvData)[i]));
      return rt::Variant::MakeArray(psa->rgsabound[0].lLbound, std::move(items));
    }
    case VT_RECORD:
      return Hold(v);
    default:
      // Arrays with other element types have no counterpart in rt::Variant and are held as a copy;
      // what remains is an unknown type.
      if (v.vt & VT_ARRAY) return Hold(v);
      throw DispFault{DISP_E_BADVARTYPE};
  }
}

// Initialises the output without clearing it, so an old value still in there would leak.
void ToVariant(const rt::Variant& value, VARIANT* out) {
  VariantInit(out);
  switch (value.Type()) {
    case rt::VarType::Empty:
      break;
    case rt::VarType::Null:
      out->vt = VT_NULL;
      break;
    case rt::VarType::Integer:
      out->vt = VT_I2;
      out->iVal = value.RawInteger();
      break;
    case rt::VarType::Long:
      out->vt = VT_I4;
      out->lVal = value.RawLong();
      break;
    case rt::VarType::Single:
      out->vt = VT_R4;
      out->fltVal = value.RawSingle();
      break;
    case rt::VarType::Double:
      out->vt = VT_R8;
      out->dblVal = value.RawDouble();
      break;
    case rt::VarType::Boolean:
      out->vt = VT_BOOL;
      out->boolVal = value.RawInteger();
      break;
    case rt::VarType::Byte:
      out->vt = VT_UI1;
      out->bVal = value.RawByte();
      break;
    case rt::VarType::Error:
      out->vt = VT_ERROR;
      out->scode = value.RawLong();
      break;
    case rt::VarType::String:
      // The string is allocated before the type is set: if ToBstr throws, the output is still an
      // empty variant and not a string with no valid pointer.
      out->bstrVal = ToBstr(value.RawString());
      out->vt = VT_BSTR;
      break;
    case rt::VarType::Object:
      // A held record or typed array leaves as a fresh copy of the host's own value; without this
      // test the host would get a wrapped object instead.
      if (const auto* held = dynamic_cast<const HeldValue*>(value.RawObject().get())) {
        const HRESULT hr = VariantCopy(out, &held->value);
        if (hr != S_OK) throw DispFault{hr};
        break;
      }
      out->pdispVal = Wrap(value.RawObject());
      out->vt = VT_DISPATCH;
      break;
    case rt::VarType::Array: {
      const rt::VariantArray& a = value.ToArray();
      SAFEARRAY* psa = NewVector(VT_VARIANT, a.lbound, static_cast<uint32_t>(a.items.size()), sizeof(VARIANT), nullptr);
      // The array is attached before it is filled. Its elements start zeroed, which is VT_EMPTY,
      // so if a later element throws, VariantClear on the output can still release the ones
      // already written.
      out->vt = VT_ARRAY | VT_VARIANT;
      out->parray = psa;
      for (size_t i = 0; i < a.items.size(); ++i) ToVariant(a.items[i], static_cast<VARIANT*>(psa->pvData) + i);
      break;
    }
    default:
      throw DispFault{DISP_E_BADVARTYPE};
  }
}

SAFEARRAY* NewVector(VARTYPE vt, int32_t lbound, uint32_t count, uint32_t size, IRecordInfo* info) {
  // The check by division keeps count * size within 32 bits without computing an overflowing
  // product: for 16-byte elements the largest count is 268435455.
  if (size == 0 || count > std::numeric_limits<uint32_t>::max() / size) throw std::bad_alloc();
  void* block = std::calloc(1, sizeof(ArrayPrefix) + sizeof(SAFEARRAY));
  if (!block) throw std::bad_alloc();
  auto* prefix = static_cast<ArrayPrefix*>(block);
  // Descriptor and prefix share one block, and callers only see the address behind the prefix.
  auto* psa = reinterpret_cast<SAFEARRAY*>(prefix + 1);
  prefix->mark = kArrayMark;
  psa->cDims = 1;
  psa->cbElements = size;
  psa->rgsabound[0].cElements = count;
  psa->rgsabound[0].lLbound = lbound;
  switch (vt) {
    case VT_BSTR: psa->fFeatures = FADF_BSTR; break;
    case VT_VARIANT: psa->fFeatures = FADF_VARIANT; break;
    case VT_DISPATCH: psa->fFeatures = FADF_DISPATCH; break;
    case VT_UNKNOWN: psa->fFeatures = FADF_UNKNOWN; break;
    case VT_RECORD:
      psa->fFeatures = FADF_RECORD;
      prefix->info = info;
      // The array keeps its own reference to the record description, which SafeArrayDestroy gives
      // back.
      if (info) info->lpVtbl->AddRef(info);
      break;
    default: break;
  }
  prefix->vt = vt;
  // An empty array still gets room for one element, so a null pointer here always means failure.
  // The zero fill matters as well, since clearing looks at elements nobody has written yet.
  psa->pvData = std::calloc(count ? count : 1, size);
  if (!psa->pvData) {
    SafeArrayDestroy(psa);
    throw std::bad_alloc();
  }
  return psa;
}

// The feature flags tell apart records, strings, variants and interface pointers; numeric types
// set no flag, so their type is read from the prefix that NewVector filled.
VARTYPE ArrayElementType(const SAFEARRAY* psa) {
  if (psa->fFeatures & FADF_RECORD) return VT_RECORD;
  if (psa->fFeatures & FADF_BSTR) return VT_BSTR;
  if (psa->fFeatures & FADF_VARIANT) return VT_VARIANT;
  if (psa->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
  if (psa->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
  const ArrayPrefix* prefix = PrefixOf(psa);
  return prefix->mark == kArrayMark ? static_cast<VARTYPE>(prefix->vt) : static_cast<VARTYPE>(VT_EMPTY);
}

// The pointer is lent, not counted: a caller that keeps it beyond the array's life must add its
// own reference.
IRecordInfo* ArrayRecordInfo(const SAFEARRAY* psa) {
  return (psa->fFeatures & FADF_RECORD) ? PrefixOf(psa)->info : nullptr;
}

void ObjectCreated() { ++liveObjects; }
void ObjectDestroyed() { --liveObjects; }
// An unlock at a count of zero is ignored, so a surplus unlock does not cancel a later lock.
void Lock(bool on) {
  if (on)
    ++serverLocks;
  else if (serverLocks > 0)
    --serverLocks;
}
bool CanUnload() { return liveObjects == 0 && serverLocks == 0; }

}  // namespace korva::com

using namespace korva::com;

extern "C" {

// These are the standard COM identifiers, which hosts compare as whole values, so no digit may
// change.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IRecordInfo = {0x0000002F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The block holds a 32-bit byte count, the text and a terminator, and the result points behind the
// count. Three characters take 4 + 8 = 12 bytes with a count of 6, the terminator left out. Null
// text gives a zeroed buffer of the asked length.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  if (length > (std::numeric_limits<uint32_t>::max() - 8) / 2) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * 2));
  if (!block) return nullptr;
  const uint32_t bytes = length * 2;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* s = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
  if (text)
    std::memcpy(s, text, bytes);
  else
    std::memset(s, 0, bytes);
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  uint32_t n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / 2;
}

void VariantInit(VARIANTARG* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
}

// Releases only what the variant owns. A by-reference variant points at someone else's storage, so
// it is just reset.
HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->lpVtbl->Release(v->punkVal);
        break;
      case VT_RECORD:
        if (v->brecVal.pRecInfo) {
          // The record goes first, since destroying it needs the description that the next line
          // may release for the last time.
          v->brecVal.pRecInfo->lpVtbl->RecordDestroy(v->brecVal.pRecInfo, v->brecVal.pvRecord);
          v->brecVal.pRecInfo->lpVtbl->Release(v->brecVal.pRecInfo);
        }
        break;
      default:
        if (v->vt & VT_ARRAY) SafeArrayDestroy(v->parray);
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

// The destination must be initialised, as its old value is released. Copies by value are built in
// a temporary first, so a failure leaves the destination as it was.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  try {
    if (src->vt & VT_BYREF) {
      VariantClear(dest);
      *dest = *src;
      return S_OK;
    }
    VARIANT tmp;
    if (src->vt == VT_RECORD) {
      VariantInit(&tmp);
      IRecordInfo* info = src->brecVal.pRecInfo;
      if (!info) return E_INVALIDARG;
      void* copy = nullptr;
      const HRESULT hr = info->lpVtbl->RecordCreateCopy(info, src->brecVal.pvRecord, &copy);
      if (hr != S_OK) return hr;
      // The copy needs its own reference, because VariantClear releases the description once for
      // each record variant.
      info->lpVtbl->AddRef(info);
      tmp.vt = VT_RECORD;
      tmp.brecVal.pvRecord = copy;
      tmp.brecVal.pRecInfo = info;
    } else if ((src->vt & VT_ARRAY) && src->vt != (VT_ARRAY | VT_VARIANT)) {
      const SAFEARRAY* psa = src->parray;
      VariantInit(&tmp);
      tmp.vt = src->vt;
      if (psa) {
        // The elements are copied byte by byte below, which would leave two arrays owning the same
        // strings or interface pointers, so such arrays are refused.
        if (psa->cDims != 1 || (psa->fFeatures & (FADF_BSTR | FADF_DISPATCH | FADF_UNKNOWN))) return E_NOTIMPL;
        SAFEARRAY* c = NewVector(ArrayElementType(psa), psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements,
                                 psa->cbElements, ArrayRecordInfo(psa));
        if (psa->pvData)
          std::memcpy(c->pvData, psa->pvData, static_cast<size_t>(psa->cbElements) * psa->rgsabound[0].cElements);
        tmp.parray = c;
      }
    } else {
      // Other values take the round trip through rt::Variant, which copies strings and nested
      // arrays but may change the type: a VT_UI2 comes back as VT_I4. Records and typed arrays
      // must be handled above, because FromVariant holds them by calling this function again.
      ToVariant(FromVariant(*src), &tmp);
    }
    VariantClear(dest);
    *dest = tmp;
    return S_OK;
  } catch (const DispFault& f) {
    return f.hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const korva::rt::Error&) {
    return DISP_E_TYPEMISMATCH;
  }
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  ArrayPrefix* prefix = PrefixOf(psa);
  if (prefix->mark != kArrayMark) return E_INVALIDARG;  // not made by this run time
  // A lock means someone is using the element memory, so nothing is released.
  if (psa->cLocks) return static_cast<HRESULT>(0x8002000Du);  // DISP_E_ARRAYISLOCKED
  ClearArrayElements(psa);
  if ((psa->fFeatures & FADF_RECORD) && prefix->info) prefix->info->lpVtbl->Release(prefix->info);
  std::free(psa->pvData);
  // This frees the descriptor too, as both lie in one block; psa must not be touched after it.
  std::free(prefix);
  return S_OK;
}

SAFEARRAY* SafeArrayCreateVectorEx(VARTYPE vt, int32_t lbound, uint32_t count, void* pvExtra) {
  uint32_t size = 0;
  IRecordInfo* info = nullptr;
  switch (vt) {
    case VT_I2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_R4: case VT_ERROR: size = 4; break;
    case VT_R8: size = 8; break;
    case VT_UI1: size = 1; break;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: size = sizeof(void*); break;
    case VT_VARIANT: size = sizeof(VARIANT); break;
    case VT_RECORD:
      info = static_cast<IRecordInfo*>(pvExtra);
      // The description supplies the element size; a zero size is refused, as NewVector could not
      // divide by it.
      if (!info || info->lpVtbl->GetSize(info, &size) != S_OK || size == 0) return nullptr;
      break;
    default: return nullptr;
  }
  try {
    return NewVector(vt, lbound, count, size, info);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lbound, uint32_t count) {
  // Records need a description for their size, which this call has no way to pass.
  return vt == VT_RECORD ? nullptr : SafeArrayCreateVectorEx(vt, lbound, count, nullptr);
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, uint32_t dim, int32_t* lbound) {
  if (!psa || !lbound) return E_INVALIDARG;
  if (dim != 1 || psa->cDims != 1) return DISP_E_BADINDEX;
  *lbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, uint32_t dim, int32_t* ubound) {
  if (!psa || !ubound) return E_INVALIDARG;
  if (dim != 1 || psa->cDims != 1) return DISP_E_BADINDEX;
  *ubound = static_cast<int32_t>(static_cast<int64_t>(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
  return S_OK;
}

}  // extern "C"
