#pragma once
// Helpers of the MDL and MD2 tests: real media from their installed paths (gunzipped into a
// temporary folder when the package ships them compressed), small synthetic files written by the
// tests, and a windowed engine with the device trace for drawing checks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.hpp"
#include "models/cKorva_MDLfile.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/runtime/Environment.hpp"

namespace korva::mdltest {

using enginetest::ErrorOf;
namespace fs = std::filesystem;

inline const std::string kIrrMedia = "/usr/share/doc/libirrlicht-dev/media/";
inline const std::string kAssimpMDL = "/usr/share/assimp/models/MDL/";
inline const std::string kAssimpHL1 = "/usr/share/assimp/models/MDL/MDL (HL1)/";
inline const std::string kAssimpMD2 = "/usr/share/assimp/models/MD2/";

// A folder of this test program's own under the temporary folder.
inline std::string TempFolder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("korva_mdl_" + name);
  fs::create_directories(dir);
  return dir.string() + "/";
}

// The installed file `name` of the Irrlicht media (gunzipped into a temporary folder when only
// the .gz is installed); empty when the package is absent.
inline std::string IrrMedia(const std::string& name) {
  if (fs::exists(kIrrMedia + name)) return kIrrMedia + name;
  const std::string gz = kIrrMedia + name + ".gz";
  if (!fs::exists(gz)) return {};
  const std::string out = TempFolder("media") + name;
  if (fs::exists(out)) return out;
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) return {};
  std::vector<char> data;
  char buf[65536];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  gzclose(in);
  const std::string tmp = out + ".part";
  std::ofstream(tmp, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  fs::rename(tmp, out);
  return out;
}

#define KORVA_REQUIRE_FILE(path)                                   \
  do {                                                             \
    if ((path).empty() || !std::filesystem::exists(path))          \
      GTEST_SKIP() << "not installed: " << (path);                 \
  } while (0)

// Little-endian byte writer for synthetic files.
class Bytes {
 public:
  std::vector<uint8_t> data;

  int32_t Size() const { return static_cast<int32_t>(data.size()); }
  void Grow(int64_t n) {
    if (static_cast<int64_t>(data.size()) < n) data.resize(static_cast<size_t>(n), 0);
  }
  void U8(int64_t at, uint8_t v) {
    Grow(at + 1);
    data[static_cast<size_t>(at)] = v;
  }
  void I16(int64_t at, int32_t v) {
    U8(at, static_cast<uint8_t>(v & 0xFF));
    U8(at + 1, static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void I32(int64_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) U8(at + i, static_cast<uint8_t>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
  }
  void F32(int64_t at, float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    I32(at, b);
  }
  void Vec(int64_t at, float x, float y, float z) {
    F32(at, x);
    F32(at + 4, y);
    F32(at + 8, z);
  }
  void Chars(int64_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) U8(at + static_cast<int64_t>(i), static_cast<uint8_t>(s[i]));
  }
  void Write(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
};

// A fresh virtual machine and a model object for every test; pictures and drawing tests open a
// windowed engine with open().
class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    model = rt::New<cKorva_MDLfile>();
    dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    model = nullptr;
    if (engine && engine->D3D_DEV()) engine->FreeDX(hwnd);
    engine = nullptr;
    dx::Platform::Reset();
  }
  // A windowed engine of w x h with the trace on and empty.
  void OpenEngine(int32_t w = 160, int32_t h = 120) {
    hwnd = dx::Platform::CreateWindow(0, 0, w, h);
    engine = rt::New<korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    dx::Platform::EnableTrace(true);
    dx::Platform::ClearTrace();
  }
  // An engine that was never set up (no device).
  void BareEngine() { engine = rt::New<korva_DX7>(); }
  std::string Path(const std::string& name) const { return dir + name; }

  rt::Ref<cKorva_MDLfile> model;
  rt::Ref<korva_DX7> engine;
  win::HWND hwnd = 0;
  std::string dir;
};

}  // namespace korva::mdltest
