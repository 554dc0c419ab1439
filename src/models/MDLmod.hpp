#pragma once
// Records of the MDL studio model and MD2 files as the animated model object keeps them, and the
// bounds-checked little-endian view the readers parse them through. Every size, count and offset
// read from a file goes through FileView, which never reads outside the bytes it was given.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Error.hpp"

namespace korva {

using dx::D3DVECTOR;

// ----------------------------------------------------------------------------------------------
// MDL studio model file records (little-endian; character fields keep their NUL padding)
// ----------------------------------------------------------------------------------------------

struct MDL_Header {
  static constexpr int32_t kSize = 244;
  std::string id;  // 4 characters
  int32_t version = 0;
  std::string name;  // 64 characters
  int32_t length = 0;
  D3DVECTOR eyeposition, min, max, bbmin, bbmax;
  int32_t flags = 0;
  int32_t numbones = 0, boneindex = 0;
  int32_t numbonecontrollers = 0, bonecontrollerindex = 0;
  int32_t numhitboxes = 0, hitboxindex = 0;
  int32_t numseq = 0, seqindex = 0;
  int32_t numseqgroups = 0, seqgroupindex = 0;
  int32_t numtextures = 0, textureindex = 0, texturedataindex = 0;
  int32_t numskinref = 0, numskinfamilies = 0, skinindex = 0;
  int32_t numbodyparts = 0, bodypartindex = 0;
  int32_t numattachments = 0, attachmentindex = 0;
  int32_t soundtable = 0, soundindex = 0, soundgroups = 0, soundgroupindex = 0;
  int32_t numtransitions = 0, transitionindex = 0;
};

struct MDL_Bone {
  static constexpr int32_t kSize = 112;
  std::string name;  // 32 characters
  int32_t parent = 0;
  int32_t flags = 0;
  std::array<int32_t, 6> controller{};
  std::array<float, 6> value{};  // position x, y, z, then angles x, y, z (radians)
  std::array<float, 6> scale{};
};

struct MDL_BoneController {
  static constexpr int32_t kSize = 24;
  int32_t bone = 0;
  int32_t type = 0;
  float start = 0;
  float end = 0;
  int32_t rest = 0;
  int32_t index = 0;  // channel; above 3 is a mouth controller
};

struct MDL_HitBox {
  static constexpr int32_t kSize = 32;
  int32_t bone = 0;
  int32_t group = 0;
  D3DVECTOR bbmin, bbmax;
};

struct MDL_SubModel {
  static constexpr int32_t kSize = 112;
  std::string name;  // 64 characters
  int32_t type = 0;
  float boundingradius = 0;
  int32_t nummesh = 0, meshindex = 0;
  int32_t numverts = 0, vertinfoindex = 0, vertindex = 0;
  int32_t numnorms = 0, norminfoindex = 0, normindex = 0;
  int32_t numgroups = 0, groupindex = 0;
};

struct MDL_Mesh {
  static constexpr int32_t kSize = 20;
  int32_t numtris = 0;
  int32_t triindex = 0;
  int32_t skinref = 0;
  int32_t numnorms = 0;
  int32_t normindex = 0;
};

// A texture coordinate pair (MDL mesh corners and MD2 texture coordinates).
struct TexCoordUV {
  float u = 0;
  float v = 0;
};

// The triangle commands of one mesh turned into a plain triangle list.
struct MDL_MeshTris {
  int16_t Texture = 0;               // the mesh's skinref
  rt::Array<int16_t> Indices;        // 0 .. 3 x numtris, three per triangle, last spare
  rt::Array<TexCoordUV> TexCoords;   // same entries as Indices
};

struct MDL_SubModelData {
  rt::Array<D3DVECTOR> Vertices;     // 0 .. numverts, last spare
  rt::Array<uint8_t> VertexBone;     // 0 .. numverts + 1, last two spare
  rt::Array<MDL_MeshTris> MeshTris;  // one per mesh
  rt::Array<MDL_Mesh> Meshes;        // as read
  int16_t MeshCount = 0;
};

struct MDL_BodyPart {
  static constexpr int32_t kSize = 76;
  std::string name;  // 64 characters
  int32_t nummodels = 0;
  int32_t base = 0;
  int32_t modelindex = 0;
  int16_t SelectedModel = 0;
  rt::Array<MDL_SubModel> Models;
  rt::Array<MDL_SubModelData> ModelData;
};

struct MDL_SeqGroup {
  static constexpr int32_t kSize = 104;
  std::string label;  // 32 characters
  std::string name;   // 64 characters
  int32_t cache = 0;
  int32_t data = 0;  // added to a sequence's animindex
};

struct MDL_SeqDesc {
  static constexpr int32_t kSize = 176;
  std::string label;  // 32 characters
  float fps = 0;
  int32_t flags = 0, activity = 0, actweight = 0;
  int32_t numevents = 0, eventindex = 0;
  int32_t numframes = 0;
  int32_t numpivots = 0, pivotindex = 0;
  int32_t motiontype = 0, motionbone = 0;
  D3DVECTOR linearmovement;
  int32_t automoveposindex = 0, automoveangleindex = 0;
  D3DVECTOR bbmin, bbmax;
  int32_t numblends = 0;
  int32_t animindex = 0;
  std::array<int32_t, 2> blendtype{};
  std::array<float, 2> blendstart{};
  std::array<float, 2> blendend{};
  int32_t blendparent = 0;
  int32_t seqgroup = 0;
  int32_t entrynode = 0, exitnode = 0, nodeflags = 0, nextseq = 0;
};

struct MDL_Texture {
  static constexpr int32_t kSize = 80;
  std::string name;  // 64 characters
  int32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t index = 0;  // offset of the pixel data; the palette follows it
};

// Byte offsets, from the start of a bone's record, of its six run-length streams (0: none).
struct MDL_AnimOffsets {
  static constexpr int32_t kSize = 12;
  std::array<uint16_t, 6> offset{};
};

// What BuildNameLists gathers about a loaded model.
struct MDL_SequenceSummary {
  int16_t FrameCount = 0;
  float FramesPerSecond = 0;
  std::string Name;
};
struct MDL_ModelEntry {
  std::string Name;
};
struct MDL_BodyPartSummary {
  int16_t ModelCount = 0;
  rt::Array<MDL_ModelEntry> Models;
  std::string Name;
};
struct MDL_ModelSummary {
  int32_t Kind = 0;  // 1 MDL, 0 otherwise
  int16_t SequenceCount = 0;
  rt::Array<MDL_SequenceSummary> Sequences;
  int16_t BodyPartCount = 0;
  rt::Array<MDL_BodyPartSummary> BodyParts;
  int16_t ControllerCount = 0;
  rt::Boolean HasMouth = rt::False;
};

// ----------------------------------------------------------------------------------------------
// MD2 file records
// ----------------------------------------------------------------------------------------------

struct MD2_Header {
  static constexpr int32_t kSize = 68;
  std::string ident;  // 4 characters
  int32_t version = 0;
  int32_t skinwidth = 0, skinheight = 0;
  int32_t framesize = 0;
  int32_t num_skins = 0, num_xyz = 0, num_st = 0, num_tris = 0, num_glcmds = 0, num_frames = 0;
  int32_t ofs_skins = 0, ofs_st = 0, ofs_tris = 0, ofs_frames = 0, ofs_glcmds = 0, ofs_end = 0;
};

struct MD2_TexCoord {
  static constexpr int32_t kSize = 4;
  int16_t s = 0;
  int16_t t = 0;
};

struct MD2_Triangle {
  static constexpr int32_t kSize = 12;
  std::array<int16_t, 3> vertex{};
  std::array<int16_t, 3> st{};
};

// A decoded frame vertex: its position and a second vector that stays zero.
struct MD2_FrameVertex {
  D3DVECTOR Position;
  D3DVECTOR Unused;
};

struct MD2_Frame {
  std::string Name;                 // up to the first NUL
  rt::Array<MD2_FrameVertex> Verts;  // 0 .. num_xyz, last spare
};

struct MD2_Anim {
  std::string Name;
  int32_t StartFrame = 0;
  int32_t EndFrame = 0;
};

// ----------------------------------------------------------------------------------------------
// Reading
// ----------------------------------------------------------------------------------------------

// A read-only little-endian view over a file image. A read that does not lie wholly inside the
// bytes raises 9 (subscript out of range), which the readers' skip mode turns into a skipped step.
class FileView {
 public:
  FileView() = default;
  FileView(const uint8_t* data, int64_t size) : p_(data), n_(size < 0 ? 0 : size) {}
  explicit FileView(const std::vector<uint8_t>& bytes) : FileView(bytes.data(), static_cast<int64_t>(bytes.size())) {}

