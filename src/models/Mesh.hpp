#pragma once
#include <cstdint>
#include <string>

#include "models/MeshRecord.hpp"
#include "models/MeshTable.hpp"
#include "models/Motion.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/WinTypes.hpp"

namespace korva {

class korva_DX7;

/// Internal indexed mesh. Its data lives in its slot of MDLmod::MeshTable, which it claims on
// creation and frees on destruction; the object holds only the slot number, the current face
/// group, its Motion companion and a root object for colour and vector services.
/// Members are in the order of the class's interface.
class Mesh : public rt::Object {
 public:
  /// Claims the first free slot of 1..1000; raises 7 when every one is taken.
  Mesh();
  /// Empties the lists and frees the slot; never throws.
  ~Mesh() override;

  /// Adds three lit white vertices (one triangle of the list), texture coordinates tiled by TileW and TileH.
  void AddTriangle(float X1, float Y1, float z1, float x2, float Y2, float z2, float X3, float Y3, float Z3,
                   float TileW, float TileH);
  /// A vertical quad from (X1, z1) to (x2, z2), Height tall standing at ALTITUDE, as a triangle strip.
  void AddWall(float X1, float z1, float x2, float z2, float Height, float ALTITUDE, float TileW, float TileH);
  /// A horizontal quad over (X1, z1) .. (x2, z2) at ALTITUDE, as a triangle strip.
  void AddFloor(float X1, float z1, float x2, float z2, float ALTITUDE, float TileW, float TileH);
  /// A vertical quad whose two ends have their own heights and altitudes (four strip vertices).
  void AddWall2(float X1, float z1, float x2, float z2, float height1, float height2, float Altitude1,
                float Altitude2, float TileW, float TileH);
  /// Stored with the mesh's state.
  void EnableShadowing(rt::Boolean OnOff);
  /// Draws a light map for every group from the ambient colour and the enabled point lights.
  /// LightMapPrecision receives its value divided by 16; Shadow is not used.
  void GenerateLightMap(float& LightMapPrecision, const rt::Variant& Shadow, int32_t AmbientColor);
  /// The mesh's animation key.
  float GetCurrentAnimationKey() const;
  /// Adds a box of 36 unlit vertices (six faces of two triangles, outward normals) and makes the
  /// mesh an unlit triangle list; a non-numeric argument raises 13.
  void AddBox(const rt::Variant& MinX, const rt::Variant& MinY, const rt::Variant& MinZ, const rt::Variant& MaxX,
              const rt::Variant& MaxY, const rt::Variant& maxZ);
  /// The mesh's name.
  std::string GetMeshName() const;
  /// The mesh's Motion companion, made on first use.
  rt::Ref<Motion> GetMotionObject();
  /// Reads light maps ("TVLM" files) into the groups they name. Raises 53 for a missing file, 62
  /// for a file cut short, 5 for a map of no size and 9 for a group the mesh does not have.
  void LoadLightMaps(const std::string& filename);
  /// Turns the mesh about y to face Point.
  void LookAtPoint(const D3DVECTOR& Point);
  /// Moves vertex Index (its lit and unlit copies, or the screen vertex); an index past the lit
  /// list is ignored, any other outside its list raises 9.
  void MoveVertex(int32_t Index, const D3DVECTOR& NewPOS);
  /// Sets the ambient and diffuse colour of group Group's material (-1 every group; the mesh's own
  /// material when it has no groups); a group or slot outside its list raises 9.
  void QuickSetMaterial(float AmbientR, float AmbientG, float AmbientB, float AmbientA, int16_t Group);
  /// Draws the mesh through cDX's device when it is enabled; a failing draw is recorded in Err, not raised.
  void RenderMesh(const rt::Ref<korva_DX7>& cDX);
  /// Draws the mesh of table slot MeshIndex, as RenderMesh.
  void RenderMeshM(int16_t MeshIndex, const rt::Ref<korva_DX7>& cDX);
  /// Adds (X, Y, z) degrees to the rotation, kept within 0 .. 360.
  void RotateMesh(float X, float Y, float z);
  /// Bounds of the lit vertices (box and sphere), with GroupFaceToo also each group's sphere.
  void ComputeSphere(rt::Boolean GroupFaceToo);
  /// Empties the vertex lists and groups.
  void ClearMesh();
  /// The mesh's position.
  D3DVECTOR GetPosition() const;
  /// The mesh's rotation (degrees).
  D3DVECTOR GetRotation() const;
  /// The number of unlit vertices.
  int32_t GetVertexCount() const;
  /// Adds a vertex to the lit and unlit lists (the current group takes its index), or with
  /// UseTLVertex to the screen list; returns the new upper bound. Fails step by step, never raises.
  int16_t AddVertex(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z, const rt::Variant& color,
                    float tu, float tv, const rt::Variant& nx, const rt::Variant& ny, const rt::Variant& nz,
                    rt::Boolean UseTLVertex);
  /// Sets the scale.
  void ScaleMesh(float X, float Y, float z);
  /// Alpha blending on or off with its source and destination blend (0 means 2, one).
  void SetAlphaBlending(rt::Boolean alpha, int32_t lSrcBlend, int32_t lDestBlend);
  /// Colours every lit (or screen) vertex; a non-numeric channel raises 13.
  void SetColor(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A);
  /// Sets group GroupNum's indices (the group list grows to it); a non-numeric GroupNum raises 13.
  void SetFaceIndexArray(const rt::Variant& GroupNum, const rt::Array<int16_t>& FaceIndexes);
  /// Makes Group the group AddVertex adds to (the group list grows to it).
  void SetGroupPointer(int16_t Group);
  /// Whether the mesh is drawn.
  void SetMeshEnabled(rt::Boolean OnOff);
  /// Sets the mesh's name.
  void SetMeshName(const std::string& Name);
  /// Sets the position; a non-numeric argument raises 13.
  void SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// 4 triangle list, 5 triangle strip.
  void SetPrimitiveType(int32_t DPT);
  /// Sets the rotation (degrees).
  void SetRotation(float X, float Y, float z);
  /// Replaces the unlit vertex list.
  void SetVertexesArray(const rt::Array<D3DVERTEX>& Vertexes);
  /// Replaces the lit vertex list.
  void SetLVertexesArray(const rt::Array<D3DLVERTEX>& LVertexes);
  /// 1 lit, 2 unlit, 3 screen vertices.
  void SetVertexType(int32_t VType);

