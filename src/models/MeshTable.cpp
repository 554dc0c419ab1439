#include "models/MeshTable.hpp"

namespace korva::MDLmod {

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

}  // namespace korva::MDLmod
