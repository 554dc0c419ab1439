// Drawing of the terrain, the water rectangle and the billboard square, and the water settings.
// Drawing never rebuilds a vertex: the grid is drawn from the arrays made at load time, and
// only the four water texture coordinates change from frame to frame.
#include <cmath>

#include "engine/korva_DX7_states.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "scenery/cKorva_landScape.hpp"

namespace korva {

using dx::D3DVECTOR;
using rt::StoreSingle;
using rt::Variant;

// Draws the terrain grid, the water rectangle and a camera-facing square, each under its own scale
// and position. The water setters store their values in WaterQuad and the water flags, and
// Water_Render reads them at the next draw. Device state outlasts a call, so Water_Render ends
// with lighting on and blending off for whatever is drawn next.
void cKorva_landScape::RenderAll(rt::Boolean LIGH) {
  KVX->CLearMATRIX();
  // The placement comes before CheckIfVisible because ComputeSphereVisibility tests the sphere
  // under the current world transform.
  KVX->OBJECT_Scale_MOV(Vscal_.x, Vscal_.y, Vscal_.z, vPosition_.x, vPosition_.y, vPosition_.z);
  if (CheckIfVisible() == rt::False) return;
  const auto dev = KVX->D3D_DEV();
  if (TerrainTexture) dev->SetTexture(0, TerrainTexture);
  // The counts leave out the last index triple: the last cell's second triangle is not drawn.
  if (LIGH == rt::False) {
    dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::True);
    dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, Vertices, Vertices.UBound(), Indices,
                              Indices.UBound() - 2, 0);
  }
  if (LIGH == rt::True) {
    dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::False);
    dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_LVERTEX, LVertices, LVertices.UBound(), Indices,
                              Indices.UBound() - 2, 0);
  }
  KVX->CLearMATRIX();
}

void cKorva_landScape::Water_Render() {
  if (WaterEnabled != rt::True) return;
  const auto dev = KVX->D3D_DEV();
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::False);
  KVX->OBJECT_Scale_MOV(Water_scal_.x, Water_scal_.y, Water_scal_.z, Water_Position_.x, Water_Position_.y,
                        Water_Position_.z);
  if (WaterTextured == rt::True) dev->SetTexture(0, WaterTexture);
  if (WaterAnimated == rt::True) {
    WaterPhase = StoreSingle(double(WaterPhase) + double(KVX->ElapseFrame()) * 0.001);
    // The shift d swings within 1 percent of the scale and is added to both ends of tu, so the
    // texture slides without stretching. With scale 4 and phase 0, d is 0.04 and tu runs from 0.04
    // to 4.04.
    const double s = WaterTexScale, d = s * std::cos(double(WaterPhase)) / 100;
    const float su = StoreSingle(s + d), du = StoreSingle(d), sv = StoreSingle(s);
    WaterQuad[1].tu = su, WaterQuad[1].tv = sv;
    WaterQuad[2].tu = du, WaterQuad[2].tv = sv;
    WaterQuad[3].tu = su, WaterQuad[3].tv = 0;
    WaterQuad[4].tu = du, WaterQuad[4].tv = 0;
    if (WaterPhase > 1080) WaterPhase = -720;
  }
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, WaterAlpha);
  // Source alpha with a destination factor of one adds the water to the picture behind it, so
  // black parts leave that picture unchanged.
  dev->SetRenderState(dx::D3DRENDERSTATE_SRCBLEND, engine_states::BLEND_SRCALPHA);
  dev->SetRenderState(dx::D3DRENDERSTATE_DESTBLEND, engine_states::BLEND_ONE);
  dev->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_LVERTEX, &WaterQuad[1], 4, 4, 0);
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, rt::True);
  dev->SetRenderState(dx::D3DRENDERSTATE_ALPHABLENDENABLE, rt::False);
}

void cKorva_landScape::Render_BilBoard(const D3DVECTOR& ObJPOS, float Widt, float Heig) {
  const Variant yaw = KVX->CAM_angleBilBOARD();
  KVX->TransAlpha_Enable();
  // The lift equals the vertical scale, so a local y of -1 lands on ObJPOS.y: with Heig 6, -1 * 2
  // + 2 = 0.
  KVX->OBJECT_Scale_Rotate_MOV(double(Widt) / 3, double(Heig) / 3, 1, 0, yaw, 0, ObJPOS.x,
                               double(ObJPOS.y) + double(Heig) / 3, ObJPOS.z);
  KVX->D3D_DEV()->DrawPrimitive(dx::D3DPT_TRIANGLESTRIP, dx::D3DFVF_VERTEX, BillboardQuad.data(), 4, 4, 0);
  KVX->CLearMATRIX();
  KVX->TransAlpha_Disable();
}

void cKorva_landScape::SetWaterAltitude(float ALTITUDE) {
  for (int i = 1; i <= 4; ++i) WaterQuad[i].y = ALTITUDE;
}

void cKorva_landScape::Load_Watertexture(const std::string& WtexFile) {
  try {
    WaterTexture = KVX->CreateTextureEX(WtexFile, 256, 256);
    WaterTextured = rt::True;
  } catch (const rt::Error&) {
    // A failed load is not reported; the water is then drawn without setting its texture.
    WaterTextured = rt::False;
  }
}

void cKorva_landScape::SetWaterEffect(rt::Boolean alpha, float AlphaFactor, rt::Boolean Animated) {
  WaterAlpha = alpha;
  WaterAnimated = Animated;
  const int32_t colour = KVX->DX_7()->CreateColorRGBA(1, 1, 1, AlphaFactor);
  for (int i = 1; i <= 4; ++i) WaterQuad[i].color = colour;
}

void cKorva_landScape::SetWaterEnable(rt::Boolean) { WaterEnabled = rt::True; }

void cKorva_landScape::SetWaterTextureScale(float ScaleTexture) {
  // While animated, Water_Render rewrites the coordinates from WaterTexScale, so storing the scale
  // is enough. Otherwise the sign keeps 0 at 0 and turns a positive coordinate into the new scale,
  // so repeated calls do not multiply up.
  if (WaterAnimated == rt::False)
    for (int i = 1; i <= 4; ++i) {
      WaterQuad[i].tu = static_cast<float>(rt::Sgn(WaterQuad[i].tu) * ScaleTexture);
      WaterQuad[i].tv = static_cast<float>(rt::Sgn(WaterQuad[i].tv) * ScaleTexture);
    }
  WaterTexScale = ScaleTexture;
}

rt::Boolean cKorva_landScape::Water_Collision(const D3DVECTOR& vPOS, float Max_OverWaterAltitude) {
  const float top = StoreSingle(double(Water_Position_.y) + Max_OverWaterAltitude);
  const float xmax = StoreSingle(double(WaterWidth) * Water_scal_.x + Water_Position_.x);
  const float zmax = StoreSingle(double(WaterDepth) * Water_scal_.z + Water_Position_.z);
  // The rectangle runs from Water_Position_ towards larger x and z, edges included. The top is
  // excluded and there is no lower limit: with the water at 10 and a margin of 2, y = 11.9 counts,
  // 12 does not, and any depth below counts.
  const bool in = vPOS.y < top && Water_Position_.x <= vPOS.x && vPOS.x <= xmax && Water_Position_.z <= vPOS.z &&
                  vPOS.z <= zmax;
  return in ? rt::True : rt::False;
}

}  // namespace korva
