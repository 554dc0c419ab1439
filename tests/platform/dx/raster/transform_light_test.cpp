// Transforms, clipping, lighting, fog, depth test and sphere visibility, checked against values
// computed here from the equations.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// Draws small scenes into an in-memory frame and compares single pixels, pixel counts or raw depth
// words with results worked out in the test itself. A test takes its state from Camera, StateFor
// or the defaults, changes the few render states it is about, then draws or asks for visibility
// bits through a Rasterizer and reads the result back. The vertex format code has to match the
// vertex type: 0x112 goes with D3DVERTEX, 0x1E2 with D3DLVERTEX and 0x1C4 with the pretransformed
// D3DTLVERTEX. Tests share no frame or device state, so they can run in any order.
constexpr float kPi = 3.14159265f;

D3DVERTEX V(float x, float y, float z, float nx, float ny, float nz, float u = 0, float v = 0) {
  D3DVERTEX r;
  r.x = x, r.y = y, r.z = z, r.nx = nx, r.ny = ny, r.nz = nz, r.tu = u, r.tv = v;
  return r;
}

// Alpha defaults to 1, so a material or light is opaque unless a test passes a fourth value.
D3DCOLORVALUE CV(float r, float g, float b, float a = 1) { return D3DCOLORVALUE{r, g, b, a}; }

// Camera at the origin looking down +z, 90 degree field of view, square frame.
DeviceState Camera(const Frame& f, float zn = 1, float zf = 100) {
  DeviceState s = StateFor(f);
  // At 90 degrees the view edges lie where |x| or |y| equals z. A point therefore lands at half +
  // half * x / z across the frame, and the tests use this to predict pixels and to build rays back
  // from them.
  s.projection = Perspective(kPi / 2, 1.0f, zn, zf);
  return s;
}

// A quad facing the camera, centred on the view axis at depth z, half size h; normals towards the camera.
std::vector<D3DVERTEX> FacingQuad(float z, float h) {
  // The order is top left, top right, bottom left, bottom right, so four vertices form a strip of
  // two triangles. The first is clockwise on screen, which matters because callers leave CULLMODE
  // as StateFor set it.
  return {V(-h, h, z, 0, 0, -1), V(h, h, z, 0, 0, -1), V(-h, -h, z, 0, 0, -1), V(h, -h, z, 0, 0, -1)};
}

// Reads the green channel alone, which stands for the whole pixel only where lights and materials
// have equal red, green and blue, as they do in the tests that call it.
int Grey(const Frame& f, int x, int y) { return Channel(f.At(x, y), 8); }

TEST(Transform, WorldViewProjectionAndViewportPlaceAVertex) {
  Frame f(64, 64);
  Rasterizer r;
  DeviceState s = Camera(f);
  s.world = Translation(1, 0, 0);
  s.view = Translation(0, 0, 4);
  s.viewport = D3DVIEWPORT7{0, 0, 64, 64, 0, 1};
  // World (1, 1, 1) -> view (2, 1, 5) -> screen x = 32 + 32 * 2/5, y = 32 - 32 * 1/5.
  std::vector<D3DLVERTEX> p{LV(1, 1, 1, 0xFFFFFFFF)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::POINTLIST, 0x1E2, p.data(), 1), DD_OK);
  // The position works out as x = 44.8 and y = 25.6. Pixel centres lie on whole coordinates, so
  // the nearest pixel is (45, 26).
  EXPECT_EQ(f.At(45, 26) & 0xFFFFFF, 0xFFFFFFu);
  // A count of one shows that the point did not spill into a neighbouring pixel.
  EXPECT_EQ(f.Count(0xFFFFFF), 1);
}

