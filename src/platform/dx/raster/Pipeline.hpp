#pragma once
// Internal structures shared by the stages of the software pipeline: vertex processing,
// clipping and set-up, and the per-block pixel stage.
#include <cstdint>
#include <cstddef>
#include <cstring>

#include "platform/dx/raster/Rasterizer.hpp"
#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva::dx::raster::detail {

inline float SatF(float a) { return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }

using rt::BitsFloat;
using rt::FloatBits;

// Vertex attributes after processing, colours in [0, 1].
enum AttrSlot { kDR, kDG, kDB, kDA, kSR, kSG, kSB, kFog, kU0, kV0, kU1, kV1, kAttrCount };

// Clip codes.
enum : uint32_t {
  kClipLeft = 1, kClipRight = 2, kClipTop = 4, kClipBottom = 8, kClipNear = 16, kClipFar = 32,  // view volume
  kGuardLeft = 64, kGuardRight = 128, kGuardTop = 256, kGuardBottom = 512, kClipW = 1024,
  kMustClip = kClipNear | kClipFar | kGuardLeft | kGuardRight | kGuardTop | kGuardBottom | kClipW,
};

struct ClipVert {
  float x, y, z, w;
  float a[kAttrCount];
  uint32_t clip;
};

inline constexpr int kMaxPlanes = 2 + kAttrCount;  // z, q, then the attributes of the draw
inline constexpr int kSubBits = 8;
inline constexpr float kSubScale = 256.0f;

// A primitive ready to rasterise. A plane gives value = p[0] + p[1]*(x - ox) + p[2]*(y - oy) at pixel (x, y):
// pz is depth, pq is 1/w, pa[j][slot] the attribute/w of each attribute slot (the slots of the
// draw's planes are set).
struct Prim {
  uint8_t kind;  // 0 triangle, 1 line, 2 point
  uint32_t ctx;  // draw context of a queued primitive
  int32_t minX, minY, maxX, maxY;  // inclusive pixel box inside the scissor
  // Triangle edges: pixel (x, y) is covered when ea*x + eb*y + ec >= 0 for all three.
  int32_t ea[3], eb[3];
  int64_t ec[3];
  // Line: screen start and end.
  float lx0, ly0, lx1, ly1;
  float ox, oy;
  float pz[3], pq[3];
  alignas(16) float pa[3][kAttrCount];
};

inline constexpr int kBatch = 64;
inline constexpr int kMaxStages = kStageCount;

inline constexpr size_t kPlanBytes = 1024;

struct Batch {
  int n;
  // What a fused kernel derives once per draw (FastFill.hpp), for the context planCtx; whoever
  // hands the batch out clears planCtx where a context may change or move.
  const void* planCtx = nullptr;
  alignas(32) unsigned char plan[kPlanBytes];
  alignas(32) int32_t x[kBatch + 8];  // room for a whole row of eight written past the last pixel
  alignas(32) int32_t y[kBatch + 8];
  alignas(32) float dx[kBatch];
  alignas(32) float dy[kBatch];
  alignas(32) uint32_t zq[kBatch];
  alignas(32) float w[kBatch];
  alignas(32) float attr[kAttrCount][kBatch];
  alignas(32) float tex[2][4][kBatch];  // this stage's texel and the previous stage's (premodulate)
  alignas(32) float cur[4][kBatch];
  alignas(32) float arg[3][4][kBatch];
  alignas(32) float res[4][kBatch];
  alignas(32) float u[kBatch];
  alignas(32) float v[kBatch];
  alignas(32) float du[kBatch];  // bump offsets for the next stage
  alignas(32) float dv[kBatch];
  alignas(32) float lum[kBatch];
  alignas(32) float keep[kBatch];  // colour-key coverage
  alignas(32) float r2[kBatch];    // squared texel footprint of each pixel's quad
  alignas(32) float lod[kBatch];   // its level of detail
};

