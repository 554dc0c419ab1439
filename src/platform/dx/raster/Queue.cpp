#include "platform/dx/raster/Queue.hpp"

#include <algorithm>
#include <cstring>

namespace korva::dx::raster {

using namespace detail;

void Rasterizer::Impl::Enqueue(const DeviceState& s, const RenderTarget& t, const DrawSetup& d, int32_t type,
                               int32_t count, const uint8_t* data, int32_t stride, int lo, int hi,
                               const uint16_t* indices) {
  Reserve(t, static_cast<size_t>(hi - lo + 1));
  if (vertexStates.empty() || lastVertexSerial != ctxSerial) {
    VertexState& vs = vertexStates.emplace_back();
    vs.v = d.v;
    vs.v.lights = nullptr;
    vs.m = d.m;
    vs.view = s.view, vs.projection = s.projection;
    vs.light = lightStore.size();
    lightStore.insert(lightStore.end(), d.v.lights, d.v.lights + d.v.lightCount);
    lastVertexSerial = ctxSerial;
  }
  Queued& q = queue.emplace_back();
  q.ctx = AddCtx(d.c, ctxSerial);
  q.type = type;
  q.count = count;
  q.indexed = indices != nullptr;
  q.nv = hi - lo + 1;
  // Consecutive draws of the same records and indices (a model drawn at many places) share
  // one copy of them.
  const uint8_t* records = data + static_cast<size_t>(lo) * stride;
  const size_t bytes = static_cast<size_t>(q.nv) * static_cast<size_t>(stride);
  if (lastVtxBytes != bytes || std::memcmp(vertexBytes.data() + lastVtx, records, bytes) != 0) {
    lastVtx = vertexBytes.size(), lastVtxBytes = bytes;
    vertexBytes.insert(vertexBytes.end(), records, records + bytes);
  }
  q.vtx = lastVtx;
  q.idx = 0;
  if (indices) {
    const size_t n = static_cast<size_t>(count);
    if (lo != 0 || lastIdxCount != n || std::memcmp(indexStore.data() + lastIdx, indices, n * sizeof(uint16_t)) != 0) {
      lastIdx = indexStore.size(), lastIdxCount = n;
      indexStore.insert(indexStore.end(), indices, indices + n);
      if (lo != 0) {
        uint16_t* dst = indexStore.data() + lastIdx;
        for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(dst[i] - lo);
      }
    }
    q.idx = lastIdx;
  }
  q.vertexState = vertexStates.size() - 1;
  q.slots = Slots(type, count);
  q.world = s.world;
  queuedVertices += static_cast<size_t>(q.nv);
}

void Rasterizer::Impl::RunSetup(SetupTask& task) {
  task.prims.clear();
  task.pairTile.clear();
  task.pairPrim.clear();
  const int tiles = tilesX * tilesY;
  task.tileCost.assign(static_cast<size_t>(tiles), 0);
  for (size_t pi = task.firstPiece; pi < task.endPiece; ++pi) {
    const Piece& piece = pieces[pi];
    const Queued& q = queue[piece.draw];
    const DrawCtx& c = Ctx(q.ctx);
    const ClipVert* vs;
    if (q.clip >= 0) {
      vs = clipStore.data() + q.clip;
    } else {
      if (task.scratch.size() < static_cast<size_t>(q.nv)) task.scratch.resize(static_cast<size_t>(q.nv));
      ProcessQueued(q, 0, q.nv, task.scratch.data());
      vs = task.scratch.data();
    }
    const uint16_t* ix = indexStore.data() + q.idx;
    const uint32_t ctx = q.ctx;
    Setup su(c, vertexStates[q.vertexState].m);
    auto emit = [&](Prim* out, int n) {
      for (int k = 0; k < n; ++k) {
        Prim& p = out[k];
        p.ctx = ctx;
        const uint32_t index = static_cast<uint32_t>(task.prims.size());
        task.prims.push_back(p);
        const int tx0 = p.minX >> kTileShift, tx1 = p.maxX >> kTileShift;
        const int ty0 = p.minY >> kTileShift, ty1 = p.maxY >> kTileShift;
        for (int ty = ty0; ty <= ty1; ++ty) {
          const int rows = std::min(p.maxY, (ty << kTileShift) + kTile - 1) - std::max(p.minY, ty << kTileShift) + 1;
          for (int tx = tx0; tx <= tx1; ++tx) {
            const int tile = ty * tilesX + tx;
            const int cols = std::min(p.maxX, (tx << kTileShift) + kTile - 1) - std::max(p.minX, tx << kTileShift) + 1;
            task.pairTile.push_back(static_cast<uint32_t>(tile));
            task.pairPrim.push_back(index);
            task.tileCost[static_cast<size_t>(tile)] += kPrimCost + int64_t(rows) * cols;
          }
        }
      }
    };
    if (q.indexed)
      Assemble(su, q.type, piece.s0, piece.s1, [&](int64_t i) -> const ClipVert& { return vs[ix[i]]; }, emit);
    else
      Assemble(su, q.type, piece.s0, piece.s1, [&](int64_t i) -> const ClipVert& { return vs[i]; }, emit);
  }
  // Counting sort by tile; stable, so each bin keeps the order of submission.
  task.binStart.assign(static_cast<size_t>(tiles) + 1, 0);
  for (uint32_t t : task.pairTile) ++task.binStart[t + 1];
  for (int t = 0; t < tiles; ++t) task.binStart[t + 1] += task.binStart[t];
  task.binPrims.resize(task.pairPrim.size());
  task.cursor.assign(task.binStart.begin(), task.binStart.end() - 1);
  for (size_t e = 0; e < task.pairPrim.size(); ++e) task.binPrims[task.cursor[task.pairTile[e]]++] = task.pairPrim[e];
}

// Draws every queued draw: vertices of big draws, then set-up and binning, then the tiles, each
// phase spread over the workers. Within a tile the primitives keep the order of submission.
void Rasterizer::Impl::Flush() {
  if (queue.empty()) return;
  const int workers = pool.Size() + 1;

  // Vertices of big draws, in chunks; small draws are transformed by their set-up task.
  size_t clipTotal = 0;
  vertexJobs.clear();
  for (size_t d = 0; d < queue.size(); ++d) {
    Queued& q = queue[d];
    q.clip = -1;
    if (q.nv < kBigDraw) continue;
    q.clip = static_cast<int64_t>(clipTotal);
    clipTotal += static_cast<size_t>(q.nv);
    for (int v = 0; v < q.nv; v += kVertexChunk) vertexJobs.emplace_back(d, v);
  }
  if (!vertexJobs.empty()) {
    if (clipStore.size() < clipTotal) clipStore.resize(clipTotal);
    Run(static_cast<int>(vertexJobs.size()), vertexJobs.size() > 1, [&](int job, int) {
      const Queued& q = queue[vertexJobs[static_cast<size_t>(job)].first];
      const int first = vertexJobs[static_cast<size_t>(job)].second;
      const int n = std::min(kVertexChunk, q.nv - first);
      ProcessQueued(q, first, n, clipStore.data() + q.clip + first);
    });
  }

  // Set-up and tiles in rounds of a bounded number of primitive positions, so that a huge draw
  // does not hold all its primitives at once.
  int64_t totalSlots = 0;
  for (const Queued& q : queue) totalSlots += q.slots;
  const int tiles = tilesX * tilesY;
  for (int i = 0; i < workers; ++i) BatchFor(i);
  size_t draw = 0;
  int64_t at = 0;  // next position of queue[draw]
  while (draw < queue.size()) {
    const int64_t roundSlots = std::min(totalSlots, kRoundSlots);
    // Big draws split, small ones grouped, about equal work per task.
    const int wantTasks = roundSlots < 512 ? 1 : static_cast<int>(std::min<int64_t>(4 * workers, (roundSlots + 255) / 256));
    const int64_t perTask = std::max<int64_t>(1, (roundSlots + wantTasks - 1) / wantTasks);
    pieces.clear();
    taskCount = 0;
    int64_t inTask = 0, left = roundSlots;
    size_t firstPiece = 0;
    auto closeTask = [&] {
      if (tasks.size() <= taskCount) tasks.resize(taskCount + 1);
      tasks[taskCount].firstPiece = firstPiece;
      tasks[taskCount].endPiece = pieces.size();
      ++taskCount;
      firstPiece = pieces.size();
      inTask = 0;
    };
    while (draw < queue.size() && left > 0) {
      const Queued& q = queue[draw];
      if (at >= q.slots) {
        ++draw, at = 0;
        continue;
      }
      int64_t n = std::min({q.slots - at, perTask - inTask, left});
      // A small draw stays whole in one task, which transforms its vertices once.
      if (q.clip < 0 && at == 0 && n < q.slots && q.slots <= perTask) {
        if (inTask > 0) {
          closeTask();
          continue;
        }
        n = q.slots;
      }
      pieces.push_back(Piece{draw, at, at + n});
      at += n, inTask += n, left -= n, totalSlots -= n;
      if (inTask >= perTask || left <= 0) closeTask();
    }
    if (inTask > 0) closeTask();
    while (draw < queue.size() && at >= queue[draw].slots) ++draw, at = 0;
    Run(static_cast<int>(taskCount), taskCount > 1, [&](int t, int) { RunSetup(tasks[static_cast<size_t>(t)]); });

    // Tiles, the costliest first; a tile that costs much more than its share is cut into bands
    // of rows, so that no tile is left to draw alone at the end.
    tileCost.assign(static_cast<size_t>(tiles), 0);
    int64_t total = 0;
    for (size_t t = 0; t < taskCount; ++t) {
      const SetupTask& st = tasks[t];
      for (int i = 0; i < tiles; ++i) tileCost[static_cast<size_t>(i)] += st.tileCost[static_cast<size_t>(i)];
    }
    for (int64_t c : tileCost) total += c;
    const bool parallel = workers > 1 && total >= kParallelTiles;
    const int64_t share = parallel ? std::max<int64_t>(1, total / (kBandsPerWorker * workers)) : total + 1;
    tileJobs.clear();
    for (int i = 0; i < tiles; ++i) {
      const int64_t cost = tileCost[static_cast<size_t>(i)];
      if (cost == 0) continue;
      int bands = 1;
      while (bands < kTile / kMinBand && cost > share * bands) bands *= 2;
      const int rows = kTile / bands;
      for (int k = 0; k < bands; ++k) tileJobs.push_back(TileJob{cost / bands, i, k * rows, (k + 1) * rows});
    }
    std::stable_sort(tileJobs.begin(), tileJobs.end(), [](const TileJob& a, const TileJob& b) { return a.cost > b.cost; });
    auto drawTile = [&](int index, int worker) {
      const TileJob& job = tileJobs[static_cast<size_t>(index)];
      const int tile = job.tile;
      const int x0 = (tile % tilesX) * kTile, y0 = (tile / tilesX) * kTile;
      Batch& b = *batches[static_cast<size_t>(worker)];
      b.planCtx = nullptr;  // the contexts move with each flush
      const int ty0 = y0 + job.y0, ty1 = y0 + job.y1;
      // A triangle waits for the next of its draw: the two may make a pair that is drawn in one walk.
      const Prim* held = nullptr;
      for (size_t t = 0; t < taskCount; ++t) {
        const SetupTask& st = tasks[t];
        for (uint32_t e = st.binStart[tile]; e < st.binStart[tile + 1]; ++e) {
          const Prim& p = st.prims[st.binPrims[e]];
          const DrawCtx& c = Ctx(p.ctx);
          if (held) {
            const Prim& h = *held;
            held = nullptr;
            if (h.ctx == p.ctx && c.rasterPairFn(c, h, p, x0, ty0, x0 + kTile, ty1, b)) continue;
            RasterPrim(Ctx(h.ctx), h, x0, ty0, x0 + kTile, ty1, b);
          }
          if (c.rasterPairFn)
            held = &p;
          else
            RasterPrim(c, p, x0, ty0, x0 + kTile, ty1, b);
        }
      }
      if (held) RasterPrim(Ctx(held->ctx), *held, x0, ty0, x0 + kTile, ty1, b);
    };
    // A woken worker costs the caller a system call and the worker a wake-up: each has work worth it.
    Run(static_cast<int>(tileJobs.size()), parallel && tileJobs.size() >= 2, drawTile,
        static_cast<int>(std::min<int64_t>(total / kCostPerHelper, tiles)));
  }

  queue.clear();
  vertexBytes.clear();
  indexStore.clear();
  lastVtxBytes = lastIdxCount = 0;
  lightStore.clear();
  vertexStates.clear();
  ctxBytes.clear();
  lastCtxSize = 0;
  queuedVertices = 0;
}

}  // namespace korva::dx::raster
