#pragma once
#include <cstdint>

#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

// Records of the DirectX 7 automation library, written from their documented layouts.

/// A point or direction.
struct D3DVECTOR {
  /// The components.
  ///@{
  float x = 0, y = 0, z = 0;
  ///@}
};
static_assert(sizeof(D3DVECTOR) == 12);

/// Unlit vertex, vertex format 0x112.
struct D3DVERTEX {
  /// Position, normal and texture coordinates.
  ///@{
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float tu = 0, tv = 0;
  ///@}
};
static_assert(sizeof(D3DVERTEX) == 32);

/// Lit vertex, vertex format 0x1E2; colours are packed ARGB.
struct D3DLVERTEX {
  /// Position, a reserved field, colour, specular colour and texture coordinates.
  ///@{
  float x = 0, y = 0, z = 0;
  int32_t dwReserved = 0;
  int32_t color = 0;
  int32_t specular = 0;
  float tu = 0, tv = 0;
  ///@}
};
static_assert(sizeof(D3DLVERTEX) == 32);

/// Transformed and lit vertex, vertex format 0x1C4.
struct D3DTLVERTEX {
  /// Screen position, reciprocal of w, colour, specular colour and texture coordinates.
  ///@{
  float sx = 0, sy = 0, sz = 0;
  float rhw = 0;
  int32_t color = 0;
  int32_t specular = 0;
  float tu = 0, tv = 0;
  ///@}
};
static_assert(sizeof(D3DTLVERTEX) == 32);

/// A colour of four floats, 0 .. 1 for the usual range.
struct D3DCOLORVALUE {
  /// Red, green, blue and alpha.
  ///@{
  float r = 0, g = 0, b = 0, a = 0;
  ///@}
};
static_assert(sizeof(D3DCOLORVALUE) == 16);

/// A material: how a surface reflects each kind of light.
struct D3DMATERIAL7 {
  /// The diffuse, ambient, specular and emissive colours and the specular power.
  ///@{
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE ambient;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE emissive;
  float power = 0;
  ///@}
};
static_assert(sizeof(D3DMATERIAL7) == 68);

/// The kinds of light.
enum CONST_D3DLIGHTTYPE : int32_t {
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
};

/// A light of the fixed-function pipeline.
struct D3DLIGHT7 {
  /// The platform's fields in their order: kind (CONST_D3DLIGHTTYPE), colours, position, direction,
  /// range, falloff, the three attenuation factors, and a spot light's inner and outer cone angles.
  ///@{
  int32_t dltType = 0;
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE ambient;
  D3DVECTOR position;
  D3DVECTOR direction;
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0;
  float attenuation1 = 0;
  float attenuation2 = 0;
  float theta = 0;
  float phi = 0;
  ///@}
};
static_assert(sizeof(D3DLIGHT7) == 104);

/// 4x4 matrix stored row by row; points are row vectors, translation in m41..m43.
struct D3DMATRIX {
  /// The sixteen elements, row by row.
  ///@{
  float m11 = 0, m12 = 0, m13 = 0, m14 = 0;
  float m21 = 0, m22 = 0, m23 = 0, m24 = 0;
  float m31 = 0, m32 = 0, m33 = 0, m34 = 0;
  float m41 = 0, m42 = 0, m43 = 0, m44 = 0;
  ///@}

  /// Element (r, c), both 0 .. 3; unchecked.
  ///@{
  float& at(int r, int c) { return (&m11)[r * 4 + c]; }
  float at(int r, int c) const { return (&m11)[r * 4 + c]; }
  ///@}
};
static_assert(sizeof(D3DMATRIX) == 64);

/// Box: minimum corner, then maximum corner.
struct D3DRMBOX {
  /// The two corners.
  ///@{
  D3DVECTOR min;
  D3DVECTOR max;
  ///@}
};
static_assert(sizeof(D3DRMBOX) == 24);

/// The platform's rectangle record.
using RECT = win::RECT;

/// A rectangle of a Clear.
struct D3DRECT {
  /// Top-left corner, then the bottom-right corner just outside the rectangle.
  ///@{
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ///@}
};
static_assert(sizeof(D3DRECT) == 16);

/// The viewport: where the device draws on its surface and the depth range it maps to.
struct D3DVIEWPORT7 {
  /// Left, top, width and height in pixels, and the depth range.
  ///@{
  int32_t lX = 0, lY = 0, lWidth = 0, lHeight = 0;
  float minz = 0, maxz = 0;
  ///@}
};
static_assert(sizeof(D3DVIEWPORT7) == 24);

/// Quaternion: scalar part first, then the vector part.
struct D3DRMQUATERNION {
  /// The scalar and the vector part.
  ///@{
  float s = 0;
  D3DVECTOR v;
  ///@}
};
static_assert(sizeof(D3DRMQUATERNION) == 16);

/// Primitive capabilities of a 3D device (lines or triangles).
struct D3DPRIMCAPS {
  /// The platform's capability words in their order (D3DPMISCCAPS_..., D3DPRASTERCAPS_...,
  /// comparison, blend, shade, texture, filter, blend and address capabilities, stipple size).
  ///@{
  int32_t lMiscCaps = 0;
  int32_t lRasterCaps = 0;
  int32_t lZCmpCaps = 0;
  int32_t lSrcBlendCaps = 0;
  int32_t lDestBlendCaps = 0;
  int32_t lAlphaCmpCaps = 0;
  int32_t lShadeCaps = 0;
  int32_t lTextureCaps = 0;
  int32_t lTextureFilterCaps = 0;
  int32_t lTextureBlendCaps = 0;
  int32_t lTextureAddressCaps = 0;
  int32_t lStippleWidth = 0;
  int32_t lStippleHeight = 0;
  ///@}
};
static_assert(sizeof(D3DPRIMCAPS) == 52);

/// Capabilities of a 3D device (GetCaps of the device).
struct D3DDEVICEDESC7 {
  /// The platform's fields in their order: device capabilities, line and triangle capabilities,
  /// render and z-buffer depths, texture size limits, guard band, stencil, vertex format and
  /// texture operation capabilities, stage and light limits, and vertex processing capabilities.
  ///@{
  int32_t lDevCaps = 0;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  int32_t lDeviceRenderBitDepth = 0;
  int32_t lDeviceZBufferBitDepth = 0;
  int32_t lMinTextureWidth = 0;
  int32_t lMinTextureHeight = 0;
  int32_t lMaxTextureWidth = 0;
  int32_t lMaxTextureHeight = 0;
  int32_t lMaxTextureRepeat = 0;
  int32_t lMaxTextureAspectRatio = 0;
  int32_t lMaxAnisotropy = 0;
  float dvGuardBandLeft = 0;
  float dvGuardBandTop = 0;
  float dvGuardBandRight = 0;
  float dvGuardBandBottom = 0;
  float dvExtentsAdjust = 0;
  int32_t lStencilCaps = 0;
  int32_t lFVFCaps = 0;
  int32_t lTextureOpCaps = 0;
  int16_t nMaxTextureBlendStages = 0;
  int16_t nMaxSimultaneousTextures = 0;
  int32_t lMaxActiveLights = 0;
  float dvMaxVertexW = 0;
  int16_t nMaxUserClipPlanes = 0;
  int16_t nMaxVertexBlendMatrices = 0;
  int32_t lVertexProcessingCaps = 0;
  ///@}
};

}  // namespace korva::dx
#pragma GCC visibility pop
