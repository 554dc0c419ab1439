#pragma once
// The animated model object: one MDL studio model (skeletal animation) or one MD2 model (vertex
// frames) read from a file and drawn through the engine's device. The file's magic chooses the
// format. Bytes from files never steer a read or a write outside the tables they were read into:
// every count, offset and index is checked before use, and a failing check skips the step.
#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "models/MDLmod.hpp"
#include "models/Mesh.hpp"
#include "models/MeshRecord.hpp"
#include "models/Quaternion.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

using dx::D3DLVERTEX;
using dx::D3DMATRIX;

// Everything read from an MDL file plus the animation and placement state.
struct MDL_ModelData {
  std::string Path;
  rt::Array<MDL_Bone> Bones;  // 0 .. numbones, last spare
  rt::Array<MDL_HitBox> HitBoxes;
  rt::Array<MDL_BodyPart> BodyParts;
  rt::Array<MDL_SeqDesc> Sequences;  // 0 .. numseq - 1
  rt::Array<MDL_SeqGroup> SeqGroups;
  rt::Array<MDL_Texture> TextureRecords;
  rt::Array<int16_t> TextureSlot;    // 0 .. numtextures, last spare
  rt::Array<D3DVECTOR> TextureSize;  // width, height, 0 as stored in the file
  rt::Array<MDL_BoneController> Controllers;
  rt::Array<float> ControllerValues;
  rt::Array<float> Adjustments;
  float Speed = 0;
  float Frame = 0;
  float LastTick = 0;
  int16_t CurrentSequence = 0;
  rt::Array<MDL_AnimOffsets> AnimRecords;
  int32_t AnimDataOffset = 0;
  int16_t CurrentSeqGroup = 0;
  rt::Array<std::vector<uint8_t>> GroupImages;  // 0: the model file; g: group file g
  MeshState State;
  MDL_Header Header;
  rt::Boolean ModelLoaded = rt::False;
};

class cKorva_MDLfile : public rt::Object {
 public:
  static constexpr int32_t kTextureSlots = 1024;  // usable slots 1 .. 1024
  static constexpr int32_t kActorSlots = 4096;    // slots 0 .. 4096
  static constexpr int32_t kMD2FrameBuffer = 8236;
  static constexpr int32_t kMD2MaxVertices = 2049;

  cKorva_MDLfile();
  ~cKorva_MDLfile() override;

  // ======================================================================================
  // Default interface, in slot order
  // ======================================================================================
  // Euler angles in radians (x, y, z) to a quaternion.
  void AngleQuaternion(const D3DVECTOR& angles, Quaternion& quaternion);
  // Q = spherical interpolation from q1 (S = 0) to q2 (S = 1); returns Empty.
  rt::Variant QuaternionSlerp(const Quaternion& q1, const Quaternion& q2, float S, Quaternion& Q);
  // Writes the upper-left 3 x 3 block only.
  void QuaternionMatrix(const Quaternion& quaternion, D3DMATRIX& Matrix);
  // Always False.
  rt::Boolean Load_MD2mainTexture(const std::string& TextureFileName);
  void EnableShadowing(rt::Boolean OnOff);
  rt::Variant GetSequenceNumframes(const rt::Variant& Index);
  // Index is not read; the labels keep their NUL padding.
  rt::Array<std::string> GetSequenceNameArray(const rt::Variant& Index);
  // LoadTextures is not read: MDL textures always load, an MD2 texture comes from
  // Load_MD2mainTexture. Reports nothing.
  void Load_MDL(const std::string& filename, const rt::Ref<korva_DX7>& cDX7, rt::Boolean LoadTextures = rt::True);
  void Render(rt::Boolean USE_inFileTexture = rt::True);
  void MDL_MouthControllerAssign(float PercentVal);
  void SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  int16_t MDL_GetNumPartController();
  void MDL_AssignController(int16_t Index, float VALUE);
  void SetRotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  void SetScale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  void SetSpeed(float Speed);
  void SetAnimation(int16_t AnimationIndex);
  void SetAnimationName(const std::string& AnimationName);
  // 1 when every component differs by less than D, else 0.
  int16_t VCompare3(const D3DVECTOR& V1, const D3DVECTOR& V2, float D);

