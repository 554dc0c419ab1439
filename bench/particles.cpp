// 2000 particles of each emitter style stepped and drawn through cKorva_Particle at 640 x 480,
// beside the same quads (same positions, size, texture and blend, one draw call and one
// transform each) drawn through Mesa's llvmpipe (OSMesa, fixed function) in the same run.
//
//   bench_particles [--reps=N] [--frames=N] [--style=NAME] [--dump=DIR]
//
// One line per style: style=NAME ours_fps=X llvmpipe_fps=Y ratio=X/Y, wall-clock medians of
// interleaved repetitions. Ours steps every particle as well; llvmpipe only draws.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "korva.hpp"

#ifdef KORVA_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#ifndef GL_UNSIGNED_SHORT_5_6_5
// The format arrived after OpenGL 1.1, so a header that stops there lacks the name.
#define GL_UNSIGNED_SHORT_5_6_5 0x8363
#endif
#endif

namespace korva {
// The quads the emitter draws, read from its fields so that the peer draws the same ones.
struct ParticleInspect {
  // Held by reference: the emitter must outlive this object, and the arrays returned below are its
  // live state, which changes with the next step.
  cKorva_Particle& p;
  const rt::Array<Particle_Point>& Points() const { return p.PointParticles; }
  const rt::Array<Particle_Burst>& Bursts() const { return p.BurstParticles; }
  // Picks the array by the emitter's current style. Style 0, the drift, falls to the default, as
  // would the point, explosion and fire styles, whose quads are read through Points and Bursts
  // instead.
  const rt::Array<Particle_Flake>& Flakes() const {
    switch (static_cast<int32_t>(p.PARTICLE_FX())) {
      case Korva_SNOW:
        return p.SnowFlakes;
      case Korva_SMOKE:
        return p.SmokePuffs;
      case Korva_FONTAIN:
        return p.FountainDrops;
      default:
        return p.DriftFlakes;
    }
  }
};
}  // namespace korva

namespace {

using namespace korva;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
using Clock = std::chrono::steady_clock;

constexpr int kW = 640, kH = 480, kCount = 2000;

// One benchmark case: what INIT receives, where the camera stands, and how QuadsOf must rebuild
// the quads. If viewSpace or the scales disagree with what the emitter draws, the two renderers no
// longer fill the same pixels.
struct Style {
  const char* name;
  Korva_PARTICLE_STYLE style;
  const char* texture;
  float size;
  D3DVECTOR emitter, eye;
  int16_t ground, width, depth;
  bool viewSpace;  // squares built in view space (else the default quad under a world transform)
  // Read for explosion and fire; the point branch uses the bare particle size and the view-space
  // styles take each flake's own size.
  float sx, sy;    // world quad scale per particle size (fire: 8 by 4)
};

const Style kStyles[] = {
    {"point", Korva_POINT_emitting, "particle.bmp", 0.3f, {0, 0, 0}, {0, 2, -25}, 0, 200, 200, false, 1, 1},
    {"explosion", Korva_EXPLOSION, "particlered.bmp", 0.6f, {0, 0, 0}, {0, 0, -70}, 0, 200, 200, false, 1, 1},
    {"fire", Korva_FIRE, "fire.bmp", 0.25f, {0, -10, 0}, {0, 0, -90}, 0, 200, 200, false, 8, 4},
    {"snow", Korva_SNOW, "particlewhite.bmp", 1.0f, {0, -60, 10}, {0, 0, -60}, -60, 4, 4, true, 0, 0},
    {"smoke", Korva_SMOKE, "smoke.bmp", 1.0f, {0, -25, 0}, {0, 0, -70}, 0, 200, 200, true, 0, 0},
    {"fountain", Korva_FONTAIN, "particlegreen.jpg", 0.5f, {0, 0, 0}, {0, 15, -70}, 0, 200, 200, true, 0, 0},
    {"drift",
     static_cast<Korva_PARTICLE_STYLE>(0),
     "portal1.bmp",
     1.0f,
     {0, 0, 0},
     {0, 0, -40},
     0,
     200,
     200,
     true,
     0,
     0},
};

// The texture file: the installed picture unpacked into a scratch folder, or "" (a blank one).
std::string Texture(const std::string& name, const std::string& dir) {
  const std::string media = "/usr/share/doc/libirrlicht-dev/media/" + name;
  if (access(media.c_str(), R_OK) == 0) return media;
  // The shell creates the output file even when gzip fails, so the exit status decides, not the
  // file's existence. On failure the word none goes to INIT as the texture name.
  const std::string out = dir + "/" + name;
  const std::string cmd = "gzip -dc '" + media + ".gz' > '" + out + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? out : std::string("none");
}

// Sorts its own copy. An even count gives the upper middle value, 3 for {1, 2, 3, 4}, and an empty
// list gives 0, which main reads as no peer measured.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// --- ours: the engine on a virtual window, the emitter driven as a host drives it -----------------

struct Ours {
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> engine;
  rt::Ref<cKorva_Particle> emitter;
  explicit Ours(const Style& s, const std::string& texture) {
    hwnd = dx::Platform::CreateWindow(0, 0, kW, kH);
    engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    dx::Direct3DDevice7::UseRenderThreads(static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
    engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF101830u));
    engine->CAM_angleDEGRE(rt::Variant(90.0));
    engine->Camera_set_EYE(s.eye);
    emitter = rt::New<cKorva_Particle>();
    emitter->INIT(engine, s.emitter, texture, kCount, s.size, s.style, Korva_STATIC_LOCATION, s.ground, s.width,
                  s.depth);
    // Sixty frames of 16 ms put 960 ms of engine time behind the effect before it is copied or
    // timed.
    for (int i = 0; i < 60; ++i) Frame();  // the effect under way
  }
  ~Ours() {
    // The emitter is let go while the engine's device still exists; FreeDX comes after it.
    emitter = nullptr;
    engine->FreeDX(hwnd);
  }
  // Moves the engine clock by a fixed 16 ms, so the animation does not depend on how fast the
  // machine draws.
  void Frame() {
    rt::Env().Advance(16);
    engine->Clear_3D();
    engine->D3D_DEV()->BeginScene();
    emitter->Render(engine);
    engine->D3D_DEV()->EndScene();
    // Deferred drawing is finished inside the frame, so its cost lands in the measured time, as
    // glFinish does for the peer.
    dx::Direct3DDevice7::FlushDeferred();
  }
};

