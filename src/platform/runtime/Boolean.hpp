#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::rt {

/// Automation Boolean: 16 bits, True is -1.
///@{
using Boolean = int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;
///@}

/// True or False from a C++ bool.
inline constexpr Boolean ToBoolean(bool b) { return b ? True : False; }
/// "Tested for True": only -1 counts.
inline constexpr bool IsTrue(Boolean b) { return b == True; }

}  // namespace korva::rt
#pragma GCC visibility pop
