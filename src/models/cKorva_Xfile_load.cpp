// Loading: the retained mode reads the file, each mesh group becomes a triangle list with its
// material and texture. Load runs its steps in two error modes: a failing step is passed over
// (skip) or ends the load in the failure path (abort), the mode changing at fixed points.
#include <algorithm>
#include <cctype>

#include "math/GLOB.hpp"
#include "models/cKorva_Xfile.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using dx::D3DRMBOX;
using dx::D3DVERTEX;

class cKorva_Xfile::LoadSteps {
 public:
  void Abort() { abort_ = true; }
  void Skip() { abort_ = false; }
  bool Aborting() const { return abort_; }

  // Runs one step; false when it failed in skip mode.
  template <class F>
  bool operator()(F&& step) {
    if (!abort_) return rt::Try(std::forward<F>(step));
    try {
      step();
      return true;
    } catch (const rt::Error&) {
      throw LoadFailure{};
    }
  }

 private:
  bool abort_ = false;
};

cKorva_Xfile::cKorva_Xfile() : OwnDX7_(rt::New<dx::DirectX7>()) { Groups_.ReDim(0, 0); }

cKorva_Xfile::~cKorva_Xfile() = default;

void cKorva_Xfile::Load(const rt::Ref<korva_DX7>& KVX, const std::string& filename, rt::Boolean Try_LoadingTEXTURE) {
  LoadSteps step;
  scan_ = {};
  FileFolder_ = Get_FileFolder(filename);
  try {
    step.Abort();
    step([&] { RMRoot_ = OwnDX7_->Direct3DRMCreate(); });
    Loaded_ = rt::False;

    step.Skip();
    rt::Ref<dx::Direct3DRMMeshBuilder3> builder;
    bool direct = step([&] { builder = RMRoot_->CreateMeshBuilder(); });
    direct = step([&] {
               builder->Load(filename, rt::Variant(std::string()), dx::D3DRMLOAD_FIRST, nullptr, rt::Variant());
             }) &&
             direct;
    if (!direct) {
      // The file's first object is not a mesh (or the builder could not read it): through a frame.
      rt::Err() = {};
      step.Abort();
      step([&] { builder = RMRoot_->CreateMeshBuilder(); });
      rt::Ref<dx::Direct3DRMFrame3> frame;
      step([&] { frame = RMRoot_->CreateFrame(nullptr); });
      step([&] { frame->Load(filename, rt::Variant(std::string()), dx::D3DRMLOAD_FIRST, nullptr, rt::Variant()); });
      step([&] { builder->AddFrame(frame); });
    }

    step([&] { builder->GenerateNormals(rt::StoreSingle(3.14 / 4), dx::D3DRMGENERATENORMALS_USECREASEANGLE); });
    rt::Ref<dx::Direct3DRMMesh> mesh;
    step([&] { mesh = builder->CreateMesh(); });

    step([&] { GroupCount_ = mesh->GetGroupCount(); });
    // A mesh without groups leaves no groups, so nothing of an earlier model is drawn.
    step([&] {
      if (GroupCount_ > 0)
        Groups_.ReDim(0, GroupCount_ - 1);
      else
        Groups_.Erase();
    });
    for (int32_t i = 0; i < GroupCount_; ++i)
      ConvertGroup(step, KVX, mesh, i, filename, Try_LoadingTEXTURE == rt::True);
    for (int32_t i = 0; i < GroupCount_; ++i)
      step([&] { KVX->OBJECT_getBoundingBOX(Groups_(i).Vertices, Groups_(i).Box); });

    D3DRMBOX box;
    step([&] { builder->GetBox(box); });
    step([&] { Bounding_BOX_Width_ = rt::StoreSingle(double(box.max.x) - box.min.x); });
    step([&] { Bounding_BOX_Height_ = rt::StoreSingle(double(box.max.y) - box.min.y); });
    step([&] { Bounding_BOX_DEPH_ = rt::StoreSingle(double(box.max.z) - box.min.z); });
    step([&] {
      KVX->CreateCubeEX(BoxVertices_, GLOB::MakeVec3(Bounding_BOX_Width_, Bounding_BOX_Height_, Bounding_BOX_DEPH_),
                        rt::Variant(int16_t(1)), rt::Variant(int16_t(1)));
    });
    Loaded_ = rt::True;
  } catch (const LoadFailure&) {
    rt::MsgBox("error loading xfile");
    Loaded_ = rt::False;
  }
}

