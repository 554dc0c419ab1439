#pragma once
// A DirectX .x model shown through the engine: read by the retained-mode mesh builder (never
// parsed here), converted group by group into 16-bit indexed triangle lists of unlit vertices,
// drawn every frame inside the host's scene.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/retained/Direct3DRM3.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// How a .x model's faces are filled (stored; the draw always fills solid).
enum FillModeEnum : int32_t {
  Points = 1,
  Wireframe = 2,
  Solid = 3,
};

/// How a .x model's faces are shaded (stored; the draw always shades Gouraud).
enum ShadeModeEnum : int32_t {
  Flat = 1,
  Gouraud = 2,
};

/// One group of the model: a triangle list with a material and an optional texture. Both lists
// end in a spare zero element, so each upper bound is the count of real entries.
struct XMeshGroup {
  /// The group's triangle list: three indices a triangle, then the spare.
  rt::Array<int16_t> Indices;
  /// The group's unlit vertices, then the spare.
  rt::Array<dx::D3DVERTEX> Vertices;
  /// The group's material (its ambient is set to white when drawn).
  dx::D3DMATERIAL7 Material;
  /// The group's texture; Nothing when it has none or it could not be loaded.
  rt::Ref<dx::DirectDrawSurface7> Texture;
  /// The texture file the .x file names for the group.
  std::string TextureFile;
  /// The group's bounding box.
  dx::D3DRMBOX Box;
};

/// A DirectX .x model: Load reads it through the retained-mode mesh builder into one indexed
/// triangle list per group; Render draws the groups inside the host's scene under the object's
/// own scale, rotation and position.
class cKorva_Xfile : public rt::Object {
 public:
  /// An empty model; drawing it draws nothing.
  cKorva_Xfile();
  /// Never throws.
  ~cKorva_Xfile() override;

  // --- properties ---
  /// The model's size in x, y and z, set by Load from the extents of the mesh.
  ///@{
  float Bounding_BOX_Width() const { return Bounding_BOX_Width_; }
  void Bounding_BOX_Width(float v) { Bounding_BOX_Width_ = v; }
  float Bounding_BOX_Height() const { return Bounding_BOX_Height_; }
  void Bounding_BOX_Height(float v) { Bounding_BOX_Height_ = v; }
  float Bounding_BOX_DEPH() const { return Bounding_BOX_DEPH_; }
  void Bounding_BOX_DEPH(float v) { Bounding_BOX_DEPH_ = v; }
  ///@}
  /// Stored only.
  ///@{
  float YawSpin() const { return YawSpin_; }
  void YawSpin(float v) { YawSpin_ = v; }
  float PitchSpin() const { return PitchSpin_; }
  void PitchSpin(float v) { PitchSpin_ = v; }
  ///@}
  /// Stored only.
  ///@{
  FillModeEnum FillMode() const { return FillMode_; }
  void FillMode(FillModeEnum v) { FillMode_ = v; }
  ShadeModeEnum ShadeMode() const { return ShadeMode_; }
  void ShadeMode(ShadeModeEnum v) { ShadeMode_ = v; }
  ///@}

  // --- loading ---
  /// Reads filename and converts its groups; with Try_LoadingTEXTURE, each group's texture file
  /// is loaded from the model's folder.
  /// Never fails towards the host: a failure shows "error loading xfile" and leaves Loaded False.
  void Load(const rt::Ref<korva_DX7>& KVX, const std::string& filename, rt::Boolean Try_LoadingTEXTURE = rt::True);
  /// Loads a texture for group Pindex; raises 13 for a non-numeric Pindex and 9 for a group
  /// that does not exist.
  // Group Pindex's texture from TEXTURE_file at 256 x 128; TextureFile is not changed.
  void Load_TEXURE(const rt::Ref<korva_DX7>& KVX, const rt::Variant& Pindex, const std::string& TEXTURE_file);
  /// Kept for hosts that rebuild their surfaces.
  /// Changes nothing.
  rt::Variant ReloadTextures(const rt::Ref<dx::DirectDraw7>& ddraw, const rt::Ref<dx::Direct3DDevice7>& dev);

