#pragma once
// A terrain made from the red channel of a height-map picture: a grid of points held as unlit
// and lit vertices, two triangles per cell in one 16-bit index list, with altitude and
// collision queries over the 3 by 3 cells around a point, a water rectangle and a
// camera-facing billboard square. A failed load never leaves a half-built grid behind.
#include <array>
#include <cstdint>
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// The terrain's vertex kinds (SetVertexType): lit, unlit, screen (transformed and lit).
enum CONST_Korva_VERTEX_TYPE : int32_t {
  Korva_LVERTEX = 1,
  Korva_VERTEX = 2,
  Korva_TLVERTEX = 3,
};

/// A height-map terrain with altitude and collision queries, water and billboards.
class cKorva_landScape : public rt::Object {
 public:
  cKorva_landScape();
  ~cKorva_landScape() override = default;

  // --- public variables --------------------------------------------------------------------
  /// Distance under which DetectCollision reports a hit.
  ///@{
  float PrecisionCollide() const { return PrecisionCollide_; }
  void PrecisionCollide(float v) { PrecisionCollide_ = v; }
  ///@}
  /// Stored for the host; the class does not read it.
  ///@{
  rt::Boolean CHECK_Colision() const { return CHECK_Colision_; }
  void CHECK_Colision(rt::Boolean v) { CHECK_Colision_ = v; }
  ///@}
  /// The queries answer only while this is True.
  ///@{
  rt::Boolean is_ACTIVE() const { return is_ACTIVE_; }
  void is_ACTIVE(rt::Boolean v) { is_ACTIVE_ = v; }
  ///@}
  /// Last visibility test: 0 culled, 1 partly visible, 2 fully visible.
  ///@{
  int16_t Visible() const { return Visible_; }
  void Visible(int16_t v) { Visible_ = v; }
  ///@}

  /// Keeps the engine; position (0, 0, 0), scale (1, 1, 1).
  void INITIALIZE(const rt::Ref<korva_DX7>& cKVX);

  // --- ray queries ---------------------------------------------------------------------------
  /// True when the terrain's bounding sphere is at least partly in view; sets Visible.
  rt::Boolean CheckIfVisible();
  /// Dest becomes the unit direction from Origin toward it (while is_ACTIVE); True when the
  /// surface lies within PrecisionCollide along it.
  rt::Boolean DetectCollision(const dx::D3DVECTOR& Origin, dx::D3DVECTOR& Dest);
  /// dV1 x dV2.
  dx::D3DVECTOR VCrossProduct(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2);
  /// dV1 · dV2.
  float VDotProduct(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2);
  /// dV1 - dV2.
  dx::D3DVECTOR VSubtract(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2);
  /// Terrain coordinates.
  float Get_Altitude_U(const dx::D3DVECTOR& VEC);
  /// As Get_Altitude_U, the v result of the cell search (terrain coordinates).
  float Get_Altitude_V(const dx::D3DVECTOR& VEC);
  /// World coordinates (vPosition and Vscal applied).
  float Get_Altitude_EX(const dx::D3DVECTOR& VEC);
  /// Get_Altitude_U at a world point (0 outside the terrain).
  float Get_Angle_U(const dx::D3DVECTOR& VEC);
  /// Get_Altitude_V at a world point (0 outside the terrain).
  float Get_Angle_V(const dx::D3DVECTOR& VEC);

  // --- loading and builders ------------------------------------------------------------------
  /// Builds the grid from the picture's red channel (a point every precision pixels, heights
  /// times YFactor) with the texture; raises 9 for too few points, 6 for too many, 53 for no file.
  void LoadTerrain(const std::string& HeightMapFile, const rt::Variant& precision, const rt::Variant& YFactor,
                   float tu, float tv, const std::string& TexTurefile = {});
  /// (0, 0, 0) whatever the argument.
  dx::D3DVECTOR VectorSETPOS(const dx::D3DVECTOR& Vorigin);
  /// A lit vertex at v in the colour, with texture coordinates.
  dx::D3DLVERTEX vecLVertex(const dx::D3DVECTOR& v, int32_t color, const rt::Variant& tu, const rt::Variant& tv);
  /// A vertex at v with an up normal and texture coordinates.
  dx::D3DVERTEX vecVertex(const dx::D3DVECTOR& v, const rt::Variant& tu, const rt::Variant& tv);
  /// A vertex of position, normal and texture coordinates.
  dx::D3DVERTEX RVertex(const dx::D3DVECTOR& Vect, const dx::D3DVECTOR& vNorm, float tu, float tv);