  /// \cond internal
  // Internal members.
  void ComputeLightMapUV(int16_t Group, int32_t W, int32_t H, float Precision);
  void LoadTexturePack(const std::string& FileName, const rt::Ref<korva_DX7>& cDX);
  int16_t GetMeshIndex() const;
  // Bit 2 blending, bit 1 Flag1, bit 8 screen strip with blending, bit 16 unlit list.
  void SetMeshFlags(uint8_t Flags);

 /// \endcond
 private:
  friend struct MeshTestAccess;

  rt::Variant SplitLeadingNumber(const rt::Variant& Text, rt::Variant& Rest);
  void AddBoxVertex(const D3DVECTOR& corner, const rt::Variant& tu, const rt::Variant& tv, const rt::Variant& nx,
                    const rt::Variant& ny, const rt::Variant& nz);
  win::RECT MakeRect(const rt::Variant& left, const rt::Variant& top, const rt::Variant& right,
                     const rt::Variant& bottom);

  // The light that falls on a light-map texel at T: ambient (0..1 channels) plus the enabled
  // point lights of GLOB::Lights, as a colour reference.
  win::COLORREF LightMapTexel(const D3DVECTOR& T, float aR, float aG, float aB) const;
  // The slot group g draws its light map into, taken or freed as generation requires.
  int16_t TakeLightMapSlot(MeshGroup& group);

  // The object's record; a slot outside the table raises 9.
  MeshRecord& Record() const;
  MeshState& State() const { return Record().State; }
  dx::DirectX7& DX() const;
  // White as the builders use it: all four channels full.
  int32_t White() const;

  int16_t MeshIndex_ = 0;
  int16_t CurrentGroup_ = 0;
  rt::Ref<Motion> MotionObject_;
  mutable rt::Ref<dx::DirectX7> OwnDX7_;
};

}  // namespace korva
