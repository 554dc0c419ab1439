#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;
using dx::D3DTLVERTEX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

/// One bone of an MDL actor record: its rest pose as stored in the file and the matrix of the
/// current pose (row vectors, translation in the fourth row).
struct MDL_BoneInstance {
  D3DVECTOR RestPosition;  ///< value 0 to 2 of the bone
  D3DVECTOR RestAngles;    ///< value 3 to 5 of the bone
  int16_t Parent = 0;      ///< -1 for a root
  std::string Name;        ///< the 32-character field as stored, fill included
  /// The bone's matrix in the current pose.
  D3DMATRIX Matrix;
};

/// Naming, placement, bounds, blending and texture state of a mesh record.
struct MeshState {
  /// The mesh's name.
  std::string Name;
  int16_t VertexType = 0;  ///< 1 lit (LVerts), 2 unlit (Verts), 3 screen (TLVerts)
  int32_t Color = 0;       ///< packed ARGB
  /// Bounding sphere of the lit vertices (ComputeSphere).
  ///@{
  D3DVECTOR SphereCentre;
  float Radius = 0;
  ///@}
  /// Whether the mesh's bounds, and each group's sphere, have been computed.
  ///@{
  rt::Boolean BoundsValid = rt::False;
  rt::Boolean GroupBoundsValid = rt::False;
  ///@}
  int16_t MaterialIndex = 0;  ///< slot of GLOB::Materials for a mesh without groups
  /// Bounding box of the lit vertices.
  ///@{
  D3DVECTOR BoxMin;
  D3DVECTOR BoxMax;
  ///@}
  /// The world matrix of the latest draw.
  D3DMATRIX World;
  /// The mesh's position.
  D3DVECTOR Position;
  D3DVECTOR Rotation;  ///< degrees about x, y and z
  /// The mesh's scale.
  D3DVECTOR Scale;
  /// Alpha blending on or off, with its source and destination blend.
  ///@{
  rt::Boolean AlphaBlend = rt::False;
  int32_t SrcBlend = 0;
  int32_t DestBlend = 0;
  ///@}
  int32_t PrimitiveType = 0;  ///< 4 triangle list, 5 triangle strip
  rt::Boolean Flag1 = rt::False;  ///< scale on every draw
  rt::Boolean Dirty = rt::False;  ///< placement changed since the last draw
  /// Whether the mesh draws its shadow.
  rt::Boolean Shadowing = rt::False;
  /// Whether a texture pack is loaded for the mesh.
  rt::Boolean HasTexturePack = rt::False;
  int32_t FirstTexture = 0;  ///< index in MeshTextureList of the pack's first image
  std::string FileName;      ///< file of the loaded texture pack
  /// Index in MeshTextureList of the image being drawn.
  int32_t CurrentTexture = 0;
  int32_t TextureEnd = 0;  ///< one past the pack's last image
};

/// A face group: the value n in Indices names element n + 1 of Verts and LVerts; Indices has
/// IndexCount + 1 elements, the last a spare.
struct MeshGroup {
  /// The group's indices and their count.
  ///@{
  rt::Array<int16_t> Indices;
  int32_t IndexCount = 0;
  ///@}
  int16_t LightMapSlot = 0;  ///< slot of LightMapList; 0 = none
  /// Slot of GLOB::Materials the group draws with.
  int16_t MaterialIndex = 0;
  /// The group's bounding sphere.
  ///@{
  D3DVECTOR Centre;
  float Radius = 0;
  ///@}
  D3DVECTOR SAxis;  ///< light-map projection axes and offsets
  /// The light map's t axis.
  D3DVECTOR TAxis;
  /// Offsets of the light map's s and t coordinates.
  ///@{
  float SOffset = 0;
  float TOffset = 0;
  ///@}
  /// Whether GenerateLightMap computes the group's light-map coordinates (along SAxis and TAxis).
  rt::Boolean ProjectUV = rt::False;
};

/// One indexed mesh. The vertex lists keep element 0 as a spare and hold their vertices from
/// element 1, so an upper bound is a vertex count; groups likewise count from 1.
struct MeshRecord {
  /// The unlit, lit and screen vertex lists (from element 1).
  ///@{
  rt::Array<D3DVERTEX> Verts;
  rt::Array<D3DLVERTEX> LVerts;
  rt::Array<D3DTLVERTEX> TLVerts;
  ///@}
  /// The face groups (from 1) and their count.
  ///@{
  rt::Array<MeshGroup> Groups;
  int16_t GroupCount = 0;
  ///@}
  rt::Array<MDL_BoneInstance> Bones;  ///< MDL actor records only
  /// The number of bones.
  int16_t BoneCount = 0;
  /// The mesh's animation key.
  float AnimationKey = 0;
  rt::Boolean InUse = rt::False;  ///< the mesh is enabled (drawn)
  /// Whether the mesh is drawn (set on creation; a draw also needs InUse).
  rt::Boolean Visible = rt::False;
  /// Naming, placement, bounds, blending and texture state.
  MeshState State;
  /// The slot belongs to a live Mesh. Kept apart from InUse, so that disabling a mesh does
  /// not hand its slot to the next one.
  rt::Boolean Claimed = rt::False;
};

}  // namespace korva
