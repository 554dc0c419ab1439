// Reference scenes drawn as a host draws them: the engine's windowed set-up, the public
// Direct3DDevice7 (states, transforms, textures and draws set every frame), FLIPP, and the
// window's picture read back. Side by side, Mesa's llvmpipe (OSMesa, OpenGL fixed function)
// draws the same geometry with the same states; its frame lands in client memory at glFinish
// and is read back the same way. Irrlicht's Burning's Video renderer (single-threaded) draws
// them too, as an Irrlicht host: its own X window on a private Xvfb, states and immediate draws
// on its video driver, endScene, the driver's screenshot as the read-back. The sides run in
// turns (interleaved repetitions); the figures are wall-clock medians.
//
//   bench_raster_scenes [--seconds=S] [--reps=N] [--scene=NAME] [--threads=1,2,...] [--dump=DIR]
//
// S (default 4) is each side's measured time per line, split over N repetitions (default 12):
// on a shared machine either side's speed swings by a third from one turn to the next, and the
// median of many short turns holds still where that of a few long ones does not.
// Prints one line per scene, size and thread count:
//   scene=NAME size=WxH threads=N ours_fps=X llvmpipe_fps=Y ratio=X/Y
// and, after the lowest thread count's line, Irrlicht's (X1 is that line's ours_fps):
//   scene=NAME size=WxH irrlicht_fps=Z ratio_irrlicht=X1/Z
// then the thread scaling table and the present cost (ms per FLIPP of a cleared frame, and per
// first read of the window's picture after it).
// llvmpipe fixes its thread count when its screen is made: each thread count has its own child
// process (LP_NUM_THREADS; 0 for one thread, which draws on the calling thread as ours does).
// --dump also writes Irrlicht's frames (irrlicht_NAME.png, and irrlicht_software_NAME.png from
// its older software driver, which is not measured: it has no lighting, fog or near-plane
// clipping and draws no triangle strips, so none of the particles).
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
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

#include "korva.hpp"
#include "platform/win/PngWriter.hpp"

#ifdef KORVA_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#ifndef GL_BGRA
// Fallbacks for a gl.h that stops at OpenGL 1.1; these three tokens entered the API with version
// 1.2.
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_SHORT_5_6_5
#define GL_UNSIGNED_SHORT_5_6_5 0x8363
#endif
#ifndef GL_UNSIGNED_SHORT_4_4_4_4_REV
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#endif
#endif

#ifdef KORVA_HAVE_IRRLICHT
// peers/raster_scenes_irrlicht.cpp
bool IrrlichtScenesOpen(int w, int h, bool burnings);
// The peer keeps its device and texture list in file-level variables, so one scene device exists
// at a time: close it before the next open. The texture indices handed out before the close mean
// nothing after it.
void IrrlichtScenesClose();
int IrrlichtScenesTexture(int w, int h, bool argb4444, const uint16_t* px);
bool IrrlichtScenesBegin(uint32_t clear);
void IrrlichtScenesCamera(const float* view, const float* proj);
void IrrlichtScenesWorld(const float* world);
void IrrlichtScenesFog(uint32_t colour, float start, float end);
void IrrlichtScenesAmbient(float r, float g, float b);
void IrrlichtScenesClearLights();
void IrrlichtScenesLight(bool point, const float* v, const float* rgb, float range, float att0, float att1);
void IrrlichtScenesMaterial(int texture, bool lighting, bool fog, bool blend, bool zwrite, bool cull);
void IrrlichtScenesDraw(const void* vertices, int count, const uint16_t* indices, int indexCount, bool strip);
void IrrlichtScenesEnd(uint32_t* out, int w, int h);
#endif

using namespace korva;
using namespace korva::dx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kPi = 3.14159265f;
// The OpenGL side spells the same colour out as 0x80, 0x90 and 0xA0 over 255, once in the
// terrain's fog and once in Peer::Frame; change all three together or the pictures stop matching.
constexpr uint32_t kClearColour = 0xFF8090A0u;  // the fog colour too

// ---------------------------------------------------------------------------------------------
// Matrices (row vectors, left-handed as the device uses them)

D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) { return MatrixProduct(a, b); }
// Builds the camera's axes (z towards the target, x = up cross z, y = z cross x) and puts them in
// the columns, since row vectors multiply from the left; the last row moves the eye to the origin.
// For eye (0,2,-12) looking at (0,2,10) the axes stay the world's and the last row is (0,-2,12).
// The eye must differ from the target and `up` must not lie along the view, or a zero length is
// divided by and the matrix fills with NaN.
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
// Maps view depth zn to 0 and zf to 1 after the divide by w, which m34 sets to the view depth.
// Five elements are written and the rest count on a new D3DMATRIX being zero. `fovY` is the full
// vertical angle; the horizontal scale follows from the aspect.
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
// With row vectors a positive angle turns +z towards +x: (0,0,1) becomes (sin a, 0, cos a). The
// particles' yaw, taken from atan2(x, z), depends on this sense.
D3DMATRIX RotateY(float a) {
  D3DMATRIX m = Identity();
  m.m11 = std::cos(a), m.m13 = -std::sin(a), m.m31 = std::sin(a), m.m33 = std::cos(a);
  return m;
}

// ---------------------------------------------------------------------------------------------
// Scene data shared by both renderers

struct Image {
  int w = 0, h = 0;
  // The scenes use RGB565 and ARGB4444. UploadGL takes whatever is not RGB565 for 4444, while the
  // Irrlicht side takes whatever is not 4444 for 565, so a third format needs a branch in both.
  win::PixelFormat fmt = win::PixelFormat::RGB565;
  // w * h texels, row after row without padding; all the uploaders read it with that layout.
  std::vector<uint16_t> px;
};

// A fixed integer mix in wrapping 32-bit arithmetic: the same input gives the same output in each
// process, so the parent and the forked children build identical textures and particle positions.
// Each step can be undone, so different inputs never collide; 0 stays 0.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16, x *= 0x7feb352d, x ^= x >> 15, x *= 0x846ca68b, x ^= x >> 16;
  return x;
}