TEST(Clipping, TriangleCrossingTheNearPlaneDrawsOnlyItsVisiblePart) {
  Frame f(64, 64);
  Rasterizer r;
  DeviceState s = Camera(f, 1.0f, 100.0f);
  s.renderStates[rs::CULLMODE] = cull::NONE;
  // A floor triangle one unit below the eye reaching from behind the camera to z = 20.
  const float ax = -6, az = -4, bx = 6, bz = -4, cx = 0, cz = 20, y = -1;
  // Two corners have a negative view depth. Dividing by it without clipping first would mirror
  // them through the centre into the upper half of the frame.
  std::vector<D3DLVERTEX> t{LV(ax, y, az, 0xFFFFFFFF), LV(bx, y, bz, 0xFFFFFFFF), LV(cx, y, cz, 0xFFFFFFFF)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLELIST, 0x1E2, t.data(), 3), DD_OK);
  // Expected coverage: the pixel ray hits the triangle at a view depth of at least the near plane.
  int mismatches = 0, covered = 0;
  for (int py = 0; py < 64; ++py)
    for (int px = 0; px < 64; ++px) {
      // Inverts the viewport mapping for a pixel centre, which lies on a whole coordinate, so
      // column 48 gives dx = 0.5.
      float dx = (static_cast<float>(px) - 32) / 32, dy = -(static_cast<float>(py) - 32) / 32;  // ray (dx, dy, 1)
      bool hit = false;
      // Only rays pointing down can meet a floor below the eye. The test also keeps row 32, where
      // dy is 0, away from the division.
      if (dy < 0) {
        float k = y / dy;  // ray parameter = view depth
        float hx = dx * k, hz = k;
        // Cross product in the x-z plane of the floor; its sign tells on which side of the edge
        // the hit point lies.
        auto side = [&](float x0, float z0, float x1, float z1) { return (x1 - x0) * (hz - z0) - (z1 - z0) * (hx - x0); };
        float s0 = side(ax, az, bx, bz), s1 = side(bx, bz, cx, cz), s2 = side(cx, cz, ax, az);
        // The point is inside when all three signs agree. Both signs are accepted, so the result
        // does not depend on the winding. The near limit falls at the bottom edge of the frame:
        // row 63 has dy = -31/32 and k = 1.03, just past the near plane.
        hit = k >= 1.0f && k <= 100 && ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0));
      }
      bool drawn = (f.At(px, py) & 0xFFFFFF) != 0;
      covered += drawn;
      mismatches += hit != drawn;
    }
  // Guards against a nearly empty picture matching a nearly empty expectation, where a low
  // mismatch count would prove nothing.
  EXPECT_GT(covered, 300);
  EXPECT_LT(mismatches, 40);  // edge pixels only
  // The bottom rows in front of the near plane are covered; nothing wraps into the upper half.
  EXPECT_NE(f.At(32, 63) & 0xFFFFFF, 0u);
  for (int py = 0; py < 32; ++py) EXPECT_EQ(f.At(32, py) & 0xFFFFFF, 0u) << py;
}

