/*
 * Builds the retained-mode failure codes at compile time through MakeDDHResult, so the file reader
 * and the scene builder can raise them as plain int32_t values.
 */
#pragma once
#include "platform/dx/DXErrors.hpp"

namespace korva::dx {

/// Result codes of the retained-mode objects.
///@{
inline constexpr int32_t D3DRMERR_BADOBJECT = MakeDDHResult(781);
inline constexpr int32_t D3DRMERR_BADVALUE = MakeDDHResult(782);
inline constexpr int32_t D3DRMERR_NOTFOUND = MakeDDHResult(785);
inline constexpr int32_t D3DRMERR_FILENOTFOUND = MakeDDHResult(787);
inline constexpr int32_t D3DRMERR_BADFILE = MakeDDHResult(788);
///@}

}  // namespace korva::dx
