/*
 * Turns one triangle, line or point into written pixels of the colour and depth targets.
 * ChooseFunctions stores the kernels that match a draw's states in its DrawCtx and has to run
 * before that context is rastered. RasterPrimV then clips the primitive, gathers covered pixels in
 * a Batch, and Flush sends each filled batch through ShadeBatchV: depth test, attributes,
 * combiners, fog, discard, write. The Batch is the shared state: each stage reads arrays that
 * earlier stages filled, and the depth test and the discard compact it in place. Lanes between the
 * pixel count and the next whole vector repeat the last pixel, so stages work on whole vectors.
 */
#pragma once
// Pixel stage kernels: coverage of 8x8 blocks, depth test, texture sampling, stage combiners,
// fog, alpha test, blending and the write to the target. Pixels move through the stages in
// batches of up to 64 in structure-of-arrays form, so every stage is a tight loop chosen once
// per draw or per batch, never per pixel.
//
// A template over the instruction-set traits (SimdTraits.hpp), instantiated once per
// instruction set: by Shade.cpp (SSE2) and KernelsAvx2.cpp (AVX2). Every build does the same
// float operations in the same order (no fused multiply-add, no reassociation), so the
// instruction set changes the speed, never a pixel.
//
// The mipmap level and the minification filter are chosen per 2 x 2 pixel quad, from the level
// of detail at the quad's centre, so batches may be formed as the coverage likes (8x8 blocks in
// scan order, narrow triangles row by row) and never decide a pixel.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/SimdTraits.hpp"

namespace korva::dx::raster::detail {
namespace {

// Constant arguments of the stage combiners.
alignas(32) const float kOnes[kBatch] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Serves as texture coordinates for a stage without a coordinate plane and as the specular colour
// when none is interpolated. The specular alpha is taken from kOnes instead.
alignas(32) const float kZeros[kBatch] = {};

// Columns of the set bits of a row mask, in order, and their count.
struct RowTable {
  // Mask 0b10100 gives {2, 4, 0, 0, 0, 0, 0, 0} with count 2. The tail stays zero, but EmitRow
  // copies all eight entries anyway and advances by the count, so a later row overwrites the tail.
  alignas(32) int32_t cols[256][8];
  uint8_t count[256];
  constexpr RowTable() : cols(), count() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int i = 0; i < 8; ++i)
        if (m & (1 << i)) cols[m][n++] = i;
      count[m] = static_cast<uint8_t>(n);
    }
  }
};
// Built at compile time; shared by EmitRow, which needs the columns, and by the coverage loops,
// which need only the counts.
constexpr RowTable kRows;

// S supplies the vector types and the lane count kL, SimdOps the operations built on them. The
// functions are static and keep no state of their own, so the ones stored in a DrawCtx are plain
// function pointers.
template <class S>
struct ShadeStage : SimdOps<S> {
  using Ops = SimdOps<S>;
  using typename S::vf;
  using typename S::vi;
  using typename S::vu;
  using typename S::vd;
  using S::Gather16;
  using S::Gather32;
  using S::Iota;
  using S::kL;
  using S::MoveMask;
  using S::RowMask;
  using S::Splat;
  using S::SplatI;
  using Ops::Ctz;
  using Ops::ClampRange;
  using Ops::FloorI;
  using Ops::Imax;
  using Ops::Imin;
  using Ops::kFull;
  using Ops::LaneBits;
  using Ops::Load;
  using Ops::Load16;
  using Ops::Load32;
  using Ops::LoadI;
  using Ops::LoadU;
  using Ops::Min;
  using Ops::Sat;
  using Ops::SplatU;
  using Ops::Store;
  using Ops::Store16;
  using Ops::Store32;
  using Ops::StoreI;
  using Ops::StoreIUnaligned;
  using Ops::StoreU;
  using Ops::ToF;
  using Ops::ToU;

  // The stage loops step by kL up to PadL(n) over arrays of kBatch entries. With this divisibility
  // PadL(kBatch) is kBatch itself, so the last step ends exactly at the end of the arrays.
  static_assert(kBatch % kL == 0, "a batch holds whole vectors");

  // Rounds up to whole vectors; the mask form needs kL to be a power of two. With kL = 8, 13
  // becomes 20 & ~7 = 16, 16 stays 16 and 0 stays 0.
  static int PadL(int n) { return (n + kL - 1) & ~(kL - 1); }

  // Repeats the last pixel into the lanes up to the next whole vector.
  __attribute__((always_inline)) static void PadXY(Batch& b) {
    // g is the start of the last, partly filled vector. For n = 13 and kL = 8 it is 8: lanes 8 to
    // 12 keep their pixels and 13 to 15 become copies of pixel 12. An empty batch has g == n and
    // returns before last could index -1.
    const int n = b.n, g = n & ~(kL - 1);
    if (n == g) return;
    const int last = n - 1;
    const vi keep = Iota() < SplatI(n - g);
    StoreI(b.x + g, keep ? LoadI(b.x + g) : SplatI(b.x[last]));
    StoreI(b.y + g, keep ? LoadI(b.y + g) : SplatI(b.y[last]));
    Store(b.dx + g, keep ? Load(b.dx + g) : Splat(b.dx[last]));
    Store(b.dy + g, keep ? Load(b.dy + g) : Splat(b.dy[last]));
    // Flush pads before any depth is computed, so this line matters on the second call, at the end
    // of DepthTest, when zq holds the quantized depths of the surviving pixels.
    StoreU(b.zq + g, keep ? LoadU(b.zq + g) : SplatU(b.zq[last]));
  }

  // True when lanes [i, i + kL) are all in the batch and are kL neighbouring pixels of one row.
  static bool IsRun(const Batch& b, int i) {
    // A partly filled vector is never a run, because the callers answer true with one load or
    // store of kL whole pixels, which would then touch pixels that are not in the batch.
    if (i + kL > b.n) return false;
    const vi ok = (LoadI(b.x + i) == SplatI(b.x[i]) + Iota()) & (LoadI(b.y + i) == SplatI(b.y[i]));
    return MoveMask(ok) == kFull;
  }

  // A plane is its value at the primitive's origin (p.ox, p.oy) plus its change per pixel in x and
  // in y. dx and dy are offsets from that origin, so Flush must have filled them first.
  static vf PlaneAt(float p0, float p1, float p2, const Batch& b, int i) {
    return Splat(p0) + Splat(p1) * Load(b.dx + i) + Splat(p2) * Load(b.dy + i);
  }
  static vf PlaneAt(const float* pl, const Batch& b, int i) { return PlaneAt(pl[0], pl[1], pl[2], b, i); }

  // Byte offsets of the batch's pixels in a buffer (which must span less than 2 GiB).
  static vi PixelOffsets(const Batch& b, int i, intptr_t pitch, int bytes) {
    // The sum is formed in signed 32-bit lanes, so callers check the size of the buffer first.
    // With pitch 1280 and 2 bytes per pixel, the pixel (5, 2) lies at 2 * 1280 + 5 * 2 = 2570. A
    // negative pitch gives negative offsets from the base.
    return LoadI(b.y + i) * SplatI(static_cast<int32_t>(pitch)) + LoadI(b.x + i) * SplatI(bytes);
  }
  static bool Addressable(const win::PixelView& v) {
    // The product is taken in 64 bits, since in 32 bits it could wrap and let a huge surface pass.
    // The pitch counts by its magnitude because it may be negative.
    return static_cast<int64_t>(v.height) * (v.pitch < 0 ? -int64_t(v.pitch) : int64_t(v.pitch)) < (int64_t(1) << 31);
  }

  // ---------------------------------------------------------------------------------------------
  // Depth

  template <int F>
  static vi CompareV(vu a, vu b) {
    // Yields all ones in lanes that pass and zero elsewhere; a is the new depth and b the stored
    // one. The lanes are unsigned because a 32-bit depth uses the top bit, which a signed compare
    // would take for a sign. An F outside the listed ones lets every lane pass.
    if constexpr (F == cmp::NEVER) return SplatI(0);
    if constexpr (F == cmp::LESS) return a < b;
    if constexpr (F == cmp::EQUAL) return a == b;
    if constexpr (F == cmp::LESSEQUAL) return a <= b;
    if constexpr (F == cmp::GREATER) return a > b;
    if constexpr (F == cmp::NOTEQUAL) return a != b;
    if constexpr (F == cmp::GREATEREQUAL) return a >= b;
    return SplatI(-1);
  }

  // Depth value as stored, from z in [0, 1].
  template <DepthKind D>
  static vu Quantize(vf z) {
    if constexpr (D == DepthKind::Z16) {
      return ToU(z * Splat(65535.0f) + Splat(0.5f));
    } else if constexpr (D == DepthKind::Z24S8) {
      // Doubles are needed: 16777215 fills the 24 significant bits of a float, so the added half
      // would not be representable. The half turns truncation into rounding: z = 0.5 gives
      // 8388607.5 + 0.5 and is stored as 8388608, z = 1 gives 16777215.
      const vd d = __builtin_convertvector(z, vd) * 16777215.0 + 0.5;
      return __builtin_convertvector(__builtin_convertvector(d, vi), vu);
    } else {
      // Up to 2^32 - 0.5: convert the upper half through a signed offset.
      const vd d = __builtin_convertvector(z, vd) * 4294967295.0 + 0.5;
      // The conversion to signed integers reaches only up to 2^31 - 1, so larger values are
      // lowered by 2^31 and get the top bit back afterwards. For z = 1, d is 4294967295.5, low is
      // 2147483647.5, which truncates to 0x7FFFFFFF, and the restored bit makes 0xFFFFFFFF.
      const vd low = d < 2147483648.0 ? d : d - 2147483648.0;
      const vu u = __builtin_convertvector(__builtin_convertvector(low, vi), vu);
      // The comparison of doubles yields 64-bit lanes of 0 or -1; narrowing them keeps 0 or -1,
      // which then selects the top bit lane by lane.
      const vu hi = __builtin_convertvector(__builtin_convertvector(d >= 2147483648.0, vi), vu);
      return u | (hi & SplatU(0x80000000u));
    }
  }

  // Returns the stored word as it is. For Z24S8 the low byte is still in it, and DepthTest shifts
  // it out before comparing. The copy through memcpy avoids any demand on the alignment of p.
  template <DepthKind D>
  static uint32_t ReadDepth(const uint8_t* p) {
    if constexpr (D == DepthKind::Z16) {
      uint16_t s;
      std::memcpy(&s, p, 2);
      return s;
    } else {
      uint32_t s;
      std::memcpy(&s, p, 4);
      return s;
    }
  }

  template <DepthKind D>
  static void WriteDepthAt(uint8_t* p, uint32_t q) {
    if constexpr (D == DepthKind::Z16) {
      uint16_t s = static_cast<uint16_t>(q);
      std::memcpy(p, &s, 2);
    } else if constexpr (D == DepthKind::Z24S8) {
      // The depth occupies the upper 24 bits, and the low byte must survive a depth write, so the
      // word is read, merged and written back. With q = 0x123456 over 0xABCDEF7F the result is
      // 0x1234567F.
      uint32_t s;
      std::memcpy(&s, p, 4);
      s = (q << 8) | (s & 0xFF);
      std::memcpy(p, &s, 4);
    } else {
      std::memcpy(p, &q, 4);
    }
  }

  // Tests the batch against the depth buffer, moves the surviving pixels to the front and returns
  // their number. With writeNow the passing depths are stored at once; otherwise they stay in b.zq
  // for WriteDepth, which runs after the pixels that Discard drops are gone.
  template <DepthKind D, int F>
  static int DepthTest(const DrawCtx& c, const Prim& p, Batch& b, bool writeNow) {
    constexpr int bytes = D == DepthKind::Z16 ? 2 : 4;
    const int n = b.n;
    const float* zp = p.pz;
    uint8_t* base = c.depth.bits;
    const intptr_t pitch = c.depth.pitch;
    const bool small = Addressable(c.depth);
    int j = 0;
    for (int i = 0; i < n; i += kL) {
      // The plane can leave [0, 1] at pixels on the rim of a primitive. Sat has to come first,
      // because Quantize expects that range and its conversions to integer would overflow outside
      // it.
      const vu q = Quantize<D>(Sat(PlaneAt(zp, b, i)));
      const int m = Imin(kL, n - i);
      const bool run = IsRun(b, i);
      uint8_t* at = base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * bytes;
      vu stored;
      // The stored depths come from one of three reads: a single load when the pixels are
      // neighbours in a row, a gather when 32-bit offsets reach the whole buffer, and a scalar
      // loop otherwise. All three leave the same values in the lanes that count.
      if (run) {
        stored = bytes == 2 ? Load16(at) : Load32(at);
      } else if (small) {
        // The gather addresses every lane, including those past the end of the batch. They repeat
        // the last pixel, so their addresses are those of a batch pixel, and LaneBits(m) masks
        // their results out below.
        const vi off = PixelOffsets(b, i, pitch, bytes);
        stored = bytes == 2 ? Gather16(base, off) : Gather32(base, off);
      } else {
        alignas(32) uint32_t s[kL] = {};
        for (int l = 0; l < m; ++l)
          s[l] = ReadDepth<D>(base + b.y[i + l] * pitch + static_cast<intptr_t>(b.x[i + l]) * bytes);
        stored = LoadU(s);
      }
      const vi pass = CompareV<F>(q, D == DepthKind::Z24S8 ? stored >> 8 : stored);
      // LaneBits(m) removes the padding lanes. They would otherwise count as extra pixels, since
      // they pass whenever the last pixel does.
      const int bits = MoveMask(pass) & LaneBits(m);
      if (writeNow && bits) {
        if (run) {
          vu nv = q;
          if constexpr (D == DepthKind::Z24S8) nv = (q << 8) | (stored & SplatU(0xFF));
          // The store below writes the whole vector, so lanes that failed must get their old
          // contents back. For Z24S8 the passing lanes were already merged with the stored low
          // byte on the line before.
          nv = pass ? nv : stored;
          if constexpr (bytes == 2)
            Store16(at, nv);
          else
            Store32(at, nv);
        } else {
          // Visits the passing lanes from the lowest up; v & (v - 1) clears the lowest set bit.
          // Bits 0b1010 visit lane 1, then lane 3.
          for (unsigned v = static_cast<unsigned>(bits); v; v &= v - 1) {
            const int l = Ctz(v);
            WriteDepthAt<D>(base + b.y[i + l] * pitch + static_cast<intptr_t>(b.x[i + l]) * bytes, q[l]);
          }
        }
      }
      // While no pixel has been dropped yet (j == i) and this whole group passes, its entries
      // already sit in the right place and only the depths need storing. After the first gap each
      // group must be copied down.
      if (bits == LaneBits(m) && j == i) {
        StoreU(b.zq + i, q);
        j += m;
        continue;
      }
      // Compacts in place. j never exceeds i plus the passing lanes already visited, so a copy
      // cannot overwrite a pixel that is still to be read, and the order of the pixels is kept.
      for (unsigned v = static_cast<unsigned>(bits); v; v &= v - 1) {
        const int l = Ctz(v);
        b.x[j] = b.x[i + l];
        b.y[j] = b.y[i + l];
        b.dx[j] = b.dx[i + l];
        b.dy[j] = b.dy[i + l];
        b.zq[j] = q[l];
        ++j;
      }
    }
    // The count has to be set before PadXY, which pads behind b.n. Without the padding the lanes
    // after the last survivor would hold leftovers of pixels that failed, and later gathers would
    // address those.
    b.n = j;
    PadXY(b);
    return j;
  }

