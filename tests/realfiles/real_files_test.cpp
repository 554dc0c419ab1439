// Every picture, model, sound and song file that Debian's packages install under /usr/share, in
// the formats the engine reads, loaded through the engine's public classes from where it lies
// (gzipped copies unpacked into a scratch folder first): each loads, or fails with the number the
// engine documents for that format. Files matched by Refused() must fail with exactly their number;
// every other file must load. KORVA_REALFILES_MAX=N stops after N files of each format (0 or
// unset: all of them); KORVA_REALFILES_ROOT walks another folder instead of /usr/share.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korva.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korva;

enum class Kind { Picture, XFile, Studio3DS, MDL, MD2, Wave, Midi };

struct Format {
  Kind kind;
  const char* name;
  std::vector<const char*> extensions;  // lower case, without the dot
  std::set<int32_t> documented;         // the numbers a refusal may carry
};

const std::vector<Format>& Formats() {
  // Pictures: the readers' invalid-picture, overflow, subscript, bad-record and out-of-memory
  // errors. Models: the automation errors of their readers (file, index, overflow, input past
  // end). Sounds and songs: the platform's format and file codes.
  static const std::set<int32_t> kPictureErrors = {rt::errInvalidPicture, rt::errOutOfMemory, rt::errOverflow,
                                                   rt::errSubscript, 63, rt::errFileNotFound};
  static const std::vector<Format> formats = {
      {Kind::Picture, "BMP", {"bmp"}, kPictureErrors},
      {Kind::Picture, "GIF", {"gif"}, kPictureErrors},
      {Kind::Picture, "JPEG", {"jpg", "jpeg"}, kPictureErrors},
      {Kind::Picture, "PCX", {"pcx"}, kPictureErrors},
      {Kind::Picture, "TGA", {"tga"}, kPictureErrors},
      {Kind::XFile, ".x", {"x"}, {-1}},  // the class shows its own message and stays unloaded
      {Kind::Studio3DS, ".3ds", {"3ds"}, {rt::errSubscript, rt::errOverflow, rt::errPastEnd, rt::errFileNotFound}},
      {Kind::MDL, "MDL", {"mdl"}, {rt::errSubscript, rt::errOverflow, rt::errPastEnd, rt::errFileNotFound, -2}},
      {Kind::MD2, "MD2", {"md2"}, {rt::errSubscript, rt::errOverflow, rt::errPastEnd, rt::errFileNotFound, -2}},
      {Kind::Wave, "WAV", {"wav"}, {static_cast<int32_t>(dx::DSERR_BADFORMAT), static_cast<int32_t>(dx::DSERR_FILEUNREADABLE)}},
      {Kind::Midi, "MIDI", {"mid", "midi"}, {static_cast<int32_t>(dx::DMUS_E_UNSUPPORTED_STREAM), static_cast<int32_t>(dx::DMUS_E_LOADER_FAILEDOPEN)}},
  };
  return formats;
}

// Installed files the engine refuses, by path below the walked root (fnmatch patterns), with
// the number they fail with. -1: an .x file the class reports as not loaded; -2: an .mdl file
// that holds no model of the two kinds the class reads, so nothing is loaded.
struct Refusal {
  const char* pattern;
  int32_t number;
};
const std::vector<Refusal>& Refused() {
  static const std::vector<Refusal> refused = {
      {"assimp/models/invalid/empty.x", -1},
      // Sequence-group companions (no header of their own) and another engine's MDL kinds.
      {"assimp/models/MDL/MDL (HL1)/man01.mdl", -2},
      {"assimp/models/MDL/MDL (HL1)/*_sequence_groups/*_sequence_groups0[1-9].mdl", -2},
      {"assimp/models/MDL/MDL[357] (3DGS A[457])/*", -2},
      // The TGA road reads uncompressed 24-bit pictures only: a 32-bit or run-length coded file
      // leaves the picture unfilled, and painting it is a subscript error.
      {"assimp/models/SMD/holygrail.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/a4_font.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/cursor.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/fixed_font.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/font.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/icon.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/mysha.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/texture.tga", rt::errSubscript},
      {"doc/allegro5-doc/examples/data/texture2.tga", rt::errSubscript},
      {"doc/libirrlicht-*/media/irrlichtlogoalpha.tga.gz", rt::errSubscript},
      {"doc/libirrlicht-*/media/irrlichtlogoalpha2.tga.gz", rt::errSubscript},
      // The texture road picks its reader by the whole name: "BMP" comes first.
      {"doc/allegro5-doc/examples/data/bmpfont.tga", rt::errInvalidPicture},
  };
  return refused;
}

const Refusal* RefusalOf(const std::string& rel) {
  for (const Refusal& r : Refused())
    if (fnmatch(r.pattern, rel.c_str(), 0) == 0) return &r;
  return nullptr;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The format of a file by its extension (after a ".gz"), or none.
const Format* FormatOf(const fs::path& p) {
  std::string name = Lower(p.filename().string());
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) name.resize(name.size() - 3);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return nullptr;
  const std::string ext = name.substr(dot + 1);
  for (const Format& f : Formats())
    for (const char* e : f.extensions)
      if (ext == e) return &f;
  return nullptr;
}

