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

/// Everything read from an MDL file plus the animation and placement state.
struct MDL_ModelData {
  /// The file the latest load read (set before reading, so also after a failed read).
  std::string Path;
  /// The tables as read from the file.
  ///@{
  rt::Array<MDL_Bone> Bones;  // 0 .. numbones, last spare
  rt::Array<MDL_HitBox> HitBoxes;
  rt::Array<MDL_BodyPart> BodyParts;
  rt::Array<MDL_SeqDesc> Sequences;  // 0 .. numseq - 1
  rt::Array<MDL_SeqGroup> SeqGroups;
  ///@}
  /// The texture records as read.
  rt::Array<MDL_Texture> TextureRecords;
  /// The texture slot each texture record was painted into.
  rt::Array<int16_t> TextureSlot;    // 0 .. numtextures, last spare
  /// Each texture's size.
  rt::Array<D3DVECTOR> TextureSize;  // width, height, 0 as stored in the file
  /// The bone controllers as read.
  rt::Array<MDL_BoneController> Controllers;
  /// The value set for each controller (MDL_AssignController).
  rt::Array<float> ControllerValues;
  /// The per-controller adjustment the latest pose applied.
  rt::Array<float> Adjustments;
  /// Playback speed (SetSpeed); 1 plays the sequence at its own rate.
  float Speed = 0;
  /// The current frame of the current sequence.
  float Frame = 0;
  /// Tick of the previous draw.
  float LastTick = 0;
  /// The sequence SetAnimation chose.
  int16_t CurrentSequence = 0;
  /// The animation offsets of the current sequence, one per bone.
  rt::Array<MDL_AnimOffsets> AnimRecords;
  /// Where the current sequence's animation data starts in its group image.
  int32_t AnimDataOffset = 0;
  /// The sequence group of the current sequence.
  int16_t CurrentSeqGroup = 0;
  /// The bytes of the model file (0) and of each sequence group file.
  rt::Array<std::vector<uint8_t>> GroupImages;  // 0: the model file; g: group file g
  /// Name, placement and blending of the model.
  MeshState State;
  /// The header as read.
  MDL_Header Header;
  /// Set by Load_MDL, whether or not the file was read.
  rt::Boolean ModelLoaded = rt::False;
};

/// The animated model object: one MDL studio model (skeletal animation) or one MD2 model (vertex
/// frames) read by Load_MDL and drawn by Render on the engine's device. The file's magic chooses
/// the format; every count, offset and index read from a file is checked, and a failing check
/// skips the step.
class cKorva_MDLfile : public rt::Object {
 public:
  /// Texture slots 1 .. 1024 of one object.
  static constexpr int32_t kTextureSlots = 1024;  // usable slots 1 .. 1024
  /// Actor records 0 .. 4096 of one object.
  static constexpr int32_t kActorSlots = 4096;    // slots 0 .. 4096
  /// Size of an MD2 frame as the fixed frame buffer holds it.
  static constexpr int32_t kMD2FrameBuffer = 8236;
  /// Vertices of an MD2 frame the fixed frame buffer holds.
  static constexpr int32_t kMD2MaxVertices = 2049;

  /// Takes the first free actor slot and makes its actor mesh.
  cKorva_MDLfile();
  /// Frees the actor slot; never throws.
  ~cKorva_MDLfile() override;

  // ======================================================================================
  // Default interface, in slot order
  // ======================================================================================
  /// Euler angles in radians (x, y, z) to a quaternion.
  void AngleQuaternion(const D3DVECTOR& angles, Quaternion& quaternion);
  /// Q = spherical interpolation from q1 (S = 0) to q2 (S = 1); returns Empty.
  rt::Variant QuaternionSlerp(const Quaternion& q1, const Quaternion& q2, float S, Quaternion& Q);
  /// Writes the upper-left 3 x 3 block only.
  void QuaternionMatrix(const Quaternion& quaternion, D3DMATRIX& Matrix);
  /// Loads the MD2 model's texture (256 x 256) and uses it from the next draw on.
  /// Always False.
  rt::Boolean Load_MD2mainTexture(const std::string& TextureFileName);
  /// Whether an MDL model also draws its flattened shadow.
  void EnableShadowing(rt::Boolean OnOff);
  /// The frame count of MDL sequence Index (Long); raises 13 for a non-numeric Index and 9 for
  /// an Index outside the sequences.
  rt::Variant GetSequenceNumframes(const rt::Variant& Index);
  /// The labels of the MDL sequences, 0 .. count - 1.
  /// Index is not read; the labels keep their NUL padding.
  rt::Array<std::string> GetSequenceNameArray(const rt::Variant& Index);
  /// Reads an MDL or MD2 file (the magic decides) and keeps cDX7 as the engine to draw with.
  /// LoadTextures is not read: MDL textures always load, an MD2 texture comes from
  /// Load_MD2mainTexture. Reports nothing.
  void Load_MDL(const std::string& filename, const rt::Ref<korva_DX7>& cDX7, rt::Boolean LoadTextures = rt::True);
  /// Advances the animation by the time since the previous draw (at most 100 ms) and draws the
  /// model under its position, rotation and scale. Raises 91 when the engine has no device,
  /// 9 when no model was read.
  /// USE_inFileTexture: for an MD2 model without a loaded texture, draw untextured.
  void Render(rt::Boolean USE_inFileTexture = rt::True);
  /// Sets every mouth controller (channel above 3) to PercentVal % of its range; MD2 models ignore it.
  void MDL_MouthControllerAssign(float PercentVal);
  /// The model's position; a non-numeric argument raises 13.
  void SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// The number of bone controllers of the MDL model (0 before a load).
  int16_t MDL_GetNumPartController();
  /// Sets bone controller Index's value; an Index past the controllers is ignored.
  void MDL_AssignController(int16_t Index, float VALUE);
  /// The model's rotation (radians); a non-numeric argument raises 13.
  void SetRotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// The model's scale; a non-numeric argument raises 13.
  void SetScale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Playback speed: 1 plays at the model's own rate (MD2: ten frames a second).
  void SetSpeed(float Speed);
  /// MDL: starts sequence AnimationIndex at frame 1. MD2: plays animation AnimationIndex
  /// (-1 every frame); an index outside the animations raises 9.
  void SetAnimation(int16_t AnimationIndex);
  /// Starts the first sequence or animation whose name contains AnimationName (ignoring case);
  /// no match changes nothing.
  void SetAnimationName(const std::string& AnimationName);
  /// 1 when every component differs by less than D, else 0.
  int16_t VCompare3(const D3DVECTOR& V1, const D3DVECTOR& V2, float D);