TEST(Clipping, GeometryBeyondTheFarPlaneOrBehindTheEyeIsNotDrawn) {
  Frame f(32, 32);
  Rasterizer r;
  DeviceState s = Camera(f, 1.0f, 50.0f);
  s.renderStates[rs::CULLMODE] = cull::NONE;
  for (float z : {60.0f, -5.0f}) {
    // Each quad is wide enough to cover the whole view at its depth, so a failure to reject it
    // would show in the frame.
    std::vector<D3DLVERTEX> q{LV(-100, 100, z, 0xFFFFFFFF), LV(100, 100, z, 0xFFFFFFFF), LV(-100, -100, z, 0xFFFFFFFF),
                              LV(100, -100, z, 0xFFFFFFFF)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
  }
  EXPECT_EQ(f.Count(0xFFFFFF), 0);
  // A huge quad at z = 10 spanning far beyond the guard band still fills the frame exactly.
  std::vector<D3DLVERTEX> q{LV(-1e5f, 1e5f, 10, 0xFFFFFFFF), LV(1e5f, 1e5f, 10, 0xFFFFFFFF),
                            LV(-1e5f, -1e5f, 10, 0xFFFFFFFF), LV(1e5f, -1e5f, 10, 0xFFFFFFFF)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
  // An exact count also catches gaps along the seams between clipped pieces.
  EXPECT_EQ(f.Count(0xFFFFFF), 32 * 32);
}

TEST(Lighting, SphereBrightnessFollowsTheLightingEquation) {
  Frame f(96, 96, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  // Culling is off below, so the far side of the sphere is drawn too. Depth has to start at 1.0
  // for the depth test to leave the near side visible.
  r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 96, 96, 0, 1}, 0, nullptr, 2, 0, 1.0f);
  // The front of the sphere is 0.8 from the eye, so the default near plane at 1 would cut it off.
  DeviceState s = Camera(f, 0.1f);
  s.renderStates[rs::LIGHTING] = 1;
  s.renderStates[rs::AMBIENT] = 0xFF202020;
  s.material.diffuse = CV(1, 1, 1);
  s.material.ambient = CV(1, 1, 1);
  Light l;
  l.enabled = true;
  l.light.dltType = D3DLIGHT_DIRECTIONAL;
  l.light.diffuse = CV(0.8f, 0.8f, 0.8f);
  const float dl[3] = {0.4f, -0.5f, 0.6f};  // direction the light travels
  // The direction is handed over with its length of about 0.877, not 1. The expected value divides
  // by len, so the test also requires the rasterizer to normalise it.
  const float len = std::sqrt(dl[0] * dl[0] + dl[1] * dl[1] + dl[2] * dl[2]);
  l.light.direction = D3DVECTOR{dl[0], dl[1], dl[2]};
  s.lights.push_back(l);
  // Tessellated unit sphere at z = 3 as triangle strips between latitude rings.
  const int rings = 48, segs = 96;
  // The sphere has radius 1, so it spans view depths from 0.8 to 2.8.
  const float cz = 1.8f;
  std::vector<D3DVERTEX> strip;
  for (int i = 0; i < rings; ++i) {
    strip.clear();
    // The loop includes j == segs, which repeats the first column and closes the ring; each strip
    // has 97 * 2 = 194 vertices.
    for (int j = 0; j <= segs; ++j) {
      for (int k = 0; k < 2; ++k) {
        float th = kPi * static_cast<float>(i + k) / rings, ph = 2 * kPi * static_cast<float>(j) / segs;
        float nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
        // With radius 1 the offset from the centre is already the unit normal.
        strip.push_back(V(nx, ny, nz + cz, nx, ny, nz));
      }
    }
    s.renderStates[rs::CULLMODE] = cull::NONE;
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x112, strip.data(), static_cast<int32_t>(strip.size())),
              DD_OK);
  }
  KeepIfFailed("raster_lit_sphere.png", f);
  int checked = 0;
  double worst = 0;
  for (int py = 0; py < 96; ++py)
    for (int px = 0; px < 96; ++px) {
      // Ray through the pixel centre; nearest hit on the sphere.
      float dx = (static_cast<float>(px) - 48) / 48, dy = -(static_cast<float>(py) - 48) / 48, dz = 1;
      // Coefficients of |t * ray - centre|^2 = 1, solved for t. At pixel (48, 48) the ray is (0,
      // 0, 1), so a = 1, b = -3.6, c = 2.24 and disc = 4, which gives t = 0.8, the front of the
      // sphere.
      float a = dx * dx + dy * dy + dz * dz, b = -2 * cz * dz, c = cz * cz - 1;
      float disc = b * b - 4 * a * c;
      // A negative value means the ray misses. Small positive ones are grazing hits, where the
      // normal turns quickly from pixel to pixel and the comparison would be unstable.
      if (disc < 0.05f) continue;  // keep away from the silhouette
      float t = (-b - std::sqrt(disc)) / (2 * a);
      float nx = dx * t, ny = dy * t, nz = dz * t - cz;
      float ndl = -(nx * dl[0] + ny * dl[1] + nz * dl[2]) / len;
      // Global ambient 0x20 plus the diffuse term, which is zero on the side turned away. At the
      // centre pixel ndl = 0.6 / 0.877 = 0.684, so want = 0.1255 + 0.547 = 0.6725, or about 171 of
      // 255.
      float want = std::min(1.0f, 32.0f / 255 + 0.8f * std::max(0.0f, ndl));
      double err = std::fabs(Grey(f, px, py) - want * 255);
      worst = std::max(worst, err);
      ++checked;
    }
  // Without a minimum count, a scene where nearly all rays were skipped would pass with worst
  // still at 0.
  EXPECT_GT(checked, 2000);
  EXPECT_LT(worst, 6.0);  // Gouraud over a fine tessellation
}

// One row of the light table. Beyond range the light contributes nothing; a0, a1 and a2 are the
// constant, linear and quadratic attenuation terms. theta and phi are the full inner and outer
// cone angles in radians, halved before their cosines are taken, and falloff is the exponent
// between them.
struct LightCase {
  const char* name;
  int type;
  float lightZ;       // light position on the view axis (point and spot)
  float range, a0, a1, a2;
  float theta, phi, falloff;
  bool specular;
  float power;
};