// Unpacks a gzipped file into `folder` under its own name less ".gz"; "" when it cannot.
std::string Gunzip(const fs::path& gz, const fs::path& folder) {
  std::string base = gz.filename().string();
  base.resize(base.size() - 3);
  const fs::path out = folder / base;
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) return {};
  FILE* f = std::fopen(out.c_str(), "wb");
  bool ok = f != nullptr;
  char buf[65536];
  int n = 0;
  while (ok && (n = gzread(in, buf, sizeof buf)) > 0) ok = std::fwrite(buf, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
  ok = ok && n == 0;
  gzclose(in);
  if (f) std::fclose(f);
  return ok ? out.string() : std::string();
}

struct Walk : ::testing::Test {
  void SetUp() override {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, 64, 48);
    engine = rt::New<korva_DX7>();
    ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
    sound = rt::New<cKorva_Sound>();
    ASSERT_EQ(sound->INIT_SoundENGINE(hwnd), rt::True);
    scratch = fs::temp_directory_path() / ("korva-realfiles-" + std::to_string(getpid()));
    fs::create_directories(scratch);
  }
  void TearDown() override {
    sound = nullptr;
    if (engine) engine->FreeDX(hwnd);
    engine = nullptr;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    dx::Platform::Reset();
  }

  // Draws what a model loaded, as a host's frame does.
  template <class F>
  void InScene(F&& draw) {
    auto dev = engine->D3D_DEV();
    dev->BeginScene();
    draw();
    dev->EndScene();
  }

  // Loads one file (and draws a model once); 0 when it loaded, else the number it failed with.
  int32_t Load(const Format& format, const std::string& path) {
    try {
      switch (format.kind) {
        case Kind::Picture:
          engine->CreateTextureEX(path, 64, 64);
          return 0;
        case Kind::XFile: {
          auto x = rt::New<cKorva_Xfile>();
          x->Load(engine, path, rt::True);
          if (x->Loaded() != rt::True) return -1;
          InScene([&] { x->Render(engine); });
          return 0;
        }
        case Kind::Studio3DS: {
          auto m = rt::New<cKorva_3DSfile>();
          m->Open_3ds(engine, path);
          InScene([&] { m->Render(engine); });
          return 0;
        }
        case Kind::MDL:
        case Kind::MD2: {
          auto m = rt::New<cKorva_MDLfile>();
          m->Load_MDL(path, engine);
          if (m->FileKind() != (format.kind == Kind::MDL ? 1 : 2)) return -2;
          InScene([&] { m->Render(); });
          return 0;
        }
        case Kind::Wave:
          sound->Load_Wav(path);
          return 0;
        case Kind::Midi: {
          auto seg = rt::New<dx::DirectX7>()->DirectMusicLoaderCreate()->LoadSegment(path);
          // The class opens what the loader reads.
          return sound->DMusic_OpenMidi(path) == rt::True ? 0 : -3;
        }
      }
    } catch (const rt::Error& e) {
      return e.Number();
    }
    return -4;
  }

  win::HWND hwnd{};
  rt::Ref<korva_DX7> engine;
  rt::Ref<cKorva_Sound> sound;
  fs::path scratch;
};

TEST_F(Walk, EveryInstalledFileLoadsOrFailsWithItsDocumentedNumber) {
  const char* rootEnv = std::getenv("KORVA_REALFILES_ROOT");
  const fs::path root = rootEnv && *rootEnv ? rootEnv : "/usr/share";
  const char* maxEnv = std::getenv("KORVA_REALFILES_MAX");
  const long cap = maxEnv ? std::strtol(maxEnv, nullptr, 10) : 0;

  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && FormatOf(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  std::map<const Format*, long> tried;
  std::map<const Format*, double> seconds;
  std::map<const Format*, std::map<int32_t, long>> outcomes;  // number -> count (0: loaded)
  for (const fs::path& p : files) {
    const Format& format = *FormatOf(p);
    if (cap > 0 && tried[&format] >= cap) continue;
    ++tried[&format];
    const std::string rel = p.lexically_relative(root).string();
    SCOPED_TRACE(rel);
    std::string path = p.string();
    if (Lower(path).size() > 3 && Lower(path).compare(path.size() - 3, 3, ".gz") == 0) {
      path = Gunzip(p, scratch);
      if (path.empty()) continue;  // not a readable gzip file: nothing of ours to test
    }
    rt::Env().ClearMessages();
    const auto start = std::chrono::steady_clock::now();
    const int32_t got = Load(format, path);
    seconds[&format] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++outcomes[&format][got];
    if (const Refusal* expected = RefusalOf(rel)) {
      EXPECT_EQ(got, expected->number) << "a file the engine refused before";
      EXPECT_TRUE(format.documented.count(got)) << got;
    } else {
      EXPECT_EQ(got, 0) << "refused with " << got << (format.documented.count(got) ? " (documented)" : " (not a documented number)");
    }
    if (path != p.string()) fs::remove(path, ec);
  }

  long total = 0;
  for (const Format& f : Formats()) {
    std::cout << "[ real files ] " << f.name << ": " << tried[&f] << " tried";
    for (const auto& [number, count] : outcomes[&f])
      std::cout << (number == 0 ? ", loaded " : ", refused with " + std::to_string(number) + ": ") << count;
    std::cout << " (" << std::lround(seconds[&f] * 1000) << " ms)\n";
    total += tried[&f];
  }
  if (total == 0) GTEST_SKIP() << "no installed media files under " << root;
}

}  // namespace
