// Independent checks of the pipeline against the DirectX 7 fixed-function rules the engine's
// callers depend on. Every expected value is worked out here from the rules (row-vector
// transforms, viewport mapping, the lighting and fog equations, the top-left fill rule...), in
// double precision, with tolerances a correct rasteriser of that class meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// Double-precision pi. Where it feeds a float parameter it is cast at the call, so the angle is
// rounded once and the reference arithmetic itself stays in double.
constexpr double kPi = 3.14159265358979323846;
// Background that DrawProbe fills its frame with. A pixel counts as drawn when it differs from
// this value, so a lit result of exactly 0x5A5A5A5A would be missed, while a black result is still
// found.
constexpr uint32_t kSentinel = 0x5A5A5A5A;

// ---------------------------------------------------------------------------------------------
// Small double-precision vector and matrix helpers (row vectors, as the device uses them).

using Vec3 = std::array<double, 3>;
Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Scl(Vec3 a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Len(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector divides by zero here and yields NaN. That is why LightReference normalises a
// light's direction only for directional and spot lights, since the point lights below are built
// with an empty direction.
Vec3 Unit(Vec3 a) { return Scl(a, 1 / Len(a)); }
Vec3 Cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
D3DVECTOR DV(Vec3 a) {
  return D3DVECTOR{static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
}
Vec3 FromDV(const D3DVECTOR& v) { return {v.x, v.y, v.z}; }

// With row vectors, Mul(a, b) is the transform that applies a first and then b, so Mul(RotY(x),
// Translation(t)) turns about the origin and then moves. Each sum is formed in double and rounded
// to float once, which keeps long chains close to the exact product.
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.at(i, k)) * b.at(k, j);
      r.at(i, j) = static_cast<float>(s);
    }
  return r;
}

// Gauss-Jordan elimination on the 4x8 block [M | I]: the row operations that turn the left half
// into the identity turn the right half into the inverse. The matrix must be invertible, because a
// singular one leaves a zero pivot to divide by. The tests pass rotations and translations
// combined.
D3DMATRIX Inverse(const D3DMATRIX& m) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m.at(i, j) : (j - 4 == i ? 1 : 0);
  for (int c = 0; c < 4; ++c) {
    // Partial pivoting: the remaining row with the largest entry in this column is brought up.
    // Without it a zero on the diagonal, as a quarter turn produces, would stop a perfectly
    // invertible matrix from being reduced.
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[p][j]);
    // The pivot is copied before the row is divided, because the division also changes a[c][c]
    // itself. Dividing by the live element would scale the columns after c by 1 instead of by the
    // pivot.
    const double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        // Copied for the same reason as the pivot: the subtraction at j == c sets a[r][c] to zero,
        // and the columns after it still need the old factor.
        const double k = a[r][c];
        for (int j = 0; j < 8; ++j) a[r][j] -= k * a[c][j];
      }
  }
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.at(i, j) = static_cast<float>(a[i][j + 4]);
  return r;
}

// p * M with w = 1 (returns x, y, z and w).
std::array<double, 4> Apply(Vec3 p, const D3DMATRIX& m) {
  std::array<double, 4> o{};
  for (int j = 0; j < 4; ++j) o[j] = p[0] * m.at(0, j) + p[1] * m.at(1, j) + p[2] * m.at(2, j) + m.at(3, j);
  return o;
}
// Drops w without dividing by it, so it fits matrices whose last column is (0, 0, 0, 1), such as
// world, view and their inverses. A projection has to go through Apply and an explicit division.
Vec3 Point(Vec3 p, const D3DMATRIX& m) {
  auto o = Apply(p, m);
  return {o[0], o[1], o[2]};
}
// Leaves out row 3, so a translation does not affect a direction. The length is not restored
// either, and callers that need a unit vector wrap the result in Unit.
Vec3 Dir(Vec3 d, const D3DMATRIX& m) {
  Vec3 o{};
  for (int j = 0; j < 3; ++j) o[j] = d[0] * m.at(0, j) + d[1] * m.at(1, j) + d[2] * m.at(2, j);
  return o;
}

// In row-vector form a positive angle turns +y towards +z: the second row, which is the image of
// (0, 1, 0), reads (0, cos a, sin a). Transposing it would turn the other way.
D3DMATRIX RotX(double a) {
  D3DMATRIX m = Identity();
  m.m22 = float(std::cos(a)), m.m23 = float(std::sin(a)), m.m32 = float(-std::sin(a)), m.m33 = float(std::cos(a));
  return m;
}
// A positive angle turns +z towards +x. At a quarter turn (x, y, z) becomes (z, y, -x), which the
// transform test relies on to make the order of rotation and translation visible.
D3DMATRIX RotY(double a) {
  D3DMATRIX m = Identity();
  m.m11 = float(std::cos(a)), m.m13 = float(-std::sin(a)), m.m31 = float(std::sin(a)), m.m33 = float(std::cos(a));
  return m;
}
// A positive angle turns +x towards +y, so a quarter turn maps (x, y) to (-y, x).
D3DMATRIX RotZ(double a) {
  D3DMATRIX m = Identity();
  m.m11 = float(std::cos(a)), m.m12 = float(std::sin(a)), m.m21 = float(-std::sin(a)), m.m22 = float(std::cos(a));
  return m;
}
// Sets the diagonal alone and so depends on a default-constructed D3DMATRIX holding zeros
// elsewhere. A negative factor mirrors the geometry and with it the winding on screen, which the
// culling test uses.
D3DMATRIX Scale(float x, float y, float z) {
  D3DMATRIX m;
  m.m11 = x, m.m22 = y, m.m33 = z, m.m44 = 1;
  return m;
}

D3DCOLORVALUE CV(float r, float g, float b, float a = 1) { return D3DCOLORVALUE{r, g, b, a}; }
// Extracts the 8-bit channel at the given shift (24 alpha, 16 red, 8 green, 0 blue) as a double,
// so that expected values can be computed from it without integer division.
double Ch(uint32_t argb, int shift) { return static_cast<double>((argb >> shift) & 0xFF); }

// A 4x4 pre-transformed quad covering pixels [x0, x1) x [y0, y1) (whole-number corners).
std::vector<D3DTLVERTEX> TLQuad(float x0, float y0, float x1, float y1, uint32_t c, float z = 0.5f, uint32_t spec = 0) {
  // The corners run top-left, top-right, bottom-left, bottom-right, the order a triangle strip
  // needs. The first triangle is then clockwise on screen, so the quad survives the default
  // culling of counter-clockwise faces. Texture coordinates run from 0 to 1 across it.
  return {TL(x0, y0, c, z, 1, 0, 0, spec), TL(x1, y0, c, z, 1, 1, 0, spec), TL(x0, y1, c, z, 1, 0, 1, spec),
          TL(x1, y1, c, z, 1, 1, 1, spec)};
}
// The count n is in vertices, not primitives: one triangle passes 3 and a strip of two triangles
// passes 4. Returning the status lets each test assert on it before it looks at pixels.
int32_t Draw(Rasterizer& r, const DeviceState& s, const Frame& f, int type, uint32_t fvf, const void* v, size_t n) {
  return r.DrawPrimitive(s, f.Target(), type, fvf, v, static_cast<int32_t>(n));
}

// ---------------------------------------------------------------------------------------------
// Initial device state

TEST(AuditDefaults, InitialStatesAreTheDirectX7Defaults) {
  // Callers read some of these back (GetRenderState) and rely on the others being in force.
  const DeviceState s = DeviceState::Defaults();
  struct Case {
    int state;
    uint32_t value;
  } render[] = {{rs::ZENABLE, 1},          {rs::FILLMODE, fill::SOLID},       {rs::SHADEMODE, shade::GOURAUD},
                {rs::ZWRITEENABLE, 1},     {rs::ALPHATESTENABLE, 0},          {rs::LASTPIXEL, 1},
                {rs::SRCBLEND, blend::ONE}, {rs::DESTBLEND, blend::ZERO},     {rs::CULLMODE, cull::CCW},
                {rs::ZFUNC, cmp::LESSEQUAL}, {rs::ALPHAREF, 0},               {rs::ALPHAFUNC, cmp::ALWAYS},
                {rs::ALPHABLENDENABLE, 0}, {rs::FOGENABLE, 0},                {rs::SPECULARENABLE, 0},
                {rs::FOGCOLOR, 0},         {rs::FOGTABLEMODE, fog::NONE},     {rs::FOGSTART, FBits(0)},
                {rs::FOGEND, FBits(1)},    {rs::FOGDENSITY, FBits(1)},        {rs::LIGHTING, 1},
                {rs::AMBIENT, 0},          {rs::FOGVERTEXMODE, fog::NONE},    {rs::COLORVERTEX, 1},
                {rs::LOCALVIEWER, 1},      {rs::NORMALIZENORMALS, 0},         {rs::DIFFUSEMATERIALSOURCE, mcs::COLOR1},
                {rs::SPECULARMATERIALSOURCE, mcs::COLOR2}, {rs::AMBIENTMATERIALSOURCE, mcs::MATERIAL},
                {rs::EMISSIVEMATERIALSOURCE, mcs::MATERIAL}};
  // The state array holds 32-bit words, so the float-valued fog states are compared by bit
  // pattern: FOGEND has to hold the bits of 1.0f, not the integer 1.
  for (const Case& c : render) EXPECT_EQ(s.renderStates[c.state], c.value) << "render state " << c.state;
  // Only stage 0 is active by default, and each stage selects the texture coordinate set of its
  // own index. The expected table is therefore rebuilt for each i.
  for (int i = 0; i < kStageCount; ++i) {
    Case stage[] = {{tss::COLOROP, i == 0 ? uint32_t(top::MODULATE) : uint32_t(top::DISABLE)},
                    {tss::COLORARG1, ta::TEXTURE},
                    {tss::COLORARG2, ta::CURRENT},
                    {tss::ALPHAOP, i == 0 ? uint32_t(top::SELECTARG1) : uint32_t(top::DISABLE)},
                    {tss::ALPHAARG1, ta::TEXTURE},
                    {tss::ALPHAARG2, ta::CURRENT},
                    {tss::TEXCOORDINDEX, uint32_t(i)},
                    {tss::ADDRESSU, taddress::WRAP},
                    {tss::ADDRESSV, taddress::WRAP},
                    {tss::MAGFILTER, tfilter::POINT},
                    {tss::MINFILTER, tfilter::POINT},
                    {tss::MIPFILTER, tfilter::MIP_NONE}};
    for (const Case& c : stage) EXPECT_EQ(s.stageStates[i][c.state], c.value) << "stage " << i << " state " << c.state;
  }
  // Walks all 16 elements of each matrix. k % 5 == 0 picks k = 0, 5, 10 and 15, which are the
  // diagonal, so the three transforms must start as exact identities.
  for (const D3DMATRIX* m : {&s.world, &s.view, &s.projection})
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m->at(k / 4, k % 4), k % 5 == 0 ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Transforms and viewport mapping

TEST(AuditTransform, RowVectorWorldViewProjectionAndFullViewportMapping) {
  // A non-square viewport away from the origin with a depth range of [0.25, 0.75].
  Frame f(80, 60, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  const D3DVIEWPORT7 vp{10, 6, 40, 30, 0.25f, 0.75f};
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 80, 60, 0, 1}, 0, nullptr, 2, 0, 1.0f);
  DeviceState s = StateFor(f);
  s.viewport = vp;
  // Rotation then translation: the order matters for every matrix here.
  s.world = Mul(RotY(kPi / 2), Translation(1, 0.5f, 2));
  // A tilt and an offset on every axis leave no component of the view at zero, so a transposed
  // matrix or a swapped multiplication moves the point to a different pixel.
  s.view = Mul(RotX(0.15), Translation(0.2f, -0.3f, 4));
  // The aspect ratio is taken from the viewport (40 by 30), not from the 80 by 60 frame.
  s.projection = Perspective(static_cast<float>(kPi / 3), 40.0f / 30.0f, 1, 50);
  struct Case {
    Vec3 p;
  } cases[] = {{{1, 0.5, 0.2}}, {{0.4, -0.6, 1.5}}, {{-1.2, 0.9, -0.4}}};
  for (const Case& c : cases) {
    // The first point, (1, 0.5, 0.2), becomes (0.2, 0.5, -1) under the quarter turn and (1.2, 1,
    // 1) after the translation. Translating first would give a different world position and so a
    // different pixel.
    const auto clip = Apply(Point(Point(c.p, s.world), s.view), s.projection);
    // The perspective division has to precede the viewport mapping. nx and ny then lie in [-1, 1]
    // for visible points, and nz runs from 0 at the near plane to 1 at the far plane.
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    const double sx = vp.lX + (1 + nx) * vp.lWidth / 2, sy = vp.lY + (1 - ny) * vp.lHeight / 2;
    const double sz = vp.minz + nz * (vp.maxz - vp.minz);
    // Keep the point away from pixel borders so that rounding rules do not matter.
    ASSERT_GT(std::fabs(sx - std::floor(sx) - 0.5), 0.1) << sx << "," << sy;
    // Pixel centres are whole numbers, so the border between two pixels lies at a fraction of one
    // half. These assertions guard the test's own inputs: a changed point that lands near a border
    // stops here instead of failing for a rounding reason.
    ASSERT_GT(std::fabs(sy - std::floor(sy) - 0.5), 0.1) << sx << "," << sy;
    ASSERT_TRUE(sx > vp.lX && sx < vp.lX + vp.lWidth - 1 && sy > vp.lY && sy < vp.lY + vp.lHeight - 1);
    // Adding one half before the floor picks the pixel whose whole-number centre is nearest, for
    // example 29.7 gives 30 and 30.4 gives 30 as well.
    const int px = static_cast<int>(std::floor(sx + 0.5)), py = static_cast<int>(std::floor(sy + 0.5));
    // A new frame per point, of the same size as f, so that the count of one and the depth read
    // back belong to this point alone. The state keeps the viewport set above.
    Frame g(80, 60, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    r.Clear(g.Target(), D3DVIEWPORT7{0, 0, 80, 60, 0, 1}, 0, nullptr, 2, 0, 1.0f);
    std::vector<D3DLVERTEX> pt{LV(float(c.p[0]), float(c.p[1]), float(c.p[2]), 0xFFFFFFFF)};
    ASSERT_EQ(Draw(r, s, g, prim::POINTLIST, 0x1E2, pt.data(), 1), DD_OK);
    EXPECT_EQ(g.Count(0xFFFFFF), 1);
    EXPECT_EQ(g.At(px, py) & 0xFFFFFF, 0xFFFFFFu) << "expected at " << sx << "," << sy;
    // The tolerance is in steps of the 16-bit depth buffer, whose full range is 65535. Three steps
    // leave room for float rounding in the matrices while a missing minz/maxz mapping would be off
    // by thousands.
    EXPECT_NEAR(static_cast<double>(g.RawDepth(px, py)), sz * 65535, 3.0) << "depth " << sz;
  }
}

TEST(AuditTransform, LargeTriangleFillsExactlyTheMappedViewportRectangle) {
  // A triangle far larger than the view volume, at a known depth, through an offset viewport:
  // exactly the viewport's pixels are drawn, with the depth mapped into [minz, maxz].
  Frame f(64, 48, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 64, 48, 0, 1}, 0, nullptr, 2, 0, 1.0f);
  DeviceState s = StateFor(f);
  s.viewport = D3DVIEWPORT7{5, 7, 30, 20, 0.2f, 0.6f};
  s.projection = Perspective(static_cast<float>(kPi / 2), 1.5f, 1, 21);
  s.renderStates[rs::CULLMODE] = cull::NONE;
  // At this depth a 90-degree view with aspect 1.5 spans y from -6 to 6 and x from -9 to 9. The
  // triangle is still about 331 units wide to either side at y = -6, so it covers the whole view
  // and its own edges stay off screen.
  const float z = 6;
  std::vector<D3DLVERTEX> t{LV(-500, 500, z, 0xFFFFFFFF), LV(500, 500, z, 0xFFFFFFFF), LV(0, -1000, z, 0xFFFFFFFF)};
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLELIST, 0x1E2, t.data(), 3), DD_OK);
  EXPECT_EQ(f.Count(0xFFFFFF), 30 * 20);
  // The two opposite corners of the viewport: 5 + 30 - 1 = 34 and 7 + 20 - 1 = 26 are the last
  // column and row inside it. The next two checks step one pixel past them to show that the right
  // and bottom limits are exclusive.
  EXPECT_EQ(f.At(5, 7) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.At(34, 26) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.At(35, 26) & 0xFFFFFF, 0u);
  EXPECT_EQ(f.At(34, 27) & 0xFFFFFF, 0u);
  // Projected depth for z = 6: 21 / 20 * (1 - 1/6) = 0.875. Mapped into [0.2, 0.6] this is 0.2 +
  // 0.875 * 0.4 = 0.55 of the buffer's range.
  const double zn = 1, zf = 21, nz = zf / (zf - zn) * (1 - zn / z);
  EXPECT_NEAR(static_cast<double>(f.RawDepth(20, 17)), (0.2 + nz * 0.4) * 65535, 3.0);
}