  // ======================================================================================
  // The object's state, read by hosts that inspect a model and by the tests
  // ======================================================================================
  MDL_ModelData& Model() { return Model_; }
  const MDL_ModelData& Model() const { return Model_; }
  int16_t FileKind() const { return FileKind_; }
  int16_t ActorSlot() const { return ActorSlot_; }
  // Actor slot s (0 .. 4096) of the object's own table; outside raises 9.
  MeshRecord& Actor(int32_t slot);
  rt::Ref<Mesh> ActorMesh() const { return ActorMesh_; }
  rt::Ref<dx::DirectDrawSurface7> TextureSurface(int32_t slot) const;  // slots 0 .. 1024
  const std::string& TextureName(int32_t slot) const;
  rt::Ref<dx::DirectDrawSurface7> MD2Texture() const { return MD2Texture_; }
  rt::Boolean MD2TextureLoaded() const { return MD2TextureLoaded_; }
  rt::Ref<korva_DX7> KVX() const { return KVX_; }

  // MD2 model fields.
  const MD2_Header& MD2Header() const { return MD2Header_; }
  const rt::Array<MD2_TexCoord>& MD2TexCoords() const { return MD2TexCoords_; }
  const rt::Array<TexCoordUV>& MD2UV() const { return MD2UV_; }
  const rt::Array<MD2_Triangle>& MD2Triangles() const { return MD2Triangles_; }
  const rt::Array<MD2_Frame>& MD2Frames() const { return MD2Frames_; }
  const rt::Array<int16_t>& MD2VertexIndex() const { return MD2VertexIndex_; }
  const rt::Array<int16_t>& MD2TexCoordIndex() const { return MD2TexCoordIndex_; }
  const rt::Array<MD2_Anim>& MD2Anims() const { return MD2Anims_; }
  float MD2Frame() const { return MD2Frame_; }
  void MD2Frame(float v) { MD2Frame_ = v; }
  float MD2StartFrame() const { return MD2StartFrame_; }
  float MD2EndFrame() const { return MD2EndFrame_; }
  // Tick of the previous MD2 draw (the load's tick before the first one).
  int32_t MD2LastTick() const { return MD2LastTick_; }
  // The lit vertices of the latest draw of a mesh (MDL) or of the model (MD2).
  const rt::Array<D3DLVERTEX>& LastLitVertices() const { return scratchLit_; }

  // ======================================================================================
  // The class's own procedures (not part of the default interface)
  // ======================================================================================
  // Object: loading and lookups
  void SetMD2AnimRange(int16_t index);
  void SetModelLoaded(rt::Boolean flag);
  void InitSkeletonIfLoaded();
  D3DVECTOR MakeVector(const rt::Variant& a, const rt::Variant& b, const rt::Variant& c);
  float GetCurrentFrame() const;
  int16_t FindBodyPartIndex(const rt::Variant& name) const;
  int16_t FindModelIndex(int16_t bodyPart, const rt::Variant& name) const;
  void SetBodyPartModel(int16_t bodyPart, int16_t model);
  MDL_ModelSummary BuildNameLists() const;

  // Readers
  void Read_MDLfile(const std::string& filename);
  void Read_MD2file(const std::string& filename);
  void Load_MDLtextures(const FileView& file, const MDL_Header& header);
  void Load_ExternalTextureFile();
  static void RoundTextureSize(int32_t& width, int32_t& height);
  static dx::RECT MakeRect(const rt::Variant& left, const rt::Variant& top, const rt::Variant& right,
                           const rt::Variant& bottom);
  // Companion files: "<stem>t.mdl" and "<stem>NN.mdl"; empty when the path has no stem.
  static std::string TextureFileName(const std::string& path);
  static std::string GroupFileName(const std::string& path, int32_t group);

  // Skeletal animation
  void AdvanceSequenceFrame(float elapsed);
  void SelectSequenceAnim(const rt::Variant& index);
  void ControllerAdjust();
  void BonePositionAt(int32_t frame, float t, D3DVECTOR& pos, int32_t bone);
  void BoneRotationAt(int32_t frame, float t, Quaternion& q, int32_t bone);
  void BuildBoneMatrices(int16_t slot, float frame);
  void InitSkeleton(int16_t slot);

  // Drawing
  void Render_MDL(int16_t slot, MDL_ModelData& model);
  void Render_MD2(rt::Boolean USE_inFileTexture);
  static D3DVECTOR VTransformPoint(const D3DMATRIX& M, const D3DVECTOR& P);

