#pragma once
// A windowed engine with the device trace, a temporary folder for generated .x files and the
// message boxes of the run time recorded, for the tests of cKorva_Xfile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render_support.hpp"
#include "models/cKorva_Xfile.hpp"
#include "platform/dx/retained/XFileEncode.hpp"
#include "platform/runtime/Environment.hpp"

namespace xfiletest {

namespace rt = korva::rt;
namespace dx = korva::dx;
using korva::cKorva_Xfile;

inline std::string XText(const std::string& body) { return "xof 0303txt 0032\n" + body; }

// A material of the given face colour (r, g, b, a written as text) and power.
inline std::string MaterialText(const std::string& rgba, const std::string& extra = "") {
  return "Material { " + rgba + ";; 4.0; 0.5; 0.25; 0.125;; 0.1; 0.2; 0.3;; " + extra + "}\n";
}

// Two separate quads in the plane z = 0, clockwise from -z: 8 vertices, 4 triangles, with the
// given children (a material list, texture coordinates).
inline std::string TwoQuads(const std::string& children = "") {
  return "Mesh quads { 8; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;1;0;, 3;0;0;;\n"
         " 2; 4; 0,1,2,3;, 4; 4,5,6,7;;\n" +
         children + "}\n";
}

// A list of n materials, face f taking material f % n, each material naming textures[k] when
// it has one.
inline std::string MaterialList(int faces, int n, const std::vector<std::string>& textures = {}) {
  std::string s = "MeshMaterialList { " + std::to_string(n) + "; " + std::to_string(faces) + "; ";
  for (int f = 0; f < faces; ++f) s += std::to_string(f % n) + (f + 1 < faces ? "," : ";;\n");
  for (int k = 0; k < n; ++k) {
    const std::string tex = k < static_cast<int>(textures.size())
                                ? "TextureFilename {\r\n   \"" + textures[size_t(k)] + "\";\r\n  }\n"
                                : "";
    s += MaterialText("1.0;1.0;1.0;1.0", tex);
  }
  return s + "}\n";
}

class XfileTest : public rendertest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    rt::Env().ClearMessages();
    model = rt::New<cKorva_Xfile>();
  }
  void TearDown() override {
    model = nullptr;
    EngineFixture::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }
  void LoadText(const std::string& body, rt::Boolean textures = rt::True) {
    model->Load(engine, Write("model.x", XText(body)), textures);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : rt::Env().Messages()) out.push_back(m.text);
    return out;
  }
  std::vector<int16_t> Indices(int32_t g) const { return model->Groups()(g).Indices.vector(); }
  // Pictures go to the test temp folder, and only when the test fails.
  void SaveOnFailure(const std::string& name) {
    if (::testing::Test::HasFailure()) {
      const std::string path = ::testing::TempDir() + name + ".png";
      dx::Platform::WriteSurfacePNG(*engine->BAK(), path);
      std::fprintf(stderr, "picture: %s\n", path.c_str());
    }
  }

  xtest::TempFolder folder{"model"};
  rt::Ref<cKorva_Xfile> model;
};

}  // namespace xfiletest