struct DrawCtx;
using DepthFn = int (*)(const DrawCtx&, const Prim&, Batch&, bool writeNow);
using WriteFn = void (*)(const DrawCtx&, Batch&);
using RasterFn = void (*)(const DrawCtx&, const Prim&, int, int, int, int, Batch&);
// Two triangles on either side of a shared edge drawn in one walk; false (nothing drawn) where
// they are not such a pair.
using RasterPairFn = bool (*)(const DrawCtx&, const Prim&, const Prim&, int, int, int, int, Batch&);
using CombineFn = void (*)(const DrawCtx&, const Prim&, Batch&);
using ShadeFn = void (*)(const DrawCtx&, const Prim&, Batch&);  // the pixel stages of a batch

inline constexpr int kMaxLevels = 16;

// A stage's texture as the draw saw it: the level views are copied so that a queued draw does not
// depend on the device's Texture record.
struct SamplerCtx {
  win::PixelView level[kMaxLevels];
  int levels = 0;
  uint32_t keyLow = 0, keyHigh = 0;
  int addrU = taddress::WRAP, addrV = taddress::WRAP;
  int mag = tfilter::POINT, min = tfilter::POINT, mip = tfilter::MIP_NONE;
  float lodBias = 0;
  int maxMip = 0;
  float border[4] = {0, 0, 0, 0};  // r g b a
  bool colorKey = false;
  bool operator==(const SamplerCtx&) const = default;
};

struct StageCtx {
  int colorOp = top::DISABLE, alphaOp = top::DISABLE;
  uint32_t carg1 = 0, carg2 = 0, aarg1 = 0, aarg2 = 0;
  bool sample = false;  // a texture is bound and read
  bool usesTexture = false;
  int uPlane = -1;      // plane of u/w (v/w follows), -1 when the set is absent
  bool needLod = false;  // the level of detail picks the mipmap or the filter
  SamplerCtx s;
  float bump[4] = {0, 0, 0, 0};
  float lscale = 0, loffset = 0;
  bool operator==(const StageCtx&) const = default;
};

enum class TargetKind : uint8_t { RGB565, ARGB1555, ARGB4444, X8888, A8888 };
enum class DepthKind : uint8_t { None, Z16, Z24S8, Z32 };

// The states of a draw before its stages. Queued draws share a context when these and their
// stages compare equal field by field (the records have padding, so bytes would not do).
struct DrawHead {
  win::PixelView color, depth;
  TargetKind target = TargetKind::X8888;
  DepthKind depthKind = DepthKind::None;
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;  // scissor, exclusive end
  int cull = cull::CCW, fill = fill::SOLID;
  bool flat = false, lastPixel = true;
  bool zTest = false, zWrite = false;
  int zFunc = cmp::LESSEQUAL;
  // Planes of the draw: attribute slot read for each plane after z and q.
  int nPlanes = 2;
  int planeSrc[kMaxPlanes] = {};
  int pDiffuse = -1, pSpecular = -1, pFog = -1;  // first plane of each group, -1 when absent
  int nStages = 0;
  bool passDiffuse = true;  // the stages reduce to current = diffuse
  float tfactor[4] = {1, 1, 1, 1};
  bool usesTFactor = false;  // a stage reads TFACTOR (its alpha included)
  bool specular = false;
  int fogKind = 0;  // 0 none, 1 vertex factor, 2 table
  int fogTable = fog::NONE;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
  float fogColor[3] = {0, 0, 0};
  bool alphaTest = false;
  int alphaFunc = cmp::ALWAYS;
  float alphaRef = 0;  // 0..255
  bool blend = false;
  int srcBlend = blend::ONE, dstBlend = blend::ZERO;
  bool keyKill = false;  // colour-keyed texels discard pixels
  bool lateZ = false;    // a later test may discard: write depth after it
  DepthFn depthFn = nullptr;
  WriteFn writeFn = nullptr;
  RasterFn rasterFn = nullptr;
  RasterPairFn rasterPairFn = nullptr;
  CombineFn combineFn = nullptr;
  ShadeFn shadeFn = nullptr;  // a fused kernel for the draw's states (FastFill.hpp), else null
  bool operator==(const DrawHead&) const = default;
};

