#pragma once
// The quaternion record the animated model object works with: the platform's record, scalar part
// first, then x, y and z of the vector part. Component k of the record (0 the scalar part) is what
// the interpolation loops address.
#include "platform/dx/D3DTypes.hpp"

namespace korva {

/// The quaternion record: scalar part first, then the vector part.
using Quaternion = dx::D3DRMQUATERNION;

/// Component k of q: 0 the scalar part, 1 .. 3 x, y, z (k above 3 reads z).
inline float QuatPart(const Quaternion& q, int k) {
  switch (k) {
    case 0: return q.s;
    case 1: return q.v.x;
    case 2: return q.v.y;
    default: return q.v.z;
  }
}

/// Sets component k of q, numbered as QuatPart.
inline void SetQuatPart(Quaternion& q, int k, float value) {
  switch (k) {
    case 0: q.s = value; break;
    case 1: q.v.x = value; break;
    case 2: q.v.y = value; break;
    default: q.v.z = value; break;
  }
}

}  // namespace korva
