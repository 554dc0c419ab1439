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

// One bone of an MDL actor record: its rest pose as stored in the file and the matrix of the
// current pose (row vectors, translation in the fourth row).
struct MDL_BoneInstance {
  D3DVECTOR RestPosition;  // value 0 to 2 of the bone
  D3DVECTOR RestAngles;    // value 3 to 5 of the bone
  int16_t Parent = 0;      // -1 for a root
  std::string Name;        // the 32-character field as stored, fill included
  D3DMATRIX Matrix;
};

// Naming, placement, bounds, blending and texture state of a mesh record.
struct MeshState {
  std::string Name;
  int16_t VertexType = 0;  // 1 lit (LVerts), 2 unlit (Verts), 3 screen (TLVerts)
  int32_t Color = 0;       // packed ARGB
  D3DVECTOR SphereCentre;
  float Radius = 0;
  rt::Boolean BoundsValid = rt::False;
  rt::Boolean GroupBoundsValid = rt::False;
  int16_t MaterialIndex = 0;  // slot of GLOB::Materials for a mesh without groups
  D3DVECTOR BoxMin;
  D3DVECTOR BoxMax;
  D3DMATRIX World;
  D3DVECTOR Position;
  D3DVECTOR Rotation;  // degrees about x, y and z
  D3DVECTOR Scale;
  rt::Boolean AlphaBlend = rt::False;
  int32_t SrcBlend = 0;
  int32_t DestBlend = 0;
  int32_t PrimitiveType = 0;  // 4 triangle list, 5 triangle strip
  rt::Boolean Flag1 = rt::False;  // scale on every draw
  rt::Boolean Dirty = rt::False;  // placement changed since the last draw
  rt::Boolean Shadowing = rt::False;
  rt::Boolean HasTexturePack = rt::False;
  int32_t FirstTexture = 0;  // index in MeshTextureList of the pack's first image
  std::string FileName;      // file of the loaded texture pack
  int32_t CurrentTexture = 0;
  int32_t TextureEnd = 0;  // one past the pack's last image
};

// A face group: the value n in Indices names element n + 1 of Verts and LVerts; Indices has
// IndexCount + 1 elements, the last a spare.
struct MeshGroup {
  rt::Array<int16_t> Indices;
  int32_t IndexCount = 0;
  int16_t LightMapSlot = 0;  // slot of LightMapList; 0 = none
  int16_t MaterialIndex = 0;
  D3DVECTOR Centre;
  float Radius = 0;
  D3DVECTOR SAxis;  // light-map projection axes and offsets
  D3DVECTOR TAxis;
  float SOffset = 0;
  float TOffset = 0;
  rt::Boolean ProjectUV = rt::False;
};

// One indexed mesh. The vertex lists keep element 0 as a spare and hold their vertices from
// element 1, so an upper bound is a vertex count; groups likewise count from 1.
struct MeshRecord {
  rt::Array<D3DVERTEX> Verts;
  rt::Array<D3DLVERTEX> LVerts;
  rt::Array<D3DTLVERTEX> TLVerts;
  rt::Array<MeshGroup> Groups;
  int16_t GroupCount = 0;
  rt::Array<MDL_BoneInstance> Bones;  // MDL actor records only
  int16_t BoneCount = 0;
  float AnimationKey = 0;
  rt::Boolean InUse = rt::False;  // the mesh is enabled (drawn)
  rt::Boolean Visible = rt::False;
  MeshState State;
  // The slot belongs to a live Mesh. Kept apart from InUse, so that disabling a mesh does
  // not hand its slot to the next one.
  rt::Boolean Claimed = rt::False;
};

}  // namespace korva