TEST(Lighting, PointSpotRangeAttenuationAndSpecularOnAQuad) {
  // The four vertices of a quad centred on the axis see the same light: the quad is uniform.
  const float h = 0.5f, z = 10;
  // The light is at depth 6 and the quad at 10, so a vertex is sqrt(0.25 + 0.25 + 16) = 4.06 away.
  // That puts range 3 out of reach and range 50 well within it.
  LightCase cases[] = {
      {"point, 1/(a0 + a1 d + a2 d^2)", D3DLIGHT_POINT, 6, 50, 0.5f, 0.1f, 0.01f, 0, 0, 1, false, 0},
      {"point out of range", D3DLIGHT_POINT, 6, 3, 1, 0, 0, 0, 0, 1, false, 0},
      {"point of zero range", D3DLIGHT_POINT, 6, 0, 1, 0, 0, 0, 0, 1, false, 0},
      {"spot inside the inner cone", D3DLIGHT_SPOT, 6, 50, 1, 0, 0, 0.8f, 1.0f, 1, false, 0},
      {"spot in the falloff ring", D3DLIGHT_SPOT, 6, 50, 1, 0, 0, 0.1f, 0.5f, 2, false, 0},
      {"spot outside the outer cone", D3DLIGHT_SPOT, 6, 50, 1, 0, 0, 0.05f, 0.1f, 1, false, 0},
      {"point with specular", D3DLIGHT_POINT, 6, 50, 1, 0, 0, 0, 0, 1, true, 8},
  };
  for (const LightCase& c : cases) {
    Frame f(16, 16);
    Rasterizer r;
    DeviceState s = Camera(f);
    s.renderStates[rs::LIGHTING] = 1;
    s.renderStates[rs::AMBIENT] = 0xFF101010;
    s.renderStates[rs::SPECULARENABLE] = c.specular;
    s.material.diffuse = CV(0.9f, 0.9f, 0.9f);
    s.material.ambient = CV(1, 1, 1);
    s.material.specular = CV(1, 1, 1);
    s.material.emissive = CV(0.05f, 0.05f, 0.05f);
    s.material.power = c.power;
    Light l;
    l.enabled = true;
    l.light.dltType = c.type;
    l.light.diffuse = CV(0.7f, 0.7f, 0.7f);
    l.light.specular = CV(0.5f, 0.5f, 0.5f);
    l.light.ambient = CV(0.1f, 0.1f, 0.1f);
    l.light.position = D3DVECTOR{0, 0, c.lightZ};
    l.light.direction = D3DVECTOR{0, 0, 1};
    l.light.range = c.range;
    l.light.attenuation0 = c.a0, l.light.attenuation1 = c.a1, l.light.attenuation2 = c.a2;
    l.light.theta = c.theta, l.light.phi = c.phi, l.light.falloff = c.falloff;
    s.lights.push_back(l);
    // The quad projects to 8 +/- 0.4 pixels on this 16 pixel frame, so it covers just the pixel
    // (8, 8) that is read below.
    auto q = FacingQuad(z, h);
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x112, q.data(), 4), DD_OK) << c.name;

    // Expected value at a vertex (h, h, z).
    const float Lx = -h, Ly = -h, Lz = c.lightZ - z;
    const float d = std::sqrt(Lx * Lx + Ly * Ly + Lz * Lz);
    float att = 0;
    // A light out of range keeps att at 0, which removes its ambient, diffuse and specular parts
    // together.
    if (d <= c.range) {
      att = 1 / (c.a0 + c.a1 * d + c.a2 * d * d);
      if (c.type == D3DLIGHT_SPOT) {
        float rho = -Lz / d;  // cosine between the spot axis (0, 0, 1) and the vertex direction
        float ct = std::cos(c.theta / 2), cp = std::cos(c.phi / 2);
        // Full strength inside the inner cone, none outside the outer one, a power curve between.
        // In the falloff ring case rho = 0.9847, ct = 0.9988 and cp = 0.9689, so the base is 0.53
        // and its square gives 0.28.
        float spot = rho > ct ? 1 : rho <= cp ? 0 : std::pow((rho - cp) / (ct - cp), c.falloff);
        att *= spot;
      }
    }
    const float ndl = -Lz / d;  // normal (0, 0, -1)
    // Emissive, then material ambient times global plus attenuated light ambient, then diffuse.
    // For the first case att = 0.934 and the sum is 0.785, about 200 of 255.
    float diffuse = 0.05f + 1.0f * (16.0f / 255 + 0.1f * att) + 0.9f * 0.7f * ndl * att;
    float spec = 0;
    if (c.specular && att > 0) {
      // Half vector of the light direction and the direction to the eye (local viewer).
      float V[3] = {-h, -h, -z}, vl = std::sqrt(h * h * 2 + z * z);
      float H[3] = {Lx / d + V[0] / vl, Ly / d + V[1] / vl, Lz / d + V[2] / vl};
      float hl = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
      spec = 0.5f * std::pow(-H[2] / hl, c.power) * att;
    }
    // The diffuse sum saturates before specular is added, then the total saturates again. A single
    // clamp at the end could hide a wrong order.
    const float want = std::min(1.0f, std::min(1.0f, diffuse) + spec) * 255;
    EXPECT_NEAR(Grey(f, 8, 8), want, 1.5) << c.name;
  }
}

