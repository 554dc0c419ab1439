// Primitive set-up: culling from the clip-space orientation, homogeneous clipping (near, far, a
// guard band for x and y), projection to the viewport, fixed-point edge functions with the
// top-left fill rule, and the attribute planes the pixel stage interpolates.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/dx/raster/Pipeline.hpp"

namespace korva::dx::raster::detail {

namespace {

constexpr uint32_t kViewBits = kClipLeft | kClipRight | kClipTop | kClipBottom | kClipNear | kClipFar | kClipW;
constexpr float kMaxScreen = 65536.0f;  // beyond this the fixed-point set-up would overflow

void Lerp(const ClipVert& a, const ClipVert& b, float t, ClipVert& o) {
  o.x = a.x + (b.x - a.x) * t;
  o.y = a.y + (b.y - a.y) * t;
  o.z = a.z + (b.z - a.z) * t;
  o.w = a.w + (b.w - a.w) * t;
  for (int k = 0; k < kAttrCount; ++k) o.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
  o.clip = 0;
}

// Four attribute slots at a time: a whole group costs less than picking the draw's slots in it.
typedef float v4 __attribute__((vector_size(16)));
inline v4 Ld(const float* p) {
  v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void St(float* p, v4 v) { std::memcpy(p, &v, sizeof v); }
inline v4 B4(float f) { return v4{f, f, f, f}; }
static_assert(kAttrCount % 4 == 0, "attribute slots come in fours");

// Twice the signed screen area in sub-pixel units, positive for clockwise vertices.
int64_t ScreenArea(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  return int64_t(bx - ax) * (cy - ay) - int64_t(cx - ax) * (by - ay);
}

// Flat shading: the colour slots take the flat vertex's colour over 1/w.
void FlatColors(const ClipVert& flat, Prim& p) {
  for (int s = kDR; s <= kSB; ++s)
    for (int j = 0; j < 3; ++j) p.pa[j][s] = p.pq[j] * flat.a[s];
}

}  // namespace

float Setup::Dist(const ClipVert& v, uint32_t plane) const {
  switch (plane) {
    case kClipNear: return v.z;
    case kClipFar: return v.w - v.z;
    case kGuardLeft: return v.x + m_.guardX * v.w;
    case kGuardRight: return m_.guardX * v.w - v.x;
    case kGuardTop: return m_.guardY * v.w - v.y;
    case kGuardBottom: return v.y + m_.guardY * v.w;
    default: return v.w - 1e-6f;  // kClipW
  }
}

int Setup::ClipPolygon(ClipVert* in, ClipVert* other, int n, uint32_t planes, ClipVert** result) const {
  static constexpr uint32_t kOrder[] = {kClipW, kClipNear, kClipFar, kGuardLeft, kGuardRight, kGuardTop, kGuardBottom};
  ClipVert* src = in;
  ClipVert* dst = other;
  for (uint32_t plane : kOrder) {
    if (!(planes & plane)) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVert& a = src[i];
      const ClipVert& b = src[(i + 1) % n];
      float da = Dist(a, plane), db = Dist(b, plane);
      bool ina = da >= 0, inb = db >= 0;
      if (ina) dst[m++] = a;
      if (ina != inb) {
        // Interpolate from the inside vertex so shared edges clip to the same point.
        if (ina)
          Lerp(a, b, da / (da - db), dst[m++]);
        else
          Lerp(b, a, db / (db - da), dst[m++]);
      }
    }
    n = m;
    std::swap(src, dst);
    if (n < 3) return 0;
  }
  *result = src;
  return n;
}

bool Setup::ClipLine(ClipVert& a, ClipVert& b, uint32_t planes) const {
  static constexpr uint32_t kOrder[] = {kClipW, kClipNear, kClipFar, kGuardLeft, kGuardRight, kGuardTop, kGuardBottom};
  for (uint32_t plane : kOrder) {
    if (!(planes & plane)) continue;
    float da = Dist(a, plane), db = Dist(b, plane);
    if (da < 0 && db < 0) return false;
    if (da < 0) {
      ClipVert t;
      Lerp(b, a, db / (db - da), t);
      a = t;
    } else if (db < 0) {
      ClipVert t;
      Lerp(a, b, da / (da - db), t);
      b = t;
    }
  }
  return true;
}

bool Setup::Project(const ClipVert& v, SV& s) const {
  const float iw = 1.0f / v.w;
  s.x = v.x * iw * m_.sx + m_.ox;
  s.y = v.y * iw * m_.sy + m_.oy;
  s.z = v.z * iw * m_.sz + m_.oz;
  s.q = iw;
  s.v = &v;
  if (!(std::fabs(s.x) < kMaxScreen && std::fabs(s.y) < kMaxScreen && std::isfinite(s.z) && std::isfinite(s.q)))
    return false;
  // Round to nearest in the current rounding mode, as lrint does (|value| < 2^24 here).
  s.X = _mm_cvtss_si32(_mm_set_ss(s.x * kSubScale));
  s.Y = _mm_cvtss_si32(_mm_set_ss(s.y * kSubScale));
  return true;
}

Setup::Setup(const DrawCtx& c, const ScreenMap& m) : c_(c), m_(m) {
  direct_ = c.fill != fill::POINT && c.fill != fill::WIREFRAME;
  keepCw_ = c.cull != cull::CW;
  keepCcw_ = c.cull != cull::CCW;
  for (int k = 2; k < c.nPlanes; ++k) planeGroups_ |= 1u << (c.planeSrc[k] / 4);
  std::memset(seen_, 0, sizeof seen_);
}

// Projects a vertex into its slot of the table; false (the slot left empty) when it does not project.
bool Setup::Remember(const ClipVert& v, size_t slot) const {
  if (!Project(v, seenSV_[slot])) {
    seen_[slot] = nullptr;
    return false;
  }
  seen_[slot] = &v;
  return true;
}

// Orders the vertices clockwise on screen (v) and clips their pixel box to the scissor; false
// when the box holds no pixel.
inline bool Setup::Bound(const SV& a, const SV& b, const SV& c, int64_t area, const SV* v[3], Prim& p) const {
  v[0] = &a, v[1] = &b, v[2] = &c;
  if (area < 0) std::swap(v[1], v[2]);
  const int32_t minX = std::min({a.X, b.X, c.X}), maxX = std::max({a.X, b.X, c.X});
  const int32_t minY = std::min({a.Y, b.Y, c.Y}), maxY = std::max({a.Y, b.Y, c.Y});
  p.minX = std::max((minX + 255) >> kSubBits, c_.sx0);
  p.minY = std::max((minY + 255) >> kSubBits, c_.sy0);
  p.maxX = std::min(maxX >> kSubBits, c_.sx1 - 1);
  p.maxY = std::min(maxY >> kSubBits, c_.sy1 - 1);
  return p.minX <= p.maxX && p.minY <= p.maxY;
}

bool Setup::TriangleSetup(const SV& a, const SV& b, const SV& c, const ClipVert& flat, bool cw, Prim& p) const {
  const int64_t area = ScreenArea(a.X, a.Y, b.X, b.Y, c.X, c.Y);
  if (area == 0 || (area > 0) != cw) return false;
  const SV* v[3];
  if (!Bound(a, b, c, area, v, p)) return false;
  TrianglePlanes(v, area, flat, p);
  return true;
}

// Edge functions and attribute planes of a triangle whose vertices v are clockwise on screen.
void Setup::TrianglePlanes(const SV* const v[3], int64_t area, const ClipVert& flat, Prim& p) const {
  p.kind = 0;
  for (int k = 0; k < 3; ++k) {
    const SV& s = *v[k];
    const SV& e = *v[(k + 1) % 3];
    const int64_t A = int64_t(s.Y) - e.Y, B = int64_t(e.X) - s.X;
    int64_t C = -(A * s.X + B * s.Y);
    const bool topLeft = A > 0 || (A == 0 && B > 0);
    if (!topLeft) C -= 1;
    // Pixel centres sit on whole pixels: E(256x, 256y) >= 0  <=>  A x + B y + floor(C / 256) >= 0.
    p.ea[k] = static_cast<int32_t>(A);
    p.eb[k] = static_cast<int32_t>(B);
    p.ec[k] = C >> kSubBits;
  }
  // Everything read before the first store below, which the compiler must assume may alias.
  const SV &s0 = *v[0], &s1 = *v[1], &s2 = *v[2];
  const float *a0 = s0.v->a, *a1 = s1.v->a, *a2 = s2.v->a;
  const v4 q0 = B4(s0.q), q1 = B4(s1.q), q2 = B4(s2.q);
  const float x0 = static_cast<float>(s0.X) / kSubScale, y0 = static_cast<float>(s0.Y) / kSubScale;
  const float x10 = static_cast<float>(s1.X - s0.X) / kSubScale, y10 = static_cast<float>(s1.Y - s0.Y) / kSubScale;
  const float x20 = static_cast<float>(s2.X - s0.X) / kSubScale, y20 = static_cast<float>(s2.Y - s0.Y) / kSubScale;
  const float inv = static_cast<float>(65536.0 / static_cast<double>(std::llabs(area)));
  const v4 X10 = B4(x10), Y10 = B4(y10), X20 = B4(x20), Y20 = B4(y20), Inv = B4(inv);
  // Depth and 1/w in two lanes of one plane: each lane rounds as its scalar plane would.
  const v4 zq = v4{s0.z, s0.q, 0, 0}, e1 = v4{s1.z, s1.q, 0, 0} - zq, e2 = v4{s2.z, s2.q, 0, 0} - zq;
  const v4 gx = (e1 * Y20 - e2 * Y10) * Inv, gy = (e2 * X10 - e1 * X20) * Inv;
  p.ox = x0;
  p.oy = y0;
  p.pz[0] = zq[0], p.pz[1] = gx[0], p.pz[2] = gy[0];
  p.pq[0] = zq[1], p.pq[1] = gx[1], p.pq[2] = gy[1];
  // The pixel stage reads the slots of the draw's planes only; the other groups are left zero.
  for (int g = 0; g < kAttrCount; g += 4) {
    if (!(planeGroups_ & (1u << (g / 4)))) {
      for (int j = 0; j < 3; ++j) St(p.pa[j] + g, B4(0.0f));
      continue;
    }
    const v4 f0 = Ld(a0 + g) * q0, f1 = Ld(a1 + g) * q1, f2 = Ld(a2 + g) * q2;
    const v4 d1 = f1 - f0, d2 = f2 - f0;
    St(p.pa[0] + g, f0);
    St(p.pa[1] + g, (d1 * Y20 - d2 * Y10) * Inv);
    St(p.pa[2] + g, (d2 * X10 - d1 * X20) * Inv);
  }
  if (c_.flat) FlatColors(flat, p);
}

bool Setup::LineSetup(const SV& a, const SV& b, const ClipVert& flat, Prim& p) const {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  if (!(len2 > 1e-12f)) return false;
  p.kind = 1;
  p.lx0 = a.x, p.ly0 = a.y, p.lx1 = b.x, p.ly1 = b.y;
  const float ax = std::floor(a.x + 0.5f), bx = std::floor(b.x + 0.5f);
  const float ay = std::floor(a.y + 0.5f), by = std::floor(b.y + 0.5f);
  p.minX = std::max(static_cast<int>(std::min(ax, bx)), c_.sx0);
  p.maxX = std::min(static_cast<int>(std::max(ax, bx)), c_.sx1 - 1);
  p.minY = std::max(static_cast<int>(std::min(ay, by)), c_.sy0);
  p.maxY = std::min(static_cast<int>(std::max(ay, by)), c_.sy1 - 1);
  if (p.minX > p.maxX || p.minY > p.maxY) return false;
  p.ox = a.x, p.oy = a.y;
  const float gx = dx / len2, gy = dy / len2;
  auto plane = [&](float f0, float f1, float* pl) {
    pl[0] = f0;
    pl[1] = (f1 - f0) * gx;
    pl[2] = (f1 - f0) * gy;
  };
  plane(a.z, b.z, p.pz);
  plane(a.q, b.q, p.pq);
  for (int g = 0; g < kAttrCount; g += 4) {
    const v4 f0 = Ld(a.v->a + g) * B4(a.q), f1 = Ld(b.v->a + g) * B4(b.q);
    St(p.pa[0] + g, f0);
    St(p.pa[1] + g, (f1 - f0) * B4(gx));
    St(p.pa[2] + g, (f1 - f0) * B4(gy));
  }
  if (c_.flat) FlatColors(flat, p);
  return true;
}

bool Setup::PointSetup(const SV& a, Prim& p) const {
  const float fx = std::floor(a.x + 0.5f), fy = std::floor(a.y + 0.5f);
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  if (x < c_.sx0 || x >= c_.sx1 || y < c_.sy0 || y >= c_.sy1) return false;
  p.kind = 2;
  p.minX = p.maxX = x;
  p.minY = p.maxY = y;
  p.ox = fx, p.oy = fy;
  auto plane = [](float f, float* pl) { pl[0] = f, pl[1] = 0, pl[2] = 0; };
  plane(a.z, p.pz);
  plane(a.q, p.pq);
  for (int g = 0; g < kAttrCount; g += 4) {
    St(p.pa[0] + g, Ld(a.v->a + g) * B4(a.q));
    St(p.pa[1] + g, B4(0.0f));
    St(p.pa[2] + g, B4(0.0f));
  }
  return true;
}

int Setup::Point(const ClipVert& a, Prim* out) const {
  if (a.clip & kViewBits) return 0;
  SV s;
  if (!Project(a, s)) return 0;
  return PointSetup(s, out[0]) ? 1 : 0;
}

int Setup::Line(const ClipVert& a0, const ClipVert& b0, const ClipVert& flat, Prim* out) const {
  if (a0.clip & b0.clip & kViewBits) return 0;
  ClipVert a = a0, b = b0;
  const uint32_t planes = (a0.clip | b0.clip) & kMustClip;
  if (planes && !ClipLine(a, b, planes)) return 0;
  SV sa, sb;
  if (!Project(a, sa) || !Project(b, sb)) return 0;
  return LineSetup(sa, sb, flat, out[0]) ? 1 : 0;
}

namespace {

// Orientation on screen from the clip-space determinant: it keeps its sign through clipping.
double ClipDeterminant(const ClipVert& a, const ClipVert& b, const ClipVert& cc) {
  return double(a.x) * (double(b.y) * cc.w - double(cc.y) * b.w) -
         double(a.y) * (double(b.x) * cc.w - double(cc.x) * b.w) +
         double(a.w) * (double(b.x) * cc.y - double(cc.x) * b.y);
}

}  // namespace

// A triangle inside the guard band and in front of the near plane goes straight to the set-up,
// with the tests that are cheap and reject most first: the screen area (a culled orientation
// there is rejected whatever the determinant says, since the two must agree), then the box,
// and the determinant last. It makes the records GeneralTriangle makes.
int Setup::Triangle(const ClipVert& a, const ClipVert& b, const ClipVert& cc, const ClipVert& flat, Prim* out) const {
  const uint32_t ca = a.clip, cb = b.clip, ccc = cc.clip;
  if (ca & cb & ccc & kViewBits) return 0;
  const size_t ka = Slot(a), kb = Slot(b), kc = Slot(cc);
  if (((ca | cb | ccc) & kMustClip) || !direct_ || ka == kb || kb == kc || ka == kc)
    return GeneralTriangle(a, b, cc, flat, out);
  if ((seen_[ka] != &a && !Remember(a, ka)) || (seen_[kb] != &b && !Remember(b, kb)) ||
      (seen_[kc] != &cc && !Remember(cc, kc)))
    return 0;
  const SV &sa = seenSV_[ka], &sb = seenSV_[kb], &sc = seenSV_[kc];
  const int64_t area = ScreenArea(sa.X, sa.Y, sb.X, sb.Y, sc.X, sc.Y);
  if (area == 0) return 0;
  const bool cw = area > 0;
  if (!(cw ? keepCw_ : keepCcw_)) return 0;
  const SV* v[3];
  if (!Bound(sa, sb, sc, area, v, out[0])) return 0;
  const double det = ClipDeterminant(a, b, cc);
  if (!(det != 0.0) || (m_.flipY ? det < 0 : det > 0) != cw) return 0;
  TrianglePlanes(v, area, flat, out[0]);
  return 1;
}

int Setup::GeneralTriangle(const ClipVert& a, const ClipVert& b, const ClipVert& cc, const ClipVert& flat,
                           Prim* out) const {
  if (a.clip & b.clip & cc.clip & kViewBits) return 0;
  const double det = ClipDeterminant(a, b, cc);
  if (!(det != 0.0)) return 0;
  const bool cw = m_.flipY ? det < 0 : det > 0;
  if ((c_.cull == cull::CCW && !cw) || (c_.cull == cull::CW && cw)) return 0;

  if (c_.fill == fill::POINT) {
    int n = 0;
    n += Point(a, out + n);
    n += Point(b, out + n);
    n += Point(cc, out + n);
    return n;
  }
  const uint32_t planes = (a.clip | b.clip | cc.clip) & kMustClip;
  const ClipVert* poly[16];
  int count = 3;
  ClipVert buf0[16], buf1[16];
  if (!planes) {
    poly[0] = &a, poly[1] = &b, poly[2] = &cc;
  } else {
    buf0[0] = a, buf0[1] = b, buf0[2] = cc;
    ClipVert* res = nullptr;
    count = ClipPolygon(buf0, buf1, 3, planes, &res);
    if (count < 3) return 0;
    for (int i = 0; i < count; ++i) poly[i] = &res[i];
  }
  if (c_.fill == fill::WIREFRAME) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += Line(*poly[i], *poly[(i + 1) % count], flat, out + n);
    return n;
  }
  SV s[16];
  for (int i = 0; i < count; ++i)
    if (!Project(*poly[i], s[i])) return 0;
  int n = 0;
  for (int i = 1; i + 1 < count; ++i)
    if (TriangleSetup(s[0], s[i], s[i + 1], flat, cw, out[n])) ++n;
  return n;
}

}  // namespace korva::dx::raster::detail
