#pragma once
// The queue of deferred draws and the binner: queued draws are transformed, set up, binned to
// 64 x 64 pixel tiles and drawn tile by tile (a busy tile in bands of rows) on the worker threads.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dx/raster/DrawState.hpp"
#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/Pool.hpp"

namespace korva::dx::raster {

namespace detail {

constexpr int kTileShift = 6;  // 64 x 64 pixel tiles
constexpr int kTile = 1 << kTileShift;
// Limits of the queue: beyond them the queued draws are drawn before the next one is taken.
constexpr size_t kMaxQueuedDraws = 16384;
constexpr size_t kMaxQueuedVertices = size_t(1) << 18;
constexpr int kVertexChunk = 2048;  // vertices per task of the vertex phase
constexpr int kBigDraw = 4096;      // draws with more vertices are transformed in their own phase
// Clears: bands of about this many pixels, in parallel from this many pixels on, on at most
// this many workers besides the caller (a clear is bound by memory, not by processors).
constexpr int64_t kClearBand = 32768;
constexpr int64_t kParallelClear = 65536;
constexpr int kClearHelpers = 3;
// Tile jobs: a primitive costs as much as this many pixels of its box in a tile; tiles are drawn
// in parallel from this total cost on, and cut into bands (of at least kMinBand rows) until a
// band costs no more than a worker's share over kBandsPerWorker.
constexpr int64_t kPrimCost = 64;
constexpr int64_t kParallelTiles = 8192;
constexpr int kMinBand = 8;
constexpr int kBandsPerWorker = 4;
constexpr int64_t kCostPerHelper = 16384;  // tile cost that wakes one more worker
constexpr int64_t kRoundSlots = int64_t(1) << 17;  // primitive positions set up before their tiles are drawn

// Primitive positions of an assembled draw: the count of (i, i + 1, i + 2)-style steps.
inline int64_t Slots(int32_t type, int32_t count) {
  switch (type) {
    case prim::POINTLIST: return count;
    case prim::LINELIST: return count / 2;
    case prim::LINESTRIP: return count - 1;
    case prim::TRIANGLELIST: return count / 3;
    default: return count - 2;  // strip, fan
  }
}

// Sets up the primitives at positions [s0, s1) of a draw; at(i) gives the processed vertex of
// element i (an index for indexed draws), emit(out, n) takes the records of one position.
template <class At, class EmitFn>
void Assemble(const Setup& su, int32_t type, int64_t s0, int64_t s1, const At& at, EmitFn&& emit) {
  Prim out[kSetupOut];
  switch (type) {
    case prim::POINTLIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Point(at(s), out));
      break;
    case prim::LINELIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Line(at(2 * s), at(2 * s + 1), at(2 * s), out));
      break;
    case prim::LINESTRIP:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Line(at(s), at(s + 1), at(s), out));
      break;
    case prim::TRIANGLELIST:
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Triangle(at(3 * s), at(3 * s + 1), at(3 * s + 2), at(3 * s), out));
      break;
    case prim::TRIANGLESTRIP:
      for (int64_t s = s0; s < s1; ++s) {
        if (s & 1)
          emit(out, su.Triangle(at(s), at(s + 2), at(s + 1), at(s), out));
        else
          emit(out, su.Triangle(at(s), at(s + 1), at(s + 2), at(s), out));
      }
      break;
    default:  // fan
      for (int64_t s = s0; s < s1; ++s) emit(out, su.Triangle(at(0), at(s + 1), at(s + 2), at(s + 1), out));
      break;
  }
}

}  // namespace detail

using namespace detail;  // an internal header: the pipeline's own types

struct Rasterizer::Impl {
  int threads = 0;
  bool deferred = false;
  Pool pool;
  std::vector<std::unique_ptr<Batch>> batches;
  std::vector<ClipVert> verts;  // vertices of an immediate draw
  detail::Prim heldPrim;         // its triangle that waits for the next (a pair is drawn at once)
  std::vector<LightV> lights;
  DrawSetup setup;
  // What `setup` was derived from (DeviceState::version): a draw with the same key takes it as
  // it is, one that differs only in the world transform renews the transforms alone.
  struct SetupKey {
    const DeviceState* state = nullptr;  // null: nothing kept
    uint64_t version = 0, worldVersion = 0;
    uint32_t fvf = 0;
    RenderTarget target;
    Isa isa = Isa::Baseline;
    bool fastFill = false;
  } setupKey;
  int32_t setupResult = 0;
  bool setupDrawable = false;
  bool transformsStale = false;  // the world transform moved since setup.v's were made
  uint64_t ctxSerial = 0;  // raised whenever setup is derived anew

