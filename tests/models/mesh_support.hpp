#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.hpp"
#include "models/Mesh.hpp"
#include "models/MeshTable.hpp"
#include "platform/runtime/Error.hpp"

namespace korva {

// The private parts of Mesh and Motion that tests look at.
struct MeshTestAccess {
  static int16_t CurrentGroup(const Mesh& m) { return m.CurrentGroup_; }
  static win::RECT MakeRect(Mesh& m, const rt::Variant& l, const rt::Variant& t, const rt::Variant& r,
                            const rt::Variant& b) {
    return m.MakeRect(l, t, r, b);
  }
  static rt::Variant SplitLeadingNumber(Mesh& m, const rt::Variant& text, rt::Variant& rest) {
    return m.SplitLeadingNumber(text, rest);
  }
  static win::COLORREF LightMapTexel(const Mesh& m, const D3DVECTOR& t, float r, float g, float b) {
    return m.LightMapTexel(t, r, g, b);
  }
  static rt::Boolean Enabled(const Motion& mo) { return mo.Enabled_; }
  static float Gravity(const Motion& mo) { return mo.Gravity_; }
  static dx::D3DVECTOR Velocity(const Motion& mo) { return mo.Velocity_; }
};

namespace meshtest {

using enginetest::ErrorOf;

// Writes bytes to a file of the test's temporary folder and returns its path.
inline std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  // One folder per process, removed at exit: ctest runs the suite's tests side by side.
  static const struct Folder {
    std::string path;
    Folder() : path(::testing::TempDir() + "/korva_mesh_" + std::to_string(getpid())) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  const std::string path = folder.path + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// Little-endian byte builder for fixtures.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& Text(const char* s) {
    while (*s) b.push_back(static_cast<uint8_t>(*s++));
    return *this;
  }
  Bytes& I16(int16_t v) { return Raw(&v, 2); }
  Bytes& I32(int32_t v) { return Raw(&v, 4); }
  Bytes& U8(uint8_t v) { return Raw(&v, 1); }
  Bytes& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& Raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
};

inline MeshRecord& RecordOf(const Mesh& m) { return MDLmod::MeshTable(m.GetMeshIndex()); }

}  // namespace meshtest
}  // namespace korva