// ---------------------------------------------------------------------------------------------
// Fill rule

// Draws additively (ONE/ONE, one unit of blue per cover) so that double cover and holes show.
DeviceState Additive(const Frame& f) {
  DeviceState s = StateFor(f);
  // The meshes drawn with this state mix both windings on purpose, so culling has to be off or
  // half of the cover would vanish for a reason unrelated to the fill rule.
  s.renderStates[rs::CULLMODE] = cull::NONE;
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  // With ONE/ONE the blue channel becomes a counter, provided the vertices are coloured 0xFF000001
  // and the target starts black: 0 is a hole, 1 is right and 2 is an overlap.
  s.renderStates[rs::SRCBLEND] = blend::ONE;
  s.renderStates[rs::DESTBLEND] = blend::ONE;
  return s;
}

TEST(AuditFillRule, RectangleSplitAlongEitherDiagonalCoversEveryPixelOnce) {
  // Pixel centres are whole numbers: with integer corners many centres lie exactly on the shared
  // diagonal, and on the rectangle's own edges (left and top edges in, right and bottom out).
  struct Case {
    // The sizes vary the slope of the diagonal. In 8x8 it passes through a pixel centre in each
    // column, in 20x15 (slope 3/4) in every fourth column, and the one-pixel strips test edges
    // that almost touch each other.
    int w, h;
  } cases[] = {{8, 8}, {16, 8}, {8, 16}, {24, 8}, {7, 21}, {20, 15}, {1, 9}, {9, 1}};
  for (const Case& c : cases) {
    for (bool anti : {false, true}) {
      for (bool flipWinding : {false, true}) {
        // Two spare pixels on each side of the rectangle, so that cover spilling over an outer
        // edge lands inside the frame and is counted.
        Frame f(c.w + 4, c.h + 4);
        Rasterizer r;
        DeviceState s = Additive(f);
        const float x0 = 2, y0 = 2, x1 = 2.0f + c.w, y1 = 2.0f + c.h;
        const uint32_t k = 0xFF000001;
        std::vector<D3DTLVERTEX> v;
        if (!anti)  // diagonal from top-left to bottom-right
          v = {TL(x0, y0, k), TL(x1, y0, k), TL(x1, y1, k), TL(x0, y0, k), TL(x1, y1, k), TL(x0, y1, k)};
        else
          v = {TL(x1, y0, k), TL(x1, y1, k), TL(x0, y1, k), TL(x0, y1, k), TL(x0, y0, k), TL(x1, y0, k)};
        // Exchanging the second and third vertex of each triangle keeps its area and reverses its
        // winding. The owner of the shared diagonal must still be unique, whichever direction the
        // edge is walked in.
        if (flipWinding) std::swap(v[1], v[2]), std::swap(v[4], v[5]);
        ASSERT_EQ(Draw(r, s, f, prim::TRIANGLELIST, 0x1C4, v.data(), v.size()), DD_OK);
        int bad = 0;
        for (int y = 0; y < f.h; ++y)
          for (int x = 0; x < f.w; ++x) {
            // Half-open ranges express the fill rule: the centres at x = 2 and y = 2 lie on the
            // left and top edges and are in, while those at 2 + w and 2 + h lie on the right and
            // bottom edges and are out.
            const int want = (x >= 2 && x < 2 + c.w && y >= 2 && y < 2 + c.h) ? 1 : 0;
            bad += Channel(f.At(x, y), 0) != want;
          }
        EXPECT_EQ(bad, 0) << c.w << "x" << c.h << (anti ? " anti-diagonal" : " diagonal")
                          << (flipWinding ? " reversed winding" : "");
      }
    }
  }
}

// A grid of quads whose inner vertices are jittered in quarter pixels (so edges of many slopes
// pass exactly through pixel centres), split with alternating diagonals and windings.
void DrawJitteredMesh(Rasterizer& r, const DeviceState& s, const Frame& f) {
  const int n = 8;
  // Eight cells of 5.5 pixels span 44, so the outline runs from 2 to 46. The half-pixel cell size
  // puts every other grid line midway between pixel centres before any jitter is applied.
  const float x0 = 2, cell = 5.5f;
  // The seed is fixed and local, so repeated calls draw the same mesh. That makes the
  // single-threaded and the tiled run comparable and a failure repeatable.
  uint32_t seed = 12345;
  auto rnd = [&] {
    // A linear congruential step that relies on unsigned 32-bit wraparound. The upper half of the
    // state is used because the low bits of such a generator repeat with short periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 9) - 4;  // -4..4 quarter pixels
  };
  float px[n + 1][n + 1], py[n + 1][n + 1];
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      // Vertices on the outline stay put, otherwise the union would no longer be an exact square.
      // Inner ones move by at most one pixel per axis, which is too little to fold a cell: its
      // sides keep at least 3.5 pixels along and at most 2 across, so the corner cross products
      // stay at 8.25 or more.
      const bool inner = i > 0 && i < n && j > 0 && j < n;
      // The x and y offsets are drawn in separate statements, which fixes the order of the two
      // generator calls. Both in one argument list would leave the order, and thus the mesh, to
      // the compiler.
      px[j][i] = x0 + cell * i + (inner ? 0.25f * rnd() : 0);
      py[j][i] = x0 + cell * j + (inner ? 0.25f * rnd() : 0);
    }
  std::vector<D3DTLVERTEX> v;
  const uint32_t k = 0xFF000001;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Fetches the grid vertex a columns right and b rows down from the current cell.
      // Neighbouring cells read the same stored coordinates, so shared edges are bit-identical and
      // any gap or overlap comes from the fill rule.
      auto P = [&](int a, int b) { return TL(px[j + b][i + a], py[j + b][i + a], k); };
      D3DTLVERTEX a = P(0, 0), b = P(1, 0), c = P(1, 1), d = P(0, 1);
      if ((i + j) & 1)
        v.insert(v.end(), {a, b, c, a, c, d});
      else
        v.insert(v.end(), {b, c, d, d, a, b});
      // Swaps the last two vertices, so only the second triangle of cells in columns 0, 3 and 6 is
      // reversed. Its diagonal is then shared by two triangles of opposite winding.
      if (i % 3 == 0) std::swap(v[v.size() - 1], v[v.size() - 2]);  // the other winding
    }
  // A failed assertion returns from this helper alone, not from the calling test. The caller would
  // go on and report the missing pixels as well.
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLELIST, 0x1C4, v.data(), v.size()), DD_OK);
}

TEST(AuditFillRule, JitteredMeshHasNoGapsAndNoOverlaps) {
  // The union is the square [2, 46) x [2, 46): every pixel inside exactly once, none outside.
  // Drawn on the calling thread and again tiled over worker threads with deferred drawing.
  for (int threads : {1, 4}) {
    Frame f(52, 52);
    Rasterizer r;
    // The thread count and the deferred mode are set before the first draw, so the whole mesh goes
    // through one path. Deferral is used only together with several threads.
    r.SetThreads(threads);
    r.SetDeferred(threads > 1);
    DrawJitteredMesh(r, Additive(f), f);
    // Deferred triangles may still be waiting when the draw call returns, so the frame must not be
    // read before this. With one thread it is harmless.
    r.Flush();
    int bad = 0;
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) {
        const int want = (x >= 2 && x < 46 && y >= 2 && y < 46) ? 1 : 0;
        const int got = Channel(f.At(x, y), 0);
        // The increment sits behind the && and so runs for each wrong pixel, while the message is
        // printed for the first five only. The total is still checked below.
        if (got != want && bad++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " covered " << got << " times";
      }
    EXPECT_EQ(bad, 0) << threads << " threads";
  }
}

// ---------------------------------------------------------------------------------------------
// Strips and culling

