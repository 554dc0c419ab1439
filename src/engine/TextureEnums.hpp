#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva {

/// Colour key of CreateTexture_ALPHA: which texels stay transparent.
enum TEXTUREFLAGS : int32_t {
  D3DTEXTR_DEFAULT = 0,
  D3DTEXTR_TRANSPARENTBLACK = 1,
  D3DTEXTR_TRANSPARENTWHITE = 2,
};

}  // namespace korva
#pragma GCC visibility pop
