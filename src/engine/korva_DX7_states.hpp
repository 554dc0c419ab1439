#pragma once
#include <cstdint>

#include "platform/dx/D3DConstants.hpp"

// Short names for the device state values that the engine's presets, fog and screen effects
// write; the numbers are the platform's own.
namespace korva::engine_states {

/// Texture operations.
inline constexpr int32_t TOP_DISABLE = dx::D3DTOP_DISABLE;
inline constexpr int32_t TOP_SELECTARG1 = dx::D3DTOP_SELECTARG1;
inline constexpr int32_t TOP_SELECTARG2 = dx::D3DTOP_SELECTARG2;
inline constexpr int32_t TOP_MODULATE = dx::D3DTOP_MODULATE;
inline constexpr int32_t TOP_MODULATE2X = dx::D3DTOP_MODULATE2X;
inline constexpr int32_t TOP_MODULATE4X = dx::D3DTOP_MODULATE4X;
inline constexpr int32_t TOP_ADD = dx::D3DTOP_ADD;
inline constexpr int32_t TOP_ADDSIGNED = dx::D3DTOP_ADDSIGNED;

/// Texture arguments.
inline constexpr int32_t TA_DIFFUSE = dx::D3DTA_DIFFUSE;
inline constexpr int32_t TA_CURRENT = dx::D3DTA_CURRENT;
inline constexpr int32_t TA_TEXTURE = dx::D3DTA_TEXTURE;

/// Blend factors.
inline constexpr int32_t BLEND_ONE = dx::D3DBLEND_ONE;
inline constexpr int32_t BLEND_SRCCOLOR = dx::D3DBLEND_SRCCOLOR;
inline constexpr int32_t BLEND_INVSRCCOLOR = dx::D3DBLEND_INVSRCCOLOR;
inline constexpr int32_t BLEND_SRCALPHA = dx::D3DBLEND_SRCALPHA;
inline constexpr int32_t BLEND_INVSRCALPHA = dx::D3DBLEND_INVSRCALPHA;

inline constexpr int32_t CMP_GREATEREQUAL = dx::D3DCMP_GREATEREQUAL;

/// Magnification and minification filters.
inline constexpr int32_t TFG_LINEAR = dx::D3DTFG_LINEAR;
inline constexpr int32_t TFN_LINEAR = dx::D3DTFN_LINEAR;

/// Fog modes.
inline constexpr int32_t FOG_NONE = dx::D3DFOG_NONE;
inline constexpr int32_t FOG_EXP = dx::D3DFOG_EXP;
inline constexpr int32_t FOG_EXP2 = dx::D3DFOG_EXP2;
inline constexpr int32_t FOG_LINEAR = dx::D3DFOG_LINEAR;

/// One render state or texture-stage state and the value it is given.
struct StateValue {
  /// The render or stage state number.
  int32_t state;
  /// The value set.
  int32_t value;
};

/// The stage defaults of set-up and the presets, in the order they are written: texture
/// modulated by the diffuse colour, alpha from the texture, linear filters.
inline constexpr StateValue kStageDefaults[] = {
    {dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE}, {dx::D3DTSS_COLOROP, TOP_MODULATE},
    {dx::D3DTSS_ALPHAOP, TOP_SELECTARG1}, {dx::D3DTSS_ALPHAARG1, TA_TEXTURE}, {dx::D3DTSS_MINFILTER, TFN_LINEAR},
    {dx::D3DTSS_MAGFILTER, TFG_LINEAR},
};

}  // namespace korva::engine_states