TEST(AuditCulling, LongStripIsFrontUnderDefaultCullingAndItsMirrorIsBack) {
  // Bottom, top, bottom, top...: triangle 0 (v0 v1 v2) is clockwise on screen; the odd triangles
  // are clockwise only once reversed.
  std::vector<D3DTLVERTEX> cw, ccw;
  // Four columns at x = 0, 6, 12 and 18 give 8 vertices, hence 6 triangles forming three 6x8
  // quads. That is the 18 * 8 pixels expected whenever the strip is drawn.
  for (int i = 0; i < 4; ++i) {
    const float x = 6.0f * i;
    // Bottom before top makes the first triangle (0, 8), (0, 0), (6, 8) clockwise with y pointing
    // down. The other strip pushes the same two points in the opposite order, which reverses every
    // triangle but covers the same pixels.
    cw.push_back(TL(x, 8, 0xFFFF0000));
    cw.push_back(TL(x, 0, 0xFFFF0000));
    ccw.push_back(TL(x, 0, 0xFFFF0000));
    ccw.push_back(TL(x, 8, 0xFFFF0000));
  }
  struct Case {
    uint32_t cull;
    int cwPixels, ccwPixels;
  } cases[] = {{cull::CCW, 18 * 8, 0}, {cull::CW, 0, 18 * 8}, {cull::NONE, 18 * 8, 18 * 8}};
  for (const Case& c : cases) {
    for (bool mirrored : {false, true}) {
      Frame f(20, 10);
      Rasterizer r;
      DeviceState s = StateFor(f);
      s.renderStates[rs::CULLMODE] = c.cull;
      const auto& v = mirrored ? ccw : cw;
      ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, v.data(), v.size()), DD_OK);
      EXPECT_EQ(f.Count(0xFF0000), mirrored ? c.ccwPixels : c.cwPixels) << "cull " << c.cull << " mirrored " << mirrored;
    }
  }
}

TEST(AuditCulling, StripsJoinedByDegenerateTrianglesKeepTheirParity) {
  // Two quads in one strip, joined by repeating the last vertex of the first and the first of the
  // second: the four zero-area triangles in between are skipped and the second quad keeps even
  // parity, so both stay front faces under the default culling.
  auto q = [](float x) {
    return std::vector<D3DTLVERTEX>{TL(x, 8, 0xFFFF0000), TL(x, 0, 0xFFFF0000), TL(x + 6, 8, 0xFFFF0000),
                                    TL(x + 6, 0, 0xFFFF0000)};
  };
  std::vector<D3DTLVERTEX> v = q(0), b = q(10);
  // The list becomes a0 a1 a2 a3 a3 b0 b0 b1 b2 b3. Triangles 2 to 5 each contain a repeated
  // vertex, and the second quad starts at triangle 6. Repeating just one of the two vertices would
  // start it at an odd index and turn it into a back face.
  v.push_back(v.back());
  v.push_back(b.front());
  v.insert(v.end(), b.begin(), b.end());
  Frame f(20, 10);
  Rasterizer r;
  DeviceState s = StateFor(f);
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, v.data(), v.size()), DD_OK);
  EXPECT_EQ(f.Count(0xFF0000), 2 * 6 * 8);
}

TEST(AuditCulling, TransformedQuadClockwiseAsSeenIsFrontAndAMirroredWorldTurnsIt) {
  // World y is up and screen y down: top-left, top-right, bottom-left as seen is clockwise.
  // A negative scale in the world mirrors the quad on screen, which makes it a back face.
  std::vector<D3DLVERTEX> front{LV(-1, 1, 6, 0xFF00FF00), LV(1, 1, 6, 0xFF00FF00), LV(-1, -1, 6, 0xFF00FF00),
                                LV(1, -1, 6, 0xFF00FF00)};
  // The same four corners with left and right exchanged: top-right, top-left, bottom-right,
  // bottom-left. The area is unchanged and the winding is reversed.
  std::vector<D3DLVERTEX> back{front[1], front[0], front[3], front[2]};
  struct Case {
    const char* name;
    const std::vector<D3DLVERTEX>* quad;
    D3DMATRIX world;
    bool drawnUnderCCW;
  } cases[] = {{"front", &front, Identity(), true},
               {"back", &back, Identity(), false},
               {"front mirrored in x", &front, Scale(-1, 1, 1), false},
               {"back mirrored in y", &back, Scale(1, -1, 1), true}};
  for (const Case& c : cases) {
    int pixels[2] = {};
    // The unculled run gives the reference count. Under CCW the quad must produce either exactly
    // that count or nothing, so the test does not need to know how many pixels the tilted quad
    // covers.
    for (uint32_t mode : {cull::CCW, cull::NONE}) {
      Frame f(32, 32);
      Rasterizer r;
      DeviceState s = StateFor(f);
      s.projection = Perspective(static_cast<float>(kPi / 2), 1, 1, 100);
      s.view = Mul(RotY(0.3), Translation(0, 0, 2));  // seen from an angle: still the same face
      s.world = c.world;
      s.renderStates[rs::CULLMODE] = mode;
      ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1E2, c.quad->data(), 4), DD_OK);
      // The comparison is used as an index: slot 0 holds the count under CCW and slot 1 the count
      // with culling off.
      pixels[mode == cull::NONE] = f.Count(0x00FF00);
    }
    // Makes sure that the quad is on screen at all. Otherwise an expected zero under CCW would
    // pass for the wrong reason.
    EXPECT_GT(pixels[1], 10) << c.name;
    EXPECT_EQ(pixels[0], c.drawnUnderCCW ? pixels[1] : 0) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Near- and far-plane clipping with depth and perspective-correct texturing of the visible part

TEST(AuditClipping, FloorTriangleAcrossTheDepthPlanesKeepsCoverageDepthAndTexture) {
  // Camera at the origin looking down +z, 90 degrees, near 1, far 100; a floor triangle at
  // y = -1 reaching behind the eye. Each pixel's ray is intersected with the triangle here.
  const int W = 64;
  struct P2 {
    double x, z;
  };
  struct Case {
    const char* name;
    P2 a, b, c;
    double far;
  } cases[] = {{"two vertices behind the eye", {-6, -4}, {6, -4}, {0, 20}, 100},
               {"one vertex behind the eye", {-6, 20}, {6, 20}, {0, -4}, 100},
               {"across the near and the far plane", {-6, -4}, {6, -4}, {0, 20}, 9}};
  // 8x8 texture: texel (i, j) holds i in red and j in green.
  TexImage tex(8, 8, win::PixelFormat::XRGB8888);
  // Each texel value lies in the middle of a band 32 wide, so dividing a channel by 32 gives the
  // index back even if it is off by up to 15. No channel used is below 16, so a drawn pixel
  // differs from the black background.
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) tex.Set(i, j, 0xFF000000u | uint32_t(i * 32 + 16) << 16 | uint32_t(j * 32 + 16) << 8);
  Texture t;
  t.levels.push_back(tex.View());
  // Both texture coordinates are linear in world x and z over the floor, so the expected texel
  // follows directly from the hit point. The renderer reaches the same texel only if it
  // interpolates perspectively and computes the right coordinates at the clipped vertices.
  auto uOf = [](double z) { return (z + 4) / 24; };  // 0 at z = -4, 1 at z = 20
  auto vOf = [](double x) { return (x + 6) / 12; };
  for (const Case& c : cases) {
    Frame f(W, W, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
    Rasterizer r;
    r.Clear(f.Target(), D3DVIEWPORT7{0, 0, W, W, 0, 1}, 0, nullptr, 3, 0, 1.0f);
    DeviceState s = StateFor(f);
    const double zn = 1, zf = c.far;
    s.projection = Perspective(static_cast<float>(kPi / 2), 1, float(zn), float(zf));
    s.renderStates[rs::CULLMODE] = cull::NONE;
    s.textures[0] = &t;
    std::vector<D3DLVERTEX> tri;
    for (const P2& p : {c.a, c.b, c.c})
      tri.push_back(LV(float(p.x), -1, float(p.z), 0xFFFFFFFF, float(uOf(p.z)), float(vOf(p.x))));
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLELIST, 0x1E2, tri.data(), 3), DD_OK);
    KeepIfFailed("audit_clip_" + std::to_string(&c - cases) + ".png", f);
    auto inside = [&](double hx, double hz) {
      // The sign tells which side of the edge from p to q the point lies on. Accepting all three
      // non-negative or all three non-positive makes the test independent of the winding, and
      // points on an edge count as inside.
      auto side = [&](P2 p, P2 q) { return (q.x - p.x) * (hz - p.z) - (q.z - p.z) * (hx - p.x); };
      double s0 = side(c.a, c.b), s1 = side(c.b, c.c), s2 = side(c.c, c.a);
      return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    // Hit point of the ray through screen position (sx, sy), if it lies on the visible triangle.
    auto hit = [&](double sx, double sy, double& hx, double& hz) {
      // Maps a pixel to the plane at depth 1, where a 90-degree view spans -1 to 1. Pixel centres
      // are whole numbers, so no half is added, and y changes sign because the screen points down.
      const double dx = (sx - W / 2.0) / (W / 2.0), dy = -(sy - W / 2.0) / (W / 2.0);
      // Rays that are level or point upwards cannot meet a floor below the eye. Returning here
      // also avoids dividing by zero at the horizon.
      if (dy >= 0) return false;
      // The ray (dx, dy, 1) * hz reaches y = -1 at hz = -1 / dy. For sx = 36 and sy = 40 this
      // gives dx = 0.125, dy = -0.25 and a hit at x = 0.5, z = 4.
      hz = -1 / dy, hx = dx * hz;
      return hz >= zn && hz <= zf && inside(hx, hz);
    };
    int coverBad = 0, texBad = 0, depthBad = 0, covered = 0, texChecked = 0;
    for (int py = 0; py < W; ++py)
      for (int px = 0; px < W; ++px) {
        double hx = 0, hz = 0;
        const bool want = hit(px, py, hx, hz);
        // A pixel is judged only when its neighbourhood agrees (away from the edges).
        bool robust = true;
        // Probes four points 0.3 pixels away diagonally. If one of them disagrees, an edge, a clip
        // plane or the horizon passes close by, and the result there depends on rounding rather
        // than on clipping.
        for (double ox : {-0.3, 0.3})
          for (double oy : {-0.3, 0.3}) {
            double a, b;
            robust &= hit(px + ox, py + oy, a, b) == want;
          }
        const uint32_t got = f.At(px, py) & 0xFFFFFF;
        const bool drawn = got != 0;
        covered += drawn;
        if (!robust) continue;
        coverBad += drawn != want;
        // Depth and texture are compared only where both sides agree that the pixel is drawn. A
        // disagreement was already counted as a coverage error.
        if (!want || !drawn) continue;
        // Depth depends on 1 / z, not on z: with near 1 and far 100 the hit at z = 4 gives 100 /
        // 99 * 0.75 = 0.758. The allowed 40 steps are about 0.06 percent of the range.
        const double nz = zf / (zf - zn) * (1 - zn / hz);
        depthBad += std::fabs(f.RawDepth(px, py) - nz * 65535) > 40;
        const double u = uOf(hz) * 8, v = vOf(hx) * 8;
        // Within a tenth of a texel from a border, small interpolation errors may select the
        // neighbour, so such pixels are left out of the texture check.
        if (std::fabs(u - std::round(u)) < 0.1 || std::fabs(v - std::round(v)) < 0.1) continue;
        ++texChecked;
        const int wi = std::clamp(static_cast<int>(u), 0, 7), wj = std::clamp(static_cast<int>(v), 0, 7);
        // For the hit at x = 0.5, z = 4, u is 8 / 24 * 8 = 2.67 and v is 6.5 / 12 * 8 = 4.33, so
        // texel (2, 4) is expected. It holds red 80 and green 144, and division by 32 gives 2 and
        // 4. The white vertex colour leaves the texel unchanged.
        texBad += Channel(got, 16) / 32 != wi || Channel(got, 8) / 32 != wj;
      }
    // The lower bounds on covered and checked pixels keep the test from passing when little or
    // nothing was drawn or compared.
    EXPECT_GT(covered, 300) << c.name;
    EXPECT_GT(texChecked, 200) << c.name;
    EXPECT_EQ(coverBad, 0) << c.name;
    EXPECT_EQ(depthBad, 0) << c.name;
    EXPECT_EQ(texBad, 0) << c.name;
  }
}