Image GrassTexture(int n) {
  Image im{n, n, win::PixelFormat::RGB565, std::vector<uint16_t>(static_cast<size_t>(n) * n)};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint32_t h = Hash(static_cast<uint32_t>(y * n + x));
      // Noise of 0 to 63 and a slow wave of at most 40 either way around 120 keep green within 80
      // to 223, so the clamp below takes effect only if these constants grow.
      int g = 120 + static_cast<int>(h & 63) + static_cast<int>(40 * std::sin(x * 0.1f) * std::cos(y * 0.13f));
      int r = 60 + static_cast<int>((h >> 8) & 31), b = 30 + static_cast<int>((h >> 16) & 15);
      g = std::min(255, std::max(0, g));
      // Packs 8-bit channels as 565 by dropping low bits. Texel (0,0) hashes to 0, giving r 60, g
      // 120, b 30, hence 7, 30 and 3, packed as 0x3BC3.
      im.px[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
  return im;
}

Image BrickTexture(int n) {
  Image im{n, n, win::PixelFormat::RGB565, std::vector<uint16_t>(static_cast<size_t>(n) * n)};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Bricks are 16 by 8 texels including their mortar line, and odd rows shift by half a brick:
      // the upright joints fall at x = 0, 16, ... in row 0 and at x = 8, 24, ... in row 1.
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
      // Texel centres mapped to -1..1, so the blob is symmetric. Alpha falls linearly from the
      // middle to zero at radius 1. For n = 32 the texels next to the middle lie 0.044 from it and
      // get alpha 14, not 15; the outermost rows and columns all round to 0, so bilinear wrapping
      // shows no seam.
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
      int ai = static_cast<int>(a * 15 + 0.5f);
      // The colour is full white in each texel, even where alpha is 0, so filtering draws in no
      // dark fringe and the tint comes from the vertex colour alone.
      im.px[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>((ai << 12) | 0x0FFF);
    }
  return im;
}

struct Camera {
  D3DMATRIX view, proj;
  // Kept beside the finished projection because LoadCameraGL cannot use that matrix: OpenGL's
  // depth range differs, so it derives its own from these three.
  float fovY, zn, zf;
};

// The vertical field of view is 60 degrees for each scene, and a wider picture shows more at the
// sides. `h` must not be zero.
Camera MakeCamera(int w, int h, D3DVECTOR eye, D3DVECTOR at, float zn, float zf) {
  Camera c;
  c.fovY = kPi / 3;
  c.zn = zn, c.zf = zf;
  c.view = LookAt(eye, at, D3DVECTOR{0, 1, 0});
  c.proj = Perspective(c.fovY, static_cast<float>(w) / h, zn, zf);
  return c;
}

using Textures = std::vector<rt::Ref<DirectDrawSurface7>>;

// One scene as data plus a draw function per renderer. The functions hold the geometry through
// shared pointers and the rest by value, so they stay valid after the maker returns and however
// often they are copied. Each expects its textures in the order of `images`.
struct Scene {
  std::string name;
  int triangles = 0;
  Camera cam;
  std::vector<Image> images;  // uploaded once by each side, in this order
  // Called between BeginScene and EndScene on an already cleared frame; it sets the states it
  // depends on itself, since the previous frame's remain.
  std::function<void(Direct3DDevice7&, const Textures&)> drawOurs;
#ifdef KORVA_HAVE_OSMESA
  std::function<void(const std::vector<GLuint>&)> drawGL;
#endif
#ifdef KORVA_HAVE_IRRLICHT
  std::function<void(const std::vector<int>&)> drawIrrlicht;
#endif
};

#ifdef KORVA_HAVE_IRRLICHT
// Irrlicht's vertex: position, normal, ARGB colour, texture coordinates.
struct IrrVertex {
  // Handed to the peer as raw memory, so order and size must stay those of Irrlicht's S3DVertex:
  // nine 4-byte fields, 36 bytes, which the peer asserts on its side.
  float x, y, z, nx, ny, nz;
  uint32_t argb;
  float u, v;
};
// These vertices arrive already coloured and are drawn with lighting off, so a zero normal does no
// harm; the specular colour has no place in the target and is dropped.
IrrVertex ToIrr(const D3DLVERTEX& v) { return {v.x, v.y, v.z, 0, 0, 0, static_cast<uint32_t>(v.color), v.tu, v.tv}; }
// Vertices with normals carry no colour of their own; white leaves the texture unchanged where the
// colour is used at all.
IrrVertex ToIrr(const D3DVERTEX& v) { return {v.x, v.y, v.z, v.nx, v.ny, v.nz, 0xFFFFFFFFu, v.tu, v.tv}; }
// Converts once, when the scene is made, so the conversion is not part of the measured frame. The
// shared pointer lets copies of the draw function use one array.
template <class V>
std::shared_ptr<std::vector<IrrVertex>> ToIrr(const std::vector<V>& in) {
  auto out = std::make_shared<std::vector<IrrVertex>>();
  for (const V& v : in) out->push_back(ToIrr(v));
  return out;
}
#endif

// The states every scene sets before it draws, as a host sets them each frame: the engine's
// set-up leaves its own (white emissive material, white ambient, and so on) in place.
void CommonStates(Direct3DDevice7& d, const Camera& cam) {
  d.SetTransform(D3DTRANSFORMSTATE_VIEW, cam.view);
  d.SetTransform(D3DTRANSFORMSTATE_PROJECTION, cam.proj);
  d.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
  d.SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
  // Depth writes, culling and blending are set back here because Particles leaves all three
  // changed at the end of its frame.
  d.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
  d.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  d.SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
  d.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Alpha comes from the texture alone; Particles switches this to a product with the vertex
  // alpha, and the next call of this function switches it back.
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
}

#ifdef KORVA_HAVE_OSMESA
GLuint UploadGL(const Image& im) {
  GLuint id;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows of 16-bit texels are packed to 2 bytes, while OpenGL assumes 4 by default: an image 3
  // texels wide has 6-byte rows but would be read in steps of 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // BGRA with the reversed 4444 type puts blue in the lowest nibble and alpha in the highest,
  // which is the layout of ARGB4444, so the texels go up without reordering.
  if (im.fmt == win::PixelFormat::RGB565)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, im.w, im.h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, im.px.data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, im.w, im.h, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, im.px.data());
  // One level is uploaded. OpenGL's default minifying filter expects mipmaps, and the texture
  // would count as incomplete and not be applied without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The terrain and the spheres use coordinates beyond 1 and need the picture to repeat.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return id;
}