  // Matrix and vector helpers
  static void M_Identity(D3DMATRIX& m);
  D3DMATRIX MConcat(const D3DMATRIX& A, const D3DMATRIX& B);
  static D3DMATRIX MScaleXYZ(const D3DMATRIX& M, float x, float y, float z);
  static D3DMATRIX MTranslateXYZ(const D3DMATRIX& M, float x, float y, float z);
  D3DMATRIX MRotateXYZ(const D3DMATRIX& M, float x, float y, float z);
  static void VSetComponent(const rt::Variant& index, D3DVECTOR& v, const rt::Variant& value);
  static D3DVECTOR VMul3(const D3DVECTOR& A, const D3DVECTOR& B);
  static D3DVECTOR VSub3(const D3DVECTOR& A, const D3DVECTOR& B);
  static D3DVECTOR VAdd3(const D3DVECTOR& A, const D3DVECTOR& B);
  static D3DVECTOR VScale3(const D3DVECTOR& V, float k);
  static int16_t VEqual3(const D3DVECTOR& A, const D3DVECTOR& B);
  static int16_t VEqualInt3(const D3DVECTOR& A, const D3DVECTOR& B);
  float VLength3(const D3DVECTOR& V);
  D3DVECTOR VRotateXYZ(D3DVECTOR& V, float x, float y, float z);

  // The rotation factor of MRotateXYZ and of the rotation controllers: never set, so 0.
  static constexpr float kRotationFactor = 0.0f;

 private:
  // The engine reference, created on first use when none has been handed over.
  korva_DX7& Engine();
  dx::DirectX7& Root();
  // The first free texture slot: an unnamed one, else (all 1024 named) one released at reload.
  int32_t TakeTextureSlot(const std::string& name);
  // Releases the surfaces of the model's current texture slots (the model is being replaced).
  void ReleaseModelTextures();
  // The image of the current sequence's group (raises 9 when there is none) and the frame
  // decoding reads: clamped to the current sequence's frames.
  FileView CurrentGroupImage() const;
  int32_t DecodeFrame(int32_t frame, bool& lastFrame) const;
  void ReadBodyPartModels(const FileView& file, MDL_BodyPart& part);
  void ConvertTriangleCommands(const FileView& file, const MDL_Mesh& mesh, MDL_MeshTris& out);
  void PaintTexture(dx::DirectDrawSurface7& target, const FileView& file, const MDL_Texture& tex);
  void ReadMD2Image(const std::vector<uint8_t>& bytes);
  void DecodeMD2Frames(const FileView& file);
  void BuildMD2Anims();
  float MD2FrameStep();

  std::array<rt::Ref<dx::DirectDrawSurface7>, kTextureSlots + 1> TextureSurfaces_;
  std::array<std::string, kTextureSlots + 1> TextureNames_;
  std::array<bool, kTextureSlots + 1> TextureReleased_{};
  rt::Ref<dx::DirectDrawSurface7> MD2Texture_;
  rt::Boolean MD2TextureLoaded_ = rt::False;
  rt::Ref<korva_DX7> KVX_;
  MDL_ModelData Model_;

  MD2_Header MD2Header_;
  rt::Array<MD2_TexCoord> MD2TexCoords_;
  rt::Array<TexCoordUV> MD2UV_;
  rt::Array<MD2_Triangle> MD2Triangles_;
  rt::Array<MD2_Frame> MD2Frames_;
  rt::Array<int16_t> MD2VertexIndex_;
  rt::Array<int16_t> MD2TexCoordIndex_;
  float MD2Frame_ = 0;
  float MD2EndFrame_ = 0;
  float MD2StartFrame_ = 0;
  rt::Array<MD2_Anim> MD2Anims_;
  int32_t MD2LastTick_ = 0;

  int16_t FileKind_ = 0;
  int16_t ActorSlot_ = 0;
  rt::Ref<Mesh> ActorMesh_;
  // The actor table of 4097 slots, each record made when first reached (only ActorSlot is used).
  std::map<int32_t, std::unique_ptr<MeshRecord>> Actors_;
  std::map<int32_t, rt::Ref<Mesh>> ActorMeshes_;

  // Scratch of one draw, kept to spare allocations from frame to frame.
  std::vector<D3DVECTOR> scratchPositions_;
  rt::Array<D3DLVERTEX> scratchLit_;
};

}  // namespace korva
#pragma GCC visibility pop
