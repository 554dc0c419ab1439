/*
 * Turns a run of a draw's vertex records into ClipVert entries, one batch of lanes after another.
 * Process first settles, for the whole call, which parts of a record are loaded as blocks, where
 * each field is found and which colours feed the material. Each batch then loads its records,
 * unpacks colours and takes one of two paths: positions that arrive with their own rhw, or
 * positions that go through the matrices, lighting and fog. Material and Reader::Field keep
 * pointers to storage that the batch loop refills, so loading and unpacking must come before
 * lighting.
 */
#pragma once
// Vertex stage kernels: read the vertex records of a draw, transform them to clip space, light
// them in camera space and compute the vertex fog factor and clip codes, kL vertices at a time.
// Every lane does the float operations of one vertex in the order a scalar loop would (skipped
// terms are kept out by selects, never added as zeros), so the lane width changes nothing.
// A template over the instruction-set traits (SimdTraits.hpp), instantiated by Vertex.cpp and
// KernelsAvx2.cpp.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dx/raster/Pipeline.hpp"
#include "platform/dx/raster/SimdTraits.hpp"

namespace korva::dx::raster::detail {
namespace {

// Holds static functions and helper types, no state of its own. The using declarations are
// required: the base depends on S, so its names are not found unqualified inside the template.
template <class S>
struct VertexStage : SimdOps<S> {
  using Ops = SimdOps<S>;
  using typename S::vf;
  using typename S::vi;
  using typename S::vu;
  using S::kL;
  using S::MoveMask;
  using S::Splat;
  using S::SplatI;
  using S::Sqrt;
  using Ops::Finite;
  using Ops::Imin;
  using Ops::Sat;
  using Ops::Select;
  using Ops::SplatU;
  using Ops::ToF;

  // Fallback for fields that no block holds. The memcpy allows any alignment and touches just the
  // four bytes of the field, so it works at the very end of a record.
  static vf FieldF(const uint8_t* const* rec, int off) {
    vf v;
    for (int l = 0; l < kL; ++l) {
      float f;
      std::memcpy(&f, rec[l] + off, 4);
      v[l] = f;
    }
    return v;
  }
  static vu FieldU(const uint8_t* const* rec, int off) {
    vu v;
    for (int l = 0; l < kL; ++l) {
      uint32_t u;
      std::memcpy(&u, rec[l] + off, 4);
      v[l] = u;
    }
    return v;
  }