// The device's left-handed camera space seen by OpenGL: flip z, same projection otherwise.
void LoadCameraGL(const Camera& c, int w, int h, const D3DMATRIX& worldView) {
  glMatrixMode(GL_PROJECTION);
  const float f = 1.0f / std::tan(c.fovY / 2), aspect = static_cast<float>(w) / h;
  // Written column by column, as OpenGL stores matrices. It maps the near plane to depth -1 and
  // the far plane to 1, where the device uses 0 to 1, and takes w from minus z because OpenGL
  // looks down -z.
  const float p[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (c.zf + c.zn) / (c.zn - c.zf), -1,
                       0, 0, 2 * c.zf * c.zn / (c.zn - c.zf), 0};
  glLoadMatrixf(p);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The matrix multiplied last reaches the vertex first: a vertex goes through world and view, and
  // only then has its z turned round.
  glScalef(1, 1, -1);
  // No transpose is needed: a row-vector matrix stored by rows has the same 16 floats in memory as
  // the column-vector matrix stored by columns that OpenGL expects.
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
  // 129 x 129 = 16641 vertices, within reach of the 16-bit indices. More than 255 cells a side
  // would overflow them.
  const int n = 128;
  const float cell = 2.0f;
  auto height = [](float x, float z) { return 4.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + 2.0f * std::sin(x * 0.13f + z * 0.11f); };
  auto verts = std::make_shared<std::vector<D3DLVERTEX>>();
  auto idx = std::make_shared<std::vector<uint16_t>>();
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      // The ground runs from -128 to 128 in x and from 0 to 256 in z, ahead of the camera at z =
      // -6.
      float x = (i - n / 2) * cell, z = j * cell;
      float y = height(x, z);
      // Height differences across one unit centred on the vertex, so they are the slopes in x and
      // z directly, without a division.
      float dx = height(x + 0.5f, z) - height(x - 0.5f, z), dz = height(x, z + 0.5f) - height(x, z - 0.5f);
      // A fake light from one side: level ground gets 0.75, which becomes 191 and the grey
      // 0xFFBFBFBF. The clamp keeps steep slopes from going black or past 255, where a channel
      // would spill into its neighbour.
      float shade = std::clamp(0.75f - 0.25f * dx + 0.15f * dz, 0.3f, 1.0f);
      uint32_t s = static_cast<uint32_t>(shade * 255);
      D3DLVERTEX v;
      v.x = x, v.y = y, v.z = z;
      v.color = static_cast<int32_t>(0xFF000000u | (s << 16) | (s << 8) | s);
      v.specular = v.color;
      // The texture repeats every four cells, 32 times across the ground.
      v.tu = i * 0.25f, v.tv = j * 0.25f;
      verts->push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Corners of one cell: a and b on the near row, c and d behind them on the next. Cell i = 0,
      // j = 1 gives 129, 130, 258 and 259.
      uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = a + 1, c = static_cast<uint16_t>(a + n + 1), d = c + 1;
      // Clockwise seen from above (looking down -y with z forward).
      for (uint16_t k : {a, c, b, b, c, d}) idx->push_back(k);
    }
  sc->triangles = n * n * 2;
  sc->cam = MakeCamera(w, h, D3DVECTOR{0, 18, -6}, D3DVECTOR{0, 0, 60}, 1.0f, 400.0f);
  sc->images.push_back(GrassTexture(256));
  // The draw functions capture by value, and `sc` is a unique_ptr that cannot be copied into a
  // std::function, so the camera is copied out first.
  const Camera cam = sc->cam;
  sc->drawOurs = [=](Direct3DDevice7& d, const Textures& tex) {
    CommonStates(d, cam);
    d.SetTransform(D3DTRANSFORMSTATE_WORLD, Identity());
    d.SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    d.SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    d.SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    d.SetRenderState(D3DRENDERSTATE_FOGCOLOR, static_cast<int32_t>(kClearColour));
    // Fog begins at depth 60 and hides the ground wholly at 250: a vertex at depth 155 is half
    // fogged. The OpenGL and Irrlicht versions below repeat both numbers.
    d.SetRenderStateSingle(D3DRENDERSTATE_FOGSTART, 60.0f);
    d.SetRenderStateSingle(D3DRENDERSTATE_FOGEND, 250.0f);
    d.SetTexture(0, tex[0]);
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0x1E2, verts->data(), static_cast<int32_t>(verts->size()),
                           static_cast<int32_t>(verts->size()), idx->data(), static_cast<int32_t>(idx->size()),
                           static_cast<int32_t>(idx->size()), 0);
  };
#ifdef KORVA_HAVE_OSMESA
  sc->drawGL = [=](const std::vector<GLuint>& tex) {
    CommonGL();
    // The world transform is the identity here, so the view alone is the combined matrix.
    LoadCameraGL(cam, w, h, cam.view);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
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
    // Array switches outlive a frame; one left on without a valid pointer would be read by the
    // next draw.
    glDisableClientState(GL_NORMAL_ARRAY);
    const D3DLVERTEX* v = verts->data();
    // The pointers lead into the vector itself, not to a copy. The captured shared pointer keeps
    // the memory alive until the draw has read it.
    glVertexPointer(3, GL_FLOAT, sizeof(D3DLVERTEX), &v->x);
    // GL_BGRA in place of a component count makes OpenGL read the bytes as blue, green, red,
    // alpha, which is how an ARGB integer lies in memory on a little-endian machine.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(D3DLVERTEX), &v->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(D3DLVERTEX), &v->tu);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx->size()), GL_UNSIGNED_SHORT, idx->data());
    glDisable(GL_FOG);
  };