TEST(AuditClipping, ClippedFloorGridHasNoGapsAndNoOverlaps) {
  // A terrain-like grid on y = -1 that reaches behind the eye and far beyond the sides (so the
  // near plane and the side clipping both cut shared edges), drawn additively: every pixel whose
  // ray meets the floor between the near and far planes once, all others never.
  const double xs[] = {-1e4, -7, -3, -1, 0.5, 2, 6, 1e4};
  // Rows lie behind the eye, between the eye and the near plane, inside the view and beyond the
  // far plane, so clipping has to handle cells cut by either plane as well as cells lost entirely.
  const double zs[] = {-5, -0.5, 0.8, 1.5, 3, 6, 11, 40, 150};
  const int nx = 8, nz = 9;
  std::vector<D3DLVERTEX> v;
  std::vector<uint16_t> idx;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) v.push_back(LV(float(xs[i]), -1, float(zs[j]), 0xFF000001));
  for (int j = 0; j + 1 < nz; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      // Corners of the cell: a, its right neighbour b, and c and d one row further away. The grid
      // has 72 vertices, which leaves 16-bit indices ample room.
      const uint16_t a = uint16_t(j * nx + i), b = uint16_t(a + 1), c = uint16_t(a + nx), d = uint16_t(c + 1);
      // Alternates the split between diagonal b-c and diagonal a-d, so that clipped shared edges
      // run in both directions.
      if ((i + j) & 1)
        idx.insert(idx.end(), {a, c, b, b, c, d});
      else
        idx.insert(idx.end(), {a, c, d, a, d, b});
    }
  const int W = 64;
  const double zn = 1, zf = 100;
  for (int threads : {1, 4}) {
    Frame f(W, W);
    Rasterizer r;
    r.SetThreads(threads);
    r.SetDeferred(threads > 1);
    DeviceState s = Additive(f);
    s.projection = Perspective(static_cast<float>(kPi / 2), 1, float(zn), float(zf));
    // Turns world +z slightly towards +y in view space. The horizon moves up the screen, and more
    // of the frame shows the floor.
    s.view = RotX(-0.2);  // looking slightly down
    ASSERT_EQ(r.DrawIndexedPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x1E2, v.data(), int32_t(v.size()), idx.data(),
                                     int32_t(idx.size())),
              DD_OK);
    r.Flush();
    const D3DMATRIX toWorld = Inverse(s.view);
    auto hit = [&](double sx, double sy) {
      // The ray is built in view space with z = 1 and rotated into world space. The view has no
      // translation, so the eye stays at the world origin and the ray needs no starting point.
      const Vec3 d = Dir({(sx - W / 2.0) / (W / 2.0), -(sy - W / 2.0) / (W / 2.0), 1}, toWorld);  // view z = 1
      if (d[1] >= 0) return false;
      // Because the view-space ray has z = 1 and a rotation keeps proportions, the factor that
      // reaches y = -1 is also the view depth. It can be compared with the near and far planes
      // directly.
      const double k = -1 / d[1];  // ray parameter, equal to the view depth
      const double hx = d[0] * k, hz = d[2] * k;
      return k >= zn && k <= zf && hx > xs[0] && hx < xs[nx - 1] && hz > zs[0] && hz < zs[nz - 1];
    };
    int over = 0, wrong = 0;
    for (int py = 0; py < W; ++py)
      for (int px = 0; px < W; ++px) {
        const int got = Channel(f.At(px, py), 0);
        // Double cover is wrong at any pixel, including those on an edge, so it is counted without
        // the neighbourhood test. Missing or extra cover is judged only away from the edges.
        over += got > 1;
        const bool want = hit(px, py);
        bool robust = true;
        for (double ox : {-0.3, 0.3})
          for (double oy : {-0.3, 0.3}) robust &= hit(px + ox, py + oy) == want;
        if (robust) wrong += got != (want ? 1 : 0);
      }
    EXPECT_EQ(over, 0) << threads << " threads";
    EXPECT_EQ(wrong, 0) << threads << " threads";
    // Guards against an empty picture, which would have no overlaps and might otherwise hide a
    // failure behind skipped pixels.
    EXPECT_GT(f.Count(0x000001), 1000) << threads << " threads";
  }
}

TEST(AuditClipping, GuardBandClippingKeepsInterpolatedColours) {
  // Quads reaching far beyond the guard band on every side (transformed at depth 10, and
  // pre-transformed), red rising from 0 at the left edge to 255 at the right edge: inside the
  // frame every pixel is drawn and the red stays at the value of its position.
  const int W = 64;
  for (bool pretransformed : {false, true}) {
    Frame f(W, W);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.projection = Perspective(static_cast<float>(kPi / 2), 1, 1, 100);
    // At depth 10 a world extent of 1e5 projects to 320000 pixels on either side of the centre, so
    // both variants exceed the 64-pixel frame by several orders of magnitude.
    const float e = pretransformed ? 1e6f : 1e5f;
    std::function<double(int)> red;
    if (pretransformed) {
      std::vector<D3DTLVERTEX> q{TL(-e, -e, 0xFF000000), TL(e, -e, 0xFFFF0000), TL(-e, e, 0xFF000000),
                                 TL(e, e, 0xFFFF0000)};
      ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
      // Across the frame the expected red barely changes: from 127.5 at x = 0 to about 127.508 at
      // x = 63. Clipping that assigned a wrong colour to a cut edge would shift this value
      // visibly.
      red = [&](int x) { return 255 * (x + e) / (2.0 * e); };
    } else {
      std::vector<D3DLVERTEX> q{LV(-e, e, 10, 0xFF000000), LV(e, e, 10, 0xFFFF0000), LV(-e, -e, 10, 0xFF000000),
                                LV(e, -e, 10, 0xFFFF0000)};
      ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
      // Converts the pixel back to the world x it shows at depth 10 before applying the same ramp.
      // The quad faces the camera, so red is linear on screen too.
      red = [&](int x) { return 255 * ((x - W / 2.0) / (W / 2.0) * 10 + e) / (2.0 * e); };
    }
    int bad = 0;
    for (int y = 0; y < W; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t c = f.At(x, y);
        // An undrawn pixel is black and fails on red, so this single comparison checks coverage as
        // well. Green must stay exactly zero.
        bad += std::fabs(Ch(c, 16) - red(x)) > 1.5 || Ch(c, 8) != 0;
      }
    EXPECT_EQ(bad, 0) << (pretransformed ? "pre-transformed" : "transformed");
  }
}

// ---------------------------------------------------------------------------------------------
// Lighting, probed one vertex at a time: a lit point draws its vertex colour on one pixel.

struct Probe {
  // Colour of the last drawn pixel in scan order. It is meaningful when found is 1, which callers
  // assert first.
  uint32_t argb = 0;
  int found = 0;
};

// Draws one vertex as a point into a fresh frame and reports the pixel it changed. A failed draw
// and a vertex outside the view both return found = 0, so the caller's assertion on found covers
// either case.
Probe DrawProbe(const DeviceState& s, uint32_t fvf, const void* vertex) {
  Frame f(64, 64, win::PixelFormat::ARGB8888);
  // A fill that is unlikely as a lit colour makes even a black vertex detectable, which a black
  // background would not.
  f.Fill(kSentinel);
  Rasterizer r;
  Probe p;
  if (r.DrawPrimitive(s, f.Target(), prim::POINTLIST, fvf, vertex, 1) != DD_OK) return p;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (f.At(x, y) != kSentinel) ++p.found, p.argb = f.At(x, y);
  return p;
}

// The camera every lighting probe uses: placed off the origin and turned, so that lighting done
// in the wrong space shows.
DeviceState LitCamera() {
  // The state is built from a frame of the size that DrawProbe draws into. The two sizes have to
  // be kept equal.
  Frame f(64, 64);
  DeviceState s = StateFor(f);
  // Translation first, then rotation, so the eye sits at (0.5, 1, -6) in the world and turns about
  // itself. The probe at (0, 0, 2) is then about 8 units away and off the centre line.
  s.view = Mul(Translation(-0.5f, -1, 6), RotY(0.2));
  s.projection = Perspective(static_cast<float>(kPi / 2), 1, 0.5f, 100);
  s.renderStates[rs::LIGHTING] = 1;
  return s;
}

// The four material inputs of the lighting equation after their sources have been chosen. The
// diffuse entry alone carries an alpha, because the lit alpha comes from there.
struct Colours {
  double d[4];  // diffuse source (with alpha)
  double a[3], s[3], e[3];
};

// The lighting equation evaluated in world space with colours already chosen from their sources.
// Returns the colour the pixel shows with an unbound (white) stage 0 texture.
std::array<double, 4> LightReference(const DeviceState& st, Vec3 P, Vec3 N, const Colours& c) {
  const D3DMATRIX inv = Inverse(st.view);
  // The view-space origin mapped back to the world is the camera position. The direction below is
  // the way back towards a camera at infinity, used when LOCALVIEWER is off.
  const Vec3 eye = Point({0, 0, 0}, inv);
  const Vec3 farView = Unit(Dir({0, 0, -1}, inv));
  const bool specOn = st.renderStates[rs::SPECULARENABLE] != 0;
  const bool local = st.renderStates[rs::LOCALVIEWER] != 0;
  const uint32_t g = st.renderStates[rs::AMBIENT];
  // The ambient sum starts with the global ambient state and then collects each light's own
  // ambient, so the material's ambient colour multiplies both.
  Vec3 amb{Ch(g, 16) / 255, Ch(g, 8) / 255, Ch(g, 0) / 255}, dif{}, spe{};
  for (const Light& li : st.lights) {
    if (!li.enabled) continue;
    const D3DLIGHT7& l = li.light;
    Vec3 L;
    double att = 1;
    if (l.dltType == D3DLIGHT_DIRECTIONAL) {
      // The light's direction points away from the light, while L has to point towards it.
      // Normalising first makes a direction such as (1, -2, 2), of length 3, act like a unit
      // vector.
      L = Scl(Unit(FromDV(l.direction)), -1);
    } else {
      const Vec3 D = Sub(FromDV(l.position), P);
      const double d = Len(D);
      // Skips the light before its ambient is added, so a light out of range gives nothing at all.
      // The negated comparison also rejects a range of zero or NaN.
      if (!(l.range > 0) || d > l.range) continue;
      L = Scl(D, 1 / d);
      // No upper limit is applied. With factors (0.5, 0.1, 0.02) at distance 2.449 the sum is
      // 0.865 and the light is strengthened to 1.156 times its colour.
      att = 1 / (l.attenuation0 + l.attenuation1 * d + l.attenuation2 * d * d);
      if (l.dltType == D3DLIGHT_SPOT) {
        // Cosine of the angle between the spot's axis and the line from the light to the vertex. L
        // points the other way, hence the sign change.
        const double rho = Dot(Scl(L, -1), Unit(FromDV(l.direction)));
        const double ct = std::cos(l.theta / 2.0), cp = std::cos(l.phi / 2.0);
        // theta and phi are full cone angles, so they are halved. For theta 0.6, phi 1.2 and a
        // vertex 0.45 off the axis: (0.900 - 0.825) / (0.955 - 0.825) = 0.578, and falloff 2
        // squares that to 0.334. Outside the outer cone the factor is 0, which removes the light's
        // ambient too.
        att *= rho > ct ? 1 : rho <= cp ? 0 : std::pow((rho - cp) / (ct - cp), l.falloff);
      }
    }
    const Vec3 la{l.ambient.r, l.ambient.g, l.ambient.b}, ld{l.diffuse.r, l.diffuse.g, l.diffuse.b},
        ls{l.specular.r, l.specular.g, l.specular.b};
    // Added before the test on N.L, because ambient light also reaches surfaces that face away.
    amb = Add(amb, Scl(la, att));
    const double ndl = Dot(N, L);
    // A surface facing away gets neither diffuse nor specular from this light. Without this exit
    // the half vector could still give a highlight on the dark side.
    if (ndl <= 0) continue;
    dif = Add(dif, Scl(ld, ndl * att));
    // The half vector needs the direction towards the viewer: with a local viewer it depends on
    // the vertex position, otherwise it is the same for the whole scene.
    const Vec3 V = local ? Unit(Sub(eye, P)) : farView;
    const double ndh = Dot(N, Unit(Add(L, V)));
    if (ndh > 0) spe = Add(spe, Scl(ls, std::pow(ndh, st.material.power) * att));
  }
  std::array<double, 4> out{};
  for (int k = 0; k < 3; ++k) {
    // The diffuse and the specular colour are saturated separately, as the two vertex colours they
    // stand for, and their sum is limited to 1 again.
    const double diffuse = std::clamp(c.e[k] + c.a[k] * amb[k] + c.d[k] * dif[k], 0.0, 1.0);
    const double specular = specOn ? std::clamp(c.s[k] * spe[k], 0.0, 1.0) : 0.0;
    out[k] = std::min(1.0, diffuse + specular);
  }
  // Lights do not change alpha: it is the alpha of the chosen diffuse source.
  out[3] = std::clamp(c.d[3], 0.0, 1.0);
  return out;
}