TEST(Lighting, ZeroNormalGivesAmbientAndEmissiveOnly) {
  Frame f(16, 16);
  Rasterizer r;
  DeviceState s = Camera(f);
  s.renderStates[rs::LIGHTING] = 1;
  s.renderStates[rs::AMBIENT] = 0xFF404040;
  s.renderStates[rs::SPECULARENABLE] = 1;
  s.material.diffuse = CV(1, 1, 1);
  s.material.ambient = CV(0.5f, 0.5f, 0.5f);
  s.material.specular = CV(1, 1, 1);
  s.material.emissive = CV(0.1f, 0.1f, 0.1f);
  Light l;
  l.enabled = true;
  l.light.dltType = D3DLIGHT_DIRECTIONAL;
  l.light.diffuse = CV(1, 1, 1);
  // Light and material specular are both white, so a highlight computed from the zero normal would
  // be plain to see.
  l.light.specular = CV(1, 1, 1);
  l.light.direction = D3DVECTOR{0, 0, 1};
  s.lights.push_back(l);
  std::vector<D3DVERTEX> q{V(-1, 1, 10, 0, 0, 0), V(1, 1, 10, 0, 0, 0), V(-1, -1, 10, 0, 0, 0), V(1, -1, 10, 0, 0, 0)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x112, q.data(), 4), DD_OK);
  // Works out as 25.5 + 32 = 57.5; the directional light adds nothing because its dot product with
  // a zero normal is 0.
  EXPECT_NEAR(Grey(f, 8, 8), (0.1f + 0.5f * 64.0f / 255) * 255, 1.0);
}

TEST(Lighting, MaterialSourcesAndVerticesWithoutNormals) {
  // Lit vertex (colour, no normal) under LIGHTING: diffuse from the vertex colour (its alpha shows),
  // ambient and emissive from the material; with COLORVERTEX off the material's diffuse alpha is used.
  for (bool colorVertex : {true, false}) {
    // The target needs an alpha channel, since the lit alpha is one of the values checked.
    Frame f(16, 16, win::PixelFormat::ARGB8888);
    Rasterizer r;
    DeviceState s = Camera(f);
    s.renderStates[rs::LIGHTING] = 1;
    s.renderStates[rs::COLORVERTEX] = colorVertex;
    // No light is added, so the colour comes from this ambient and the emissive part alone, and
    // the red of the vertices must not show.
    s.renderStates[rs::AMBIENT] = 0xFF808080;
    s.material.diffuse = CV(1, 1, 1, 1);
    s.material.ambient = CV(0.5f, 0.25f, 1.0f);
    s.material.emissive = CV(0.1f, 0.1f, 0.1f);
    s.stageStates[0][tss::ALPHAARG1] = ta::DIFFUSE;  // stage 0 has no texture: show the lit alpha
    std::vector<D3DLVERTEX> q{LV(-1, 1, 10, 0x40FF0000), LV(1, 1, 10, 0x40FF0000), LV(-1, -1, 10, 0x40FF0000),
                              LV(1, -1, 10, 0x40FF0000)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
    uint32_t c = f.At(8, 8);
    const float amb = 128.0f / 255;
    // Expected values are 89.5 for red, 57.5 for green and 153.5 for blue. The three ambient
    // factors differ, so swapped channels would be noticed.
    EXPECT_NEAR(Channel(c, 16), (0.1f + 0.5f * amb) * 255, 1.0);
    EXPECT_NEAR(Channel(c, 8), (0.1f + 0.25f * amb) * 255, 1.0);
    EXPECT_NEAR(Channel(c, 0), (0.1f + 1.0f * amb) * 255, 1.0);
    EXPECT_EQ(Channel(c, 24), colorVertex ? 0x40 : 0xFF);
  }
}

TEST(Lighting, OffPassesVertexColoursOrWhite) {
  Frame f(16, 16);
  Rasterizer r;
  DeviceState s = Camera(f);
  auto q = FacingQuad(10, 2);
  // These vertices carry normals but no colour, and with lighting off they come out white.
  // LIGHTING is not set here, so the test rests on StateFor leaving it off.
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x112, q.data(), 4), DD_OK);
  EXPECT_EQ(f.At(8, 8) & 0xFFFFFF, 0xFFFFFFu);
  std::vector<D3DLVERTEX> l{LV(-2, 2, 10, 0xFF123456), LV(2, 2, 10, 0xFF123456), LV(-2, -2, 10, 0xFF123456),
                            LV(2, -2, 10, 0xFF123456)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, l.data(), 4), DD_OK);
  EXPECT_EQ(f.At(8, 8) & 0xFFFFFF, 0x123456u);
}

