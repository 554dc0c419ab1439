// Reading an MDL studio model: header, bones, controllers, hit boxes, body parts with their models
// and meshes (triangle commands turned into triangle lists), sequence groups with their files, and
// sequences. Runs in skip mode: a failing step is passed over and reading goes on. Every table is
// checked against the file before it is allocated; a header whose tables do not fit is refused
// before anything changes or any companion file is opened.
#include <algorithm>

#include "models/cKorva_MDLfile.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {

// Whether every table the header names fits the file (counts of 0 fit anywhere).
bool TablesFit(const FileView& f, const MDL_Header& h) {
  const struct {
    int32_t count, offset, size;
  } tables[] = {
      {h.numbones, h.boneindex, MDL_Bone::kSize},
      {h.numbonecontrollers, h.bonecontrollerindex, MDL_BoneController::kSize},
      {h.numhitboxes, h.hitboxindex, MDL_HitBox::kSize},
      {h.numseq, h.seqindex, MDL_SeqDesc::kSize},
      {h.numseqgroups, h.seqgroupindex, MDL_SeqGroup::kSize},
      {h.numtextures, h.textureindex, MDL_Texture::kSize},
      {h.numbodyparts, h.bodypartindex, MDL_BodyPart::kSize},
  };
  for (const auto& t : tables) {
    if (t.count < 0) return false;
    if (t.count > 0 && !f.Fits(t.offset, t.count, t.size)) return false;
  }
  return true;
}

// One triangle-command corner.
struct Corner {
  int16_t vertex, s, t;
};

// What the body parts' models, vertex lists and triangle commands may still cover, in bytes of
// the file. Their tables may point at the same bytes, so each one alone fitting the file does not
// bound the whole: a small file naming thousands of meshes over one long command stream would
// walk and allocate far beyond its size. A real file's tables do not overlap.
thread_local int64_t tMeshBudget = 0;

void Charge(int64_t count, int64_t size) {
  if (count < 0 || count * size > tMeshBudget) rt::Raise(rt::errSubscript);
  tMeshBudget -= count * size;
}

}  // namespace

std::string cKorva_MDLfile::TextureFileName(const std::string& path) {
  if (path.size() < 4) return {};
  return path.substr(0, path.size() - 4) + "t.mdl";
}

std::string cKorva_MDLfile::GroupFileName(const std::string& path, int32_t group) {
  if (path.size() < 4) return {};
  std::string number = std::to_string(group);
  if (number.size() < 2) number = "0" + number;
  return path.substr(0, path.size() - 4) + number + ".mdl";
}

void cKorva_MDLfile::Read_MDLfile(const std::string& filename) {
  MDL_ModelData& m = Model_;
  m.Path = filename;
  std::vector<uint8_t> bytes;
  if (!rt::Try([&] { bytes = rt::ReadWholeFile(MatchFileCase(filename)); })) return;
  const MDL_Header header = MDLHeaderOf(bytes);
  MDLmod::Header = header;
  if (header.id == "IDP2") {
    // The bytes just read are the file the MD2 reader would open.
    rt::Try([&] { ReadMD2Image(bytes); });
    return;
  }
  if (header.id != "IDST") return;
  const FileView file(bytes);
  if (!TablesFit(file, header)) return;

  FileKind_ = 1;
  // A model read anew is measured anew: the first draw fixes its own sphere.
  m.State.BoundsValid = rt::False;
  rt::Try([&] {
    m.GroupImages.ReDim(0, 0);
    m.GroupImages(0) = bytes;
    m.GroupImages(0).push_back(0);
  });
  m.Header = header;

  rt::Try([&] { m.Bones = ReadTable<MDL_Bone>(file, header.boneindex, header.numbones, 1, ParseBone); });
  if (header.numbonecontrollers != 0)
    rt::Try([&] {
      const int32_t n = header.numbonecontrollers;
      auto controllers = ReadTable<MDL_BoneController>(file, header.bonecontrollerindex, n, 0, ParseBoneController);
      rt::Array<float> values(0, n - 1), adjust(0, n - 1);
      for (int32_t c = 0; c < n; ++c)
        if (controllers(c).index < 3) values(c) = 128.0f;
      m.Controllers = std::move(controllers);
      m.ControllerValues = std::move(values);
      m.Adjustments = std::move(adjust);
    });
  if (header.numhitboxes > 0)
    rt::Try([&] { m.HitBoxes = ReadTable<MDL_HitBox>(file, header.hitboxindex, header.numhitboxes, 0, ParseHitBox); });
  rt::Try([&] {
    m.BodyParts = ReadTable<MDL_BodyPart>(file, header.bodypartindex, header.numbodyparts, 0, ParseBodyPart);
  });

  if (header.numtextures > 0)
    rt::Try([&] { Load_MDLtextures(file, header); });
  else
    Load_ExternalTextureFile();

  tMeshBudget = 4 * file.Size();
  if (m.BodyParts.IsDimensioned())
    for (int32_t b = 0; b <= m.BodyParts.UBound(); ++b) ReadBodyPartModels(file, m.BodyParts(b));

  rt::Try([&] {
    auto groups = ReadTable<MDL_SeqGroup>(file, header.seqgroupindex, header.numseqgroups, 0, ParseSeqGroup);
    m.SeqGroups = std::move(groups);
  });
  rt::Try([&] { m.GroupImages.ReDimPreserve(0, header.numseqgroups - 1); });
  for (int32_t g = 1; g < header.numseqgroups; ++g)
    rt::Try([&] {
      std::vector<uint8_t> image = rt::ReadWholeFile(MatchFileCase(GroupFileName(m.Path, g)));
      image.push_back(0);
      m.GroupImages(g) = std::move(image);
    });
  rt::Try([&] { m.Sequences = ReadTable<MDL_SeqDesc>(file, header.seqindex, header.numseq, 0, ParseSeqDesc); });

  m.Frame = 1.0f;
  m.CurrentSequence = 1;
  rt::Try([&] { m.LastTick = static_cast<float>(Root().TickCount()); });
}