Colours FromMaterial(const D3DMATERIAL7& m) {
  Colours c{};
  // The two arrays must list the four colours in the same order, since the loop pairs them by
  // index.
  const D3DCOLORVALUE* src[4] = {&m.diffuse, &m.ambient, &m.specular, &m.emissive};
  double* dst[4] = {c.d, c.a, c.s, c.e};
  for (int i = 0; i < 4; ++i) dst[i][0] = src[i]->r, dst[i][1] = src[i]->g, dst[i][2] = src[i]->b;
  c.d[3] = m.diffuse.a;
  return c;
}

// The trailing defaults suit a directional light, which ignores range, attenuation and cone. A
// point light needs at least a range above zero, and a non-zero attenuation sum, to contribute.
Light MakeLight(int type, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular, D3DCOLORVALUE ambient, Vec3 pos, Vec3 dir,
                float range = 0, float a0 = 0, float a1 = 0, float a2 = 0, float theta = 0, float phi = 0,
                float falloff = 0, bool enabled = true) {
  Light l;
  l.enabled = enabled;
  l.light.dltType = type;
  l.light.diffuse = diffuse, l.light.specular = specular, l.light.ambient = ambient;
  l.light.position = DV(pos), l.light.direction = DV(dir);
  l.light.range = range;
  l.light.attenuation0 = a0, l.light.attenuation1 = a1, l.light.attenuation2 = a2;
  l.light.theta = theta, l.light.phi = phi, l.light.falloff = falloff;
  return l;
}

// A spot light aimed along `axis` placed so that the probe vertex at P lies `angle` radians off
// the axis at distance `dist`.
Light SpotAt(Vec3 P, Vec3 axis, double angle, double dist, float theta, float phi, float falloff) {
  // u is a unit vector perpendicular to the axis, found by a cross product with +x. The axis must
  // therefore not be parallel to x, which would give a zero vector.
  const Vec3 a = Unit(axis), u = Unit(Cross(a, {1, 0, 0}));
  // a and u are perpendicular unit vectors, so this combination is itself of unit length and lies
  // exactly `angle` away from the axis. Stepping back from P along it by `dist` gives the position
  // of the light.
  const Vec3 toVertex = Add(Scl(a, std::cos(angle)), Scl(u, std::sin(angle)));
  return MakeLight(D3DLIGHT_SPOT, CV(0.9f, 0.7f, 0.5f), CV(0, 0, 0), CV(0.1f, 0.2f, 0.3f), Sub(P, Scl(toVertex, dist)),
                   axis, 50, 1, 0.05f, 0, theta, phi, falloff);
}

TEST(AuditLighting, EquationTermsOnSingleVertices) {
  const Vec3 P{0, 0, 2};  // world position of the probe (in view of LitCamera)
  const Vec3 up{0, 1, 0};
  const D3DCOLORVALUE black = CV(0, 0, 0);
  struct Case {
    const char* name;
    std::vector<Light> lights;
    Vec3 normal;
    uint32_t ambient = 0;
    bool specular = false, localViewer = true;
    float power = 0;
    D3DMATRIX world = Identity();
    // Must land on P under the case's world matrix, so that the probe remains in view and the
    // light positions, which are chosen relative to P, keep their meaning.
    Vec3 model = {0, 0, 2};  // model-space position (with the world above, lands near P)
  };
  // The channels differ from one another within each colour, so swapped channels or a term taken
  // from the wrong material colour change the result.
  D3DMATERIAL7 mat;
  mat.diffuse = CV(0.8f, 0.5f, 0.25f, 0.6f);
  mat.ambient = CV(0.5f, 0.25f, 1.0f);
  mat.specular = CV(0.9f, 0.6f, 0.3f);
  mat.emissive = CV(0.05f, 0.1f, 0.15f);
  const Light sun = MakeLight(D3DLIGHT_DIRECTIONAL, CV(0.5f, 1.0f, 0.8f), CV(1, 1, 1), black, {}, {1, -2, 2});
  std::vector<Case> cases;
  // L is (-1/3, 2/3, -2/3) and the normal is +y, so N.L is 2/3. Green is then 0.1 emissive + 0.5 *
  // 1.0 * 2/3 = 0.433, or about 110 of 255. Skipping the normalisation would give N.L = 2 and
  // saturate.
  cases.push_back({"directional N.L, direction not unit length", {sun}, up});
  {
    Light l = sun;
    l.light.range = 0, l.light.attenuation0 = l.light.attenuation1 = l.light.attenuation2 = 0;
    cases.push_back({"directional with zero range and attenuation still lights", {l}, up});
  }
  // The light shines upwards, so N.L is -1 for the upward normal. Green is (0x20 / 255 + 0.3) *
  // 0.25 + 0.1 = 0.206, which contains both ambient parts and the emissive colour but no diffuse
  // part.
  cases.push_back({"facing away: global and light ambient only",
                   {MakeLight(D3DLIGHT_DIRECTIONAL, CV(1, 1, 1), CV(1, 1, 1), CV(0.2f, 0.3f, 0.1f), {}, {0, 1, 0})},
                   up,
                   0x00402010});
  cases.push_back({"two lights sum, a disabled one adds nothing",
                   {sun,
                    MakeLight(D3DLIGHT_DIRECTIONAL, CV(0.3f, 0.1f, 0.2f), CV(0, 0, 0), CV(0.1f, 0.1f, 0.1f), {},
                              {-1, -1, 0}),
                    MakeLight(D3DLIGHT_DIRECTIONAL, CV(1, 1, 1), CV(1, 1, 1), CV(1, 1, 1), {}, {0, -1, 0}, 0, 0, 0, 0,
                              0, 0, 0, false)},
                   Unit({0.3, 1, -0.2}),
                   0x00101010});
  {
    Case c{"world rotation turns the normal (and moves the vertex)", {sun}, {1, 0, 0}};
    // The quarter turn takes the model position (0, 0.3, 2) to (-0.3, 0, 2), and the translation
    // brings it to (0, 0, 2). With an unturned normal of +x, N.L would be -1/3 and the sun would
    // add nothing.
    c.world = Mul(RotZ(kPi / 2), Translation(0.3f, 0, 0));  // model +x normal becomes world +y
    c.model = {0, 0.3, 2};
    cases.push_back(c);
  }
  cases.push_back({"point light, attenuation (1, 1, 0), range 50",
                   {MakeLight(D3DLIGHT_POINT, CV(1, 0.8f, 0.6f), CV(0, 0, 0), CV(0.2f, 0.2f, 0.2f), {1, 3, 1}, {}, 50,
                              1, 1, 0)},
                   up});
  cases.push_back({"point light, quadratic attenuation",
                   {MakeLight(D3DLIGHT_POINT, CV(1, 1, 1), CV(0, 0, 0), CV(0, 0, 0), {-1, 2, 3}, {}, 50, 0.5f, 0.1f,
                              0.02f)},
                   up});
  // The light is 4 units above the probe with a range of 3.5. Its attenuation is 1 at any
  // distance, so the range test alone keeps it out.
  cases.push_back({"point light beyond its range adds nothing, not even ambient",
                   {MakeLight(D3DLIGHT_POINT, CV(1, 1, 1), CV(1, 1, 1), CV(0.5f, 0.5f, 0.5f), {0, 4, 2}, {}, 3.5f, 1,
                              0, 0)},
                   up,
                   0x00202020});
  cases.push_back({"point light of zero range adds nothing",
                   {MakeLight(D3DLIGHT_POINT, CV(1, 1, 1), CV(1, 1, 1), CV(0.5f, 0.5f, 0.5f), {0, 1, 2}, {}, 0, 1, 0,
                              0)},
                   up,
                   0x00202020});
  // The axis points mostly downwards, so the upward normal faces the light. With half angles of
  // 0.3 and 0.6, the offsets 0.15, 0.45 and 0.7 fall inside the inner cone, between the cones and
  // outside the outer one.
  const Vec3 axis{0.2, -1, 0.3};
  cases.push_back({"spot, vertex inside the inner cone", {SpotAt(P, axis, 0.15, 3, 0.6f, 1.2f, 1)}, up});
  cases.push_back({"spot, vertex in the falloff ring, falloff 1", {SpotAt(P, axis, 0.45, 3, 0.6f, 1.2f, 1)}, up});
  cases.push_back({"spot, vertex in the falloff ring, falloff 2", {SpotAt(P, axis, 0.45, 3, 0.6f, 1.2f, 2)}, up});
  cases.push_back({"spot, vertex outside the outer cone", {SpotAt(P, axis, 0.7, 3, 0.6f, 1.2f, 1)}, up, 0x00181818});
  // Tilted towards both the light and the camera, which gives a strong highlight. Its size then
  // differs clearly between the local viewer and the viewer at infinity.
  const Vec3 nSpec = Unit({0, 1, -1});
  const Light shiny = MakeLight(D3DLIGHT_DIRECTIONAL, CV(0.3f, 0.3f, 0.3f), CV(0.8f, 0.9f, 1.0f), black, {}, {0, -1, 1.2});
  cases.push_back({"specular, power 10, local viewer", {shiny}, nSpec, 0, true, true, 10});
  cases.push_back({"specular disabled adds nothing", {shiny}, nSpec, 0, false, true, 10});
  cases.push_back({"specular, power 4, viewer at infinity", {shiny}, nSpec, 0, true, false, 4});
  cases.push_back({"specular from an attenuated point light",
                   {MakeLight(D3DLIGHT_POINT, CV(0.2f, 0.2f, 0.2f), CV(1, 1, 1), black, {0.2, 1.5, 0.5}, {}, 20, 0.5f,
                              0.3f, 0)},
                   nSpec, 0, true, true, 6});
  // All three channels exceed 1 before clamping, for example red with 0.05 + 0.5 * (1 + 2) + 0.8 *
  // 3 = 3.95. The expected result is white, and a wraparound would show as a dark channel.
  cases.push_back({"bright lights saturate",
                   {MakeLight(D3DLIGHT_DIRECTIONAL, CV(3, 3, 3), CV(0, 0, 0), CV(2, 2, 2), {}, {0, -1, 0})},
                   up,
                   0x00FFFFFF});
  for (const Case& c : cases) {
    DeviceState s = LitCamera();
    s.material = mat;
    s.material.power = c.power;
    s.lights = c.lights;
    s.world = c.world;
    s.renderStates[rs::AMBIENT] = c.ambient;
    s.renderStates[rs::SPECULARENABLE] = c.specular;
    s.renderStates[rs::LOCALVIEWER] = c.localViewer;
    D3DVERTEX v;
    v.x = float(c.model[0]), v.y = float(c.model[1]), v.z = float(c.model[2]);
    v.nx = float(c.normal[0]), v.ny = float(c.normal[1]), v.nz = float(c.normal[2]);
    const Probe p = DrawProbe(s, 0x112, &v);
    ASSERT_EQ(p.found, 1) << c.name;
    // Passing the normal through the world matrix is right here because the cases only rotate and
    // translate. Under a non-uniform scale it would need the inverse transpose, which has its own
    // test.
    const auto want = LightReference(s, Point(c.model, c.world), Unit(Dir(c.normal, c.world)), FromMaterial(mat));
    EXPECT_NEAR(Ch(p.argb, 16), want[0] * 255, 2.0) << c.name;
    EXPECT_NEAR(Ch(p.argb, 8), want[1] * 255, 2.0) << c.name;
    EXPECT_NEAR(Ch(p.argb, 0), want[2] * 255, 2.0) << c.name;
  }
}

