/*
 * Draws DirectX 7 primitives in software, clears colour and depth buffers, and tests spheres
 * against the view volume. Both draw calls meet in Impl::Draw, which checks the arguments, has
 * Prepare keep or rebuild the derived setup, and then either queues the draw for the worker
 * threads or transforms, assembles and draws it on the calling thread. Impl holds what draws
 * share: the kept setup, the reused vertex buffer and the queue. Queued draws must land before
 * their pixels are cleared or the workers change, so Clear and SetThreads flush first.
 */
#include "platform/dx/raster/Rasterizer.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/Queue.hpp"

namespace korva::dx::raster {

using namespace detail;

namespace {

// Fills [x0, x1) x [y0, y1) of a buffer; 24-bit depth keeps the stencil byte.
void FillRect(const win::PixelView& v, bool depth, uint32_t value, int x0, int y0, int x1, int y1) {
  // Clear passes bands that may miss a rectangle altogether; they end here.
  if (x0 >= x1 || y0 >= y1) return;
  const int bpp = win::BytesPerPixel(v.format);
  const int w = x1 - x0;
  const bool keepStencil = depth && v.format == win::PixelFormat::Z24S8;
  // A 16-bit value is doubled to fill 32 bits: 0x1234 becomes 0x12341234.
  const uint32_t wide = bpp == 2 ? (value & 0xFFFF) * 0x10001u : value;
  const __m128i fill = _mm_set1_epi32(static_cast<int>(wide));
  // Depth sits in the upper 24 bits and stencil in the low byte, hence the shift and the 0xFF
  // mask.
  const __m128i zbits = _mm_set1_epi32(static_cast<int>(value << 8)), stencil = _mm_set1_epi32(0xFF);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = v.Row(y) + static_cast<intptr_t>(x0) * bpp;
    if (keepStencil) {
      int x = 0;
      for (; x + 4 <= w; x += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(row + 4 * x);
        _mm_storeu_si128(p, _mm_or_si128(zbits, _mm_and_si128(_mm_loadu_si128(p), stencil)));
      }
      for (; x < w; ++x) {
        uint32_t s;
        std::memcpy(&s, row + 4 * x, 4);
        s = (value << 8) | (s & 0xFF);
        std::memcpy(row + 4 * x, &s, 4);
      }
    } else if (bpp == 2 || bpp == 4) {
      const size_t bytes = static_cast<size_t>(w) * bpp;
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), fill);
      // The rest of the row, pixel by pixel: 11 pixels of 2 bytes are one 16-byte store and three
      // copies. The low bytes of wide are the pixel value.
      for (; i < bytes; i += bpp) std::memcpy(row + i, &wide, bpp);
    } else {
      // Other pixel sizes have no block path and are written one at a time.
      for (int x = 0; x < w; ++x) v.SetRaw(x0 + x, y, value);
    }
  }
}

// The lowest and highest of n > 0 indices, eight at a time (the unsigned order is the signed
// order of the values less 0x8000).
void IndexRange(const uint16_t* idx, int32_t n, uint32_t& lo, uint32_t& hi) {
  // SSE2 compares 16-bit lanes for min and max only as signed values, so the top bit is flipped on
  // the way in and back on the way out.
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  // The signed extremes turn back into 0xFFFF and 0, the neutral start values, so fewer than eight
  // indices leave the result to the scalar loop.
  __m128i mn = _mm_set1_epi16(0x7FFF), mx = _mm_set1_epi16(static_cast<short>(0x8000));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(idx + i)), bias);
    mn = _mm_min_epi16(mn, v), mx = _mm_max_epi16(mx, v);
  }
  alignas(16) uint16_t a[8], b[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(a), _mm_xor_si128(mn, bias));
  _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm_xor_si128(mx, bias));
  lo = 0xFFFF, hi = 0;
  for (int k = 0; k < 8; ++k) lo = std::min<uint32_t>(lo, a[k]), hi = std::max<uint32_t>(hi, b[k]);
  for (; i < n; ++i) lo = std::min<uint32_t>(lo, idx[i]), hi = std::max<uint32_t>(hi, idx[i]);
}

}  // namespace

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to destroy it.
Rasterizer::~Rasterizer() = default;

