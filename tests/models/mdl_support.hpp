/*
 * Gives the model tests their input files and the surroundings to load them in. A test fills the
 * plain fields of MdlBuilder or Md2Builder; Build() turns them into a Bytes buffer with counts and
 * offsets worked out, and Write() stores it under a path from ModelFixture::Path(), where the
 * fixture's model reads it. Real files come through IrrMedia() or the install paths instead, and
 * KORVA_REQUIRE_FILE skips the test when they are absent. A test that needs textures or drawing
 * calls OpenEngine() before it hands the engine to Load_MDL.
 */
#pragma once
// Helpers of the MDL and MD2 tests: real media from their installed paths (gunzipped into a
// temporary folder when the package ships them compressed), small synthetic files written by the
// tests, and a windowed engine with the device trace for drawing checks.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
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
  // Does nothing when the folder exists, so files of an earlier run stay; IrrMedia() makes use of
  // that to unpack a file once.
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
  // gzread gives 0 at the end of the data and a negative number on an error; both end the loop.
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  gzclose(in);
  // Test processes run side by side: each writes its own copy and renames it into place.
  const std::string tmp = out + ".part" + std::to_string(::getpid());
  // The stream is a temporary that closes at the end of this statement, so its buffer is flushed
  // before the rename.
  std::ofstream(tmp, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  fs::rename(tmp, out);
  return out;
}

