/*
 * Gives bounds-checked read access to finished groups; the queries below go through At, which
 * turns a bad group number into an error.
 */
#include "platform/dx/retained/Direct3DRMMesh.hpp"

#include <algorithm>

#include "platform/dx/retained/RMErrors.hpp"

namespace korva::dx {

const Direct3DRMMesh::Group& Direct3DRMMesh::At(int32_t id) const {
  // The sign is tested first, as -1 cast to size_t would become a huge number.
  if (id < 0 || static_cast<size_t>(id) >= groups_.size()) rt::RaisePlatform(D3DRMERR_BADVALUE);
  return groups_[static_cast<size_t>(id)];
}

void Direct3DRMMesh::GetGroupSizes(int32_t id, int32_t& vertexCount, int32_t& faceCount, int32_t& vertsPerFace,
                                   int32_t& dataSize) const {
  const Group& g = At(id);
  vertexCount = static_cast<int32_t>(g.vertices.size());
  faceCount = g.faceCount;
  vertsPerFace = 0;
  dataSize = static_cast<int32_t>(g.data.size());
}

void Direct3DRMMesh::GetGroupData(int32_t id, rt::Array<int32_t>& data) const {
  const Group& g = At(id);
  // An empty group returns before the check, so the caller may pass an undimensioned list.
  if (g.data.empty()) return;
  // A triangle and a quad need (1 + 3) + (1 + 4) = 9 entries.
  if (!data.IsDimensioned() || static_cast<size_t>(data.Count()) < g.data.size()) rt::RaisePlatform(D3DRMERR_BADVALUE);
  std::copy(g.data.begin(), g.data.end(), data.data());
}

void Direct3DRMMesh::GetVertex(int32_t id, int32_t index, D3DRMVERTEX& v) const {
  const Group& g = At(id);
  if (index < 0 || static_cast<size_t>(index) >= g.vertices.size()) rt::RaisePlatform(D3DRMERR_BADVALUE);
  v = g.vertices[static_cast<size_t>(index)];
}

}  // namespace korva::dx
