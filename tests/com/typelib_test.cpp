// The type library text comes from the descriptions and a real IDL compiler accepts it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "com/LateSupport.hpp"

namespace fs = std::filesystem;
using namespace korva::com;
using namespace comtest;

namespace {

// Binary mode returns the bytes unchanged, which the search in the compiled library needs. A file
// that cannot be opened gives an empty string and no exception, so the failure shows up in the
// caller's size or find check.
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
    // A description without create must not appear as a coclass at all. The space after the name
    // keeps a class from being found inside a longer name that begins the same way.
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
  // There is no break, so the last path that exists wins: with both /usr/bin/widl-stable and
  // /usr/bin/widl present, the latter is used.
  for (const char* c : candidates)
    if (fs::exists(c)) widl = c;
  const fs::path includes = "/usr/include/wine/wine/windows";
  const fs::path stdole = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
  if (!widl || !fs::exists(includes / "oaidl.idl") || !fs::exists(stdole / "stdole2.tlb"))
    GTEST_SKIP() << "widl (Debian wine64-tools) is not installed";
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, and dir
  // may be taken from it only after the call.
  std::string tmpl = (fs::temp_directory_path() / "korva_tlb_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before widl opens it.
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

// The README's late-bound host is the C host's own code, word for word.
TEST(TypeLibrary, ReadmeShowsTheCHost) {
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  const std::string host = Read(root / "tests/com/host.c");
  const std::string readme = Read(root / "README.md");
  const size_t a = host.find("/* README: begin */\n"), b = host.find("  /* README: end */");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  // The begin marker with its newline is 20 characters long, so the slice starts on the line after
  // it and stops before the end marker's own indentation.
  std::istringstream lines(host.substr(a + 20, b - a - 20));
  // One indent level of two spaces comes off each line: four leading spaces become two, and a line
  // without that indent is kept as it is.
  std::string code, line;
  while (std::getline(lines, line)) code += (line.rfind("  ", 0) == 0 ? line.substr(2) : line) + "\n";
  EXPECT_NE(readme.find("```c\n" + code + "```"), std::string::npos);
}

// Run-time type information agrees with the description for every class: one dispatch function
// per listed accessor in slot order, names and ids both ways, record types resolvable.
TEST(TypeInfo, EveryClassDescribesItsFunctions) {
  for (const ClassDesc* c : Classes()) {
    if (!c->create) continue;
    Late o(c->name);
    ITypeInfo* ti = nullptr;
    ASSERT_EQ(o.d->lpVtbl->GetTypeInfo(o.d, 0, 0, &ti), S_OK) << c->name;
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(ti->lpVtbl->GetTypeAttr(ti, &attr), S_OK);
    EXPECT_TRUE(SameGuid(attr->guid, c->Iid())) << c->name;
    // Starting at 0 with a strict comparison means that every offset must be positive and that no
    // two functions share a slot.
    int16_t lastVft = 0;
    for (uint32_t i = 0; i < attr->cFuncs; ++i) {
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(ti->lpVtbl->GetFuncDesc(ti, i, &fd), S_OK);
      EXPECT_GT(fd->oVft, lastVft) << c->name << " function " << i;
      lastVft = fd->oVft;
      BSTR names[25];
      uint32_t n = 0;
      // names[0] is the member and the rest are its parameters. n tells how many strings were
      // written, and the caller has to free each of them, hence the loop below.
      ASSERT_EQ(ti->lpVtbl->GetNames(ti, fd->memid, names, 25, &n), S_OK);
      ASSERT_GE(n, 1u);
      const Member* m = c->Find(fd->memid);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(ToUtf8(names[0]), m->name);
      MEMBERID back = 0;
      EXPECT_EQ(ti->lpVtbl->GetIDsOfNames(ti, names, 1, &back), S_OK);
      EXPECT_EQ(back, fd->memid);
      for (uint32_t k = 0; k < n; ++k) SysFreeString(names[k]);
      for (int16_t p = 0; p < fd->cParams; ++p) {
        // Peels off pointer and array layers down to the element type: a VT_PTR to a VT_SAFEARRAY
        // of records ends at VT_USERDEFINED. Only that kind carries an hreftype to resolve.
        const TYPEDESC* t = &fd->lprgelemdescParam[p].tdesc;
        while (t->vt == VT_PTR || t->vt == VT_SAFEARRAY) t = t->lptdesc;
        if (t->vt != VT_USERDEFINED) continue;
        ITypeInfo* ref = nullptr;
        ASSERT_EQ(ti->lpVtbl->GetRefTypeInfo(ti, t->hreftype, &ref), S_OK) << m->name;
        TYPEATTR* ra = nullptr;
        ASSERT_EQ(ref->lpVtbl->GetTypeAttr(ref, &ra), S_OK);
        EXPECT_TRUE(ra->typekind == TKIND_RECORD || ra->typekind == TKIND_ENUM) << m->name;
        ref->lpVtbl->ReleaseTypeAttr(ref, ra);
      }
      ti->lpVtbl->ReleaseFuncDesc(ti, fd);
    }
    // Counts accessors, not members: a member with a listed get and a listed put adds 2, and an
    // unlisted accessor adds 0. attr is still read here, so it is released only afterwards.
    size_t listed = 0;
    for (const Member& m : c->members)
      for (const Accessor& a : m.accessors) listed += a.listed;
    EXPECT_EQ(attr->cFuncs, listed) << c->name;
    ti->lpVtbl->ReleaseTypeAttr(ti, attr);
    ti->lpVtbl->Release(ti);
  }
  // A vector parameter names its record: D3DVECTOR, 12 bytes.
  Late m("cMATH");
  ITypeInfo* ti = nullptr;
  ASSERT_EQ(m.d->lpVtbl->GetTypeInfo(m.d, 0, 0, &ti), S_OK);
  FUNCDESC* fd = nullptr;
  // Index 4 depends on the order of the descriptions. The id is asserted next, so a reordered
  // table stops the test there instead of checking another function's parameters.
  ASSERT_EQ(ti->lpVtbl->GetFuncDesc(ti, 4, &fd), S_OK);  // VDist(Va, Vb)
  ASSERT_EQ(fd->memid, 11);
  ASSERT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_PTR);
  // Points into memory that belongs to fd, so fd must stay unreleased until the last use of vec.
  const TYPEDESC* vec = fd->lprgelemdescParam[0].tdesc.lptdesc;
  ASSERT_EQ(vec->vt, VT_USERDEFINED);
  EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_R4);
  ITypeInfo* rec = nullptr;
  ASSERT_EQ(ti->lpVtbl->GetRefTypeInfo(ti, vec->hreftype, &rec), S_OK);
  TYPEATTR* ra = nullptr;
  ASSERT_EQ(rec->lpVtbl->GetTypeAttr(rec, &ra), S_OK);
  EXPECT_EQ(ra->typekind, TKIND_RECORD);
  EXPECT_EQ(ra->cbSizeInstance, 12u);
  rec->lpVtbl->ReleaseTypeAttr(rec, ra);
  BSTR name = nullptr;
  ASSERT_EQ(rec->lpVtbl->GetDocumentation(rec, MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(ToUtf8(name), "D3DVECTOR");
  SysFreeString(name);
  ti->lpVtbl->ReleaseFuncDesc(ti, fd);
  EXPECT_EQ(ti->lpVtbl->GetContainingTypeLib(ti, nullptr, nullptr), E_NOTIMPL);
  ti->lpVtbl->Release(ti);
}

}  // namespace