// GTEST_SKIP returns from the function it stands in, so the macro belongs in the test body itself,
// before the file is used. The path is evaluated more than once: pass an expression without side
// effects.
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
  // Lengthens the buffer with zeros and never shortens it, so fields can be written in any order
  // and gaps read as 0.
  void Grow(int64_t n) {
    if (static_cast<int64_t>(data.size()) < n) data.resize(static_cast<size_t>(n), 0);
  }
  void U8(int64_t at, uint8_t v) {
    Grow(at + 1);
    data[static_cast<size_t>(at)] = v;
  }
  // Keeps the low 16 bits of v, which puts negative counts in two's complement: -5 is written as
  // FB FF.
  void I16(int64_t at, int32_t v) {
    U8(at, static_cast<uint8_t>(v & 0xFF));
    U8(at + 1, static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  // The wide parameter takes sizes and unsigned bit patterns as they are; the low 32 bits are
  // written, so -1 becomes FF FF FF FF.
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
  // Writes no closing NUL and checks no length. A short name is ended by the zeros of its record;
  // one longer than its field would run on into the next.
  void Chars(int64_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) U8(at + static_cast<int64_t>(i), static_cast<uint8_t>(s[i]));
  }
  void Write(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
};

// ---------------------------------------------------------------------------------------------
// Synthetic MDL files
// ---------------------------------------------------------------------------------------------

// One run of an animation stream: `total` frames, the first `values.size()` of them keyed.
struct Run {
  int total;
  std::vector<int16_t> values;
};
using Stream = std::vector<Run>;  // empty: the component is not animated

// The animation block of one sequence: six streams per bone (position x, y, z, angles x, y, z).
inline std::vector<uint8_t> AnimBlock(const std::vector<std::array<Stream, 6>>& bones) {
  Bytes b;
  // One 12-byte record per bone comes first: six 16-bit offsets, where 0 means that the component
  // has no stream.
  b.Grow(12 * static_cast<int64_t>(bones.size()));
  for (size_t i = 0; i < bones.size(); ++i)
    for (int j = 0; j < 6; ++j) {
      const Stream& s = bones[i][j];
      if (s.empty()) continue;
      const int64_t record = 12 * static_cast<int64_t>(i);
      // The offset counts from the bone's own record, not from the block. With two bones the
      // streams begin at 24; if bone 0 has none, the first stream of bone 1, whose record is at
      // 12, gets 24 - 12 = 12. The field has 16 bits, which limits the size of a block.
      b.I16(record + 2 * j, b.Size() - static_cast<int32_t>(record));
      for (const Run& r : s) {
        const int64_t at = b.Size();
        // A run is two count bytes and then its keys: 3 frames with the keys 5 and 7 become 02 03
        // 05 00 07 00. Each count must fit in a byte.
        b.U8(at, static_cast<uint8_t>(r.values.size()));
        b.U8(at + 1, static_cast<uint8_t>(r.total));
        for (size_t v = 0; v < r.values.size(); ++v) b.I16(at + 2 + 2 * static_cast<int64_t>(v), r.values[v]);
      }
    }
  return b.data;
}

// A model file as plain data. A new builder holds one bone, one sequence group and one sequence,
// so a test sets just what it is about. Fields such as numtris and animindex can override what
// Build() would work out.
struct MdlBuilder {
  struct Bone {
    std::string name = "bone";
    int32_t parent = -1;
    std::array<int32_t, 6> controller{-1, -1, -1, -1, -1, -1};
    std::array<float, 6> value{};
    std::array<float, 6> scale{1, 1, 1, 1, 1, 1};
  };
  struct Controller {
    int32_t bone = 0, type = 1;
    float start = 0, end = 1;
    int32_t rest = 0, index = 0;
  };
  struct Corner {
    int16_t vertex, s, t;
  };
  struct Command {
    bool fan;
    std::vector<Corner> corners;
  };
  struct Mesh {
    int32_t skinref = 0;
    int32_t numtris = -1;  // -1: counted from the commands
    std::vector<Command> commands;
  };
  struct Model {
    std::string name = "model";
    std::vector<D3DVECTOR> verts;
    std::vector<uint8_t> bones;  // one per vertex (0 when short)
    std::vector<Mesh> meshes;
  };
  struct BodyPart {
    std::string name = "body";
    std::vector<Model> models;
  };
  struct Texture {
    std::string name;
    int32_t width, height;
    std::vector<uint8_t> pixels;   // width x height (zeros when short)
    std::vector<uint8_t> palette;  // 768 bytes (zeros when short)
    Texture(std::string n = "skin.bmp", int32_t w = 4, int32_t h = 4) : name(std::move(n)), width(w), height(h) {}
  };
  struct SeqGroup {
    std::string label = "default", name;
    int32_t data = 0;
  };
  struct Sequence {
    std::string label;
    float fps;
    int32_t numframes;
    int32_t seqgroup;
    std::vector<uint8_t> anim;  // placed in the file (group 0) unless animindex is given
    int32_t animindex;
    D3DVECTOR bbmin, bbmax;
    Sequence(std::string l = "idle", float f = 10, int32_t n = 1, int32_t g = 0, std::vector<uint8_t> a = {},
             int32_t index = -1)
        : label(std::move(l)), fps(f), numframes(n), seqgroup(g), anim(std::move(a)), animindex(index) {}
  };

  std::string id = "IDST";
  std::vector<Bone> bones{Bone{}};
  std::vector<Controller> controllers;
  std::vector<BodyPart> parts;
  std::vector<Texture> textures;
  std::vector<SeqGroup> groups{SeqGroup{}};
  std::vector<Sequence> sequences{Sequence{}};
  int32_t hitboxes = 0;

  // Lays the file out front to back, appending at b.Size(). Records are reserved before the data
  // they point to, so that data lands behind its table. The sequence table is reserved early but
  // filled last, when the animation blocks are appended.
  Bytes Build() const {
    Bytes b;
    b.Chars(0, id);
    b.I32(4, 10);
    b.Chars(8, "synthetic");
    b.Grow(MDL_Header::kSize);
    // Reserves zeroed records at the end of the file, stores their count at countAt and their
    // offset in the next four bytes, and returns the offset. Three bones of 112 bytes take 336
    // bytes and set the fields at 140 and 144.
    auto table = [&](int32_t countAt, int64_t count, int64_t size) {
      const int32_t at = b.Size();
      b.I32(countAt, count);
      b.I32(countAt + 4, at);
      b.Grow(at + count * size);
      return at;
    };
    int32_t at = table(140, static_cast<int64_t>(bones.size()), 112);
    for (const Bone& bone : bones) {
      b.Chars(at, bone.name);
      b.I32(at + 32, bone.parent);
      for (int i = 0; i < 6; ++i) {
        b.I32(at + 40 + 4 * i, bone.controller[i]);
        b.F32(at + 64 + 4 * i, bone.value[i]);
        b.F32(at + 88 + 4 * i, bone.scale[i]);
      }
      at += 112;
    }
    at = table(148, static_cast<int64_t>(controllers.size()), 24);
    for (const Controller& c : controllers) {
      b.I32(at, c.bone), b.I32(at + 4, c.type), b.F32(at + 8, c.start), b.F32(at + 12, c.end);
      b.I32(at + 16, c.rest), b.I32(at + 20, c.index);
      at += 24;
    }
    table(156, hitboxes, 32);
    const int32_t seqAt = table(164, static_cast<int64_t>(sequences.size()), 176);
    const int32_t groupAt = table(172, static_cast<int64_t>(groups.size()), 104);
    for (size_t g = 0; g < groups.size(); ++g) {
      const int64_t r = groupAt + 104 * static_cast<int64_t>(g);
      b.Chars(r, groups[g].label), b.Chars(r + 32, groups[g].name), b.I32(r + 100, groups[g].data);
    }
    const int32_t texAt = table(180, static_cast<int64_t>(textures.size()), 80);
    for (size_t t = 0; t < textures.size(); ++t) {
      const Texture& tex = textures[t];
      const int64_t r = texAt + 80 * static_cast<int64_t>(t);
      const int32_t data = b.Size();
      b.Chars(r, tex.name), b.I32(r + 68, tex.width), b.I32(r + 72, tex.height), b.I32(r + 76, data);
      const int64_t texels = int64_t{tex.width} * tex.height;
      // Pixels and the 768 palette bytes are reserved together: a 4 x 4 texture takes 16 + 768 =
      // 784 bytes. The loops below stop at these sizes, or surplus pixels would spill into the
      // palette.
      b.Grow(data + texels + 768);
      for (size_t i = 0; i < tex.pixels.size() && static_cast<int64_t>(i) < texels; ++i)
        b.U8(data + static_cast<int64_t>(i), tex.pixels[i]);
      for (size_t i = 0; i < tex.palette.size() && i < 768; ++i)
        b.U8(data + texels + static_cast<int64_t>(i), tex.palette[i]);
    }
    const int32_t partAt = table(204, static_cast<int64_t>(parts.size()), 76);
    for (size_t p = 0; p < parts.size(); ++p) {
      const BodyPart& part = parts[p];
      const int64_t r = partAt + 76 * static_cast<int64_t>(p);
      const int32_t models = b.Size();
      b.Chars(r, part.name), b.I32(r + 64, static_cast<int32_t>(part.models.size())), b.I32(r + 72, models);
      // The part's model records are reserved side by side before vertices are appended; otherwise
      // the second record would overlap the first model's data.
      b.Grow(models + 112 * static_cast<int64_t>(part.models.size()));
      for (size_t m = 0; m < part.models.size(); ++m) {
        const Model& model = part.models[m];
        const int64_t mr = models + 112 * static_cast<int64_t>(m);
        b.Chars(mr, model.name);
        const int32_t n = static_cast<int32_t>(model.verts.size());
        b.I32(mr + 80, n);
        const int32_t verts = b.Size();
        for (int32_t v = 0; v < n; ++v) b.Vec(verts + 12 * v, model.verts[v].x, model.verts[v].y, model.verts[v].z);
        b.I32(mr + 88, verts);
        const int32_t info = b.Size();
        b.Grow(info + n);
        for (int32_t v = 0; v < n && v < static_cast<int32_t>(model.bones.size()); ++v) b.U8(info + v, model.bones[v]);
        b.I32(mr + 84, info);
        const int32_t meshes = b.Size();
        b.I32(mr + 72, static_cast<int32_t>(model.meshes.size()));
        b.I32(mr + 76, meshes);
        b.Grow(meshes + 20 * static_cast<int64_t>(model.meshes.size()));
        for (size_t k = 0; k < model.meshes.size(); ++k) {
          const Mesh& mesh = model.meshes[k];
          const int64_t kr = meshes + 20 * static_cast<int64_t>(k);
          int32_t tris = 0;
          const int32_t cmds = b.Size();
          int64_t c = cmds;
          for (const Command& cmd : mesh.commands) {
            const int32_t n = static_cast<int32_t>(cmd.corners.size());
            // A fan or strip of n corners makes n - 2 triangles; max keeps a command of 0 or 1
            // corners from lowering the total.
            tris += std::max(n - 2, 0);
            // The sign carries the kind: a fan of 5 corners is stored as -5, a strip of 5 as 5.
            b.I16(c, cmd.fan ? -n : n);
            c += 2;
            for (const Corner& k2 : cmd.corners) {
              b.I16(c, k2.vertex), b.I16(c + 4, k2.s), b.I16(c + 6, k2.t);
              c += 8;
            }
          }
          // A count of 0 ends the list, also for a mesh without commands.
          b.I16(c, 0);
          // A given numtris is stored even where the commands make another number; the reader
          // tests get their too long and too short lists this way.
          b.I32(kr, mesh.numtris >= 0 ? mesh.numtris : tris);
          b.I32(kr + 4, cmds);
          b.I32(kr + 8, mesh.skinref);
        }
      }
    }
    for (size_t q = 0; q < sequences.size(); ++q) {
      const Sequence& s = sequences[q];
      const int64_t r = seqAt + 176 * static_cast<int64_t>(q);
      b.Chars(r, s.label);
      b.F32(r + 32, s.fps);
      b.I32(r + 56, s.numframes);
      b.Vec(r + 96, s.bbmin.x, s.bbmin.y, s.bbmin.z);
      b.Vec(r + 108, s.bbmax.x, s.bbmax.y, s.bbmax.z);
      int32_t index = s.animindex;
      // A given animindex is stored unchanged, and the anim bytes are then not placed. Otherwise
      // the block is appended; an empty one gets the offset of the current end of the file.
      if (index < 0) {
        index = b.Size();
        for (size_t i = 0; i < s.anim.size(); ++i) b.U8(index + static_cast<int64_t>(i), s.anim[i]);
      }
      b.I32(r + 124, index);
      b.I32(r + 156, s.seqgroup);
    }
    return b;
  }
  void Write(const std::string& path) const { Build().Write(path); }
};

// A square of two triangles (one strip of four corners) on bone 0, textured by texture 0.
inline MdlBuilder::BodyPart SquarePart(float size = 10) {
  MdlBuilder::Model m;
  m.verts = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {size, size, 0}};
  m.bones = {0, 0, 0, 0};
  MdlBuilder::Mesh mesh;
  // As a strip, corners 0 to 3 give the triangles 0 1 2 and 1 2 3. The s and t values of 0 and 4
  // span the builder's default 4 x 4 texture.
  mesh.commands = {{false, {{0, 0, 0}, {1, 4, 0}, {2, 0, 4}, {3, 4, 4}}}};
  m.meshes = {mesh};
  MdlBuilder::BodyPart part;
  part.models = {m};
  return part;
}

