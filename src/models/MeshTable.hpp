#pragma once
#include <cstdint>
#include <string>

#include "math/GLOB.hpp"
#include "models/MeshRecord.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"

namespace korva {

/// Images of all loaded texture packs, each pack a run of consecutive elements from 1.
struct MeshTextureSet {
  /// The images and their names.
  ///@{
  rt::Array<rt::Ref<dx::DirectDrawSurface7>> Textures;
  rt::Array<std::string> TextureNames;  // same bounds as Textures
  ///@}
  int32_t TextureCount = 0;             ///< index of the last image loaded
  int16_t PackMeshCount = 0;            ///< upper slot of the pack sharing search
};

/// Light-map surfaces; slot i (1..LightMapCount) serves the groups whose LightMapSlot is i.
struct LightMapSet {
  /// The light-map surfaces, from 1.
  rt::Array<rt::Ref<dx::DirectDrawSurface7>> LightMaps;
  int16_t LightMapCount = 0;  ///< only grows
};

/// The slot of GLOB::Materials that a mesh or group names; outside 0..100 raises 9.
MaterialSlot& MeshMaterial(int32_t slot);

/// The mesh table and the texture and light-map lists the Mesh objects share.
namespace MDLmod {

inline constexpr int16_t MeshTableLast = 4096;  ///< slots 0..4096
inline constexpr int16_t MeshSlotFirst = 1;     ///< Mesh objects claim 1..1000; 0 is never claimed
/// The last slot a Mesh claims.
inline constexpr int16_t MeshSlotLast = 1000;

/// Module data, one set per host thread. MeshTable is dimensioned 0..4096 on first use in a
/// thread, so a slot outside it raises 9.
extern thread_local rt::Array<MeshRecord> MeshTable;
/// This thread's texture-pack images.
extern thread_local MeshTextureSet MeshTextureList;
/// This thread's light maps.
extern thread_local LightMapSet LightMapList;

/// Whether this thread's MeshTable has been destroyed (thread exit); the first call also sets
/// up the watch, so a Mesh calls it on creation.
bool MeshTableGone();

}  // namespace MDLmod
}  // namespace korva
