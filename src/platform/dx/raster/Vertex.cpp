// Vertex stage: reads the vertex records of a draw, transforms them to clip space, lights them in
// camera space and computes the vertex fog factor and clip codes.
#include <cmath>

#include "platform/dx/raster/Pipeline.hpp"

namespace korva::dx::raster::detail {

namespace {

inline float ReadF(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline uint32_t ReadU(const uint8_t* p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  return u;
}
inline void Unpack(uint32_t c, float out[4]) {
  constexpr float k = 1.0f / 255.0f;
  out[0] = static_cast<float>((c >> 16) & 255) * k;
  out[1] = static_cast<float>((c >> 8) & 255) * k;
  out[2] = static_cast<float>(c & 255) * k;
  out[3] = static_cast<float>(c >> 24) * k;
}

inline uint32_t ClipCodes(float x, float y, float z, float w, float gx, float gy, bool depth) {
  uint32_t c = 0;
  if (x < -w) c |= kClipLeft;
  if (x > w) c |= kClipRight;
  if (y > w) c |= kClipTop;
  if (y < -w) c |= kClipBottom;
  if (x < -gx * w) c |= kGuardLeft;
  if (x > gx * w) c |= kGuardRight;
  if (y > gy * w) c |= kGuardTop;
  if (y < -gy * w) c |= kGuardBottom;
  if (depth) {
    if (z < 0) c |= kClipNear;
    if (z > w) c |= kClipFar;
  }
  if (!(w > 1e-6f)) c |= kClipW;
  // NaN coordinates fail every comparison: reject them through the view-volume bits.
  if (!(x == x && y == y && z == z && w == w)) c |= kClipLeft | kClipRight | kClipW;
  return c;
}

inline float FogFactor(int mode, float d, float start, float end, float density) {
  float f;
  switch (mode) {
    case fog::LINEAR: f = end != start ? (end - d) / (end - start) : (d < end ? 1.0f : 0.0f); break;
    case fog::EXP: f = std::exp(-density * d); break;
    case fog::EXP2: {
      float e = density * d;
      f = std::exp(-e * e);
      break;
    }
    default: return 1.0f;
  }
  return SatF(f);
}

void Light(const VertexCtx& vc, const float P[3], const float Nin[3], bool hasNormal, const float* vd, const float* vs,
           ClipVert& o) {
  auto pick = [&](int src, const float* mat) -> const float* {
    if (src == 1 && vd) return vd;
    if (src == 2 && vs) return vs;
    return mat;
  };
  const float* Cd = pick(vc.srcDiffuse, vc.matDiffuse);
  const float* Ca = pick(vc.srcAmbient, vc.matAmbient);
  const float* Cs = pick(vc.srcSpecular, vc.matSpecular);
  const float* Ce = pick(vc.srcEmissive, vc.matEmissive);

  float N[3] = {0, 0, 0};
  bool useN = false;
  if (hasNormal) {
    N[0] = Nin[0], N[1] = Nin[1], N[2] = Nin[2];
    float len2 = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    useN = len2 > 0.0f && std::isfinite(len2);
    if (useN && vc.normalize) {
      float inv = 1.0f / std::sqrt(len2);
      N[0] *= inv, N[1] *= inv, N[2] *= inv;
    }
  }
  float V[3] = {0, 0, -1};
  if (vc.specular && vc.localViewer) {
    float l2 = P[0] * P[0] + P[1] * P[1] + P[2] * P[2];
    if (l2 > 0) {
      float inv = -1.0f / std::sqrt(l2);
      V[0] = P[0] * inv, V[1] = P[1] * inv, V[2] = P[2] * inv;
    }
  }
  float amb[3] = {vc.ambient[0], vc.ambient[1], vc.ambient[2]};
  float dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
  for (int li = 0; li < vc.lightCount; ++li) {
    const LightV& l = vc.lights[li];
    float L[3];
    float att = 1.0f;
    if (l.type == D3DLIGHT_DIRECTIONAL) {
      L[0] = l.dir[0], L[1] = l.dir[1], L[2] = l.dir[2];
    } else {
      float D[3] = {l.pos[0] - P[0], l.pos[1] - P[1], l.pos[2] - P[2]};
      float d2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
      float d = std::sqrt(d2);
      if (!(d <= l.range)) continue;
      if (d > 0) {
        float inv = 1.0f / d;
        L[0] = D[0] * inv, L[1] = D[1] * inv, L[2] = D[2] * inv;
      } else {
        L[0] = L[1] = 0, L[2] = -1;
      }
      float den = l.att0 + l.att1 * d + l.att2 * d2;
      att = den > 0 ? 1.0f / den : 1.0f;
      if (l.type == D3DLIGHT_SPOT) {
        float rho = -(L[0] * l.dir[0] + L[1] * l.dir[1] + L[2] * l.dir[2]);
        float spot;
        if (rho > l.cosTheta)
          spot = 1.0f;
        else if (rho <= l.cosPhi)
          spot = 0.0f;
        else {
          float t = (rho - l.cosPhi) / (l.cosTheta - l.cosPhi);
          spot = l.falloff == 1.0f ? t : std::pow(t, l.falloff);
        }
        att *= spot;
        if (att == 0.0f) continue;
      }
    }
    for (int k = 0; k < 3; ++k) amb[k] += l.ambient[k] * att;
    if (!useN) continue;
    float ndl = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
    if (!(ndl > 0.0f)) continue;
    for (int k = 0; k < 3; ++k) dif[k] += l.diffuse[k] * ndl * att;
    if (vc.specular) {
      float H[3] = {L[0] + V[0], L[1] + V[1], L[2] + V[2]};
      float h2 = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
      if (h2 > 0) {
        float inv = 1.0f / std::sqrt(h2);
        float ndh = (N[0] * H[0] + N[1] * H[1] + N[2] * H[2]) * inv;
        if (ndh > 0.0f) {
          float s = vc.power > 0 ? std::pow(ndh, vc.power) : 1.0f;
          for (int k = 0; k < 3; ++k) spe[k] += l.specular[k] * s * att;
        }
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    o.a[kDR + k] = SatF(Ce[k] + Ca[k] * amb[k] + Cd[k] * dif[k]);
    o.a[kSR + k] = SatF(Cs[k] * spe[k]);
  }
  o.a[kDA] = SatF(Cd[3]);
}

}  // namespace

void ProcessVertices(const VertexCtx& vc, const uint8_t* data, int first, int count, ClipVert* out) {
  const float* M = vc.wvp;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = data + static_cast<size_t>(first + i) * static_cast<size_t>(vc.stride);
    ClipVert& o = out[i];
    float x = ReadF(p), y = ReadF(p + 4), z = ReadF(p + 8);
    float vd[4], vs[4];
    const bool hasD = vc.diffuseOff >= 0, hasS = vc.specularOff >= 0;
    if (hasD) Unpack(ReadU(p + vc.diffuseOff), vd);
    if (hasS) Unpack(ReadU(p + vc.specularOff), vs);
    for (int t = 0; t < 2; ++t) {
      if (t < vc.texCount) {
        o.a[kU0 + 2 * t] = ReadF(p + vc.texOff[t]);
        o.a[kV0 + 2 * t] = ReadF(p + vc.texOff[t] + 4);
      } else {
        o.a[kU0 + 2 * t] = o.a[kV0 + 2 * t] = 0.0f;
      }
    }
    if (vc.rhw) {
      float rhw = ReadF(p + 12);
      float w = (rhw > 0.0f && std::isfinite(rhw)) ? 1.0f / rhw : 1.0f;
      if (!std::isfinite(w)) w = 1.0f;
      o.x = x * w, o.y = y * w, o.z = z * w, o.w = w;
      o.clip = ClipCodes(o.x, o.y, o.z, o.w, vc.guardX, vc.guardY, false) &
               ~(kClipLeft | kClipRight | kClipTop | kClipBottom);
      if (!(x == x && y == y && z == z)) o.clip |= kClipLeft | kClipRight | kClipW;
      for (int k = 0; k < 4; ++k) o.a[kDR + k] = hasD ? vd[k] : 1.0f;
      for (int k = 0; k < 3; ++k) o.a[kSR + k] = hasS ? vs[k] : 0.0f;
      o.a[kFog] = vc.tlFog ? (hasS ? vs[3] : 1.0f) : 1.0f;
      continue;
    }
    o.x = x * M[0] + y * M[4] + z * M[8] + M[12];
    o.y = x * M[1] + y * M[5] + z * M[9] + M[13];
    o.z = x * M[2] + y * M[6] + z * M[10] + M[14];
    o.w = x * M[3] + y * M[7] + z * M[11] + M[15];
    o.clip = ClipCodes(o.x, o.y, o.z, o.w, vc.guardX, vc.guardY, true);
    const float* V = vc.wv;
    float P[3] = {0, 0, 0};
    if (vc.lighting || vc.fogMode != fog::NONE) {
      P[0] = x * V[0] + y * V[4] + z * V[8] + V[12];
      P[1] = x * V[1] + y * V[5] + z * V[9] + V[13];
      P[2] = x * V[2] + y * V[6] + z * V[10] + V[14];
    }
    if (vc.lighting) {
      float N[3] = {0, 0, 0};
      const bool hasN = vc.normalOff >= 0;
      if (hasN) {
        float nx = ReadF(p + vc.normalOff), ny = ReadF(p + vc.normalOff + 4), nz = ReadF(p + vc.normalOff + 8);
        const float* R = vc.nrm;
        N[0] = nx * R[0] + ny * R[3] + nz * R[6];
        N[1] = nx * R[1] + ny * R[4] + nz * R[7];
        N[2] = nx * R[2] + ny * R[5] + nz * R[8];
      }
      Light(vc, P, N, hasN, hasD ? vd : nullptr, hasS ? vs : nullptr, o);
    } else {
      for (int k = 0; k < 4; ++k) o.a[kDR + k] = hasD ? vd[k] : 1.0f;
      for (int k = 0; k < 3; ++k) o.a[kSR + k] = hasS ? vs[k] : 0.0f;
    }
    if (vc.fogMode != fog::NONE) {
      float d = vc.rangeFog ? std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) : P[2];
      o.a[kFog] = FogFactor(vc.fogMode, d, vc.fogStart, vc.fogEnd, vc.fogDensity);
    } else {
      o.a[kFog] = 1.0f;
    }
  }
}

}  // namespace korva::dx::raster::detail