  // Four vectors as kL/4 blocks of 4 x 4 words, each transposed: lane 4h + j of r[i] becomes lane
  // 4h + i of r[j]. Turns four words of kL records into four fields of kL lanes, and back.
  static void Transpose4(vf r[4]) {
    // Two passes: interleave words of neighbouring vectors, then join pairs. With rows a, b, c, d
    // of four lanes, t[0] is a0 b0 a1 b1 and t[2] is c0 d0 c1 d1, so r[0] ends as a0 b0 c0 d0.
    vf t[4];
    if constexpr (kL == 4) {
      t[0] = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
      t[1] = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
      t[2] = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
      t[3] = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
      r[0] = __builtin_shufflevector(t[0], t[2], 0, 1, 4, 5);
      r[1] = __builtin_shufflevector(t[0], t[2], 2, 3, 6, 7);
      r[2] = __builtin_shufflevector(t[1], t[3], 0, 1, 4, 5);
      r[3] = __builtin_shufflevector(t[1], t[3], 2, 3, 6, 7);
    } else {
      static_assert(kL == 8);
      // The same two passes within each 128-bit half; indices from 8 up pick from the second
      // operand. t[0] is a0 b0 a1 b1 in the low half and a4 b4 a5 b5 in the high half, so words do
      // not cross halves.
      t[0] = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
      t[1] = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
      t[2] = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
      t[3] = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
      r[0] = __builtin_shufflevector(t[0], t[2], 0, 1, 8, 9, 4, 5, 12, 13);
      r[1] = __builtin_shufflevector(t[0], t[2], 2, 3, 10, 11, 6, 7, 14, 15);
      r[2] = __builtin_shufflevector(t[1], t[3], 0, 1, 8, 9, 4, 5, 12, 13);
      r[3] = __builtin_shufflevector(t[1], t[3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  }

  typedef float v4f __attribute__((vector_size(16), may_alias));
  // Reads 16 bytes at any alignment, so the caller must know that all of them lie inside the
  // record; Reader::Need checks this against the stride.
  static v4f Load4(const uint8_t* p) {
    v4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // Words off..off + 3 of each record as four fields (the records hold them).
  static void LoadBlock(const uint8_t* const* rec, int off, vf* field) {
    // With eight lanes, r[i] pairs record i (low half) with record i + 4 (high half). The
    // transpose then puts record l in lane l: record 5 sits in the high half of r[1] and lands in
    // lane 5 of each field.
    vf r[4];
    for (int i = 0; i < 4; ++i) {
      if constexpr (kL == 4)
        r[i] = Load4(rec[i] + off);
      else
        r[i] = __builtin_shufflevector(Load4(rec[i] + off), Load4(rec[i + 4] + off), 0, 1, 2, 3, 4, 5, 6, 7);
    }
    Transpose4(r);
    for (int i = 0; i < 4; ++i) field[i] = r[i];
  }
  // The four words of lane l out of transposed blocks (Transpose4).
  static v4f Row(const vf r[4], int l) {
    // Undoes the pairing of LoadBlock: with eight lanes, vertex 6 is the high half of r[2].
    if constexpr (kL == 4)
      return r[l];
    else
      return l < 4 ? __builtin_shufflevector(r[l], r[l], 0, 1, 2, 3) : __builtin_shufflevector(r[l - 4], r[l - 4], 4, 5, 6, 7);
  }
  // Words 4g..4g + 3 of the first m processed vertices from four fields of kL lanes.
  static void StoreBlock(ClipVert* out, int m, int g, const vf* field) {
    // Transpose4 works in place, so it gets a copy and the caller's fields stay intact.
    vf r[4] = {field[0], field[1], field[2], field[3]};
    Transpose4(r);
    auto put = [&](int l) {
      const v4f q = Row(r, l);
      std::memcpy(reinterpret_cast<char*>(out + l) + 16 * g, &q, sizeof q);
    };
    // A short batch writes m vertices and no more, so the results of its filler lanes are dropped
    // and out is not written past its last entry.
    if (m == kL)
      for (int l = 0; l < kL; ++l) put(l);  // unrolled: the lanes are constants
    else
      for (int l = 0; l < m; ++l) put(l);
  }

  // Splits a packed colour with alpha in the top byte, then red, green and blue, into fields in
  // the order red, green, blue, alpha. 0x80FF0000 gives about 1, 0, 0 and 0.502. The lanes are
  // unsigned, so the shift by 24 brings in no sign bits.
  static void UnpackColor(vu c, vf out[4]) {
    const vf k = Splat(1.0f / 255.0f);
    out[0] = ToF((c >> 16) & 255) * k;
    out[1] = ToF((c >> 8) & 255) * k;
    out[2] = ToF(c & 255) * k;
    out[3] = ToF(c >> 24) * k;
  }

  // The lanes of a mask as clip-code bits; the constant stays a vector constant.
  template <uint32_t kBits>
  static vu Bits(vi m) {
    // Comparison lanes are all ones or all zeros, so the AND yields either kBits or 0 and codes
    // can be joined with OR.
    const vu bits = vu{} + kBits;
    return reinterpret_cast<vu>(m) & bits;
  }

  // Compares with multiples of w instead of dividing, so a zero or negative w needs no special
  // care. With w = 2 and gx = 4, x = 5 is beyond w and sets kClipRight, but stays below 8 and
  // leaves kGuardRight clear.
  static vu ClipCodesV(vf x, vf y, vf z, vf w, float gx, float gy, bool depth) {
    vu c = Bits<kClipLeft>(x < -w) | Bits<kClipRight>(x > w) | Bits<kClipTop>(y > w) | Bits<kClipBottom>(y < -w);
    c |= Bits<kGuardLeft>(x < Splat(-gx) * w) | Bits<kGuardRight>(x > Splat(gx) * w) |
         Bits<kGuardTop>(y > Splat(gy) * w) | Bits<kGuardBottom>(y < Splat(-gy) * w);
    if (depth) c |= Bits<kClipNear>(z < Splat(0.0f)) | Bits<kClipFar>(z > w);
    // Written as a negated greater-than so that a NaN w sets the bit too; w <= 1e-6 would be false
    // for it.
    c |= Bits<kClipW>(~(w > Splat(1e-6f)));
    // NaN coordinates fail every comparison: reject them through the view-volume bits.
    c |= Bits<kClipLeft | kClipRight | kClipW>(~((x == x) & (y == y) & (z == z) & (w == w)));
    return c;
  }

  // Returns the fog factor, where 1 is the value used for no fog. Linear fog from 10 to 20 gives
  // (20 - 12.5) / 10 = 0.75 at d = 12.5, and Sat clamps distances outside the range. Equal start
  // and end would divide by zero, so they become a step at end. The exponentials are taken lane by
  // lane with std::exp.
  static vf FogFactorV(int mode, vf d, float start, float end, float density) {
    vf f;
    switch (mode) {
      case fog::LINEAR:
        f = end != start ? (Splat(end) - d) / Splat(end - start) : Select(d < Splat(end), Splat(1.0f), Splat(0.0f));
        break;
      case fog::EXP:
        for (int l = 0; l < kL; ++l) f[l] = std::exp(-density * d[l]);
        break;
      case fog::EXP2:
        for (int l = 0; l < kL; ++l) {
          const float e = density * d[l];
          f[l] = std::exp(-e * e);
        }
        break;
      default: return Splat(1.0f);
    }
    return Sat(f);
  }

  // Specular has three components because the lighting yields no alpha for it; the alpha in
  // diffuse[3] comes from the material's diffuse source.
  struct Lit {
    vf diffuse[4], specular[3];
  };

  // The lighting equation for kL vertices at camera-space positions P with normals N.
  // The material's colours (diffuse, ambient, specular, emissive) in lanes, and where each comes
  // from: the material, or the vertex diffuse (dc) or specular (sc) colour when the record has it.
  struct Material {
    vf colour[4][4];
    // Points at the caller's colour arrays or into this object's own colour member, so a copied
    // Material would still refer to the original. The constructor stores addresses without reading
    // dc or sc, which lets Process build it before either is filled.
    const vf* pick[4];
    Material(const VertexCtx& vc, const vf* dc, const vf* sc) {
      const float* mats[4] = {vc.matDiffuse, vc.matAmbient, vc.matSpecular, vc.matEmissive};
      const int srcs[4] = {vc.srcDiffuse, vc.srcAmbient, vc.srcSpecular, vc.srcEmissive};
      for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) colour[i][k] = Splat(mats[i][k]);
        // Source 1 is the vertex diffuse colour and 2 the vertex specular one. If the record lacks
        // the chosen colour, its pointer is null and the material's own colour is used.
        pick[i] = srcs[i] == 1 && dc ? dc : (srcs[i] == 2 && sc ? sc : colour[i]);
      }
    }
  };

  // Sums ambient, diffuse and specular light over the lights, then applies the material colours
  // once at the end. Masks track which lanes a light reaches; a continue skips work only when no
  // lane needs it.
  static Lit LightVertices(const VertexCtx& vc, const Material& mat, const vf P[3], const vf Nin[3], bool hasNormal) {
    const vf *Cd = mat.pick[0], *Ca = mat.pick[1], *Cs = mat.pick[2], *Ce = mat.pick[3];

    vf N[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)};
    vi useN = SplatI(0);
    if (hasNormal) {
      N[0] = Nin[0], N[1] = Nin[1], N[2] = Nin[2];
      const vf len2 = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
      // Finite rejects infinity and NaN, since x - x is then NaN. Lanes with a zero, overflowing
      // or NaN squared length get no diffuse or specular light, but still receive ambient and
      // emissive.
      useN = (len2 > Splat(0.0f)) & Finite(len2);
      if (vc.normalize) {
        const vf inv = Splat(1.0f) / Sqrt(len2);
        for (int k = 0; k < 3; ++k) N[k] = Select(useN, N[k] * inv, N[k]);
      }
    }
    // Direction from the vertex to the viewer. The default is a constant -z; with a local viewer
    // it becomes -P / |P|, so P = (0, 0, 5) also gives (0, 0, -1). A vertex at the origin keeps
    // the default, avoiding 0 / 0.
    vf V[3] = {Splat(0.0f), Splat(0.0f), Splat(-1.0f)};
    if (vc.specular && vc.localViewer) {
      const vf l2 = P[0] * P[0] + P[1] * P[1] + P[2] * P[2];
      const vi some = l2 > Splat(0.0f);
      const vf inv = Splat(-1.0f) / Sqrt(l2);
      for (int k = 0; k < 3; ++k) V[k] = Select(some, P[k] * inv, V[k]);
    }
    vf amb[3] = {Splat(vc.ambient[0]), Splat(vc.ambient[1]), Splat(vc.ambient[2])};
    vf dif[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)}, spe[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)};
    for (int li = 0; li < vc.lightCount; ++li) {
      const LightV& l = vc.lights[li];
      vf L[3];
      vf att = Splat(1.0f);
      vi on = SplatI(-1);
      // A directional light's dir serves as L directly, so it must point towards the light. A
      // spot's dir points the other way, out from the light, hence the minus sign in rho below.
      if (l.type == D3DLIGHT_DIRECTIONAL) {
        L[0] = Splat(l.dir[0]), L[1] = Splat(l.dir[1]), L[2] = Splat(l.dir[2]);
      } else {
        const vf D[3] = {Splat(l.pos[0]) - P[0], Splat(l.pos[1]) - P[1], Splat(l.pos[2]) - P[2]};
        const vf d2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
        const vf d = Sqrt(d2);
        // A NaN distance fails this test, so such a lane gets nothing from the light.
        on = d <= Splat(l.range);
        if (!MoveMask(on)) continue;
        // A light exactly at the vertex makes inv infinite and D * inv NaN; the selects replace
        // that with a fixed direction.
        const vi away = d > Splat(0.0f);
        const vf inv = Splat(1.0f) / d;
        L[0] = Select(away, D[0] * inv, Splat(0.0f));
        L[1] = Select(away, D[1] * inv, Splat(0.0f));
        L[2] = Select(away, D[2] * inv, Splat(-1.0f));
        // With att0 = 1, att1 = 0, att2 = 0.25 and d = 2, den is 2 and the light is halved. A
        // denominator that is not positive means no attenuation.
        const vf den = Splat(l.att0) + Splat(l.att1) * d + Splat(l.att2) * d2;
        att = Select(den > Splat(0.0f), Splat(1.0f) / den, Splat(1.0f));
        if (l.type == D3DLIGHT_SPOT) {
          // Cosine of the angle between the spot's axis and the ray to the vertex. With cosTheta =
          // 0.9 and cosPhi = 0.5, rho = 0.7 gives t = 0.5, and a falloff of 2 makes it 0.25. Above
          // cosTheta the factor is 1; at or below cosPhi it is 0.
          const vf rho = -(L[0] * Splat(l.dir[0]) + L[1] * Splat(l.dir[1]) + L[2] * Splat(l.dir[2]));
          const vi inner = rho > Splat(l.cosTheta), outer = rho <= Splat(l.cosPhi);
          vf spot = Select(inner, Splat(1.0f), Splat(0.0f));
          const vi between = ~(inner | outer);
          if (MoveMask(between & on)) {
            const vf t = (rho - Splat(l.cosPhi)) / Splat(l.cosTheta - l.cosPhi);
            vf s = t;
            if (l.falloff != 1.0f)
              for (int k = 0; k < kL; ++k)
                if (between[k] && on[k]) s[k] = std::pow(t[k], l.falloff);
            spot = Select(between, s, spot);
          }
          att = att * spot;
          // Lanes outside the cone leave this light altogether, including its ambient part.
          on &= att != Splat(0.0f);
        }
      }
      // Ambient needs no normal, so it is added before the test on useN.
      for (int k = 0; k < 3; ++k) amb[k] = Select(on, amb[k] + Splat(l.ambient[k]) * att, amb[k]);
      vi lit = on & useN;
      if (!MoveMask(lit)) continue;
      const vf ndl = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
      lit &= ndl > Splat(0.0f);
      for (int k = 0; k < 3; ++k) dif[k] = Select(lit, dif[k] + Splat(l.diffuse[k]) * ndl * att, dif[k]);
      if (vc.specular) {
        // Half vector between the light and viewer directions, normalised through inv. It vanishes
        // when L and V are opposite, and shine then masks out the lane.
        const vf H[3] = {L[0] + V[0], L[1] + V[1], L[2] + V[2]};
        const vf h2 = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
        vi shine = lit & (h2 > Splat(0.0f));
        const vf inv = Splat(1.0f) / Sqrt(h2);
        const vf ndh = (N[0] * H[0] + N[1] * H[1] + N[2] * H[2]) * inv;
        shine &= ndh > Splat(0.0f);
        // Specular is the last step for a light, so moving on to the next one loses nothing.
        if (!MoveMask(shine)) continue;
        vf s = Splat(1.0f);
        // A power of zero or less leaves s at 1, giving the full highlight wherever shine is set.
        // The pow call is made only for lanes that shine.
        if (vc.power > 0)
          for (int k = 0; k < kL; ++k)
            if (shine[k]) s[k] = std::pow(ndh[k], vc.power);
        for (int k = 0; k < 3; ++k) spe[k] = Select(shine, spe[k] + Splat(l.specular[k]) * s * att, spe[k]);
      }
    }
    Lit o;
    for (int k = 0; k < 3; ++k) {
      o.diffuse[k] = Sat(Ce[k] + Ca[k] * amb[k] + Cd[k] * dif[k]);
      o.specular[k] = Sat(Cs[k] * spe[k]);
    }
    // Alpha bypasses the light sums; it is the diffuse source's alpha, clamped.
    o.diffuse[3] = Sat(Cd[3]);
    return o;
  }

