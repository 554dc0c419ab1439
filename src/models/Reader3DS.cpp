/*
 * Builds a model from a 3DS file held in memory. Read walks the chunks, and Read_Chunk checks each
 * header, then steps into it, walks its children or passes its payload to a handler through a
 * bounded Cursor. The handlers share m_: the current material, the mesh read last, one face list
 * and the temporary groups. Order in the file therefore matters: materials come before the groups
 * that name them, points before faces, and faces before groups. ReadNamedObject ends by moving the
 * groups into the mesh. Bad input raises, leaving what was read so far in m_.
 */
#include "models/Reader3DS.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {

using dx::D3DVECTOR;

constexpr int32_t kErrStack = 28;
constexpr int32_t kErrFileFormat = 321;

// Chunk ids of the published format that the reader uses.
enum : uint16_t {
  kColourBytes = 0x0011,
  kPercentInt = 0x0030,
  kPercentFloat = 0x0031,
  kMasterScale = 0x0100,
  kBackgroundBitmap = 0x1100,
  kSolidBackground = 0x1200,
  kDefaultView = 0x3000,
  kMeshData = 0x3D3D,
  kNamedObject = 0x4000,
  kTriangleMesh = 0x4100,
  kPointArray = 0x4110,
  kFaceArray = 0x4120,
  kMaterialGroup = 0x4130,
  kMain = 0x4D4D,
  kMaterialName = 0xA000,
  kAmbient = 0xA010,
  kDiffuse = 0xA020,
  kSpecular = 0xA030,
  kShininess = 0xA040,
  kTransparency = 0xA050,
  kSelfIllum = 0xA080,
  kTwoSided = 0xA081,
  kShading = 0xA100,
  kTextureMap = 0xA200,
  kSpecularMap = 0xA204,
  kOpacityMap = 0xA210,
  kReflectionMap = 0xA220,
  kBumpMap = 0xA230,
  kMapFileName = 0xA300,
  kMaterialEntry = 0xAFFF,
};

// These match Direct3D 7's own cull and shade mode numbers.
constexpr int32_t kCullNone = 1, kCullCCW = 3;
constexpr int32_t kShadeFlat = 1, kShadeGouraud = 2;

// Containers whose children are walked right after their header.
bool WalksChildren(uint16_t id) {
  // The range leaves out 0xA000, whose payload is a string, and 0xA080, which Read_Chunk handles
  // itself. Chunks with data ahead of their children, such as kNamedObject, are also absent from
  // the list below, because their handlers must read that data first.
  if (id >= 0xA001 && id <= 0xA07F) return true;  // material properties
  switch (id) {
    case kSolidBackground:
    case kDefaultView:
    case kTriangleMesh:
    case kTextureMap:
    case kSpecularMap:
    case kOpacityMap:
    case kReflectionMap:
    case kBumpMap:
      return true;
    default:
      return false;
  }
}

// Only the header of these is consumed; their children follow as siblings.
bool IsFlat(uint16_t id) { return id == kMain || id == kMeshData || id == kMaterialEntry; }

// Keeps the 16-bit counters from wrapping: 32767 + 1 raises instead of becoming negative.
int16_t CheckedInt16(int32_t v) {
  if (v < INT16_MIN || v > INT16_MAX) rt::Raise(rt::errOverflow);
  return static_cast<int16_t>(v);
}

// The root object's vector arithmetic, in line: each component computed in double and rounded
// once to float; a result beyond the float range raises 6.
float Round(double v) {
  if (!rt::FitsSingle(v)) rt::Raise(rt::errOverflow);
  return static_cast<float>(v);
}
bool Fits(double v) { return std::fabs(v) <= double(FLT_MAX); }  // false for NaN

// Unit length, a zero vector staying zero. Finite components never overflow here.
void Normalize(D3DVECTOR& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double l = std::sqrt(x * x + y * y + z * z);
  const double inv = l == 0.0 ? 0.0 : 1.0 / l;
  v = {static_cast<float>(x * inv), static_cast<float>(y * inv), static_cast<float>(z * inv)};
}
// Adds to a vertex's normal. Sums of unit vectors: finite, and far inside the float range.
void AddTo(dx::D3DVERTEX& sum, const D3DVECTOR& v) {
  sum.nx = static_cast<float>(double(sum.nx) + v.x);
  sum.ny = static_cast<float>(double(sum.ny) + v.y);
  sum.nz = static_cast<float>(double(sum.nz) + v.z);
}

// Sizes a list for a count read from the file; a negative count is no list (9).
template <class T>
void SizeFor(std::vector<T>& list, int32_t count) {
  if (count < 0) rt::Raise(rt::errSubscript);
  list.assign(static_cast<size_t>(count), T{});
}

}  // namespace