  // The queue (with worker threads): draws keep copies of their vertex records, indices and
  // lights, and are transformed, set up, binned and drawn by Flush().
  struct Queued {
    uint32_t ctx;  // offset of the context in ctxBytes
    int32_t type, count;
    bool indexed;
    int32_t nv;          // vertex records kept (those the draw references)
    size_t vtx;          // offset of the records in vertexBytes
    size_t idx;          // offset of the indices (less the lowest one) in indexStore
    size_t vertexState;  // index in vertexStates
    int64_t slots;       // primitive positions
    int64_t clip = -1;   // offset of the processed vertices in clipStore (big draws)
    D3DMATRIX world;     // the transforms are made from it where the vertices are processed
  };
  std::vector<Queued> queue;
  // The vertex stage of queued draws but their world transforms: consecutive draws set up
  // alike (the same ctxSerial) share one.
  struct VertexState {
    VertexCtx v;
    ScreenMap m;
    D3DMATRIX view, projection;
    size_t light;  // offset of the lights in lightStore
  };
  std::vector<VertexState> vertexStates;
  uint64_t lastVertexSerial = 0;
  // Contexts of the queued draws, each up to its last used stage; a draw with the same
  // context as the draw before it shares that one.
  std::vector<uint8_t> ctxBytes;
  size_t lastCtx = 0, lastCtxSize = 0;
  uint64_t lastCtxSerial = 0;  // ctxSerial of the last context added
  std::vector<uint8_t> vertexBytes;
  std::vector<uint16_t> indexStore;
  size_t lastVtx = 0, lastVtxBytes = 0;  // the records and indices queued last (0 bytes: none)
  size_t lastIdx = 0, lastIdxCount = 0;
  std::vector<LightV> lightStore;
  std::vector<ClipVert> clipStore;
  size_t queuedVertices = 0;
  RenderTarget queuedTarget;  // target of the queued draws
  // Pixels the queued draws read or write: the target, its depth buffer and the levels of the
  // textures they sample (a few, so a list).
  std::vector<const void*> referenced;
  int tilesX = 0, tilesY = 0;

  // Set-up work: consecutive positions of consecutive draws, with the primitives they made
  // binned to the tiles they touch (submission order kept inside each bin).
  struct Piece {
    size_t draw;
    int64_t s0, s1;
  };
  struct alignas(64) SetupTask {  // a cache line of its own: tasks fill their vectors side by side
    size_t firstPiece = 0, endPiece = 0;
    std::vector<Prim> prims;
    std::vector<uint32_t> pairTile, pairPrim;  // (tile, primitive) in emission order
    std::vector<uint32_t> binStart;            // tiles + 1 offsets into binPrims
    std::vector<uint32_t> binPrims, cursor;
    std::vector<ClipVert> scratch;             // processed vertices of small draws
    std::vector<int64_t> tileCost;             // estimated cost of its primitives in each tile
  };
  std::vector<Piece> pieces;
  std::vector<SetupTask> tasks;
  size_t taskCount = 0;
  std::vector<std::pair<size_t, int>> vertexJobs;  // (draw, first vertex) of the vertex phase
  struct TileJob {  // rows [y0, y1) of a tile
    int64_t cost;
    int tile, y0, y1;
  };
  std::vector<TileJob> tileJobs;
  std::vector<int64_t> tileCost;
  struct ClearRect {
    bool depth;
    int x0, y0, x1, y1;
  };
  struct ClearBand {  // rows [y0, y1) of one buffer
    bool depth;
    int y0, y1;
  };
  std::vector<ClearRect> clearRects;
  std::vector<ClearBand> clearBands;

  Batch& BatchFor(int worker) {
    while (static_cast<int>(batches.size()) <= worker) batches.push_back(std::make_unique<Batch>());
    return *batches[worker];
  }
  bool Parallel() const { return pool.Size() > 0; }
  bool Queueing() const { return Parallel(); }  // without workers every draw is drawn at once

