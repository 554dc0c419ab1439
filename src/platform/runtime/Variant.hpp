#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::rt {

// Variant type codes, as the automation run time numbers them. (GCC 12's -Wshadow takes the
// scoped enumerators Boolean and Variant for the types of the same names.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
/// The type of a Variant, numbered as VarType of the run time (an array is Array).
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Byte = 17,
  Array = 0x2000,
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class Variant;
/// One-dimensional array held by a variant (element type Variant).
struct VariantArray {
  /// The lower bound.
  int32_t lbound = 0;
  /// The elements from lbound on.
  std::vector<Variant> items;
};

/// The automation Variant: Empty, Null, the scalar types, String, Object, Error (the missing
/// argument) and arrays. Conversions follow the automation rules: Empty is 0, numeric text is
/// accepted, other text raises 13, Null raises 94, out of range raises 6.
class Variant {
 public:
  /// Empty.
  Variant() noexcept = default;
  /// A C++ bool is the automation Boolean (True = -1), not the number 1.
  Variant(bool b) noexcept : type_(VarType::Boolean) { u_.i = b ? True : False; }
  /// Integer, Long, Single, Double and Byte.
  ///@{
  Variant(int16_t v) noexcept : type_(VarType::Integer) { u_.i = v; }
  Variant(int32_t v) noexcept : type_(VarType::Long) { u_.l = v; }
  Variant(float v) noexcept : type_(VarType::Single) { u_.f = v; }
  Variant(double v) noexcept : type_(VarType::Double) { u_.d = v; }
  Variant(uint8_t v) noexcept : type_(VarType::Byte) { u_.b = v; }
  ///@}
  /// String (a null pointer is empty text).
  ///@{
  Variant(const char* s) : type_(VarType::String), s_(s ? s : "") {}
  Variant(std::string s) noexcept : type_(VarType::String), s_(std::move(s)) {}
  ///@}
  /// Object; a null reference is Nothing.
  ///@{
  Variant(Ref<Object> o) noexcept : type_(VarType::Object), o_(std::move(o)) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>>>
  Variant(const Ref<T>& o) noexcept : type_(VarType::Object), o_(o) {}
  Variant(std::nullptr_t) noexcept : type_(VarType::Object) {}  // Nothing
  ///@}

  /// A Boolean (True = -1) from a C++ bool, and from an automation Boolean.
  ///@{
  static Variant Bool(bool b) noexcept {
    Variant v;
    v.type_ = VarType::Boolean;
    v.u_.i = b ? True : False;
    return v;
  }
  static Variant FromBoolean(Boolean b) noexcept {
    Variant v;
    v.type_ = VarType::Boolean;
    v.u_.i = b;
    return v;
  }
  ///@}
  /// Null.
  static Variant Null() noexcept {
    Variant v;
    v.type_ = VarType::Null;
    return v;
  }
  /// The missing optional argument (an Error variant holding DISP_E_PARAMNOTFOUND).
  static Variant Missing() noexcept {
    Variant v;
    v.type_ = VarType::Error;
    v.u_.l = static_cast<int32_t>(0x80020004u);
    return v;
  }
  /// An Error variant holding code.
  static Variant ErrorValue(int32_t code) noexcept {
    Variant v;
    v.type_ = VarType::Error;
    v.u_.l = code;
    return v;
  }
  /// An array of the given elements from lbound on.
  static Variant MakeArray(int32_t lbound, std::vector<Variant> items);

  /// The variant's type code (VarType).
  VarType Type() const noexcept { return type_; }
  /// Type tests: Empty, Null, the missing argument, Object, array and String.
  ///@{
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsMissing() const noexcept { return type_ == VarType::Error && u_.l == static_cast<int32_t>(0x80020004u); }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsArray() const noexcept { return type_ == VarType::Array; }
  bool IsString() const noexcept { return type_ == VarType::String; }
  ///@}
  /// A number (or a Boolean, Byte, Empty); not text.
  bool IsNumericType() const noexcept;
  /// IsNumeric of the run time: numbers, and text that parses as a number.
  bool IsNumeric() const;

  /// Conversions with the automation rules: Empty is 0 (empty text), numeric text is
  /// accepted, other text raises 13, Null raises 94, a value out of the type's range raises 6;
  /// integer conversions round halves to even. An Object or an array raises 13.
  ///@{
  int16_t ToInteger() const;
  int32_t ToLong() const;
  uint8_t ToByte() const;
  float ToSingle() const;
  double ToDouble() const;
  Boolean ToBoolean() const;
  std::string ToString() const;
  ///@}
  /// The object held (Nothing stays Nothing); any other type raises 424.
  Ref<Object> ToObject() const;
  /// ToObject as a T: Nothing when the object is of another class.
  template <class T>
  Ref<T> ToObjectOf() const {
    return Cast<T>(ToObject());
  }
  /// The elements of an array; any other type raises 13.
  const VariantArray& ToArray() const;
  /// Writable access; a copied variant gets its own array first (arrays are values).
  VariantArray& ToArray();

  /// Raw access for code that has checked Type().
  ///@{
  int16_t RawInteger() const noexcept { return u_.i; }
  int32_t RawLong() const noexcept { return u_.l; }
  float RawSingle() const noexcept { return u_.f; }
  double RawDouble() const noexcept { return u_.d; }
  uint8_t RawByte() const noexcept { return u_.b; }
  const std::string& RawString() const noexcept { return s_; }
  const Ref<Object>& RawObject() const noexcept { return o_; }
  ///@}

 private:
  VarType type_ = VarType::Empty;
  union {
    int16_t i;
    int32_t l;
    float f;
    double d;
    uint8_t b;
  } u_{};
  std::string s_;
  Ref<Object> o_;
  std::shared_ptr<VariantArray> a_;
};

/// Conversion functions of the run time, raising as the Variant's conversions; IsMissing is
/// true for the missing optional argument.
///@{
inline int16_t CInt(const Variant& v) { return v.ToInteger(); }
inline int32_t CLng(const Variant& v) { return v.ToLong(); }
inline uint8_t CByte(const Variant& v) { return v.ToByte(); }
inline float CSng(const Variant& v) { return v.ToSingle(); }
inline double CDbl(const Variant& v) { return v.ToDouble(); }
inline Boolean CBool(const Variant& v) { return v.ToBoolean(); }
inline std::string CStr(const Variant& v) { return v.ToString(); }
inline bool IsMissing(const Variant& v) { return v.IsMissing(); }
///@}

/// Parses text as the run time does for numbers (leading/trailing blanks, sign, decimals,
/// exponent, &H hexadecimal; '.' whatever the locale). Returns false when the text is no
/// number; a number beyond the Double range gives an infinity (the conversions raise 6).
bool ParseNumber(const std::string& text, double& out);

/// Variant arithmetic keeps the precision the operand types give (see Variant.cpp).
///@{
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
///@}
/// Comparison of the run time; Null compares false (returns Null in the language).
/// Returns -1, 0, 1, or raises 13 for incomparable operands; sets isNull for Null operands.
int Compare(const Variant& a, const Variant& b, bool& isNull);

}  // namespace korva::rt
#pragma GCC visibility pop
