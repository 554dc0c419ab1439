// Reference scenes through the software 3D pipeline and, side by side, through Mesa's llvmpipe
// (OSMesa, OpenGL fixed function) with the same geometry and states.
//
//   bench_raster_scenes [--dump=DIR] [google benchmark flags]
//
// After the benchmarks it prints one line per scene, size and thread count:
//   scene=NAME size=WxH threads=N ours_fps=X llvmpipe_fps=Y ratio=X/Y
// llvmpipe runs single-threaded (LP_NUM_THREADS=0) in a child process, all-threads in this one.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dx/raster/RasterConstants.hpp"
#include "platform/dx/raster/Rasterizer.hpp"

#ifdef KORVA_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_SHORT_5_6_5
#define GL_UNSIGNED_SHORT_5_6_5 0x8363
#endif
#ifndef GL_UNSIGNED_SHORT_4_4_4_4_REV
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#endif
#endif

using namespace korva;
using namespace korva::dx;
using namespace korva::dx::raster;

namespace {

constexpr float kPi = 3.14159265f;

uint32_t FBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// ---------------------------------------------------------------------------------------------
// Matrices (row vectors, left-handed as the device uses them)

D3DMATRIX Identity() {
  D3DMATRIX m;
  m.m11 = m.m22 = m.m33 = m.m44 = 1;
  return m;
}
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
      r.at(i, j) = s;
    }
  return r;
}
D3DMATRIX LookAt(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up) {
  auto sub = [](D3DVECTOR a, D3DVECTOR b) { return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](D3DVECTOR a, D3DVECTOR b) {
    return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto norm = [&](D3DVECTOR a) {
    float l = std::sqrt(dot(a, a));
    return D3DVECTOR{a.x / l, a.y / l, a.z / l};
  };
  D3DVECTOR z = norm(sub(at, eye)), x = norm(cross(up, z)), y = cross(z, x);
  D3DMATRIX m = Identity();
  m.m11 = x.x, m.m21 = x.y, m.m31 = x.z, m.m41 = -dot(x, eye);
  m.m12 = y.x, m.m22 = y.y, m.m32 = y.z, m.m42 = -dot(y, eye);
  m.m13 = z.x, m.m23 = z.y, m.m33 = z.z, m.m43 = -dot(z, eye);
  return m;
}
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
  D3DMATRIX m;
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m.m11 = xs, m.m22 = ys, m.m33 = zf / (zf - zn), m.m34 = 1, m.m43 = -zn * zf / (zf - zn);
  return m;
}
D3DMATRIX Translate(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m.m41 = x, m.m42 = y, m.m43 = z;
  return m;
}
D3DMATRIX RotateY(float a) {
  D3DMATRIX m = Identity();
  m.m11 = std::cos(a), m.m13 = -std::sin(a), m.m31 = std::sin(a), m.m33 = std::cos(a);
  return m;
}

// ---------------------------------------------------------------------------------------------
// Scene data shared by both renderers

struct Image {
  int w = 0, h = 0;
  win::PixelFormat fmt = win::PixelFormat::RGB565;
  std::vector<uint16_t> px;
  win::PixelView View() const {
    win::PixelView v;
    v.bits = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(px.data()));
    v.width = w, v.height = h, v.pitch = w * 2, v.format = fmt;
    return v;
  }
};

uint32_t Hash(uint32_t x) {
  x ^= x >> 16, x *= 0x7feb352d, x ^= x >> 15, x *= 0x846ca68b, x ^= x >> 16;
  return x;
}