// ---------------------------------------------------------------------------------------------
// Synthetic MD2 files
// ---------------------------------------------------------------------------------------------

struct Md2Builder {
  struct Frame {
    std::string name;  // up to 16 characters (16 leave no NUL)
    D3DVECTOR scale{1, 1, 1}, translate;
    std::vector<std::array<uint8_t, 3>> verts;  // num_xyz of them (zeros when short)
  };
  int32_t skinwidth = 256, skinheight = 128;
  int32_t numSkins = 1;
  int32_t numXyz = 3;
  int32_t framesize = -1;  // -1: 40 + 4 x numXyz
  std::vector<std::array<int16_t, 2>> st{{0, 0}, {128, 64}, {256, 128}};
  std::vector<std::array<int16_t, 6>> tris{{0, 1, 2, 0, 1, 2}};
  std::vector<Frame> frames;

  // Frames named `names`, vertex v of frame f at (f + v, 2 f, 3 v) with scale 1.
  static Md2Builder Named(const std::vector<std::string>& names) {
    Md2Builder s;
    for (size_t f = 0; f < names.size(); ++f) {
      Frame fr;
      fr.name = names[f];
      // Frame 2, vertex 1 lies at (3, 4, 3): y tells the frame and z the vertex, as long as the
      // numbers stay within a byte.
      for (int v = 0; v < s.numXyz; ++v)
        fr.verts.push_back({static_cast<uint8_t>(f + v), static_cast<uint8_t>(2 * f), static_cast<uint8_t>(3 * v)});
      s.frames.push_back(fr);
    }
    return s;
  }