  int64_t Size() const { return n_; }
  // Whether `count` records of `size` bytes from `offset` lie inside (64-bit arithmetic; a
  // negative offset or count never fits).
  bool Fits(int64_t offset, int64_t count, int64_t size) const {
    if (offset < 0 || count < 0 || size < 0 || offset > n_) return false;
    if (size != 0 && count > (n_ - offset) / size) return false;
    return true;
  }
  void Require(int64_t offset, int64_t count, int64_t size) const {
    if (!Fits(offset, count, size)) rt::Raise(rt::errSubscript);
  }
  const uint8_t* Bytes(int64_t at, int64_t n) const {
    Require(at, n, 1);
    return p_ + at;
  }

  uint8_t U8(int64_t at) const { return *Bytes(at, 1); }
  uint16_t U16(int64_t at) const {
    const uint8_t* b = Bytes(at, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  int16_t I16(int64_t at) const { return static_cast<int16_t>(U16(at)); }
  int32_t I32(int64_t at) const {
    const uint8_t* b = Bytes(at, 4);
    return static_cast<int32_t>(uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                                (uint32_t{b[3]} << 24));
  }
  float F32(int64_t at) const;
  D3DVECTOR Vec(int64_t at) const;
  std::string Chars(int64_t at, int32_t n) const;  // n characters, NULs kept

 private:
  const uint8_t* p_ = nullptr;
  int64_t n_ = 0;
};

MDL_Header ParseMDLHeader(const FileView& f);
MDL_Bone ParseBone(const FileView& f, int64_t at);
MDL_BoneController ParseBoneController(const FileView& f, int64_t at);
MDL_HitBox ParseHitBox(const FileView& f, int64_t at);
MDL_BodyPart ParseBodyPart(const FileView& f, int64_t at);
MDL_SubModel ParseSubModel(const FileView& f, int64_t at);
MDL_Mesh ParseMesh(const FileView& f, int64_t at);
MDL_SeqGroup ParseSeqGroup(const FileView& f, int64_t at);
MDL_SeqDesc ParseSeqDesc(const FileView& f, int64_t at);
MDL_Texture ParseTexture(const FileView& f, int64_t at);
MDL_AnimOffsets ParseAnimOffsets(const FileView& f, int64_t at);
MD2_Header ParseMD2Header(const FileView& f);
// The header at the start of a file image; bytes past a short file's end read as zeros.
MDL_Header MDLHeaderOf(const std::vector<uint8_t>& file);
MD2_Header MD2HeaderOf(const std::vector<uint8_t>& file);

// Reads `count` records of R from `offset` into entries 0 .. count - 1 of a list with `spare`
// extra zero entries; a table that does not fit the view raises 9 before anything is allocated.
template <class R, class Parse>
rt::Array<R> ReadTable(const FileView& f, int64_t offset, int32_t count, int32_t spare, Parse parse) {
  f.Require(offset, count, R::kSize);
  rt::Array<R> out;
  out.ReDim(0, count + spare - 1);
  for (int32_t i = 0; i < count; ++i) out(i) = parse(f, offset + int64_t{i} * R::kSize);
  return out;
}

// The file layer's name rule: a name that does not exist as written takes the one entry of its
// folder that matches it ignoring case (companion files ship as "manT.mdl").
std::string MatchFileCase(const std::string& path);

// Module data: the header read during the latest MDL load of this thread.
namespace MDLmod {
extern thread_local MDL_Header Header;
}  // namespace MDLmod

}  // namespace korva