#endif
#ifdef KORVA_HAVE_IRRLICHT
  sc->drawIrrlicht = [=, iv = ToIrr(*verts)](const std::vector<int>& tex) {
    // The peer takes 16 floats starting at m11, so D3DMATRIX must hold its elements in row order
    // without gaps.
    IrrlichtScenesCamera(&cam.view.m11, &cam.proj.m11);
    IrrlichtScenesClearLights();
    IrrlichtScenesFog(kClearColour, 60.0f, 250.0f);
    // In order: lighting off, fog on, blending off, depth writes on, culling on.
    IrrlichtScenesMaterial(tex[0], false, true, false, true, true);
    // Needs a name because its address is passed on.
    const D3DMATRIX world = Identity();
    IrrlichtScenesWorld(&world.m11);
    IrrlichtScenesDraw(iv->data(), static_cast<int>(iv->size()), idx->data(), static_cast<int>(idx->size()), false);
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
  // 17 x 17 = 289 vertices. The last column stands where the first does but carries its own
  // texture coordinate, so the picture can run on to the seam instead of jumping back.
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segs; ++j) {
      float th = kPi * i / rings, ph = 2 * kPi * j / segs;
      D3DVERTEX v;
      v.nx = std::sin(th) * std::cos(ph), v.ny = std::cos(th), v.nz = std::sin(th) * std::sin(ph);
      // On a unit sphere around the origin the normal and the position are the same numbers.
      v.x = v.nx, v.y = v.ny, v.z = v.nz;
      v.tu = 2.0f * j / segs, v.tv = 1.0f * i / rings;
      verts->push_back(v);
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segs; ++j) {
      uint16_t a = static_cast<uint16_t>(i * (segs + 1) + j), b = a + 1, c = static_cast<uint16_t>(a + segs + 1), d = c + 1;
      // Two triangles per patch. At the poles two corners of a patch meet, so one triangle in each
      // patch of the first and last ring has practically no area: 32 of the 512.
      for (uint16_t k : {a, b, c, b, d, c}) idx->push_back(k);
    }
  sc->triangles = 200 * rings * segs * 2;
  sc->cam = MakeCamera(w, h, D3DVECTOR{0, 6, -14}, D3DVECTOR{0, 0, 12}, 1.0f, 200.0f);
  std::vector<D3DMATRIX> worlds;
  for (int k = 0; k < 200; ++k) {
    int gx = k % 20, gz = k / 20;
    // Turned about its own centre first and moved afterwards; the other order would swing it round
    // the world's origin. Twenty columns 2.6 apart run from -24.7 to 24.7, in ten rows 3 apart.
    // With a radius of 1 the spheres stay clear of each other.
    worlds.push_back(Mul(RotateY(k * 0.3f), Translate((gx - 9.5f) * 2.6f, std::sin(k * 0.7f), gz * 3.0f)));
  }
  sc->images.push_back(BrickTexture(128));
  const Camera cam = sc->cam;
  D3DLIGHT7 sun, lamp;
  sun.dltType = D3DLIGHT_DIRECTIONAL;
  sun.diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.7f, 1};
  // The way the light travels, downwards. OpenGL wants the way towards the light, so its copy
  // below has the signs reversed.
  sun.direction = D3DVECTOR{0.3f, -0.8f, 0.5f};
  lamp.dltType = D3DLIGHT_POINT;
  lamp.diffuse = D3DCOLORVALUE{0.6f, 0.3f, 0.2f, 1};
  lamp.position = D3DVECTOR{0, 4, 10};
  lamp.range = 1000;
  lamp.attenuation0 = 1;
  // Brightness falls as 1 / (1 + 0.05 * distance), so it is two thirds at 10 units. The range of
  // 1000 lies far beyond the spheres and cuts none of them off.
  lamp.attenuation1 = 0.05f;
  sc->drawOurs = [=](Direct3DDevice7& d, const Textures& tex) {
    CommonStates(d, cam);
    d.SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    d.SetRenderState(D3DRENDERSTATE_AMBIENT, static_cast<int32_t>(0xFF303030u));
    // Replaces the material the engine's set-up left, whose white emission would wash out the
    // lighting.
    D3DMATERIAL7 m;
    m.diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    m.ambient = D3DCOLORVALUE{1, 1, 1, 1};
    d.SetMaterial(m);
    d.SetLight(0, sun);
    d.LightEnable(0, rt::True);
    d.SetLight(1, lamp);
    d.LightEnable(1, rt::True);
    d.SetTexture(0, tex[0]);
    // All spheres share one vertex and index array and differ in the transform alone, so the scene
    // weighs the cost of many small draws as well as that of the pixels.
    for (const D3DMATRIX& world : worlds) {
      d.SetTransform(D3DTRANSFORMSTATE_WORLD, world);
      d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0x112, verts->data(), static_cast<int32_t>(verts->size()),
                             static_cast<int32_t>(verts->size()), idx->data(), static_cast<int32_t>(idx->size()),
                             static_cast<int32_t>(idx->size()), 0);
    }
  };
#ifdef KORVA_HAVE_OSMESA
  sc->drawGL = [=](const std::vector<GLuint>& tex) {
    CommonGL();
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    // Must come before the lights are set: glLightfv transforms a position by the matrix current
    // at that moment. With the view loaded, the lights stay fixed in the world while the loop
    // below changes the matrix for each sphere.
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
    // A fourth component of 0 makes the light directional; the position below has 1 and makes a
    // point light.
    const float d0[4] = {-0.3f, 0.8f, -0.5f, 0}, c0[4] = {0.8f, 0.8f, 0.7f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, d0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, c0);
    // Ambient light comes from the light model alone; a share from each lamp would add to it.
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
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    const D3DVERTEX* v = verts->data();
    glVertexPointer(3, GL_FLOAT, sizeof(D3DVERTEX), &v->x);
    glNormalPointer(GL_FLOAT, sizeof(D3DVERTEX), &v->nx);
    glTexCoordPointer(2, GL_FLOAT, sizeof(D3DVERTEX), &v->tu);
    for (const D3DMATRIX& m : worlds) {
      // World and view multiplied on the CPU for each sphere. They only turn, move and mirror, so
      // the normals keep length 1 and need no renormalising.
      LoadCameraGL(cam, w, h, Mul(m, cam.view));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx->size()), GL_UNSIGNED_SHORT, idx->data());
    }
    glDisable(GL_LIGHTING);
  };
#endif
#ifdef KORVA_HAVE_IRRLICHT
  sc->drawIrrlicht = [=, iv = ToIrr(*verts)](const std::vector<int>& tex) {
    IrrlichtScenesCamera(&cam.view.m11, &cam.proj.m11);
    // The order matters: the peer stores the ambient colour, the clear brings its light count to
    // zero, and the first light added then picks that colour up. Without the clear, each frame
    // would add two more lights.
    IrrlichtScenesAmbient(0x30 / 255.f, 0x30 / 255.f, 0x30 / 255.f);
    IrrlichtScenesClearLights();
    IrrlichtScenesLight(false, &sun.direction.x, &sun.diffuse.r, 1000, 1, 0);
    IrrlichtScenesLight(true, &lamp.position.x, &lamp.diffuse.r, lamp.range, lamp.attenuation0, lamp.attenuation1);
    // In order: lighting on, fog off, blending off, depth writes on, culling on.
    IrrlichtScenesMaterial(tex[0], true, false, false, true, true);
    for (const D3DMATRIX& world : worlds) {
      IrrlichtScenesWorld(&world.m11);
      IrrlichtScenesDraw(iv->data(), static_cast<int>(iv->size()), idx->data(), static_cast<int>(idx->size()), false);
    }
  };