Image GrassTexture(int n) {
  Image im{n, n, win::PixelFormat::RGB565, std::vector<uint16_t>(static_cast<size_t>(n) * n)};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint32_t h = Hash(static_cast<uint32_t>(y * n + x));
      int g = 120 + static_cast<int>(h & 63) + static_cast<int>(40 * std::sin(x * 0.1f) * std::cos(y * 0.13f));
      int r = 60 + static_cast<int>((h >> 8) & 31), b = 30 + static_cast<int>((h >> 16) & 15);
      g = std::min(255, std::max(0, g));
      im.px[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
  return im;
}

Image BrickTexture(int n) {
  Image im{n, n, win::PixelFormat::RGB565, std::vector<uint16_t>(static_cast<size_t>(n) * n)};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int row = y / 8, off = (row & 1) * 8;
      bool mortar = (y % 8) == 0 || ((x + off) % 16) == 0;
      uint32_t h = Hash(static_cast<uint32_t>(y * n + x)) & 31;
      int r = mortar ? 200 : 150 + static_cast<int>(h), g = mortar ? 200 : 60 + static_cast<int>(h) / 2,
          b = mortar ? 190 : 40;
      im.px[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
  return im;
}

Image BlobTexture(int n) {
  Image im{n, n, win::PixelFormat::ARGB4444, std::vector<uint16_t>(static_cast<size_t>(n) * n)};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
      int ai = static_cast<int>(a * 15 + 0.5f);
      im.px[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>((ai << 12) | 0x0FFF);
    }
  return im;
}

// A texture for the pipeline together with the texels it points at.
struct SceneTexture {
  explicit SceneTexture(Image im) : image(std::move(im)) { texture.levels.push_back(image.View()); }
  Image image;
  Texture texture;
};

struct Camera {
  D3DMATRIX view, proj;
  float fovY, zn, zf;
};

struct Scene {
  std::string name;
  int triangles = 0;
  Camera cam;
  // Ours.
  std::function<void(Rasterizer&, DeviceState&, const RenderTarget&)> drawOurs;
#ifdef KORVA_HAVE_OSMESA
  std::function<void()> setupGL;  // once per context: textures
  std::function<void()> drawGL;
#endif
};

Camera MakeCamera(int w, int h, D3DVECTOR eye, D3DVECTOR at, float zn, float zf) {
  Camera c;
  c.fovY = kPi / 3;
  c.zn = zn, c.zf = zf;
  c.view = LookAt(eye, at, D3DVECTOR{0, 1, 0});
  c.proj = Perspective(c.fovY, static_cast<float>(w) / h, zn, zf);
  return c;
}

DeviceState BaseState(int w, int h, const Camera& cam) {
  DeviceState s = DeviceState::Defaults();
  s.viewport = D3DVIEWPORT7{0, 0, w, h, 0, 1};
  s.view = cam.view;
  s.projection = cam.proj;
  s.renderStates[rs::DITHERENABLE] = 1;
  s.stageStates[0][tss::MAGFILTER] = tfilter::LINEAR;
  s.stageStates[0][tss::MINFILTER] = tfilter::LINEAR;
  return s;
}

#ifdef KORVA_HAVE_OSMESA
GLuint UploadGL(const Image& im) {
  GLuint id;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  if (im.fmt == win::PixelFormat::RGB565)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, im.w, im.h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, im.px.data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, im.w, im.h, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, im.px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return id;
}

// The device's left-handed camera space seen by OpenGL: flip z, same projection otherwise.
void LoadCameraGL(const Camera& c, int w, int h, const D3DMATRIX& worldView) {
  glMatrixMode(GL_PROJECTION);
  const float f = 1.0f / std::tan(c.fovY / 2), aspect = static_cast<float>(w) / h;
  const float p[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (c.zf + c.zn) / (c.zn - c.zf), -1,
                       0, 0, 2 * c.zf * c.zn / (c.zn - c.zf), 0};
  glLoadMatrixf(p);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1, 1, -1);
  glMultMatrixf(&worldView.m11);
}

void CommonGL() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the z flip mirrors the device's clockwise front faces
  glDisable(GL_DITHER);
  glShadeModel(GL_SMOOTH);
}
#endif

