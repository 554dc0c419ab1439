#pragma once
// Placement of a 3D sound for the listener: distance attenuation between the minimum and the
// maximum distance with the listener's rolloff factor, the source's cone, and the left/right
// share from where the source lies in the listener's frame. Pure functions, shared by the
// mixer and its tests.
#include <cstdint>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/sound/SoundTypes.hpp"

namespace korva::dx {

struct Sound3DParams {
  D3DVECTOR position{};
  D3DVECTOR velocity{};
  D3DVECTOR coneOrientation{0, 0, 1};
  int32_t insideConeAngle = DS3D_DEFAULTCONEANGLE;   // degrees
  int32_t outsideConeAngle = DS3D_DEFAULTCONEANGLE;
  int32_t coneOutsideVolume = 0;                     // hundredths of a decibel
  float minDistance = DS3D_DEFAULTMINDISTANCE;
  float maxDistance = DS3D_DEFAULTMAXDISTANCE;
  int32_t mode = DS3DMODE_NORMAL;
};

struct ListenerFrame {
  D3DVECTOR position{};
  D3DVECTOR front{0, 0, 1};
  D3DVECTOR top{0, 1, 0};
  float rolloff = DS3D_DEFAULTROLLOFFFACTOR;
};

struct StereoGain {
  float left = 1.0f;
  float right = 1.0f;
};

// Gain from distance alone: 1 up to the minimum distance, then min / (min + rolloff * (d - min))
// with d held at the maximum distance beyond it.
float DistanceGain(float distance, float minDistance, float maxDistance, float rolloff);
// Gain from the cone: 1 inside half the inside angle, the outside volume beyond half the outside
// angle, a straight line in decibels between. `angle` is between the cone's axis and the
// direction from the source to the listener, in degrees.
float ConeGain(double angleDegrees, int32_t insideAngle, int32_t outsideAngle, int32_t outsideVolume);
// The whole placement: the two channel gains of a mono source.
StereoGain Place(const ListenerFrame& listener, const Sound3DParams& source);

}  // namespace korva::dx
