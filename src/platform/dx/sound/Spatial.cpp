#include "platform/dx/sound/Spatial.hpp"

#include <algorithm>
#include <cmath>

#include "platform/dx/sound/Mixer.hpp"

namespace korva::dx {
namespace {

struct V {
  double x, y, z;
};
V Of(const D3DVECTOR& v) { return {v.x, v.y, v.z}; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Scale(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(V a) { return std::sqrt(Dot(a, a)); }
bool Unit(V& a) {
  const double l = Len(a);
  if (!(l > 1e-12) || !std::isfinite(l)) return false;
  a = Scale(a, 1.0 / l);
  return true;
}

// The listener's right-hand axis. The top wins: the front is made orthogonal to it, which keeps
// the heading of a front that also tilts (the engine hands (cos yaw, sin yaw, sin yaw) with
// the top straight up); a useless pair falls back to the default frame.
V RightAxis(const ListenerFrame& l) {
  V f = Of(l.front), t = Of(l.top);
  if (!Unit(t)) t = {0, 1, 0};
  f = Sub(f, Scale(t, Dot(f, t)));
  if (!Unit(f)) {
    t = {0, 1, 0};
    f = Of(l.front);
    f = Sub(f, Scale(t, Dot(f, t)));
    if (!Unit(f)) f = {0, 0, 1};
  }
  return Cross(t, f);  // left-handed: x right, y up, z ahead
}

}  // namespace

float DistanceGain(float distance, float minDistance, float maxDistance, float rolloff) {
  if (!(distance > minDistance) || minDistance <= 0.0f) return 1.0f;
  const double d = std::min(distance, std::max(maxDistance, minDistance));
  return static_cast<float>(minDistance / (minDistance + rolloff * (d - minDistance)));
}

float ConeGain(double angle, int32_t insideAngle, int32_t outsideAngle, int32_t outsideVolume) {
  const double in = insideAngle * 0.5, out = std::max(outsideAngle, insideAngle) * 0.5;
  if (angle <= in) return 1.0f;
  if (angle >= out) return GainOfHundredthsDb(outsideVolume);
  const double t = (angle - in) / (out - in);
  return GainOfHundredthsDb(static_cast<int32_t>(std::lround(t * outsideVolume)));
}

StereoGain Place(const ListenerFrame& l, const Sound3DParams& s) {
  if (s.mode == DS3DMODE_DISABLE) return {};
  V rel = Of(s.position);
  V right{1, 0, 0};
  if (s.mode != DS3DMODE_HEADRELATIVE) {
    rel = Sub(rel, Of(l.position));
    right = RightAxis(l);
  }
  const double d = Len(rel);
  if (!std::isfinite(d)) return {0.0f, 0.0f};
  double gain = DistanceGain(static_cast<float>(d), s.minDistance, s.maxDistance, l.rolloff);
  double lateral = 0.0;
  if (d > 1e-9) {
    const V dir = Scale(rel, 1.0 / d);
    lateral = std::clamp(Dot(dir, right), -1.0, 1.0);
    V axis = Of(s.coneOrientation);
    if (Unit(axis) && (s.insideConeAngle < 360 || s.outsideConeAngle < 360)) {
      const double c = std::clamp(-Dot(dir, axis), -1.0, 1.0);  // axis against source-to-listener
      gain *= ConeGain(std::acos(c) * 180.0 / 3.14159265358979323846, s.insideConeAngle, s.outsideConeAngle,
                       s.coneOutsideVolume);
    }
  }
  // Equal power across the stereo field, scaled so that a source straight ahead keeps full
  // level in both channels and the near side never exceeds it.
  const double theta = (lateral + 1.0) * 0.25 * 3.14159265358979323846;
  const double sq2 = std::sqrt(2.0);
  return {static_cast<float>(gain * std::min(1.0, sq2 * std::cos(theta))),
          static_cast<float>(gain * std::min(1.0, sq2 * std::sin(theta)))};
}

}  // namespace korva::dx