  // ======================================================================================
  // The object's state, read by hosts that inspect a model and by the tests
  // ======================================================================================
  /// Everything read from the MDL file plus the animation and placement state.
  ///@{
  MDL_ModelData& Model() { return Model_; }
  const MDL_ModelData& Model() const { return Model_; }
  ///@}
  /// 1 for an MDL model, 2 for an MD2 model, 0 before a load.
  int16_t FileKind() const { return FileKind_; }
  /// The object's actor slot.
  int16_t ActorSlot() const { return ActorSlot_; }
  /// Actor slot s (0 .. 4096) of the object's own table; outside raises 9.
  MeshRecord& Actor(int32_t slot);
  /// The mesh the actor draws through.
  rt::Ref<Mesh> ActorMesh() const { return ActorMesh_; }
  /// The surface of texture slot slot (0 .. 1024); outside raises 9.
  rt::Ref<dx::DirectDrawSurface7> TextureSurface(int32_t slot) const;  // slots 0 .. 1024
  /// The name of texture slot slot (0 .. 1024); outside raises 9.
  const std::string& TextureName(int32_t slot) const;
  /// The texture Load_MD2mainTexture loaded.
  rt::Ref<dx::DirectDrawSurface7> MD2Texture() const { return MD2Texture_; }
  /// Whether Load_MD2mainTexture was called.
  rt::Boolean MD2TextureLoaded() const { return MD2TextureLoaded_; }
  /// The engine the model draws with.
  rt::Ref<korva_DX7> KVX() const { return KVX_; }

  // MD2 model fields.
  /// The MD2 header as read.
  const MD2_Header& MD2Header() const { return MD2Header_; }
  /// The texture coordinates as stored, and as fractions of the skin.
  ///@{
  const rt::Array<MD2_TexCoord>& MD2TexCoords() const { return MD2TexCoords_; }
  const rt::Array<TexCoordUV>& MD2UV() const { return MD2UV_; }
  ///@}
  /// The triangles as stored.
  const rt::Array<MD2_Triangle>& MD2Triangles() const { return MD2Triangles_; }
  /// The decoded frames.
  const rt::Array<MD2_Frame>& MD2Frames() const { return MD2Frames_; }
  /// Vertex and texture coordinate index of each triangle corner.
  ///@{
  const rt::Array<int16_t>& MD2VertexIndex() const { return MD2VertexIndex_; }
  const rt::Array<int16_t>& MD2TexCoordIndex() const { return MD2TexCoordIndex_; }
  ///@}
  /// The animations (runs of frames sharing a name), with a spare last entry.
  const rt::Array<MD2_Anim>& MD2Anims() const { return MD2Anims_; }
  /// The current frame (fractional).
  ///@{
  float MD2Frame() const { return MD2Frame_; }
  void MD2Frame(float v) { MD2Frame_ = v; }
  ///@}
  /// First and last frame of the animation being played.
  ///@{
  float MD2StartFrame() const { return MD2StartFrame_; }
  float MD2EndFrame() const { return MD2EndFrame_; }
  ///@}
  /// Tick of the previous MD2 draw (the load's tick before the first one).
  int32_t MD2LastTick() const { return MD2LastTick_; }
  /// The lit vertices of the latest draw of a mesh (MDL) or of the model (MD2).
  const rt::Array<D3DLVERTEX>& LastLitVertices() const { return scratchLit_; }

  // ======================================================================================
  /// \cond internal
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

  /// \endcond
  /// The rotation factor of MRotateXYZ and of the rotation controllers: never set, so 0.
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
