// Registration writes the component's keys into the per-user registry file and nowhere else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "com/Describe.hpp"

namespace fs = std::filesystem;
using namespace korva::com;

namespace {

// Runs DllRegisterServer and DllUnregisterServer against a temporary folder and inspects the
// registry file they leave there. The fixture saves HOME and XDG_DATA_HOME before each test and
// puts them back afterwards, because the environment belongs to the whole process. SetUp does not
// redirect them itself, so a test must set them before its first registration call or the user's
// own file would be written.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and root is
    // taken only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "korva_reg_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    Save("HOME", savedHome, hadHome);
    Save("XDG_DATA_HOME", savedXdg, hadXdg);
  }
  void TearDown() override {
    Restore("HOME", savedHome, hadHome);
    Restore("XDG_DATA_HOME", savedXdg, hadXdg);
    fs::remove_all(root);
  }
  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = getenv(name);
    // Kept apart from the value because an unset variable and an empty one both save as "", yet
    // only the former must be unset again.
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
  std::string savedHome, savedXdg;
  bool hadHome = false, hadXdg = false;
};

TEST_F(Registration, RoundTripKeepsOtherEntries) {
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const fs::path file = root / "data" / "korva" / "registry";
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so the entry is on disk before
  // registration reads the file.
  std::ofstream(file) << "Other.Thing\\CLSID={00000000-0000-0000-0000-000000000001}\n";
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_EQ(DllRegisterServer(), S_OK);  // twice: the entries are replaced, not doubled
  const std::string text = Read(file);
  EXPECT_NE(text.find("Other.Thing\\CLSID="), std::string::npos);
  for (const ClassDesc* c : Classes()) {
    // Classes without a create function get no ProgID check.
    if (!c->create) continue;
    const std::string progId = c->ProgId() + "\\CLSID=";
    const size_t at = text.find(progId);
    ASSERT_NE(at, std::string::npos) << c->name;
    EXPECT_EQ(text.find(progId, at + 1), std::string::npos) << c->name;
  }
  EXPECT_NE(text.find("InprocServer32=/"), std::string::npos);
  // Names resolve through the file, others' entries included.
  CLSID id{};
  const std::u16string other = u"Other.Thing";
  ASSERT_EQ(CLSIDFromProgID(reinterpret_cast<const OLECHAR*>(other.c_str()), &id), S_OK);
  EXPECT_EQ(id.Data1, 0u);
  EXPECT_EQ(id.Data4[7], 1);
  // The lower-case prefix differs from the spelling searched for below, so the lookup has to
  // ignore case.
  const std::u16string engine = u"korvadx7_engine03.KORVA_DX7";
  ASSERT_EQ(CLSIDFromProgID(reinterpret_cast<const OLECHAR*>(engine.c_str()), &id), S_OK);
  EXPECT_TRUE(SameGuid(id, ClassByName("korva_DX7")->Clsid()));

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  const std::string after = Read(file);
  EXPECT_EQ(after.find("KorvaDX7_engine03"), std::string::npos);
  // The foreign entry contains "CLSID={" and not "CLSID\{", so it does not trip this search.
  EXPECT_EQ(after.find("CLSID\\{"), std::string::npos);
  EXPECT_NE(after.find("Other.Thing\\CLSID="), std::string::npos);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(Registration, FolderComesFromTheUsersDataFolderOnly) {
  // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", root.c_str(), 1);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_TRUE(fs::exists(root / ".local" / "share" / "korva" / "registry"));
  EXPECT_FALSE(fs::exists("relative"));
  // With no folder to use, nothing is written anywhere.
  unsetenv("XDG_DATA_HOME");
  // Both variables have to go, since HOME alone was enough for the registration above.
  unsetenv("HOME");
  EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
  EXPECT_EQ(DllUnregisterServer(), SELFREG_E_CLASS);
}

}  // namespace