// Returns the share of the surface colour that remains: 1 is no fog, 0 is full fog. Modes other
// than LINEAR and EXP take the squared exponential. At d = 20 with start 10 and end 40, LINEAR
// gives 20 / 30 = 0.667. Only LINEAR can leave the range 0 to 1 here, so only it is clamped.
float Fog(int mode, float d, float start, float end, float density) {
  switch (mode) {
    case fog::LINEAR: return std::clamp((end - d) / (end - start), 0.0f, 1.0f);
    case fog::EXP: return std::exp(-density * d);
    default: return std::exp(-(density * d) * (density * d));
  }
}

TEST(Fog, VertexAndTableFogAtKnownDepths) {
  struct Case {
    bool table;
    int mode;
    float z;
    bool range;
  } cases[] = {{false, fog::LINEAR, 20, false}, {false, fog::EXP, 20, false}, {false, fog::EXP2, 15, false},
               {true, fog::LINEAR, 25, false},  {true, fog::EXP, 12, false},  {true, fog::EXP2, 30, false},
               {false, fog::LINEAR, 20, true}};
  for (const Case& c : cases) {
    Frame f(16, 16);
    Rasterizer r;
    DeviceState s = Camera(f);
    s.renderStates[rs::FOGENABLE] = 1;
    // Just one of the two modes is set in each case, so the factor is known to come from the
    // vertex or the table path.
    s.renderStates[c.table ? rs::FOGTABLEMODE : rs::FOGVERTEXMODE] = c.mode;
    s.renderStates[rs::RANGEFOGENABLE] = c.range;
    // White geometry against blue fog keeps blue at 255 for any factor, while red falls to factor
    // * 255 and so measures it directly.
    s.renderStates[rs::FOGCOLOR] = 0xFF0000FF;
    // Render states hold integers, so float settings are passed as their bit patterns.
    s.renderStates[rs::FOGSTART] = FBits(10);
    s.renderStates[rs::FOGEND] = FBits(40);
    s.renderStates[rs::FOGDENSITY] = FBits(0.05f);
    const float h = 3;
    std::vector<D3DLVERTEX> q{LV(-h, h, c.z, 0xFFFFFFFF), LV(h, h, c.z, 0xFFFFFFFF), LV(-h, -h, c.z, 0xFFFFFFFF),
                              LV(h, -h, c.z, 0xFFFFFFFF)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, q.data(), 4), DD_OK);
    // Range fog uses the distance to the eye, not the depth. All four corners are equally far, so
    // the quad is uniform: sqrt(418) = 20.45 gives 166, against 170 for depth 20, a gap wider than
    // the tolerance.
    const float d = c.range ? std::sqrt(2 * h * h + c.z * c.z) : c.z;
    const float ff = Fog(c.mode, d, 10, 40, 0.05f);
    uint32_t px = f.At(8, 8);
    EXPECT_NEAR(Channel(px, 16), ff * 255, 1.5) << c.table << " " << c.mode;
    EXPECT_NEAR(Channel(px, 0), 255, 1.5);
  }
}

TEST(Fog, PretransformedVerticesTakeTheFactorFromSpecularAlpha) {
  Frame f(8, 8);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.renderStates[rs::FOGENABLE] = 1;
  s.renderStates[rs::FOGVERTEXMODE] = fog::LINEAR;
  s.renderStates[rs::FOGCOLOR] = 0xFF000000;
  // The last argument is the specular colour, whose alpha 0x40 is the fog factor. White blended
  // towards black fog then leaves 0x40 in each colour channel, whatever the vertex mode would
  // compute.
  std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0, 0x40000000), TL(8, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0, 0x40000000),
                             TL(0, 8, 0xFFFFFFFF, 0.5f, 1, 0, 0, 0x40000000), TL(8, 8, 0xFFFFFFFF, 0.5f, 1, 0, 0, 0x40000000)};
  ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
  EXPECT_NEAR(Channel(f.At(4, 4), 8), 0x40, 1);
}

