/*
 * Test files are composed from the inside out: little-endian scalars are joined into chunk bodies,
 * and a chunk builder then prefixes its body with an id and a length that counts the six header
 * bytes. Because that length is taken from the finished body, children have to be built before the
 * chunk that holds them. The finished bytes go straight into a model through ReadInto or onto disk
 * through WriteFile.
 */
#pragma once
// Small .3ds files built by the tests, chunk by chunk, and the helpers that read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.hpp"
#include "models/Reader3DS.hpp"
#include "platform/win/ConvertReference.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Object.hpp"

namespace tds {

namespace rt = korva::rt;
namespace dx = korva::dx;
using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) Append(out, p);
  return out;
}

// The low byte comes first whatever the host's byte order, so 0x4110 is stored as 10 41.
inline Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes I32(int32_t v) {
  // Shifting the unsigned copy keeps the bit pattern of negative values: -1 becomes FF FF FF FF.
  auto u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
inline Bytes F32(float f) {
  int32_t i;
  // The bits are copied rather than the value converted: 1.0f is 0x3F800000 and is stored as 00 00
  // 80 3F.
  std::memcpy(&i, &f, 4);
  return I32(i);
}
inline Bytes Str(const std::string& s) {
  Bytes b(s.begin(), s.end());
  // The closing zero is written for an empty string too, so a name takes at least one byte.
  b.push_back(0);
  return b;
}

// A chunk: id, length (header included, unless given), data and children.
inline Bytes Chunk(uint16_t id, const Bytes& body) { return Cat({U16(id), I32(int32_t(6 + body.size())), body}); }
// The length is written as given and the whole body still follows, so the two can disagree.
inline Bytes ChunkWithLength(uint16_t id, int32_t length, const Bytes& body) { return Cat({U16(id), I32(length), body}); }

struct P3 {
  float x, y, z;
};
struct Face {
  // The default lets a face be written with its three corners alone.
  uint16_t a, b, c, flags = 7;
};

inline Bytes PointArray(const std::vector<P3>& pts) {
  Bytes b = U16(uint16_t(pts.size()));
  for (const auto& p : pts) Append(b, Cat({F32(p.x), F32(p.y), F32(p.z)}));
  return Chunk(0x4110, b);
}
inline Bytes FaceArray(const std::vector<Face>& faces, const Bytes& children = {}) {
  Bytes b = U16(uint16_t(faces.size()));
  for (const auto& f : faces) Append(b, Cat({U16(f.a), U16(f.b), U16(f.c), U16(f.flags)}));
  // Children follow the face records but count towards this chunk's length, which is how the
  // groups of SquareMesh end up inside the face array.
  Append(b, children);
  return Chunk(0x4120, b);
}
inline Bytes MaterialGroup(const std::string& material, const std::vector<uint16_t>& faces) {
  Bytes b = Cat({Str(material), U16(uint16_t(faces.size()))});
  for (uint16_t f : faces) Append(b, U16(f));
  return Chunk(0x4130, b);
}
inline Bytes TriMesh(const Bytes& children) { return Chunk(0x4100, children); }
inline Bytes NamedObject(const std::string& name, const Bytes& children) {
  return Chunk(0x4000, Cat({Str(name), children}));
}
// A light object: a named object with no mesh in it.
inline Bytes Light(const std::string& name) {
  return NamedObject(name, Chunk(0x4600, Cat({F32(0), F32(0), F32(10)})));
}
inline Bytes ColourBytes(uint16_t property, uint8_t r, uint8_t g, uint8_t b) {
  return Chunk(property, Chunk(0x0011, {r, g, b}));
}
inline Bytes PercentInt(uint16_t property, int16_t p) { return Chunk(property, Chunk(0x0030, U16(uint16_t(p)))); }
inline Bytes PercentFloat(uint16_t property, float f) { return Chunk(property, Chunk(0x0031, F32(f))); }
inline Bytes MaterialName(const std::string& name) { return Chunk(0xA000, Str(name)); }
inline Bytes Material(const Bytes& children) { return Chunk(0xAFFF, children); }
inline Bytes MasterScale(float s) { return Chunk(0x0100, F32(s)); }
// The main chunk holding the version and the mesh data.
inline Bytes File(const Bytes& meshData) {
  // With empty mesh data the inner version chunk takes 10 bytes, the chunk around it 16, and the
  // whole file 6 + 10 + 16 = 32.
  return Chunk(0x4D4D, Cat({Chunk(0x0002, I32(3)), Chunk(0x3D3D, Cat({Chunk(0x3D3E, I32(3)), meshData}))}));
}

// A unit square in the file's x-y plane (z up in the file) as two faces.
inline Bytes SquareMesh(const std::string& name, const Bytes& groups = {}, float z = 0) {
  return NamedObject(name, TriMesh(Cat({PointArray({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}),
                                        FaceArray({{0, 1, 2, 7}, {0, 2, 3, 7}}, groups)})));
}

using korva::enginetest::ErrorOf;

// Reads bytes into a model as a load does (counts and scale reset first).
inline void ReadInto(korva::Model3DS& m, const Bytes& file) {
  m.ObjectCount = 0;
  m.MaterialCount = 0;
  m.Scale = 1;
  korva::Reader3DS(m).Read(file.data(), file.size());
}

using korva::testref::TempDir;

inline std::string WriteFile(const TempDir& dir, const std::string& name, const Bytes& data) {
  std::string p = dir.File(name);
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the caller gets the path.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return p;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A path that cannot be opened gives an empty list, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline const std::string kAssimp3DS = "/usr/share/assimp/models/3DS/";
inline const std::string kAssimpInvalid = "/usr/share/assimp/models/invalid/";

}  // namespace tds