TEST(AuditLighting, NormalizeNormalsUnderNonUniformScaleUsesTheInverseTranspose) {
  DeviceState s = LitCamera();
  s.material.diffuse = CV(1, 1, 1);
  s.renderStates[rs::NORMALIZENORMALS] = 1;
  // The scale stretches x and flattens y, so a slanted normal changes direction. The vertex
  // position is left at its default and is moved to the usual probe position by the translation.
  s.world = Mul(Scale(3, 0.5f, 1), Translation(0, 0, 2));
  s.lights = {MakeLight(D3DLIGHT_DIRECTIONAL, CV(1, 1, 1), CV(0, 0, 0), CV(0, 0, 0), {}, {0, -1, 0})};
  const Vec3 n = Unit({1, 1, 0});
  D3DVERTEX v;
  v.nx = float(n[0]), v.ny = float(n[1]);
  const Probe p = DrawProbe(s, 0x112, &v);
  ASSERT_EQ(p.found, 1);
  // Normal through the transpose of the inverse: (1, 1) scaled by (1/3, 2), then made unit
  // (through the world matrix itself it would lean the other way and catch far less light).
  const Vec3 nw = Unit({n[0] / 3, n[1] / 0.5, 0});
  // The normal becomes (0.236, 1.414) before normalisation, so N.L is 0.986 and the pixel about
  // 251. The world matrix applied directly would give N.L = 0.164, about 42.
  const double want = Dot(nw, {0, 1, 0});
  EXPECT_NEAR(Ch(p.argb, 8), want * 255, 2.0);
}

// Vertex with a normal and both colours (format 0xD2).
struct VNDS {
  float x, y, z, nx, ny, nz;
  uint32_t diffuse, specular;
};
// The vertex is handed over as raw memory, so the struct must have no padding: six floats and two
// 32-bit colours are 32 bytes.
static_assert(sizeof(VNDS) == 32);

TEST(AuditLighting, ColourVertexMaterialSources) {
  D3DMATERIAL7 mat;
  mat.diffuse = CV(0.2f, 0.4f, 0.6f, 0.3f);
  mat.ambient = CV(0.3f, 0.3f, 0.3f);
  mat.specular = CV(0.5f, 0.5f, 0.5f);
  mat.emissive = CV(0.02f, 0.04f, 0.06f);
  // The two colours differ in all four channels, alpha included, so the result shows which of them
  // was used for a term.
  const uint32_t vd = 0x80F08040, vs = 0x40104080;  // vertex diffuse and specular
  struct Case {
    const char* name;
    bool colorVertex;
    uint32_t diffuseSrc, ambientSrc, specularSrc, emissiveSrc;
    bool hasColours;  // false: an 0x112 vertex without colours (the sources fall back to the material)
  } cases[] = {
      {"defaults: diffuse from COLOR1", true, mcs::COLOR1, mcs::MATERIAL, mcs::COLOR2, mcs::MATERIAL, true},
      {"COLORVERTEX off: material everywhere", false, mcs::COLOR1, mcs::COLOR1, mcs::COLOR2, mcs::COLOR2, true},
      {"ambient from COLOR1", true, mcs::MATERIAL, mcs::COLOR1, mcs::MATERIAL, mcs::MATERIAL, true},
      {"emissive from COLOR2", true, mcs::MATERIAL, mcs::MATERIAL, mcs::MATERIAL, mcs::COLOR2, true},
      {"diffuse from COLOR2", true, mcs::COLOR2, mcs::MATERIAL, mcs::MATERIAL, mcs::MATERIAL, true},
      {"no vertex colours: COLOR1/COLOR2 fall back to the material", true, mcs::COLOR1, mcs::COLOR1, mcs::COLOR2,
       mcs::COLOR2, false},
  };
  for (const Case& c : cases) {
    DeviceState s = LitCamera();
    s.material = mat;
    s.material.power = 5;
    s.renderStates[rs::AMBIENT] = 0x00606060;
    s.renderStates[rs::SPECULARENABLE] = 1;
    s.renderStates[rs::COLORVERTEX] = c.colorVertex;
    s.renderStates[rs::DIFFUSEMATERIALSOURCE] = c.diffuseSrc;
    s.renderStates[rs::AMBIENTMATERIALSOURCE] = c.ambientSrc;
    s.renderStates[rs::SPECULARMATERIALSOURCE] = c.specularSrc;
    s.renderStates[rs::EMISSIVEMATERIALSOURCE] = c.emissiveSrc;
    // By default stage 0 takes alpha from the texture, which is unbound here, so the lit alpha
    // would not reach the pixel.
    s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;  // show the lit alpha
    s.lights = {MakeLight(D3DLIGHT_DIRECTIONAL, CV(0.7f, 0.8f, 0.9f), CV(1, 1, 1), CV(0.1f, 0.1f, 0.1f), {},
                          {0.3, -1, 0.8})};
    const Vec3 n = Unit({0, 1, -0.4});
    Probe p;
    if (c.hasColours) {
      VNDS v{0, 0, 2, float(n[0]), float(n[1]), float(n[2]), vd, vs};
      p = DrawProbe(s, 0xD2, &v);
    } else {
      D3DVERTEX v;
      v.z = 2, v.nx = float(n[0]), v.ny = float(n[1]), v.nz = float(n[2]);
      p = DrawProbe(s, 0x112, &v);
    }
    ASSERT_EQ(p.found, 1) << c.name;
    Colours col = FromMaterial(mat);
    // Replaces a material colour by a vertex colour under three conditions: COLORVERTEX is on, the
    // vertex has colours, and the source names one of them. In all other cases the value from
    // FromMaterial stays. Alpha is copied for the diffuse source only, so COLOR2 as diffuse source
    // gives 0x40 / 255.
    auto pick = [&](uint32_t src, double* dst, bool withAlpha) {
      if (!c.colorVertex || !c.hasColours || (src != mcs::COLOR1 && src != mcs::COLOR2)) return;
      const uint32_t v = src == mcs::COLOR1 ? vd : vs;
      dst[0] = Ch(v, 16) / 255, dst[1] = Ch(v, 8) / 255, dst[2] = Ch(v, 0) / 255;
      if (withAlpha) dst[3] = Ch(v, 24) / 255;
    };
    pick(c.diffuseSrc, col.d, true);
    pick(c.ambientSrc, col.a, false);
    pick(c.specularSrc, col.s, false);
    pick(c.emissiveSrc, col.e, false);
    const auto want = LightReference(s, {0, 0, 2}, n, col);
    EXPECT_NEAR(Ch(p.argb, 16), want[0] * 255, 2.0) << c.name;
    EXPECT_NEAR(Ch(p.argb, 8), want[1] * 255, 2.0) << c.name;
    EXPECT_NEAR(Ch(p.argb, 0), want[2] * 255, 2.0) << c.name;
    EXPECT_NEAR(Ch(p.argb, 24), want[3] * 255, 1.5) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Vertex colours

TEST(AuditColours, ArgbByteOrderAndUnlitPassThrough) {
  // Alpha in the top byte, blue in the low byte, for every format that carries a colour, with
  // lights present but LIGHTING off (lit vertices keep their own colour).
  const uint32_t c = 0x40C08020;
  Frame f(4, 4, win::PixelFormat::ARGB8888);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;
  s.lights = {MakeLight(D3DLIGHT_DIRECTIONAL, CV(1, 0, 0), CV(1, 1, 1), CV(1, 1, 1), {}, {0, 0, 1})};
  // A white emissive colour would saturate each channel if lighting were applied by mistake, so
  // the vertex colour could not come through unchanged.
  s.material.emissive = CV(1, 1, 1);
  s.renderStates[rs::AMBIENT] = 0xFFFFFFFF;
  auto tl = TLQuad(0, 0, 4, 4, c);
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, tl.data(), 4), DD_OK);
  EXPECT_EQ(f.At(1, 1), c);
  // No transforms have been set, so these positions are already clip coordinates: x and y from -1
  // to 1 fill the viewport. The colour differs from that of the first quad, so a draw that did
  // nothing would be noticed.
  std::vector<D3DLVERTEX> lv{LV(-1, 1, 0.5f, 0xA0102030), LV(1, 1, 0.5f, 0xA0102030), LV(-1, -1, 0.5f, 0xA0102030),
                             LV(1, -1, 0.5f, 0xA0102030)};
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1E2, lv.data(), 4), DD_OK);
  EXPECT_EQ(f.At(2, 2), 0xA0102030u);
  // The top byte is what SRCALPHA blends with: 0x40 of the colour over black.
  Frame g(4, 4);
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
  s.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
  ASSERT_EQ(Draw(r, s, g, prim::TRIANGLESTRIP, 0x1C4, tl.data(), 4), DD_OK);
  // 0x40 is about a quarter: red 0xC0 ends at 192 * 0.251 = 48.2. Reading alpha from the low byte,
  // 0x20, would give about 24 instead.
  const double a = 0x40 / 255.0;
  EXPECT_NEAR(Ch(g.At(1, 1), 16), 0xC0 * a, 1.01);
  EXPECT_NEAR(Ch(g.At(1, 1), 8), 0x80 * a, 1.01);
  EXPECT_NEAR(Ch(g.At(1, 1), 0), 0x20 * a, 1.01);
}

TEST(AuditColours, PretransformedVerticesAreDrawnAtTheirScreenPositionsUnlit) {
  // LIGHTING on, lights, transforms and a viewport offset: none of them move or light 0x1C4
  // vertices; sz goes to the depth buffer as it stands (no minz/maxz mapping).
  Frame f(32, 32, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 32, 32, 0, 1}, 0, nullptr, 3, 0, 1.0f);
  DeviceState s = StateFor(f);
  // The quad's pixels, x 10 to 13 and y 12 to 14, lie within this viewport. An added viewport
  // offset would shift them by 8 and fail the position checks.
  s.viewport = D3DVIEWPORT7{8, 8, 20, 20, 0.25f, 0.75f};
  s.renderStates[rs::LIGHTING] = 1;
  s.renderStates[rs::AMBIENT] = 0xFF808080;
  s.material.emissive = CV(1, 0, 0);
  s.lights = {MakeLight(D3DLIGHT_DIRECTIONAL, CV(1, 1, 1), CV(1, 1, 1), CV(1, 1, 1), {}, {0, 0, 1})};
  s.world = Translation(5, 5, 5);
  s.view = RotZ(0.5);
  s.projection = Perspective(1, 1, 1, 10);
  auto q = TLQuad(10, 12, 14, 15, 0xFF336699, 0.5f);
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  EXPECT_EQ(f.Count(0x336699), 4 * 3);
  for (int y = 12; y < 15; ++y)
    for (int x = 10; x < 14; ++x) {
      EXPECT_EQ(f.At(x, y) & 0xFFFFFF, 0x336699u) << x << "," << y;
      EXPECT_NEAR(static_cast<double>(f.RawDepth(x, y)), 0.5 * 65535, 2.0) << x << "," << y;
    }
}

// ---------------------------------------------------------------------------------------------
// Fog