TEST(Specular, AddedOnlyWhenEnabled) {
  for (bool on : {false, true}) {
    Frame f(8, 8);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.renderStates[rs::SPECULARENABLE] = on;
    std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFF404040, 0.5f, 1, 0, 0, 0xFF302010), TL(8, 0, 0xFF404040, 0.5f, 1, 0, 0, 0xFF302010),
                               TL(0, 8, 0xFF404040, 0.5f, 1, 0, 0, 0xFF302010), TL(8, 8, 0xFF404040, 0.5f, 1, 0, 0, 0xFF302010)};
    ASSERT_EQ(r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4), DD_OK);
    // The channels add separately: 0x40 + 0x30, 0x40 + 0x20 and 0x40 + 0x10 give 0x706050.
    EXPECT_EQ(f.At(4, 4) & 0xFFFFFF, on ? 0x706050u : 0x404040u);
  }
}

TEST(Depth, EveryComparisonAgainstAClearedBuffer) {
  // The three flags say whether a fragment passes when its depth is less than, equal to or greater
  // than the stored one.
  struct Case {
    int func;
    bool less, equal, greater;
  } cases[] = {{cmp::NEVER, false, false, false},    {cmp::LESS, true, false, false},     {cmp::EQUAL, false, true, false},
               {cmp::LESSEQUAL, true, true, false},  {cmp::GREATER, false, false, true},  {cmp::NOTEQUAL, true, false, true},
               {cmp::GREATEREQUAL, false, true, true}, {cmp::ALWAYS, true, true, true}};
  for (auto zf : {win::PixelFormat::Z16, win::PixelFormat::Z24S8, win::PixelFormat::Z32}) {
    for (const Case& c : cases) {
      const float depths[3] = {0.25f, 0.5f, 0.75f};
      const bool want[3] = {c.less, c.equal, c.greater};
      for (int k = 0; k < 3; ++k) {
        // A new frame for each depth keeps a value written by an earlier draw from replacing the
        // cleared 0.5.
        Frame f(8, 8, win::PixelFormat::XRGB8888, zf);
        Rasterizer r;
        D3DVIEWPORT7 vp{0, 0, 8, 8, 0, 1};
        // 0.5 falls between two steps of an integer depth format (32767.5 in 16 bits), so the
        // equal cases also require clears and draws to round alike.
        r.Clear(f.Target(), vp, 0, nullptr, 2, 0, 0.5f);
        DeviceState s = StateFor(f);
        s.renderStates[rs::ZFUNC] = c.func;
        float z = depths[k];
        std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, z), TL(8, 0, 0xFFFFFFFF, z), TL(0, 8, 0xFFFFFFFF, z),
                                   TL(8, 8, 0xFFFFFFFF, z)};
        r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
        EXPECT_EQ(f.Count(0xFFFFFF), want[k] ? 64 : 0) << "func " << c.func << " z " << z << " fmt " << int(zf);
      }
    }
  }
}

TEST(Depth, WritesHonourZWriteEnableAndKeepTheStencilByte) {
  Frame f(8, 8, win::PixelFormat::XRGB8888, win::PixelFormat::Z24S8);
  // The stencil is the low byte of each depth word; the same fill also puts non-cleared values in
  // the depth bits, so the clear has something to replace.
  std::fill(f.depth.begin(), f.depth.end(), 0xA5);  // stencil 0xA5 everywhere
  Rasterizer r;
  D3DVIEWPORT7 vp{0, 0, 8, 8, 0, 1};
  r.Clear(f.Target(), vp, 0, nullptr, 2, 0, 1.0f);
  EXPECT_EQ(f.RawDepth(0, 0), 0xFFFFFFA5u);
  DeviceState s = StateFor(f);
  std::vector<D3DTLVERTEX> q{TL(0, 0, 0xFFFFFFFF, 0.5f), TL(8, 0, 0xFFFFFFFF, 0.5f), TL(0, 8, 0xFFFFFFFF, 0.5f),
                             TL(8, 8, 0xFFFFFFFF, 0.5f)};
  s.renderStates[rs::ZWRITEENABLE] = 0;
  r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
  // The draw passes against the cleared 1.0, yet the word must stay as it was because depth writes
  // are off.
  EXPECT_EQ(f.RawDepth(3, 3), 0xFFFFFFA5u);
  s.renderStates[rs::ZWRITEENABLE] = 1;
  r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
  // 0.5 * 16777215 = 8388607.5 rounds up to 8388608, stored in the upper 24 bits above the
  // untouched stencil byte.
  EXPECT_EQ(f.RawDepth(3, 3), (8388608u << 8) | 0xA5u);
  // With ZENABLE off nothing is tested or written.
  s.renderStates[rs::ZENABLE] = 0;
  // 0.9 lies behind the stored 0.5, so a nearer-wins test would reject it. Full red coverage shows
  // that no test ran, and the unchanged depth word shows that nothing was written.
  for (auto& v : q) v.sz = 0.9f, v.color = static_cast<int32_t>(0xFFFF0000);
  r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1C4, q.data(), 4);
  EXPECT_EQ(f.Count(0xFF0000), 64);
  EXPECT_EQ(f.RawDepth(3, 3), (8388608u << 8) | 0xA5u);
}

