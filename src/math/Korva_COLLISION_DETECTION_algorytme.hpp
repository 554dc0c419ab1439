#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva {

/// Collision detection kinds published for hosts; no member takes or returns them.
enum Korva_COLLISION_DETECTION_algorytme : int32_t {
  Korva_BOX_bounding = 257,
  Korva_SPHERE_bounding = 258,
  Korva_POLYGONE_tree = 259,
};

}  // namespace korva
#pragma GCC visibility pop