#endif
  return sc;
}

// 2000 camera-facing, alpha-blended particles: one 4-vertex strip and one world transform each.
std::unique_ptr<Scene> Particles(int w, int h) {
  auto sc = std::make_unique<Scene>();
  sc->name = "particles";
  const int count = 2000;
  // Half the side of the square, so a particle is 0.7 units wide.
  const float size = 0.35f;
  auto quad = std::make_shared<std::vector<D3DLVERTEX>>();
  // Strip order: top left, top right, bottom left, bottom right. The second triangle reuses the
  // middle two.
  for (auto [x, y, u, v] : {std::array<float, 4>{-size, size, 0, 0}, {size, size, 1, 0}, {-size, -size, 0, 1},
                            {size, -size, 1, 1}}) {
    D3DLVERTEX q;
    q.x = x, q.y = y, q.z = 0, q.tu = u, q.tv = v;
    // Orange with alpha 0xB0, about 0.69. Multiplied by the blob's highest alpha of 14/15, a
    // particle covers at most about 64 per cent of what lies behind it.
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
    // Three separate 10-bit fields of one hash give x in -6..6, y in -2..6 and z in 0..12.
    // Particle 0 hashes to 0 and sits in the corner (-6, -2, 0).
    float x = ((hsh & 1023) / 1023.0f - 0.5f) * 12, y = (((hsh >> 10) & 1023) / 1023.0f) * 8 - 2,
          z = (((hsh >> 20) & 1023) / 1023.0f) * 12;
    // atan2 gives the heading from the particle to the eye, and half a turn more points the
    // square's +z away from it. For a particle at x = 0, z = 0 this is pi + pi, a full turn, as
    // the square already faces the eye. Height is ignored: particles turn but do not tilt.
    float yaw = std::atan2(eye.x - x, eye.z - z) + kPi;  // face the camera
    worlds.push_back(Mul(RotateY(yaw), Translate(x, y, z)));
  }
  sc->images.push_back(BlobTexture(32));
  const Camera cam = sc->cam;
  sc->drawOurs = [=](Direct3DDevice7& d, const Textures& tex) {
    CommonStates(d, cam);
    d.SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    d.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Particles are tested against depth but leave none behind, so one drawn early does not hide a
    // later one behind it. They are drawn in the order of `worlds`, the same for each renderer, as
    // blending depends on it.
    d.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Here the vertex alpha counts too; with the texture's alpha alone, as CommonStates sets it,
    // the 0xB0 in the colour would be lost.
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.SetTexture(0, tex[0]);
    for (const D3DMATRIX& world : worlds) {
      d.SetTransform(D3DTRANSFORMSTATE_WORLD, world);
      d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x1E2, quad->data(), 4, 4, 0);
    }
  };
#ifdef KORVA_HAVE_OSMESA
  sc->drawGL = [=](const std::vector<GLuint>& tex) {
    CommonGL();
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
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
    // glClear obeys this mask, so depth writes must be on again before the next frame's clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  };
#endif
#ifdef KORVA_HAVE_IRRLICHT
  sc->drawIrrlicht = [=, iv = ToIrr(*quad)](const std::vector<int>& tex) {
    // The peer draws through indices only, so the four corners are simply numbered; it counts 4 -
    // 2 = 2 triangles. Being static, the array needs no capture.
    static constexpr uint16_t kStrip[4] = {0, 1, 2, 3};
    IrrlichtScenesCamera(&cam.view.m11, &cam.proj.m11);
    IrrlichtScenesClearLights();
    // In order: lighting off, fog off, blending on, depth writes off, culling off.
    IrrlichtScenesMaterial(tex[0], false, false, true, false, false);
    for (const D3DMATRIX& world : worlds) {
      IrrlichtScenesWorld(&world.m11);
      IrrlichtScenesDraw(iv->data(), 4, kStrip, 4, true);
    }
  };
#endif
  return sc;
}

using SceneMaker = std::unique_ptr<Scene> (*)(int, int);
// The names also travel in the commands to the child processes, which read them with a
// 31-character limit up to the next blank: keep them short and free of spaces.
const std::pair<const char*, SceneMaker> kScenes[] = {{"terrain", Terrain}, {"models", Models}, {"particles", Particles}};
const std::pair<int, int> kSizes[] = {{640, 480}, {1024, 768}};

// Answers null for an unknown name. PeerLoop calls the result without a test, so it may be sent
// names from the table only.
SceneMaker FindScene(const std::string& name) {
  for (auto [n, make] : kScenes)
    if (name == n) return make;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Ours: a host on a virtual window of the scene's size

rt::Ref<DirectDrawSurface7> UploadOurs(DirectDraw7& dd, const Image& im) {
  DDSURFACEDESC2 d;
  d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.ddsCaps.lCaps = DDSCAPS_TEXTURE;
  d.lWidth = im.w;
  d.lHeight = im.h;
  d.ddpfPixelFormat = DescribePixelFormat(im.fmt);
  auto s = dd.CreateSurface(d);
  DDSURFACEDESC2 locked;
  s->Lock(RECT{}, locked, DDLOCK_WAIT);
  // The texels are already in the surface's own format and go in as raw 16-bit values, without
  // conversion.
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) s->SetLockedPixel(x, y, im.px[static_cast<size_t>(y) * im.w + x]);
  s->Unlock(RECT{});
  return s;
}