// Terrain: 128x128 cells, lit vertices shaded by slope, one texture, linear vertex fog.
std::unique_ptr<Scene> Terrain(int w, int h) {
  auto sc = std::make_unique<Scene>();
  sc->name = "terrain";
  const int n = 128;
  const float cell = 2.0f;
  auto height = [](float x, float z) { return 4.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + 2.0f * std::sin(x * 0.13f + z * 0.11f); };
  auto verts = std::make_shared<std::vector<D3DLVERTEX>>();
  auto idx = std::make_shared<std::vector<uint16_t>>();
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = (i - n / 2) * cell, z = j * cell;
      float y = height(x, z);
      float dx = height(x + 0.5f, z) - height(x - 0.5f, z), dz = height(x, z + 0.5f) - height(x, z - 0.5f);
      float shade = std::clamp(0.75f - 0.25f * dx + 0.15f * dz, 0.3f, 1.0f);
      uint32_t s = static_cast<uint32_t>(shade * 255);
      D3DLVERTEX v;
      v.x = x, v.y = y, v.z = z;
      v.color = static_cast<int32_t>(0xFF000000u | (s << 16) | (s << 8) | s);
      v.specular = v.color;
      v.tu = i * 0.25f, v.tv = j * 0.25f;
      verts->push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = a + 1, c = static_cast<uint16_t>(a + n + 1), d = c + 1;
      // Clockwise seen from above (looking down -y with z forward).
      for (uint16_t k : {a, c, b, b, c, d}) idx->push_back(k);
    }
  sc->triangles = n * n * 2;
  sc->cam = MakeCamera(w, h, D3DVECTOR{0, 18, -6}, D3DVECTOR{0, 0, 60}, 1.0f, 400.0f);
  auto tex = std::make_shared<SceneTexture>(GrassTexture(256));
  const Camera cam = sc->cam;
  sc->drawOurs = [=](Rasterizer& r, DeviceState& s, const RenderTarget& t) {
    s = BaseState(w, h, cam);
    s.renderStates[rs::LIGHTING] = 0;
    s.renderStates[rs::FOGENABLE] = 1;
    s.renderStates[rs::FOGVERTEXMODE] = fog::LINEAR;
    s.renderStates[rs::FOGCOLOR] = 0xFF8090A0;
    s.renderStates[rs::FOGSTART] = FBits(60.0f);
    s.renderStates[rs::FOGEND] = FBits(250.0f);
    s.textures[0] = &tex->texture;
    s.stageStates[0][tss::COLORARG2] = ta::DIFFUSE;
    r.DrawIndexedPrimitive(s, t, prim::TRIANGLELIST, 0x1E2, verts->data(), static_cast<int32_t>(verts->size()),
                           idx->data(), static_cast<int32_t>(idx->size()));
  };
#ifdef KORVA_HAVE_OSMESA
  auto glTex = std::make_shared<GLuint>(0);
  sc->setupGL = [=] { *glTex = UploadGL(tex->image); };
  sc->drawGL = [=] {
    CommonGL();
    LoadCameraGL(cam, w, h, cam.view);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, *glTex);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 60.0f);
    glFogf(GL_FOG_END, 250.0f);
    const float fc[4] = {0x80 / 255.f, 0x90 / 255.f, 0xA0 / 255.f, 1};
    glFogfv(GL_FOG_COLOR, fc);
    glDisable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const D3DLVERTEX* v = verts->data();
    glVertexPointer(3, GL_FLOAT, sizeof(D3DLVERTEX), &v->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(D3DLVERTEX), &v->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(D3DLVERTEX), &v->tu);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx->size()), GL_UNSIGNED_SHORT, idx->data());
    glDisable(GL_FOG);
  };
#endif
  return sc;
}