  // Words of the record a draw reads: blocks of four that lie inside the record are loaded whole.
  static constexpr int kBlocks = 4;
  // Order matters: call Need for the wanted fields, then At, which looks at the finished block
  // mask, then Load for each batch before any F or U.
  struct Reader {
    uint32_t blocks = 0;  // bit b: words 4b..4b + 3 come from a block
    vf word[4 * kBlocks];
    // Marks a block only if it ends within the stride. With a stride of 36, words 0 to 7 can come
    // from blocks, but the third block would end at byte 48, so word 8 is read by FieldF.
    void Need(const VertexCtx& vc, int off, int words) {
      for (int w = off / 4; w < off / 4 + words; ++w)
        if (w < 4 * kBlocks && 16 * (w / 4 + 1) <= vc.stride) blocks |= 1u << (w / 4);
    }
    void Load(const uint8_t* const* rec) {
      for (int b = 0; b < kBlocks; ++b)
        if (blocks & (1u << b)) LoadBlock(rec, 16 * b, word + 4 * b);
    }
    // A field at a byte offset: where a block holds it, else read lane by lane.
    struct Field {
      const vf* loaded;
      int off;
    };
    // An offset of -1 becomes a huge unsigned word index and yields no pointer. Fields of absent
    // attributes may be built this way, but callers must not read them. A loaded field points into
    // word, so the Reader must outlive it, and its offset must be a multiple of four.
    Field At(int off) const {
      const unsigned w = static_cast<unsigned>(off) >> 2;
      return Field{w < 4 * kBlocks && ((blocks >> (w >> 2)) & 1) ? word + w : nullptr, off};
    }
    static vf F(const uint8_t* const* rec, Field f) { return f.loaded ? *f.loaded : FieldF(rec, f.off); }
    // Reinterprets the bits without arithmetic, so a packed colour passes through the float vector
    // unchanged.
    static vu U(const uint8_t* const* rec, Field f) { return reinterpret_cast<vu>(F(rec, f)); }
  };