void cKorva_Xfile::ConvertGroup(LoadSteps& step, const rt::Ref<korva_DX7>& KVX, const rt::Ref<dx::Direct3DRMMesh>& mesh,
                                int32_t i, const std::string& filename, bool tryTexture) {
  step([&] { Groups_(i).Indices.ReDim(0, 0); });
  step([&] { Groups_(i).Vertices.ReDim(0, 0); });
  int32_t vertexCount = 0, faceCount = 0, perFace = 0, dataSize = 0;
  step([&] { mesh->GetGroupSizes(i, vertexCount, faceCount, perFace, dataSize); });
  rt::Array<int32_t> data;
  step([&] { data.ReDim(0, dataSize); });
  step([&] { mesh->GetGroupData(i, data); });
  // Room for the appends to come (a fan gives at most three indices per face-data entry).
  step([&] {
    Groups_(i).Indices.vector().reserve(static_cast<size_t>(std::max(dataSize, 0)) * 3 + 1);
    Groups_(i).Vertices.vector().reserve(static_cast<size_t>(std::max(vertexCount, 0)) + 1);
  });

  if (tryTexture) {
    bool named = false;
    const bool scanned = step([&] { named = Find_TextureNames(filename); });
    if (named || !scanned) {
      step.Skip();
      step([&] { Groups_(i).Texture = KVX->CreateTextureEX(Groups_(i).TextureFile, 128, 128); });
      step.Abort();
    }
  }

  int32_t colour = 0;
  rt::Ref<dx::Direct3DRMMaterial2> material;
  step([&] { colour = mesh->GetGroupColor(i); });
  step([&] { material = mesh->GetGroupMaterial(i); });
  step([&] { Groups_(i).Material.diffuse.a = OwnDX7_->ColorGetAlpha(colour); });
  step([&] { Groups_(i).Material.diffuse.r = OwnDX7_->ColorGetRed(colour); });
  step([&] { Groups_(i).Material.diffuse.g = OwnDX7_->ColorGetGreen(colour); });
  step([&] { Groups_(i).Material.diffuse.b = OwnDX7_->ColorGetBlue(colour); });
  float r = 0, g = 0, b = 0;
  step([&] { material->GetSpecular(r, g, b); });
  step([&] { Groups_(i).Material.specular = {r, g, b, 1.0f}; });
  step([&] { material->GetEmissive(r, g, b); });
  step([&] { Groups_(i).Material.emissive = {r, g, b, 1.0f}; });
  step([&] { Groups_(i).Material.power = material->GetPower(); });

  // Faces become fans around their first corner, in the file's corner order. A triangle with
  // a vertex number beyond 16 bits is dropped whole, so the triangles after it stay aligned.
  int64_t p = 0;
  while (p < dataSize) {
    int32_t n = perFace;
    if (perFace == 0) {
      if (!step([&] { n = data(static_cast<int32_t>(p)); })) break;
      ++p;
    }
    if (n < 0) break;
    for (int32_t k = 0; k <= n - 3; ++k) {
      step([&] {
        const int32_t a = data(static_cast<int32_t>(p)), b1 = data(static_cast<int32_t>(p + k + 1)),
                      c = data(static_cast<int32_t>(p + k + 2));
        if (!rt::FitsIn<int16_t>(a) || !rt::FitsIn<int16_t>(b1) || !rt::FitsIn<int16_t>(c)) rt::Raise(rt::errOverflow);
        Add_GroupIndex(i, a);
        Add_GroupIndex(i, b1);
        Add_GroupIndex(i, c);
      });
    }
    p += n;
  }

  dx::D3DRMVERTEX v;
  for (int32_t j = 0; j < vertexCount; ++j) {
    step([&] { mesh->GetVertex(i, j, v); });
    step([&] {
      Add_GroupVertex(
          i, D3DVERTEX{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.tu, v.tv});
    });
  }
}

// The value goes into the spare last element and a new spare follows (one element more).
template <class T>
static void AppendToSpare(rt::Array<T>& list, const T& v) {
  list.UBound();  // a list that was never made raises 9
  std::vector<T>& items = list.vector();
  if (items.size() >= static_cast<size_t>(INT32_MAX)) rt::Raise(rt::errOutOfMemory);
  items.back() = v;
  items.emplace_back();
}

void cKorva_Xfile::Add_GroupIndex(int32_t group, int32_t value) {
  const int16_t v = rt::CInt(value);
  AppendToSpare(Groups_(group).Indices, v);
}

void cKorva_Xfile::Add_GroupVertex(int32_t group, const D3DVERTEX& v) { AppendToSpare(Groups_(group).Vertices, v); }

// The scan reads the first 32000 bytes as text: each "texturefilename" (any case) gives the
// name cleaned from the 23 characters that start 23 after it. Names go to the groups in order.
// The scan runs for every group; its names are those of the load's first scan, so a model of
// many groups reads its file once.
bool cKorva_Xfile::Find_TextureNames(const std::string& filename) {
  if (!scan_.done) {
    constexpr size_t kLength = 32000, kWindow = 23;
    std::string text(kLength, '\0');
    {
      rt::BinaryFile file(filename);
      file.ReadBytes(text.data(), kLength);
    }
    scan_.names.clear();
    scan_.xfile = text.find("bin") != std::string::npos || text.find("xof") != std::string::npos;
    if (scan_.xfile) {
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      static constexpr std::string_view kKey = "TEXTUREFILENAME";
      size_t s = 0;  // 0-based search start
      while (s + 1 < kLength - 1) {
        const size_t q = upper.find(kKey, s);
        if (q == std::string::npos) break;
        scan_.names.push_back(Clean_FileName(text.substr(std::min(q + kWindow, kLength), kWindow)));
        s = q + 1;
      }
    }
    scan_.done = true;
  }
  if (!scan_.xfile) return false;
  // More names than groups: the extra names find no group.
  const size_t handed = std::min(scan_.names.size(), static_cast<size_t>(std::max(GroupCount_, 0)));
  for (size_t j = 0; j < handed; ++j) Groups_(static_cast<int32_t>(j)).TextureFile = FileFolder_ + scan_.names[j];
  return true;
}

std::string cKorva_Xfile::Clean_FileName(const std::string& text) {
  size_t n = 0;
  while (n < text.size()) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (!(std::isalnum(c) || c == '_' || c == '.') || c > 127) break;
    ++n;
  }
  return text.substr(0, n);
}

std::string cKorva_Xfile::Get_FileFolder(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

void cKorva_Xfile::Load_TEXURE(const rt::Ref<korva_DX7>& KVX, const rt::Variant& Pindex,
                               const std::string& TEXTURE_file) {
  XMeshGroup& group = Groups_(Pindex.ToLong());
  group.Texture = KVX->CreateTextureEX(TEXTURE_file, 256, 128);
}

rt::Variant cKorva_Xfile::ReloadTextures(const rt::Ref<dx::DirectDraw7>&, const rt::Ref<dx::Direct3DDevice7>&) {
  return rt::Variant();
}

}  // namespace korva