struct DrawCtx : DrawHead {
  StageCtx st[kMaxStages];  // last, so that a copy can stop after the used stages
};

// Bytes of a context up to its stage n (the head alone for 0).
inline size_t CtxBytes(const DrawCtx& c, int n) {
  return static_cast<size_t>(reinterpret_cast<const char*>(c.st + n) - reinterpret_cast<const char*>(&c));
}
inline size_t CtxBytes(const DrawCtx& c) { return CtxBytes(c, c.nStages); }
// Same states and the same used stages.
inline bool SameCtx(const DrawCtx& a, const DrawCtx& b) {
  if (static_cast<const DrawHead&>(a) != static_cast<const DrawHead&>(b)) return false;
  for (int i = 0; i < a.nStages; ++i)
    if (a.st[i] != b.st[i]) return false;
  return true;
}

// Copies a context up to its last used stage.
inline void CopyCtx(DrawCtx& dst, const DrawCtx& src) {
  std::memcpy(static_cast<void*>(&dst), &src, CtxBytes(src));
}

// Pixel stage entry points (Shade.cpp): the kernels of the best instruction set the processor has.
void ChooseFunctions(DrawCtx& c);
// Rasterises one primitive inside the pixel rectangle [x0, x1) x [y0, y1).
inline void RasterPrim(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
  c.rasterFn(c, p, x0, y0, x1, y1, b);
}
// Kernel sets; the choice only changes speed, never a pixel.
enum class Isa : uint8_t { Baseline, Avx2 };
Isa BestIsa();
// Kernels for the draws set up from now on (tests compare the sets); returns the previous choice.
Isa UseIsa(Isa isa);
Isa ActiveIsa();
// The fused kernels for the draws set up from now on (tests compare them with the general path;
// KORVA_NO_FAST_FILL in the environment starts with them off); returns the previous choice.
bool UseFastFill(bool on);
bool FastFillActive();

}  // namespace korva::dx::raster::detail

namespace korva::dx::raster::detail {

// Depth value as stored in the buffer (24-bit depth sits above the stencil byte).
inline uint32_t QuantizeDepth(DepthKind k, float z) {
  z = SatF(z);
  switch (k) {
    case DepthKind::Z16: return static_cast<uint32_t>(z * 65535.0f + 0.5f);
    case DepthKind::Z24S8: return static_cast<uint32_t>(static_cast<double>(z) * 16777215.0 + 0.5);
    case DepthKind::Z32: return static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
    default: return 0;
  }
}

inline DepthKind DepthKindOf(win::PixelFormat f) {
  switch (f) {
    case win::PixelFormat::Z16: return DepthKind::Z16;
    case win::PixelFormat::Z24S8: return DepthKind::Z24S8;
    case win::PixelFormat::Z32: return DepthKind::Z32;
    default: return DepthKind::None;
  }
}

}  // namespace korva::dx::raster::detail

namespace korva::dx::raster::detail {

// A light ready for per-vertex evaluation in camera space.
struct LightV {
  int type;
  float pos[3], dir[3];  // dir: unit vector towards the light for directional lights, spot axis otherwise
  float diffuse[3], specular[3], ambient[3];
  float range, att0, att1, att2, cosTheta, cosPhi, falloff;
};

struct VertexCtx {
  // Layout of the input record.
  int stride = 0;
  bool rhw = false;
  int normalOff = -1, diffuseOff = -1, specularOff = -1;
  int texCount = 0, texOff[2] = {-1, -1};
  // Transforms (row vectors).
  float wvp[16], wv[16], nrm[9];
  // Viewport mapping and guard band of clip space.
  float guardX = 1, guardY = 1;
  // Lighting.
  bool lighting = false, specular = false, localViewer = true, normalize = false;
  int srcDiffuse = 0, srcAmbient = 0, srcSpecular = 0, srcEmissive = 0;  // 0 material, 1 vertex diffuse, 2 vertex specular
  float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4], power = 0;
  float ambient[3];
  const LightV* lights = nullptr;
  int lightCount = 0;
  // Vertex fog.
  int fogMode = fog::NONE;  // NONE when the vertex stage computes no fog factor
  bool rangeFog = false, tlFog = false;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
};