// ------------------------------------------------------------------ cursor

struct Reader3DS::Cursor {
  // Borrowed bytes, not owned; pos and end are offsets from this pointer.
  const uint8_t* data;
  int64_t pos;
  int64_t end;

  const uint8_t* Take(int64_t n) {
    // Comparing the space left with n avoids a sum that could overflow. On failure pos has not
    // moved.
    if (n < 0 || end - pos < n) rt::Raise(rt::errPastEnd);
    const uint8_t* p = data + pos;
    pos += n;
    return p;
  }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    // Bytes are joined lowest first, so the result depends on neither the host's byte order nor
    // alignment.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  float F32() {
    const uint8_t* p = Take(4);
    uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};

// ------------------------------------------------------------------ walk

void Reader3DS::Read(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = static_cast<int64_t>(size);
  // A stand-alone parent spanning the whole file lets top-level chunks pass the same parent check
  // as nested ones.
  const ChunkHeader file{0, 0, size_};
  int64_t pos = 0;
  while (pos < size_) Read_Chunk(pos, file, 0);
}

void Reader3DS::WalkChildren(int64_t from, const ChunkHeader& chunk, int depth) {
  // Nested chunks recurse through Read_Chunk, so the depth set by the file is capped here.
  if (depth >= kMaxDepth) rt::Raise(kErrStack, "Out of stack space");
  int64_t p = from;
  while (p < chunk.end) Read_Chunk(p, chunk, depth + 1);
}

// On return pos is at the next sibling or, for a flat chunk, at its first child.
void Reader3DS::Read_Chunk(int64_t& pos, const ChunkHeader& parent, int depth) {
  if (size_ - pos < 6) rt::Raise(rt::errPastEnd);
  const uint8_t* h = data_ + pos;
  const auto id = static_cast<uint16_t>(h[0] | (h[1] << 8));
  // The length is joined unsigned and then made signed, so one above 2147483647 turns negative and
  // fails the minimum check below.
  const auto length =
      static_cast<int32_t>(uint32_t(h[2]) | (uint32_t(h[3]) << 8) | (uint32_t(h[4]) << 16) | (uint32_t(h[5]) << 24));
  // Each chunk advances the walk by at least its header and stays inside the file and its parent.
  if (length < 6) rt::Raise(kErrFileFormat, "Invalid file format (chunk shorter than its header)");
  if (size_ - pos < length) rt::Raise(rt::errPastEnd);
  // This also catches stray bytes at the end of a parent: with 3 bytes left, even the smallest
  // length of 6 is too long.
  if (parent.end - pos < length) rt::Raise(kErrFileFormat, "Invalid file format (chunk runs past its parent)");

  const ChunkHeader chunk{static_cast<int16_t>(id), pos, pos + length};
  // The cursor covers only this chunk's payload, so a handler cannot read into the next chunk.
  Cursor c{data_, pos + 6, chunk.end};
  if (IsFlat(id)) {
    // The children are then read by the caller's loop, with the caller's parent and depth.
    pos += 6;
    return;
  }
  if (WalksChildren(id)) {
    WalkChildren(pos + 6, chunk, depth);
  } else {
    // ChunkHeader holds the id signed, so ids from 0x8000 up are negative there. The cast restores
    // them for comparison with the constants.
    const auto parentId = static_cast<uint16_t>(parent.id);
    switch (id) {
      case kMasterScale:
        // Affects only point arrays read after this chunk.
        m_.Scale = c.F32();
        break;
      case kColourBytes:
        ReadColour(c, static_cast<int16_t>(parentId));
        break;
      case kPercentInt:
      case kPercentFloat:
        ReadPercentage(c, static_cast<int16_t>(parentId), id == kPercentFloat);
        break;
      case kMaterialName:
      case kMapFileName:
      case kBackgroundBitmap:
        NewMaterialSlot(c);
        break;
      case kTwoSided:
        m_.CullMode[CurrentMaterial()] = kCullNone;
        break;
      case kShading:
        m_.ShadeMode[CurrentMaterial()] = c.I16() == 0 ? kShadeFlat : kShadeGouraud;
        break;
      case kSelfIllum: {
        auto& mat = m_.Materials[CurrentMaterial()];
        // Copies the diffuse colour as it stands now; a diffuse chunk read later does not change
        // the emissive one.
        mat.emissive = mat.diffuse;
        break;
      }
      case kNamedObject:
        ReadNamedObject(c, chunk, depth);
        break;
      case kPointArray:
        ReadPointArray(c);
        break;
      case kFaceArray:
        ReadFaceArray(c, chunk, depth);
        break;
      case kMaterialGroup:
        ReadMaterialGroup(c);
        break;
      default:
        // Versions, float colours, views, texture coordinates, mapping data and every chunk
        // the model does not use: skipped by their length.
        break;
    }
  }
  // Set from the header, not from the cursor, so payload that a handler left unread is passed
  // over.
  pos = chunk.end;
}

