#pragma once
// The 3D Studio chunk walker of cKorva_3DSfile: it turns the bytes of a .3ds file into the
// model data the class draws. It walks the file in memory and never reads outside it: every
// chunk length, count, face number and vertex index is checked before use, and a damaged file
// ends the load with an error (the walk always ends). What was read before the error stays in
// the model data, as the class's callers expect of a failed load.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"

namespace korva {

// One face group: three vertex indices a face, drawn with one material, cull and shade mode.
struct FaceGroup3DS {
  int16_t Material = 0;            // material slot 0..100
  std::vector<uint16_t> Indices;   // IndexCount entries in use
  int32_t IndexCount = 0;
  int32_t CullMode = 0;            // D3DCULL: 1 none, 3 counter-clockwise
  int32_t ShadeMode = 0;           // D3DSHADEMODE: 1 flat, 2 Gouraud
};

// One mesh: unlit vertices (texture coordinates always 0, 0) and its face groups.
struct Object3DS {
  std::vector<dx::D3DVERTEX> Vertices;
  int16_t VertexCount = 0;
  int16_t GroupCount = 0;
  std::vector<FaceGroup3DS> Groups;
};

// The model data a load fills. Entries keep their earlier contents until a load overwrites
// them; only the counts and the scale are reset before a load.
struct Model3DS {
  static constexpr int kMaxObjects = 100;    // meshes 0..99
  static constexpr int kMaxMaterials = 100;  // named slots 1..100 (slot 0 is never named)
  static constexpr int kMaxGroups = 101;     // groups 0..100 of one named object

  int16_t ObjectCount = 0;
  std::array<Object3DS, kMaxObjects> Objects;
  int16_t MaterialCount = 0;
  std::array<dx::D3DMATERIAL7, kMaxMaterials + 1> Materials{};
  std::array<std::string, kMaxMaterials + 1> MaterialName;
  std::array<int32_t, kMaxMaterials + 1> CullMode{};
  std::array<int32_t, kMaxMaterials + 1> ShadeMode{};
  std::vector<uint16_t> FaceIdx;  // the latest face array, three indices a face
  int32_t FaceIdxCount = 0;
  int16_t GroupCount = 0;
  std::array<FaceGroup3DS, kMaxGroups> GroupsTmp;
  float Scale = 0;
};

// Walks one file's bytes into a model. Errors (rt::Error): 62 when a chunk, a field or a name
// runs past the end of the file or of its chunk; 321 for a chunk length below 6 or a chunk
// that runs past its parent; 28 for chunks nested beyond any real file's depth; 9 for a 101st
// mesh, a 101st material name, a 102nd group of one object, a face array before any mesh, a
// face number or vertex index outside its list; 6 for an overflow (shininess above 3276).
class Reader3DS {
 public:
  // Names longer than this are cut; the rest of the name is still consumed.
  static constexpr size_t kMaxNameLength = 255;
  // Containers nested deeper than this end the load (real files nest about six deep).
  static constexpr int kMaxDepth = 64;

  explicit Reader3DS(Model3DS& model) : m_(model) {}

  // Walks the chunks from offset 0 with an empty parent while the position lies before the end.
  void Read(const uint8_t* data, size_t size);

 private:
  struct ChunkHeader {
    int16_t id = 0;
    int64_t begin = 0;  // offset of the header
    int64_t end = 0;    // first byte after the chunk (the file's end for the empty parent)
  };
  // Sequential reads inside one chunk: a field past the chunk's end raises 62.
  struct Cursor;

  void Read_Chunk(int64_t& pos, const ChunkHeader& parent, int depth);
  void WalkChildren(int64_t from, const ChunkHeader& chunk, int depth);
  std::string Read_CString(Cursor& c);
  void Compute_Normals();

  void NewMaterialSlot(Cursor& c);
  void ReadColour(Cursor& c, int16_t parent);
  void ReadPercentage(Cursor& c, int16_t parent, bool isFloat);
  void ReadPointArray(Cursor& c);
  void ReadFaceArray(Cursor& c, const ChunkHeader& chunk, int depth);
  void ReadMaterialGroup(Cursor& c);
  void ReadNamedObject(Cursor& c, const ChunkHeader& chunk, int depth);
  void FinishMesh(Object3DS& mesh);
  Object3DS& CurrentMesh();
  int CurrentMaterial() const;

  Model3DS& m_;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace korva