  static bool SameTarget(const RenderTarget& a, const RenderTarget& b) {
    return a.color.bits == b.color.bits && a.color.width == b.color.width && a.color.height == b.color.height &&
           a.color.pitch == b.color.pitch && a.color.format == b.color.format && a.depth.bits == b.depth.bits &&
           a.depth.width == b.depth.width && a.depth.height == b.depth.height && a.depth.pitch == b.depth.pitch &&
           a.depth.format == b.depth.format;
  }

  const DrawCtx& Ctx(uint32_t offset) const { return *reinterpret_cast<const DrawCtx*>(ctxBytes.data() + offset); }
  void Reference(const void* pixels) {
    if (pixels && std::find(referenced.begin(), referenced.end(), pixels) == referenced.end())
      referenced.push_back(pixels);
  }
  bool References(const void* pixels) const {
    return pixels && !queue.empty() && std::find(referenced.begin(), referenced.end(), pixels) != referenced.end();
  }
  bool Writes(const void* pixels) const {
    return pixels && !queue.empty() && (queuedTarget.color.bits == pixels || queuedTarget.depth.bits == pixels);
  }
  // The context of setup.c (derived at ctxSerial `serial`); a new one references the texture
  // levels its stages sample.
  uint32_t AddCtx(const DrawCtx& c, uint64_t serial) {
    const size_t size = CtxBytes(c);
    if (lastCtxSize == size && (lastCtxSerial == serial || SameCtx(Ctx(static_cast<uint32_t>(lastCtx)), c))) {
      lastCtxSerial = serial;
      return static_cast<uint32_t>(lastCtx);
    }
    const size_t at = ctxBytes.size();
    ctxBytes.resize(at + ((size + 15) & ~size_t(15)));
    std::memcpy(ctxBytes.data() + at, &c, size);
    lastCtx = at, lastCtxSize = size, lastCtxSerial = serial;
    for (int i = 0; i < c.nStages; ++i)
      if (c.st[i].sample)
        for (int k = 0; k < c.st[i].s.levels; ++k) Reference(c.st[i].s.level[k].bits);
    return static_cast<uint32_t>(at);
  }
  // Makes the queue ready for an entry on `t` that keeps `vertices` more vertex records.
  void Reserve(const RenderTarget& t, size_t vertices) {
    if (!queue.empty() && (!SameTarget(t, queuedTarget) || queue.size() >= kMaxQueuedDraws ||
                           queuedVertices + vertices > kMaxQueuedVertices))
      Flush();
    if (queue.empty()) {
      queuedTarget = t;
      referenced.clear();
      Reference(t.color.bits);
      Reference(t.depth.bits);
      tilesX = (t.color.width + kTile - 1) >> kTileShift;
      tilesY = (t.color.height + kTile - 1) >> kTileShift;
    }
  }
  void Enqueue(const DeviceState& s, const RenderTarget& t, const DrawSetup& d, int32_t type, int32_t count,
               const uint8_t* data, int32_t stride, int lo, int hi, const uint16_t* indices);
  void ProcessQueued(const Queued& q, int first, int count, ClipVert* out) const {
    const VertexState& vs = vertexStates[q.vertexState];
    VertexCtx v = vs.v;
    v.lights = lightStore.data() + vs.light;
    SetTransforms(q.world, vs.view, vs.projection, v);
    ProcessVertices(v, vertexBytes.data() + q.vtx, first, count, out);
  }
  void RunSetup(SetupTask& task);
  void Flush();
  void Run(int runCount, bool parallel, const std::function<void(int, int)>& fn, int helpers = INT_MAX) {
    if (parallel)
      pool.Run(runCount, fn, helpers);
    else
      for (int i = 0; i < runCount; ++i) fn(i, 0);
  }

  // Derives (or keeps) `setup` for a draw; BuildDraw's result.
  int32_t Prepare(const DeviceState& state, const RenderTarget& target, uint32_t fvfCode, bool& drawable);
  int32_t Draw(const DeviceState& state, const RenderTarget& target, int32_t type, uint32_t fvfCode,
               const void* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount);
};

}  // namespace korva::dx::raster