void Rasterizer::SetThreads(int threads) {
  // The queue is drawn by the old workers first; with none left, later draws would bypass it and
  // land ahead of the queued ones.
  impl_->Flush();
  threads = std::clamp(threads, 0, 256);
  // The caller is one of the threads: 4 asks for 3 workers, while 0 and 1 ask for none.
  impl_->pool.Resize(threads > 1 ? threads - 1 : 0);
  // The threads that could be started (the caller draws too).
  impl_->threads = threads > 1 ? impl_->pool.Size() + 1 : threads;
}
int Rasterizer::Threads() const { return impl_->threads; }

// Matters only with workers: when off, each draw is still queued but flushed before the call
// returns. Switching it off draws what has gathered.
void Rasterizer::SetDeferred(bool deferred) {
  if (!deferred) impl_->Flush();
  impl_->deferred = deferred;
}
bool Rasterizer::Deferred() const { return impl_->deferred; }
void Rasterizer::Flush() { impl_->Flush(); }
// Matches the start address of a buffer or texture level, not addresses inside it; null or an
// empty queue gives false. Writes covers just the target's colour and depth buffers.
bool Rasterizer::References(const void* pixels) const { return impl_->References(pixels); }
bool Rasterizer::Writes(const void* pixels) const { return impl_->Writes(pixels); }
int Rasterizer::QueuedDraws() const { return static_cast<int>(impl_->queue.size()); }

namespace {

// Bytes per vertex for a vertex code, or 0 for a layout that is not supported. XYZ with normal,
// diffuse and one texture set is 12 + 12 + 4 + 8 = 36.
constexpr int32_t ComputeVertexSize(uint32_t code) {
  const uint32_t pos = code & fvf::POSITION_MASK;
  if (pos != fvf::XYZ && pos != fvf::XYZRHW) return 0;
  // Bit 0 lies outside the position mask, so the test above does not see it.
  if (code & 0x1) return 0;
  // XYZRHW positions are already transformed and are not lit, so a normal has no place there.
  if (pos == fvf::XYZRHW && (code & fvf::NORMAL)) return 0;
  const uint32_t tex = (code & fvf::TEXCOUNT_MASK) >> fvf::TEXCOUNT_SHIFT;
  if (tex > 2) return 0;
  int32_t size = pos == fvf::XYZ ? 12 : 16;
  if (code & fvf::NORMAL) size += 12;
  if (code & fvf::RESERVED1) size += 4;
  if (code & fvf::DIFFUSE) size += 4;
  if (code & fvf::SPECULAR) size += 4;
  return size + static_cast<int32_t>(tex) * 8;
}

// Every code below 0x1000 (the device asks for each draw, three times on its way down).
constexpr auto kVertexSizes = [] {
  std::array<uint8_t, 0x1000> t{};
  // The largest accepted layout takes 52 bytes, so a byte per entry is enough.
  for (uint32_t c = 0; c < t.size(); ++c) t[c] = static_cast<uint8_t>(ComputeVertexSize(c));
  return t;
}();

}  // namespace

// Codes past the table count as unsupported, like the zero entries in it.
int32_t Rasterizer::VertexSize(uint32_t code) { return code < kVertexSizes.size() ? kVertexSizes[code] : 0; }

// Keeps one derived setup and reuses it while state, versions, format, target and instruction set
// stay the same. A kept failure or undrawable result is returned again without another BuildDraw.
int32_t Rasterizer::Impl::Prepare(const DeviceState& s, const RenderTarget& t, uint32_t fvfCode, bool& drawable) {
  const Isa isa = ActiveIsa();
  const bool fastFill = FastFillActive();
  SetupKey& k = setupKey;
  if (k.state == &s && k.version == s.version && k.fvf == fvfCode && k.isa == isa && k.fastFill == fastFill &&
      SameTarget(k.target, t)) {
    // A moved world transform leaves the rest of the setup valid, so ctxSerial stays and AddCtx
    // can go on sharing the context.
    if (k.worldVersion != s.worldVersion) {
      k.worldVersion = s.worldVersion;
      transformsStale = true;  // made where the vertices are processed
    }
    drawable = setupDrawable;
    return setupResult;
  }
  setupResult = BuildDraw(s, t, fvfCode, lights, setup, drawable);
  setupDrawable = drawable;
  transformsStale = false;
  // AddCtx takes equal serials as equal contexts without comparing them, so each rebuild must
  // raise it.
  ++ctxSerial;
  // A state at version 0 is not remembered: the null key matches no state, and the next draw
  // derives anew.
  k.state = s.version != 0 ? &s : nullptr;
  k.version = s.version, k.worldVersion = s.worldVersion;
  k.fvf = fvfCode, k.target = t, k.isa = isa, k.fastFill = fastFill;
  return setupResult;
}

