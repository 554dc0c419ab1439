#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/win/PixelFormat.hpp"

namespace korva::dx::raster {

// Boundary between the Direct3D device object (which keeps the state API and the trace) and
// the software pipeline that turns draw calls into pixels.

inline constexpr int kRenderStateCount = 256;
inline constexpr int kStageCount = 8;
inline constexpr int kStageStateCount = 32;

// A texture surface as the pipeline reads it: level 0 first, then its mipmaps.
struct Texture {
  std::vector<win::PixelView> levels;
  bool colorKeyEnabled = false;  // source colour key: texels in [low, high] (raw values) are transparent
  uint32_t colorKeyLow = 0;
  uint32_t colorKeyHigh = 0;
};

struct Light {
  D3DLIGHT7 light;
  bool enabled = false;
};

// Everything a draw depends on. Render states and texture-stage states hold raw 32-bit values
// (the float states FOGSTART, FOGEND, FOGDENSITY hold the float's bits).
struct DeviceState {
  uint32_t renderStates[kRenderStateCount] = {};
  uint32_t stageStates[kStageCount][kStageStateCount] = {};
  D3DMATRIX world, view, projection;
  D3DVIEWPORT7 viewport;
  D3DMATERIAL7 material;
  std::vector<Light> lights;  // indexed by light index
  const Texture* textures[kStageCount] = {};
  // Change counters that let the pipeline keep what it derived for the draw before: whoever
  // keeps the record raises `version` when anything above but the world transform changes (a
  // texture's views included) and `worldVersion` when the world transform does. 0 (the
  // default) keeps nothing: every draw derives its states afresh.
  uint64_t version = 0, worldVersion = 0;

  // The DirectX 7 defaults (identity transforms, ZENABLE on, CULLMODE CCW, stage 0 MODULATE...).
  static DeviceState Defaults();
};

// Where a draw writes: the colour target and, when attached, the depth buffer.
struct RenderTarget {
  win::PixelView color;
  win::PixelView depth;  // format Z16, Z24S8 or Z32; bits null when no z-buffer is attached
};

class Rasterizer {
 public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Threads of the pipeline; 0 or 1 draws on the calling thread. With more, the vertices, the
  // set-up and the pixels (64 x 64 tiles) of the draws are spread over worker threads.
  void SetThreads(int threads);
  int Threads() const;

  // Deferred mode (off by default): a draw is checked and its states, vertex records and
  // indices are copied when called (the caller may reuse its arrays at once); it is transformed,
  // set up and drawn by the next Flush() at the latest (or when the target changes, on Clear, or
  // when the queue fills; without worker threads at once). While draws are queued the caller
  // keeps the target, the depth buffer and the pixels of every texture they use alive and
  // unchanged, and calls Flush() before reading or writing any of them by other means (lock,
  // DC, blit, present) and at the end of a scene. Off: every draw has written its pixels when it
  // returns. Threads and deferral change no pixel: within a tile the primitives keep their order.
  void SetDeferred(bool deferred);
  bool Deferred() const;
  void Flush();
  // Queued draws read or write the pixels that start at `pixels`: their target, its depth
  // buffer or a level of a texture they sample. Only then must the caller flush before it
  // reaches those pixels by other means.
  bool References(const void* pixels) const;
  // Queued draws write those pixels (their target or depth buffer).
  bool Writes(const void* pixels) const;
  int QueuedDraws() const;

  // Primitive types: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 strip, 6 fan.
  // `vertices` holds `vertexCount` records of the size the FVF gives. Returns DD_OK, or
  // DDERR_INVALIDPARAMS (bad type, FVF, count or index) having drawn nothing.
  int32_t DrawPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType, uint32_t fvf,
                        const void* vertices, int32_t vertexCount);
  int32_t DrawIndexedPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType,
                               uint32_t fvf, const void* vertices, int32_t vertexCount, const uint16_t* indices,
                               int32_t indexCount);
  // flags: 1 target, 2 z-buffer. Rectangles in target pixels, clipped to the viewport.
  int32_t Clear(const RenderTarget& target, const D3DVIEWPORT7& viewport, int32_t rectCount, const D3DRECT* rects,
                int32_t flags, uint32_t color, float z);
  // Bits 0..5 (left, right, top, bottom, front, back): sphere not wholly inside that plane;
  // bits 12..17: wholly outside it.
  int32_t ComputeSphereVisibility(const DeviceState& state, const D3DVECTOR& centre, float radius) const;

  // Bytes per vertex of an FVF code, 0 when the code is not supported.
  static int32_t VertexSize(uint32_t fvf);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korva::dx::raster
