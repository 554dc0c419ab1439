#pragma once
#include <cstdint>

#include "platform/dx/D3DConstants.hpp"

// Values of the device states that the engine's presets, fog and screen effects write.
namespace korva::engine_states {

// Texture operations.
inline constexpr int32_t TOP_DISABLE = 1;
inline constexpr int32_t TOP_SELECTARG1 = 2;
inline constexpr int32_t TOP_SELECTARG2 = 3;
inline constexpr int32_t TOP_MODULATE = 4;
inline constexpr int32_t TOP_MODULATE2X = 5;
inline constexpr int32_t TOP_MODULATE4X = 6;
inline constexpr int32_t TOP_ADD = 7;
inline constexpr int32_t TOP_ADDSIGNED = 8;

// Texture arguments.
inline constexpr int32_t TA_DIFFUSE = 0;
inline constexpr int32_t TA_CURRENT = 1;
inline constexpr int32_t TA_TEXTURE = 2;

// Blend factors.
inline constexpr int32_t BLEND_ONE = 2;
inline constexpr int32_t BLEND_SRCCOLOR = 3;
inline constexpr int32_t BLEND_INVSRCCOLOR = 4;
inline constexpr int32_t BLEND_SRCALPHA = 5;
inline constexpr int32_t BLEND_INVSRCALPHA = 6;

inline constexpr int32_t CMP_GREATEREQUAL = 7;

// Magnification and minification filters.
inline constexpr int32_t TFG_LINEAR = 2;
inline constexpr int32_t TFN_LINEAR = 2;

// Fog modes.
inline constexpr int32_t FOG_NONE = 0;
inline constexpr int32_t FOG_EXP = 1;
inline constexpr int32_t FOG_EXP2 = 2;
inline constexpr int32_t FOG_LINEAR = 3;

// One render state or texture-stage state and the value it is given.
struct StateValue {
  int32_t state;
  int32_t value;
};

// The stage defaults of set-up and the presets, in the order they are written: texture
// modulated by the diffuse colour, alpha from the texture, linear filters.
inline constexpr StateValue kStageDefaults[] = {
    {dx::D3DTSS_COLORARG1, TA_TEXTURE}, {dx::D3DTSS_COLORARG2, TA_DIFFUSE}, {dx::D3DTSS_COLOROP, TOP_MODULATE},
    {dx::D3DTSS_ALPHAOP, TOP_SELECTARG1}, {dx::D3DTSS_ALPHAARG1, TA_TEXTURE}, {dx::D3DTSS_MINFILTER, TFN_LINEAR},
    {dx::D3DTSS_MAGFILTER, TFG_LINEAR},
};

}  // namespace korva::engine_states