TEST(AuditFog, VertexFogBlendsTowardsFogColourAtViewDepth) {
  // Object colour plus specular, then fog: f * C + (1 - f) * fog colour, per channel, with the
  // depth taken after the world and view transforms.
  const uint32_t fogColour = 0xFF4080C0, obj = 0xFF20E060, spec = 0x00102030;
  struct Case {
    const char* name;
    int mode;
    double depth;
    bool enabled, specular;
  } cases[] = {
      {"linear inside the range", fog::LINEAR, 20, true, false},
      {"linear before the start", fog::LINEAR, 5, true, false},
      {"linear beyond the end", fog::LINEAR, 45, true, false},
      {"exp", fog::EXP, 20, true, false},
      {"exp2", fog::EXP2, 30, true, false},
      {"linear with specular added before the fog", fog::LINEAR, 25, true, true},
      {"fog disabled", fog::EXP, 30, false, false},
  };
  // The linear ramp spans 30 units of depth, and the density gives exponents of 1 at depth 20 and
  // 1.5 at depth 30, so the modes produce clearly different factors.
  const double start = 10, end = 40, density = 0.05;
  for (const Case& c : cases) {
    Frame f(16, 16);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.projection = Perspective(static_cast<float>(kPi / 2), 1, 1, 100);
    s.world = Translation(0, 0, 5);
    s.view = Mul(RotZ(0.5), Translation(0.5f, 0, 3));
    s.renderStates[rs::FOGENABLE] = c.enabled;
    s.renderStates[rs::FOGVERTEXMODE] = c.mode;
    s.renderStates[rs::FOGCOLOR] = fogColour;
    s.renderStates[rs::FOGSTART] = FBits(float(start));
    s.renderStates[rs::FOGEND] = FBits(float(end));
    s.renderStates[rs::FOGDENSITY] = FBits(float(density));
    s.renderStates[rs::SPECULARENABLE] = c.specular;
    // World and view together add 5 + 3 to z, and the rotation about z leaves depth alone, so
    // model z = depth - 8 puts the quad at the wanted view depth. Fog taken from model or world z
    // would be off by 8 or 3 units. The half size equals the depth, which reaches the centre pixel
    // despite the turn and the shift.
    const float z = float(c.depth - 8), h = float(c.depth);
    std::vector<D3DLVERTEX> q{LV(-h, h, z, obj, 0, 0, spec), LV(h, h, z, obj, 0, 0, spec),
                              LV(-h, -h, z, obj, 0, 0, spec), LV(h, -h, z, obj, 0, 0, spec)};
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK) << c.name;
    // Stays 1, meaning no fog, when fog is disabled. The variable does not hide the namespace in
    // fog::LINEAR, because a name before :: is looked up among namespaces, types and templates
    // only.
    double fog = 1;
    if (c.enabled) {
      // At depth 20 the linear factor is (40 - 20) / 30 = 0.667, and the clamp gives 1 before the
      // start and 0 beyond the end. EXP at 20 gives 0.368 and EXP2 at 30 gives 0.105.
      if (c.mode == fog::LINEAR) fog = std::clamp((end - c.depth) / (end - start), 0.0, 1.0);
      if (c.mode == fog::EXP) fog = std::exp(-density * c.depth);
      if (c.mode == fog::EXP2) fog = std::exp(-(density * c.depth) * (density * c.depth));
    }
    const uint32_t px = f.At(8, 8);
    for (int shift : {16, 8, 0}) {
      // The specular colour is added and saturated before the fog is mixed in. Green shows it:
      // 0xE0 + 0x20 is 256 and is cut to 255 first.
      const double col = std::min(255.0, Ch(obj, shift) + (c.specular ? Ch(spec, shift) : 0));
      const double want = fog * col + (1 - fog) * Ch(fogColour, shift);
      EXPECT_NEAR(Ch(px, shift), want, 2.0) << c.name << " channel " << shift;
    }
  }
}

TEST(AuditFog, FogIsAppliedToTheSourceBeforeBlending) {
  // Additive particles in fog: the fogged source (f C + (1 - f) fog colour) is what is added.
  Frame f(16, 16);
  f.Fill(0xFF102030);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.projection = Perspective(static_cast<float>(kPi / 2), 1, 1, 100);
  s.renderStates[rs::FOGENABLE] = 1;
  s.renderStates[rs::FOGVERTEXMODE] = fog::LINEAR;
  s.renderStates[rs::FOGCOLOR] = 0xFF404040;
  s.renderStates[rs::FOGSTART] = FBits(0);
  s.renderStates[rs::FOGEND] = FBits(40);
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = blend::ONE;
  s.renderStates[rs::DESTBLEND] = blend::ONE;
  const float z = 30, h = 30;  // fog factor 0.25
  const uint32_t c = 0xFF8040C0;
  std::vector<D3DLVERTEX> q{LV(-h, h, z, c), LV(h, h, z, c), LV(-h, -h, z, c), LV(h, -h, z, c)};
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
  for (int shift : {16, 8, 0}) {
    // Red is 16 + 0.25 * 128 + 0.75 * 64 = 96. Fogging the sum after blending would give 0.25 *
    // 144 + 48 = 84, which is outside the tolerance.
    const double want = std::min(255.0, Ch(0xFF102030, shift) + 0.25 * Ch(c, shift) + 0.75 * 0x40);
    EXPECT_NEAR(Ch(f.At(8, 8), shift), want, 2.0) << shift;
  }
}

// ---------------------------------------------------------------------------------------------
// Alpha test, blending, texture stages

TEST(AuditAlphaTest, GreaterEqualWithReferenceEight) {
  struct Case {
    const char* name;
    win::PixelFormat texFmt;  // Unknown: no texture, alpha from the diffuse colour
    uint32_t texel;           // raw
    uint32_t diffuseAlpha;
    int alphaOp;
    bool passes;
  } cases[] = {
      {"diffuse 0", win::PixelFormat::Unknown, 0, 0, top::SELECTARG1, false},
      {"diffuse 7", win::PixelFormat::Unknown, 0, 7, top::SELECTARG1, false},
      {"diffuse 8", win::PixelFormat::Unknown, 0, 8, top::SELECTARG1, true},
      {"diffuse 9", win::PixelFormat::Unknown, 0, 9, top::SELECTARG1, true},
      {"A1R5G5B5 texel, alpha bit clear", win::PixelFormat::ARGB1555, 0x7FFF, 0xFF, top::SELECTARG1, false},
      {"A1R5G5B5 texel, alpha bit set", win::PixelFormat::ARGB1555, 0xFFFF, 0xFF, top::SELECTARG1, true},
      {"A4R4G4B4 texel alpha 0", win::PixelFormat::ARGB4444, 0x0FFF, 0xFF, top::SELECTARG1, false},
      {"A4R4G4B4 texel alpha 1 (17)", win::PixelFormat::ARGB4444, 0x1FFF, 0xFF, top::SELECTARG1, true},
      {"texture alpha 136 x diffuse 16 (8.5)", win::PixelFormat::ARGB4444, 0x8FFF, 16, top::MODULATE, true},
      {"texture alpha 68 x diffuse 16 (4.3)", win::PixelFormat::ARGB4444, 0x4FFF, 16, top::MODULATE, false},
  };
  for (const Case& c : cases) {
    Frame f(4, 4);
    // The blue background has no green, so a rejected pixel cannot be mistaken for a drawn one.
    f.Fill(0xFF0000FF);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.renderStates[rs::ALPHATESTENABLE] = 1;
    s.renderStates[rs::ALPHAREF] = 8;
    s.renderStates[rs::ALPHAFUNC] = cmp::GREATEREQUAL;
    // A case without a texture still needs some valid image format to construct this object. The
    // image is bound only when the case names a format.
    TexImage tex(1, 1, c.texFmt == win::PixelFormat::Unknown ? win::PixelFormat::ARGB8888 : c.texFmt);
    tex.SetRaw(0, 0, c.texel);
    Texture t;
    t.levels.push_back(tex.View());
    // The two MODULATE cases keep clear of rounding: 136 * 16 / 255 = 8.53 reaches the reference 8
    // whether truncated or rounded, and 68 * 16 / 255 = 4.27 fails either way. The 4-bit alphas
    // expand by a factor of 17, so 8 becomes 136 and 4 becomes 68.
    if (c.texFmt != win::PixelFormat::Unknown) {
      s.textures[0] = &t;
      // The second colour argument is CURRENT, which in stage 0 is the diffuse colour. Passing
      // pixels are therefore green for any texel, and the count depends on alpha alone.
      s.stageStates[0][tss::COLOROP] = top::SELECTARG2;  // keep the diffuse colour visible
      s.stageStates[0][tss::ALPHAOP] = c.alphaOp;
      s.stageStates[0][tss::ALPHAARG1] = ta::TEXTURE;
      s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
    } else {
      s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;
    }
    auto q = TLQuad(0, 0, 4, 4, (c.diffuseAlpha << 24) | 0x00FF00);
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    EXPECT_EQ(f.Count(0x00FF00), c.passes ? 16 : 0) << c.name;
  }
}

TEST(AuditBlend, SrcAlphaAndAdditiveOnSixteenAndThirtyTwoBitTargets) {
  struct Case {
    const char* name;
    int src, dst;
    uint32_t colour, background;
  } cases[] = {
      {"SRCALPHA / INVSRCALPHA", blend::SRCALPHA, blend::INVSRCALPHA, 0x60F08010, 0xFF3366CC},
      {"SRCALPHA / INVSRCALPHA, alpha 0xE0", blend::SRCALPHA, blend::INVSRCALPHA, 0xE0204080, 0xFFC0A080},
      {"ONE / ONE", blend::ONE, blend::ONE, 0xFF402010, 0xFF406080},
      {"ONE / ONE saturating", blend::ONE, blend::ONE, 0xFF808080, 0xFF40A0C0},
  };
  for (auto fmt : {win::PixelFormat::RGB565, win::PixelFormat::XRGB8888, win::PixelFormat::ARGB8888}) {
    for (const Case& c : cases) {
      Frame f(4, 4, fmt);
      f.Fill(c.background);
      // A 565 target cannot store the background exactly, so the expected blend starts from the
      // value read back. Using c.background would add the rounding of the fill to the error.
      const uint32_t dst = f.At(1, 1);  // what the target really holds
      Rasterizer r;
      DeviceState s = StateFor(f);
      s.renderStates[rs::ALPHABLENDENABLE] = 1;
      s.renderStates[rs::SRCBLEND] = c.src;
      s.renderStates[rs::DESTBLEND] = c.dst;
      s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;
      auto q = TLQuad(0, 0, 4, 4, c.colour);
      ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
      const double a = Ch(c.colour, 24) / 255;
      const uint32_t raw = f.ColorView().Raw(2, 2);
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const double fs = c.src == blend::SRCALPHA ? a : 1, fd = c.dst == blend::INVSRCALPHA ? 1 - a : 1;
        // First case on a 32-bit target: alpha 0x60 is 0.376, so red is 240 * 0.376 + 51 * 0.624 =
        // 122. The limit at 255 is what the saturating ONE/ONE case reaches in red, with 0x80 +
        // 0x40 = 192 staying below it and blue at 0x80 + 0xC0 going over.
        const double want = std::min(255.0, Ch(c.colour, shift) * fs + Ch(dst, shift) * fd);
        if (fmt == win::PixelFormat::RGB565) {
          // Compare in the target's own units: one step of 5 or 6 bits.
          const int bits = k == 1 ? 6 : 5, pos = k == 0 ? 11 : k == 1 ? 5 : 0;
          // Largest value of the field, 31 or 63. It serves as the mask for the raw pixel and as
          // the scale that converts the 8-bit expectation into the target's steps.
          const double maxv = (1 << bits) - 1;
          const double got = (raw >> pos) & static_cast<uint32_t>(maxv);
          EXPECT_NEAR(got, want / 255 * maxv, 1.0) << c.name << " 565 channel " << k;
        } else {
          EXPECT_NEAR(Ch(f.At(2, 2), shift), want, 1.5) << c.name << " channel " << k << " fmt " << int(fmt);
        }
      }
    }
  }
}

TEST(AuditBlend, UnboundStageModulateAddsTheVertexColourOnASixteenBitTarget) {
  // Stage 0 unbound with MODULATE reads white, so ONE/ONE adds the vertex colour itself.
  Frame f(4, 4, win::PixelFormat::RGB565);
  f.Fill(0xFF406080);
  // Read back after the fill for the same reason as in the test above: the stored background is
  // already rounded to 5 or 6 bits.
  const uint32_t before = f.At(0, 0);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  s.renderStates[rs::SRCBLEND] = blend::ONE;
  s.renderStates[rs::DESTBLEND] = blend::ONE;
  auto q = TLQuad(0, 0, 4, 4, 0xFF202020);
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  const uint32_t got = f.At(1, 1);
  // One 5-bit step is about 8.2 in 8-bit units, hence the wide tolerance. An unbound stage that
  // read black would miss the expected 0x20 by four times as much.
  for (int shift : {16, 8, 0}) EXPECT_NEAR(Ch(got, shift), Ch(before, shift) + 0x20, 8.0) << shift;
}

TEST(AuditTexture, ModulateOfA565TexelByTheDiffuseColour) {
  const uint32_t raw = 0xA5F3;  // r 20/31, g 47/63, b 19/31
  TexImage tex(1, 1, win::PixelFormat::RGB565);
  tex.SetRaw(0, 0, raw);
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(4, 4);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  const uint32_t d = 0xFFC08040;
  auto q = TLQuad(0, 0, 4, 4, d);
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  // The fields are divided by their own maxima, 31 and 63, so full intensity maps to 1. Expected
  // are about 124, 95.5 and 39 for red, green and blue.
  const double tr = 20 / 31.0, tg = 47 / 63.0, tb = 19 / 31.0;
  EXPECT_NEAR(Ch(f.At(1, 1), 16), tr * 0xC0, 2.0);
  EXPECT_NEAR(Ch(f.At(1, 1), 8), tg * 0x80, 2.0);
  EXPECT_NEAR(Ch(f.At(1, 1), 0), tb * 0x40, 2.0);
}