int32_t Rasterizer::Impl::Draw(const DeviceState& state, const RenderTarget& target, int32_t type, uint32_t fvfCode,
                               const void* vertices, int32_t vertexCount, const uint16_t* indices,
                               int32_t indexCount) {
  // Also keeps type within kMinCount below.
  if (type < prim::POINTLIST || type > prim::TRIANGLEFAN) return DDERR_INVALIDPARAMS;
  const int32_t stride = VertexSize(fvfCode);
  if (stride == 0) return DDERR_INVALIDPARAMS;
  if (vertexCount < 0 || indexCount < 0) return DDERR_INVALIDPARAMS;
  // A positive count with null indices counts as indexed, so that it is refused below instead of
  // being drawn unindexed.
  const bool indexed = indices != nullptr || indexCount > 0;
  const int32_t count = indexed ? indexCount : vertexCount;
  // Comes before the pointer checks: an empty draw succeeds even with null vertices.
  if (count == 0) return DD_OK;
  if (vertexCount > 0 && !vertices) return DDERR_INVALIDPARAMS;
  if (indexed && !indices) return DDERR_INVALIDPARAMS;
  int lo = 0, hi = vertexCount - 1;
  if (indexed) {
    uint32_t mn, mx;
    IndexRange(indices, indexCount, mn, mx);
    // With the highest index inside the array, lo to hi is a valid range. It also refuses an
    // indexed draw with no vertices.
    if (static_cast<int64_t>(mx) >= vertexCount) return DDERR_INVALIDPARAMS;
    lo = static_cast<int>(mn), hi = static_cast<int>(mx);
  }
  static constexpr int kMinCount[] = {0, 1, 2, 2, 3, 3, 3};
  // Too few elements for one primitive is not an error; nothing is drawn.
  if (count < kMinCount[type]) return DD_OK;

  bool drawable = false;
  const int32_t hr = Prepare(state, target, fvfCode, drawable);
  if (hr != DD_OK || !drawable) return hr;
  const uint8_t* data = static_cast<const uint8_t*>(vertices);

  if (Queueing()) {
    Enqueue(state, target, setup, type, count, data, stride, lo, hi, indexed ? indices : nullptr);
    // Still drawn by the workers, but finished when the call returns.
    if (!deferred) Flush();
    return DD_OK;
  }

  // Without workers: transform, set up and draw at once over the whole viewport.
  const DrawCtx& c = setup.c;
  // Prepare only marks the transforms stale; this path has to renew them before it processes
  // vertices.
  if (transformsStale) {
    SetTransforms(state.world, state.view, state.projection, setup.v);
    transformsStale = false;
  }
  // Only the referenced range is transformed: indices 100, 102, 101 give lo = 100 and nv = 3, and
  // index 102 is read back from vs[2].
  const int nv = hi - lo + 1;
  if (verts.size() < static_cast<size_t>(nv)) verts.resize(static_cast<size_t>(nv));
  ProcessVertices(setup.v, data, lo, nv, verts.data());
  Setup su(c, setup.m);
  Batch& b = BatchFor(0);
  b.planCtx = nullptr;  // setup.c may have changed since the last draw
  // A triangle waits for the next one: the two may make a pair that is drawn in one walk.
  Prim& held = heldPrim;
  bool holding = false;
  // Takes the records of one position, which may be none or several. The held triangle is a copy,
  // since Assemble reuses its output array for the next position.
  auto emit = [&](Prim* out, int n) {
    for (int k = 0; k < n; ++k) {
      if (!c.rasterPairFn) {
        RasterPrim(c, out[k], c.sx0, c.sy0, c.sx1, c.sy1, b);
        continue;
      }
      if (holding) {
        holding = false;
        // True means both triangles are drawn. Otherwise the older one is drawn alone to keep
        // submission order, and the newer is held: if A and B do not pair, B can still pair with
        // C.
        if (c.rasterPairFn(c, held, out[k], c.sx0, c.sy0, c.sx1, c.sy1, b)) continue;
        RasterPrim(c, held, c.sx0, c.sy0, c.sx1, c.sy1, b);
      }
      held = out[k];
      holding = true;
    }
  };
  const ClipVert* vs = verts.data();
  if (indexed)
    Assemble(su, type, 0, Slots(type, count), [&](int64_t i) -> const ClipVert& { return vs[indices[i] - lo]; }, emit);
  else
    Assemble(su, type, 0, Slots(type, count), [&](int64_t i) -> const ClipVert& { return vs[i]; }, emit);
  // The last triangle has no successor and would be lost without this.
  if (holding) RasterPrim(c, held, c.sx0, c.sy0, c.sx1, c.sy1, b);
  return DD_OK;
}
int32_t Rasterizer::DrawPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType,
                                  uint32_t fvf, const void* vertices, int32_t vertexCount) {
  return impl_->Draw(state, target, primitiveType, fvf, vertices, vertexCount, nullptr, 0);
}