  // --- drawing and water ---------------------------------------------------------------------
  /// True (-1) draws the lit vertices with device lighting off, False the unlit ones with it on.
  void RenderAll(rt::Boolean LIGH = rt::True);
  /// Draws the water square (while enabled) under Water_scal and Water_Position.
  void Water_Render();
  /// Draws the bound texture on a camera-facing square Widt by Heig standing at ObJPOS.
  void Render_BilBoard(const dx::D3DVECTOR& ObJPOS, float Widt, float Heig);
  /// Repeats the texture tu by tv times over the grid.
  void SetTextureCoordinates(const rt::Variant& tu, const rt::Variant& tv);
  /// Which vertex list RenderAll draws.
  void SetVertexType(CONST_Korva_VERTEX_TYPE vertextype);
  /// The water's height.
  void SetWaterAltitude(float ALTITUDE);
  /// Never fails: an unreadable file leaves the water untextured.
  void Load_Watertexture(const std::string& WtexFile);
  /// Alpha blending of the water (AlphaFactor) and its animation.
  void SetWaterEffect(rt::Boolean alpha, float AlphaFactor = 0.4f, rt::Boolean Animated = rt::False);
  /// Enables the water whatever OnOff holds.
  void SetWaterEnable(rt::Boolean OnOff);
  /// How often the water texture repeats.
  void SetWaterTextureScale(float ScaleTexture);

  // --- placement -----------------------------------------------------------------------------
  /// The terrain's scale in the world.
  ///@{
  dx::D3DVECTOR Vscal() const { return Vscal_; }
  void Vscal(const dx::D3DVECTOR& v) { Vscal_ = v; }
  ///@}
  /// The terrain's position in the world.
  ///@{
  dx::D3DVECTOR vPosition() const { return vPosition_; }
  void vPosition(const dx::D3DVECTOR& v) { vPosition_ = v; }
  ///@}
  /// Sets vPosition.
  void Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Stored only; nothing applies it.
  void Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets Vscal.
  void Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// The water square's scale (0 draws nothing until set).
  ///@{
  dx::D3DVECTOR Water_scal() const { return Water_scal_; }
  void Water_scal(const dx::D3DVECTOR& v) { Water_scal_ = v; }
  ///@}
  /// True when vPOS lies over the water square and below its height + Max_OverWaterAltitude.
  rt::Boolean Water_Collision(const dx::D3DVECTOR& vPOS, float Max_OverWaterAltitude = 5.0f);
  /// The water square's position.
  ///@{
  dx::D3DVECTOR Water_Position() const { return Water_Position_; }
  void Water_Position(const dx::D3DVECTOR& v) { Water_Position_ = v; }
  ///@}

  // --- read-only views of the built state (tools and tests) ----------------------------------
  /// Grid points along x.
  int16_t GridPointsX() const { return nX; }
  /// Grid points along z.
  int16_t GridPointsZ() const { return nZ; }
  /// The sampled heights.
  const rt::Array2<float>& HeightGrid() const { return Heights; }
  /// The unlit grid vertices.
  const rt::Array<dx::D3DVERTEX>& GridVertices() const { return Vertices; }
  /// The lit grid vertices.
  const rt::Array<dx::D3DLVERTEX>& GridLVertices() const { return LVertices; }
  /// The index list, two triangles per cell.
  const rt::Array<int16_t>& GridIndices() const { return Indices; }
  /// The water square (elements 1 to 4).
  const std::array<dx::D3DLVERTEX, 5>& WaterVertices() const { return WaterQuad; }
  /// The billboard square.
  const std::array<dx::D3DVERTEX, 4>& BillboardVertices() const { return BillboardQuad; }
  /// Centre of the bounding sphere.
  dx::D3DVECTOR BoundCentre() const { return Centre; }
  /// Radius of the bounding sphere.
  float BoundRadius() const { return Radius; }
  /// The grid's bounding box.
  dx::D3DRMBOX BoundBox() const { return Box; }
  /// The water animation's phase.
  float WaterPhaseValue() const { return WaterPhase; }
  /// The water texture's repeat.
  float WaterTextureScaleValue() const { return WaterTexScale; }
  /// The vertex type set by SetVertexType.
  int16_t VertexTypeValue() const { return VertexType; }
  /// The terrain's texture.
  rt::Ref<dx::DirectDrawSurface7> TerrainTextureSurface() const { return TerrainTexture; }

