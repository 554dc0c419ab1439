/*
 * Compile-time constants only, one namespace per kind of value so that a short name can serve
 * twice: POINT is a texture filter in tfilter and a fill mode in fill, DIFFUSE a texture argument
 * in ta and a vertex-format bit in fvf. Rasterizer.cpp sizes vertices with fvf, and both it and
 * Queue.hpp choose by prim how a draw is checked and assembled.
 */
#pragma once
#include <cstdint>

#include "platform/dx/D3DConstants.hpp"

namespace korva::dx::raster {

// The pipeline's short names for the DirectX 7 states and values it reads; the numbers are the
// platform's own (D3DConstants.hpp).

namespace rs {
inline constexpr int ANTIALIAS = D3DRENDERSTATE_ANTIALIAS;
inline constexpr int TEXTUREPERSPECTIVE = D3DRENDERSTATE_TEXTUREPERSPECTIVE;
inline constexpr int ZENABLE = D3DRENDERSTATE_ZENABLE;
inline constexpr int FILLMODE = D3DRENDERSTATE_FILLMODE;
inline constexpr int SHADEMODE = D3DRENDERSTATE_SHADEMODE;
inline constexpr int ZWRITEENABLE = D3DRENDERSTATE_ZWRITEENABLE;
inline constexpr int ALPHATESTENABLE = D3DRENDERSTATE_ALPHATESTENABLE;
inline constexpr int LASTPIXEL = D3DRENDERSTATE_LASTPIXEL;
inline constexpr int SRCBLEND = D3DRENDERSTATE_SRCBLEND;
inline constexpr int DESTBLEND = D3DRENDERSTATE_DESTBLEND;
inline constexpr int CULLMODE = D3DRENDERSTATE_CULLMODE;
// ZFUNC and ALPHAFUNC both hold a value of the cmp namespace; ALPHAREF below is what the alpha
// test compares with.
inline constexpr int ZFUNC = D3DRENDERSTATE_ZFUNC;
inline constexpr int ALPHAREF = D3DRENDERSTATE_ALPHAREF;
inline constexpr int ALPHAFUNC = D3DRENDERSTATE_ALPHAFUNC;
inline constexpr int DITHERENABLE = D3DRENDERSTATE_DITHERENABLE;
inline constexpr int ALPHABLENDENABLE = D3DRENDERSTATE_ALPHABLENDENABLE;
inline constexpr int FOGENABLE = D3DRENDERSTATE_FOGENABLE;
inline constexpr int SPECULARENABLE = D3DRENDERSTATE_SPECULARENABLE;
inline constexpr int STIPPLEDALPHA = D3DRENDERSTATE_STIPPLEDALPHA;
inline constexpr int FOGCOLOR = D3DRENDERSTATE_FOGCOLOR;
// Chooses the fog formula per pixel; FOGVERTEXMODE chooses it per vertex. Both take values of the
// fog namespace.
inline constexpr int FOGTABLEMODE = D3DRENDERSTATE_FOGTABLEMODE;
// FOGSTART, FOGEND and FOGDENSITY carry the bits of a float in an integer state, so they must be
// reinterpreted and not converted: 1.0f is stored as 0x3F800000.
inline constexpr int FOGSTART = D3DRENDERSTATE_FOGSTART;
inline constexpr int FOGEND = D3DRENDERSTATE_FOGEND;
inline constexpr int FOGDENSITY = D3DRENDERSTATE_FOGDENSITY;
inline constexpr int COLORKEYENABLE = D3DRENDERSTATE_COLORKEYENABLE;
inline constexpr int RANGEFOGENABLE = D3DRENDERSTATE_RANGEFOGENABLE;
inline constexpr int TEXTUREFACTOR = D3DRENDERSTATE_TEXTUREFACTOR;
// The first of eight consecutive states, one per texture coordinate set: set i is WRAP0 + i.
inline constexpr int WRAP0 = D3DRENDERSTATE_WRAP0;
inline constexpr int CLIPPING = D3DRENDERSTATE_CLIPPING;
inline constexpr int LIGHTING = D3DRENDERSTATE_LIGHTING;
inline constexpr int EXTENTS = D3DRENDERSTATE_EXTENTS;
inline constexpr int AMBIENT = D3DRENDERSTATE_AMBIENT;
inline constexpr int FOGVERTEXMODE = D3DRENDERSTATE_FOGVERTEXMODE;
inline constexpr int COLORVERTEX = D3DRENDERSTATE_COLORVERTEX;
inline constexpr int LOCALVIEWER = D3DRENDERSTATE_LOCALVIEWER;
inline constexpr int NORMALIZENORMALS = D3DRENDERSTATE_NORMALIZENORMALS;
inline constexpr int COLORKEYBLENDENABLE = D3DRENDERSTATE_COLORKEYBLENDENABLE;
// The four material source states take values of the mcs namespace.
inline constexpr int DIFFUSEMATERIALSOURCE = D3DRENDERSTATE_DIFFUSEMATERIALSOURCE;
inline constexpr int SPECULARMATERIALSOURCE = D3DRENDERSTATE_SPECULARMATERIALSOURCE;
inline constexpr int AMBIENTMATERIALSOURCE = D3DRENDERSTATE_AMBIENTMATERIALSOURCE;
inline constexpr int EMISSIVEMATERIALSOURCE = D3DRENDERSTATE_EMISSIVEMATERIALSOURCE;
}  // namespace rs

namespace tss {
inline constexpr int COLOROP = D3DTSS_COLOROP;
inline constexpr int COLORARG1 = D3DTSS_COLORARG1;
inline constexpr int COLORARG2 = D3DTSS_COLORARG2;
inline constexpr int ALPHAOP = D3DTSS_ALPHAOP;
inline constexpr int ALPHAARG1 = D3DTSS_ALPHAARG1;
inline constexpr int ALPHAARG2 = D3DTSS_ALPHAARG2;
// The four matrix entries are float bits too, as are MIPMAPLODBIAS, BUMPENVLSCALE and
// BUMPENVLOFFSET.
inline constexpr int BUMPENVMAT00 = D3DTSS_BUMPENVMAT00;
inline constexpr int BUMPENVMAT01 = D3DTSS_BUMPENVMAT01;
inline constexpr int BUMPENVMAT10 = D3DTSS_BUMPENVMAT10;
inline constexpr int BUMPENVMAT11 = D3DTSS_BUMPENVMAT11;
// The low 16 bits pick the coordinate set; the high bits can ask for generated coordinates, so
// mask the value before using it as an index.
inline constexpr int TEXCOORDINDEX = D3DTSS_TEXCOORDINDEX;
// Stands for both axes at once, while ADDRESSU and ADDRESSV set one each.
inline constexpr int ADDRESS = D3DTSS_ADDRESS;
inline constexpr int ADDRESSU = D3DTSS_ADDRESSU;
inline constexpr int ADDRESSV = D3DTSS_ADDRESSV;
inline constexpr int BORDERCOLOR = D3DTSS_BORDERCOLOR;
inline constexpr int MAGFILTER = D3DTSS_MAGFILTER;
inline constexpr int MINFILTER = D3DTSS_MINFILTER;
inline constexpr int MIPFILTER = D3DTSS_MIPFILTER;
inline constexpr int MIPMAPLODBIAS = D3DTSS_MIPMAPLODBIAS;
inline constexpr int MAXMIPLEVEL = D3DTSS_MAXMIPLEVEL;
inline constexpr int MAXANISOTROPY = D3DTSS_MAXANISOTROPY;
inline constexpr int BUMPENVLSCALE = D3DTSS_BUMPENVLSCALE;
inline constexpr int BUMPENVLOFFSET = D3DTSS_BUMPENVLOFFSET;
inline constexpr int TEXTURETRANSFORMFLAGS = D3DTSS_TEXTURETRANSFORMFLAGS;
}  // namespace tss

namespace top {
// As a colour operation this ends the cascade: later stages do not contribute.
inline constexpr int DISABLE = D3DTOP_DISABLE;
inline constexpr int SELECTARG1 = D3DTOP_SELECTARG1;
inline constexpr int SELECTARG2 = D3DTOP_SELECTARG2;
inline constexpr int MODULATE = D3DTOP_MODULATE;
// The product is scaled after multiplying and then clamped: 0.5 * 0.75 gives 0.375 with MODULATE,
// 0.75 with MODULATE2X and 1 with MODULATE4X.
inline constexpr int MODULATE2X = D3DTOP_MODULATE2X;
inline constexpr int MODULATE4X = D3DTOP_MODULATE4X;
inline constexpr int ADD = D3DTOP_ADD;
// Adds with a bias of -0.5, so that an argument of 0.5 changes nothing: 0.75 + 0.5 - 0.5 = 0.75.
inline constexpr int ADDSIGNED = D3DTOP_ADDSIGNED;
inline constexpr int ADDSIGNED2X = D3DTOP_ADDSIGNED2X;
inline constexpr int SUBTRACT = D3DTOP_SUBTRACT;
// The sum less the product, which cannot pass 1: 0.5 and 0.5 give 0.75.
inline constexpr int ADDSMOOTH = D3DTOP_ADDSMOOTH;
// The BLEND operations mix arg1 * a + arg2 * (1 - a) and differ in where a comes from.
inline constexpr int BLENDDIFFUSEALPHA = D3DTOP_BLENDDIFFUSEALPHA;
inline constexpr int BLENDTEXTUREALPHA = D3DTOP_BLENDTEXTUREALPHA;
inline constexpr int BLENDFACTORALPHA = D3DTOP_BLENDFACTORALPHA;
// Here arg1 is already multiplied by its alpha, so only arg2 is scaled: arg1 + arg2 * (1 - a).
inline constexpr int BLENDTEXTUREALPHAPM = D3DTOP_BLENDTEXTUREALPHAPM;
inline constexpr int BLENDCURRENTALPHA = D3DTOP_BLENDCURRENTALPHA;
inline constexpr int PREMODULATE = D3DTOP_PREMODULATE;
// These four use arg1 twice, once as the factor and once as the addend, so swapping the arguments
// changes the result.
inline constexpr int MODULATEALPHA_ADDCOLOR = D3DTOP_MODULATEALPHA_ADDCOLOR;
inline constexpr int MODULATECOLOR_ADDALPHA = D3DTOP_MODULATECOLOR_ADDALPHA;
inline constexpr int MODULATEINVALPHA_ADDCOLOR = D3DTOP_MODULATEINVALPHA_ADDCOLOR;
inline constexpr int MODULATEINVCOLOR_ADDALPHA = D3DTOP_MODULATEINVCOLOR_ADDALPHA;
// The bump operations make no colour of their own; they shift the texture coordinates of the next
// stage.
inline constexpr int BUMPENVMAP = D3DTOP_BUMPENVMAP;
inline constexpr int BUMPENVMAPLUMINANCE = D3DTOP_BUMPENVMAPLUMINANCE;
// Treats the colour channels as signed vector components and writes the one dot product to every
// channel.
inline constexpr int DOTPRODUCT3 = D3DTOP_DOTPRODUCT3;
}  // namespace top

namespace ta {
// Unsigned, because an argument is a selector in the low bits with modifier flags above it.
inline constexpr uint32_t DIFFUSE = static_cast<uint32_t>(D3DTA_DIFFUSE);
inline constexpr uint32_t CURRENT = static_cast<uint32_t>(D3DTA_CURRENT);
inline constexpr uint32_t TEXTURE = static_cast<uint32_t>(D3DTA_TEXTURE);
inline constexpr uint32_t TFACTOR = static_cast<uint32_t>(D3DTA_TFACTOR);
inline constexpr uint32_t SPECULAR = static_cast<uint32_t>(D3DTA_SPECULAR);
// Strip the modifiers with this before comparing: TEXTURE | COMPLEMENT is 0x12, and 0x12 &
// SELECTMASK is 2, TEXTURE again.
inline constexpr uint32_t SELECTMASK = static_cast<uint32_t>(D3DTA_SELECTMASK);
// Flags to be OR-ed to a selector: COMPLEMENT takes 1 - x, ALPHAREPLICATE copies alpha to the
// colour channels.
inline constexpr uint32_t COMPLEMENT = static_cast<uint32_t>(D3DTA_COMPLEMENT);
inline constexpr uint32_t ALPHAREPLICATE = static_cast<uint32_t>(D3DTA_ALPHAREPLICATE);
}  // namespace ta

namespace taddress {
// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75, CLAMP at the edge, and BORDER
// takes BORDERCOLOR.
inline constexpr int WRAP = D3DTADDRESS_WRAP;
inline constexpr int MIRROR = D3DTADDRESS_MIRROR;
inline constexpr int CLAMP = D3DTADDRESS_CLAMP;
inline constexpr int BORDER = D3DTADDRESS_BORDER;
}  // namespace taddress

namespace tfilter {
inline constexpr int POINT = D3DTFG_POINT, LINEAR = D3DTFG_LINEAR;  // MAG and MIN
// The mip filter is numbered apart from the other two because it has a NONE: MIP_LINEAR is 3 where
// LINEAR is 2, so the two sets must not be mixed.
inline constexpr int MIP_NONE = D3DTFP_NONE, MIP_POINT = D3DTFP_POINT, MIP_LINEAR = D3DTFP_LINEAR;
}  // namespace tfilter

namespace blend {
inline constexpr int ZERO = D3DBLEND_ZERO;
inline constexpr int ONE = D3DBLEND_ONE;
inline constexpr int SRCCOLOR = D3DBLEND_SRCCOLOR;
inline constexpr int INVSRCCOLOR = D3DBLEND_INVSRCCOLOR;
inline constexpr int SRCALPHA = D3DBLEND_SRCALPHA;
inline constexpr int INVSRCALPHA = D3DBLEND_INVSRCALPHA;
inline constexpr int DESTALPHA = D3DBLEND_DESTALPHA;
inline constexpr int INVDESTALPHA = D3DBLEND_INVDESTALPHA;
inline constexpr int DESTCOLOR = D3DBLEND_DESTCOLOR;
inline constexpr int INVDESTCOLOR = D3DBLEND_INVDESTCOLOR;
// The colour factor is min(source alpha, 1 - destination alpha), the alpha factor 1.
inline constexpr int SRCALPHASAT = D3DBLEND_SRCALPHASAT;
// The BOTH values, given as source blend, fix the destination factor as well and override
// DESTBLEND.
inline constexpr int BOTHSRCALPHA = D3DBLEND_BOTHSRCALPHA;
inline constexpr int BOTHINVSRCALPHA = D3DBLEND_BOTHINVSRCALPHA;
}  // namespace blend

namespace cmp {
// The values run from 1 to 8, and value - 1 is a mask of the outcomes that pass: 1 less, 2 equal,
// 4 greater. LESSEQUAL is 4, and 4 - 1 = 3 is less or equal.
inline constexpr int NEVER = D3DCMP_NEVER;
inline constexpr int LESS = D3DCMP_LESS;
inline constexpr int EQUAL = D3DCMP_EQUAL;
inline constexpr int LESSEQUAL = D3DCMP_LESSEQUAL;
inline constexpr int GREATER = D3DCMP_GREATER;
inline constexpr int NOTEQUAL = D3DCMP_NOTEQUAL;
inline constexpr int GREATEREQUAL = D3DCMP_GREATEREQUAL;
inline constexpr int ALWAYS = D3DCMP_ALWAYS;
}  // namespace cmp

namespace cull {
// The value names the winding that is dropped, not the one kept. NONE is 1, so a zero state is not
// a valid "no culling".
inline constexpr int NONE = D3DCULL_NONE;
inline constexpr int CW = D3DCULL_CW;
inline constexpr int CCW = D3DCULL_CCW;
}  // namespace cull

namespace fill {
inline constexpr int POINT = D3DFILL_POINT;
inline constexpr int WIREFRAME = D3DFILL_WIREFRAME;
inline constexpr int SOLID = D3DFILL_SOLID;
}  // namespace fill

namespace shade {
// FLAT gives the whole primitive one vertex's colour; GOURAUD interpolates between the vertices.
inline constexpr int FLAT = D3DSHADE_FLAT;
inline constexpr int GOURAUD = D3DSHADE_GOURAUD;
inline constexpr int PHONG = D3DSHADE_PHONG;
}  // namespace shade

namespace fog {
// LINEAR works from FOGSTART and FOGEND, the two exponential modes from FOGDENSITY.
inline constexpr int NONE = D3DFOG_NONE;
inline constexpr int EXP = D3DFOG_EXP;
inline constexpr int EXP2 = D3DFOG_EXP2;
inline constexpr int LINEAR = D3DFOG_LINEAR;
}  // namespace fog

namespace mcs {
// COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour.
inline constexpr int MATERIAL = D3DMCS_MATERIAL;
inline constexpr int COLOR1 = D3DMCS_COLOR1;
inline constexpr int COLOR2 = D3DMCS_COLOR2;
}  // namespace mcs

namespace fvf {
// Unsigned to match the uint32_t vertex codes these bits are tested against.
inline constexpr uint32_t XYZ = static_cast<uint32_t>(D3DFVF_XYZ);
inline constexpr uint32_t XYZRHW = static_cast<uint32_t>(D3DFVF_XYZRHW);
// The position is a field and not a set of flags: mask first, then compare with XYZ or XYZRHW.
inline constexpr uint32_t POSITION_MASK = static_cast<uint32_t>(D3DFVF_POSITION_MASK);
inline constexpr uint32_t NORMAL = static_cast<uint32_t>(D3DFVF_NORMAL);
inline constexpr uint32_t RESERVED1 = static_cast<uint32_t>(D3DFVF_RESERVED1);
inline constexpr uint32_t DIFFUSE = static_cast<uint32_t>(D3DFVF_DIFFUSE);
inline constexpr uint32_t SPECULAR = static_cast<uint32_t>(D3DFVF_SPECULAR);
// The count of coordinate sets is a number in its own field: code 0x152 gives (0x152 & 0xF00) >> 8
// = 1.
inline constexpr uint32_t TEXCOUNT_MASK = static_cast<uint32_t>(D3DFVF_TEXCOUNT_MASK);
inline constexpr uint32_t TEXCOUNT_SHIFT = static_cast<uint32_t>(D3DFVF_TEXCOUNT_SHIFT);
}  // namespace fvf

namespace prim {
// The values run from 1 to 6 without gaps; Impl::Draw relies on this for its range check and for
// indexing kMinCount.
inline constexpr int POINTLIST = D3DPT_POINTLIST;
inline constexpr int LINELIST = D3DPT_LINELIST;
inline constexpr int LINESTRIP = D3DPT_LINESTRIP;
inline constexpr int TRIANGLELIST = D3DPT_TRIANGLELIST;
inline constexpr int TRIANGLESTRIP = D3DPT_TRIANGLESTRIP;
inline constexpr int TRIANGLEFAN = D3DPT_TRIANGLEFAN;
}  // namespace prim

}  // namespace korva::dx::raster
