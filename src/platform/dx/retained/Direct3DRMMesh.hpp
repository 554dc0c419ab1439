#pragma once
#include <cstdint>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/retained/Direct3DRMMaterial2.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Vertex of a retained-mode mesh group.
struct D3DRMVERTEX {
  /// Position, normal, texture coordinates and colour.
  ///@{
  D3DVECTOR position;
  D3DVECTOR normal;
  float tu = 0, tv = 0;
  int32_t color = 0;
  ///@}
};
static_assert(sizeof(D3DRMVERTEX) == 36);

/// A mesh made by the mesh builder: groups of vertices with face data, one colour and one
/// material each. A group or vertex number outside the mesh raises D3DRMERR_BADVALUE.
class Direct3DRMMesh : public rt::Object {
 public:
  /// One group as the mesh builder made it.
  struct Group {
    /// The group's vertices.
    std::vector<D3DRMVERTEX> vertices;
    /// Varying form: a corner count, then that many vertex numbers, face after face.
    std::vector<int32_t> data;
    /// The number of faces, the group's colour and its material.
    ///@{
    int32_t faceCount = 0;
    int32_t color = 0;
    rt::Ref<Direct3DRMMaterial2> material;
    ///@}
  };

  /// Made by Direct3DRMMeshBuilder3::CreateMesh.
  explicit Direct3DRMMesh(std::vector<Group> groups) : groups_(std::move(groups)) {}

  /// The number of groups.
  int32_t GetGroupCount() const { return static_cast<int32_t>(groups_.size()); }
  /// vertsPerFace 0: the faces vary in size.
  void GetGroupSizes(int32_t id, int32_t& vertexCount, int32_t& faceCount, int32_t& vertsPerFace,
                     int32_t& dataSize) const;
  /// Fills data from its lower bound; a list shorter than the group's data raises
  /// D3DRMERR_BADVALUE.
  void GetGroupData(int32_t id, rt::Array<int32_t>& data) const;
  /// Group id's colour (packed ARGB) and material.
  ///@{
  int32_t GetGroupColor(int32_t id) const { return At(id).color; }
  rt::Ref<Direct3DRMMaterial2> GetGroupMaterial(int32_t id) const { return At(id).material; }
  ///@}
  /// Vertex index of group id.
  void GetVertex(int32_t id, int32_t index, D3DRMVERTEX& v) const;

 private:
  const Group& At(int32_t id) const;
  std::vector<Group> groups_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