 private:
  /// The values one ray query carries from cell to cell.
  struct CellHits {
    uint8_t hit1 = 0, hit2 = 0;
    double t1 = 0, u1 = 0, v1 = 0;
    double t2 = 0, u2 = 0, v2 = 0;
  };
  enum class Pick { Height, U, V };

  uint8_t Ray_TriangleHit(const dx::D3DVECTOR& O, const dx::D3DVECTOR& D, const dx::D3DVECTOR& C0,
                          const dx::D3DVECTOR& C1, const dx::D3DVECTOR& C2, double& t, double& u, double& v) const;
  /// Tests the cells around O with the ray (O, D) until `stop` holds for one; false when none does.
  template <class Stop>
  bool CellSearch(const dx::D3DVECTOR& O, const dx::D3DVECTOR& D, CellHits& h, Stop stop) const;
  /// The same answer as CellSearch from the one cell that holds O, when that is certain.
  template <class Stop>
  bool HolderCell(const dx::D3DVECTOR& O, const dx::D3DVECTOR& D, CellHits& h, Stop stop, bool& found) const;
  /// No step of a triangle test on this grid with this ray can leave the float range.
  bool Unchecked(const dx::D3DVECTOR& O, const dx::D3DVECTOR& D) const;
  static bool SmallBounds(const dx::D3DRMBOX& box);
  float Altitude(const dx::D3DVECTOR& VEC, Pick pick) const;
  /// Position of grid point k, unchecked: the cell loops keep k within 1 .. nX * nZ.
  dx::D3DVECTOR GridPoint(int32_t k) const {
    const dx::D3DLVERTEX& v = LVertices.data()[k];
    return dx::D3DVECTOR{v.x, v.y, v.z};
  }
  /// The world point mapped into terrain coordinates; false when it lies outside.
  bool WorldToTerrain(const dx::D3DVECTOR& VEC, dx::D3DVECTOR& local) const;
  dx::D3DLVERTEX LVertexFromVec(const dx::D3DVECTOR& v, int32_t color, const rt::Variant& tu,
                                const rt::Variant& tv) const;
  static dx::D3DRMBOX Get_VertexArrayBox(const rt::Array<dx::D3DVERTEX>& a);
  void BuildWaterQuad();
  void BuildBillboardQuad();

  float PrecisionCollide_ = 0;
  rt::Boolean CHECK_Colision_ = rt::False;
  rt::Boolean is_ACTIVE_ = rt::False;
  int16_t Visible_ = 0;
  rt::Array2<float> Heights;
  rt::Array<dx::D3DVERTEX> Vertices;
  rt::Array<dx::D3DLVERTEX> LVertices;
  std::array<dx::D3DVERTEX, 4> BillboardQuad{};
  rt::Array<int16_t> Indices;
  int16_t VertexType = 0;
  dx::D3DVECTOR Centre{};
  float Radius = 0;
  rt::Boolean WaterAlpha = rt::False;
  rt::Boolean WaterEnabled = rt::False;
  rt::Boolean WaterAnimated = rt::False;
  float WaterPhase = 0;
  float WaterTexScale = 0;
  std::array<dx::D3DLVERTEX, 5> WaterQuad{};  ///< element 0 is never used
  rt::Ref<dx::DirectDrawSurface7> TerrainTexture;
  rt::Ref<dx::DirectDrawSurface7> WaterTexture;
  rt::Boolean WaterTextured = rt::False;
  dx::D3DVECTOR Water_Position_{};
  dx::D3DVECTOR Water_scal_{};
  float WaterWidth = 0, WaterDepth = 0;
  int16_t nX = 0, nZ = 0;
  rt::Variant Precision;
  double PrecisionValue = 0;  ///< Precision as a number
  rt::Ref<korva_DX7> KVX;
  dx::D3DVECTOR vPosition_{};
  dx::D3DVECTOR Vscal_{};
  dx::D3DVECTOR Rotation{};
  dx::D3DRMBOX Box{};
  bool SmallGrid = false;  ///< every grid coordinate within the range where ray tests need no checks
  dx::D3DMATRIX LoadMatrix{};  ///< set at load, read by nothing
};

}  // namespace korva
#pragma GCC visibility pop
