/*
 * Merges .x meshes into mesh_ and turns the result into groups of unique vertices. Load and
 * AddFrame both end in Add, which shifts each mesh's numbers so that they point into the merged
 * lists. GenerateNormals overwrites the corner normals from the face geometry, and CreateMesh
 * reads mesh_ without changing it. Normals are therefore generated after the last mesh is added
 * and before CreateMesh; a mesh added later keeps the normals it came with. Both steps match
 * positions by value through KeyIndex, whose dense numbers serve as list indexes.
 */
#include "platform/dx/retained/Direct3DRMMeshBuilder3.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/dx/DirectX7.hpp"
#include "platform/dx/retained/RMErrors.hpp"

namespace korva::dx {

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return f == 0.0f ? 0u : u;  // -0 and +0 are one position
}

// Numbers keys of N words in the order they are first seen (open addressing, linear probing).
template <size_t N>
class KeyIndex {
 public:
  using Key = std::array<uint32_t, N>;
  // Room for twice the expected keys, rounded up to a power of two because mask_ needs one: 100
  // keys ask for 201 and get 256 slots, so they fit without another Rehash.
  explicit KeyIndex(size_t expected) {
    keys_.reserve(expected);
    Rehash(std::max<size_t>(16, std::bit_ceil(expected * 2 + 1)));
  }
  // The key's number; `added` tells whether it is new.
  uint32_t Find(const Key& k, bool& added) {
    // At least half the slots stay empty, so the probe below always meets an empty one and ends.
    // Growing comes before hashing because it changes mask_ and moves the entries.
    if ((keys_.size() + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    for (size_t h = Hash(k) & mask_;; h = (h + 1) & mask_) {
      const uint32_t s = slots_[h];
      if (s == kEmpty) {
        slots_[h] = static_cast<uint32_t>(keys_.size());
        keys_.push_back(k);
        added = true;
        return slots_[h];
      }
      if (keys_[s] == k) {
        added = false;
        return s;
      }
    }
  }
  size_t Size() const { return keys_.size(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static size_t Hash(const Key& k) {
    uint64_t h = 0;
    for (uint32_t v : k) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    // The mask keeps only the low bits, so the better mixed high bits are folded into them.
    return static_cast<size_t>(h ^ (h >> 31));
  }
  void Rehash(size_t capacity) {
    slots_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
    for (size_t i = 0; i < keys_.size(); ++i) {
      // The stored keys all differ, so the first empty slot will do without a comparison. Each key
      // keeps its number i, which callers already hold.
      size_t h = Hash(keys_[i]) & mask_;
      while (slots_[h] != kEmpty) h = (h + 1) & mask_;
      slots_[h] = static_cast<uint32_t>(i);
    }
  }
  std::vector<uint32_t> slots_;
  std::vector<Key> keys_;
  size_t mask_ = 0;
};

float Finite(double v) {
  // The test is a negated <= so that a NaN, for which <= is false, raises as well as an infinity
  // or a value too large for float.
  if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) rt::RaisePlatform(D3DRMERR_BADFILE);
  return static_cast<float>(v);
}

D3DVECTOR TransformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
  return {Finite(double(p.x) * m.m11 + double(p.y) * m.m21 + double(p.z) * m.m31 + m.m41),
          Finite(double(p.x) * m.m12 + double(p.y) * m.m22 + double(p.z) * m.m32 + m.m42),
          Finite(double(p.x) * m.m13 + double(p.y) * m.m23 + double(p.z) * m.m33 + m.m43)};
}

D3DVECTOR Normalised(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  // A vector without a usable length gives the zero vector instead of a division by zero.
  if (!(l > 0) || !std::isfinite(l)) return {};
  return {static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l)};
}

// Normals go through the inverse transpose of the matrix's 3 x 3 part (its cofactors, up to
// the determinant's size, which the normalisation removes).
struct NormalTransform {
  explicit NormalTransform(const D3DMATRIX& m) {
    const double a[3][3] = {{m.m11, m.m12, m.m13}, {m.m21, m.m22, m.m23}, {m.m31, m.m32, m.m33}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Taking the next two rows and columns cyclically yields the cofactor with its sign
        // already right. A scale of 2 along x gives the diagonal 1, 2, 2, so the normal (1, 1, 0)
        // turns towards (1, 2, 0).
        const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
      }
    const double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    // The cofactors are the inverse transpose times the determinant, so a mirroring matrix would
    // turn the normals round; the sign change undoes that.
    if (det < 0)
      for (auto& row : cof)
        for (double& v : row) v = -v;
  }
  D3DVECTOR operator()(const D3DVECTOR& n) const {
    if (n.x == 0 && n.y == 0 && n.z == 0) return n;
    return Normalised(n.x * cof[0][0] + n.y * cof[1][0] + n.z * cof[2][0],
                      n.x * cof[0][1] + n.y * cof[1][1] + n.z * cof[2][1],
                      n.x * cof[0][2] + n.y * cof[1][2] + n.z * cof[2][2]);
  }
  double cof[3][3];
};

// Face normal of a clockwise face (the front of a left-handed space): the sum over its fan.
D3DVECTOR FaceNormal(const xfile::XMesh& m, size_t f) {
  const uint32_t b = m.faceStart[f], e = m.faceStart[f + 1];
  // A face of fewer than three corners has no plane and gets a zero normal, which adds nothing to
  // the sums in GenerateNormals.
  if (e - b < 3) return {};
  const D3DVECTOR& p0 = m.positions[m.corners[b]];
  double x = 0, y = 0, z = 0;
  for (uint32_t k = b + 1; k + 1 < e; ++k) {
    const D3DVECTOR& p1 = m.positions[m.corners[k]];
    const D3DVECTOR& p2 = m.positions[m.corners[k + 1]];
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    // Each cross product is as long as twice its triangle's area, so larger triangles of the fan
    // weigh more. The corners (0,0,0), (0,1,0), (1,0,0) give z = 0 * 0 - 1 * 1 = -1, a normal
    // towards negative z.
    x += ay * bz - az * by;
    y += az * bx - ax * bz;
    z += ax * by - ay * bx;
  }
  return Normalised(x, y, z);
}

double Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

const D3DMATRIX kIdentity = Identity();

// A point where more differently facing faces meet than this is smoothed as one.
constexpr size_t kMaxCreaseFaces = 512;
// Also the size of the fixed arrays in GenerateNormals, so the pairwise path must not take more
// corners than this.
constexpr size_t kFewCorners = 32;

}  // namespace

