#pragma once
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)
namespace korva::rt {

/// Number to text as the run time writes it ('.' as the decimal separator).
/// Plain decimals from 1E-04 up to the digit count, exponent form outside ("1.5E+08", "1E-05").
std::string SingleText(float v);   ///< At most 7 significant digits, no trailing zeros
std::string DoubleText(double v);  ///< At most 15 significant digits
std::string LongText(int64_t v);   ///< Plain decimal: "640"
/// Str(): a leading space for non-negative numbers, no leading zero before the point (" .5").
///@{
std::string Str(double v);
std::string Str(int32_t v);
std::string StrSingle(float v);
///@}
/// A Single keeps its own 7-digit text (" .1", not the Double text of the same bits).
inline std::string Str(float v) { return StrSingle(v); }
/// Hex(): upper case, no leading zeros; negative Longs as eight digits.
std::string Hex(int32_t v);
std::string Hex16(int16_t v);  ///< Hex of an Integer: negative ones as four digits
std::string BooleanText(int16_t b);  ///< "True" / "False"

/// String functions of the run time (1-based positions, case-sensitive): UCase, LCase, InStr
/// (0 when not found), Left, Right, Mid, Trim, Len, Chr.
///@{
std::string UCase(std::string s);
std::string LCase(std::string s);
int32_t InStr(const std::string& haystack, const std::string& needle, int32_t start = 1);
std::string Left(const std::string& s, int32_t n);
std::string Right(const std::string& s, int32_t n);
std::string Mid(const std::string& s, int32_t start, int32_t n = -1);
std::string Trim(const std::string& s);
inline int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }
std::string Chr(int32_t code);
///@}
/// Format(x, "00.00"): two integer digits at least, two decimals, halves away from zero.
std::string Format00_00(double v);

}  // namespace korva::rt
#pragma GCC visibility pop