// The platform is one per process, and both constructor and destructor reset it: a second Host
// made while one is alive would take the first one's window away.
struct Host {
  int w, h;
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> engine;
  std::unique_ptr<Scene> scene;
  Textures tex;
  std::vector<uint32_t> readBack;
  // The read-back buffer is sized from the members w and h, which works because they are declared,
  // and so initialised, before it. `bpp` is the desktop's depth, not the textures'.
  Host(int width, int height, SceneMaker make, int bpp = 32) : w(width), h(height), readBack(static_cast<size_t>(w) * h) {
    Platform::Reset();
    rt::Env().printMessages = false;
    Platform::SetDesktopMode(1280, 1024, bpp);
    hwnd = Platform::CreateWindow(0, 0, w, h);
    engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    engine->device_CLEAR_COLOR(static_cast<int32_t>(kClearColour));
    // Without a maker the host has a window and a device but draws nothing, which is what
    // PresentCost needs.
    if (make) {
      scene = make(w, h);
      for (const Image& im : scene->images) tex.push_back(UploadOurs(*engine->ddraw(), im));
    }
  }
  ~Host() {
    // The textures are let go while the engine and its DirectDraw object still exist, the window
    // and platform last.
    tex.clear();
    engine->FreeDX(hwnd);
    engine = nullptr;
    Platform::Reset();
  }
  void Frame() {
    engine->Clear_3D();
    Direct3DDevice7& d = *engine->D3D_DEV();
    d.BeginScene();
    if (scene) scene->drawOurs(d, tex);
    d.EndScene();
    engine->FLIPP(hwnd);
    const win::Window* wnd = win::TheDesktop().FindWindow(hwnd);
    // This read belongs to the measured frame: FLIPP puts off writing the window's pixels until
    // someone looks at them. The smaller of the two sizes bounds the copy.
    std::memcpy(readBack.data(), wnd->picture.data(), std::min(wnd->picture.size(), readBack.size()) * 4);
  }
};

#ifdef KORVA_HAVE_IRRLICHT
// ---------------------------------------------------------------------------------------------
// Irrlicht: its software renderers (single-threaded) on an X window of the scene's size; the
// display is a private Xvfb when one can be started.

struct IrrlichtSide {
  int w, h;
  bool ok = false;
  std::unique_ptr<Scene> scene;
  std::vector<int> tex;
  std::vector<uint32_t> picture;  // filled by Keep()
  IrrlichtSide(int width, int height, SceneMaker make, bool burnings = true)
      : w(width), h(height), scene(make ? make(w, h) : nullptr) {
    // Without DISPLAY no device is tried at all. Callers must test `ok` before they draw, as the
    // peer has no driver otherwise.
    ok = std::getenv("DISPLAY") && IrrlichtScenesOpen(w, h, burnings);
    if (ok && scene)
      for (const Image& im : scene->images)
        tex.push_back(IrrlichtScenesTexture(im.w, im.h, im.fmt == win::PixelFormat::ARGB4444, im.px.data()));
  }
  ~IrrlichtSide() {
    if (ok) IrrlichtScenesClose();
  }
  // With a null `keep` the screenshot is still taken, so a measured frame includes it; only the
  // copy into our memory is left out.
  void Frame(uint32_t* keep = nullptr) {
    IrrlichtScenesBegin(kClearColour);
    if (scene) scene->drawIrrlicht(tex);
    IrrlichtScenesEnd(keep, w, h);
  }
  void Keep() {
    // Zeroed first, because the peer leaves the buffer untouched when it gets no screenshot or one
    // of another size.
    picture.assign(static_cast<size_t>(w) * h, 0);
    Frame(picture.data());
  }
};

// Starts Xvfb on a free display and points DISPLAY at it; answers its process id, or -1 (then
// an existing DISPLAY is used, if any). The server ends with this process.
pid_t StartXvfb() {
  // The server writes the display number it picked into this pipe once it is ready, so reading it
  // also waits for the start-up.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Set between fork and exec; the setting survives the exec, so the server is told to end even
    // if this process dies without reaching StopXvfb.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: a server resetting as one device closes refuses the next one for a moment.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24",
           static_cast<char*>(nullptr));
    // Reached only when Xvfb could not be started. Ending closes the pipe, and the parent reads an
    // end of file with no number.
    _exit(127);
  }
  // The parent must give up its own writing end, or the read below would wait forever when the
  // server fails.
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (pid <= 0) return -1;
  // The child ended without a number; it is collected here so that no zombie remains.
  if (number.empty()) {
    waitpid(pid, nullptr, 0);
    return -1;
  }
  // Display number 99 becomes ":99". Irrlicht finds its window's server through this variable.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