  // --- drawing ---
  /// Draws every group, with the object's own transformation and the groups' textures when asked.
  /// Never fails; draws only after a completed Load. The world transform is identity afterwards.
  void Render(const rt::Ref<korva_DX7>& KVX, rt::Boolean Use_builtIN_transformation = rt::True,
              rt::Boolean Use_BuiltINtexture = rt::True);

  // --- boxes and collision ---
  /// The minimum corner of the box IScollision handled last; returns Empty.
  // The box IScollision handled last.
  rt::Variant GetMinExtent(float& X1, float& Y1, float& z1);
  /// The maximum corner of the box IScollision handled last; returns Empty.
  rt::Variant GetMaxExtent(float& x2, float& Y2, float& z2);
  /// The box IScollision handled last; returns Empty.
  rt::Variant GETBounding_BOX(dx::D3DRMBOX& RETBOX);
  /// Bounding_BOX_Width, Bounding_BOX_Height and Bounding_BOX_DEPH as one vector.
  dx::D3DVECTOR BOX_size();
  /// 1 (Integer) when the point lies strictly inside the placed box, else Empty.
  rt::Variant IScollision(const dx::D3DVECTOR& ObjectPOS);
  /// retVert = VERT with every position transformed by MATA; returns Empty. An undimensioned
  /// VERT raises 9.
  rt::Variant VerTEX_MatMULTILPY(const rt::Array<dx::D3DVERTEX>& VERT, const dx::D3DMATRIX& MATA,
                                 rt::Array<dx::D3DVERTEX>& retVert);

  /// \name Group 0's lists (raise 9 before the first load)
  ///@{
  // --- group 0's lists (subscript out of range before the first load) ---
  /// Copies group 0's vertices into Tver.
  void GETvertext(rt::Array<dx::D3DVERTEX>& Tver);
  /// Copies group 0's vertices and indices.
  void GET_ObjectVERTICES(rt::Array<dx::D3DVERTEX>& lpVert, rt::Array<int16_t>& lpINDICES);
  /// Group 0's vertex count.
  int32_t Vertext_count() const;
  /// Copies group 0's indices into Tindex.
  void GETindex(rt::Array<int16_t>& Tindex);
  /// Group 0's index count.
  ///@}
  int32_t INDEX_count() const;