int32_t Rasterizer::DrawIndexedPrimitive(const DeviceState& state, const RenderTarget& target, int32_t primitiveType,
                                         uint32_t fvf, const void* vertices, int32_t vertexCount,
                                         const uint16_t* indices, int32_t indexCount) {
  if (indexCount < 0 || (indexCount > 0 && !indices)) return DDERR_INVALIDPARAMS;
  // Answered here because Draw takes null indices with a zero count for an unindexed draw and
  // would draw the vertices.
  if (indexCount == 0) {
    if (primitiveType < prim::POINTLIST || primitiveType > prim::TRIANGLEFAN || VertexSize(fvf) == 0 || vertexCount < 0)
      return DDERR_INVALIDPARAMS;
    return DD_OK;
  }
  return impl_->Draw(state, target, primitiveType, fvf, vertices, vertexCount, indices, indexCount);
}

int32_t Rasterizer::Clear(const RenderTarget& target, const D3DVIEWPORT7& viewport, int32_t rectCount,
                          const D3DRECT* rects, int32_t flags, uint32_t color, float z) {
  if (rectCount < 0 || (rectCount > 0 && !rects)) return DDERR_INVALIDPARAMS;
  impl_->Flush();  // queued draws land first; the clear is done when this returns
  const bool doColor = (flags & 1) && UsableView(target.color);
  const DepthKind dk = DepthKindOf(target.depth.format);
  const bool doDepth = (flags & 2) && UsableView(target.depth) && dk != DepthKind::None;
  if (!doColor && !doDepth) return DD_OK;
  const D3DRECT whole{viewport.lX, viewport.lY, viewport.lX + viewport.lWidth, viewport.lY + viewport.lHeight};
  const int n = rectCount == 0 ? 1 : rectCount;
  const D3DRECT* list = rectCount == 0 ? &whole : rects;
  const uint32_t craw = doColor ? win::FromARGB(target.color.format, color) : 0;
  // A NaN or infinite depth is replaced by 1, the far plane.
  const uint32_t zq = QuantizeDepth(dk, std::isfinite(z) ? z : 1.0f);
  // The rectangles of both buffers, clipped, then bands of rows of each buffer: one run for the
  // whole clear. A band fills every rectangle's rows inside it, so that no two tasks write the
  // same pixels where rectangles overlap.
  std::vector<Impl::ClearRect>& rectsIn = impl_->clearRects;
  std::vector<Impl::ClearBand>& bands = impl_->clearBands;
  rectsIn.clear();
  bands.clear();
  int64_t pixels = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool depth = pass == 1;
    if (depth ? !doDepth : !doColor) continue;
    const win::PixelView& v = depth ? target.depth : target.color;
    // These start values give no bands when no rectangle survives clipping, and keep the division
    // below from dividing by zero.
    int64_t top = v.height, bottom = 0, widest = 1;
    for (int i = 0; i < n; ++i) {
      const D3DRECT& r = list[i];
      const int64_t x0 = std::max<int64_t>({r.x1, viewport.lX, 0});
      const int64_t y0 = std::max<int64_t>({r.y1, viewport.lY, 0});
      const int64_t x1 = std::min<int64_t>({r.x2, int64_t(viewport.lX) + viewport.lWidth, v.width});
      const int64_t y1 = std::min<int64_t>({r.y2, int64_t(viewport.lY) + viewport.lHeight, v.height});
      if (x0 >= x1 || y0 >= y1) continue;
      rectsIn.push_back(Impl::ClearRect{depth, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                                        static_cast<int>(y1)});
      pixels += (y1 - y0) * (x1 - x0);
      top = std::min(top, y0), bottom = std::max(bottom, y1), widest = std::max(widest, x1 - x0);
    }
    // At 640 pixels wide a band has 32768 / 640 = 51 rows, so 480 rows make ten bands, the last of
    // 21 rows.
    const int64_t perBand = std::max<int64_t>(1, kClearBand / widest);
    for (int64_t y = top; y < bottom; y += perBand)
      bands.push_back(Impl::ClearBand{depth, static_cast<int>(y), static_cast<int>(std::min(bottom, y + perBand))});
  }
  auto fill = [&](const Impl::ClearBand& b) {
    for (const Impl::ClearRect& r : rectsIn)
      if (r.depth == b.depth)
        FillRect(b.depth ? target.depth : target.color, b.depth, b.depth ? zq : craw, r.x0, std::max(r.y0, b.y0),
                 r.x1, std::min(r.y1, b.y1));
  };
  if (impl_->Parallel() && pixels >= kParallelClear)
    impl_->pool.Run(static_cast<int>(bands.size()), [&](int t, int) { fill(bands[static_cast<size_t>(t)]); },
                    kClearHelpers);
  else
    for (const Impl::ClearBand& b : bands) fill(b);
  return DD_OK;
}

