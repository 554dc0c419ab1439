#pragma once
#include <cstdint>

#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

// Records of the DirectX 7 automation library, written from their documented layouts.

struct D3DVECTOR {
  float x = 0, y = 0, z = 0;
};
static_assert(sizeof(D3DVECTOR) == 12);

// Unlit vertex, vertex format 0x112.
struct D3DVERTEX {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float tu = 0, tv = 0;
};
static_assert(sizeof(D3DVERTEX) == 32);

// Lit vertex, vertex format 0x1E2; colours are packed ARGB.
struct D3DLVERTEX {
  float x = 0, y = 0, z = 0;
  int32_t dwReserved = 0;
  int32_t color = 0;
  int32_t specular = 0;
  float tu = 0, tv = 0;
};
static_assert(sizeof(D3DLVERTEX) == 32);

// Transformed and lit vertex, vertex format 0x1C4.
struct D3DTLVERTEX {
  float sx = 0, sy = 0, sz = 0;
  float rhw = 0;
  int32_t color = 0;
  int32_t specular = 0;
  float tu = 0, tv = 0;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

struct D3DCOLORVALUE {
  float r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(D3DCOLORVALUE) == 16);

struct D3DMATERIAL7 {
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE ambient;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE emissive;
  float power = 0;
};
static_assert(sizeof(D3DMATERIAL7) == 68);

enum CONST_D3DLIGHTTYPE : int32_t {
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
};

struct D3DLIGHT7 {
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
};
static_assert(sizeof(D3DLIGHT7) == 104);

// 4x4 matrix stored row by row; points are row vectors, translation in m41..m43.
struct D3DMATRIX {
  float m11 = 0, m12 = 0, m13 = 0, m14 = 0;
  float m21 = 0, m22 = 0, m23 = 0, m24 = 0;
  float m31 = 0, m32 = 0, m33 = 0, m34 = 0;
  float m41 = 0, m42 = 0, m43 = 0, m44 = 0;

  float& at(int r, int c) { return (&m11)[r * 4 + c]; }
  float at(int r, int c) const { return (&m11)[r * 4 + c]; }
};
static_assert(sizeof(D3DMATRIX) == 64);

// Box: minimum corner, then maximum corner.
struct D3DRMBOX {
  D3DVECTOR min;
  D3DVECTOR max;
};
static_assert(sizeof(D3DRMBOX) == 24);

using RECT = win::RECT;

struct D3DRECT {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
static_assert(sizeof(D3DRECT) == 16);

struct D3DVIEWPORT7 {
  int32_t lX = 0, lY = 0, lWidth = 0, lHeight = 0;
  float minz = 0, maxz = 0;
};
static_assert(sizeof(D3DVIEWPORT7) == 24);

// Quaternion: scalar part first, then the vector part.
struct D3DRMQUATERNION {
  float s = 0;
  D3DVECTOR v;
};
static_assert(sizeof(D3DRMQUATERNION) == 16);

// Primitive capabilities of a 3D device (lines or triangles).
struct D3DPRIMCAPS {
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
};
static_assert(sizeof(D3DPRIMCAPS) == 52);

// Capabilities of a 3D device (GetCaps of the device).
struct D3DDEVICEDESC7 {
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
};

}  // namespace korva::dx
#pragma GCC visibility pop