  Bytes Build() const {
    Bytes b;
    // With 3 vertices a frame takes 52 bytes: 24 for scale and translation, 16 for the name and 4
    // per vertex, the last of which stays 0.
    const int32_t fsize = framesize >= 0 ? framesize : 40 + 4 * numXyz;
    b.Chars(0, "IDP2");
    b.I32(4, 8);
    b.I32(8, skinwidth), b.I32(12, skinheight), b.I32(16, fsize);
    b.I32(20, numSkins), b.I32(24, numXyz), b.I32(28, static_cast<int32_t>(st.size()));
    b.I32(32, static_cast<int32_t>(tris.size())), b.I32(40, static_cast<int32_t>(frames.size()));
    int32_t at = 68;
    b.I32(44, at);
    for (int32_t i = 0; i < numSkins; ++i) b.Chars(at + 64 * i, "skin.pcx");
    at += 64 * numSkins;
    // The last skin name does not fill its 64 bytes, so the file is grown to where the next table
    // starts.
    b.Grow(at);
    b.I32(48, at);
    for (const auto& c : st) b.I16(at, c[0]), b.I16(at + 2, c[1]), at += 4;
    b.Grow(at);
    b.I32(52, at);
    for (const auto& t : tris) {
      for (int k = 0; k < 6; ++k) b.I16(at + 2 * k, t[k]);
      at += 12;
    }
    b.Grow(at);
    b.I32(56, at);
    for (const Frame& f : frames) {
      b.Vec(at, f.scale.x, f.scale.y, f.scale.z);
      b.Vec(at + 12, f.translate.x, f.translate.y, f.translate.z);
      b.Chars(at + 24, f.name.substr(0, 16));
      for (size_t v = 0; v < f.verts.size(); ++v)
        for (int k = 0; k < 3; ++k) b.U8(at + 40 + 4 * static_cast<int64_t>(v) + k, f.verts[v][k]);
      // Steps by the stated frame size, not by the bytes written, so a framesize below the real
      // need lets the next frame overwrite the end of this one.
      at += fsize;
      b.Grow(at);
    }
    // No GL commands are written: their count stays 0, and both their offset and the end offset
    // point to the end of the file.
    b.I32(60, at);
    b.I32(64, at);
    return b;
  }
  void Write(const std::string& path) const { Build().Write(path); }
};

// A fresh virtual machine and a model object for every test; pictures and drawing tests open a
// windowed engine with open().
class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    model = rt::New<cKorva_MDLfile>();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name are part of the folder, so tests running side by side do not overwrite
    // each other's files.
    dir = TempFolder(std::string(info->test_suite_name()) + "_" + info->name());
  }
  // The order matters: the model goes first, then the device while its window still exists, then
  // the platform under both. An engine from BareEngine() has no device, hence the second condition
  // before FreeDX.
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
    // Drops what the set-up itself recorded, so that the trace a test reads begins after it.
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