// 200 lit, textured spheres of 512 triangles, one indexed draw each with its own world transform.
std::unique_ptr<Scene> Models(int w, int h) {
  auto sc = std::make_unique<Scene>();
  sc->name = "models";
  const int rings = 16, segs = 16;
  auto verts = std::make_shared<std::vector<D3DVERTEX>>();
  auto idx = std::make_shared<std::vector<uint16_t>>();
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segs; ++j) {
      float th = kPi * i / rings, ph = 2 * kPi * j / segs;
      D3DVERTEX v;
      v.nx = std::sin(th) * std::cos(ph), v.ny = std::cos(th), v.nz = std::sin(th) * std::sin(ph);
      v.x = v.nx, v.y = v.ny, v.z = v.nz;
      v.tu = 2.0f * j / segs, v.tv = 1.0f * i / rings;
      verts->push_back(v);
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segs; ++j) {
      uint16_t a = static_cast<uint16_t>(i * (segs + 1) + j), b = a + 1, c = static_cast<uint16_t>(a + segs + 1), d = c + 1;
      for (uint16_t k : {a, b, c, b, d, c}) idx->push_back(k);
    }
  sc->triangles = 200 * rings * segs * 2;
  sc->cam = MakeCamera(w, h, D3DVECTOR{0, 6, -14}, D3DVECTOR{0, 0, 12}, 1.0f, 200.0f);
  std::vector<D3DMATRIX> worlds;
  for (int k = 0; k < 200; ++k) {
    int gx = k % 20, gz = k / 20;
    worlds.push_back(Mul(RotateY(k * 0.3f), Translate((gx - 9.5f) * 2.6f, std::sin(k * 0.7f), gz * 3.0f)));
  }
  auto tex = std::make_shared<SceneTexture>(BrickTexture(128));
  const Camera cam = sc->cam;
  sc->drawOurs = [=](Rasterizer& r, DeviceState& s, const RenderTarget& t) {
    s = BaseState(w, h, cam);
    s.renderStates[rs::LIGHTING] = 1;
    s.renderStates[rs::AMBIENT] = 0xFF303030;
    s.material.diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    s.material.ambient = D3DCOLORVALUE{1, 1, 1, 1};
    s.lights.resize(2);
    s.lights[0].enabled = true;
    s.lights[0].light.dltType = D3DLIGHT_DIRECTIONAL;
    s.lights[0].light.diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.7f, 1};
    s.lights[0].light.direction = D3DVECTOR{0.3f, -0.8f, 0.5f};
    s.lights[1].enabled = true;
    s.lights[1].light.dltType = D3DLIGHT_POINT;
    s.lights[1].light.diffuse = D3DCOLORVALUE{0.6f, 0.3f, 0.2f, 1};
    s.lights[1].light.position = D3DVECTOR{0, 4, 10};
    s.lights[1].light.range = 1000;
    s.lights[1].light.attenuation0 = 1;
    s.lights[1].light.attenuation1 = 0.05f;
    s.textures[0] = &tex->texture;
    s.stageStates[0][tss::COLORARG2] = ta::DIFFUSE;
    for (const D3DMATRIX& m : worlds) {
      s.world = m;
      r.DrawIndexedPrimitive(s, t, prim::TRIANGLELIST, 0x112, verts->data(), static_cast<int32_t>(verts->size()),
                             idx->data(), static_cast<int32_t>(idx->size()));
    }
  };