#ifdef KORVA_HAVE_OSMESA
// --- llvmpipe: the quads of the emitter's last frame, one transform and one draw each ---------

struct Quad {
  // Identity when the corners are already in view space.
  D3DMATRIX modelView;  // row-vector matrix, as the device takes it
  // Strip order: top left, top right, bottom left, bottom right. The texture coordinates in
  // Peer::Frame follow the same order.
  float corner[4][3];
  uint32_t colour;
};

// Row vector times matrix, with the translation in m41 to m43. For an affine view matrix w is 1
// and the division changes nothing.
D3DVECTOR TimesMatrix(const D3DVECTOR& v, const D3DMATRIX& m) {
  const float w = v.x * m.m14 + v.y * m.m24 + v.z * m.m34 + m.m44;
  return {(v.x * m.m11 + v.y * m.m21 + v.z * m.m31 + m.m41) / w, (v.x * m.m12 + v.y * m.m22 + v.z * m.m32 + m.m42) / w,
          (v.x * m.m13 + v.y * m.m23 + v.z * m.m33 + m.m43) / w};
}

// Grey of a smoke puff, as its step gives it.
uint32_t SmokeGrey(float dy) {
  // The grey starts at a sixth of full brightness and fades to black 50 units above the emitter:
  // dy 0 gives 42, dy 25 gives 21. Clamping before the cast matters, since converting a negative
  // double to unsigned is undefined.
  const double g = (255.0 - dy * (255.0 / 50.0)) / 255.0 / 6.0;
  const uint32_t c = g <= 0 ? 0 : g >= 1 ? 255 : static_cast<uint32_t>(g * 255.0);
  return 0xFF000000u | c << 16 | c << 8 | c;
}

