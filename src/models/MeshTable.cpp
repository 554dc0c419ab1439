#include "models/MeshTable.hpp"

#include "platform/runtime/Error.hpp"

namespace korva {

MaterialSlot& MeshMaterial(int32_t slot) {
  if (slot < 0 || slot >= static_cast<int32_t>(GLOB::Materials.size())) rt::Raise(rt::errSubscript);
  return GLOB::Materials[static_cast<size_t>(slot)];
}

namespace MDLmod {

namespace {
// Set when the thread's table is destroyed; a plain flag, so it stays readable afterwards.
thread_local bool tableGone = false;
struct TableGuard {
  ~TableGuard() { tableGone = true; }
};
}  // namespace

thread_local rt::Array<MeshRecord> MeshTable(0, MeshTableLast);
thread_local MeshTextureSet MeshTextureList;
thread_local LightMapSet LightMapList;

bool MeshTableGone() {
  if (tableGone) return true;
  (void)MeshTable.IsDimensioned();
  // Constructed after the table, so destroyed (and the flag set) before it.
  thread_local TableGuard guard;
  (void)guard;
  return false;
}

}  // namespace MDLmod
}  // namespace korva