void Direct3DRMMeshBuilder3::Load(const std::string& filename, const rt::Variant&, int32_t, const rt::Ref<rt::Object>&,
                                  const rt::Variant&) {
  const xfile::Document doc = xfile::LoadFile(filename, xfile::Kind::Mesh);
  xfile::Kind kind;
  const int32_t first = xfile::FirstObject(doc, kind);
  if (kind != xfile::Kind::Mesh) rt::RaisePlatform(D3DRMERR_NOTFOUND);
  // The mesh joins what the builder already holds; the null transform leaves its positions as the
  // file gives them.
  Add(xfile::MeshOf(doc, first), nullptr);
}

void Direct3DRMMeshBuilder3::AddFrame(const rt::Ref<Direct3DRMFrame3>& frame) {
  if (!frame) rt::RaisePlatform(D3DRMERR_BADOBJECT);
  AddFrameTree(frame->Content(), Identity());
}

void Direct3DRMMeshBuilder3::AddFrameTree(const xfile::XFrame& frame, const D3DMATRIX& parent) {
  // Row vectors: the frame's own transform applies first, then its parents'.
  const D3DMATRIX world = MatrixProduct(frame.transform, parent);
  // A frame's own meshes come before those of its child frames. This order fixes the order of the
  // materials and so the group numbers in CreateMesh.
  for (const auto& m : frame.meshes) Add(m, &world);
  for (const auto& f : frame.frames) AddFrameTree(f, world);
}

