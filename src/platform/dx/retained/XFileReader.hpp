#pragma once
// The .x file reader of the retained mode: the three encodings (text, binary with 32- or 64-bit
// floats, MSZIP-compressed text or binary) decoded into one tree of the data objects the mesh
// builder and the frame use. Every count, size and index comes from the file and is checked
// before use: damaged bytes raise D3DRMERR_BADFILE, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva::dx::xfile {

// The templates the retained mode reads; every other object is skipped with its children.
enum class Kind : uint8_t {
  Unknown,
  Header,
  Frame,
  FrameTransformMatrix,
  Mesh,
  MeshNormals,
  MeshTextureCoords,
  MeshVertexColors,
  MeshMaterialList,
  Material,
  TextureFilename,
};

// One data object of a kept template: its members flattened in file order (numbers apart from
// strings, which only TextureFilename carries) and its child objects, references resolved.
struct Node {
  Kind kind = Kind::Unknown;
  std::string name;
  std::vector<double> nums;
  std::vector<std::string> strings;
  std::vector<int32_t> children;  // indices into Document::nodes
};

struct Document {
  std::vector<Node> nodes;
  // Top-level data objects in file order: a kept node's index, or -1 for a skipped one.
  std::vector<int32_t> top;
  std::vector<Kind> topKinds;
};

// Decodes a whole file image. Raises D3DRMERR_BADFILE for anything that is not a readable .x.
// With firstMustBe, a file whose first data object (its header aside) is of another kind
// raises D3DRMERR_NOTFOUND as soon as that object's name is read.
Document Parse(std::span<const uint8_t> bytes, Kind firstMustBe = Kind::Unknown);

// The body of a compressed file inflated, with the header turned into its plain form; a plain
// file comes back unchanged. Raises D3DRMERR_BADFILE.
std::vector<uint8_t> Decompress(std::span<const uint8_t> bytes);

}  // namespace korva::dx::xfile