void StopXvfb(pid_t pid) {
  // The test guards more than a missing server: kill with -1 would signal every process this user
  // may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}
#endif

// Frames per second over at least `seconds`, after one warm-up frame.
template <class R>
double MeasureFps(R& r, double seconds) {
  // The first frame pays for set-up work and cold caches and is not counted.
  r.Frame();
  const auto t0 = Clock::now();
  int frames = 0;
  double el = 0;
  // Runs until the time is up and three frames are done, so a very slow scene may take longer than
  // asked. The division uses the time that really passed, not `seconds`.
  do {
    r.Frame();
    ++frames;
    el = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (el < seconds || frames < 3);
  return frames / el;
}

// Takes a copy because it sorts. An empty list gives 0, which the callers print as n/a. With the
// default 12 repetitions it is the mean of the sixth and seventh value.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---------------------------------------------------------------------------------------------
// llvmpipe: one child process per thread count, driven by one-line commands over pipes

#ifdef KORVA_HAVE_OSMESA
struct Peer {
  int w, h;
  std::vector<uint32_t> color, readBack;
  OSMesaContext ctx = nullptr;
  std::unique_ptr<Scene> scene;
  std::vector<GLuint> tex;
  Peer(int width, int height, SceneMaker make)
      : w(width), h(height), color(static_cast<size_t>(w) * h), readBack(color.size()), scene(make(w, h)) {
    // BGRA bytes read as 32-bit integers are ARGB on a little-endian machine, the same as the
    // window's picture on our side.
    ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    // OSMesa draws straight into `color`, so that vector must not be resized while the context
    // lives.
    if (!ctx || !OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, w, h)) {
      std::fprintf(stderr, "OSMesa context failed\n");
      // This ends the child only. The parent then reads an end of file, and Ask answers 0.
      std::exit(1);
    }
    // Puts the top row first, as in the window's picture; OpenGL's own order would turn the dumped
    // image upside down.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glViewport(0, 0, w, h);
    for (const Image& im : scene->images) tex.push_back(UploadGL(im));
  }
  ~Peer() {
    if (ctx) OSMesaDestroyContext(ctx);
  }
  void Frame() {
    glClearColor(0x80 / 255.f, 0x90 / 255.f, 0xA0 / 255.f, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->drawGL(tex);
    // Waits for the rasteriser threads; copying earlier could catch a half-drawn frame and would
    // leave work out of the timing.
    glFinish();  // the frame is in `color` now
    std::memcpy(readBack.data(), color.data(), color.size() * 4);
  }
};

// The parent's end of one child. When the pipes could not be made the streams stay null, and Ask
// then answers 0.
struct PeerProcess {
  int threads = 0;
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;

  // "run SCENE W H SECONDS" answers the frames per second; "dump SCENE W H PATH" answers 0;
  // "quit - 0 0 -" ends the child.
  double Ask(const std::string& command) {
    if (!to) return 0;
    std::fprintf(to, "%s\n", command.c_str());
    // Without the flush the command would stay in this process's buffer while both sides wait for
    // each other.
    std::fflush(to);
    double v = 0;
    if (std::fscanf(from, "%lf", &v) != 1) return 0;
    return v;
  }
};

[[noreturn]] void PeerLoop(FILE* in, FILE* out) {
  std::unique_ptr<Peer> peer;
  std::string current;
  // Each array is one longer than the width in the scan below, for the closing zero. Fields are
  // split at blanks, so none of them may contain one.
  char cmd[16], name[32], arg[512];
  int w, h;
  // Also ends when the parent's side closes or a line lacks a field.
  while (std::fscanf(in, "%15s %31s %d %d %511s", cmd, name, &w, &h, arg) == 5 && std::strcmp(cmd, "quit") != 0) {
    const std::string key = std::string(name) + " " + std::to_string(w) + " " + std::to_string(h);
    // The context and textures are kept while scene and size stay the same, so the repetitions of
    // one line pay for set-up once.
    if (key != current) {
      peer.reset();  // one context at a time
      peer = std::make_unique<Peer>(w, h, FindScene(name));
      current = key;
    }
    double answer = 0;
    if (std::strcmp(cmd, "run") == 0) {
      answer = MeasureFps(*peer, std::atof(arg));
    } else {
      // Any command but run and quit counts as dump, with the argument as the file to write.
      peer->Frame();
      win::WritePNGOpaque(arg, w, h, peer->readBack.data(), w);
    }
    std::fprintf(out, "%.6f\n", answer);
    std::fflush(out);
  }
  peer.reset();
  // Leaves without flushing: the child inherited copies of the parent's output buffers, whose text
  // would otherwise appear twice.
  _exit(0);
}

PeerProcess StartPeer(int threads) {
  PeerProcess p;
  p.threads = threads;
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) return p;
  p.pid = fork();
  if (p.pid == 0) {
    close(down[1]);
    close(up[0]);
    // Must be in the environment before the first context is made in this child; the parent's own
    // environment is not touched.
    setenv("LP_NUM_THREADS", std::to_string(threads <= 1 ? 0 : threads).c_str(), 1);
    // Does not return, so the child never runs the parent's code below.
    PeerLoop(fdopen(down[0], "r"), fdopen(up[1], "w"));
  }
  // Each side keeps only the ends it uses, so that the parent sees an end of file when a child
  // dies.
  close(down[0]);
  close(up[1]);
  p.to = fdopen(down[1], "w");
  p.from = fdopen(up[0], "r");
  return p;
}

// A later child holds the pipes of the earlier ones too: each is told to go.
void StopPeer(PeerProcess& p) {
  // Closing the pipe alone would not end the child while a later one still holds a copy of its
  // writing end, hence the explicit quit.
  if (p.to) std::fprintf(p.to, "quit - 0 0 -\n"), std::fclose(p.to);
  if (p.from) std::fclose(p.from);
  if (p.pid > 0) waitpid(p.pid, nullptr, 0);
  p = PeerProcess{};
}
#endif

// ---------------------------------------------------------------------------------------------
// The present cost: FLIPP of a freshly cleared frame (the clear's own time taken off), the
// window picture's first read after it (FLIPP defers the pixels to that read), and a memcpy of
// the window's picture beside them.

void PresentCost(int reps) {
  std::printf("\npresent cost (ms per FLIPP of a cleared frame, then per first read of the window picture; "
              "memcpy of the window picture beside it)\n");
  for (int bpp : {16, 32})
    for (auto [w, h] : kSizes) {
      Host host(w, h, nullptr, bpp);
      const win::Window* wnd = win::TheDesktop().FindWindow(host.hwnd);
      std::vector<double> flipp, read, copy;
      // Filled with ones so that the source pages are really in memory before the first copy is
      // timed.
      std::vector<uint32_t> a(static_cast<size_t>(w) * h, 1), b(a.size());
      constexpr int kInner = 50;
      // ms per frame of `body`, run kInner times.
      auto timed = [&](auto body) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kInner; ++i) body();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kInner;
      };
      for (int r = 0; r < reps; ++r) {
        const double clear = timed([&] { host.engine->Clear_3D(); });
        // A flip needs a freshly cleared frame each time, so the clear is timed along with it and
        // subtracted below.
        const double present = timed([&] {
          host.engine->Clear_3D();
          host.engine->FLIPP(host.hwnd);
        });
        const double shown = timed([&] {
          host.engine->Clear_3D();
          host.engine->FLIPP(host.hwnd);
          const uint32_t* px = wnd->picture.data();
          // Tells the compiler that the memory behind px is used, so it cannot drop the read.
          asm volatile("" : : "r"(px) : "memory");
        });
        // Differences of neighbouring timings: 0.10 ms for the clear, 0.25 with the flip and 0.60
        // with the read give 0.15 and 0.35. Noise can make a difference negative, which is cut to
        // 0.
        flipp.push_back(std::max(0.0, present - clear));
        read.push_back(std::max(0.0, shown - present));
        copy.push_back(timed([&] {
          std::memcpy(b.data(), a.data(), a.size() * 4);
          asm volatile("" : : "r"(b.data()) : "memory");
        }));
      }
      std::printf("present=%dx%d bpp=%d flipp_ms=%.3f read_ms=%.3f memcpy_ms=%.3f\n", w, h, bpp, Median(flipp),
                  Median(read), Median(copy));
    }
#ifdef KORVA_HAVE_IRRLICHT
  // Irrlicht's frame around the draws: clear, endScene (the picture put to its X window) and
  // the screenshot.
  for (auto [w, h] : kSizes) {
    IrrlichtSide irr(w, h, nullptr);
    if (!irr.ok) continue;
    std::vector<double> frame;
    // Each repetition runs at least 0.2 seconds; frames per second turn into milliseconds per
    // frame.
    for (int r = 0; r < reps; ++r) frame.push_back(1000 / MeasureFps(irr, 0.2));
    std::printf("present=%dx%d irrlicht_empty_frame_ms=%.3f\n", w, h, Median(frame));
  }
#endif
}