void Direct3DRMMeshBuilder3::Add(xfile::XMesh m, const D3DMATRIX* transform) {
  // The fill only overwrites, so faceMaterial must already have an entry for each face.
  if (m.materials.empty()) {
    m.materials.push_back(xfile::XMaterial{});
    std::fill(m.faceMaterial.begin(), m.faceMaterial.end(), 0u);
  }
  // Corners without normals get zero vectors, which stay until GenerateNormals replaces them.
  if (m.cornerNormals.empty()) m.cornerNormals.resize(m.corners.size());
  // Comparing bytes is enough here: a matrix that differs from the identity only by a -0 merely
  // takes the longer way.
  if (transform && std::memcmp(transform, &kIdentity, sizeof kIdentity) != 0) {
    for (auto& p : m.positions) p = TransformPoint(p, *transform);
    const NormalTransform nt(*transform);
    for (auto& n : m.cornerNormals) n = nt(n);
  }
  // The bases are taken before anything is appended. With 8 positions and 24 corners already
  // merged, the new mesh's position 0 becomes 8 and a face end of 4 becomes 28.
  const auto posBase = static_cast<uint32_t>(mesh_.positions.size());
  const auto cornerBase = static_cast<uint32_t>(mesh_.corners.size());
  const auto matBase = static_cast<uint32_t>(mesh_.materials.size());
  // The limit is also the largest int32_t, so the position count and the vertex numbers derived
  // from it fit the signed types of the interface. It raises before mesh_ is touched.
  if (size_t(posBase) + m.positions.size() > UINT32_MAX / 2 || size_t(cornerBase) + m.corners.size() > UINT32_MAX / 2)
    rt::RaisePlatform(D3DRMERR_BADFILE);

  // Texture coordinates and colours exist for all positions once one mesh has them.
  if (!m.uvs.empty() || !mesh_.uvs.empty()) {
    // Fills the gap for earlier meshes without coordinates: 8 such positions get 16 zeros. The
    // list is thus either empty or holds two floats per position, as CreateMesh expects.
    mesh_.uvs.resize(size_t(posBase) * 2, 0.0f);
    if (m.uvs.empty()) m.uvs.assign(m.positions.size() * 2, 0.0f);
    mesh_.uvs.insert(mesh_.uvs.end(), m.uvs.begin(), m.uvs.end());
  }
  if (!m.colours.empty() || !mesh_.colours.empty()) {
    // Opaque white stands in for positions without a colour, the same value CreateMesh uses when
    // there are no colours at all.
    mesh_.colours.resize(posBase, 0xFFFFFFFFu);
    if (m.colours.empty()) m.colours.assign(m.positions.size(), 0xFFFFFFFFu);
    mesh_.colours.insert(mesh_.colours.end(), m.colours.begin(), m.colours.end());
  }
  mesh_.positions.insert(mesh_.positions.end(), m.positions.begin(), m.positions.end());
  for (uint32_t c : m.corners) mesh_.corners.push_back(c + posBase);
  mesh_.cornerNormals.insert(mesh_.cornerNormals.end(), m.cornerNormals.begin(), m.cornerNormals.end());
  // Starts at 1 because the end of the last merged face already serves as the start of the new
  // mesh's first one.
  for (size_t f = 1; f < m.faceStart.size(); ++f) mesh_.faceStart.push_back(m.faceStart[f] + cornerBase);
  for (uint32_t k : m.faceMaterial) mesh_.faceMaterial.push_back(k + matBase);
  mesh_.materials.insert(mesh_.materials.end(), m.materials.begin(), m.materials.end());
}

