#pragma once
#include <cstdint>

namespace korva::dx {

// Constants of Direct3D 7 immediate mode that callers pass as numbers.

// Transform states.
inline constexpr int32_t D3DTRANSFORMSTATE_WORLD = 1;
inline constexpr int32_t D3DTRANSFORMSTATE_VIEW = 2;
inline constexpr int32_t D3DTRANSFORMSTATE_PROJECTION = 3;

// Render states.
inline constexpr int32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
inline constexpr int32_t D3DRENDERSTATE_ZENABLE = 7;
inline constexpr int32_t D3DRENDERSTATE_FILLMODE = 8;
inline constexpr int32_t D3DRENDERSTATE_SHADEMODE = 9;
inline constexpr int32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
inline constexpr int32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
inline constexpr int32_t D3DRENDERSTATE_LASTPIXEL = 16;
inline constexpr int32_t D3DRENDERSTATE_SRCBLEND = 19;
inline constexpr int32_t D3DRENDERSTATE_DESTBLEND = 20;
inline constexpr int32_t D3DRENDERSTATE_CULLMODE = 22;
inline constexpr int32_t D3DRENDERSTATE_ZFUNC = 23;
inline constexpr int32_t D3DRENDERSTATE_ALPHAREF = 24;
inline constexpr int32_t D3DRENDERSTATE_ALPHAFUNC = 25;
inline constexpr int32_t D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr int32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr int32_t D3DRENDERSTATE_FOGENABLE = 28;
inline constexpr int32_t D3DRENDERSTATE_SPECULARENABLE = 29;
inline constexpr int32_t D3DRENDERSTATE_FOGCOLOR = 34;
inline constexpr int32_t D3DRENDERSTATE_FOGTABLEMODE = 35;
inline constexpr int32_t D3DRENDERSTATE_FOGSTART = 36;
inline constexpr int32_t D3DRENDERSTATE_FOGEND = 37;
inline constexpr int32_t D3DRENDERSTATE_FOGDENSITY = 38;
inline constexpr int32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
inline constexpr int32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;
inline constexpr int32_t D3DRENDERSTATE_CLIPPING = 136;
inline constexpr int32_t D3DRENDERSTATE_LIGHTING = 137;
inline constexpr int32_t D3DRENDERSTATE_AMBIENT = 139;
inline constexpr int32_t D3DRENDERSTATE_FOGVERTEXMODE = 140;
inline constexpr int32_t D3DRENDERSTATE_COLORVERTEX = 141;
inline constexpr int32_t D3DRENDERSTATE_LOCALVIEWER = 142;
inline constexpr int32_t D3DRENDERSTATE_NORMALIZENORMALS = 143;

// Texture-stage states.
inline constexpr int32_t D3DTSS_COLOROP = 1;
inline constexpr int32_t D3DTSS_COLORARG1 = 2;
inline constexpr int32_t D3DTSS_COLORARG2 = 3;
inline constexpr int32_t D3DTSS_ALPHAOP = 4;
inline constexpr int32_t D3DTSS_ALPHAARG1 = 5;
inline constexpr int32_t D3DTSS_ALPHAARG2 = 6;
inline constexpr int32_t D3DTSS_BUMPENVMAT00 = 7;
inline constexpr int32_t D3DTSS_BUMPENVMAT01 = 8;
inline constexpr int32_t D3DTSS_BUMPENVMAT10 = 9;
inline constexpr int32_t D3DTSS_BUMPENVMAT11 = 10;
inline constexpr int32_t D3DTSS_TEXCOORDINDEX = 11;
inline constexpr int32_t D3DTSS_ADDRESS = 12;
inline constexpr int32_t D3DTSS_ADDRESSU = 13;
inline constexpr int32_t D3DTSS_ADDRESSV = 14;
inline constexpr int32_t D3DTSS_BORDERCOLOR = 15;
inline constexpr int32_t D3DTSS_MAGFILTER = 16;
inline constexpr int32_t D3DTSS_MINFILTER = 17;
inline constexpr int32_t D3DTSS_MIPFILTER = 18;

// Clear flags.
inline constexpr int32_t D3DCLEAR_TARGET = 1;
inline constexpr int32_t D3DCLEAR_ZBUFFER = 2;
inline constexpr int32_t D3DCLEAR_STENCIL = 4;

// Primitive types.
inline constexpr int32_t D3DPT_POINTLIST = 1;
inline constexpr int32_t D3DPT_LINELIST = 2;
inline constexpr int32_t D3DPT_LINESTRIP = 3;
inline constexpr int32_t D3DPT_TRIANGLELIST = 4;
inline constexpr int32_t D3DPT_TRIANGLESTRIP = 5;
inline constexpr int32_t D3DPT_TRIANGLEFAN = 6;

// Vertex formats.
inline constexpr int32_t D3DFVF_XYZ = 0x2;
inline constexpr int32_t D3DFVF_XYZRHW = 0x4;
inline constexpr int32_t D3DFVF_NORMAL = 0x10;
inline constexpr int32_t D3DFVF_RESERVED1 = 0x20;
inline constexpr int32_t D3DFVF_DIFFUSE = 0x40;
inline constexpr int32_t D3DFVF_SPECULAR = 0x80;
inline constexpr int32_t D3DFVF_TEX1 = 0x100;
inline constexpr int32_t D3DFVF_VERTEX = 0x112;
inline constexpr int32_t D3DFVF_LVERTEX = 0x1E2;
inline constexpr int32_t D3DFVF_TLVERTEX = 0x1C4;

// Draw flags.
inline constexpr int32_t D3DDP_WAIT = 1;

// Comparison capabilities (D3DPRIMCAPS::lZCmpCaps, lAlphaCmpCaps).
inline constexpr int32_t D3DPCMPCAPS_NEVER = 0x1;
inline constexpr int32_t D3DPCMPCAPS_LESS = 0x2;
inline constexpr int32_t D3DPCMPCAPS_EQUAL = 0x4;
inline constexpr int32_t D3DPCMPCAPS_LESSEQUAL = 0x8;
inline constexpr int32_t D3DPCMPCAPS_GREATER = 0x10;
inline constexpr int32_t D3DPCMPCAPS_NOTEQUAL = 0x20;
inline constexpr int32_t D3DPCMPCAPS_GREATEREQUAL = 0x40;
inline constexpr int32_t D3DPCMPCAPS_ALWAYS = 0x80;

// Blend capabilities (D3DPRIMCAPS::lSrcBlendCaps, lDestBlendCaps).
inline constexpr int32_t D3DPBLENDCAPS_ZERO = 0x1;
inline constexpr int32_t D3DPBLENDCAPS_ONE = 0x2;
inline constexpr int32_t D3DPBLENDCAPS_SRCCOLOR = 0x4;
inline constexpr int32_t D3DPBLENDCAPS_INVSRCCOLOR = 0x8;
inline constexpr int32_t D3DPBLENDCAPS_SRCALPHA = 0x10;
inline constexpr int32_t D3DPBLENDCAPS_INVSRCALPHA = 0x20;
inline constexpr int32_t D3DPBLENDCAPS_DESTALPHA = 0x40;
inline constexpr int32_t D3DPBLENDCAPS_INVDESTALPHA = 0x80;
inline constexpr int32_t D3DPBLENDCAPS_DESTCOLOR = 0x100;
inline constexpr int32_t D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
inline constexpr int32_t D3DPBLENDCAPS_SRCALPHASAT = 0x400;

// Texture operation capabilities (D3DDEVICEDESC7::lTextureOpCaps).
inline constexpr int32_t D3DTEXOPCAPS_DISABLE = 0x1;
inline constexpr int32_t D3DTEXOPCAPS_SELECTARG1 = 0x2;
inline constexpr int32_t D3DTEXOPCAPS_SELECTARG2 = 0x4;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE = 0x8;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE2X = 0x10;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE4X = 0x20;
inline constexpr int32_t D3DTEXOPCAPS_ADD = 0x40;
inline constexpr int32_t D3DTEXOPCAPS_ADDSIGNED = 0x80;

// Apply flags of the 3D sound listener.
inline constexpr int32_t DS3D_IMMEDIATE = 0;
inline constexpr int32_t DS3D_DEFERRED = 1;

}  // namespace korva::dx
