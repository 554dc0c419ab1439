// The DirectX 7 device defaults: the states a new device starts with.
#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva::dx::raster {

namespace {

// D3DMATRIX members start at zero, so only the diagonal needs setting.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1.0f;
  return m;
}

}  // namespace

// Entries not assigned below keep whatever value a fresh DeviceState gives them.
DeviceState DeviceState::Defaults() {
  DeviceState s;
  uint32_t* r = s.renderStates;
  r[rs::TEXTUREPERSPECTIVE] = 1;
  r[rs::ZENABLE] = 1;
  r[rs::FILLMODE] = fill::SOLID;
  r[rs::SHADEMODE] = shade::GOURAUD;
  r[rs::ZWRITEENABLE] = 1;
  r[rs::LASTPIXEL] = 1;
  r[rs::SRCBLEND] = blend::ONE;
  r[rs::DESTBLEND] = blend::ZERO;
  r[rs::CULLMODE] = cull::CCW;
  r[rs::ZFUNC] = cmp::LESSEQUAL;
  r[rs::ALPHAFUNC] = cmp::ALWAYS;
  // Render states are 32-bit words, so float states hold the float's bit pattern: 1.0f is stored
  // as 0x3F800000, not as the integer 1.
  r[rs::FOGSTART] = rt::FloatBits(0.0f);
  r[rs::FOGEND] = rt::FloatBits(1.0f);
  r[rs::FOGDENSITY] = rt::FloatBits(1.0f);
  r[rs::TEXTUREFACTOR] = 0xFFFFFFFFu;
  r[rs::CLIPPING] = 1;
  r[rs::LIGHTING] = 1;
  r[rs::COLORVERTEX] = 1;
  r[rs::LOCALVIEWER] = 1;
  r[rs::DIFFUSEMATERIALSOURCE] = mcs::COLOR1;
  r[rs::SPECULARMATERIALSOURCE] = mcs::COLOR2;
  r[rs::AMBIENTMATERIALSOURCE] = mcs::MATERIAL;
  r[rs::EMISSIVEMATERIALSOURCE] = mcs::MATERIAL;
  for (int i = 0; i < kStageCount; ++i) {
    uint32_t* t = s.stageStates[i];
    // Only stage 0 is active, multiplying the texture by the current colour; a disabled colour
    // operation ends the stage chain.
    t[tss::COLOROP] = i == 0 ? top::MODULATE : top::DISABLE;
    t[tss::COLORARG1] = ta::TEXTURE;
    t[tss::COLORARG2] = ta::CURRENT;
    // Stage 0 takes alpha from its first argument, the texture, so vertex alpha has no effect by
    // default.
    t[tss::ALPHAOP] = i == 0 ? top::SELECTARG1 : top::DISABLE;
    t[tss::ALPHAARG1] = ta::TEXTURE;
    t[tss::ALPHAARG2] = ta::CURRENT;
    // Stage i reads texture coordinate set i.
    t[tss::TEXCOORDINDEX] = static_cast<uint32_t>(i);
    t[tss::ADDRESS] = t[tss::ADDRESSU] = t[tss::ADDRESSV] = taddress::WRAP;
    t[tss::MAGFILTER] = tfilter::POINT;
    t[tss::MINFILTER] = tfilter::POINT;
    t[tss::MIPFILTER] = tfilter::MIP_NONE;
    t[tss::MAXANISOTROPY] = 1;
  }
  s.world = s.view = s.projection = IdentityMatrix();
  // Width and height start at 0, so a real viewport has to be set before drawing; depth covers 0
  // to 1.
  s.viewport = D3DVIEWPORT7{0, 0, 0, 0, 0.0f, 1.0f};
  return s;
}

}  // namespace korva::dx::raster