void cKorva_MDLfile::ReadBodyPartModels(const FileView& file, MDL_BodyPart& part) {
  if (!rt::Try([&] {
        Charge(part.nummodels, MDL_SubModel::kSize);
        part.Models = ReadTable<MDL_SubModel>(file, part.modelindex, part.nummodels, 0, ParseSubModel);
        part.ModelData.ReDim(0, part.nummodels - 1);
        part.SelectedModel = 0;
      }))
    return;
  for (int32_t i = 0; i <= part.Models.UBound(); ++i) {
    const MDL_SubModel& sub = part.Models(i);
    MDL_SubModelData& data = part.ModelData(i);
    if (sub.numverts <= 0) continue;
    rt::Try([&] {
      file.Require(sub.vertindex, sub.numverts, 12);
      Charge(sub.numverts, 12);
      data.Vertices.ReDim(0, sub.numverts);
      for (int32_t v = 0; v < sub.numverts; ++v) data.Vertices(v) = file.Vec(sub.vertindex + int64_t{v} * 12);
    });
    rt::Try([&] {
      file.Require(sub.vertinfoindex, sub.numverts, 1);
      Charge(sub.numverts, 1);
      data.VertexBone.ReDim(0, sub.numverts + 1);
      std::copy_n(file.Bytes(sub.vertinfoindex, sub.numverts), sub.numverts, data.VertexBone.data());
    });
    rt::Try([&] {
      Charge(sub.nummesh, MDL_Mesh::kSize);
      data.Meshes = ReadTable<MDL_Mesh>(file, sub.meshindex, sub.nummesh, 0, ParseMesh);
      data.MeshTris.ReDim(0, sub.nummesh - 1);
      data.MeshCount = rt::CInt(sub.nummesh);
    });
    if (!data.Meshes.IsDimensioned() || !data.MeshTris.IsDimensioned()) continue;
    for (int32_t k = 0; k <= std::min(data.Meshes.UBound(), data.MeshTris.UBound()); ++k)
      rt::Try([&] { ConvertTriangleCommands(file, data.Meshes(k), data.MeshTris(k)); });
  }
}

void cKorva_MDLfile::ConvertTriangleCommands(const FileView& file, const MDL_Mesh& mesh, MDL_MeshTris& out) {
  // Every triangle brings at least one corner record of its own, so a count beyond what the file
  // could hold is refused before the lists are made.
  if (mesh.numtris < 0 || int64_t{mesh.numtris} * 8 > file.Size()) rt::Raise(rt::errSubscript);
  Charge(mesh.numtris, 8);
  out.Texture = rt::CInt(mesh.skinref);
  out.Indices.ReDim(0, 3 * mesh.numtris);
  out.TexCoords.ReDim(0, 3 * mesh.numtris);

  // The texture size that divides s and t; a missing entry or a size of 0 keeps them 0.
  float width = 0, height = 0;
  const auto& sizes = Model_.TextureSize;
  if (sizes.IsDimensioned() && out.Texture >= sizes.LBound() && out.Texture <= sizes.UBound()) {
    width = sizes(out.Texture).x;
    height = sizes(out.Texture).y;
  }
  const int32_t capacity = out.Indices.UBound() + 1;
  std::vector<Corner> corners;
  int64_t at = mesh.triindex;
  int32_t pos = 0;
  for (;;) {
    int32_t n = file.I16(at);
    at += 2;
    if (n == 0) break;
    const bool fan = n < 0;
    if (fan) n = -n;
    file.Require(at, n, 8);
    Charge(1, 2 + int64_t{n} * 8);
    corners.resize(static_cast<size_t>(n) + 1);
    for (int32_t c = 1; c <= n; ++c, at += 8) corners[c] = Corner{file.I16(at), file.I16(at + 4), file.I16(at + 6)};
    for (int32_t p = 1; p <= n - 2; ++p) {
      const int32_t tri[3] = {fan ? 1 : p, p + 1, p + 2};
      for (int32_t c : tri) {
        // Corners beyond the end of the lists are lost.
        if (pos < capacity) {
          const Corner& k = corners[static_cast<size_t>(c)];
          out.Indices(pos) = k.vertex;
          if (width != 0) out.TexCoords(pos).u = rt::StoreSingle(k.s / double(width));
          if (height != 0) out.TexCoords(pos).v = rt::StoreSingle(k.t / double(height));
        }
        ++pos;
      }
    }
  }
}

}  // namespace korva
