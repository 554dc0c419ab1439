#pragma once
// The geometry of a decoded .x file: meshes with their materials and the frame hierarchy that
// places them. Built from the reader's tree; every count and index is checked against what
// the object holds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/retained/XFileReader.hpp"

namespace korva::dx::xfile {

struct XMaterial {
  D3DCOLORVALUE face{1, 1, 1, 1};
  float power = 0;
  D3DCOLORVALUE specular{0, 0, 0, 1};
  D3DCOLORVALUE emissive{0, 0, 0, 1};
  std::string texture;
};

struct XMesh {
  std::vector<D3DVECTOR> positions;
  // Face f has the corners faceStart[f] .. faceStart[f + 1] - 1; faceStart has faces + 1 entries.
  std::vector<uint32_t> faceStart{0};
  std::vector<uint32_t> corners;         // position index of each corner
  std::vector<D3DVECTOR> cornerNormals;  // one per corner, or empty when the file has none
  std::vector<float> uvs;                // u, v per position, or empty
  std::vector<uint32_t> colours;         // ARGB per position, or empty
  std::vector<uint32_t> faceMaterial;    // per face, into materials
  std::vector<XMaterial> materials;      // empty: the mesh has no material list

  size_t FaceCount() const { return faceStart.size() - 1; }
};

struct XFrame {
  std::string name;
  D3DMATRIX transform = Identity();
  std::vector<XMesh> meshes;
  std::vector<XFrame> frames;
};

// The decoded file: D3DRMERR_FILENOTFOUND when it cannot be read, D3DRMERR_BADFILE when damaged.
Document LoadFile(const std::string& filename, Kind firstMustBe = Kind::Unknown);
// The file's first top-level data object, its header object aside: the kept node (-1 when
// skipped) and its kind (Unknown when the file holds none).
int32_t FirstObject(const Document& doc, Kind& kind);

// The mesh object `node` of the document. Raises D3DRMERR_BADFILE when it does not hold up.
XMesh MeshOf(const Document& doc, int32_t node);
// The frame object `node` with everything below it.
XFrame FrameOf(const Document& doc, int32_t node);

}  // namespace korva::dx::xfile