// Takes a snapshot of the emitter after a frame has been drawn, using the view matrix still set on
// the device. World-space styles get a matrix per quad; view-space styles get finished corners and
// an identity matrix.
std::vector<Quad> QuadsOf(Ours& o, const Style& s) {
  std::vector<Quad> out;
  D3DMATRIX view;
  o.engine->D3D_DEV()->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
  ParticleInspect in{*o.emitter};
  const float yawRad = static_cast<float>(o.engine->CAM_angleBilBOARD().ToDouble() * 3.14159265358979 / 180.0);
  // The square is 2 units wide and lies at z = -1, so a scale is half the drawn width and also
  // pushes the quad off its centre.
  const float kDefault[4][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
  auto world = [&](float x, float y, float z, float sx, float sy, uint32_t c, const float(*corners)[3]) {
    Quad q;
    D3DMATRIX w = dx::Identity();
    // Scale, then turn about the y axis, then translate. Depth shares the width's scale: fire at
    // size 0.25 has sx 2 and sy 1, which makes a quad 4 wide, 2 high and 2 units off its centre.
    w.m11 = std::cos(yawRad) * sx, w.m13 = -std::sin(yawRad) * sx;
    w.m22 = sy;
    w.m31 = std::sin(yawRad) * sx, w.m33 = std::cos(yawRad) * sx;
    w.m41 = x, w.m42 = y, w.m43 = z;
    q.modelView = dx::MatrixProduct(w, view);
    std::memcpy(q.corner, corners, sizeof q.corner);
    q.colour = c;
    out.push_back(q);
  };
  const float size = o.emitter->PARTICLE_SIZE();
  constexpr uint32_t kOrange = 0xFFFF7F3Fu;
  if (s.style == Korva_POINT_emitting) {
    // The point array is read from 1 to kCount, while the burst and flake arrays start at 0.
    for (int i = 1; i <= kCount; ++i) {
      const auto& p = in.Points()(i);
      world(p.Position.x, p.Position.y, p.Position.z, size, size, kOrange, kDefault);
    }
  } else if (!s.viewSpace) {
    for (int i = 0; i < kCount; ++i) {
      const auto& b = in.Bursts()(i);
      world(b.X, b.Y, b.Z, s.sx * size, s.sy * size, kOrange, kDefault);
    }
  } else {
    const D3DVECTOR at = o.emitter->GetPosition();
    for (int i = 0; i < kCount; ++i) {
      const auto& f = in.Flakes()(i);
      // The centre goes to view space first and the half size h is added there, so the square
      // faces the camera without a rotation.
      const D3DVECTOR p = TimesMatrix(f.Position, view);
      Quad q;
      q.modelView = dx::Identity();
      const float h = f.Size;
      const float c4[4][3] = {
          {p.x - h, p.y + h, p.z}, {p.x + h, p.y + h, p.z}, {p.x - h, p.y - h, p.z}, {p.x + h, p.y - h, p.z}};
      std::memcpy(q.corner, c4, sizeof c4);
      switch (static_cast<int32_t>(s.style)) {
        case Korva_SNOW:
          q.colour = 0xFFFFFFFFu;
          break;
        case Korva_SMOKE:
          q.colour = SmokeGrey(f.Position.y - at.y);
          break;
        case Korva_FONTAIN:
          q.colour = 0xFF40FFC0u;
          break;
        default:
          // Black added with ONE / ONE leaves the picture unchanged, but the pixels are still
          // processed and count in the time.
          q.colour = 0xFF000000u;
          break;  // the drift comes out black
      }
      out.push_back(q);
    }
    // Snow also runs the point step: its zeroed sparks draw the last flake's square, placed at
    // the world origin.
    if (s.style == Korva_SNOW) {
      // A copy, because world appends to out and a reference to its last element would dangle once
      // the vector grows. Snow ends up with 4000 quads.
      const Quad last = out.back();
      for (int i = 0; i < kCount; ++i) world(0, 0, 0, size, size, kOrange & 0x00FFFFFFu, last.corner);
    }
  }
  return out;
}

// Draws the copied quads with fixed-function OpenGL into its own memory. The quads stay as they
// were at construction, while the emitter moves on during the timed runs.
struct Peer {
  // OSMesa renders straight into this buffer, so it must keep its size and outlive the context.
  std::vector<uint32_t> color = std::vector<uint32_t>(static_cast<size_t>(kW) * kH);
  OSMesaContext ctx = nullptr;
  GLuint tex = 0;
  std::vector<Quad> quads;
  D3DMATRIX proj;
  int drawsPerQuad = 1;
  GLenum destBlend = GL_ONE;
  Peer(Ours& o, const Style& s) : quads(QuadsOf(o, s)) {
    // A smoke quad is drawn twice and blended with ONE / INVSRCCOLOR; the other styles draw once
    // and add.
    if (s.style == Korva_SMOKE) drawsPerQuad = 2, destBlend = GL_ONE_MINUS_SRC_COLOR;
    o.engine->D3D_DEV()->GetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, proj);
    // Device depth 0..1 to OpenGL's -1..1: z' = 2z - w.
    D3DMATRIX toGL = dx::Identity();
    toGL.m33 = 2, toGL.m43 = -1;
    // Multiplied on the right because row vectors meet the projection first and the depth change
    // second.
    proj = dx::MatrixProduct(proj, toGL);
    ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    if (!ctx || !OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, kW, kH)) {
      std::fprintf(stderr, "OSMesa context failed\n");
      std::exit(1);
    }
    // Puts row 0 at the top of the image, the order the PNG dump writes.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glViewport(0, 0, kW, kH);
    // The emitter's own 16 x 16 texture, texel for texel.
    auto t = o.emitter->pTexture();
    dx::DDSURFACEDESC2 d;
    t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
    std::vector<uint16_t> texels(static_cast<size_t>(d.lWidth) * d.lHeight);
    for (int y = 0; y < d.lHeight; ++y)
      for (int x = 0; x < d.lWidth; ++x)
        texels[static_cast<size_t>(y) * d.lWidth + x] = static_cast<uint16_t>(t->GetLockedPixel(x, y));
    t->Unlock(dx::RECT{});
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The 16-bit rows are packed tightly. The default alignment of 4 would expect two padding
    // bytes after a row of odd width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, d.lWidth, d.lHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    // One level is uploaded, and the default minifying filter wants mipmaps; without this line the
    // texture would be incomplete and the quads untextured.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  ~Peer() {
    if (ctx) OSMesaDestroyContext(ctx);
  }
  void Frame() {
    OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, kW, kH);
    glClearColor(0x10 / 255.f, 0x18 / 255.f, 0x30 / 255.f, 1);
    // glClear obeys the depth mask, and the previous frame left it off, so it must be on again for
    // the depth buffer to be cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, destBlend);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glMatrixMode(GL_PROJECTION);
    // Row-major matrices for row vectors have the same memory layout as OpenGL's column-major ones
    // for column vectors, so the 16 floats from m11 load without a transpose.
    glLoadMatrixf(&proj.m11);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    static const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    for (const Quad& q : quads) {
      glLoadMatrixf(&q.modelView.m11);
      // Alpha is fixed at 255 whatever the quad holds; neither blend mode used here reads it.
      glColor4ub((q.colour >> 16) & 0xFF, (q.colour >> 8) & 0xFF, q.colour & 0xFF, 0xFF);
      glVertexPointer(3, GL_FLOAT, 0, q.corner);
      for (int d = 0; d < drawsPerQuad; ++d) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
  }
};
#endif

