/*
 * Gives Direct3D 7's numeric codes, plus two DirectSound flags, names usable as plain int32_t
 * values; nothing here runs or holds state. A state code picks the setting, and a value from
 * another group fills it, as D3DCMP_LESSEQUAL does for D3DRENDERSTATE_ZFUNC. Groups reuse the same
 * small numbers: 2 is at once D3DTRANSFORMSTATE_VIEW, D3DRENDERSTATE_ANTIALIAS and D3DBLEND_ONE.
 * As they share one type, the compiler accepts a constant from the wrong group. The numbers are
 * fixed by the API, so gaps must stay and entries can't be renumbered.
 */
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::dx {

// Constants of Direct3D 7 immediate mode that callers pass as numbers.

/// Transform states.
///@{
inline constexpr int32_t D3DTRANSFORMSTATE_WORLD = 1;
inline constexpr int32_t D3DTRANSFORMSTATE_VIEW = 2;
inline constexpr int32_t D3DTRANSFORMSTATE_PROJECTION = 3;
///@}

/// Render states.
///@{
inline constexpr int32_t D3DRENDERSTATE_ANTIALIAS = 2;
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
// The test compares the pixel's alpha with D3DRENDERSTATE_ALPHAREF, pixel on the left: with
// D3DCMP_GREATER and a reference of 128, alpha 129 is drawn and 128 is dropped. It acts only while
// D3DRENDERSTATE_ALPHATESTENABLE is on.
inline constexpr int32_t D3DRENDERSTATE_ALPHAFUNC = 25;
inline constexpr int32_t D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr int32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr int32_t D3DRENDERSTATE_FOGENABLE = 28;
inline constexpr int32_t D3DRENDERSTATE_SPECULARENABLE = 29;
inline constexpr int32_t D3DRENDERSTATE_STIPPLEDALPHA = 33;
inline constexpr int32_t D3DRENDERSTATE_FOGCOLOR = 34;
inline constexpr int32_t D3DRENDERSTATE_FOGTABLEMODE = 35;
// Start, end and density are floats carried in a 32-bit state, so the bits must be those of the
// float: 0.5 is 0x3F000000. An integer 1 passed as raw bits would read as a number close to zero.
inline constexpr int32_t D3DRENDERSTATE_FOGSTART = 36;
inline constexpr int32_t D3DRENDERSTATE_FOGEND = 37;
inline constexpr int32_t D3DRENDERSTATE_FOGDENSITY = 38;
inline constexpr int32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
inline constexpr int32_t D3DRENDERSTATE_RANGEFOGENABLE = 48;
inline constexpr int32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;
// First of eight consecutive states, one per texture coordinate set: set n uses 128 + n, so set 7
// is 135, just below D3DRENDERSTATE_CLIPPING.
inline constexpr int32_t D3DRENDERSTATE_WRAP0 = 128;
inline constexpr int32_t D3DRENDERSTATE_CLIPPING = 136;
inline constexpr int32_t D3DRENDERSTATE_LIGHTING = 137;
inline constexpr int32_t D3DRENDERSTATE_EXTENTS = 138;
inline constexpr int32_t D3DRENDERSTATE_AMBIENT = 139;
inline constexpr int32_t D3DRENDERSTATE_FOGVERTEXMODE = 140;
inline constexpr int32_t D3DRENDERSTATE_COLORVERTEX = 141;
inline constexpr int32_t D3DRENDERSTATE_LOCALVIEWER = 142;
inline constexpr int32_t D3DRENDERSTATE_NORMALIZENORMALS = 143;
inline constexpr int32_t D3DRENDERSTATE_COLORKEYBLENDENABLE = 144;
// The four source states take a D3DMCS value and matter only with lighting and
// D3DRENDERSTATE_COLORVERTEX on; otherwise the lit colours come from the material.
inline constexpr int32_t D3DRENDERSTATE_DIFFUSEMATERIALSOURCE = 145;
inline constexpr int32_t D3DRENDERSTATE_SPECULARMATERIALSOURCE = 146;
inline constexpr int32_t D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147;
inline constexpr int32_t D3DRENDERSTATE_EMISSIVEMATERIALSOURCE = 148;
///@}

/// Texture-stage states.
///@{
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
// Sets both directions at once; the U and V states that follow set them separately, so a later
// write here replaces both.
inline constexpr int32_t D3DTSS_ADDRESS = 12;
inline constexpr int32_t D3DTSS_ADDRESSU = 13;
inline constexpr int32_t D3DTSS_ADDRESSV = 14;
inline constexpr int32_t D3DTSS_BORDERCOLOR = 15;
inline constexpr int32_t D3DTSS_MAGFILTER = 16;
inline constexpr int32_t D3DTSS_MINFILTER = 17;
inline constexpr int32_t D3DTSS_MIPFILTER = 18;
inline constexpr int32_t D3DTSS_MIPMAPLODBIAS = 19;
inline constexpr int32_t D3DTSS_MAXMIPLEVEL = 20;
inline constexpr int32_t D3DTSS_MAXANISOTROPY = 21;
inline constexpr int32_t D3DTSS_BUMPENVLSCALE = 22;
inline constexpr int32_t D3DTSS_BUMPENVLOFFSET = 23;
inline constexpr int32_t D3DTSS_TEXTURETRANSFORMFLAGS = 24;
///@}

/// Texture operations (D3DTSS_COLOROP, D3DTSS_ALPHAOP).
///@{
inline constexpr int32_t D3DTOP_DISABLE = 1;
inline constexpr int32_t D3DTOP_SELECTARG1 = 2;
inline constexpr int32_t D3DTOP_SELECTARG2 = 3;
inline constexpr int32_t D3DTOP_MODULATE = 4;
inline constexpr int32_t D3DTOP_MODULATE2X = 5;
inline constexpr int32_t D3DTOP_MODULATE4X = 6;
inline constexpr int32_t D3DTOP_ADD = 7;
// Subtracts 0.5 from the sum, so an argument of 0.5 changes nothing: 0.75 + 0.5 - 0.5 = 0.75. The
// 2X form doubles that result.
inline constexpr int32_t D3DTOP_ADDSIGNED = 8;
inline constexpr int32_t D3DTOP_ADDSIGNED2X = 9;
inline constexpr int32_t D3DTOP_SUBTRACT = 10;
// Sum less product, which can't exceed 1 for inputs up to 1: 0.5 + 0.5 - 0.25 = 0.75, where
// D3DTOP_ADD gives 1.
inline constexpr int32_t D3DTOP_ADDSMOOTH = 11;
inline constexpr int32_t D3DTOP_BLENDDIFFUSEALPHA = 12;
inline constexpr int32_t D3DTOP_BLENDTEXTUREALPHA = 13;
inline constexpr int32_t D3DTOP_BLENDFACTORALPHA = 14;
// For textures whose colour is already multiplied by alpha: the first argument is added whole and
// only the second is scaled by 1 - alpha. Using D3DTOP_BLENDTEXTUREALPHA on such a texture would
// apply alpha twice.
inline constexpr int32_t D3DTOP_BLENDTEXTUREALPHAPM = 15;
inline constexpr int32_t D3DTOP_BLENDCURRENTALPHA = 16;
inline constexpr int32_t D3DTOP_PREMODULATE = 17;
inline constexpr int32_t D3DTOP_MODULATEALPHA_ADDCOLOR = 18;
inline constexpr int32_t D3DTOP_MODULATECOLOR_ADDALPHA = 19;
inline constexpr int32_t D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20;
inline constexpr int32_t D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21;
inline constexpr int32_t D3DTOP_BUMPENVMAP = 22;
inline constexpr int32_t D3DTOP_BUMPENVMAPLUMINANCE = 23;
inline constexpr int32_t D3DTOP_DOTPRODUCT3 = 24;
///@}

/// Texture arguments and their modifiers.
///@{
inline constexpr int32_t D3DTA_DIFFUSE = 0;
// The result of the previous stage; in stage 0, which has none, it reads as the diffuse colour.
inline constexpr int32_t D3DTA_CURRENT = 1;
inline constexpr int32_t D3DTA_TEXTURE = 2;
inline constexpr int32_t D3DTA_TFACTOR = 3;
inline constexpr int32_t D3DTA_SPECULAR = 4;
inline constexpr int32_t D3DTA_SELECTMASK = 0xF;
// Modifiers are bits above D3DTA_SELECTMASK and are ORed onto a source: D3DTA_TEXTURE with this
// one is 0x12, and 0x12 & 0xF gives back 2.
inline constexpr int32_t D3DTA_COMPLEMENT = 0x10;
inline constexpr int32_t D3DTA_ALPHAREPLICATE = 0x20;
///@}

/// Texture addressing and filters.
///@{
inline constexpr int32_t D3DTADDRESS_WRAP = 1;
inline constexpr int32_t D3DTADDRESS_MIRROR = 2;
inline constexpr int32_t D3DTADDRESS_CLAMP = 3;
inline constexpr int32_t D3DTADDRESS_BORDER = 4;
inline constexpr int32_t D3DTFG_POINT = 1;
inline constexpr int32_t D3DTFG_LINEAR = 2;
inline constexpr int32_t D3DTFN_POINT = 1;
inline constexpr int32_t D3DTFN_LINEAR = 2;
// Mip filters are numbered one higher than the magnify and minify filters because they begin with
// "none": 2 is linear for D3DTFG and D3DTFN but point here.
inline constexpr int32_t D3DTFP_NONE = 1;
inline constexpr int32_t D3DTFP_POINT = 2;
inline constexpr int32_t D3DTFP_LINEAR = 3;
///@}

/// Blend factors (D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND).
///@{
inline constexpr int32_t D3DBLEND_ZERO = 1;
inline constexpr int32_t D3DBLEND_ONE = 2;
inline constexpr int32_t D3DBLEND_SRCCOLOR = 3;
inline constexpr int32_t D3DBLEND_INVSRCCOLOR = 4;
inline constexpr int32_t D3DBLEND_SRCALPHA = 5;
inline constexpr int32_t D3DBLEND_INVSRCALPHA = 6;
inline constexpr int32_t D3DBLEND_DESTALPHA = 7;
inline constexpr int32_t D3DBLEND_INVDESTALPHA = 8;
inline constexpr int32_t D3DBLEND_DESTCOLOR = 9;
inline constexpr int32_t D3DBLEND_INVDESTCOLOR = 10;
inline constexpr int32_t D3DBLEND_SRCALPHASAT = 11;
inline constexpr int32_t D3DBLEND_BOTHSRCALPHA = 12;
inline constexpr int32_t D3DBLEND_BOTHINVSRCALPHA = 13;
///@}

/// Comparisons (D3DRENDERSTATE_ZFUNC, D3DRENDERSTATE_ALPHAFUNC).
///@{
inline constexpr int32_t D3DCMP_NEVER = 1;
inline constexpr int32_t D3DCMP_LESS = 2;
inline constexpr int32_t D3DCMP_EQUAL = 3;
inline constexpr int32_t D3DCMP_LESSEQUAL = 4;
inline constexpr int32_t D3DCMP_GREATER = 5;
inline constexpr int32_t D3DCMP_NOTEQUAL = 6;
inline constexpr int32_t D3DCMP_GREATEREQUAL = 7;
inline constexpr int32_t D3DCMP_ALWAYS = 8;
///@}

/// Culling, fill and shade modes.
///@{
inline constexpr int32_t D3DCULL_NONE = 1;
// Names the winding that is removed, not the one kept: faces whose corners run clockwise on screen
// are dropped.
inline constexpr int32_t D3DCULL_CW = 2;
inline constexpr int32_t D3DCULL_CCW = 3;
inline constexpr int32_t D3DFILL_POINT = 1;
inline constexpr int32_t D3DFILL_WIREFRAME = 2;
// The fill and shade values agree with those of FillModeEnum and ShadeModeEnum, such as 3 for
// solid and 2 for Gouraud.
inline constexpr int32_t D3DFILL_SOLID = 3;
inline constexpr int32_t D3DSHADE_FLAT = 1;
inline constexpr int32_t D3DSHADE_GOURAUD = 2;
inline constexpr int32_t D3DSHADE_PHONG = 3;
///@}

/// Fog modes and material colour sources.
///@{
inline constexpr int32_t D3DFOG_NONE = 0;
inline constexpr int32_t D3DFOG_EXP = 1;
inline constexpr int32_t D3DFOG_EXP2 = 2;
// Uses the start and end states and ignores density, which serves the two exponential modes. With
// start 10 and end 50, a point at distance 20 keeps (50 - 20) / (50 - 10) = 0.75 of its own
// colour.
inline constexpr int32_t D3DFOG_LINEAR = 3;
inline constexpr int32_t D3DMCS_MATERIAL = 0;
// COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour.
inline constexpr int32_t D3DMCS_COLOR1 = 1;
inline constexpr int32_t D3DMCS_COLOR2 = 2;
///@}

/// Clear flags.
///@{
inline constexpr int32_t D3DCLEAR_TARGET = 1;
// Clear flags are bits and combine: target and depth together are 3.
inline constexpr int32_t D3DCLEAR_ZBUFFER = 2;
inline constexpr int32_t D3DCLEAR_STENCIL = 4;
///@}

/// Primitive types.
///@{
inline constexpr int32_t D3DPT_POINTLIST = 1;
inline constexpr int32_t D3DPT_LINELIST = 2;
inline constexpr int32_t D3DPT_LINESTRIP = 3;
inline constexpr int32_t D3DPT_TRIANGLELIST = 4;
inline constexpr int32_t D3DPT_TRIANGLESTRIP = 5;
// Every triangle shares the first vertex, so n vertices give n - 2 triangles: 5 give 3, where a
// list would need 9.
inline constexpr int32_t D3DPT_TRIANGLEFAN = 6;
///@}

/// Vertex formats.
///@{
inline constexpr int32_t D3DFVF_XYZ = 0x2;
inline constexpr int32_t D3DFVF_XYZRHW = 0x4;
inline constexpr int32_t D3DFVF_NORMAL = 0x10;
inline constexpr int32_t D3DFVF_RESERVED1 = 0x20;
inline constexpr int32_t D3DFVF_DIFFUSE = 0x40;
inline constexpr int32_t D3DFVF_SPECULAR = 0x80;
// Covers bits 1 to 3, a small code rather than separate flags; compare the masked value whole,
// since testing single bits can confuse two position formats.
inline constexpr int32_t D3DFVF_POSITION_MASK = 0xE;
inline constexpr int32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
// The count of coordinate sets is (format & 0xF00) >> 8; for D3DFVF_VERTEX, 0x112, that is 1.
inline constexpr int32_t D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr int32_t D3DFVF_TEX1 = 0x100;
// Position, normal and one coordinate set: 0x2 + 0x10 + 0x100. Having a normal and no colours, it
// suits lit drawing.
inline constexpr int32_t D3DFVF_VERTEX = 0x112;
// Position, reserved word, diffuse, specular and one coordinate set: 0x2 + 0x20 + 0x40 + 0x80 +
// 0x100. The reserved bit stands for four real bytes in the vertex, so leaving it out would shift
// the colours.
inline constexpr int32_t D3DFVF_LVERTEX = 0x1E2;
// Already in screen space, with XYZRHW instead of XYZ: 0x4 + 0x40 + 0x80 + 0x100. Such vertices
// skip transformation and lighting.
inline constexpr int32_t D3DFVF_TLVERTEX = 0x1C4;
///@}

/// Draw flags.
inline constexpr int32_t D3DDP_WAIT = 1;

/// Comparison capabilities (D3DPRIMCAPS::lZCmpCaps, lAlphaCmpCaps).
///@{
inline constexpr int32_t D3DPCMPCAPS_NEVER = 0x1;
// Each capability is the bit 1 << (value - 1) of its D3DCMP value: D3DCMP_LESSEQUAL is 4, so its
// bit is 0x8. The D3DCMP value itself must not be used as the mask.
inline constexpr int32_t D3DPCMPCAPS_LESS = 0x2;
inline constexpr int32_t D3DPCMPCAPS_EQUAL = 0x4;
inline constexpr int32_t D3DPCMPCAPS_LESSEQUAL = 0x8;
inline constexpr int32_t D3DPCMPCAPS_GREATER = 0x10;
inline constexpr int32_t D3DPCMPCAPS_NOTEQUAL = 0x20;
inline constexpr int32_t D3DPCMPCAPS_GREATEREQUAL = 0x40;
inline constexpr int32_t D3DPCMPCAPS_ALWAYS = 0x80;
///@}

/// Blend capabilities (D3DPRIMCAPS::lSrcBlendCaps, lDestBlendCaps).
///@{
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
// The same rule links these bits to D3DBLEND: value 11 gives 1 << 10 = 0x400. The two BOTH factors
// have no bit in this list.
inline constexpr int32_t D3DPBLENDCAPS_SRCALPHASAT = 0x400;
///@}

/// Texture operation capabilities (D3DDEVICEDESC7::lTextureOpCaps).
///@{
inline constexpr int32_t D3DTEXOPCAPS_DISABLE = 0x1;
inline constexpr int32_t D3DTEXOPCAPS_SELECTARG1 = 0x2;
inline constexpr int32_t D3DTEXOPCAPS_SELECTARG2 = 0x4;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE = 0x8;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE2X = 0x10;
inline constexpr int32_t D3DTEXOPCAPS_MODULATE4X = 0x20;
inline constexpr int32_t D3DTEXOPCAPS_ADD = 0x40;
// Bits follow D3DTOP in the same way, 8 giving 0x80; the list ends here, so operations from
// D3DTOP_ADDSIGNED2X on have no named bit.
inline constexpr int32_t D3DTEXOPCAPS_ADDSIGNED = 0x80;
///@}

/// Apply flags of the 3D sound listener.
///@{
inline constexpr int32_t DS3D_IMMEDIATE = 0;
// Deferred changes wait until the listener commits them, so several can take effect together in
// one recalculation.
inline constexpr int32_t DS3D_DEFERRED = 1;
///@}

}  // namespace korva::dx
#pragma GCC visibility pop