// The terminating zero must lie inside the chunk. The cursor moves past the whole string even when
// the returned name is cut to kMaxNameLength, so data after a long name is still found.
std::string Reader3DS::Read_CString(Cursor& c) {
  const uint8_t* start = c.data + c.pos;
  const auto avail = static_cast<size_t>(c.end - c.pos);
  const void* zero = std::memchr(start, 0, avail);
  if (!zero) rt::Raise(rt::errPastEnd);
  const auto n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
  c.pos += static_cast<int64_t>(n) + 1;
  return std::string(reinterpret_cast<const char*>(start), n < kMaxNameLength ? n : kMaxNameLength);
}

// ------------------------------------------------------------------ materials

int Reader3DS::CurrentMaterial() const {
  // A count of 0 is valid: entry 0 takes colours and settings that come before the first name.
  if (m_.MaterialCount < 0 || m_.MaterialCount > Model3DS::kMaxMaterials) rt::Raise(rt::errSubscript);
  return m_.MaterialCount;
}

// Material names, map file names and the background bitmap all open the next entry of one table,
// numbered from 1. Later colour and setting chunks go to that entry.
void Reader3DS::NewMaterialSlot(Cursor& c) {
  std::string name = Read_CString(c);
  m_.MaterialCount = CheckedInt16(int32_t{m_.MaterialCount} + 1);
  const int n = m_.MaterialCount;
  if (n > Model3DS::kMaxMaterials) rt::Raise(rt::errSubscript);
  m_.MaterialName[n] = std::move(name);
  // Defaults that a following kTwoSided or kShading chunk replaces.
  m_.CullMode[n] = kCullCCW;
  m_.ShadeMode[n] = kShadeFlat;
}

