/*
 * Builds meshes and frames from the node tree of a parsed .x file. Members walks a node's flat
 * number list, so the readers must take values in exactly the order the template lays them out.
 * MeshOf first fills positions and faces, then applies the child nodes, whose readers check their
 * data against that geometry. FrameOf descends through child frames and calls MeshOf for each mesh
 * it meets, so a mesh referenced twice is built twice.
 */
#include "platform/dx/retained/XScene.hpp"

#include <cmath>
#include <limits>

#include "platform/dx/retained/RMErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx::xfile {

namespace {

[[noreturn]] void Bad() { rt::RaisePlatform(D3DRMERR_BADFILE); }

// Reads an object's members in template order; running short or a value of the wrong kind
// is damage.
class Members {
 public:
  explicit Members(const Node& n) : v_(n.nums) {}

  // A count of items of `width` numbers each that must still follow.
  uint32_t Count(size_t width) {
    const double d = Take();
    // Written so that NaN fails too, and placed before the cast because converting an out-of-range
    // double is undefined.
    if (!(d >= 0 && d <= double(std::numeric_limits<uint32_t>::max()))) Bad();
    const auto n = static_cast<uint32_t>(d);
    if (n != d) Bad();
    // With width 3 and 14 numbers left, 14 / 3 = 4, so a count of 5 is refused before the caller
    // allocates anything for it.
    if (width && n > (v_.size() - i_) / width) Bad();
    return n;
  }
  // With a limit of 0 no value passes, so an index into an empty list is always damage.
  uint32_t Index(uint32_t limit) {
    const double d = Take();
    if (!(d >= 0 && d < double(limit))) Bad();
    const auto i = static_cast<uint32_t>(d);
    if (i != d) Bad();
    return i;
  }
  float Float() {
    const double d = Take();
    // Refuses NaN, infinities and doubles too large for a float, so the narrowing stays defined.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) Bad();
    return static_cast<float>(d);
  }
  D3DVECTOR Vector() {
    D3DVECTOR r;
    r.x = Float();
    r.y = Float();
    r.z = Float();
    return r;
  }

 private:
  double Take() {
    if (i_ >= v_.size()) Bad();
    return v_[i_++];
  }
  const std::vector<double>& v_;
  size_t i_ = 0;
};

const Node& At(const Document& doc, int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= doc.nodes.size()) Bad();
  return doc.nodes[static_cast<size_t>(i)];
}

XMaterial MaterialOf(const Document& doc, const Node& n) {
  Members m(n);
  XMaterial r;
  // Braced initialisers evaluate left to right, which these reads rely on; the arguments of an
  // ordinary function call have no such order.
  r.face = {m.Float(), m.Float(), m.Float(), m.Float()};
  r.power = m.Float();
  r.specular = {m.Float(), m.Float(), m.Float(), 1.0f};
  r.emissive = {m.Float(), m.Float(), m.Float(), 1.0f};
  for (int32_t c : n.children) {
    const Node& t = At(doc, c);
    if (t.kind == Kind::TextureFilename && !t.strings.empty()) r.texture = t.strings.front();
  }
  return r;
}

// Face-corner lists of MeshNormals must match the mesh's faces one for one.
void ReadNormals(const Node& n, XMesh& mesh) {
  Members m(n);
  const uint32_t count = m.Count(3);
  std::vector<D3DVECTOR> normals(count);
  for (auto& v : normals) v = m.Vector();
  const uint32_t faces = m.Count(1);
  if (faces != mesh.FaceCount()) Bad();
  mesh.cornerNormals.resize(mesh.corners.size());
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t corners = m.Count(1);
    if (corners != mesh.faceStart[f + 1] - mesh.faceStart[f]) Bad();
    // The index is resolved to a value here, so each corner holds its own normal. With faceStart
    // {0, 3, 7}, face 1 must list 4 corners and fills entries 3 to 6.
    for (uint32_t k = 0; k < corners; ++k) mesh.cornerNormals[mesh.faceStart[f] + k] = normals[m.Index(count)];
  }
}

void ReadTextureCoords(const Node& n, XMesh& mesh) {
  Members m(n);
  const uint32_t count = m.Count(2);
  // Fewer coordinates than positions is damage; extra ones are left unread.
  if (count < mesh.positions.size()) Bad();
  mesh.uvs.resize(mesh.positions.size() * 2);
  for (float& f : mesh.uvs) f = m.Float();
}

void ReadVertexColours(const Node& n, XMesh& mesh) {
  Members m(n);
  const uint32_t count = m.Count(5);
  // Vertices the list leaves out stay opaque white, and one listed twice keeps the last colour.
  mesh.colours.assign(mesh.positions.size(), 0xFFFFFFFFu);
  const DirectX7 root;
  const auto vertices = static_cast<uint32_t>(mesh.positions.size());
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = m.Index(vertices);
    const float r = m.Float(), g = m.Float(), b = m.Float(), a = m.Float();
    mesh.colours[v] = static_cast<uint32_t>(root.CreateColorRGBA(r, g, b, a));
  }
}