TEST(Depth, NearerSurfaceWinsWhicheverIsDrawnFirst) {
  Frame f(32, 32, win::PixelFormat::XRGB8888, win::PixelFormat::Z16);
  Rasterizer r;
  D3DVIEWPORT7 vp{0, 0, 32, 32, 0, 1};
  r.Clear(f.Target(), vp, 0, nullptr, 3, 0, 1.0f);
  DeviceState s = Camera(f);
  s.renderStates[rs::CULLMODE] = cull::NONE;
  // Two quads crossing each other: left half nearer for red, right half nearer for blue.
  std::vector<D3DLVERTEX> red{LV(-4, 4, 8, 0xFFFF0000), LV(4, 4, 12, 0xFFFF0000), LV(-4, -4, 8, 0xFFFF0000),
                              LV(4, -4, 12, 0xFFFF0000)};
  std::vector<D3DLVERTEX> blue{LV(-4, 4, 12, 0xFF0000FF), LV(4, 4, 8, 0xFF0000FF), LV(-4, -4, 12, 0xFF0000FF),
                               LV(4, -4, 8, 0xFF0000FF)};
  // Red is drawn first, so the left pixel checks that a farther surface drawn later is rejected,
  // and the right one that a nearer surface drawn later replaces it.
  r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, red.data(), 4);
  r.DrawPrimitive(s, f.Target(), prim::TRIANGLESTRIP, 0x1E2, blue.data(), 4);
  // Along this pixel's ray, red is at depth 8.9 and blue at 11.4; pixel 20 mirrors this.
  EXPECT_EQ(f.At(12, 16) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(f.At(20, 16) & 0xFFFFFF, 0x0000FFu);
}

TEST(SphereVisibility, BitsForInsideCrossingAndOutside) {
  DeviceState s = DeviceState::Defaults();
  s.projection = Perspective(kPi / 2, 1.0f, 1.0f, 100.0f);
  s.view = Translation(0, 0, 0);
  Rasterizer r;
  struct Case {
    D3DVECTOR c;
    float radius;
    // A low bit marks a plane the sphere touches or lies beyond, and the same bit shifted left by
    // 12 is added when it is wholly outside. With side planes at |x| = z, the centre (-80, 0, 50)
    // is 30 / sqrt(2) = 21.2 past the left plane, more than its radius 2, so both bits are set.
    int32_t want;
  } cases[] = {
      {{0, 0, 50}, 1, 0},                                // wholly inside
      {{-50, 0, 50}, 2, 0x1},                            // on the left plane
      {{-80, 0, 50}, 2, 0x1 | 0x1000},                   // wholly left of it
      {{0, 0, 0}, 0.5f, 0x10 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0xF},  // at the eye: behind the near plane
      {{0, 0, 150}, 10, 0x20 | 0x20000},                 // beyond the far plane
      {{0, 60, 50}, 5, 0x4 | 0x4000},                    // above the top plane
  };
  for (const Case& c : cases) {
    int32_t got = r.ComputeSphereVisibility(s, c.c, c.radius);
    if (c.c.z == 0) {
      // At the eye the side planes meet: only check the front plane bits.
      EXPECT_EQ(got & 0x10010, 0x10010);
      continue;
    }
    EXPECT_EQ(got, c.want) << c.c.x << "," << c.c.y << "," << c.c.z;
  }
  // The world transform moves the sphere.
  s.world = Translation(0, 0, 200);
  // The sphere is given at the origin, and only the world matrix carries it to z = 200, beyond the
  // far plane at 100.
  EXPECT_EQ(r.ComputeSphereVisibility(s, D3DVECTOR{0, 0, 0}, 1) & 0x20000, 0x20000);
}

}  // namespace