  // --- placement ---
  /// The scale Render applies with its own transformation.
  ///@{
  dx::D3DVECTOR Vscal() const { return Vscal_; }
  void Vscal(const dx::D3DVECTOR& v) { Vscal_ = v; }
  ///@}
  /// The position Render applies with its own transformation.
  ///@{
  dx::D3DVECTOR vPosition() const { return vPosition_; }
  void vPosition(const dx::D3DVECTOR& v) { vPosition_ = v; }
  ///@}
  /// Degrees, as the engine's world-transform setters take them.
  ///@{
  dx::D3DVECTOR Vrotation() const { return Vrotation_; }
  void Vrotation(const dx::D3DVECTOR& v) { Vrotation_ = v; }
  ///@}
  /// Sets vPosition component by component; a non-numeric argument raises 13 (the components
  /// before it are kept).
  void Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets Vrotation (degrees) component by component; a non-numeric argument raises 13.
  void Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets Vscal component by component; a non-numeric argument raises 13.
  void Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);

  // --- state of the object, read-only (for hosts that inspect a model and for tests) ---
  /// Whether the latest Load completed.
  rt::Boolean Loaded() const { return Loaded_; }
  /// The number of groups read.
  int32_t GroupCount() const { return GroupCount_; }
  /// The groups read.
  const rt::Array<XMeshGroup>& Groups() const { return Groups_; }
  /// The 24 vertices of the model's box, as IScollision places it.
  const rt::Array<dx::D3DVERTEX>& BoxVertices() const { return BoxVertices_; }
  /// The folder of the loaded file (textures are looked for there).
  const std::string& FileFolder() const { return FileFolder_; }
  /// The retained-mode root the loads use.
  const rt::Ref<dx::Direct3DRM3>& RMRoot() const { return RMRoot_; }

  // --- the class's procedures on plain values ---
  /// The path up to and including its last "\" or "/"; empty text without one.
  static std::string Get_FileFolder(const std::string& path);
  /// The leading run of letters, digits, "_" and ".".
  static std::string Clean_FileName(const std::string& text);
  /// 1 and out = (x', y', z') / w; 0 with out unchanged when |w| < 1e-5.
  static int16_t Transform_Coord(dx::D3DVECTOR& out, const dx::D3DVECTOR& in, const dx::D3DMATRIX& M);
  /// Scale, rotation (degrees, the class's own angle factor) and position in one matrix.
  static dx::D3DMATRIX Make_TransformMatrix(const dx::D3DVECTOR& R, const dx::D3DVECTOR& S, const dx::D3DVECTOR& P);
  /// The 24-vertex box standing on y = 0, centred in x and z.
  static void Build_BoxVertices(const dx::DirectX7& DX, rt::Array<dx::D3DVERTEX>& vertices, const dx::D3DVECTOR& size,
                                const rt::Variant& TileX, const rt::Variant& TileY);
  /// The box around vertices; an undimensioned list raises 9.
  static dx::D3DRMBOX Get_VerticesBox(const rt::Array<dx::D3DVERTEX>& vertices);
  /// (x, y, z); a non-numeric argument raises 13.
  static dx::D3DVECTOR MakeVector(const rt::Variant& x, const rt::Variant& y, const rt::Variant& z);

 private:
  struct LoadFailure {};
  class LoadSteps;

  bool Find_TextureNames(const std::string& filename);
  void Add_GroupIndex(int32_t group, int32_t value);
  void Add_GroupVertex(int32_t group, const dx::D3DVERTEX& v);
  int16_t Get_GroupIndex(int32_t group, int32_t position) const { return Groups_(group).Indices(position); }
  int32_t Get_GroupIndexCount(int32_t group) const { return Groups_(group).Indices.UBound() + 1; }
  void ConvertGroup(LoadSteps& steps, const rt::Ref<korva_DX7>& KVX, const rt::Ref<dx::Direct3DRMMesh>& mesh, int32_t i,
                    const std::string& filename, bool tryTexture);
  void Render_Group(int32_t i, const rt::Ref<dx::Direct3DDevice7>& dev, rt::Boolean useTexture);
  rt::Boolean IsInside_WorldBox(const dx::D3DVECTOR& p);

  float Bounding_BOX_Width_ = 0, Bounding_BOX_Height_ = 0, Bounding_BOX_DEPH_ = 0;
  float YawSpin_ = 0, PitchSpin_ = 0;
  FillModeEnum FillMode_ = Solid;
  ShadeModeEnum ShadeMode_ = Gouraud;
  dx::D3DVECTOR vPosition_, Vscal_, Vrotation_;
  rt::Ref<dx::DirectX7> OwnDX7_;
  rt::Ref<dx::Direct3DRM3> RMRoot_;
  int32_t GroupCount_ = 0;
  rt::Array<XMeshGroup> Groups_;
  rt::Array<dx::D3DVERTEX> BoxVertices_;
  dx::D3DRMBOX ExtentsBox_;
  std::string FileFolder_;
  rt::Boolean Loaded_ = rt::False;
  // The texture-name scan of the load in progress.
  struct TextureScan {
    bool done = false;
    bool xfile = false;
    std::vector<std::string> names;
  } scan_;
};

}  // namespace korva
#pragma GCC visibility pop
