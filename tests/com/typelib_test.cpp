// The type library text comes from the descriptions and a real IDL compiler accepts it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "com/Describe.hpp"

namespace fs = std::filesystem;
using namespace korva::com;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TypeLibrary, TextListsEveryClassMemberAndEnumeration) {
  const std::string idl = TypeLibraryIdl();
  EXPECT_NE(idl.find("library KorvaDX7_engine03"), std::string::npos);
  EXPECT_NE(idl.find("helpstring(\"Korva Dx7 engine version 1.03\")"), std::string::npos);
  for (const ClassDesc* c : Classes()) {
    if (!c->create) {
      EXPECT_EQ(idl.find(std::string("coclass ") + c->name + " "), std::string::npos) << c->name;
      continue;
    }
    EXPECT_NE(idl.find(std::string("coclass ") + c->name + " {"), std::string::npos) << c->name;
    for (const Member& m : c->members)
      EXPECT_NE(idl.find("[id(" + std::to_string(m.id)), std::string::npos) << c->name << "." << m.name;
  }
  for (const EnumDesc& e : Enums()) EXPECT_NE(idl.find("enum " + std::string(e.name) + " {"), std::string::npos);
  // Samples of the shapes: optional defaults, by-value floats, Booleans, object puts.
  EXPECT_NE(idl.find("VARIANT_BOOL Initialize_fullscreen([in, out] long* Hand, [in, out, optional, defaultvalue(640)] "
                     "short* width"),
            std::string::npos);
  EXPECT_NE(idl.find("D3DMATRIX Matrix_Rotate([in, out] D3DMATRIX* dSource, [in] float nValueX"), std::string::npos);
  EXPECT_NE(idl.find("[id(7), propputref] void DX_7([in] IDispatch* rhs);"), std::string::npos);
  EXPECT_EQ(idl.find("[id(7), propput] void DX_7"), std::string::npos);  // the put slot is not listed
  EXPECT_NE(idl.find("void Open_3ds([in, out] _korva_DX7** KVX"), std::string::npos);
}

TEST(TypeLibrary, WidlCompilesTheText) {
  const char* candidates[] = {"/usr/bin/widl-stable", "/usr/lib/wine/widl", "/usr/bin/widl"};
  const char* widl = nullptr;
  for (const char* c : candidates)
    if (fs::exists(c)) widl = c;
  const fs::path includes = "/usr/include/wine/wine/windows";
  const fs::path stdole = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  if (!widl || !fs::exists(includes / "oaidl.idl") || !fs::exists(stdole / "stdole2.tlb"))
    GTEST_SKIP() << "widl (Debian wine64-tools) is not installed";
  std::string tmpl = (fs::temp_directory_path() / "korva_tlb_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "korva.idl") << TypeLibraryIdl();
  const std::string cmd = std::string(widl) + " -t -o " + (dir / "korva.tlb").string() + " -I " + includes.string() +
                          " -L " + stdole.string() + " " + (dir / "korva.idl").string() + " > " +
                          (dir / "widl.log").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << Read(dir / "widl.log");
  const std::string tlb = Read(dir / "korva.tlb");
  ASSERT_GT(tlb.size(), 1000u);
  EXPECT_EQ(tlb.substr(0, 4), "MSFT");
  for (const char* name : {"KorvaDX7_engine03", "_korva_DX7", "Initialize_EngineEX", "WORDL_MAX_UP", "Cotangente",
                           "Korva_KEY_ESCAPE", "D3DVECTOR"})
    EXPECT_NE(tlb.find(name), std::string::npos) << name;
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