#ifdef KORVA_HAVE_OSMESA
  auto glTex = std::make_shared<GLuint>(0);
  sc->setupGL = [=] { *glTex = UploadGL(tex->image); };
  sc->drawGL = [=] {
    CommonGL();
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    LoadCameraGL(cam, w, h, cam.view);
    glEnable(GL_LIGHTING);
    const float amb[4] = {0x30 / 255.f, 0x30 / 255.f, 0x30 / 255.f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glEnable(GL_LIGHT0);
    const float d0[4] = {-0.3f, 0.8f, -0.5f, 0}, c0[4] = {0.8f, 0.8f, 0.7f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, d0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, c0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glEnable(GL_LIGHT1);
    const float p1[4] = {0, 4, 10, 1}, c1[4] = {0.6f, 0.3f, 0.2f, 1};
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, c1);
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glLightfv(GL_LIGHT1, GL_SPECULAR, black);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.05f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, *glTex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    const D3DVERTEX* v = verts->data();
    glVertexPointer(3, GL_FLOAT, sizeof(D3DVERTEX), &v->x);
    glNormalPointer(GL_FLOAT, sizeof(D3DVERTEX), &v->nx);
    glTexCoordPointer(2, GL_FLOAT, sizeof(D3DVERTEX), &v->tu);
    for (const D3DMATRIX& m : worlds) {
      LoadCameraGL(cam, w, h, Mul(m, cam.view));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx->size()), GL_UNSIGNED_SHORT, idx->data());
    }
    glDisable(GL_LIGHTING);
  };
#endif
  return sc;
}

