#pragma once
#include <cstdint>

namespace korva::dx::raster {

// DirectX 7 numbering of the states and values the pipeline reads.
namespace rs {
inline constexpr int ANTIALIAS = 2, TEXTUREPERSPECTIVE = 4, ZENABLE = 7, FILLMODE = 8, SHADEMODE = 9,
                     ZWRITEENABLE = 14, ALPHATESTENABLE = 15, LASTPIXEL = 16, SRCBLEND = 19, DESTBLEND = 20,
                     CULLMODE = 22, ZFUNC = 23, ALPHAREF = 24, ALPHAFUNC = 25, DITHERENABLE = 26,
                     ALPHABLENDENABLE = 27, FOGENABLE = 28, SPECULARENABLE = 29, STIPPLEDALPHA = 33,
                     FOGCOLOR = 34, FOGTABLEMODE = 35, FOGSTART = 36, FOGEND = 37, FOGDENSITY = 38,
                     COLORKEYENABLE = 41, RANGEFOGENABLE = 48, TEXTUREFACTOR = 60, WRAP0 = 128, CLIPPING = 136,
                     LIGHTING = 137, EXTENTS = 138, AMBIENT = 139, FOGVERTEXMODE = 140, COLORVERTEX = 141,
                     LOCALVIEWER = 142, NORMALIZENORMALS = 143, COLORKEYBLENDENABLE = 144,
                     DIFFUSEMATERIALSOURCE = 145, SPECULARMATERIALSOURCE = 146, AMBIENTMATERIALSOURCE = 147,
                     EMISSIVEMATERIALSOURCE = 148;
}  // namespace rs

namespace tss {
inline constexpr int COLOROP = 1, COLORARG1 = 2, COLORARG2 = 3, ALPHAOP = 4, ALPHAARG1 = 5, ALPHAARG2 = 6,
                     BUMPENVMAT00 = 7, BUMPENVMAT01 = 8, BUMPENVMAT10 = 9, BUMPENVMAT11 = 10, TEXCOORDINDEX = 11,
                     ADDRESS = 12, ADDRESSU = 13, ADDRESSV = 14, BORDERCOLOR = 15, MAGFILTER = 16, MINFILTER = 17,
                     MIPFILTER = 18, MIPMAPLODBIAS = 19, MAXMIPLEVEL = 20, MAXANISOTROPY = 21, BUMPENVLSCALE = 22,
                     BUMPENVLOFFSET = 23, TEXTURETRANSFORMFLAGS = 24;
}  // namespace tss

namespace top {
inline constexpr int DISABLE = 1, SELECTARG1 = 2, SELECTARG2 = 3, MODULATE = 4, MODULATE2X = 5, MODULATE4X = 6,
                     ADD = 7, ADDSIGNED = 8, ADDSIGNED2X = 9, SUBTRACT = 10, ADDSMOOTH = 11,
                     BLENDDIFFUSEALPHA = 12, BLENDTEXTUREALPHA = 13, BLENDFACTORALPHA = 14,
                     BLENDTEXTUREALPHAPM = 15, BLENDCURRENTALPHA = 16, PREMODULATE = 17,
                     MODULATEALPHA_ADDCOLOR = 18, MODULATECOLOR_ADDALPHA = 19, MODULATEINVALPHA_ADDCOLOR = 20,
                     MODULATEINVCOLOR_ADDALPHA = 21, BUMPENVMAP = 22, BUMPENVMAPLUMINANCE = 23, DOTPRODUCT3 = 24;
}  // namespace top

namespace ta {
inline constexpr uint32_t DIFFUSE = 0, CURRENT = 1, TEXTURE = 2, TFACTOR = 3, SPECULAR = 4, SELECTMASK = 0xF,
                          COMPLEMENT = 0x10, ALPHAREPLICATE = 0x20;
}  // namespace ta

namespace taddress {
inline constexpr int WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4;
}
namespace tfilter {
inline constexpr int POINT = 1, LINEAR = 2;               // MAG and MIN
inline constexpr int MIP_NONE = 1, MIP_POINT = 2, MIP_LINEAR = 3;
}  // namespace tfilter

namespace blend {
inline constexpr int ZERO = 1, ONE = 2, SRCCOLOR = 3, INVSRCCOLOR = 4, SRCALPHA = 5, INVSRCALPHA = 6,
                     DESTALPHA = 7, INVDESTALPHA = 8, DESTCOLOR = 9, INVDESTCOLOR = 10, SRCALPHASAT = 11,
                     BOTHSRCALPHA = 12, BOTHINVSRCALPHA = 13;
}
namespace cmp {
inline constexpr int NEVER = 1, LESS = 2, EQUAL = 3, LESSEQUAL = 4, GREATER = 5, NOTEQUAL = 6, GREATEREQUAL = 7,
                     ALWAYS = 8;
}
namespace cull {
inline constexpr int NONE = 1, CW = 2, CCW = 3;
}
namespace fill {
inline constexpr int POINT = 1, WIREFRAME = 2, SOLID = 3;
}
namespace shade {
inline constexpr int FLAT = 1, GOURAUD = 2, PHONG = 3;
}
namespace fog {
inline constexpr int NONE = 0, EXP = 1, EXP2 = 2, LINEAR = 3;
}
namespace mcs {
inline constexpr int MATERIAL = 0, COLOR1 = 1, COLOR2 = 2;
}
namespace fvf {
inline constexpr uint32_t XYZ = 0x2, XYZRHW = 0x4, POSITION_MASK = 0xE, NORMAL = 0x10, RESERVED1 = 0x20,
                          DIFFUSE = 0x40, SPECULAR = 0x80, TEXCOUNT_MASK = 0xF00, TEXCOUNT_SHIFT = 8;
}
namespace prim {
inline constexpr int POINTLIST = 1, LINELIST = 2, LINESTRIP = 3, TRIANGLELIST = 4, TRIANGLESTRIP = 5,
                     TRIANGLEFAN = 6;
}

}  // namespace korva::dx::raster
