#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/retained/Direct3DRMFrame3.hpp"
#include "platform/dx/retained/Direct3DRMMesh.hpp"
#include "platform/dx/retained/XScene.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Load option: the file's first object.
inline constexpr int32_t D3DRMLOAD_FIRST = 0x80;
/// GenerateNormals flag: smooth only within the crease angle.
inline constexpr int32_t D3DRMGENERATENORMALS_USECREASEANGLE = 2;

/// The retained-mode mesh builder: the faces of one or more .x meshes in one space, their
/// materials in order, and the mesh made from them.
class Direct3DRMMeshBuilder3 : public rt::Object {
 public:
  /// Takes the file's first data object when it is a mesh; a file whose first object is
  /// anything else (a frame) raises D3DRMERR_NOTFOUND, so that the caller loads it through a
  /// frame. Errors of the file as Direct3DRMFrame3::Load.
  void Load(const std::string& filename, const rt::Variant& id = rt::Variant(std::string()), int32_t options = 0,
            const rt::Ref<rt::Object>& callback = nullptr, const rt::Variant& arg = rt::Variant());
  /// Adds the meshes below the frame, placed by the transforms of the frames above them.
  void AddFrame(const rt::Ref<Direct3DRMFrame3>& frame);
  /// One normal per face corner: the average of the normals of the faces that meet at the
  /// corner's position within the crease angle of the corner's own face (with the crease flag;
  /// without it, of all of them). Positions are matched by value, so split vertices smooth too.
  void GenerateNormals(float crease, int32_t flags);
  /// One group per material, in the order of the material lists (a material without faces
  /// gives an empty group); a mesh without a list adds one white material. A group's vertices
  /// are unique by position, normal and texture coordinates, in the order the faces first use
  /// them.
  rt::Ref<Direct3DRMMesh> CreateMesh() const;
  /// The box of every position (zeros when there is none).
  void GetBox(D3DRMBOX& box) const;

  /// The number of faces and of distinct positions added so far.
  ///@{
  int32_t GetFaceCount() const { return static_cast<int32_t>(mesh_.FaceCount()); }
  int32_t GetVertexCount() const { return static_cast<int32_t>(mesh_.positions.size()); }
  ///@}

 private:
  void Add(xfile::XMesh mesh, const D3DMATRIX* transform);
  void AddFrameTree(const xfile::XFrame& frame, const D3DMATRIX& parent);

  /// All meshes merged: every face has a material and every corner a normal.
  xfile::XMesh mesh_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