template <class R>
double Fps(R& r, int frames) {
  // Works on either renderer through its Frame method. Both finish their pixels before Frame
  // returns, so the clock covers complete frames.
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) r.Frame();
  return frames / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 5, frames = 10;
  std::string dump, only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--style=", 8) == 0) only = argv[i] + 8;
    if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--dump=", 7) == 0) dump = argv[i] + 7;
  }
  char scratch[] = "/tmp/korva_bench_particlesXXXXXX";
  const std::string dir = mkdtemp(scratch) ? scratch : "/tmp";
  dx::Platform::Reset();
  rt::Env().printMessages = false;
  for (const Style& s : kStyles) {
    if (!only.empty() && only != s.name) continue;
    // Each style gets a fresh window, engine and emitter. Peer is declared after it and so is
    // destroyed first.
    Ours ours(s, Texture(s.texture, dir));
    std::vector<double> a, b;
#ifdef KORVA_HAVE_OSMESA
    Peer peer(ours, s);  // the quads of the frame ours has just drawn
#endif
    // The dump comes before timing, while the emitter is still at the frame the peer copied, so
    // the two pictures show the same particles.
    if (!dump.empty()) {
      dx::Platform::WriteSurfacePNG(*ours.engine->BAK(), dump + "/ours_" + s.name + ".png");
#ifdef KORVA_HAVE_OSMESA
      peer.Frame();
      win::WritePNGOpaque(dump + "/llvmpipe_" + s.name + ".png", kW, kH, peer.color.data(), kW);
#endif
    }
    // Alternating the two within a repetition spreads slow changes in machine load over both
    // medians.
    for (int r = 0; r < reps; ++r) {
      a.push_back(Fps(ours, frames));
#ifdef KORVA_HAVE_OSMESA
      b.push_back(Fps(peer, frames));
#endif
    }
    const double o = Median(a), p = Median(b);
    if (p > 0)
      std::printf("style=%s particles=%d size=%dx%d ours_fps=%.1f llvmpipe_fps=%.1f ratio=%.2f\n", s.name, kCount, kW,
                  kH, o, p, o / p);
    else
      std::printf("style=%s particles=%d size=%dx%d ours_fps=%.1f llvmpipe_fps=n/a ratio=n/a\n", s.name, kCount, kW, kH,
                  o);
    std::fflush(stdout);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