  // Record first + i goes to out[i], so out needs room for count entries. A count of zero writes
  // nothing.
  static void Process(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
    // StoreBlock writes position and attributes as consecutive 16-byte groups over the struct, so
    // the attributes must start at byte 16 and clip must follow them directly.
    static_assert(offsetof(ClipVert, a) == 16 && offsetof(ClipVert, clip) == 16 + 4 * kAttrCount, "words of a ClipVert");
    const float* M = vc.wvp;
    const float* W = vc.wv;
    const bool hasD = vc.diffuseOff >= 0, hasS = vc.specularOff >= 0, hasN = vc.normalOff >= 0;
    Reader rd;
    rd.Need(vc, 0, vc.rhw ? 4 : 3);
    if (vc.lighting && hasN) rd.Need(vc, vc.normalOff, 3);
    if (hasD) rd.Need(vc, vc.diffuseOff, 1);
    if (hasS) rd.Need(vc, vc.specularOff, 1);
    for (int t = 0; t < vc.texCount && t < 2; ++t) rd.Need(vc, vc.texOff[t], 2);
    vf dc[4], sc[4];  // vertex diffuse and specular colours
    const Material material(vc, hasD ? dc : nullptr, hasS ? sc : nullptr);
    const typename Reader::Field fx = rd.At(0), fy = rd.At(4), fz = rd.At(8), frhw = rd.At(12);
    const typename Reader::Field fd = rd.At(vc.diffuseOff), fs = rd.At(vc.specularOff);
    const typename Reader::Field fn[3] = {rd.At(vc.normalOff), rd.At(vc.normalOff + 4), rd.At(vc.normalOff + 8)};
    const typename Reader::Field ft[4] = {rd.At(vc.texOff[0]), rd.At(vc.texOff[0] + 4), rd.At(vc.texOff[1]),
                                          rd.At(vc.texOff[1] + 4)};
    for (int i0 = 0; i0 < count; i0 += kL) {
      // For count = 10 and four lanes, the batches hold 4, 4 and 2 vertices; in the last, lanes 2
      // and 3 reread the record of lane 1, so nothing past the final record is touched.
      const int m = Imin(kL, count - i0);
      const uint8_t* rec[kL];
      // Widened before multiplying, so a large vertex index times the stride does not overflow
      // int.
      const uint8_t* base = data + static_cast<size_t>(first + i0) * static_cast<size_t>(vc.stride);
      const size_t stride = static_cast<size_t>(vc.stride);
      if (m == kL)
        for (int l = 0; l < kL; ++l) rec[l] = base + static_cast<size_t>(l) * stride;
      else  // the last record stands in for the missing lanes
        for (int l = 0; l < kL; ++l) rec[l] = base + static_cast<size_t>(Imin(l, m - 1)) * stride;
      rd.Load(rec);
      const vf x = Reader::F(rec, fx), y = Reader::F(rec, fy), z = Reader::F(rec, fz);
      // Fills the arrays that material points to, so it must run for each batch before
      // LightVertices.
      if (hasD) UnpackColor(Reader::U(rec, fd), dc);
      if (hasS) UnpackColor(Reader::U(rec, fs), sc);
      vf a[kAttrCount];
      for (int t = 0; t < 2; ++t) {
        a[kU0 + 2 * t] = t < vc.texCount ? Reader::F(rec, ft[2 * t]) : Splat(0.0f);
        a[kV0 + 2 * t] = t < vc.texCount ? Reader::F(rec, ft[2 * t + 1]) : Splat(0.0f);
      }
      vf ox, oy, oz, ow;
      vu clip;
      if (vc.rhw) {
        const vf rhw = Reader::F(rec, frhw);
        // Recovers w from its reciprocal, with 1 for a zero, negative or non-finite rhw. The
        // second test catches an rhw so tiny that 1 / rhw overflows to infinity.
        vf w = Select((rhw > Splat(0.0f)) & Finite(rhw), Splat(1.0f) / rhw, Splat(1.0f));
        w = Select(Finite(w), w, Splat(1.0f));
        // Multiplying by w makes a later division by w give the input back: rhw = 0.5 and x = 100
        // are stored as w = 2 and ox = 200.
        ox = x * w, oy = y * w, oz = z * w, ow = w;
        // The view-volume side bits are dropped here and the depth test is off. The guard bits
        // remain, and since ox is x * w with a positive w, they effectively compare x with gx.
        clip = ClipCodesV(ox, oy, oz, ow, vc.guardX, vc.guardY, false) &
               SplatU(~(kClipLeft | kClipRight | kClipTop | kClipBottom));
        // The mask above also removed the side bits that reject NaN coordinates, so they are set
        // again from the input.
        clip |= Bits<kClipLeft | kClipRight | kClipW>(~((x == x) & (y == y) & (z == z)));
        for (int k = 0; k < 4; ++k) a[kDR + k] = hasD ? dc[k] : Splat(1.0f);
        for (int k = 0; k < 3; ++k) a[kSR + k] = hasS ? sc[k] : Splat(0.0f);
        a[kFog] = vc.tlFog && hasS ? sc[3] : Splat(1.0f);
      } else {
        // Row vector times matrix with an implied w of 1, so elements 12 to 15 are the translation
        // row.
        ox = x * Splat(M[0]) + y * Splat(M[4]) + z * Splat(M[8]) + Splat(M[12]);
        oy = x * Splat(M[1]) + y * Splat(M[5]) + z * Splat(M[9]) + Splat(M[13]);
        oz = x * Splat(M[2]) + y * Splat(M[6]) + z * Splat(M[10]) + Splat(M[14]);
        ow = x * Splat(M[3]) + y * Splat(M[7]) + z * Splat(M[11]) + Splat(M[15]);
        clip = ClipCodesV(ox, oy, oz, ow, vc.guardX, vc.guardY, true);
        vf P[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)};
        // The camera-space position is needed just for lighting and fog; otherwise it stays zero
        // and unused.
        if (vc.lighting || vc.fogMode != fog::NONE) {
          P[0] = x * Splat(W[0]) + y * Splat(W[4]) + z * Splat(W[8]) + Splat(W[12]);
          P[1] = x * Splat(W[1]) + y * Splat(W[5]) + z * Splat(W[9]) + Splat(W[13]);
          P[2] = x * Splat(W[2]) + y * Splat(W[6]) + z * Splat(W[10]) + Splat(W[14]);
        }
        if (vc.lighting) {
          vf N[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)};
          if (hasN) {
            const vf nx = Reader::F(rec, fn[0]), ny = Reader::F(rec, fn[1]), nz = Reader::F(rec, fn[2]);
            // A 3 x 3 matrix without translation. The result is not normalised here; LightVertices
            // does that when vc.normalize is set.
            const float* R = vc.nrm;
            N[0] = nx * Splat(R[0]) + ny * Splat(R[3]) + nz * Splat(R[6]);
            N[1] = nx * Splat(R[1]) + ny * Splat(R[4]) + nz * Splat(R[7]);
            N[2] = nx * Splat(R[2]) + ny * Splat(R[5]) + nz * Splat(R[8]);
          }
          const Lit lit = LightVertices(vc, material, P, N, hasN);
          for (int k = 0; k < 4; ++k) a[kDR + k] = lit.diffuse[k];
          for (int k = 0; k < 3; ++k) a[kSR + k] = lit.specular[k];
        } else {
          for (int k = 0; k < 4; ++k) a[kDR + k] = hasD ? dc[k] : Splat(1.0f);
          for (int k = 0; k < 3; ++k) a[kSR + k] = hasS ? sc[k] : Splat(0.0f);
        }
        if (vc.fogMode != fog::NONE) {
          // Range fog uses the distance from the camera, otherwise the camera-space depth: P = (3,
          // 0, 4) gives 5 or 4.
          const vf d = vc.rangeFog ? Sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) : P[2];
          a[kFog] = FogFactorV(vc.fogMode, d, vc.fogStart, vc.fogEnd, vc.fogDensity);
        } else {
          a[kFog] = Splat(1.0f);
        }
      }
      const vf pos[4] = {ox, oy, oz, ow};
      StoreBlock(out + i0, m, 0, pos);
      // Group 0 was the position, so attributes start at group 1. Each step reads four entries of
      // a, so kAttrCount has to be a multiple of four.
      for (int g = 0; g < kAttrCount; g += 4) StoreBlock(out + i0, m, 1 + g / 4, a + g);
      if (m == kL)
        for (int l = 0; l < kL; ++l) out[i0 + l].clip = clip[l];  // unrolled
      else
        for (int l = 0; l < m; ++l) out[i0 + l].clip = clip[l];
    }
  }
};

}  // namespace
}  // namespace korva::dx::raster::detail
