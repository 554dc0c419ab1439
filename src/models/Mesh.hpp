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

// Internal indexed mesh. Its data lives in its slot of MDLmod::MeshTable, which it claims on
// creation and frees on destruction; the object holds only the slot number, the current face
// group, its Motion companion and a root object for colour and vector services.
// Members are in the order of the class's interface.
class Mesh : public rt::Object {
 public:
  // Claims the first free slot of 1..1000; raises 7 when every one is taken.
  Mesh();
  // Empties the lists and frees the slot; never throws.
  ~Mesh() override;

  void AddTriangle(float X1, float Y1, float z1, float x2, float Y2, float z2, float X3, float Y3, float Z3,
                   float TileW, float TileH);
  void AddWall(float X1, float z1, float x2, float z2, float Height, float ALTITUDE, float TileW, float TileH);
  void AddFloor(float X1, float z1, float x2, float z2, float ALTITUDE, float TileW, float TileH);
  void AddWall2(float X1, float z1, float x2, float z2, float height1, float height2, float Altitude1,
                float Altitude2, float TileW, float TileH);
  void EnableShadowing(rt::Boolean OnOff);
  // LightMapPrecision receives its value divided by 16; Shadow is not used.
  void GenerateLightMap(float& LightMapPrecision, const rt::Variant& Shadow, int32_t AmbientColor);
  float GetCurrentAnimationKey() const;
  void AddBox(const rt::Variant& MinX, const rt::Variant& MinY, const rt::Variant& MinZ, const rt::Variant& MaxX,
              const rt::Variant& MaxY, const rt::Variant& maxZ);
  std::string GetMeshName() const;
  rt::Ref<Motion> GetMotionObject();
  void LoadLightMaps(const std::string& filename);
  void LookAtPoint(const D3DVECTOR& Point);
  void MoveVertex(int32_t Index, const D3DVECTOR& NewPOS);
  void QuickSetMaterial(float AmbientR, float AmbientG, float AmbientB, float AmbientA, int16_t Group);
  void RenderMesh(const rt::Ref<korva_DX7>& cDX);
  void RenderMeshM(int16_t MeshIndex, const rt::Ref<korva_DX7>& cDX);
  void RotateMesh(float X, float Y, float z);
  void ComputeSphere(rt::Boolean GroupFaceToo);
  void ClearMesh();
  D3DVECTOR GetPosition() const;
  D3DVECTOR GetRotation() const;
  int32_t GetVertexCount() const;
  int16_t AddVertex(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z, const rt::Variant& color,
                    float tu, float tv, const rt::Variant& nx, const rt::Variant& ny, const rt::Variant& nz,
                    rt::Boolean UseTLVertex);
  void ScaleMesh(float X, float Y, float z);
  void SetAlphaBlending(rt::Boolean alpha, int32_t lSrcBlend, int32_t lDestBlend);
  void SetColor(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A);
  void SetFaceIndexArray(const rt::Variant& GroupNum, const rt::Array<int16_t>& FaceIndexes);
  void SetGroupPointer(int16_t Group);
  void SetMeshEnabled(rt::Boolean OnOff);
  void SetMeshName(const std::string& Name);
  void SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  void SetPrimitiveType(int32_t DPT);
  void SetRotation(float X, float Y, float z);
  void SetVertexesArray(const rt::Array<D3DVERTEX>& Vertexes);
  void SetLVertexesArray(const rt::Array<D3DLVERTEX>& LVertexes);
  void SetVertexType(int32_t VType);

  // Internal members.
  void ComputeLightMapUV(int16_t Group, int32_t W, int32_t H, float Precision);
  void LoadTexturePack(const std::string& FileName, const rt::Ref<korva_DX7>& cDX);
  int16_t GetMeshIndex() const;
  // Bit 2 blending, bit 1 Flag1, bit 8 screen strip with blending, bit 16 unlit list.
  void SetMeshFlags(uint8_t Flags);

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
