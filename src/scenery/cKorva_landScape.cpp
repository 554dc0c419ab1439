// Terrain loading, the grid builders and the plain setters. LoadTerrain checks the grid size
// before it allocates and builds everything in temporaries: the object changes only when the
// whole load has succeeded.
#include "scenery/cKorva_landScape.hpp"

#include <algorithm>
#include <cmath>

#include "images/cDIBSection.hpp"
#include "math/GLOB.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

namespace korva {

using dx::D3DLVERTEX;
using dx::D3DRMBOX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;
using rt::StoreSingle;
using rt::Variant;

namespace {

// GDI colour of red, green and blue 153 (alpha byte 0): the grey of the lit grid.
constexpr int32_t kGridGrey = 0x00999999;
// 16-bit indices address at most this many grid points.
constexpr double kMaxGridPoints = 32767;

}  // namespace

// INITIALIZE and LoadTerrain leave the water scale alone, so it gets its starting value of 1 here.
cKorva_landScape::cKorva_landScape() { Water_scal_ = D3DVECTOR{1, 1, 1}; }

// Must run before LoadTerrain, which reaches the engine through KVX. It also resets the placement,
// so Set_Position and Set_Scale belong after it.
void cKorva_landScape::INITIALIZE(const rt::Ref<korva_DX7>& cKVX) {
  KVX = cKVX;
  vPosition_ = D3DVECTOR{0, 0, 0};
  Vscal_ = D3DVECTOR{1, 1, 1};
}

void cKorva_landScape::Set_Position(const Variant& X, const Variant& Y, const Variant& z) {
  vPosition_ = GLOB::MakeVec3V(X, Y, z);
}

void cKorva_landScape::Set_Rotation(const Variant& X, const Variant& Y, const Variant& z) {
  Rotation = GLOB::MakeVec3V(X, Y, z);
}

void cKorva_landScape::Set_Scale(const Variant& X, const Variant& Y, const Variant& z) {
  Vscal_ = GLOB::MakeVec3V(X, Y, z);
}

D3DVECTOR cKorva_landScape::VectorSETPOS(const D3DVECTOR&) { return D3DVECTOR{0, 0, 0}; }

D3DLVERTEX cKorva_landScape::LVertexFromVec(const D3DVECTOR& v, int32_t color, const Variant& tu,
                                            const Variant& tv) const {
  D3DLVERTEX r{};
  r.x = v.x, r.y = v.y, r.z = v.z;
  r.color = color;
  r.specular = color;
  r.tu = tu.ToSingle();
  r.tv = tv.ToSingle();
  return r;
}

D3DLVERTEX cKorva_landScape::vecLVertex(const D3DVECTOR& v, int32_t color, const Variant& tu, const Variant& tv) {
  return LVertexFromVec(v, color, tu, tv);
}

D3DVERTEX cKorva_landScape::vecVertex(const D3DVECTOR& v, const Variant& tu, const Variant& tv) {
  D3DVERTEX r{};
  r.x = v.x, r.y = v.y, r.z = v.z;
  r.tu = tu.ToSingle();
  r.tv = tv.ToSingle();
  return r;
}

D3DVERTEX cKorva_landScape::RVertex(const D3DVECTOR& Vect, const D3DVECTOR& vNorm, float tu, float tv) {
  return D3DVERTEX{Vect.x, Vect.y, Vect.z, vNorm.x, vNorm.y, vNorm.z, tu, tv};
}

void cKorva_landScape::SetVertexType(CONST_Korva_VERTEX_TYPE vertextype) {
  // LoadTerrain sets the type back to Korva_VERTEX, so a choice made before loading is lost.
  VertexType = rt::CInt(static_cast<double>(vertextype));
}

// k advances along z first, as in LoadTerrain, so both vertex lists get the values of the same
// point. Before a load nX and nZ are 0 and no vertex is touched. With tu 4 and nX 64, the points
// at x = 16 get 1 and the last ones get 4.
void cKorva_landScape::SetTextureCoordinates(const Variant& tu, const Variant& tv) {
  const double u = tu.ToDouble(), v = tv.ToDouble();
  int32_t k = 0;
  for (int32_t x = 1; x <= nX; ++x)
    for (int32_t z = 1; z <= nZ; ++z) {
      ++k;
      const float U = StoreSingle(rt::Div(u * x, nX)), V = StoreSingle(rt::Div(v * z, nZ));
      Vertices(k).tu = U, Vertices(k).tv = V;
      LVertices(k).tu = U, LVertices(k).tv = V;
    }
}

D3DRMBOX cKorva_landScape::Get_VertexArrayBox(const rt::Array<D3DVERTEX>& a) {
  // The box starts from the first element, so the array must hold at least one.
  const int32_t lb = a.LBound(), ub = a.UBound();
  D3DRMBOX b{D3DVECTOR{a(lb).x, a(lb).y, a(lb).z}, D3DVECTOR{a(lb).x, a(lb).y, a(lb).z}};
  for (int32_t i = lb + 1; i <= ub; ++i) {
    const D3DVERTEX& v = a(i);
    if (v.x < b.min.x) b.min.x = v.x;
    if (v.y < b.min.y) b.min.y = v.y;
    if (v.z < b.min.z) b.min.z = v.z;
    if (v.x > b.max.x) b.max.x = v.x;
    if (v.y > b.max.y) b.max.y = v.y;
    if (v.z > b.max.z) b.max.z = v.z;
  }
  return b;
}

// Reads PrecisionValue, nX and nZ, so it runs after LoadTerrain has stored them. 64 points at
// precision 4 give a width of 256.
void cKorva_landScape::BuildWaterQuad() {
  const int32_t white = KVX->DX_7()->CreateColorRGBA(1, 1, 1, 1);
  WaterWidth = StoreSingle(PrecisionValue * nX);
  WaterDepth = StoreSingle(PrecisionValue * nZ);
  WaterQuad[1] = LVertexFromVec(D3DVECTOR{WaterWidth, 0, 0}, white, 1, 1);
  WaterQuad[2] = LVertexFromVec(D3DVECTOR{0, 0, 0}, white, 0, 1);
  WaterQuad[3] = LVertexFromVec(D3DVECTOR{WaterWidth, 0, WaterDepth}, white, 1, 0);
  WaterQuad[4] = LVertexFromVec(D3DVECTOR{0, 0, WaterDepth}, white, 0, 0);
}

void cKorva_landScape::BuildBillboardQuad() {
  const auto root = KVX->DX_7();
  root->CreateD3DVertex(-1, 1, -1, 0, 0, -1, 0, 0, BillboardQuad[0]);
  root->CreateD3DVertex(1, 1, -1, 0, 0, -1, 1, 0, BillboardQuad[1]);
  root->CreateD3DVertex(-1, -1, -1, 0, 0, -1, 0, 1, BillboardQuad[2]);
  root->CreateD3DVertex(1, -1, -1, 0, 0, -1, 1, 1, BillboardQuad[3]);
}

void cKorva_landScape::LoadTerrain(const std::string& HeightMapFile, const Variant& precision, const Variant& YFactor,
                                   float tu, float tv, const std::string& TexTurefile) {
  D3DMATRIX matrix;
  KVX->DX_7()->IdentityMatrix(matrix);

  auto dib = rt::New<cDIBSection>();
  dib->CreateFromPicture(win::LoadPicture(HeightMapFile));

  // Starting from the present texture means that an empty file name keeps it.
  rt::Ref<dx::DirectDrawSurface7> texture = TerrainTexture;
  if (!TexTurefile.empty()) texture = KVX->CreateTextureEX(TexTurefile, 256, 256);

  // The grid size first: nothing is allocated for a grid the 16-bit indices cannot address.
  const double p = precision.ToDouble();
  // Kept as doubles until the range checks have passed, so an oversized quotient cannot wrap. A
  // picture 256 pixels wide at precision 4 gives 64 points.
  const double gx = rt::Int(rt::Div(dib->width(), p)), gz = rt::Int(rt::Div(dib->Height(), p));
  // NaN makes the comparisons below false, so it needs a test of its own.
  if (std::isnan(gx) || std::isnan(gz)) rt::Raise(rt::errOverflow);
  if (gx < 2 || gz < 2) rt::Raise(rt::errSubscript);
  // Both counts are at least 2 here, so a product within the limit also keeps each of them within
  // int16_t. 181 by 181 (32761) passes, 182 by 181 (32942) raises.
  if (gx * gz > kMaxGridPoints) rt::Raise(rt::errOverflow);
  const int16_t nx = static_cast<int16_t>(gx), nz = static_cast<int16_t>(gz);
  const int32_t points = int32_t{nx} * nz;
  const double yf = YFactor.ToDouble();

  // Grid coordinates and point numbers start at 1; the loop below does not fill element 0 of these
  // arrays.
  rt::Array2<float> heights(0, nx, 0, nz);
  rt::Array<D3DVERTEX> vertices(0, points);
  rt::Array<D3DLVERTEX> lvertices(0, points);

  D3DVECTOR lo{1e8f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  const win::HDC hdc = dib->hDC();
  int32_t k = 0;
  for (int32_t x = 1; x <= nx; ++x)
    for (int32_t z = 1; z <= nz; ++z) {
      const int32_t col = rt::CLng((x - 1) * p), row = rt::CLng((z - 1) * p);
      const int32_t c = static_cast<int32_t>(win::GetPixel(hdc, col, row));
      // The low byte of a GDI colour is red. A position GetPixel cannot read comes back as
      // CLR_INVALID, -1 once signed, and gives the height -1.
      heights(x, z) = static_cast<float>(c % 256);
      ++k;
      const double U = double(tu) * x / nx, V = double(tv) * z / nz;
      // Point x reads pixel (x - 1) * p but stands at x * p: at precision 4 the first point reads
      // pixel 0 and stands at 4.
      const D3DVECTOR P{StoreSingle(x * p), StoreSingle(heights(x, z) * yf), StoreSingle(z * p)};
      vertices(k) = D3DVERTEX{P.x, P.y, P.z, 0, 0, 0, StoreSingle(U), StoreSingle(V)};
      rt::Randomize();
      lvertices(k) = LVertexFromVec(P, kGridGrey, U, V);
      lo = D3DVECTOR{std::min(lo.x, P.x), std::min(lo.y, P.y), std::min(lo.z, P.z)};
      hi = D3DVECTOR{std::max(hi.x, P.x), std::max(hi.y, P.y), std::max(hi.z, P.z)};
    }

  rt::Array<int16_t> indices(0, 6 * (nx - 1) * (nz - 1) - 1);
  int32_t c = 0;
  for (int32_t x = 1; x <= nx - 1; ++x)
    for (int32_t z = 1; z <= nz - 1; ++z) {
      // A is the number of point (x, z) and B that of (x + 1, z); with nz 64, x 2 and z 3 they are
      // 67 and 131. The cell's two triangles, 68-131-67 and 68-132-131, share the edge from A + 1
      // to B. The largest number, nx * nz, was checked above, so CInt cannot overflow.
      const int32_t A = (x - 1) * nz + z, B = x * nz + z;
      const int32_t cell[6] = {A + 1, B, A, A + 1, B + 1, B};
      for (int32_t i = 0; i < 6; ++i) indices(c + i) = rt::CInt(cell[i]);
      c += 6;
    }

  const double hx = std::fabs(double(hi.x) - lo.x) / 2, hy = std::fabs(double(hi.y) - lo.y) / 2,
               hz = std::fabs(double(hi.z) - lo.z) / 2;
  const D3DVECTOR centre{StoreSingle((double(lo.x) + hi.x) / 2), StoreSingle((double(lo.y) + hi.y) / 2),
                         StoreSingle((double(lo.z) + hi.z) / 2)};
  // The largest half extent times the root of 2 is the corner distance of a flat, square grid:
  // half extents of 126, 0 and 126 give about 178.2.
  const float radius = StoreSingle(std::max({hx, hy, hz}) * std::sqrt(2.0));
  const D3DRMBOX box = Get_VertexArrayBox(vertices);

  // Everything is built: commit.
  LoadMatrix = matrix;
  TerrainTexture = texture;
  nX = nx, nZ = nz;
  Precision = precision;
  PrecisionValue = p;
  Heights = std::move(heights);
  Vertices = std::move(vertices);
  LVertices = std::move(lvertices);
  Indices = std::move(indices);
  Centre = centre;
  Radius = radius;
  VertexType = Korva_VERTEX;
  BuildWaterQuad();
  // Each load puts the water phase, the texture repeat and the collision distance back to these
  // values, so a host's own settings must follow LoadTerrain.
  WaterPhase = 0.05f;
  WaterTexScale = 1.0f;
  PrecisionCollide_ = 5.0f;
  is_ACTIVE_ = rt::True;
  Box = box;
  SmallGrid = SmallBounds(box);
  BuildBillboardQuad();
}

}  // namespace korva
