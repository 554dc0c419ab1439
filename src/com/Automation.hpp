#pragma once
// The automation run time as the component sees it: conversions between the binary VARIANT
// and the engine's rt::Variant, text between UTF-16 and UTF-8, and the failures of a dispatch
// call that are not the member's own errors.
#include <string>

#include "com/KorvaCom.h"
#include "platform/runtime/Variant.hpp"

namespace korva::com {

// A dispatch failure with its standard code (bad variant type, type mismatch, overflow...).
struct DispFault {
  HRESULT hr;
};

std::string ToUtf8(const OLECHAR* text, size_t length);
std::string ToUtf8(BSTR text);
BSTR ToBstr(const std::string& utf8);
// Case-folded name for lookups (automation names compare without case).
std::string FoldName(const std::string& utf8);

// The object behind one of our IDispatch pointers; Nothing for null; DispFault for a foreign one.
rt::Ref<rt::Object> Unwrap(IUnknown* p);
// A new IDispatch for the object (null for Nothing), holding one reference for the caller.
IDispatch* Wrap(const rt::Ref<rt::Object>& object);

// The value a VARIANT holds (through VT_BYREF), in the run time's terms.
rt::Variant FromVariant(const VARIANT& v);
// Writes the value into an uninitialised or cleared VARIANT.
void ToVariant(const rt::Variant& value, VARIANT* out);

// The VARIANT a by-reference VARIANT argument points at, or the argument itself.
inline const VARIANT& Deref(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT)) {
    if (!v.pvarVal) throw DispFault{E_POINTER};
    return *v.pvarVal;
  }
  return v;
}

inline bool IsMissingArg(const VARIANT& v) {
  const VARIANT& d = v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
  return d.vt == VT_ERROR && d.scode == DISP_E_PARAMNOTFOUND;
}

// A new one-dimensional SAFEARRAY of `count` elements of `size` bytes (records carry `info`).
SAFEARRAY* NewVector(VARTYPE vt, int32_t lbound, uint32_t count, uint32_t size, IRecordInfo* info);
VARTYPE ArrayElementType(const SAFEARRAY* psa);
IRecordInfo* ArrayRecordInfo(const SAFEARRAY* psa);

// Live objects and server locks, for DllCanUnloadNow.
void ObjectCreated();
void ObjectDestroyed();
void Lock(bool on);
bool CanUnload();

}  // namespace korva::com