// 2000 camera-facing, alpha-blended particles: one 4-vertex strip and one world transform each.
std::unique_ptr<Scene> Particles(int w, int h) {
  auto sc = std::make_unique<Scene>();
  sc->name = "particles";
  const int count = 2000;
  const float size = 0.35f;
  auto quad = std::make_shared<std::vector<D3DLVERTEX>>();
  for (auto [x, y, u, v] : {std::array<float, 4>{-size, size, 0, 0}, {size, size, 1, 0}, {-size, -size, 0, 1},
                            {size, -size, 1, 1}}) {
    D3DLVERTEX q;
    q.x = x, q.y = y, q.z = 0, q.tu = u, q.tv = v;
    q.color = static_cast<int32_t>(0xB0FFA040);
    q.specular = q.color;
    quad->push_back(q);
  }
  sc->triangles = count * 2;
  const D3DVECTOR eye{0, 2, -12};
  sc->cam = MakeCamera(w, h, eye, D3DVECTOR{0, 2, 10}, 0.5f, 200.0f);
  std::vector<D3DMATRIX> worlds;
  for (int k = 0; k < count; ++k) {
    uint32_t hsh = Hash(static_cast<uint32_t>(k));
    float x = ((hsh & 1023) / 1023.0f - 0.5f) * 12, y = (((hsh >> 10) & 1023) / 1023.0f) * 8 - 2,
          z = (((hsh >> 20) & 1023) / 1023.0f) * 12;
    float yaw = std::atan2(eye.x - x, eye.z - z) + kPi;  // face the camera
    worlds.push_back(Mul(RotateY(yaw), Translate(x, y, z)));
  }
  auto tex = std::make_shared<SceneTexture>(BlobTexture(32));
  const Camera cam = sc->cam;
  sc->drawOurs = [=](Rasterizer& r, DeviceState& s, const RenderTarget& t) {
    s = BaseState(w, h, cam);
    s.renderStates[rs::LIGHTING] = 0;
    s.renderStates[rs::CULLMODE] = cull::NONE;
    s.renderStates[rs::ZWRITEENABLE] = 0;
    s.renderStates[rs::ALPHABLENDENABLE] = 1;
    s.renderStates[rs::SRCBLEND] = blend::SRCALPHA;
    s.renderStates[rs::DESTBLEND] = blend::INVSRCALPHA;
    s.textures[0] = &tex->texture;
    s.stageStates[0][tss::COLORARG2] = ta::DIFFUSE;
    s.stageStates[0][tss::ALPHAOP] = top::MODULATE;
    s.stageStates[0][tss::ALPHAARG2] = ta::DIFFUSE;
    for (const D3DMATRIX& m : worlds) {
      s.world = m;
      r.DrawPrimitive(s, t, prim::TRIANGLESTRIP, 0x1E2, quad->data(), 4);
    }
  };
#ifdef KORVA_HAVE_OSMESA
  auto glTex = std::make_shared<GLuint>(0);
  sc->setupGL = [=] { *glTex = UploadGL(tex->image); };
  sc->drawGL = [=] {
    CommonGL();
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, *glTex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const D3DLVERTEX* v = quad->data();
    glVertexPointer(3, GL_FLOAT, sizeof(D3DLVERTEX), &v->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(D3DLVERTEX), &v->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(D3DLVERTEX), &v->tu);
    for (const D3DMATRIX& m : worlds) {
      LoadCameraGL(cam, w, h, Mul(m, cam.view));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  };
#endif
  return sc;
}

using SceneMaker = std::unique_ptr<Scene> (*)(int, int);
const std::pair<const char*, SceneMaker> kScenes[] = {{"terrain", Terrain}, {"models", Models}, {"particles", Particles}};
const std::pair<int, int> kSizes[] = {{640, 480}, {1024, 768}};

// ---------------------------------------------------------------------------------------------
// Renderers

struct Ours {
  int w, h;
  std::vector<uint32_t> color, depth;
  Rasterizer r;
  DeviceState s;
  std::unique_ptr<Scene> scene;
  Ours(int width, int height, int threads, SceneMaker make)
      : w(width), h(height), color(static_cast<size_t>(w) * h), depth(static_cast<size_t>(w) * h), scene(make(w, h)) {
    r.SetThreads(threads);
    r.SetDeferred(true);  // as a host runs it: draws queue, the frame is drawn at the end of the scene
  }
  RenderTarget Target() {
    RenderTarget t;
    t.color = win::PixelView{reinterpret_cast<uint8_t*>(color.data()), w, h, w * 4, win::PixelFormat::XRGB8888, nullptr};
    t.depth = win::PixelView{reinterpret_cast<uint8_t*>(depth.data()), w, h, w * 4, win::PixelFormat::Z24S8, nullptr};
    return t;
  }
  void Frame() {
    RenderTarget t = Target();
    r.Clear(t, D3DVIEWPORT7{0, 0, w, h, 0, 1}, 0, nullptr, 3, 0xFF8090A0, 1.0f);
    scene->drawOurs(r, s, t);
    r.Flush();
  }
};

#ifdef KORVA_HAVE_OSMESA
struct Peer {
  int w, h;
  std::vector<uint32_t> color;
  OSMesaContext ctx = nullptr;
  std::unique_ptr<Scene> scene;
  Peer(int width, int height, SceneMaker make) : w(width), h(height), color(static_cast<size_t>(w) * h), scene(make(w, h)) {
    ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    if (!ctx || !OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, w, h)) {
      std::fprintf(stderr, "OSMesa context failed\n");
      std::exit(1);
    }
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glViewport(0, 0, w, h);
    scene->setupGL();
  }
  ~Peer() {
    if (ctx) OSMesaDestroyContext(ctx);
  }
  void Frame() {
    glClearColor(0x80 / 255.f, 0x90 / 255.f, 0xA0 / 255.f, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->drawGL();
    glFinish();
  }
};
#endif

// Frames per second over at least `seconds` (after one warm-up frame).
template <class R>
double MeasureFps(R& r, double seconds = 0.5) {
  r.Frame();
  auto t0 = std::chrono::steady_clock::now();
  int frames = 0;
  double el = 0;
  do {
    r.Frame();
    ++frames;
    el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } while (el < seconds || frames < 3);
  return frames / el;
}

void WritePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h, bool flipY) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = px.data() + static_cast<size_t>(flipY ? h - 1 - y : y) * w;
    for (int x = 0; x < w; ++x)
      row[x * 3] = static_cast<uint8_t>(src[x] >> 16), row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8),
              row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
}

std::string Key(const char* scene, int w, int h, int threads) {
  return std::string(scene) + " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(threads);
}
std::map<std::string, double> gOurs, gPeer;