// Bit i of the result says that the sphere is not wholly inside plane i, bit 12 + i that it is
// wholly outside. Zero means that no plane cuts or excludes it. Centre and radius are in model
// space.
int32_t Rasterizer::ComputeSphereVisibility(const DeviceState& state, const D3DVECTOR& centre, float radius) const {
  float wv[16], m[16];
  Mul(state.world, state.view, wv);
  Mul(FromArray(wv), state.projection, m);
  // Clip-space components as functions of the model-space point: column j of the matrix.
  auto col = [&](int j, double out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r * 4 + j];
  };
  double cx[4], cy[4], cz[4], cw[4];
  col(0, cx), col(1, cy), col(2, cz), col(3, cw);
  // Each plane is a combination of clip-space columns that is not negative for points inside, so
  // model-space points can be tested without transforming them.
  double planes[6][4];
  for (int r = 0; r < 4; ++r) {
    planes[0][r] = cw[r] + cx[r];  // left:   x >= -w
    planes[1][r] = cw[r] - cx[r];  // right:  x <= w
    planes[2][r] = cw[r] - cy[r];  // top:    y <= w
    planes[3][r] = cw[r] + cy[r];  // bottom: y >= -w
    planes[4][r] = cz[r];          // front:  z >= 0
    planes[5][r] = cw[r] - cz[r];  // back:   z <= w
  }
  int32_t result = 0;
  for (int i = 0; i < 6; ++i) {
    const double* p = planes[i];
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // A plane without a usable normal is skipped and sets no bits; the negated test catches NaN as
    // well.
    if (!(len > 0) || !std::isfinite(len)) continue;
    // Dividing by the normal's length makes d a signed distance that can be compared with the
    // radius.
    const double d = (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3]) / len;
    // With radius 2 and i = 1, a distance of 5 sets nothing, -1 sets bit 1, and -3 sets bits 1 and
    // 13, which is 0x2002.
    if (d < radius) result |= 1 << i;
    if (d < -radius) result |= 1 << (12 + i);
  }
  return result;
}

}  // namespace korva::dx::raster