void Reader3DS::ReadColour(Cursor& c, int16_t parent) {
  const uint8_t* rgb = c.Take(3);
  const dx::D3DCOLORVALUE colour{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
  auto& mat = m_.Materials[CurrentMaterial()];
  switch (static_cast<uint16_t>(parent)) {
    case kAmbient:
      // The combined bytes are zero only for pure black, which is replaced by white as the ambient
      // colour.
      mat.ambient = (rgb[0] | rgb[1] | rgb[2]) == 0 ? dx::D3DCOLORVALUE{1, 1, 1, 1} : colour;
      break;
    case kDiffuse:
      mat.diffuse = colour;
      break;
    case kSpecular:
      mat.specular = colour;
      break;
    default:
      break;
  }
}

void Reader3DS::ReadPercentage(Cursor& c, int16_t parent, bool isFloat) {
  // Only the form the chunk holds is read, since reading both would run past its payload.
  const int16_t p = isFloat ? 0 : c.I16();
  const float f = isFloat ? c.F32() : 0.0f;
  auto& mat = m_.Materials[CurrentMaterial()];
  switch (static_cast<uint16_t>(parent)) {
    case kShininess:
      // Shininess is scaled by ten: 25 gives a power of 250. In the integer form 3277 gives 32770,
      // which no longer fits 16 bits and raises.
      mat.power = isFloat ? rt::StoreSingle(double(f) * 10.0) : float(CheckedInt16(int32_t{p} * 10));
      break;
    case kTransparency: {
      // Both forms are percentages: 25 leaves three quarters of the colour.
      const double left = isFloat ? 100.0 - double(f) : double(CheckedInt16(100 - int32_t{p}));
      const float alpha = rt::StoreSingle(left / 100.0);
      mat.ambient.a = alpha;
      mat.diffuse.a = alpha;
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------------ meshes

Object3DS& Reader3DS::CurrentMesh() {
  // ObjectCount counts from 1 and the list from 0. Before the first point array k is -1, so faces
  // without points raise.
  const int k = m_.ObjectCount - 1;
  if (k < 0 || k >= Model3DS::kMaxObjects) rt::Raise(rt::errSubscript);
  return m_.Objects[static_cast<size_t>(k)];
}

void Reader3DS::ReadPointArray(Cursor& c) {
  // Each point array starts a new mesh. The count goes up first because CurrentMesh works from it.
  m_.ObjectCount = CheckedInt16(int32_t{m_.ObjectCount} + 1);
  Object3DS& mesh = CurrentMesh();
  const int16_t count = c.I16();
  if (count < 0) rt::Raise(rt::errSubscript);
  // Taking the bytes, three floats per point, before sizing the list proves that the chunk really
  // holds the count it claims.
  const uint8_t* p = c.Take(int64_t{count} * 12);
  SizeFor(mesh.Vertices, count);
  mesh.VertexCount = count;
  Cursor points{p, 0, int64_t{count} * 12};
  const double scale = m_.Scale;
  for (auto& v : mesh.Vertices) {
    const double x = points.F32(), y = points.F32(), z = points.F32();
    // The file's z is the vertical axis.
    v = dx::D3DVERTEX{Round(x * scale), Round(z * scale), Round(y * scale), 0, 0, 0, 0, 0};
  }
}

// Replaces the shared face list, then computes normals, and only then walks the children, because
// the material groups among them copy from that list.
void Reader3DS::ReadFaceArray(Cursor& c, const ChunkHeader& chunk, int depth) {
  const int16_t count = c.I16();
  if (count < 0) rt::Raise(rt::errSubscript);
  const uint8_t* p = c.Take(int64_t{count} * 8);
  // The count always matches the list: later groups and meshes copy from it.
  SizeFor(m_.FaceIdx, 3 * int32_t{count});
  m_.FaceIdxCount = 3 * int32_t{count};
  Cursor faces{p, 0, int64_t{count} * 8};
  for (int32_t i = 0; i < m_.FaceIdxCount; i += 3) {
    uint16_t a = faces.U16(), b = faces.U16(), cc = faces.U16();
    // Flags of 7 keep the corners as read. With flags 0 all three swaps run: 0, 1, 2 becomes 1, 0,
    // 2, then 1, 2, 0, then 0, 2, 1, which reverses the winding.
    const uint16_t flags = faces.U16();
    // The order follows the edge-visibility flags.
    if ((flags & 4) == 0) std::swap(a, b);
    if ((flags & 2) == 0) std::swap(b, cc);
    if ((flags & 1) == 0) std::swap(a, cc);
    m_.FaceIdx[i] = a;
    m_.FaceIdx[i + 1] = b;
    m_.FaceIdx[i + 2] = cc;
  }
  Compute_Normals();
  WalkChildren(c.pos, chunk, depth);
}

// Adds the unit normal of each face to its three corners and then normalises the sums, so a large
// face weighs no more than a small one. Needs the current mesh's points and the face list in
// place.
void Reader3DS::Compute_Normals() {
  Object3DS& mesh = CurrentMesh();
  const auto& idx = m_.FaceIdx;
  const size_t n = mesh.Vertices.size();
  // The sums build up in the vertices' own normals. The arithmetic runs without a branch per
  // component; an overflow anywhere raises 6 once the faces are done.
  for (auto& v : mesh.Vertices) v.nx = v.ny = v.nz = 0;
  bool overflow = false;
  for (int32_t i = 0; i < m_.FaceIdxCount; i += 3) {
    if (idx[i] >= n || idx[i + 1] >= n || idx[i + 2] >= n)
      rt::Raise(rt::errSubscript, "Subscript out of range (vertex index outside its list)");
    const auto& v0 = mesh.Vertices[idx[i]];
    const auto& v1 = mesh.Vertices[idx[i + 1]];
    const auto& v2 = mesh.Vertices[idx[i + 2]];
    const double ax = double(v1.x) - v0.x, ay = double(v1.y) - v0.y, az = double(v1.z) - v0.z;
    const double bx = double(v2.x) - v1.x, by = double(v2.y) - v1.y, bz = double(v2.z) - v1.z;
    const float fax = float(ax), fay = float(ay), faz = float(az), fbx = float(bx), fby = float(by), fbz = float(bz);
    // Cross product of the edges v0 to v1 and v1 to v2. For corners (0,0,0), (1,0,0) and (1,1,0)
    // it is (0,0,1); swapping two corners flips the sign.
    const double cx = double(fay) * fbz - double(faz) * fby, cy = double(faz) * fbx - double(fax) * fbz,
                 cz = double(fax) * fby - double(fay) * fbx;
    overflow |= !Fits(ax) || !Fits(ay) || !Fits(az) || !Fits(bx) || !Fits(by) || !Fits(bz) || !Fits(cx) ||
                !Fits(cy) || !Fits(cz);
    D3DVECTOR normal{float(cx), float(cy), float(cz)};
    // A face without area gives a zero vector and so adds nothing to its corners.
    Normalize(normal);
    for (int k = 0; k < 3; ++k) AddTo(mesh.Vertices[idx[i + k]], normal);
  }
  if (overflow) rt::Raise(rt::errOverflow);
  for (auto& v : mesh.Vertices) {
    D3DVECTOR sum{v.nx, v.ny, v.nz};
    Normalize(sum);
    v.nx = sum.x;
    v.ny = sum.y;
    v.nz = sum.z;
  }
}

// Fills the next temporary group with the corners of the faces it lists, taking material, cull and
// shade values from the first material with the same name.
void Reader3DS::ReadMaterialGroup(Cursor& c) {
  const std::string name = Read_CString(c);
  const int16_t count = c.I16();
  m_.GroupCount = CheckedInt16(int32_t{m_.GroupCount} + 1);
  const int g = m_.GroupCount - 1;
  if (g >= Model3DS::kMaxGroups) rt::Raise(rt::errSubscript);
  FaceGroup3DS& group = m_.GroupsTmp[static_cast<size_t>(g)];
  // An unknown name leaves the entry's material, cull and shade values as they were.
  for (int s = 1; s <= m_.MaterialCount && s <= Model3DS::kMaxMaterials; ++s) {
    if (m_.MaterialName[s] == name) {
      group.Material = static_cast<int16_t>(s);
      group.CullMode = m_.CullMode[s];
      group.ShadeMode = m_.ShadeMode[s];
      break;
    }
  }
  if (count < 0) rt::Raise(rt::errSubscript);
  const uint8_t* p = c.Take(int64_t{count} * 2);
  SizeFor(group.Indices, 3 * int32_t{count});
  group.IndexCount = 3 * int32_t{count};
  Cursor numbers{p, 0, int64_t{count} * 2};
  for (int32_t i = 0; i < group.IndexCount; i += 3) {
    const int32_t f = numbers.I16();
    // The face's last corner must lie in the list: with 4 faces the count is 12, so face 3 ends at
    // 11 and passes, while face 4 would need 14. Numbers from 32768 up read as negative and are
    // refused too.
    if (f < 0 || 3 * f + 2 >= m_.FaceIdxCount) rt::Raise(rt::errSubscript, "Subscript out of range (face number)");
    for (int k = 0; k < 3; ++k) group.Indices[static_cast<size_t>(i + k)] = m_.FaceIdx[static_cast<size_t>(3 * f + k)];
  }
}

void Reader3DS::ReadNamedObject(Cursor& c, const ChunkHeader& chunk, int depth) {
  // The name is dropped, but reading it moves the cursor to the first child.
  Read_CString(c);
  // Groups are counted per named object, so the temporary entries are used again from the first.
  m_.GroupCount = 0;
  WalkChildren(c.pos, chunk, depth);
  // Every named object finishes the mesh read last, also a light or a camera after a mesh.
  if (m_.ObjectCount > 0) FinishMesh(CurrentMesh());
}

// Gives the mesh the groups collected for this object or, if there are none, a single group with
// the whole face list. Indices are checked before the mesh changes, so a raise leaves its earlier
// groups in place.
void Reader3DS::FinishMesh(Object3DS& mesh) {
  std::vector<FaceGroup3DS> groups;
  if (m_.GroupCount > 0) {
    // A group entry's indices are always read afresh before the entry is used again: they move.
    groups.resize(static_cast<size_t>(m_.GroupCount));
    for (size_t g = 0; g < groups.size(); ++g) {
      FaceGroup3DS& from = m_.GroupsTmp[g];
      groups[g] = FaceGroup3DS{from.Material, std::move(from.Indices), from.IndexCount, from.CullMode, from.ShadeMode};
      // A moved-from vector has no guaranteed content, so it is cleared to agree with the zero
      // count.
      from.Indices.clear();
      from.IndexCount = 0;
    }
  } else {
    FaceGroup3DS all;
    // Copied, not moved, so the shared list still matches FaceIdxCount afterwards.
    all.Indices.assign(m_.FaceIdx.begin(), m_.FaceIdx.begin() + m_.FaceIdxCount);
    all.IndexCount = m_.FaceIdxCount;
    groups.push_back(std::move(all));
  }
  // Indices of a face array read for another mesh never reach the device.
  for (const auto& g : groups)
    for (int32_t i = 0; i < g.IndexCount; ++i)
      if (g.Indices[static_cast<size_t>(i)] >= mesh.Vertices.size())
        rt::Raise(rt::errSubscript, "Subscript out of range (vertex index outside its list)");
  // Matches the size of the list, which has at least one group here.
  mesh.GroupCount = m_.GroupCount > 0 ? m_.GroupCount : int16_t{1};
  mesh.Groups = std::move(groups);
}

}  // namespace korva