void BM_Ours(benchmark::State& st, SceneMaker make, const char* name, int w, int h, int threads) {
  Ours o(w, h, threads, make);
  o.Frame();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : st) o.Frame();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double frames = static_cast<double>(st.iterations());
  st.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  st.counters["tris_per_s"] = benchmark::Counter(frames * o.scene->triangles, benchmark::Counter::kIsRate);
  gOurs[Key(name, w, h, threads)] = frames / secs;
}

#ifdef KORVA_HAVE_OSMESA
void BM_Llvmpipe(benchmark::State& st, SceneMaker make, const char* name, int w, int h, int threads) {
  Peer p(w, h, make);
  p.Frame();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : st) p.Frame();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double frames = static_cast<double>(st.iterations());
  st.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  st.counters["tris_per_s"] = benchmark::Counter(frames * p.scene->triangles, benchmark::Counter::kIsRate);
  gPeer[Key(name, w, h, threads)] = frames / secs;
}

// llvmpipe fixes its thread count when its screen is created: single-thread figures come from a child.
void SingleThreadPeer(std::map<std::string, double>& out) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("LP_NUM_THREADS", "0", 1);
    for (auto [name, make] : kScenes)
      for (auto [w, h] : kSizes) {
        Peer p(w, h, make);
        double fps = MeasureFps(p, 0.5);
        char line[128];
        int n = std::snprintf(line, sizeof line, "%s %d %d %.3f\n", name, w, h, fps);
        if (write(fds[1], line, static_cast<size_t>(n)) != n) _exit(1);
      }
    _exit(0);
  }
  close(fds[1]);
  std::string all;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  char name[32];
  int w, h;
  double fps;
  const char* p = all.c_str();
  int used = 0;
  while (std::sscanf(p, "%31s %d %d %lf\n%n", name, &w, &h, &fps, &used) == 4) {
    out[Key(name, w, h, 1)] = fps;
    p += used;
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string dump;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dump=", 7) == 0)
      dump = argv[i] + 7;
    else
      args.push_back(argv[i]);
  }
  int nargs = static_cast<int>(args.size());
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

#ifdef KORVA_HAVE_OSMESA
  SingleThreadPeer(gPeer);  // before any thread or GL context exists in this process
#endif
  if (!dump.empty()) {
    for (auto [name, make] : kScenes) {
      Ours o(640, 480, all, make);
      o.Frame();
      WritePng(dump + "/ours_" + name + ".png", o.color, 640, 480, false);
#ifdef KORVA_HAVE_OSMESA
      Peer p(640, 480, make);
      p.Frame();
      WritePng(dump + "/llvmpipe_" + name + ".png", p.color, 640, 480, false);
#endif
    }
  }
  for (auto [name, make] : kScenes)
    for (auto [w, h] : kSizes) {
      for (int threads : {1, all}) {
        std::string n = std::string("ours/") + name + "/" + std::to_string(w) + "x" + std::to_string(h) + "/threads:" +
                        std::to_string(threads);
        benchmark::RegisterBenchmark(n.c_str(), BM_Ours, make, name, w, h, threads)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
      }
#ifdef KORVA_HAVE_OSMESA
      std::string n = std::string("llvmpipe/") + name + "/" + std::to_string(w) + "x" + std::to_string(h) +
                      "/threads:" + std::to_string(all);
      benchmark::RegisterBenchmark(n.c_str(), BM_Llvmpipe, make, name, w, h, all)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
#endif
    }
  benchmark::Initialize(&nargs, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (auto [name, make] : kScenes)
    for (auto [w, h] : kSizes)
      for (int threads : {1, all}) {
        auto o = gOurs.find(Key(name, w, h, threads));
        if (o == gOurs.end()) continue;
        auto p = gPeer.find(Key(name, w, h, threads));
        if (p != gPeer.end())
          std::printf("scene=%s size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=%.1f ratio=%.2f\n", name, w, h,
                      threads, o->second, p->second, o->second / p->second);
        else
          std::printf("scene=%s size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=n/a ratio=n/a\n", name, w, h, threads,
                      o->second);
      }
  return 0;
}