void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out);

// The kernels of each instruction set behind ChooseFunctions and ProcessVertices.
namespace sse2 {
void ChooseFunctions(DrawCtx& c);
void FastFillFor(DrawCtx& c);
void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out);
}  // namespace sse2
namespace avx2 {
void ChooseFunctions(DrawCtx& c);
void FastFillFor(DrawCtx& c);
void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out);
}  // namespace avx2

// Projection of clip space to the screen; for pre-transformed vertices the scale is 1 and the offset 0.
struct ScreenMap {
  float sx = 1, ox = 0, sy = 1, oy = 0, sz = 1, oz = 0;
  bool flipY = false;  // the mapping flips y (orientation of the screen against clip space)
  float guardX = 1, guardY = 1;
  bool clipDepth = true;  // near and far planes (not for pre-transformed vertices)
};

// Turns assembled primitives into rasterisable records (clipping, culling, projection, planes).
// Each call writes at most kSetupOut records to out and returns their count.
// A Setup keeps the screen positions of the vertices its triangles shared (by address): the
// vertices must keep their values while it lives, as the processed vertices of a draw do.
inline constexpr int kSetupOut = 16;
class Setup {
 public:
  Setup(const DrawCtx& c, const ScreenMap& m);
  int Triangle(const ClipVert& a, const ClipVert& b, const ClipVert& cc, const ClipVert& flat, Prim* out) const;
  // The general path of Triangle (clipping, every fill mode), which its direct path for
  // triangles that need no clipping must match record for record.
  int GeneralTriangle(const ClipVert& a, const ClipVert& b, const ClipVert& cc, const ClipVert& flat, Prim* out) const;
  int Line(const ClipVert& a, const ClipVert& b, const ClipVert& flat, Prim* out) const;
  int Point(const ClipVert& a, Prim* out) const;

 private:
  struct SV {
    float x, y, z, q;
    int32_t X, Y;
    const ClipVert* v;
  };
  bool Project(const ClipVert& v, SV& s) const;
  bool Remember(const ClipVert& v, size_t slot) const;
  bool TriangleSetup(const SV& a, const SV& b, const SV& c, const ClipVert& flat, bool cw, Prim& p) const;
  bool Bound(const SV& a, const SV& b, const SV& c, int64_t area, const SV* v[3], Prim& p) const;
  void TrianglePlanes(const SV* const v[3], int64_t area, const ClipVert& flat, Prim& p) const;
  bool LineSetup(const SV& a, const SV& b, const ClipVert& flat, Prim& p) const;
  bool PointSetup(const SV& a, Prim& p) const;
  int ClipPolygon(ClipVert* buf0, ClipVert* buf1, int n, uint32_t planes, ClipVert** result) const;
  bool ClipLine(ClipVert& a, ClipVert& b, uint32_t planes) const;
  float Dist(const ClipVert& v, uint32_t plane) const;

  const DrawCtx& c_;
  const ScreenMap& m_;
  bool direct_ = true;                 // solid fill: triangles that need no clipping skip the clipper
  bool keepCw_ = true, keepCcw_ = true;  // orientations the cull mode keeps
  uint32_t planeGroups_ = 0;           // groups of four attribute slots the draw's planes read
  // Projected vertices by address, direct-mapped: in a grid up to 128 cells wide, a vertex stays
  // from the triangles of one row of cells to those of the next.
  static constexpr int kSeen = 256;
  mutable const ClipVert* seen_[kSeen];
  mutable SV seenSV_[kSeen];
  // Processed vertices lie in arrays 17 words apart; 17 is odd, so any kSeen neighbours take
  // kSeen different slots.
  static_assert(sizeof(ClipVert) == 17 * 4 && (kSeen & (kSeen - 1)) == 0);
  static size_t Slot(const ClipVert& v) { return (reinterpret_cast<uintptr_t>(&v) >> 2) & (kSeen - 1); }
};

}  // namespace korva::dx::raster::detail