  // Stores the depths kept in b.zq without testing again. This relies on Discard moving zq
  // together with x and y, so that entry i still belongs to pixel i.
  template <DepthKind D>
  static void WriteDepthT(const DrawCtx& c, const Batch& b) {
    constexpr int bytes = D == DepthKind::Z16 ? 2 : 4;
    uint8_t* base = c.depth.bits;
    const intptr_t pitch = c.depth.pitch;
    for (int i = 0; i < b.n; ++i)
      WriteDepthAt<D>(base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * bytes, b.zq[i]);
  }

  // ShadeBatchV calls this for draws whose depth write waits until after the alpha and colour-key
  // test, so that a dropped pixel leaves no depth behind. A depth kind other than the three known
  // ones does not arrive here, as ChooseFunctions turns the depth test off for it.
  static void WriteDepth(const DrawCtx& c, const Batch& b) {
    switch (c.depthKind) {
      case DepthKind::Z16: WriteDepthT<DepthKind::Z16>(c, b); break;
      case DepthKind::Z24S8: WriteDepthT<DepthKind::Z24S8>(c, b); break;
      default: WriteDepthT<DepthKind::Z32>(c, b); break;
    }
  }

  // Makes the comparison a compile-time constant, so the inner loop of DepthTest has no switch.
  // Values that are not listed behave as ALWAYS.
  template <DepthKind D>
  static DepthFn DepthFor(int f) {
    switch (f) {
      case cmp::NEVER: return DepthTest<D, cmp::NEVER>;
      case cmp::LESS: return DepthTest<D, cmp::LESS>;
      case cmp::EQUAL: return DepthTest<D, cmp::EQUAL>;
      case cmp::LESSEQUAL: return DepthTest<D, cmp::LESSEQUAL>;
      case cmp::GREATER: return DepthTest<D, cmp::GREATER>;
      case cmp::NOTEQUAL: return DepthTest<D, cmp::NOTEQUAL>;
      case cmp::GREATEREQUAL: return DepthTest<D, cmp::GREATEREQUAL>;
      default: return DepthTest<D, cmp::ALWAYS>;
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Texels

  struct Level {
    // Start of row 0. Texel (x, y) lies at bits + y * pitch + x * bpp, where bpp counts bytes, not
    // bits.
    const uint8_t* bits;
    int w, h;
    intptr_t pitch;
    win::PixelFormat fmt;
    int bpp;
  };

  // One tap in structure-of-arrays form: each member holds one channel of kL texels.
  struct Rgba {
    vf r, g, b, a;
  };

  // Raw texel values to channels in [0, 1] (du/dv signed in [-1, 1)) for the formats read in
  // vectors; the others go through the generic pixel reader.
  template <win::PixelFormat F>
  static Rgba ConvertV(vu t) {
    const vf k255 = Splat(1.0f / 255.0f);
    Rgba o;
    if constexpr (F == win::PixelFormat::RGB565) {
      // Five and six bit channels are widened to eight by repeating their top bits below, which
      // maps both ends exactly: 31 becomes 248 | 7 = 255 and 0 stays 0, while 16 becomes 128 | 4 =
      // 132.
      vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
      o.r = ToF((r5 << 3) | (r5 >> 2)) * k255;
      o.g = ToF((g6 << 2) | (g6 >> 4)) * k255;
      o.b = ToF((b5 << 3) | (b5 >> 2)) * k255;
      o.a = Splat(1.0f);
    } else if constexpr (F == win::PixelFormat::ARGB1555) {
      vu r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
      o.r = ToF((r5 << 3) | (r5 >> 2)) * k255;
      o.g = ToF((g5 << 3) | (g5 >> 2)) * k255;
      o.b = ToF((b5 << 3) | (b5 >> 2)) * k255;
      o.a = ToF((t >> 15) & 1);
    } else if constexpr (F == win::PixelFormat::ARGB4444) {
      // Four bit channels divide by 15 directly; this equals widening v to v * 17 and dividing by
      // 255, so 15 gives 1 up to float rounding.
      const vf k15 = Splat(1.0f / 15.0f);
      o.r = ToF((t >> 8) & 15) * k15;
      o.g = ToF((t >> 4) & 15) * k15;
      o.b = ToF(t & 15) * k15;
      o.a = ToF((t >> 12) & 15) * k15;
    } else if constexpr (F == win::PixelFormat::XRGB8888 || F == win::PixelFormat::ARGB8888) {
      o.r = ToF((t >> 16) & 255) * k255;
      o.g = ToF((t >> 8) & 255) * k255;
      o.b = ToF(t & 255) * k255;
      o.a = F == win::PixelFormat::ARGB8888 ? ToF(t >> 24) * k255 : Splat(1.0f);
    } else {  // DUDV88
      // Signed lanes make the right shift copy the sign bit. The low byte 0x80 moves to the top,
      // comes back as -128 and gives -1.0; 0x40 gives 0.5. With unsigned lanes the values would
      // all come out positive.
      const vi s = __builtin_convertvector(t, vi);
      o.r = ToF((s << 24) >> 24) * Splat(1.0f / 128.0f);
      o.g = ToF(((s >> 8) << 24) >> 24) * Splat(1.0f / 128.0f);
      // Combine reads this channel as the luminance of a bump stage, so a format without one acts
      // as full luminance before scale and offset.
      o.b = Splat(1.0f);
      o.a = Splat(1.0f);
    }
    return o;
  }

  // Applies an addressing mode to integer texel coordinates; lanes outside for BORDER are flagged.
  // Address, TexelsRaw and PadXY are forced inline: every member of the template counts as
  // declared inline, and gcc's growth budget would otherwise leave them out of the sampling loops.
  template <bool kWrap2>
  static vi AddressT(vi t, int size, int mode, vi& outside) {
    // For a power-of-two size the mask is a true modulo for negative coordinates too, in two's
    // complement: -1 & 255 = 255. No lane is ever outside, so the flags stay as they were.
    if constexpr (kWrap2) return t & SplatI(size - 1);
    return Address(t, size, mode, outside);
  }
  // Brings each coordinate into [0, size). Both axes of a tap may pass the same outside vector, so
  // BORDER adds its flags to it instead of replacing it.
  __attribute__((always_inline)) static vi Address(vi t, int size, int mode, vi& outside) {
    const vi sz = SplatI(size);
    switch (mode) {
      case taddress::MIRROR: {
        for (int l = 0; l < kL; ++l) {
          // The pattern repeats every 2 * size texels with the second half reversed. For size 4, t
          // = 5 gives 7 - 5 = 2, and t = -1 gives remainder -1, then 7, then 0. The correction is
          // needed because % keeps the sign of the dividend.
          int m = t[l] % (2 * size);
          if (m < 0) m += 2 * size;
          t[l] = m < size ? m : 2 * size - 1 - m;
        }
        return t;
      }
      case taddress::CLAMP: {
        t = t < SplatI(0) ? SplatI(0) : t;
        return t > sz - 1 ? sz - 1 : t;
      }
      case taddress::BORDER: {
        // Lanes outside are pointed at texel 0, so the fetch that follows stays inside the level.
        // What it reads there is thrown away when the border colour is put in its place.
        vi out = (t < SplatI(0)) | (t >= sz);
        outside |= out;
        return out ? SplatI(0) : t;
      }
      default: {
        // Any other mode wraps. Sizes that are not a power of two need the modulo per lane, again
        // with a correction for negatives: for size 6, t = -1 gives -1 + 6 = 5.
        if ((size & (size - 1)) == 0) return t & (sz - 1);
        for (int l = 0; l < kL; ++l) {
          int m = t[l] % size;
          t[l] = m < 0 ? m + size : m;
        }
        return t;
      }
    }
  }

  // Expects coordinates already brought inside the level by Address, as it checks nothing. A texel
  // of any size but 1, 2 or 4 bytes is put together from three bytes, the lowest first.
  static uint32_t Fetch(const Level& l, int x, int y) {
    const uint8_t* p = l.bits + y * l.pitch + x * l.bpp;
    if (l.bpp == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    if (l.bpp == 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    if (l.bpp == 1) return p[0];
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  }

  // Texel coordinates as floats kept inside a range that converts to int safely.
  static vf SafeCoord(vf u) { return ClampRange(u, -1048576.0f, 1048576.0f); }

  // Raw texels at (tx, ty), coordinates inside the level.
  template <int bpp>
  __attribute__((always_inline)) static vu TexelsRaw(const Level& l, vi tx, vi ty) {
    const vi off = ty * SplatI(static_cast<int32_t>(l.pitch)) + tx * SplatI(bpp);
    if constexpr (bpp == 4) {
      return Gather32(l.bits, off);
    } else {
      if (kL == 8 && l.w >= 2) {
        // Four bytes from the texel on, or from its left neighbour for the last texel of a row,
        // so that no read passes the end of the row.
        const vi last = tx == SplatI(l.w - 1);
        // The mask lane is -1 or 0, so & 2 steps back one 16-bit texel in the last column only.
        // With width 4 and x = 3 the read starts at byte 4, holds texels 2 and 3, and the shift
        // keeps texel 3. A level one texel wide has no left neighbour and takes Gather16 below.
        const vu v = Gather32(l.bits, off - (last & SplatI(2)));
        return last ? v >> 16 : v & SplatU(0xFFFF);
      }
      return Gather16(l.bits, off);
    }
  }

  // Channels of raw texels with colour key and border.
  template <win::PixelFormat F>
  static Rgba FinishTap(const SamplerCtx& s, vu t, vi outside, bool border, bool ck, vf* keep) {
    Rgba o = ConvertV<F>(t);
    if (ck) {
      // The key is compared on the raw value, both ends included, before any conversion could
      // merge values. A keyed texel turns into transparent black with coverage 0, so in a linear
      // filter it adds nothing to the sum.
      const vi keyed = (t >= SplatU(s.keyLow)) & (t <= SplatU(s.keyHigh));
      *keep = keyed ? Splat(0.0f) : Splat(1.0f);
      o.r = keyed ? Splat(0.0f) : o.r;
      o.g = keyed ? Splat(0.0f) : o.g;
      o.b = keyed ? Splat(0.0f) : o.b;
      o.a = keyed ? Splat(0.0f) : o.a;
    }
    // The border must come after the key: an outside lane has read texel 0 of its axis, and if
    // that texel happens to be keyed it must count neither for the colour nor for the coverage.
    if (border) {
      o.r = outside ? Splat(s.border[0]) : o.r;
      o.g = outside ? Splat(s.border[1]) : o.g;
      o.b = outside ? Splat(s.border[2]) : o.b;
      o.a = outside ? Splat(s.border[3]) : o.a;
      if (ck) *keep = outside ? Splat(1.0f) : *keep;
    }
    return o;
  }

  // One tap of kL texels of a vector-read format.
  template <win::PixelFormat F>
  static Rgba TapV(const Level& l, const SamplerCtx& s, vi tx, vi ty, vi outside, bool border, bool ck, vf* keep) {
    constexpr int bpp = (F == win::PixelFormat::XRGB8888 || F == win::PixelFormat::ARGB8888) ? 4 : 2;
    return FinishTap<F>(s, TexelsRaw<bpp>(l, tx, ty), outside, border, ck, keep);
  }

  // Samples one level of a vector-read format.
  // One group of kL texels of a vector-read format at (u, v) with the filter; *keep receives the
  // colour-key coverage when ck. kWrap2: both axes wrap over power-of-two sizes (no border, no
  // per-lane modulo).
  template <win::PixelFormat F, bool kWrap2>
  __attribute__((always_inline)) static Rgba SampleGroup(const SamplerCtx& s, const Level& l, bool linear, bool border,
                                                         bool ck, vf u, vf v, vf* keep) {
    constexpr int bpp = (F == win::PixelFormat::XRGB8888 || F == win::PixelFormat::ARGB8888) ? 4 : 2;
    const vf W = Splat(static_cast<float>(l.w)), H = Splat(static_cast<float>(l.h));
    if (!linear) {
      vi o = SplatI(0);
      // The nearest texel is the one whose cell holds the point: u = 0.3 over 8 texels gives 2.4
      // and picks texel 2. SafeCoord comes before FloorI so that far coordinates still fit an
      // integer.
      vi x = FloorI(SafeCoord(u * W));
      vi y = FloorI(SafeCoord(v * H));
      x = AddressT<kWrap2>(x, l.w, s.addrU, o);
      y = AddressT<kWrap2>(y, l.h, s.addrV, o);
      return TapV<F>(l, s, x, y, o, border, ck, keep);
    }
    // Texel centres lie at half coordinates, so shifting by 0.5 makes the whole part the left
    // neighbour and the fraction its distance. u = 0.5 over 8 texels gives 3.5: texels 3 and 4,
    // half each.
    vf uu = SafeCoord(u * W - Splat(0.5f));
    vf vv = SafeCoord(v * H - Splat(0.5f));
    vi x0 = FloorI(uu), y0 = FloorI(vv);
    const vf ax = uu - ToF(x0), ay = vv - ToF(y0);
    // One flag vector per column and per row of the 2 x 2 taps, because each corner is outside
    // when its own column or its own row is, independently of the other three.
    vi ox0 = SplatI(0), ox1 = SplatI(0), oy0 = SplatI(0), oy1 = SplatI(0);
    const vi tx0 = AddressT<kWrap2>(x0, l.w, s.addrU, ox0);
    const vi tx1 = AddressT<kWrap2>(x0 + 1, l.w, s.addrU, ox1);
    const vi ty0 = AddressT<kWrap2>(y0, l.h, s.addrV, oy0);
    const vi ty1 = AddressT<kWrap2>(y0 + 1, l.h, s.addrV, oy1);
    vf k00 = Splat(1.0f), k10 = k00, k01 = k00, k11 = k00;
    vu r00, r10, r01, r11;
    // Holds when no lane wrapped, clamped or mirrored between its two columns. The right texel is
    // then inside the row as well, so a four-byte read at the left one stays in it. A single lane
    // that fails sends the whole group to separate reads.
    if (bpp == 2 && MoveMask(tx1 == tx0 + 1) == kFull) {
      // Both texels of a row in one read.
      const vi dx = tx0 * SplatI(2);
      const vu p0 = Gather32(l.bits, ty0 * SplatI(static_cast<int32_t>(l.pitch)) + dx);
      const vu p1 = Gather32(l.bits, ty1 * SplatI(static_cast<int32_t>(l.pitch)) + dx);
      r00 = p0 & SplatU(0xFFFF), r10 = p0 >> 16, r01 = p1 & SplatU(0xFFFF), r11 = p1 >> 16;
    } else {
      r00 = TexelsRaw<bpp>(l, tx0, ty0), r10 = TexelsRaw<bpp>(l, tx1, ty0);
      r01 = TexelsRaw<bpp>(l, tx0, ty1), r11 = TexelsRaw<bpp>(l, tx1, ty1);
    }
    const Rgba c00 = FinishTap<F>(s, r00, ox0 | oy0, border, ck, &k00);
    const Rgba c10 = FinishTap<F>(s, r10, ox1 | oy0, border, ck, &k10);
    const Rgba c01 = FinishTap<F>(s, r01, ox0 | oy1, border, ck, &k01);
    const Rgba c11 = FinishTap<F>(s, r11, ox1 | oy1, border, ck, &k11);
    // The four weights add up to 1 apart from rounding. For ax = 0.25 and ay = 0.5 they are 0.375,
    // 0.125, 0.375 and 0.125. The generic sampler below uses the same terms in the same order, and
    // both must stay alike.
    const vf w00 = (Splat(1) - ax) * (Splat(1) - ay), w10 = ax * (Splat(1) - ay), w01 = (Splat(1) - ax) * ay,
             w11 = ax * ay;
    Rgba o;
    o.r = c00.r * w00 + c10.r * w10 + c01.r * w01 + c11.r * w11;
    o.g = c00.g * w00 + c10.g * w10 + c01.g * w01 + c11.g * w11;
    o.b = c00.b * w00 + c10.b * w10 + c01.b * w01 + c11.b * w11;
    o.a = c00.a * w00 + c10.a * w10 + c01.a * w01 + c11.a * w11;
    // The coverage is filtered like a channel: if one tap of weight 0.375 is keyed, keep is 0.625.
    // Discard later drops the pixels below 0.5.
    if (ck) *keep = k00 * w00 + k10 * w10 + k01 * w01 + k11 * w11;
    return o;
  }

  // Samples one level of a vector-read format.
  template <win::PixelFormat F, bool kWrap2>
  static void SampleLevelV(const SamplerCtx& s, const Level& l, int filter, const float* u, const float* v, int n,
                           float* out[4], float* keep) {
    const bool border = !kWrap2 && (s.addrU == taddress::BORDER || s.addrV == taddress::BORDER);
    // Both are needed: a key set in the sampler, and a caller that wants the coverage. When ck is
    // false the keep array is left untouched.
    const bool ck = s.colorKey && keep;
    const bool linear = filter == tfilter::LINEAR;
    // Whole vectors are sampled, so u and v must be valid up to PadL(n) and the outputs are filled
    // that far.
    const int nL = PadL(n);
    for (int i = 0; i < nL; i += kL) {
      vf k = Splat(1.0f);
      const Rgba t = SampleGroup<F, kWrap2>(s, l, linear, border, ck, Load(u + i), Load(v + i), &k);
      Store(out[0] + i, t.r);
      Store(out[1] + i, t.g);
      Store(out[2] + i, t.b);
      Store(out[3] + i, t.a);
      if (ck) Store(keep + i, k);
    }
  }

  // Raw texel values to channels in [0, 1]; uncommon layouts go through the generic pixel reader.
  template <win::PixelFormat F>
  static void ConvertGroups(const uint32_t* raw, int n, float* r, float* g, float* b, float* a) {
    for (int i = 0; i < n; i += kL) {
      const Rgba o = ConvertV<F>(LoadU(raw + i));
      Store(r + i, o.r), Store(g + i, o.g), Store(b + i, o.b), Store(a + i, o.a);
    }
  }

  // Formats with a vector conversion reach this point when their level is too large for 32-bit
  // offsets. For the rest the colour comes from the view's own reader, texel by texel, and raw
  // serves only the colour-key comparison in Tap.
  static void Convert(win::PixelFormat f, const uint32_t* raw, int n, float* r, float* g, float* b, float* a,
                      const win::PixelView* view, const int32_t* tx, const int32_t* ty) {
    switch (f) {
      case win::PixelFormat::RGB565: return ConvertGroups<win::PixelFormat::RGB565>(raw, n, r, g, b, a);
      case win::PixelFormat::ARGB1555: return ConvertGroups<win::PixelFormat::ARGB1555>(raw, n, r, g, b, a);
      case win::PixelFormat::ARGB4444: return ConvertGroups<win::PixelFormat::ARGB4444>(raw, n, r, g, b, a);
      case win::PixelFormat::XRGB8888: return ConvertGroups<win::PixelFormat::XRGB8888>(raw, n, r, g, b, a);
      case win::PixelFormat::ARGB8888: return ConvertGroups<win::PixelFormat::ARGB8888>(raw, n, r, g, b, a);
      case win::PixelFormat::DUDV88: return ConvertGroups<win::PixelFormat::DUDV88>(raw, n, r, g, b, a);
      default:
        for (int i = 0; i < n; ++i) {
          uint32_t argb = view->ARGB(tx[i], ty[i]);
          r[i] = static_cast<float>((argb >> 16) & 255) / 255.0f;
          g[i] = static_cast<float>((argb >> 8) & 255) / 255.0f;
          b[i] = static_cast<float>(argb & 255) / 255.0f;
          a[i] = static_cast<float>(argb >> 24) / 255.0f;
        }
        return;
    }
  }

  // Fetches one set of texels (one tap) for the lanes, with colour key and border handling.
  static void Tap(const Level& l, const SamplerCtx& s, const win::PixelView& view, const int32_t* tx, const int32_t* ty,
                  const int32_t* outside, int n, float* ch[4], float* keep) {
    // The raw values are kept beside the converted channels because the key range is defined on
    // them.
    alignas(32) uint32_t raw[kBatch] = {};
    for (int i = 0; i < n; ++i) raw[i] = Fetch(l, tx[i], ty[i]);
    Convert(l.fmt, raw, n, ch[0], ch[1], ch[2], ch[3], &view, tx, ty);
    if (s.colorKey && keep) {
      const uint32_t lo = s.keyLow, hi = s.keyHigh;
      for (int i = 0; i < n; ++i) {
        bool keyed = raw[i] >= lo && raw[i] <= hi;
        keep[i] = keyed ? 0.0f : 1.0f;
        if (keyed) ch[0][i] = ch[1][i] = ch[2][i] = ch[3][i] = 0.0f;
      }
    }
    // Follows the key for the same reason as in FinishTap: the substituted texel 0 must not decide
    // the pixel. The caller passes null when neither axis uses the border mode, which skips the
    // loop.
    if (outside) {
      for (int i = 0; i < n; ++i)
        if (outside[i]) {
          for (int k = 0; k < 4; ++k) ch[k][i] = s.border[k];
          if (keep) keep[i] = 1.0f;
        }
    }
  }

  // Samples one level of a format read through the generic pixel reader.
  static void SampleLevelGeneric(const SamplerCtx& s, const win::PixelView& view, const Level& l, int filter,
                                 const float* u, const float* v, int n, float* out[4], float* keep) {
    // Does the work of SampleGroup in separate passes: coordinates for the whole batch first, then
    // one Tap per corner, then the weighted sum. The scalar reads in Tap need the coordinates in
    // memory.
    const bool border = s.addrU == taddress::BORDER || s.addrV == taddress::BORDER;
    const vf W = Splat(static_cast<float>(l.w)), H = Splat(static_cast<float>(l.h));
    const int nL = PadL(n);
    if (filter != tfilter::LINEAR) {
      alignas(32) int32_t tx[kBatch] = {}, ty[kBatch] = {}, outside[kBatch] = {};
      for (int i = 0; i < nL; i += kL) {
        vi o = SplatI(0);
        vi x = FloorI(SafeCoord(Load(u + i) * W));
        vi y = FloorI(SafeCoord(Load(v + i) * H));
        StoreI(tx + i, Address(x, l.w, s.addrU, o));
        StoreI(ty + i, Address(y, l.h, s.addrV, o));
        StoreI(outside + i, o);
      }
      Tap(l, s, view, tx, ty, border ? outside : nullptr, nL, out, keep);
      return;
    }
    // Suffixes name column and row: o10 is the right texel of the upper row, outside if its column
    // x0 + 1 or its row y0 is.
    alignas(32) int32_t tx0[kBatch], tx1[kBatch], ty0[kBatch], ty1[kBatch], o00[kBatch], o10[kBatch], o01[kBatch],
        o11[kBatch];
    alignas(32) float fx[kBatch], fy[kBatch];
    for (int i = 0; i < nL; i += kL) {
      vf uu = SafeCoord(Load(u + i) * W - Splat(0.5f));
      vf vv = SafeCoord(Load(v + i) * H - Splat(0.5f));
      vi x0 = FloorI(uu), y0 = FloorI(vv);
      Store(fx + i, uu - ToF(x0));
      Store(fy + i, vv - ToF(y0));
      vi ox0 = SplatI(0), ox1 = SplatI(0), oy0 = SplatI(0), oy1 = SplatI(0);
      StoreI(tx0 + i, Address(x0, l.w, s.addrU, ox0));
      StoreI(tx1 + i, Address(x0 + 1, l.w, s.addrU, ox1));
      StoreI(ty0 + i, Address(y0, l.h, s.addrV, oy0));
      StoreI(ty1 + i, Address(y0 + 1, l.h, s.addrV, oy1));
      StoreI(o00 + i, ox0 | oy0);
      StoreI(o10 + i, ox1 | oy0);
      StoreI(o01 + i, ox0 | oy1);
      StoreI(o11 + i, ox1 | oy1);
    }
    // Indexed by tap, channel and pixel; the pointer tables below hand each tap its four channels
    // in the form Tap expects.
    alignas(32) float t[4][4][kBatch];
    alignas(32) float k[4][kBatch];
    float* c00[4] = {t[0][0], t[0][1], t[0][2], t[0][3]};
    float* c10[4] = {t[1][0], t[1][1], t[1][2], t[1][3]};
    float* c01[4] = {t[2][0], t[2][1], t[2][2], t[2][3]};
    float* c11[4] = {t[3][0], t[3][1], t[3][2], t[3][3]};
    const bool ck = s.colorKey && keep;
    Tap(l, s, view, tx0, ty0, border ? o00 : nullptr, nL, c00, ck ? k[0] : nullptr);
    Tap(l, s, view, tx1, ty0, border ? o10 : nullptr, nL, c10, ck ? k[1] : nullptr);
    Tap(l, s, view, tx0, ty1, border ? o01 : nullptr, nL, c01, ck ? k[2] : nullptr);
    Tap(l, s, view, tx1, ty1, border ? o11 : nullptr, nL, c11, ck ? k[3] : nullptr);
    for (int i = 0; i < nL; i += kL) {
      vf ax = Load(fx + i), ay = Load(fy + i);
      vf w00 = (Splat(1) - ax) * (Splat(1) - ay), w10 = ax * (Splat(1) - ay), w01 = (Splat(1) - ax) * ay,
         w11 = ax * ay;
      for (int ch = 0; ch < 4; ++ch)
        Store(out[ch] + i, Load(c00[ch] + i) * w00 + Load(c10[ch] + i) * w10 + Load(c01[ch] + i) * w01 +
                               Load(c11[ch] + i) * w11);
      if (ck)
        Store(keep + i, Load(k[0] + i) * w00 + Load(k[1] + i) * w10 + Load(k[2] + i) * w01 + Load(k[3] + i) * w11);
    }
  }

  // Samples one level of a vector-read format, with or without power-of-two wrapping.
  template <win::PixelFormat F>
  static void SampleLevelF(const SamplerCtx& s, const Level& l, bool wrap2, int filter, const float* u, const float* v,
                           int n, float* out[4], float* keep) {
    if (wrap2)
      SampleLevelV<F, true>(s, l, filter, u, v, n, out, keep);
    else
      SampleLevelV<F, false>(s, l, filter, u, v, n, out, keep);
  }

  // Samples one mip level with the given filter into out (4 channels), keep = colour-key coverage.
  static void SampleLevel(const SamplerCtx& s, const win::PixelView& view, int filter, const float* u, const float* v,
                          int n, float* out[4], float* keep) {
    const Level l{view.bits, view.width, view.height, view.pitch, view.format, win::BytesPerPixel(view.format)};
    // Vector reads address texels with 32-bit offsets.
    const bool small = static_cast<int64_t>(l.h) * (l.pitch < 0 ? -l.pitch : l.pitch) < (int64_t(1) << 30);
    // Wrapping by mask needs both axes to wrap and both sizes to be powers of two; the test w & (w
    // - 1) is zero exactly for those. One axis that fails sends both through the general
    // addressing.
    if (small) {
      const bool wrap2 = s.addrU == taddress::WRAP && s.addrV == taddress::WRAP && (l.w & (l.w - 1)) == 0 &&
                         (l.h & (l.h - 1)) == 0;
      switch (l.fmt) {
        case win::PixelFormat::RGB565:
          return SampleLevelF<win::PixelFormat::RGB565>(s, l, wrap2, filter, u, v, n, out, keep);
        case win::PixelFormat::ARGB1555:
          return SampleLevelF<win::PixelFormat::ARGB1555>(s, l, wrap2, filter, u, v, n, out, keep);
        case win::PixelFormat::ARGB4444:
          return SampleLevelF<win::PixelFormat::ARGB4444>(s, l, wrap2, filter, u, v, n, out, keep);
        case win::PixelFormat::XRGB8888:
          return SampleLevelF<win::PixelFormat::XRGB8888>(s, l, wrap2, filter, u, v, n, out, keep);
        case win::PixelFormat::ARGB8888:
          return SampleLevelF<win::PixelFormat::ARGB8888>(s, l, wrap2, filter, u, v, n, out, keep);
        case win::PixelFormat::DUDV88:
          return SampleLevelF<win::PixelFormat::DUDV88>(s, l, wrap2, filter, u, v, n, out, keep);
        // Formats without a vector conversion leave the switch and use the generic sampler, as do
        // levels past the size limit.
        default: break;
      }
    }
    SampleLevelGeneric(s, view, l, filter, u, v, n, out, keep);
  }

  static int ClampI(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float ClampF(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }

  // Per pixel, the squared texel footprint (at level 0) of one pixel at the centre of the pixel's
  // 2 x 2 quad, from the planes of u/w, v/w, 1/w; 0 where it is not defined and for lines and points.
  static void QuadFootprint(const Prim& p, const Batch& b, int uSlot, const win::PixelView& l0, float* r2s) {
    const int nL = PadL(b.n);
    // Other kinds report 0, which counts as magnified: the level of detail becomes 0 before any
    // bias.
    if (p.kind != 0) {
      for (int i = 0; i < nL; i += kL) Store(r2s + i, Splat(0.0f));
      return;
    }
    const float* Q = p.pq;
    const float U[3] = {p.pa[0][uSlot], p.pa[1][uSlot], p.pa[2][uSlot]};
    const float V[3] = {p.pa[0][uSlot + 1], p.pa[1][uSlot + 1], p.pa[2][uSlot + 1]};
    const vf W = Splat(static_cast<float>(l0.width)), H = Splat(static_cast<float>(l0.height));
    for (int i = 0; i < nL; i += kL) {
      // Pixel centres have whole coordinates, so clearing the lowest bit gives the quad's first
      // column and adding 0.5 its centre: x = 6 and x = 7 both give 6.5. All four pixels of a quad
      // compute identical values, whatever batch they are in.
      const vf cx = ToF(LoadI(b.x + i) & SplatI(~1)) + Splat(0.5f) - Splat(p.ox);
      const vf cy = ToF(LoadI(b.y + i) & SplatI(~1)) + Splat(0.5f) - Splat(p.oy);
      // Interpolates 1/w and u/w at the quad's centre and divides to get the true u and v there.
      // The derivatives below need this point's values and not the pixel's own, or the pixels of a
      // quad would differ.
      const vf q = Splat(Q[0]) + Splat(Q[1]) * cx + Splat(Q[2]) * cy;
      const vf w = Splat(1.0f) / q;
      const vf u = (Splat(U[0]) + Splat(U[1]) * cx + Splat(U[2]) * cy) * w;
      const vf v = (Splat(V[0]) + Splat(V[1]) * cx + Splat(V[2]) * cy) * w;
      // Quotient rule for u = U / Q: du/dx = (Ux - u * Qx) / Q, with w standing for 1 / Q. The
      // factors W and H turn the result from texture units into texels of level 0.
      const vf dudx = (Splat(U[1]) - u * Splat(Q[1])) * w * W, dudy = (Splat(U[2]) - u * Splat(Q[2])) * w * W;
      const vf dvdx = (Splat(V[1]) - v * Splat(Q[1])) * w * H, dvdy = (Splat(V[2]) - v * Splat(Q[2])) * w * H;
      const vf r2a = dudx * dudx + dvdx * dvdx, r2b = dudy * dudy + dvdy * dvdy;
      // Takes the longer of the two steps, one pixel right and one pixel down, in squared form.
      // Steps of (3, 4) and (1, 0) texels give max(25, 1) = 25, a footprint of 5 texels.
      const vf r2 = r2a < r2b ? r2b : r2a;
      // Defined where 1/w is positive and the footprint finite (the comparisons drop NaN).
      const vi ok = (q > Splat(1e-30f)) & (r2 > Splat(0.0f)) & (r2 < Splat(__builtin_inff()));
      Store(r2s + i, ok ? r2 : Splat(0.0f));
    }
  }

  // log2 of texels per pixel from the squared footprints; the pixels of a quad share theirs, so
  // neighbours in the row and the row above reuse it.
  static void FootprintLod(const float* r2s, int nL, float* lod) {
    // Equal input gives equal output, so the reuse saves calls of log2 without changing a result.
    // Index i - 8 is the pixel above in a whole 8 x 8 block; in other batches it is just another
    // entry that may match.
    for (int i = 0; i < nL; ++i) {
      const float r2 = r2s[i];
      if (i > 0 && r2 == r2s[i - 1])
        lod[i] = lod[i - 1];
      else if (i >= 8 && r2 == r2s[i - 8])
        lod[i] = lod[i - 8];
      else
        lod[i] = r2 > 0.0f ? 0.5f * std::log2(r2) : 0.0f;
    }
  }

  // The level (index * 8 + filter) a pixel samples, and for linear mipmaps the next one with its
  // weight, from its level of detail.
  struct LevelChoice {
    // Entries are level * 8 + filter in a byte, so the level index must stay below 32. That also
    // bounds the 256-bit set of sampled keys in SampleStage.
    alignas(32) uint8_t a[kBatch];
    alignas(32) uint8_t b[kBatch];
    alignas(32) float f[kBatch];  // weight of b; 0 when a alone is sampled
  };

  // Returns the key of the main level and sets second to -1 and weight to 0 unless two levels are
  // to be blended. s.levels must be at least 1, since the last level index is derived from it.
  static int ChooseLevel(const SamplerCtx& s, float lod, int& second, float& weight) {
    const int last = s.levels - 1;
    // The finest level the sampler may use; the choices below are clamped from here up to the last
    // level, so a small level of detail cannot select a finer one.
    const int first = ClampI(s.maxMip, 0, last);
    lod += s.lodBias;
    // The bias is already in lod here, so it moves the change between the two filters as well as
    // the level. Exactly 0, one texel per pixel, counts as magnified.
    const bool minify = lod > 0.0f;
    const int filter = minify ? s.min : s.mag;
    second = -1;
    weight = 0.0f;
    if (s.mip == tfilter::MIP_NONE || s.levels <= 1 || !minify) return first * 8 + filter;
    // With three or more levels, a lod of 1.6 gives level 2 for point mipmaps, by rounding, and
    // for linear ones level 1 blended with level 2 at weight 0.6. A lod past the end stays on the
    // last level.
    const float level = ClampF(lod, 0.0f, static_cast<float>(last));
    if (s.mip == tfilter::MIP_POINT) return ClampI(static_cast<int>(level + 0.5f), first, last) * 8 + filter;
    const int l0 = ClampI(static_cast<int>(level), first, last);
    const int l1 = Imin(l0 + 1, last);
    // The clamp matters when l0 was raised to first: with first = 2 and level 1.3 the difference
    // is -0.7, becomes 0, and level 2 is sampled alone.
    const float f = ClampF(level - static_cast<float>(l0), 0.0f, 1.0f);
    if (l0 != l1 && f > 0.0f) second = l1 * 8 + filter, weight = f;
    return l0 * 8 + filter;
  }

  // Splits the key again: 18 is level 2 with filter 2. The filter values therefore have to fit
  // three bits.
  static void SampleKey(const SamplerCtx& s, int key, const float* u, const float* v, int n, float* out[4],
                        float* keep) {
    SampleLevel(s, s.level[key >> 3], key & 7, u, v, n, out, keep);
  }

  // out = out * (1 - f) + second * f where f > 0 (the pixels a linear mipmap blends).
  static void BlendLevels(const float* f, int n, float* out[4], float* const second[4], float* keep,
                          const float* keep2) {
    // Pixels with weight 0 are skipped, not blended with 0, because the second arrays need not
    // hold anything for them.
    for (int i = 0; i < n; ++i) {
      if (!(f[i] > 0.0f)) continue;
      const float a = 1.0f - f[i], bb = f[i];
      for (int ch = 0; ch < 4; ++ch) out[ch][i] = out[ch][i] * a + second[ch][i] * bb;
      if (keep) keep[i] = keep[i] * a + keep2[i] * bb;
    }
  }

  // Samples a stage's texture at (u, v) for the batch. r2[i] is the squared footprint of pixel i's
  // 2 x 2 quad (null: level of detail 0 for every pixel), so the level and the filter of a pixel
  // never depend on the pixels it is batched with.
  static void SampleStage(const StageCtx& st, const float* u, const float* v, int n, const float* r2, float* out[4],
                          float* keep, float* lod) {
    // Takes the cheapest of four routes: one level with a per-pixel choice of filter, one level of
    // detail for the whole batch, one pair of levels shared by the batch, or a separate sampling
    // per level in use.
    const SamplerCtx& s = st.s;
    int second;
    float weight;
    const int nL = PadL(n);  // the padding lanes repeat the last pixel, its footprint too
    // With one level and no bias the choice is only between the two filters, and a squared
    // footprint above 1 is the same as a log2 above 0, so the logarithms are skipped.
    if (r2 && s.lodBias == 0.0f && (s.mip == tfilter::MIP_NONE || s.levels <= 1)) {
      // One level: a pixel is minified exactly when its footprint exceeds one texel.
      const int level = ClampI(s.maxMip, 0, s.levels - 1);
      int minified = 0;
      // Counts the padding lanes too, which is why the comparison below is against nL and not n.
      for (int i = 0; i < nL; i += kL) minified += __builtin_popcount(MoveMask(Load(r2 + i) > Splat(1.0f)));
      if (minified == 0 || minified == nL || s.min == s.mag) {
        SampleLevel(s, s.level[level], minified ? s.min : s.mag, u, v, n, out, keep);
        return;
      }
      alignas(32) float t2[4][kBatch];
      alignas(32) float k2[kBatch];
      float* o2[4] = {t2[0], t2[1], t2[2], t2[3]};
      // A mixed batch is sampled completely with both filters, then each lane keeps the one it
      // needs. Filtering does not depend on neighbours in the batch, so the unused lanes cost time
      // but change nothing.
      SampleLevel(s, s.level[level], s.mag, u, v, n, out, keep);
      SampleLevel(s, s.level[level], s.min, u, v, n, o2, keep ? k2 : nullptr);
      for (int i = 0; i < nL; i += kL) {
        const vi m = Load(r2 + i) > Splat(1.0f);
        for (int ch = 0; ch < 4; ++ch) Store(out[ch] + i, m ? Load(o2[ch] + i) : Load(out[ch] + i));
        if (keep) Store(keep + i, m ? Load(k2 + i) : Load(keep + i));
      }
      return;
    }
    if (r2) FootprintLod(r2, nL, lod);
    // Every pixel has level of detail 0, so one key and one weight hold for the whole batch. A
    // positive bias can still select a coarser level or a blend here.
    if (!r2) {
      const int key = ChooseLevel(s, 0.0f, second, weight);
      SampleKey(s, key, u, v, n, out, keep);
      if (second < 0) return;
      alignas(32) float t2[4][kBatch];
      alignas(32) float k2[kBatch];
      float* o2[4] = {t2[0], t2[1], t2[2], t2[3]};
      SampleKey(s, second, u, v, n, o2, keep ? k2 : nullptr);
      const vf a = Splat(1.0f - weight), bb = Splat(weight);
      for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < nL; i += kL) Store(out[ch] + i, Load(out[ch] + i) * a + Load(o2[ch] + i) * bb);
      if (keep)
        for (int i = 0; i < nL; i += kL) Store(keep + i, Load(keep + i) * a + Load(k2 + i) * bb);
      return;
    }
    LevelChoice lc;
    // sameA: one main level for the batch; sameB: one second level among the pixels that have any.
    // Pixels without a second level do not break sameB, since their weight is 0 and BlendLevels
    // skips them.
    bool sameA = true, sameB = true, blends = false;
    int firstA = -1, firstB = -1;
    for (int i = 0; i < nL; ++i) {
      const int key = ChooseLevel(s, lod[i], second, weight);
      lc.a[i] = static_cast<uint8_t>(key);
      // 0 is itself a valid key, so the entry means nothing on its own; a weight of 0 in lc.f
      // marks that there is no second level.
      lc.b[i] = static_cast<uint8_t>(second < 0 ? 0 : second);
      lc.f[i] = weight;
      if (firstA < 0) firstA = key;
      sameA = sameA && key == firstA;
      if (second >= 0) {
        blends = true;
        if (firstB < 0) firstB = second;
        sameB = sameB && second == firstB;
      }
    }
    alignas(32) float t2[4][kBatch];
    alignas(32) float k2[kBatch];
    float* o2[4] = {t2[0], t2[1], t2[2], t2[3]};
    if (sameA && sameB) {  // the batch lies in one band of levels: two samplings at most
      SampleKey(s, firstA, u, v, n, out, keep);
      if (!blends) return;
      SampleKey(s, firstB, u, v, n, o2, keep ? k2 : nullptr);
      BlendLevels(lc.f, nL, out, o2, keep, k2);
      return;
    }
    // Several levels: each is sampled for the whole batch and kept where the pixels chose it.
    alignas(32) float t3[4][kBatch];
    alignas(32) float k3[kBatch];
    float* o3[4] = {t3[0], t3[1], t3[2], t3[3]};
    // One bit per possible key: key 37 is bit 5 of word 1. A key is sampled at most once even when
    // it is the main level of some pixels and the second level of others.
    uint32_t done[8] = {};  // keys sampled so far
    for (int i = 0; i < nL; ++i)
      for (int side = 0; side < 2; ++side) {
        // Side 0 stands for the main level and side 1 for the second one, which exists only with a
        // positive weight. Main results go to out and second ones to t2, until the final blend.
        if (side == 1 && !(lc.f[i] > 0.0f)) continue;
        const int key = side ? lc.b[i] : lc.a[i];
        if (done[key >> 5] & (1u << (key & 31))) continue;
        done[key >> 5] |= 1u << (key & 31);
        SampleKey(s, key, u, v, n, o3, keep ? k3 : nullptr);
        // Starting at i is enough: had an earlier pixel used this key, it would have been sampled
        // and marked done at that pixel.
        for (int j = i; j < nL; ++j) {
          if (lc.a[j] == key) {
            for (int ch = 0; ch < 4; ++ch) out[ch][j] = t3[ch][j];
            if (keep) keep[j] = k3[j];
          }
          if (lc.f[j] > 0.0f && lc.b[j] == key) {
            for (int ch = 0; ch < 4; ++ch) t2[ch][j] = t3[ch][j];
            if (keep) k2[j] = k3[j];
          }
        }
      }
    BlendLevels(lc.f, nL, out, o2, keep, k2);
  }

  // ---------------------------------------------------------------------------------------------
  // Stage combiners


  struct Sources {
    // Each source is four pointers, red to alpha, to arrays filled up to the padded count. current
    // starts as the diffuse colour and moves to b.cur once a stage has finished.
    const float* diffuse[4];
    const float* current[4];
    const float* texture[4];
    const float* tfactor[4];
    const float* specular[4];
  };

  // Resolves an argument (with its modifiers) to four channel arrays; scratch holds modified copies.
  static void Arg(uint32_t a, const Sources& s, int nL, float* scratch[4], const float* out[4]) {
    // Without a complement the results point straight into the source arrays, so callers must
    // treat them as read only. Scratch is written only for complements.
    const float* const* src;
    switch (a & ta::SELECTMASK) {
      case ta::DIFFUSE: src = s.diffuse; break;
      case ta::TEXTURE: src = s.texture; break;
      case ta::TFACTOR: src = s.tfactor; break;
      case ta::SPECULAR: src = s.specular; break;
      default: src = s.current; break;
    }
    const bool rep = a & ta::ALPHAREPLICATE, comp = a & ta::COMPLEMENT;
    if (!rep && !comp) {
      for (int k = 0; k < 4; ++k) out[k] = src[k];
      return;
    }
    // Replication is applied before the complement: with both set, all four channels become 1 -
    // alpha.
    for (int k = 0; k < 4; ++k) {
      const float* in = rep ? src[3] : src[k];
      if (!comp) {
        out[k] = in;
        continue;
      }
      for (int i = 0; i < nL; i += kL) Store(scratch[k] + i, Splat(1.0f) - Load(in + i));
      out[k] = scratch[k];
    }
  }

  // One operation on channels [c0, c1) of res.
  static void Operate(int op, const float* a1[4], const float* a2[4], const Sources& s, int c0, int c1, int nL,
                      float* res[4]) {
    // Called with [0, 3) for the colour and [3, 4) for alpha, so one switch serves both.
    // Operations that need the alpha of argument 1 take a1[3] in either case, so all four entries
    // of a1 must be resolved.
    for (int ch = c0; ch < c1; ++ch) {
      float* r = res[ch];
      const float* x = a1[ch];
      const float* y = a2[ch];
      switch (op) {
        case top::SELECTARG2:
          for (int i = 0; i < nL; i += kL) Store(r + i, Load(y + i));
          break;
        // Needs no clamp here, as Combine clamps each stage's result before it becomes current.
        // The scaled and summed forms below clamp at once.
        case top::MODULATE:
          for (int i = 0; i < nL; i += kL) Store(r + i, Load(x + i) * Load(y + i));
          break;
        case top::MODULATE2X:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) * Load(y + i) * Splat(2.0f)));
          break;
        case top::MODULATE4X:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) * Load(y + i) * Splat(4.0f)));
          break;
        case top::ADD:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) + Load(y + i)));
          break;
        // Treats 0.5 as zero, so the second argument can darken as well as brighten: 0.6 with 0.3
        // gives 0.4, and with 0.7 gives 0.8.
        case top::ADDSIGNED:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) + Load(y + i) - Splat(0.5f)));
          break;
        case top::ADDSIGNED2X:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat((Load(x + i) + Load(y + i) - Splat(0.5f)) * Splat(2.0f)));
          break;
        case top::SUBTRACT:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) - Load(y + i)));
          break;
        // Adds without a hard ceiling: 0.5 and 0.5 give 0.75, and inputs up to 1 never pass 1.
        case top::ADDSMOOTH:
          for (int i = 0; i < nL; i += kL) {
            vf a = Load(x + i), b = Load(y + i);
            Store(r + i, Sat(a + b - a * b));
          }
          break;
        case top::BLENDDIFFUSEALPHA:
        case top::BLENDTEXTUREALPHA:
        case top::BLENDFACTORALPHA:
        case top::BLENDCURRENTALPHA: {
          // The weight is the plain alpha of the named source, not that of an argument, so
          // argument modifiers do not affect it.
          const float* al = op == top::BLENDDIFFUSEALPHA   ? s.diffuse[3]
                            : op == top::BLENDTEXTUREALPHA ? s.texture[3]
                            : op == top::BLENDFACTORALPHA  ? s.tfactor[3]
                                                           : s.current[3];
          for (int i = 0; i < nL; i += kL) {
            vf f = Load(al + i);
            Store(r + i, Load(x + i) * f + Load(y + i) * (Splat(1.0f) - f));
          }
          break;
        }
        // Here argument 1 is added whole, on the premise that it already contains the alpha; only
        // argument 2 is scaled by 1 - alpha.
        case top::BLENDTEXTUREALPHAPM:
          for (int i = 0; i < nL; i += kL)
            Store(r + i, Sat(Load(x + i) + Load(y + i) * (Splat(1.0f) - Load(s.texture[3] + i))));
          break;
        case top::MODULATEALPHA_ADDCOLOR:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) + Load(a1[3] + i) * Load(y + i)));
          break;
        case top::MODULATECOLOR_ADDALPHA:
          for (int i = 0; i < nL; i += kL) Store(r + i, Sat(Load(x + i) * Load(y + i) + Load(a1[3] + i)));
          break;
        case top::MODULATEINVALPHA_ADDCOLOR:
          for (int i = 0; i < nL; i += kL)
            Store(r + i, Sat(Load(x + i) + (Splat(1.0f) - Load(a1[3] + i)) * Load(y + i)));
          break;
        case top::MODULATEINVCOLOR_ADDALPHA:
          for (int i = 0; i < nL; i += kL)
            Store(r + i, Sat((Splat(1.0f) - Load(x + i)) * Load(y + i) + Load(a1[3] + i)));
          break;
        default:  // SELECTARG1, PREMODULATE and the colour-only operations used for alpha
          for (int i = 0; i < nL; i += kL) Store(r + i, Load(x + i));
          break;
      }
    }
  }

  // (x - 0.5) * (y - 0.5) * 4 equals (2x - 1) * (2y - 1), a dot product of vectors packed into [0,
  // 1]. Two copies of (0.5, 0.5, 1) give 0.25 * 4 = 1. The result goes to all four channels, which
  // is why Combine skips the alpha operation afterwards.
  static void DotProduct(const float* a1[4], const float* a2[4], int nL, float* res[4]) {
    for (int i = 0; i < nL; i += kL) {
      vf d = Splat(0.0f);
      for (int ch = 0; ch < 3; ++ch) d += (Load(a1[ch] + i) - Splat(0.5f)) * (Load(a2[ch] + i) - Splat(0.5f));
      d = Sat(d * Splat(4.0f));
      for (int ch = 0; ch < 4; ++ch) Store(res[ch] + i, d);
    }
  }

  // The general combiner: for each stage it samples the texture, resolves the arguments, runs the
  // colour and alpha operations into b.res and clamps them into b.cur, which the next stage reads
  // as current.
  static void Combine(const DrawCtx& c, const Prim& p, Batch& b) {
    const int n = b.n, nL = PadL(n);
    Sources src;
    float* cur[4] = {b.cur[0], b.cur[1], b.cur[2], b.cur[3]};
    alignas(32) float tf[4][kBatch];
    for (int k = 0; k < 4; ++k) {
      // Plane k is interpolated into b.attr[k - 2], because planes 0 and 1 have no attribute
      // array. The colour takes four consecutive planes starting at c.pDiffuse.
      src.diffuse[k] = b.attr[c.pDiffuse - 2 + k];
      src.current[k] = src.diffuse[k];
      src.texture[k] = kOnes;
      if (c.usesTFactor)
        for (int i = 0; i < nL; i += kL) Store(tf[k] + i, Splat(c.tfactor[k]));
      src.tfactor[k] = c.usesTFactor ? tf[k] : kOnes;
    }
    if (c.pSpecular >= 0) {
      for (int k = 0; k < 3; ++k) src.specular[k] = b.attr[c.pSpecular - 2 + k];
    } else {
      for (int k = 0; k < 3; ++k) src.specular[k] = kZeros;
    }
    src.specular[3] = kOnes;

    // Messages from one stage to the next: offset its coordinates, scale its texels by the
    // luminance, multiply its texels by the previous ones. Each is read by the following stage and
    // cleared before that stage may set it anew.
    bool haveBump = false, lumNext = false, premodNext = false;
    // Two texture buffers take turns, so the texels of the previous stage are still intact when a
    // premodulate asks for them.
    int texBuf = 0;
    for (int si = 0; si < c.nStages; ++si) {
      const StageCtx& st = c.st[si];
      float* tex[4] = {b.tex[texBuf][0], b.tex[texBuf][1], b.tex[texBuf][2], b.tex[texBuf][3]};
      if (st.sample) {
        const float* u = kZeros;
        const float* v = kZeros;
        const float* r2 = nullptr;
        // A stage without coordinates samples the single point (0, 0), and with r2 null at level
        // of detail 0.
        if (st.uPlane >= 0) {
          u = b.attr[st.uPlane - 2];
          v = b.attr[st.uPlane - 1];
          // Without mipmaps and with one filter for both directions the level of detail decides nothing.
          if (st.needLod) QuadFootprint(p, b, c.planeSrc[st.uPlane], st.s.level[0], b.r2), r2 = b.r2;
        }
        if (haveBump) {
          // The previous stage's du/dv, turned by its bump matrix, offset these coordinates.
          const float* m = c.st[si - 1].bump;
          // The matrix is stored row by row and multiplies (du, dv) from the left: m[0] and m[2]
          // feed u, m[1] and m[3] feed v. The footprint was taken before this shift, so it stays
          // that of the undisturbed coordinates.
          for (int i = 0; i < nL; i += kL) {
            vf du = Load(b.du + i), dv = Load(b.dv + i);
            Store(b.u + i, Load(u + i) + Splat(m[0]) * du + Splat(m[2]) * dv);
            Store(b.v + i, Load(v + i) + Splat(m[1]) * du + Splat(m[3]) * dv);
          }
          u = b.u;
          v = b.v;
        }
        SampleStage(st, u, v, n, r2, tex, st.s.colorKey ? b.keep : nullptr, b.lod);
        if (lumNext)
          for (int k = 0; k < 3; ++k)
            for (int i = 0; i < nL; i += kL) Store(tex[k] + i, Load(tex[k] + i) * Load(b.lum + i));
        // The flag is set only by a stage that sampled, so the other buffer is known to hold its
        // texels.
        if (premodNext) {
          float* prev[4] = {b.tex[texBuf ^ 1][0], b.tex[texBuf ^ 1][1], b.tex[texBuf ^ 1][2], b.tex[texBuf ^ 1][3]};
          for (int k = 0; k < 4; ++k)
            for (int i = 0; i < nL; i += kL) Store(tex[k] + i, Load(tex[k] + i) * Load(prev[k] + i));
        }
        for (int k = 0; k < 4; ++k) src.texture[k] = tex[k];
      } else {
        for (int k = 0; k < 4; ++k) src.texture[k] = kOnes;
        // Without a texture of its own the stage would see ones, and ones times the previous
        // texels are those texels, so their arrays are used directly.
        if (premodNext) {
          for (int k = 0; k < 4; ++k) src.texture[k] = b.tex[texBuf ^ 1][k];
        }
      }
      // Must stand after the sampling that reads the flags and before the operations below that
      // set them for the next stage.
      haveBump = lumNext = premodNext = false;

      float* res[4] = {b.res[0], b.res[1], b.res[2], b.res[3]};
      float* s1[4] = {b.arg[0][0], b.arg[0][1], b.arg[0][2], b.arg[0][3]};
      float* s2[4] = {b.arg[1][0], b.arg[1][1], b.arg[1][2], b.arg[1][3]};
      const float* a1[4];
      const float* a2[4];
      const int cop = st.colorOp;
      if (cop == top::BUMPENVMAP || cop == top::BUMPENVMAPLUMINANCE) {
        for (int i = 0; i < nL; i += kL) {
          Store(b.du + i, Load(src.texture[0] + i));
          Store(b.dv + i, Load(src.texture[1] + i));
        }
        // Only a following stage can use the offsets; on the last stage the bump operation just
        // passes the colour through.
        haveBump = si + 1 < c.nStages;
        if (cop == top::BUMPENVMAPLUMINANCE) {
          // The third texture channel, scaled, offset and clamped, is kept for the next stage,
          // which multiplies its texel colour by it but not its alpha.
          for (int i = 0; i < nL; i += kL)
            Store(b.lum + i, Sat(Load(src.texture[2] + i) * Splat(st.lscale) + Splat(st.loffset)));
          lumNext = haveBump;
        }
        // A bump stage leaves the colour as it was; it prepares data and combines nothing.
        for (int k = 0; k < 3; ++k)
          for (int i = 0; i < nL; i += kL) Store(res[k] + i, Load(src.current[k] + i));
      } else if (cop == top::DOTPRODUCT3) {
        Arg(st.carg1, src, nL, s1, a1);
        Arg(st.carg2, src, nL, s2, a2);
        DotProduct(a1, a2, nL, res);
      } else {
        Arg(st.carg1, src, nL, s1, a1);
        Arg(st.carg2, src, nL, s2, a2);
        Operate(cop, a1, a2, src, 0, 3, nL, res);
        if (cop == top::PREMODULATE) premodNext = st.sample;
      }
      // DotProduct has already filled the alpha channel of res, so no alpha operation may
      // overwrite it.
      if (cop != top::DOTPRODUCT3) {
        const int aop = st.alphaOp;
        if (aop == top::DISABLE || aop == top::BUMPENVMAP || aop == top::BUMPENVMAPLUMINANCE) {
          for (int i = 0; i < nL; i += kL) Store(res[3] + i, Load(src.current[3] + i));
        } else if (aop == top::DOTPRODUCT3) {
          Arg(st.aarg1, src, nL, s1, a1);
          Arg(st.aarg2, src, nL, s2, a2);
          // DotProduct writes four channels, and res already holds this stage's colour, so the
          // result goes to a side array and only its alpha is copied.
          alignas(32) float d[4][kBatch];
          float* dd[4] = {d[0], d[1], d[2], d[3]};
          DotProduct(a1, a2, nL, dd);
          for (int i = 0; i < nL; i += kL) Store(res[3] + i, Load(d[3] + i));
        } else {
          Arg(st.aarg1, src, nL, s1, a1);
          Arg(st.aarg2, src, nL, s2, a2);
          Operate(aop, a1, a2, src, 3, 4, nL, res);
        }
      }
      // current changes only now, after both operations have run, so the colour and the alpha
      // operation see the same input. The clamp keeps what the next stage reads in [0, 1].
      for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < nL; i += kL) Store(cur[k] + i, Sat(Load(res[k] + i)));
        src.current[k] = cur[k];
      }
      texBuf ^= 1;
    }
    if (c.nStages == 0)
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < nL; i += kL) Store(cur[k] + i, Load(src.diffuse[k] + i));
  }

  // One stage that selects or modulates plain arguments: the general combiner without its
  // argument copies and per-operation passes.
  template <int OP>
  static vf SimpleOp(vf x, vf y) {
    // DISABLE also ends up returning x, but CombineSimple treats it before calling, since it means
    // the current alpha and not argument 1.
    if constexpr (OP == top::MODULATE) return x * y;
    if constexpr (OP == top::SELECTARG2) return y;
    return x;
  }

  // Relies on what CombineFor has checked: one stage, no argument modifiers, and operations from
  // the small set of SimpleOp. Current equals diffuse here, as no stage has run before.
  template <int COP, int AOP>
  static void CombineSimple(const DrawCtx& c, const Prim& p, Batch& b) {
    const int n = b.n, nL = PadL(n);
    const StageCtx& st = c.st[0];
    Sources src;
    alignas(32) float tf[4][kBatch];
    for (int k = 0; k < 4; ++k) {
      src.diffuse[k] = b.attr[c.pDiffuse - 2 + k];
      src.current[k] = src.diffuse[k];
      src.texture[k] = kOnes;
      if (c.usesTFactor)
        for (int i = 0; i < nL; i += kL) Store(tf[k] + i, Splat(c.tfactor[k]));
      src.tfactor[k] = c.usesTFactor ? tf[k] : kOnes;
    }
    for (int k = 0; k < 3; ++k) src.specular[k] = c.pSpecular >= 0 ? b.attr[c.pSpecular - 2 + k] : kZeros;
    src.specular[3] = kOnes;
    if (st.sample) {
      float* tex[4] = {b.tex[0][0], b.tex[0][1], b.tex[0][2], b.tex[0][3]};
      const float* u = kZeros;
      const float* v = kZeros;
      const float* r2 = nullptr;
      if (st.uPlane >= 0) {
        u = b.attr[st.uPlane - 2];
        v = b.attr[st.uPlane - 1];
        if (st.needLod) QuadFootprint(p, b, c.planeSrc[st.uPlane], st.s.level[0], b.r2), r2 = b.r2;
      }
      SampleStage(st, u, v, n, r2, tex, st.s.colorKey ? b.keep : nullptr, b.lod);
      for (int k = 0; k < 4; ++k) src.texture[k] = tex[k];
    }
    const float* c1[4];
    const float* c2[4];
    const float* a1[4];
    const float* a2[4];
    // Null scratch pointers are enough, because Arg writes to scratch only for a complement, and
    // CombineFor sends such stages to Combine.
    float* none[4] = {};
    Arg(st.carg1, src, nL, none, c1);
    Arg(st.carg2, src, nL, none, c2);
    Arg(st.aarg1, src, nL, none, a1);
    Arg(st.aarg2, src, nL, none, a2);
    for (int i = 0; i < nL; i += kL) {
      for (int k = 0; k < 3; ++k) Store(b.cur[k] + i, Sat(SimpleOp<COP>(Load(c1[k] + i), Load(c2[k] + i))));
      const vf a = AOP == top::DISABLE ? Load(src.current[3] + i) : SimpleOp<AOP>(Load(a1[3] + i), Load(a2[3] + i));
      Store(b.cur[3] + i, Sat(a));
    }
  }

  // The same choice as SimpleOp made at run time, so CombineSampled needs no further template
  // arguments.
  static vf OpV(int op, vf x, vf y) { return op == top::MODULATE ? x * y : (op == top::SELECTARG2 ? y : x); }

  // CombineSimple for a stage that samples one vector-read level without the level of detail or a
  // colour key: each group is sampled and combined in registers.
  template <win::PixelFormat F, bool kWrap2>
  static void CombineSampled(const DrawCtx& c, const Prim&, Batch& b) {
    const int nL = PadL(b.n);
    const StageCtx& st = c.st[0];
    const SamplerCtx& s = st.s;
    // No level of detail is needed in this path, so the finest permitted level serves the whole
    // batch, and the magnification filter stands for both.
    const win::PixelView& view = s.level[ClampI(s.maxMip, 0, s.levels - 1)];
    const Level l{view.bits, view.width, view.height, view.pitch, view.format, win::BytesPerPixel(view.format)};
    const bool linear = s.mag == tfilter::LINEAR;
    const bool border = !kWrap2 && (s.addrU == taddress::BORDER || s.addrV == taddress::BORDER);
    const float* u = b.attr[st.uPlane - 2];
    const float* v = b.attr[st.uPlane - 1];
    // One pointer covers four channels through steps of kBatch, which works because the rows of
    // b.attr follow each other in memory.
    const float* diffuse = b.attr[c.pDiffuse - 2];
    const float* specular = c.pSpecular >= 0 ? b.attr[c.pSpecular - 2] : nullptr;
    // Sources: 0 diffuse (current too in the first stage), 1 texture, 2 factor, 3 specular.
    auto source = [](uint32_t a) {
      switch (a & ta::SELECTMASK) {
        case ta::TEXTURE: return 1;
        case ta::TFACTOR: return 2;
        case ta::SPECULAR: return 3;
        default: return 0;
      }
    };
    const int c1 = source(st.carg1), c2 = source(st.carg2), a1 = source(st.aarg1), a2 = source(st.aarg2);
    const int cop = st.colorOp, aop = st.alphaOp;
    vf src[4][4];  // [source][channel]
    // The constant sources are built once outside the loop; diffuse, texture and, if interpolated,
    // specular are replaced for each group.
    for (int k = 0; k < 4; ++k) src[2][k] = Splat(c.tfactor[k]);
    for (int k = 0; k < 3; ++k) src[3][k] = Splat(0.0f);
    src[3][3] = Splat(1.0f);
    for (int i = 0; i < nL; i += kL) {
      // Only satisfies the parameter: the colour key is passed as false, so SampleGroup does not
      // write it.
      vf k1;
      const Rgba t = SampleGroup<F, kWrap2>(s, l, linear, border, false, Load(u + i), Load(v + i), &k1);
      for (int k = 0; k < 4; ++k) src[0][k] = Load(diffuse + k * kBatch + i);
      src[1][0] = t.r, src[1][1] = t.g, src[1][2] = t.b, src[1][3] = t.a;
      if (specular)
        for (int k = 0; k < 3; ++k) src[3][k] = Load(specular + k * kBatch + i);
      for (int k = 0; k < 3; ++k) Store(b.cur[k] + i, Sat(OpV(cop, src[c1][k], src[c2][k])));
      const vf al = aop == top::DISABLE ? src[0][3] : OpV(aop, src[a1][3], src[a2][3]);
      Store(b.cur[3] + i, Sat(al));
    }
  }

  // Null for formats without an entry here, DUDV88 among them; CombineFor then goes on to
  // CombineSimple.
  template <bool kWrap2>
  static CombineFn CombineSampledFor(win::PixelFormat f) {
    switch (f) {
      case win::PixelFormat::RGB565: return CombineSampled<win::PixelFormat::RGB565, kWrap2>;
      case win::PixelFormat::ARGB1555: return CombineSampled<win::PixelFormat::ARGB1555, kWrap2>;
      case win::PixelFormat::ARGB4444: return CombineSampled<win::PixelFormat::ARGB4444, kWrap2>;
      case win::PixelFormat::XRGB8888: return CombineSampled<win::PixelFormat::XRGB8888, kWrap2>;
      case win::PixelFormat::ARGB8888: return CombineSampled<win::PixelFormat::ARGB8888, kWrap2>;
      default: return nullptr;
    }
  }

  // CombineFor lets four alpha operations through, so the default can only be MODULATE.
  template <int COP>
  static CombineFn CombineSimpleFor(int aop) {
    switch (aop) {
      case top::DISABLE: return CombineSimple<COP, top::DISABLE>;
      case top::SELECTARG1: return CombineSimple<COP, top::SELECTARG1>;
      case top::SELECTARG2: return CombineSimple<COP, top::SELECTARG2>;
      default: return CombineSimple<COP, top::MODULATE>;
    }
  }

  static CombineFn CombineFor(const DrawCtx& c) {
    // Tries the restricted kernels from the narrowest demands outward: each check that fails falls
    // back to a kernel that assumes less, with Combine able to take anything.
    if (c.nStages != 1) return Combine;
    const StageCtx& st = c.st[0];
    const uint32_t mods = ta::COMPLEMENT | ta::ALPHAREPLICATE;
    // The four arguments are joined with OR, so one test finds a modifier in any of them, even in
    // one that the operation ignores.
    if ((st.carg1 | st.carg2 | st.aarg1 | st.aarg2) & mods) return Combine;
    const int cop = st.colorOp, aop = st.alphaOp;
    if (cop != top::SELECTARG1 && cop != top::SELECTARG2 && cop != top::MODULATE) return Combine;
    if (aop != top::DISABLE && aop != top::SELECTARG1 && aop != top::SELECTARG2 && aop != top::MODULATE) return Combine;
    // Needs a real texture coordinate, and neither a footprint nor coverage, because
    // CombineSampled computes neither r2 nor b.keep.
    if (st.sample && st.uPlane >= 0 && !st.needLod && !st.s.colorKey) {
      const win::PixelView& view = st.s.level[ClampI(st.s.maxMip, 0, st.s.levels - 1)];
      const bool wrap2 = st.s.addrU == taddress::WRAP && st.s.addrV == taddress::WRAP &&
                         (view.width & (view.width - 1)) == 0 && (view.height & (view.height - 1)) == 0;
      const CombineFn f = !Addressable(view)  ? nullptr
                          : wrap2             ? CombineSampledFor<true>(view.format)
                                              : CombineSampledFor<false>(view.format);
      if (f) return f;
    }
    switch (st.colorOp) {
      case top::SELECTARG1: return CombineSimpleFor<top::SELECTARG1>(st.alphaOp);
      case top::SELECTARG2: return CombineSimpleFor<top::SELECTARG2>(st.alphaOp);
      default: return CombineSimpleFor<top::MODULATE>(st.alphaOp);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Target writes

  template <TargetKind T>
  static vu PackV(vu a, vu r, vu g, vu b) {
    // Expects channels already rounded to 0..255 and keeps their top bits. A five bit 16 is read
    // back by UnpackV as 132, and 132 >> 3 is 16 again, so unpacking and packing an untouched
    // pixel does not make it drift.
    if constexpr (T == TargetKind::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    if constexpr (T == TargetKind::ARGB1555) return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if constexpr (T == TargetKind::ARGB4444) return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    if constexpr (T == TargetKind::X8888) return (r << 16) | (g << 8) | b;
    return (a << 24) | (r << 16) | (g << 8) | b;
  }

  template <TargetKind T>
  static void UnpackV(vu t, vf& a, vf& r, vf& g, vf& b) {
    // Targets without stored alpha report 1, so DESTALPHA acts as one and INVDESTALPHA as zero on
    // them.
    const vf k = Splat(1.0f / 255.0f);
    if constexpr (T == TargetKind::RGB565) {
      vu r5 = (t >> 11) & 31, g6 = (t >> 5) & 63, b5 = t & 31;
      r = ToF((r5 << 3) | (r5 >> 2)) * k, g = ToF((g6 << 2) | (g6 >> 4)) * k, b = ToF((b5 << 3) | (b5 >> 2)) * k;
      a = Splat(1.0f);
    } else if constexpr (T == TargetKind::ARGB1555) {
      vu r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
      r = ToF((r5 << 3) | (r5 >> 2)) * k, g = ToF((g5 << 3) | (g5 >> 2)) * k, b = ToF((b5 << 3) | (b5 >> 2)) * k;
      a = ToF((t >> 15) & 1);
    } else if constexpr (T == TargetKind::ARGB4444) {
      const vf k15 = Splat(1.0f / 15.0f);
      r = ToF((t >> 8) & 15) * k15, g = ToF((t >> 4) & 15) * k15, b = ToF(t & 15) * k15;
      a = ToF((t >> 12) & 15) * k15;
    } else {
      r = ToF((t >> 16) & 255) * k, g = ToF((t >> 8) & 255) * k, b = ToF(t & 255) * k;
      a = T == TargetKind::A8888 ? ToF(t >> 24) * k : Splat(1.0f);
    }
  }

  static vf Factor(int f, bool isSrc, vf sr, vf sa, vf dr, vf da) {
    // sr / dr: the channel of source / destination; sa / da: their alphas.
    switch (f) {
      case blend::ZERO: return Splat(0.0f);
      case blend::ONE: return Splat(1.0f);
      case blend::SRCCOLOR: return sr;
      case blend::INVSRCCOLOR: return Splat(1.0f) - sr;
      case blend::SRCALPHA: return sa;
      case blend::INVSRCALPHA: return Splat(1.0f) - sa;
      case blend::DESTALPHA: return da;
      case blend::INVDESTALPHA: return Splat(1.0f) - da;
      case blend::DESTCOLOR: return dr;
      case blend::INVDESTCOLOR: return Splat(1.0f) - dr;
      // The smaller of the source alpha and the room left in the destination alpha. This is the
      // colour form; BlendPixels uses 1 for the alpha channel.
      case blend::SRCALPHASAT: return Min(sa, Splat(1.0f) - da);
      // The two BOTH modes give the source one weight and the destination its complement, told
      // apart by isSrc.
      case blend::BOTHSRCALPHA: return isSrc ? sa : Splat(1.0f) - sa;
      case blend::BOTHINVSRCALPHA: return isSrc ? Splat(1.0f) - sa : sa;
      // An unknown value makes the source replace the destination.
      default: return isSrc ? Splat(1.0f) : Splat(0.0f);
    }
  }

  // Blend factors fixed at compile time for the common pairs; 0 takes them from the draw.
  template <int SF, int DF>
  struct Blender {
    int sf, df;
    explicit Blender(const DrawCtx& c) {
      sf = SF ? SF : c.srcBlend;
      df = DF ? DF : c.dstBlend;
      // A BOTH mode as source factor also governs the destination, whatever factor the draw set
      // there. Copying it into df lets Factor return the complement for that side.
      if (!SF && (sf == blend::BOTHSRCALPHA || sf == blend::BOTHINVSRCALPHA)) df = sf;
    }
  };

  template <TargetKind T, int SF, int DF>
  static void BlendPixels(const Blender<SF, DF>& bf, vf& r, vf& g, vf& bl, vf& a, vu dest) {
    // With fixed factors these become compile-time constants, so the switches in Factor fold away;
    // otherwise the values stored in bf are used.
    const int sf = SF ? SF : bf.sf, df = DF ? DF : bf.df;
    vf da, dr, dg, db;
    UnpackV<T>(dest, da, dr, dg, db);
    // With SRCALPHA and INVSRCALPHA, r = 1, a = 0.25 and dr = 0.2 give 0.25 + 0.15 = 0.4. The
    // results go to new variables because the colour sums still need the unblended alpha; the
    // arguments are replaced on the last line.
    vf nr = r * Factor(sf, true, r, a, dr, da) + dr * Factor(df, false, r, a, dr, da);
    vf ng = g * Factor(sf, true, g, a, dg, da) + dg * Factor(df, false, g, a, dg, da);
    vf nb = bl * Factor(sf, true, bl, a, db, da) + db * Factor(df, false, bl, a, db, da);
    // Alpha uses the alpha factors (SRCALPHASAT is 1 for alpha).
    vf fsa = sf == blend::SRCALPHASAT ? Splat(1.0f) : Factor(sf, true, a, a, da, da);
    vf fda = df == blend::SRCALPHASAT ? Splat(1.0f) : Factor(df, false, a, a, da, da);
    vf na = a * fsa + da * fda;
    r = Sat(nr), g = Sat(ng), bl = Sat(nb), a = Sat(na);
  }

  // Without kBlend the target is not read at all. Reads choose between load, gather and scalar
  // loop as in DepthTest, and the choice does not affect the values.
  template <TargetKind T, bool kBlend, int SF, int DF>
  static void Write(const DrawCtx& c, Batch& b) {
    constexpr int bpp = (T == TargetKind::X8888 || T == TargetKind::A8888) ? 4 : 2;
    const int n = b.n;
    uint8_t* base = c.color.bits;
    const intptr_t pitch = c.color.pitch;
    const Blender<SF, DF> bf(c);
    const bool small = Addressable(c.color);
    const vf k255 = Splat(255.0f), half = Splat(0.5f);
    for (int i = 0; i < n; i += kL) {
      vf r = Sat(Load(b.cur[0] + i)), g = Sat(Load(b.cur[1] + i)), bl = Sat(Load(b.cur[2] + i)),
         a = Sat(Load(b.cur[3] + i));
      const int m = Imin(kL, n - i);
      const bool run = IsRun(b, i);
      uint8_t* at = base + b.y[i] * pitch + static_cast<intptr_t>(b.x[i]) * bpp;
      if constexpr (kBlend) {
        vu d;
        if (run) {
          d = bpp == 2 ? Load16(at) : Load32(at);
        } else if (small) {
          const vi off = PixelOffsets(b, i, pitch, bpp);
          d = bpp == 2 ? Gather16(base, off) : Gather32(base, off);
        } else {
          alignas(32) uint32_t dd[kL];
          for (int l = 0; l < kL; ++l) {
            // Lanes past the batch read the group's first pixel again, just to hold something
            // defined; their results are not written.
            const int k = i + (l < m ? l : 0);
            const uint8_t* pa = base + b.y[k] * pitch + static_cast<intptr_t>(b.x[k]) * bpp;
            if constexpr (bpp == 2) {
              uint16_t v;
              std::memcpy(&v, pa, 2);
              dd[l] = v;
            } else {
              std::memcpy(&dd[l], pa, 4);
            }
          }
          d = LoadU(dd);
        }
        BlendPixels<T, SF, DF>(bf, r, g, bl, a, d);
      }
      // The added half rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes
      // 255.
      const vu px = PackV<T>(ToU(a * k255 + half), ToU(r * k255 + half), ToU(g * k255 + half), ToU(bl * k255 + half));
      if (run) {
        if constexpr (bpp == 2)
          Store16(at, px);
        else
          Store32(at, px);
        continue;
      }
      // Scattered pixels and the partly filled last vector are written one at a time and only up
      // to m, so the padding lanes never reach the target.
      for (int l = 0; l < m; ++l) {
        uint8_t* pa = base + b.y[i + l] * pitch + static_cast<intptr_t>(b.x[i + l]) * bpp;
        if constexpr (bpp == 2) {
          uint16_t v = static_cast<uint16_t>(px[l]);
          std::memcpy(pa, &v, 2);
        } else {
          const uint32_t v = px[l];
          std::memcpy(pa, &v, 4);
        }
      }
    }
  }

  template <TargetKind T>
  static WriteFn WriteFor(const DrawCtx& c) {
    // Without blending the factors do not matter, so one instance serves. With it, the six pairs
    // below get their own code and the rest take their factors from the draw through the zeros.
    if (!c.blend) return Write<T, false, 0, 0>;
    const int sf = c.srcBlend, df = c.dstBlend;
    if (sf == blend::SRCALPHA && df == blend::INVSRCALPHA) return Write<T, true, blend::SRCALPHA, blend::INVSRCALPHA>;
    if (sf == blend::SRCALPHA && df == blend::ONE) return Write<T, true, blend::SRCALPHA, blend::ONE>;
    if (sf == blend::ONE && df == blend::ONE) return Write<T, true, blend::ONE, blend::ONE>;
    if (sf == blend::ONE && df == blend::INVSRCALPHA) return Write<T, true, blend::ONE, blend::INVSRCALPHA>;
    if (sf == blend::ZERO && df == blend::SRCCOLOR) return Write<T, true, blend::ZERO, blend::SRCCOLOR>;
    if (sf == blend::DESTCOLOR && df == blend::ZERO) return Write<T, true, blend::DESTCOLOR, blend::ZERO>;
    return Write<T, true, 0, 0>;
  }

  // ---------------------------------------------------------------------------------------------
  // Fog and alpha test

  static void ApplyFog(const DrawCtx& c, Batch& b) {
    const int nL = PadL(b.n);
    alignas(32) float f[kBatch];
    // f is the share of the pixel's own colour that remains: 1 leaves it as it is, 0 gives pure
    // fog colour. Kind 1 interpolates this share from its plane; the other kinds compute it from
    // the depth.
    if (c.fogKind == 1) {
      const float* src = b.attr[c.pFog - 2];
      for (int i = 0; i < nL; i += kL) Store(f + i, Sat(Load(src + i)));
    } else if (c.fogTable == fog::LINEAR && c.fogEnd != c.fogStart) {
      // Table fog from the eye depth, w = 1/q.
      const vf end = Splat(c.fogEnd), range = Splat(c.fogEnd - c.fogStart);
      for (int i = 0; i < nL; i += kL) Store(f + i, Sat((end - Load(b.w + i)) / range));
    } else {
      for (int i = 0; i < nL; ++i) {
        float d = b.w[i];
        float v;
        switch (c.fogTable) {
          // Reached only when start and end coincide: the ramp shrinks to a step at that depth.
          case fog::LINEAR: v = d < c.fogEnd ? 1.0f : 0.0f; break;
          case fog::EXP: v = std::exp(-c.fogDensity * d); break;
          default: {
            float e = c.fogDensity * d;
            // The minus sign binds to the first e, so this is exp(-(e * e)) and falls faster than
            // the plain exponential once e exceeds 1.
            v = std::exp(-e * e);
            break;
          }
        }
        f[i] = SatF(v);
      }
    }
    // Three channels only: fog leaves alpha alone, so the alpha test that follows sees the value
    // from the combiners.
    for (int k = 0; k < 3; ++k) {
      const vf fc = Splat(c.fogColor[k]);
      for (int i = 0; i < nL; i += kL) {
        vf ff = Load(f + i);
        Store(b.cur[k] + i, Load(b.cur[k] + i) * ff + fc * (Splat(1.0f) - ff));
      }
    }
  }

  // Compares in steps of 255 rather than in floats, so EQUAL and NOTEQUAL have a defined meaning.
  // Functions that are not listed pass every lane.
  static vi AlphaPassV(int f, vu a, vu ref) {
    switch (f) {
      case cmp::NEVER: return SplatI(0);
      case cmp::LESS: return a < ref;
      case cmp::EQUAL: return a == ref;
      case cmp::LESSEQUAL: return a <= ref;
      case cmp::GREATER: return a > ref;
      case cmp::NOTEQUAL: return a != ref;
      case cmp::GREATEREQUAL: return a >= ref;
      default: return SplatI(-1);
    }
  }

  // Drops the pixels that fail the alpha test or lose to a colour key; keeps the arrays the write needs.
  static void Discard(const DrawCtx& c, Batch& b) {
    const vu ref = SplatU(static_cast<uint32_t>(c.alphaRef));
    const int n = b.n;
    int j = 0;
    for (int i = 0; i < n; i += kL) {
      vi pass = SplatI(-1);
      // Alpha is rounded as the target write does it: 0.5 becomes 128, so it passes GREATEREQUAL
      // with a reference of 128 and fails with 129.
      if (c.alphaTest) pass &= AlphaPassV(c.alphaFunc, ToU(Sat(Load(b.cur[3] + i)) * Splat(255.0f) + Splat(0.5f)), ref);
      if (c.keyKill) pass &= ~(Load(b.keep + i) < Splat(0.5f));
      const int m = Imin(kL, n - i);
      const int bits = MoveMask(pass) & LaneBits(m);
      // The same shortcut as in DepthTest: nothing moves until the first pixel has been dropped.
      if (bits == LaneBits(m) && j == i) {
        j += m;
        continue;
      }
      for (unsigned v = static_cast<unsigned>(bits); v; v &= v - 1) {
        const int l = i + Ctz(v);
        // Offsets, w and attributes stay behind, because only the late depth write and the colour
        // write follow. A stage added after this one that needs them would read entries of other
        // pixels.
        b.x[j] = b.x[l];
        b.y[j] = b.y[l];
        b.zq[j] = b.zq[l];
        for (int k = 0; k < 4; ++k) b.cur[k][j] = b.cur[k][l];
        ++j;
      }
    }
    b.n = j;
    // Restores the padding that the compaction broke, since Write gathers whole vectors by x and
    // y. The test for j > 0 keeps an empty batch from reading entry -1.
    for (int i = j; i < PadL(j) && j > 0; ++i) {
      b.x[i] = b.x[j - 1];
      b.y[i] = b.y[j - 1];
      for (int k = 0; k < 4; ++k) b.cur[k][i] = b.cur[k][j - 1];
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Pixels of a batch

  static void ShadeBatchV(const DrawCtx& c, const Prim& p, Batch& b) {
    // The order matters: the depth test comes first, so hidden pixels cost no shading, while the
    // depth write waits for Discard when lateZ is set, as a pixel it drops must not leave its
    // depth.
    if (c.zTest) {
      if (c.depthFn(c, p, b, c.zWrite && !c.lateZ) == 0) return;
    }
    const int nL = PadL(b.n);
    const float* Q = p.pq;
    for (int i = 0; i < nL; i += kL) {
      vf q = PlaneAt(Q, b, i);
      // Keeps 1/w positive and away from zero, so the division stays finite even where the plane
      // is extended to a pixel beyond the primitive's edge.
      q = q > Splat(1e-30f) ? q : Splat(1e-30f);
      Store(b.w + i, Splat(1.0f) / q);
    }
    // The planes hold attributes divided by w, which vary linearly on the screen, so multiplying
    // by w gives the perspective-correct value. An attribute of 0.1 in the plane with w = 5 is
    // 0.5. planeSrc maps each plane in use to its slot in the primitive.
    for (int k = 2; k < c.nPlanes; ++k) {
      const int slot = c.planeSrc[k];
      const float p0 = p.pa[0][slot], p1 = p.pa[1][slot], p2 = p.pa[2][slot];
      float* out = b.attr[k - 2];
      for (int i = 0; i < nL; i += kL) Store(out + i, PlaneAt(p0, p1, p2, b, i) * Load(b.w + i));
    }
    // When the draw has nothing to combine, the clamped diffuse colour is the result and the call
    // through combineFn is spared.
    if (c.passDiffuse) {
      for (int k = 0; k < 4; ++k) {
        const float* d = b.attr[c.pDiffuse - 2 + k];
        for (int i = 0; i < nL; i += kL) Store(b.cur[k] + i, Sat(Load(d + i)));
      }
    } else {
      c.combineFn(c, p, b);
    }
    // Added on top of the combined texture colour and before the fog, so fog covers highlights
    // too. Alpha is not changed.
    if (c.specular && c.pSpecular >= 0) {
      for (int k = 0; k < 3; ++k) {
        const float* s = b.attr[c.pSpecular - 2 + k];
        for (int i = 0; i < nL; i += kL) Store(b.cur[k] + i, Sat(Load(b.cur[k] + i) + Sat(Load(s + i))));
      }
    }
    if (c.fogKind) ApplyFog(c, b);
    if (c.alphaTest || c.keyKill) {
      Discard(c, b);
      if (b.n == 0) return;
    }
    // Runs on what Discard left, and zq was compacted along with the positions. Without lateZ the
    // depth test has stored the depths already.
    if (c.zTest && c.lateZ && c.zWrite) WriteDepth(c, b);
    c.writeFn(c, b);
  }

  // ---------------------------------------------------------------------------------------------
  // Coverage

  // Fills dx/dy from x/y and hands the batch to the pixel stages.
  static void Flush(const DrawCtx& c, const Prim& p, Batch& b) {
    // A batch holds pixels of one primitive and none of them twice. Depth test and blending depend
    // on this, as they read a whole vector of stored pixels before writing any back.
    if (b.n == 0) return;
    const vf ox = Splat(p.ox), oy = Splat(p.oy);
    for (int i = 0; i < b.n; i += kL) {
      Store(b.dx + i, ToF(LoadI(b.x + i)) - ox);
      Store(b.dy + i, ToF(LoadI(b.y + i)) - oy);
    }
    // The loop above also converted lanes behind the last pixel, which may hold leftovers, so the
    // padding has to follow it.
    PadXY(b);
    (c.shadeFn ? c.shadeFn : ShadeBatchV)(c, p, b);
    // Leaves the batch empty for the callers, which go on filling it from index 0.
    b.n = 0;
  }


  // Appends the pixels of row y set in mask (bit i: column x + i) to the batch.
  static void EmitRow(Batch& b, int x, int y, uint32_t mask) {
    // Writes eight entries from b.n on whatever the count, so b.x and b.y need room past kBatch:
    // with 63 pixels held, entries up to 70 are touched. Mask 0b10110 at x = 40 yields columns 41,
    // 42 and 44, and b.n grows by 3.
    for (int i = 0; i < 8; i += kL) {
      StoreIUnaligned(b.x + b.n + i, SplatI(x) + LoadI(kRows.cols[mask] + i));
      StoreIUnaligned(b.y + b.n + i, SplatI(y));
    }
    b.n += kRows.count[mask];
  }

  // A box at most eight pixels wide, row by row; false (nothing drawn) when an edge crossing the
  // box does not fit 32 bits over it.
  static bool RasterNarrow(const DrawCtx& c, const Prim& p, int bx0, int by0, int bx1, int by1, Batch& b) {
    const int w = bx1 - bx0, h = by1 - by0;
    // One bit per column of the box: a width of 5 gives 0b11111. It also cuts off the lanes right
    // of the box, which are computed regardless.
    const uint32_t cols = (1u << w) - 1;
    const v8i lane8 = {0, 1, 2, 3, 4, 5, 6, 7};
    v8i row[3];
    int32_t step[3];
    int edges = 0;
    for (int k = 0; k < 3; ++k) {
      const int64_t A = p.ea[k], B = p.eb[k];
      // The value of the edge at the box's first pixel. A pixel is covered when A * x + B * y + C
      // is at least 0 for all three edges, and a linear function has its extremes at corners,
      // which lo and hi pick by the signs of A and B.
      const int64_t e = A * bx0 + B * by0 + p.ec[k];
      const int64_t lo = e + (A < 0 ? A * (w - 1) : 0) + (B < 0 ? B * (h - 1) : 0);
      const int64_t hi = e + (A > 0 ? A * (w - 1) : 0) + (B > 0 ? B * (h - 1) : 0);
      // The whole box lies outside this edge. True tells the caller that the triangle is dealt
      // with, not that something was drawn.
      if (hi < 0) return true;
      // An edge that holds the whole box cannot clear a bit, so it is left out of the row loop.
      if (lo >= 0) continue;
      // Every value the row vectors take, all eight lanes and one step past the last row.
      const int64_t lo8 = e + (A < 0 ? A * 7 : 0) + (B < 0 ? B * h : 0);
      const int64_t hi8 = e + (A > 0 ? A * 7 : 0) + (B > 0 ? B * h : 0);
      // Nothing has been put in the batch yet, so the caller can still walk the triangle block by
      // block.
      if (lo8 < INT32_MIN || hi8 > INT32_MAX) return false;
      row[edges] = static_cast<int32_t>(e) + static_cast<int32_t>(A) * lane8;
      step[edges++] = static_cast<int32_t>(B);
    }
    b.n = 0;
    for (int y = by0; y < by1; ++y) {
      uint32_t m = cols;
      for (int k = 0; k < edges; ++k) {
        m &= RowMask(row[k] >= 0);
        // Stepping a row down adds B. The step is also taken after the last row, which is why the
        // range check uses B * h and not B * (h - 1).
        row[k] += step[k];
      }
      if (!m) continue;
      // The flush comes before the append, so a row is never split between batches and the count
      // stays within kBatch.
      if (b.n + kRows.count[m] > kBatch) Flush(c, p, b);
      EmitRow(b, bx0, y, m);
    }
    Flush(c, p, b);
    return true;
  }

  // Corner offsets of an 8 x 8 block for the trivial accept / reject of each edge of p.
  struct BlockEdges {
    // Added to the edge's value at the block's first pixel, these give its smallest and largest
    // value over the block. For A = -3 and B = 2 they are -21 and 14.
    int64_t lo7[3], hi7[3];
    explicit BlockEdges(const Prim& p) {
      for (int k = 0; k < 3; ++k) {
        const int64_t A = p.ea[k], B = p.eb[k];
        lo7[k] = (A < 0 ? 7 * A : 0) + (B < 0 ? 7 * B : 0);
        hi7[k] = (A > 0 ? 7 * A : 0) + (B > 0 ? 7 * B : 0);
      }
    }
  };
  // The covered pixels of triangle p in rows [ry0, ry1) and columns [rx0, rx1) of block (xb, yb):
  // rm[ry] the covered columns of row yb + ry (bit i: column xb + i), the other rows zero; the
  // count of covered pixels.
  [[gnu::always_inline]] static int BlockCover(const Prim& p, const BlockEdges& be, int xb, int yb, int rx0, int rx1,
                                               int ry0, int ry1, uint32_t* rm) {
    // Cleared before the early return below, so a rejected block still leaves the rows defined.
    for (int ry = 0; ry < 8; ++ry) rm[ry] = 0;
    int64_t e0[3];
    int partial = 0;  // edges that cross the block
    for (int k = 0; k < 3; ++k) {
      e0[k] = int64_t(p.ea[k]) * xb + int64_t(p.eb[k]) * yb + p.ec[k];
      // hi7 below zero means that no pixel of the block is inside this edge. lo7 below zero means
      // that some are not, so the edge needs a test per pixel; with neither, the edge covers the
      // block.
      if (e0[k] + be.hi7[k] < 0) return 0;
      if (e0[k] + be.lo7[k] < 0) partial |= 1 << k;
    }
    // Bits rx0 to rx1 - 1: for 2 and 6 this is 0b111111 & ~0b11 = 0b111100. It limits the block to
    // the window before any edge is tested.
    const uint32_t cols = ((1u << rx1) - 1) & ~((1u << rx0) - 1);
    for (int ry = ry0; ry < ry1; ++ry) rm[ry] = cols;
    // A crossing edge has small values inside the block (it changes sign there); an edge
    // that holds the whole block decides nothing.
    const v8i lane8 = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int k = 0; k < 3; ++k) {
      if (!(partial & (1 << k))) continue;
      // Starts at row ry0, not at the top of the block, because the rows above the window are not
      // visited.
      v8i row = static_cast<int32_t>(e0[k] + int64_t(p.eb[k]) * ry0) + static_cast<int32_t>(p.ea[k]) * lane8;
      const int32_t step = p.eb[k];
      for (int ry = ry0; ry < ry1; ++ry) {
        rm[ry] &= RowMask(row >= 0);
        row += step;
      }
    }
    int count = 0;
    for (int ry = ry0; ry < ry1; ++ry) count += kRows.count[rm[ry]];
    return count;
  }

  // Hands each 8 x 8 block of [bx0, bx1) x [by0, by1) that holds covered pixels of triangle p to
  // visit(xb, yb, rm, ry0, ry1, count): rm[ry] the covered columns of row yb + ry (bit i: column
  // xb + i) for rows [ry0, ry1), count the covered pixels.
  template <class Visit>
  [[gnu::always_inline]] static void WalkBlocks(const Prim& p, int bx0, int by0, int bx1, int by1, Visit&& visit) {
    const BlockEdges be(p);
    // Blocks start at multiples of eight, so they contain whole 2 x 2 quads, and the window cuts
    // rows and columns out of them. With bx0 = 13 the first block starts at 8 and its rx0 is 5.
    for (int yb = by0 & ~7; yb < by1; yb += 8) {
      const int ry0 = Imax(yb, by0) - yb, ry1 = Imin(yb + 8, by1) - yb;
      for (int xb = bx0 & ~7; xb < bx1; xb += 8) {
        const int rx0 = Imax(xb, bx0) - xb, rx1 = Imin(xb + 8, bx1) - xb;
        uint32_t rm[8];
        const int count = BlockCover(p, be, xb, yb, rx0, rx1, ry0, ry1, rm);
        if (count == 0) continue;
        visit(xb, yb, rm, ry0, ry1, count);
      }
    }
  }

  // Rows [y0, y1) of the target and the depth buffer from column x (8 pixels) into the cache
  // before they are read: triangles land all over the target, so its lines are seldom there.
  [[gnu::always_inline]] static void Prefetch(const DrawCtx& c, int x, int y0, int y1) {
    // One request per row, at the first pixel of the block. The last argument of the builtin tells
    // whether the line is going to be written; depth is requested for writing only when the draw
    // writes it.
    const intptr_t bpp = c.target == TargetKind::X8888 || c.target == TargetKind::A8888 ? 4 : 2;
    const intptr_t dbytes = c.depthKind == DepthKind::Z16 ? 2 : 4;
    for (intptr_t y = y0; y < y1; ++y) {
      __builtin_prefetch(c.color.bits + y * c.color.pitch + x * bpp, 1);
      if (!c.zTest) continue;
      const uint8_t* z = c.depth.bits + y * c.depth.pitch + x * dbytes;
      if (c.zWrite)
        __builtin_prefetch(z, 1);
      else
        __builtin_prefetch(z, 0);
    }
  }

  static void RasterTriangle(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
    // minX to maxX and minY to maxY include both ends while the window excludes its upper ones,
    // hence the + 1 before the two are intersected.
    const int bx0 = Imax(p.minX, x0), by0 = Imax(p.minY, y0);
    const int bx1 = Imin(p.maxX + 1, x1), by1 = Imin(p.maxY + 1, y1);
    if (bx0 >= bx1 || by0 >= by1) return;
    // Where the batches decide nothing, narrow triangles skip the block walk.
    if (bx1 - bx0 <= 8 && RasterNarrow(c, p, bx0, by0, bx1, by1, b)) return;
    b.n = 0;
    WalkBlocks(p, bx0, by0, bx1, by1, [&](int xb, int yb, const uint32_t* rm, int ry0, int ry1, int count) {
      Prefetch(c, xb, yb + ry0, yb + ry1);
      // Pixels gathered so far go out first, since the block refills the arrays from index 0. Its
      // rows are whole, so the later stages find runs and use plain loads and stores.
      if (count == kBatch) {
        // A whole block makes a batch of its own.
        Flush(c, p, b);
        for (int i = 0; i < kBatch; i += kL) {
          const vi li = SplatI(i) + Iota();
          // The lane number splits into column and row: 13 is column 5 of row 1. The full batch is
          // not sent here; the next visit that finds no room, or the final flush, does it.
          StoreI(b.x + i, SplatI(xb) + (li & 7));
          StoreI(b.y + i, SplatI(yb) + (li >> 3));
        }
        b.n = kBatch;
        return;
      }
      if (b.n + count > kBatch) Flush(c, p, b);
      for (int ry = ry0; ry < ry1; ++ry)
        if (rm[ry]) EmitRow(b, xb, yb + ry, rm[ry]);
    });
    Flush(c, p, b);
  }

  static void RasterLine(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
    float ax = p.lx0, ay = p.ly0, bx = p.lx1, by = p.ly1;
    const float dx = bx - ax, dy = by - ay;
    // The axis with the larger extent is walked, so each step yields exactly one pixel and the
    // line has no gaps.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    // Walk the major axis over pixel centres from the first endpoint towards the second.
    float s0 = xMajor ? ax : ay, s1 = xMajor ? bx : by;
    // Change of the minor coordinate per step along the major axis. The zero tests cover a line of
    // no length, which has no direction.
    const float slope = xMajor ? (dx != 0 ? dy / dx : 0) : (dy != 0 ? dx / dy : 0);
    const float m0 = xMajor ? ay : ax;
    int i0 = static_cast<int>(std::floor(s0 + 0.5f));
    int i1 = static_cast<int>(std::floor(s1 + 0.5f));
    const int step = i1 >= i0 ? 1 : -1;
    // Leaves out the end pixel, so connected lines do not draw their shared point twice. A line
    // that starts and ends in one pixel then has its end before its start, and the check below
    // drops it.
    if (!c.lastPixel) i1 -= step;
    if ((step > 0 && i1 < i0) || (step < 0 && i1 > i0)) return;
    const int lo = xMajor ? x0 : y0, hi = xMajor ? x1 : y1;  // major-axis window
    const int mlo = xMajor ? y0 : x0, mhi = xMajor ? y1 : x1;
    // The walk is limited both by the window and by the primitive's own bounds, each given here
    // per major and minor axis.
    const int sx0 = Imax(lo, xMajor ? p.minX : p.minY), sx1 = Imin(hi - 1, xMajor ? p.maxX : p.maxY);
    const int mx0 = Imax(mlo, xMajor ? p.minY : p.minX), mx1 = Imin(mhi - 1, xMajor ? p.maxY : p.maxX);
    b.n = 0;
    for (int i = i0;; i += step) {
      if (i >= sx0 && i <= sx1) {
        // Computed from the start point each time and not summed up, so the pixels are the same
        // whatever window the line is drawn through, and no rounding error builds up.
        float m = m0 + (static_cast<float>(i) - s0) * slope;
        int j = static_cast<int>(std::floor(m + 0.5f));
        if (j >= mx0 && j <= mx1) {
          b.x[b.n] = xMajor ? i : j;
          b.y[b.n] = xMajor ? j : i;
          if (++b.n == kBatch) Flush(c, p, b);
        }
      }
      // Tested after the pixel so that i1 itself is included, and by equality so that it works in
      // both directions.
      if (i == i1) break;
    }
    Flush(c, p, b);
  }

  static void RasterPrimV(const DrawCtx& c, const Prim& p, int x0, int y0, int x1, int y1, Batch& b) {
    // Intersects the caller's window with the draw's own limits. The upper bounds are exclusive in
    // both.
    x0 = Imax(x0, c.sx0), y0 = Imax(y0, c.sy0);
    x1 = Imin(x1, c.sx1), y1 = Imin(y1, c.sy1);
    if (x0 >= x1 || y0 >= y1) return;
    if (p.kind == 0) {
      RasterTriangle(c, p, x0, y0, x1, y1, b);
    } else if (p.kind == 1) {
      RasterLine(c, p, x0, y0, x1, y1, b);
    } else {
      // Anything but a triangle or a line is a single pixel at (minX, minY), drawn if the window
      // contains it.
      if (p.minX >= x0 && p.minX < x1 && p.minY >= y0 && p.minY < y1) {
        b.n = 1;
        b.x[0] = p.minX;
        b.y[0] = p.minY;
        Flush(c, p, b);
      }
    }
  }

  // The kernels of a draw's states.
  static void ChooseFunctions(DrawCtx& c) {
    // Reads the states already stored in c, the stages, blend factors and compare function among
    // them, so a later change to one of them needs this to run again.
    switch (c.depthKind) {
      case DepthKind::Z16: c.depthFn = DepthFor<DepthKind::Z16>(c.zFunc); break;
      case DepthKind::Z24S8: c.depthFn = DepthFor<DepthKind::Z24S8>(c.zFunc); break;
      case DepthKind::Z32: c.depthFn = DepthFor<DepthKind::Z32>(c.zFunc); break;
      // Without a known depth format there is no kernel, and clearing zTest keeps ShadeBatchV from
      // calling the null pointer.
      default: c.depthFn = nullptr; c.zTest = false; break;
    }
    switch (c.target) {
      case TargetKind::RGB565: c.writeFn = WriteFor<TargetKind::RGB565>(c); break;
      case TargetKind::ARGB1555: c.writeFn = WriteFor<TargetKind::ARGB1555>(c); break;
      case TargetKind::ARGB4444: c.writeFn = WriteFor<TargetKind::ARGB4444>(c); break;
      case TargetKind::X8888: c.writeFn = WriteFor<TargetKind::X8888>(c); break;
      default: c.writeFn = WriteFor<TargetKind::A8888>(c); break;
    }
    c.rasterFn = RasterPrimV;
    // The shading function is not chosen here; Flush takes ShadeBatchV when c.shadeFn is null.
    c.combineFn = CombineFor(c);
  }
};

}  // namespace
}  // namespace korva::dx::raster::detail