void Direct3DRMMeshBuilder3::GenerateNormals(float crease, int32_t flags) {
  const size_t faces = mesh_.FaceCount();
  // The angle is in radians: 0.785 gives a least cosine of about 0.707. Without the flag -2 lets
  // all pairs pass, since the dot product of unit vectors does not go below -1.
  const double minCos = (flags & D3DRMGENERATENORMALS_USECREASEANGLE) ? std::cos(double(crease)) : -2.0;
  std::vector<D3DVECTOR> faceN(faces);
  std::vector<uint32_t> cornerFace(mesh_.corners.size());
  for (size_t f = 0; f < faces; ++f) {
    faceN[f] = FaceNormal(mesh_, f);
    for (uint32_t c = mesh_.faceStart[f]; c < mesh_.faceStart[f + 1]; ++c) cornerFace[c] = static_cast<uint32_t>(f);
  }

  // Corners grouped by the value of their position.
  KeyIndex<3> weldIndex(mesh_.positions.size());
  std::vector<uint32_t> weldOf(mesh_.positions.size());
  for (size_t i = 0; i < mesh_.positions.size(); ++i) {
    const D3DVECTOR& p = mesh_.positions[i];
    bool added;
    weldOf[i] = weldIndex.Find({Bits(p.x), Bits(p.y), Bits(p.z)}, added);
  }
  const size_t welds = weldIndex.Size();
  std::vector<uint32_t> start(welds + 1, 0), order(mesh_.corners.size());
  // Counting sort: counts go one place up, so that the running sum turns them into starts. Two
  // points with 3 and 2 corners give 0, 3, 5, and the corners of point w lie in order from
  // start[w] up to start[w + 1].
  for (uint32_t c : mesh_.corners) ++start[weldOf[c] + 1];
  for (size_t w = 0; w < welds; ++w) start[w + 1] += start[w];
  {
    // The filling pass advances these positions, so it works on a copy and start keeps the bounds.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t c = 0; c < mesh_.corners.size(); ++c)
      order[fill[weldOf[mesh_.corners[c]]]++] = static_cast<uint32_t>(c);
  }

  // At a point of few corners every pair of corners is compared once; at a crowded point the
  // distinct face normals with their counts are compared instead.
  std::vector<std::pair<D3DVECTOR, uint32_t>> distinct;
  std::vector<uint32_t> slot;
  std::vector<D3DVECTOR> result;
  const auto minCosF = static_cast<float>(minCos);
  for (size_t w = 0; w < welds; ++w) {
    const uint32_t* cs = order.data() + start[w];
    const size_t n = start[w + 1] - start[w];
    if (n <= kFewCorners) {
      const D3DVECTOR* fn[kFewCorners];
      float acc[kFewCorners][3];
      for (size_t i = 0; i < n; ++i) {
        fn[i] = &faceN[cornerFace[cs[i]]];
        const D3DVECTOR& a = *fn[i];
        const bool self = a.x * a.x + a.y * a.y + a.z * a.z >= minCosF;
        acc[i][0] = self ? a.x : 0.0f, acc[i][1] = self ? a.y : 0.0f, acc[i][2] = self ? a.z : 0.0f;
        // Only earlier corners are visited, whose sums are already set up; adding to both sides
        // spares the second comparison of the pair.
        for (size_t j = 0; j < i; ++j) {
          const D3DVECTOR& b = *fn[j];
          if (a.x * b.x + a.y * b.y + a.z * b.z >= minCosF) {
            acc[i][0] += b.x, acc[i][1] += b.y, acc[i][2] += b.z;
            acc[j][0] += a.x, acc[j][1] += a.y, acc[j][2] += a.z;
          }
        }
      }
      for (size_t i = 0; i < n; ++i) mesh_.cornerNormals[cs[i]] = Normalised(acc[i][0], acc[i][1], acc[i][2]);
      continue;
    }
    distinct.clear();
    slot.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const D3DVECTOR& fn = faceN[cornerFace[cs[i]]];
      size_t k = 0;
      // Past the limit the search stops and each further corner gets an entry of its own. This
      // bounds the work per corner, and slot is not read on that path.
      if (distinct.size() <= kMaxCreaseFaces)
        while (k < distinct.size() && std::memcmp(&distinct[k].first, &fn, sizeof fn) != 0) ++k;
      else
        k = distinct.size();
      if (k == distinct.size()) distinct.push_back({fn, 0});
      ++distinct[k].second;
      slot[i] = static_cast<uint32_t>(k);
    }
    result.assign(distinct.size(), D3DVECTOR{});
    if (distinct.size() > kMaxCreaseFaces) {
      double x = 0, y = 0, z = 0;
      for (const auto& d : distinct) x += d.first.x, y += d.first.y, z += d.first.z;
      for (size_t i = 0; i < n; ++i) mesh_.cornerNormals[cs[i]] = Normalised(x, y, z);
      continue;
    }
    for (size_t a = 0; a < distinct.size(); ++a) {
      double x = 0, y = 0, z = 0;
      // The count weighs a normal by the corners that carry it: one shared by 40 corners adds 40
      // times, just as the pairwise path would add it corner by corner.
      for (const auto& d : distinct)
        if (Dot(distinct[a].first, d.first) >= minCos)
          x += d.first.x * static_cast<float>(d.second), y += d.first.y * static_cast<float>(d.second),
          z += d.first.z * static_cast<float>(d.second);
      result[a] = Normalised(x, y, z);
    }
    for (size_t i = 0; i < n; ++i) mesh_.cornerNormals[cs[i]] = result[slot[i]];
  }
}