TEST(AuditTexture, WrapAddressingBeyondOneAndBelowZero) {
  // Four texels across; eight pixels span [u0, u1]; each pixel centre samples
  // u = u0 + (u1 - u0) (x + 0.5) / 8, point filtered, wrapped.
  TexImage tex(4, 1, win::PixelFormat::XRGB8888);
  const uint32_t texel[4] = {0x100000, 0x200000, 0x300000, 0x400000};
  for (int i = 0; i < 4; ++i) tex.Set(i, 0, 0xFF000000 | texel[i]);
  Texture t;
  t.levels.push_back(tex.View());
  struct Case {
    float u0, u1;
  } cases[] = {{0, 1}, {1, 2}, {2.03f, 3.03f}, {0, -1}, {-1, 0}, {0, 2}, {-0.6f, 1.4f}};
  for (const Case& c : cases) {
    Frame f(8, 1);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    // The quad starts half a pixel before the first centre and ends half a pixel after the last.
    // That is where the (x + 0.5) / 8 comes from, and it keeps the samples symmetric within the
    // span.
    std::vector<D3DTLVERTEX> q{TL(-0.5f, -0.5f, 0xFFFFFFFF, 0.5f, 1, c.u0, 0.5f), TL(7.5f, -0.5f, 0xFFFFFFFF, 0.5f, 1, c.u1, 0.5f),
                               TL(-0.5f, 0.5f, 0xFFFFFFFF, 0.5f, 1, c.u0, 0.5f), TL(7.5f, 0.5f, 0xFFFFFFFF, 0.5f, 1, c.u1, 0.5f)};
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    for (int x = 0; x < 8; ++x) {
      const double u = c.u0 + (c.u1 - c.u0) * (x + 0.5) / 8;
      // Subtracting the floor wraps negative coordinates correctly. In the case 0 to -1, pixel 0
      // has u = -0.0625, which wraps to 0.9375 and selects texel 3, whereas truncation towards
      // zero would select texel 0.
      const double s4 = (u - std::floor(u)) * 4;
      ASSERT_GT(std::fabs(s4 - std::round(s4)), 0.05);  // the case keeps away from texel borders
      EXPECT_EQ(f.At(x, 0) & 0xFFFFFF, texel[static_cast<int>(s4) & 3]) << c.u0 << ".." << c.u1 << " x " << x;
    }
  }
}

TEST(AuditTexture, BilinearWeightsInTwoDimensionsAndAcrossTheWrapSeam) {
  // 2x2 texture: black, red / green, blue. At (u, v) = (0.375, 0.625) the texel-space position
  // is (0.25, 0.75): weights 0.1875, 0.0625, 0.5625, 0.1875.
  TexImage tex(2, 2, win::PixelFormat::XRGB8888);
  tex.Set(0, 0, 0xFF000000), tex.Set(1, 0, 0xFFFF0000), tex.Set(0, 1, 0xFF00FF00), tex.Set(1, 1, 0xFF0000FF);
  Texture t;
  t.levels.push_back(tex.View());
  struct Case {
    const char* name;
    float u, v;
    int address;
    double r, g, b;
  } cases[] = {
      {"2D weights", 0.375f, 0.625f, taddress::CLAMP, 0.0625 * 255, 0.5625 * 255, 0.1875 * 255},
      {"centre: all four", 0.5f, 0.5f, taddress::CLAMP, 63.75, 63.75, 63.75},
      // On the left edge WRAP blends column 1 into column 0; CLAMP does not.
      {"u = 0 wraps to the last column", 0.0f, 0.25f, taddress::WRAP, 127.5, 0, 0},
      {"u = 0 clamped", 0.0f, 0.25f, taddress::CLAMP, 0, 0, 0},
      {"u = 2 wraps like u = 0", 2.0f, 0.25f, taddress::WRAP, 127.5, 0, 0},
  };
  for (const Case& c : cases) {
    Frame f(4, 4);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
    // Both filters are set, so the result does not depend on whether the constant coordinates
    // count as magnification or minification.
    s.stageStates[0][tss::MAGFILTER] = s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
    // At u = 0 the texel-space position is 0 * 2 - 0.5 = -0.5, halfway between column -1 and
    // column 0. WRAP takes the red column 1 for the former and gives 127.5, CLAMP takes the black
    // column 0 twice. v = 0.25 lands exactly on row 0, so the lower row has no weight.
    s.stageStates[0][tss::ADDRESSU] = s.stageStates[0][tss::ADDRESSV] = c.address;
    // All four corners have the same texture coordinates, so the whole quad samples one point and
    // the choice of pixel does not matter.
    std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f, 1, c.u, c.v), TL(4, 0, 0xFFFFFFFF, 0.5f, 1, c.u, c.v),
                               TL(0, 4, 0xFFFFFFFF, 0.5f, 1, c.u, c.v), TL(4, 4, 0xFFFFFFFF, 0.5f, 1, c.u, c.v)};
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    const uint32_t px = f.At(1, 1);
    EXPECT_NEAR(Ch(px, 16), c.r, 1.5) << c.name;
    EXPECT_NEAR(Ch(px, 8), c.g, 1.5) << c.name;
    EXPECT_NEAR(Ch(px, 0), c.b, 1.5) << c.name;
  }
}

TEST(AuditTexture, SpecularIsAddedAfterTheTextureStages) {
  // A black texture modulated by the diffuse colour gives black; the vertex specular still shows.
  TexImage tex(1, 1, win::PixelFormat::XRGB8888);
  tex.Set(0, 0, 0xFF000000);
  Texture t;
  t.levels.push_back(tex.View());
  for (bool on : {false, true}) {
    Frame f(4, 4);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.textures[0] = &t;
    s.renderStates[rs::SPECULARENABLE] = on;
    auto q = TLQuad(0, 0, 4, 4, 0xFFFFFFFF, 0.5f, 0x00305070);
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    // The textured part is exactly zero, so the sum is the specular colour itself and can be
    // compared without a tolerance.
    EXPECT_EQ(f.At(1, 1) & 0xFFFFFF, on ? 0x305070u : 0u);
  }
}

TEST(AuditTexture, PretransformedVerticesArePerspectiveCorrectThroughRhw) {
  // Across a span whose right end has rhw 0.25, u follows (t q1 u1) / (t q1 + (1 - t) q0) with t
  // linear on screen, while sz (the depth buffer value) stays linear on screen.
  TexImage tex(8, 1, win::PixelFormat::XRGB8888);
  for (int i = 0; i < 8; ++i) tex.Set(i, 0, 0xFF000000u | uint32_t(i * 32 + 16) << 16);
  Texture t;
  t.levels.push_back(tex.View());
  Frame f(64, 4, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 64, 4, 0, 1}, 0, nullptr, 3, 0, 1.0f);
  DeviceState s = StateFor(f);
  s.textures[0] = &t;
  s.stageStates[0][tss::COLOROP] = top::SELECTARG1;
  // The right end is four times as far away as the left (rhw 0.25 against 1), while the depth
  // values are chosen independently of rhw. Depth and texture thus follow visibly different
  // curves.
  const float q0 = 1, q1 = 0.25f, z0 = 0.2f, z1 = 0.8f;
  std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, z0, q0, 0, 0.5f), TL(64, 0, 0xFFFFFFFF, z1, q1, 1, 0.5f),
                             TL(0, 4, 0xFFFFFFFF, z0, q0, 0, 0.5f), TL(64, 4, 0xFFFFFFFF, z1, q1, 1, 0.5f)};
  ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  int checked = 0;
  for (int x = 0; x < 64; ++x) {
    const double tt = x / 64.0;
    // In the middle, at x = 32, u is 0.125 / (0.125 + 0.5) = 0.2, which is texel 1. Interpolation
    // without rhw would give 0.5 and texel 4. The stored depth there is 0.5, the plain average.
    const double u = tt * q1 / (tt * q1 + (1 - tt) * q0) * 8;
    EXPECT_NEAR(static_cast<double>(f.RawDepth(x, 2)), (z0 + (z1 - z0) * tt) * 65535, 3.0) << x;
    if (std::fabs(u - std::round(u)) < 0.05) continue;
    ++checked;
    EXPECT_EQ(Channel(f.At(x, 2), 16) / 32, static_cast<int>(u)) << "x " << x << " u " << u / 8;
  }
  EXPECT_GT(checked, 50);
}

// ---------------------------------------------------------------------------------------------
// Depth buffer

TEST(AuditDepth, DefaultLessEqualAndZWriteOffDoesNotWrite) {
  Frame f(4, 4, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 4, 4, 0, 1}, 0, nullptr, 3, 0, 1.0f);
  DeviceState s = StateFor(f);  // ZFUNC and ZWRITEENABLE as the defaults leave them
  // The steps run in order against one depth buffer, so each expectation depends on what the
  // earlier ones wrote. They cannot be reordered or run singly.
  struct Step {
    float z;
    uint32_t colour;
    bool zwrite;
    uint32_t shows;
  } steps[] = {
      {0.5f, 0xFFFF0000, true, 0xFF0000},   // nearer than the cleared 1.0: drawn, writes 0.5
      {0.5f, 0xFF0000FF, true, 0x0000FF},   // equal depth passes LESSEQUAL
      {0.6f, 0xFF00FF00, true, 0x0000FF},   // farther: rejected
      {0.3f, 0xFFFFFFFF, false, 0xFFFFFF},  // nearer, drawn, but depth stays 0.5
      {0.4f, 0xFFFFFF00, true, 0xFFFF00},   // passes against 0.5, so the white did not write
      {0.45f, 0xFF00FFFF, true, 0xFFFF00},  // and the yellow did write 0.4
  };
  for (const Step& st : steps) {
    s.renderStates[rs::ZWRITEENABLE] = st.zwrite;
    auto q = TLQuad(0, 0, 4, 4, st.colour, st.z);
    ASSERT_EQ(Draw(r, s, f, prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    // The quad fills the frame, so the visible colour covers either all 16 pixels or none. A
    // rejected step is recognised by the colour of the previous step remaining.
    EXPECT_EQ(f.Count(st.shows), 16) << "step z " << st.z;
  }
}

// ---------------------------------------------------------------------------------------------
// Sphere visibility

TEST(AuditSphereVisibility, BitsFromTheFrustumPlanesOfWorldViewProjection) {
  DeviceState s = DeviceState::Defaults();
  s.world = Translation(1, -2, 3);
  s.view = Mul(Translation(0.5f, 0, 2), RotY(0.25));
  s.projection = Perspective(static_cast<float>(kPi / 3), 4.0f / 3.0f, 1, 100);
  // The centres below are given in view space, where the frustum planes are easy to state, and
  // this inverse takes them back to model space. World and view only rotate and translate, so the
  // radius keeps its size.
  const D3DMATRIX wv = Mul(s.world, s.view), wvInv = Inverse(wv);
  // Scale factors of the projection: ys = 1 / tan(30 degrees) = 1.732 and xs = 1.299. At view
  // depth z the left plane lies at x = -z / xs and the top plane at y = z / ys, so a centre built
  // this way lies exactly on the plane.
  const float ys = 1.0f / std::tan(static_cast<float>(kPi / 6)), xs = ys / (4.0f / 3.0f);
  // Centres chosen in view space, handed over in model space.
  struct Case {
    const char* name;
    Vec3 view;
    float radius;
    // A plane the sphere crosses sets its low bit. A plane it lies wholly outside sets the low bit
    // and also the same bit 12 places higher. Moving 4 units left of the plane gives a distance of
    // 3.17, more than the radius 2. Behind the eye a sphere is outside both side planes at once,
    // since they cross at the eye.
    int32_t want;
  } cases[] = {
      {"inside", {0, 0, 20}, 2, 0},
      {"straddling the left plane", {-20 / xs, 0, 20}, 2, 0x1},
      {"wholly left", {-20 / xs - 4, 0, 20}, 2, 0x1 | 0x1000},
      {"straddling the top plane", {0, 30 / ys, 30}, 1, 0x4},
      {"straddling the near plane", {0, 0, 1.2}, 0.5f, 0x10},
      {"wholly behind the eye", {0, 0, -20}, 1, 0x1F | 0x1F000},
      {"beyond the far plane", {0, 0, 120}, 5, 0x20 | 0x20000},
  };
  Rasterizer r;
  for (const Case& c : cases) {
    const Vec3 model = Point(c.view, wvInv);
    EXPECT_EQ(r.ComputeSphereVisibility(s, DV(model), c.radius), c.want) << c.name;
  }
}

}  // namespace