// Reads numbers up to each comma and skips what is not positive: "1,,x,4" gives 1 and 4.
std::vector<int> ParseList(const char* s) {
  std::vector<int> out;
  while (*s) {
    int v = std::atoi(s);
    if (v > 0) out.push_back(v);
    const char* c = std::strchr(s, ',');
    if (!c) break;
    s = c + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 4.0;
  int reps = 12;
  std::string dump, only;
  // The library may answer 0 when it cannot tell, hence the lower bound of 1.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> threads{1, 2, 4, 8, all};
  for (int i = 1; i < argc; ++i) {
    // The number is the length of the option's text, so the value starts right after the equals
    // sign. Arguments that match none of these are ignored.
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(0.05, std::atof(argv[i] + 10));
    if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--scene=", 8) == 0) only = argv[i] + 8;
    if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = ParseList(argv[i] + 10);
    if (std::strncmp(argv[i], "--dump=", 7) == 0) dump = argv[i] + 7;
  }
  // Later code takes front() as the lowest count, and unique drops neighbours only, so the list
  // must be sorted. On a machine with 8 hardware threads the default list loses its second 8.
  std::sort(threads.begin(), threads.end());
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
  if (threads.empty()) threads = {1};

#ifdef KORVA_HAVE_IRRLICHT
  // Also a fork, so it comes before this process starts threads, and it sets DISPLAY before any
  // Irrlicht window is opened.
  const pid_t xvfb = StartXvfb();
#endif
#ifdef KORVA_HAVE_OSMESA
  // Children first: none may be forked once this process runs pipeline threads.
  std::map<int, PeerProcess> peers;
  for (int t : threads) peers[t] = StartPeer(t);
#endif

  if (!dump.empty())
    for (auto [name, make] : kScenes) {
      Host host(640, 480, make);
      host.Frame();
      win::WritePNGOpaque(dump + "/ours_" + name + ".png", 640, 480, host.readBack.data(), 640);
#ifdef KORVA_HAVE_OSMESA
      // One frame looks the same whatever the thread count, so the first child draws it.
      peers.begin()->second.Ask(std::string("dump ") + name + " 640 480 " + dump + "/llvmpipe_" + name + ".png");
#endif
#ifdef KORVA_HAVE_IRRLICHT
      for (bool burnings : {true, false}) {
        IrrlichtSide irr(640, 480, make, burnings);
        if (!irr.ok) continue;
        irr.Keep();
        win::WritePNGOpaque(dump + (burnings ? "/irrlicht_" : "/irrlicht_software_") + name + ".png", 640, 480,
                            irr.picture.data(), 640);
      }
#endif
    }

  // The measured time of one turn: 4 seconds over 12 repetitions are a third of a second for each
  // side.
  const double each = seconds / reps;
  std::map<std::string, std::pair<double, double>> fps;  // "scene WxH threads" -> ours, llvmpipe
  for (auto [name, make] : kScenes) {
    if (!only.empty() && only != name) continue;
    for (auto [w, h] : kSizes) {
      Host host(w, h, make);
#ifdef KORVA_HAVE_IRRLICHT
      IrrlichtSide irr(w, h, make);
#endif
      for (int t : threads) {
        // The host is kept across thread counts and only the pipeline's setting changes, so each
        // line measures the same window and textures.
        Platform::SetRenderThreads(t);
        std::vector<double> ours, peer, irrlicht;
        for (int r = 0; r < reps; ++r) {
          ours.push_back(MeasureFps(host, each));
#ifdef KORVA_HAVE_IRRLICHT
          // Single-threaded: measured once, beside the lowest thread count.
          if (irr.ok && t == threads.front()) irrlicht.push_back(MeasureFps(irr, each));
#endif
#ifdef KORVA_HAVE_OSMESA
          // Blocks until the child has answered, so the two sides never run at the same time and
          // compete for the processor.
          peer.push_back(peers[t].Ask(std::string("run ") + name + " " + std::to_string(w) + " " +
                                      std::to_string(h) + " " + std::to_string(each)));
#endif
        }
        const double o = Median(ours), p = Median(peer);
        fps[std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(t)] = {o, p};
        if (p > 0)
          std::printf("scene=%s size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=%.1f ratio=%.2f\n", name, w, h, t, o,
                      p, o / p);
        else
          std::printf("scene=%s size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=n/a ratio=n/a\n", name, w, h, t, o);
#ifdef KORVA_HAVE_IRRLICHT
        if (t == threads.front()) {
          // The list is empty when Irrlicht could not open its window; the median is then 0 and
          // the line says n/a.
          const double z = Median(irrlicht);
          if (z > 0)
            std::printf("scene=%s size=%dx%d irrlicht_fps=%.1f ratio_irrlicht=%.2f\n", name, w, h, z, o / z);
          else
            std::printf("scene=%s size=%dx%d irrlicht_fps=n/a ratio_irrlicht=n/a\n", name, w, h);
        }
#endif
        std::fflush(stdout);
      }
    }
  }
#ifdef KORVA_HAVE_OSMESA
  for (auto& [t, p] : peers) StopPeer(p);
#endif

  // Scaling: each side's frames per second over its own one-thread figure.
  if (threads.size() > 1 && threads.front() == 1) {
    std::printf("\nthread scaling (fps over the same side's one-thread fps)\n%-10s %-9s %-8s", "scene", "size", "side");
    for (int t : threads) std::printf(" %6d", t);
    std::printf("\n");
    for (auto [name, make] : kScenes)
      for (auto [w, h] : kSizes)
        for (int side = 0; side < 2; ++side) {
          const std::string base = std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + " ";
          auto one = fps.find(base + "1");
          // Scenes left out by --scene have no entry and get no row.
          if (one == fps.end()) continue;
          const double ref = side ? one->second.second : one->second.first;
          // A side that gave no figure, such as a missing llvmpipe, is left out instead of being
          // divided by zero.
          if (ref <= 0) continue;
          std::printf("%-10s %-9s %-8s", name, (std::to_string(w) + "x" + std::to_string(h)).c_str(),
                      side ? "llvmpipe" : "ours");
          for (int t : threads) {
            const auto& f = fps[base + std::to_string(t)];
            std::printf(" %6.2f", (side ? f.second : f.first) / ref);
          }
          std::printf("\n");
        }
  }
  PresentCost(reps);
#ifdef KORVA_HAVE_IRRLICHT
  // Comes after PresentCost, which opens the last Irrlicht windows on this server.
  StopXvfb(xvfb);
#endif
  return 0;
}