rt::Ref<Direct3DRMMesh> Direct3DRMMeshBuilder3::CreateMesh() const {
  const xfile::XMesh& m = mesh_;
  std::vector<Direct3DRMMesh::Group> groups(m.materials.size());
  const DirectX7 root;
  for (size_t g = 0; g < groups.size(); ++g) {
    const xfile::XMaterial& mat = m.materials[g];
    groups[g].color = root.CreateColorRGBA(mat.face.r, mat.face.g, mat.face.b, mat.face.a);
    groups[g].material = rt::New<Direct3DRMMaterial2>(mat.specular, mat.emissive, mat.power);
  }
  // Faces bucketed by material, in file order within each.
  const size_t faces = m.FaceCount();
  std::vector<uint32_t> start(groups.size() + 1, 0), order(faces);
  // The same counting sort by material: faces with materials 1, 0, 1 give the starts 0, 1, 3 and
  // the order 1, 0, 2. A material without faces has equal bounds.
  for (uint32_t k : m.faceMaterial) ++start[k + 1];
  for (size_t g = 0; g < groups.size(); ++g) start[g + 1] += start[g];
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t f = 0; f < faces; ++f) order[fill[m.faceMaterial[f]]++] = static_cast<uint32_t>(f);
  }

  // Positions of equal value and texture coordinates share one number; the group vertices of
  // one such number are chained, so that a corner only compares normals along its chain.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> canon(m.positions.size());
  size_t kinds = 0;
  {
    KeyIndex<5> byValue(m.positions.size());
    for (size_t p = 0; p < m.positions.size(); ++p) {
      const D3DVECTOR& v = m.positions[p];
      const float tu = m.uvs.empty() ? 0.0f : m.uvs[p * 2], tv = m.uvs.empty() ? 0.0f : m.uvs[p * 2 + 1];
      bool added;
      // Colour is not part of the key, so where positions differ only in colour the vertex carries
      // the colour of the one used first in the group.
      canon[p] = byValue.Find({Bits(v.x), Bits(v.y), Bits(v.z), Bits(tu), Bits(tv)}, added);
    }
    kinds = byValue.Size();
  }
  // head holds the newest group vertex for each canonical number, and next runs parallel to
  // group.vertices and links to the one before it. Touched lists the heads that the current group
  // has set.
  std::vector<uint32_t> head(kinds, kNone), next, touched;
  auto sameNormal = [](const D3DVECTOR& a, const D3DVECTOR& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
  };
  for (size_t g = 0; g < groups.size(); ++g) {
    auto& group = groups[g];
    group.faceCount = static_cast<int32_t>(start[g + 1] - start[g]);
    size_t corners = 0;
    for (uint32_t i = start[g]; i < start[g + 1]; ++i) corners += m.faceStart[order[i] + 1] - m.faceStart[order[i]];
    group.data.reserve(corners + static_cast<size_t>(group.faceCount));
    // Only a first guess at the size: a cube with 8 positions and 24 corners reserves 8, yet grows
    // to 24 vertices when each face has its own normal.
    group.vertices.reserve(std::min(corners, m.positions.size()));
    next.clear();
    touched.clear();
    for (uint32_t i = start[g]; i < start[g + 1]; ++i) {
      const uint32_t f = order[i];
      group.data.push_back(static_cast<int32_t>(m.faceStart[f + 1] - m.faceStart[f]));
      for (uint32_t c = m.faceStart[f]; c < m.faceStart[f + 1]; ++c) {
        const uint32_t p = m.corners[c], q = canon[p];
        const D3DVECTOR& normal = m.cornerNormals[c];
        uint32_t k = head[q];
        while (k != kNone && !sameNormal(group.vertices[k].normal, normal)) k = next[k];
        // No vertex on the chain has this normal, so a new one is made and put at the chain's
        // front. At a hard cube corner the chain grows to three.
        if (k == kNone) {
          D3DRMVERTEX v;
          v.position = m.positions[p];
          v.normal = normal;
          if (!m.uvs.empty()) v.tu = m.uvs[size_t(p) * 2], v.tv = m.uvs[size_t(p) * 2 + 1];
          v.color = static_cast<int32_t>(m.colours.empty() ? 0xFFFFFFFFu : m.colours[p]);
          k = static_cast<uint32_t>(group.vertices.size());
          group.vertices.push_back(v);
          if (head[q] == kNone) touched.push_back(q);
          next.push_back(head[q]);
          head[q] = k;
        }
        group.data.push_back(static_cast<int32_t>(k));
      }
    }
    // Vertex numbers start again at 0 in each group, so a head left over would point into the
    // wrong group. Resetting only the touched ones avoids a pass over all kinds for each material.
    for (uint32_t q : touched) head[q] = kNone;
  }
  return rt::New<Direct3DRMMesh>(std::move(groups));
}

void Direct3DRMMeshBuilder3::GetBox(D3DRMBOX& box) const {
  D3DRMBOX b;
  // Starts from a real position, because zeros would stretch the box to the origin: x values of 2
  // and 5 must give 2 to 5, not 0 to 5.
  if (!mesh_.positions.empty()) b.min = b.max = mesh_.positions.front();
  for (const auto& p : mesh_.positions) {
    b.min.x = std::min(b.min.x, p.x), b.min.y = std::min(b.min.y, p.y), b.min.z = std::min(b.min.z, p.z);
    b.max.x = std::max(b.max.x, p.x), b.max.y = std::max(b.max.y, p.y), b.max.z = std::max(b.max.z, p.z);
  }
  box = b;
}

}  // namespace korva::dx