// Faces past the end of the index list take its last material, as exporters write one index
// for a mesh of one material.
void ReadMaterialList(const Document& doc, const Node& n, XMesh& mesh) {
  Members m(n);
  // Width 0, because the materials are child objects, not numbers; their count is checked against
  // found instead.
  const uint32_t materials = m.Count(0);
  const uint32_t indices = m.Count(1);
  std::vector<int32_t> found;
  for (int32_t c : n.children)
    if (At(doc, c).kind == Kind::Material) found.push_back(c);
  if (found.size() < materials) Bad();
  if (materials == 0) return;
  mesh.materials.clear();
  for (uint32_t i = 0; i < materials; ++i) mesh.materials.push_back(MaterialOf(doc, At(doc, found[i])));
  const size_t faces = mesh.FaceCount();
  uint32_t last = 0;
  for (uint32_t i = 0; i < indices; ++i) {
    const uint32_t k = m.Index(materials);
    if (i < faces) mesh.faceMaterial[i] = k;
    last = k;
  }
  for (size_t f = indices; f < faces; ++f) mesh.faceMaterial[f] = last;
}

void ReadTransform(const Node& n, D3DMATRIX& out) {
  Members m(n);
  // Row by row: number 14 goes to at(3, 2).
  for (int i = 0; i < 16; ++i) out.at(i / 4, i % 4) = m.Float();
}

// Frames may reference frames; a chain that comes back to itself is damage, and so is a
// hierarchy that instances more geometry than any model holds.
class FrameBuilder {
 public:
  explicit FrameBuilder(const Document& doc) : doc_(doc), onPath_(doc.nodes.size(), false) {}

  // onPath_ marks only the frames from the root down to here and is cleared on the way out, so two
  // parents may share a frame while a loop is caught. At runs first, since it proves index valid
  // for onPath_.
  XFrame Build(int32_t index) {
    const Node& n = At(doc_, index);
    if (onPath_[static_cast<size_t>(index)]) Bad();
    onPath_[static_cast<size_t>(index)] = true;
    XFrame f;
    f.name = n.name;
    for (int32_t c : n.children) {
      const Node& child = At(doc_, c);
      if (child.kind == Kind::FrameTransformMatrix)
        ReadTransform(child, f.transform);
      else if (child.kind == Kind::Mesh)
        AddMesh(f, c);
      else if (child.kind == Kind::Frame)
        f.frames.push_back(Build(c));
    }
    onPath_[static_cast<size_t>(index)] = false;
    return f;
  }

 private:
  static constexpr size_t kMaxInstanced = size_t(1) << 24;

  void AddMesh(XFrame& f, int32_t index) {
    f.meshes.push_back(MeshOf(doc_, index));
    // Summed over the whole build, because shared frames are expanded at each reference: in a
    // chain where each frame names the next one twice, the geometry doubles per level.
    instanced_ += f.meshes.back().corners.size() + f.meshes.back().positions.size();
    if (instanced_ > kMaxInstanced) Bad();
  }

  const Document& doc_;
  std::vector<bool> onPath_;
  size_t instanced_ = 0;
};

}  // namespace

XMesh MeshOf(const Document& doc, int32_t node) {
  const Node& n = At(doc, node);
  if (n.kind != Kind::Mesh) Bad();
  Members m(n);
  XMesh mesh;
  const uint32_t vertices = m.Count(3);
  mesh.positions.resize(vertices);
  for (auto& p : mesh.positions) p = m.Vector();
  const uint32_t faces = m.Count(1);
  mesh.faceStart.reserve(size_t(faces) + 1);
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t corners = m.Count(1);
    for (uint32_t k = 0; k < corners; ++k) mesh.corners.push_back(m.Index(vertices));
    // Faces of 3 and 4 corners give {0, 3, 7}, counting the 0 the vector starts with.
    mesh.faceStart.push_back(static_cast<uint32_t>(mesh.corners.size()));
  }
  mesh.faceMaterial.assign(faces, 0);
  // Children come last: their readers rely on positions, faceStart and faceMaterial having their
  // final sizes.
  for (int32_t c : n.children) {
    const Node& child = At(doc, c);
    switch (child.kind) {
      case Kind::MeshNormals:
        ReadNormals(child, mesh);
        break;
      case Kind::MeshTextureCoords:
        ReadTextureCoords(child, mesh);
        break;
      case Kind::MeshVertexColors:
        ReadVertexColours(child, mesh);
        break;
      case Kind::MeshMaterialList:
        ReadMaterialList(doc, child, mesh);
        break;
      default:
        break;
    }
  }
  return mesh;
}

XFrame FrameOf(const Document& doc, int32_t node) {
  if (At(doc, node).kind != Kind::Frame) Bad();
  return FrameBuilder(doc).Build(node);
}

}  // namespace korva::dx::xfile

#include "platform/runtime/BinaryFile.hpp"

namespace korva::dx::xfile {

Document LoadFile(const std::string& filename, Kind firstMustBe) {
  std::vector<uint8_t> bytes;
  try {
    bytes = rt::ReadWholeFile(rt::NormalizePath(filename), size_t(1) << 28);
  } catch (const rt::Error&) {
    rt::RaisePlatform(D3DRMERR_FILENOTFOUND);
  }
  // Outside the try, so a damaged file keeps its own error code instead of turning into
  // D3DRMERR_FILENOTFOUND.
  return Parse(bytes, firstMustBe);
}

// Stops at the first entry that is not a Header, even a skipped one. Such an entry and a document
// without objects both give -1 and Unknown, so callers cannot tell them apart.
int32_t FirstObject(const Document& doc, Kind& kind) {
  for (size_t i = 0; i < doc.top.size(); ++i) {
    if (doc.topKinds[i] == Kind::Header) continue;
    kind = doc.topKinds[i];
    return doc.top[i];
  }
  kind = Kind::Unknown;
  return -1;
}

}  // namespace korva::dx::xfile
