// The height-map terrain through its class, next to the same triangles, states and textures
// drawn through Mesa's llvmpipe (OSMesa, OpenGL fixed function) in the same run, and the
// speed of the altitude query.
//
//   bench_terrain [--dump=DIR] [--reps=N] [--billboards=N] [--altitude-only]
//
// Prints one line per size and thread count:
//   scene=terrain size=WxH threads=N ours_fps=X llvmpipe_fps=Y ratio=X/Y
// and one line for the altitude queries:
//   altitude_queries=N per_second=X goal=1e7
// Figures are wall-clock medians of interleaved repetitions. The one-thread pair runs in a
// child process (llvmpipe with LP_NUM_THREADS=0), the all-threads pair in this one.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "korva.hpp"
#include "scenery/cKorva_landScape.hpp"

#ifdef KORVA_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#ifndef GL_BGRA
// The value from the BGRA extension, for GL headers that stop at an early OpenGL version and lack
// the name.
#define GL_BGRA 0x80E1
#endif
#endif

using namespace korva;
using dx::D3DMATRIX;
using dx::D3DVECTOR;
namespace fs = std::filesystem;

namespace {

// The closing slash matters, because file names are appended directly.
const std::string kMedia = "/usr/share/doc/libirrlicht-dev/media/";
// Set by main before the first scene is built and read by each Ours constructor; the forked child
// inherits the value.
int gBillboards = 200;

// The installed picture, unpacked into /tmp when it is gzip-compressed; "" when absent.
std::string Picture(const std::string& name) {
  const std::string plain = kMedia + name, gz = plain + ".gz";
  if (fs::exists(plain)) return plain;
  if (!fs::exists(gz)) return {};
  // The process id keeps runs at the same time from sharing an unpacked file. A failed gzip yields
  // the empty string, the same answer as for a missing picture.
  const std::string out = "/tmp/korva_bench_" + std::to_string(getpid()) + "_" + name;
  if (!fs::exists(out) && std::system(("gzip -dc '" + gz + "' > '" + out + "'").c_str()) != 0) return {};
  return out;
}

// Paths of the four pictures the scene needs. An empty path means not available, and ok() demands
// all four, since the scene is not built from a partial set.
struct Files {
  std::string map, texture, water, sprite;
  bool ok() const { return !map.empty() && !texture.empty() && !water.empty() && !sprite.empty(); }
};

// What the peer needs to draw the same frame: transforms, geometry and texture pixels.
struct Frame {
  D3DMATRIX view{}, projection{};
  std::vector<dx::D3DLVERTEX> terrain;
  std::vector<uint16_t> indices;  // as drawn: all but the last triple
  std::vector<dx::D3DLVERTEX> water;
  std::vector<dx::D3DVERTEX> quad;
  std::vector<D3DMATRIX> boards;  // world transform of each billboard
  dx::Picture terrainTex, waterTex, spriteTex;
};

// The terrain scene as a host draws it: terrain, animated water, 200 billboards.
struct Ours {
  int w, h;
  win::HWND hwnd = 0;
  rt::Ref<korva_DX7> engine;
  rt::Ref<cKorva_landScape> land;
  // waterTex is not used for drawing here: Capture reads its pixels to give the peer a water
  // texture.
  rt::Ref<dx::DirectDrawSurface7> sprite, waterTex;
  std::vector<D3DVECTOR> boards;

  // The platform's state is static, so the scene starts from a Reset and the destructor ends with
  // another. Two of these must not be alive at once: the second would reset the platform under the
  // first.
  Ours(int width, int height, int threads, const Files& f) : w(width), h(height) {
    dx::Platform::Reset();
    dx::Platform::SetRenderThreads(threads);
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, w, h);
    engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
    land = rt::New<cKorva_landScape>();
    land->INITIALIZE(engine);
    land->LoadTerrain(f.map, 2, 0.25, 1, 1, f.texture);
    land->SetWaterEnable(rt::True);
    land->Load_Watertexture(f.water);
    land->SetWaterAltitude(12);
    land->SetWaterEffect(rt::True, 0.6f, rt::True);
    land->SetWaterTextureScale(4);
    sprite = engine->CreateTexture_ALPHA(f.sprite, D3DTEXTR_TRANSPARENTBLACK, 64, 64);
    waterTex = engine->CreateTextureEX(f.water, 256, 256);
    for (int i = 0; i < gBillboards; ++i) {
      // Twenty boards to a row, x and z both running from 20 to 236: i = 19 gives x = 236, and i =
      // 199 is in row 9, so z = 236. The division i / 20 is meant to be whole-number.
      const float x = 20 + 216.0f * (i % 20) / 19, z = 20 + 216.0f * (i / 20) / 9;
      // Asks for the ground height under the board, so it has to come after LoadTerrain.
      boards.push_back(D3DVECTOR{x, land->Get_Altitude_EX(D3DVECTOR{x, 0, z}), z});
    }
    engine->CAM_angle(rt::Variant(1.5707963));
    engine->SET_camera_DirectioN(D3DVECTOR{128, 90, -30}, D3DVECTOR{128, 10, 110});
    // The same background as the peer's glClearColor; change both together. The cast is needed
    // because the value does not fit a positive int32_t.
    engine->device_CLEAR_COLOR(static_cast<int32_t>(0xFF8090A0u));
    engine->NBFrame(rt::Variant(int32_t{17}));
  }
  ~Ours() {
    engine->FreeDX(hwnd);
    dx::Platform::Reset();
  }
  // The order matters: water and billboards are blended over what is already in the frame, so the
  // terrain goes first. The sprite is bound after the water and stays bound for the billboards.
  void Draw() {
    engine->Clear_3D();
    auto dev = engine->D3D_DEV();
    dev->BeginScene();
    land->RenderAll();
    land->Water_Render();
    dev->SetTexture(0, sprite);
    for (const auto& b : boards) land->Render_BilBoard(b, 9, 12);
    dev->EndScene();
  }
  dx::Picture Picture() const { return dx::Platform::SurfacePicture(*engine->BAK()); }

  // One frame with the trace on: the billboards' world transforms as the class set them.
  Frame Capture() {
    Frame f;
    auto dev = engine->D3D_DEV();
    dev->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, f.view);
    dev->GetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, f.projection);
    // The trace covers this single frame and is switched off again before the timed ones, so that
    // recording costs them nothing.
    dx::Platform::EnableTrace(true);
    dx::Platform::ClearTrace();
    Draw();
    const auto calls = dx::Platform::TraceOf({"SetTransform", "DrawPrimitive"});
    dx::Platform::EnableTrace(false);
    // Starts at 1 because each draw is checked against the call before it. The vertex format tells
    // the billboards' unlit quads from draws in other formats, and the SetTransform just before
    // such a draw holds that board's world matrix.
    for (size_t i = 1; i < calls.size(); ++i)
      if (calls[i].name == "DrawPrimitive" && calls[i].args[1] == dx::D3DFVF_VERTEX &&
          calls[i - 1].name == "SetTransform") {
        D3DMATRIX m;
        float* p = &m.m11;
        // Argument 0 of SetTransform is the transform state, so the sixteen matrix elements are
        // arguments 1 to 16, written in memory order from m11 on.
        for (int k = 0; k < 16; ++k) p[k] = static_cast<float>(calls[i - 1].args[1 + k]);
        f.boards.push_back(m);
      }
    const auto& lv = land->GridLVertices();
    f.terrain.assign(lv.data(), lv.data() + lv.Count());
    const auto& idx = land->GridIndices();
    // With 12 indices, for example, the first 9 are copied. The peer must get the same triangles
    // as ours, or the ratio would compare different work.
    for (int32_t i = 0; i < idx.Count() - 3; ++i) f.indices.push_back(static_cast<uint16_t>(idx(i)));
    // Element 0 is left out, so f.water[0] is element 1 of the class's array. The peer draws four
    // vertices from there.
    f.water.assign(land->WaterVertices().begin() + 1, land->WaterVertices().end());
    f.quad.assign(land->BillboardVertices().begin(), land->BillboardVertices().end());
    f.terrainTex = dx::Platform::SurfacePicture(*land->TerrainTextureSurface());
    f.waterTex = dx::Platform::SurfacePicture(*waterTex);
    f.spriteTex = dx::Platform::SurfacePicture(*sprite);
    return f;
  }
};

#ifdef KORVA_HAVE_OSMESA
// Makes a GL texture from a captured picture and returns its id. Needs a current context, so Peer
// calls it after OSMesaMakeCurrent.
GLuint Upload(const dx::Picture& p) {
  GLuint id;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // The pixels are 0xAARRGGBB words, which lie in memory as B, G, R, A on a little-endian machine,
  // hence GL_BGRA with bytes.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.width, p.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, p.argb.data());
  // Just level 0 is uploaded. The default minification filter expects mipmaps and would leave the
  // texture incomplete, so it has to be replaced.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return id;
}

// The same frame through OpenGL: the device's row-vector matrices load as they are, the
// projection's depth range 0..1 is mapped to OpenGL's -1..1.
struct Peer {
  int w, h;
  Frame f;
  // OSMesa renders straight into this vector, so it must keep its size and address as long as the
  // context is in use.
  std::vector<uint32_t> color;
  OSMesaContext ctx = nullptr;
  GLuint terrainTex = 0, waterTex = 0, spriteTex = 0;

  // The initializer of color reads the members w and h, which works because they are declared
  // before it.
  Peer(int width, int height, Frame frame)
      : w(width), h(height), f(std::move(frame)), color(static_cast<size_t>(w) * h) {
    ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    if (!ctx || !OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, w, h)) {
      std::fprintf(stderr, "OSMesa context failed\n");
      std::exit(1);
    }
    // Puts the top row first in memory, the order in which the picture is later written to PNG.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glViewport(0, 0, w, h);
    terrainTex = Upload(f.terrainTex);
    waterTex = Upload(f.waterTex);
    spriteTex = Upload(f.spriteTex);
    glMatrixMode(GL_PROJECTION);
    // Stored column by column. With w = 1, a depth of 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
    const float depth[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    glLoadMatrixf(depth);  // applied after the projection: clip z' = 2z - w
    glMultMatrixf(&f.projection.m11);
    // Left as the current matrix mode, so that the loads in World change the modelview and not the
    // projection.
    glMatrixMode(GL_MODELVIEW);
  }
  ~Peer() {
    if (ctx) OSMesaDestroyContext(ctx);
  }
  // Replaces the modelview with view times world. OpenGL applies the last multiplied matrix first,
  // so a vertex passes through the world transform and then the view.
  void World(const D3DMATRIX& world) {
    glLoadMatrixf(&f.view.m11);
    glMultMatrixf(&world.m11);
  }
  void Draw() {
    glClearColor(0x80 / 255.f, 0x90 / 255.f, 0xA0 / 255.f, 1);
    glClearDepth(1.0);
    // glClear skips the depth buffer while depth writes are off, so the mask has to be on before
    // it.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Clockwise triangles face the viewer, as under Direct3D's default culling; OpenGL's own
    // default is the opposite.
    glFrontFace(GL_CW);
    glEnable(GL_TEXTURE_2D);
    D3DMATRIX id{};
    id.m11 = id.m22 = id.m33 = id.m44 = 1;

    // Terrain: lit vertices, no lighting, one indexed list.
    World(id);
    // Lighting is still on from the billboards of the previous frame; unless it is turned off, the
    // vertex colours would be ignored.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, terrainTex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(dx::D3DLVERTEX), &f.terrain[0].x);
    // GL_BGRA stands in place of the component count and reads the packed colour word in its byte
    // order; it is valid with unsigned bytes.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(dx::D3DLVERTEX), &f.terrain[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(dx::D3DLVERTEX), &f.terrain[0].tu);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(f.indices.size()), GL_UNSIGNED_SHORT, f.indices.data());

    // Water: added with its alpha.
    glEnable(GL_BLEND);
    // The destination factor of one adds the water to the picture and can only brighten it: alpha
    // 0.5 adds half the water's colour.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, waterTex);
    glVertexPointer(3, GL_FLOAT, sizeof(dx::D3DLVERTEX), &f.water[0].x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(dx::D3DLVERTEX), &f.water[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(dx::D3DLVERTEX), &f.water[0].tu);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Billboards: unlit vertices under white ambient light, alpha test and blend.
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LIGHTING);
    const float white[4] = {1, 1, 1, 1};
    // White ambient light on a white material gives full white, so the texture shows unchanged. No
    // light source is enabled, so the normals do not affect the colour.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    // Drops almost transparent pixels before they reach the depth buffer: alpha 7 is rejected,
    // alpha 8 passes.
    glAlphaFunc(GL_GEQUAL, 8 / 255.0f);
    glBindTexture(GL_TEXTURE_2D, spriteTex);
    glVertexPointer(3, GL_FLOAT, sizeof(dx::D3DVERTEX), &f.quad[0].x);
    glNormalPointer(GL_FLOAT, sizeof(dx::D3DVERTEX), &f.quad[0].nx);
    glTexCoordPointer(2, GL_FLOAT, sizeof(dx::D3DVERTEX), &f.quad[0].tu);
    // One matrix load and one draw per board, matching the transform and draw pairs that Capture
    // found.
    for (const auto& m : f.boards) {
      World(m);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    // Waits until the frame is really rendered. Without it the timer could stop while llvmpipe
    // still has work queued.
    glFinish();
  }
};
#endif

// Frames per second of anything with a Draw method. The first frame is drawn untimed, so one-time
// setup does not count. It then runs for the given time but for three frames at least: at 0.4 s,
// frames of 50 ms give about 8 frames, while frames of 300 ms give 3 in 0.9 s.
template <class R>
double Fps(R& r, double seconds) {
  r.Draw();
  const auto t0 = std::chrono::steady_clock::now();
  int frames = 0;
  double el = 0;
  do {
    r.Draw();
    ++frames;
    el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } while (el < seconds || frames < 3);
  return frames / el;
}

// Takes a copy, so the caller's order survives the sort. An even count yields the upper of the two
// middle values: 10, 20, 30, 40 gives 30. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void WritePng(const std::string& path, const uint32_t* px, int w, int h) { win::WritePNGOpaque(path, w, h, px, w); }

const std::pair<int, int> kSizes[] = {{640, 480}, {1024, 768}};

// The key that joins the child's figures with those measured in main, such as "640x480 1".
std::string Key(int w, int h, int threads) {
  return std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(threads);
}

#ifdef KORVA_HAVE_OSMESA
// llvmpipe fixes its thread count when its screen is created: one-thread figures of both
// sides come from a child, interleaved there, that runs before any thread or context exists
// here. Returns {ours, llvmpipe} per size.
std::map<std::string, std::pair<double, double>> SingleThreaded(const Files& files, int reps) {
  std::map<std::string, std::pair<double, double>> out;
  int fds[2];
  // An empty result is not fatal: main then measures our one-thread figures itself and prints n/a
  // for the peer.
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Has to be set before the first Peer creates its context. It changes the child's environment
    // alone, so the parent's llvmpipe keeps its threads.
    setenv("LP_NUM_THREADS", "0", 1);
    for (auto [w, h] : kSizes) {
      Ours o(w, h, 1, files);
      Peer p(w, h, o.Capture());
      std::vector<double> a, b;
      for (int r = 0; r < reps; ++r) {
        a.push_back(Fps(o, 0.4));
        b.push_back(Fps(p, 0.4));
      }
      char line[96];
      const int n = std::snprintf(line, sizeof line, "%d %d %.3f %.3f\n", w, h, Median(a), Median(b));
      if (write(fds[1], line, static_cast<size_t>(n)) != n) _exit(1);
    }
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent.
    _exit(0);
  }
  // The parent must drop its own write end, or the read loop would never see the end of the pipe.
  close(fds[1]);
  std::string all;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  // Comes after reading to the end: waiting first could hang if the child blocked on a full pipe.
  waitpid(pid, nullptr, 0);
  int w, h, used = 0;
  double ours, peer;
  // %n stores how many characters the line took, and p moves on by that much. Parsing ends at the
  // first incomplete line, so sizes finished before a child failed still count.
  for (const char* p = all.c_str(); std::sscanf(p, "%d %d %lf %lf\n%n", &w, &h, &ours, &peer, &used) == 4; p += used)
    out[Key(w, h, 1)] = {ours, peer};
  return out;
}
#endif

// One million altitude queries over the terrain, on this thread.
void AltitudeQueries(const Files& files, int reps) {
  // A small window is enough, since no frame is drawn; the scene is built for its loaded terrain.
  Ours o(64, 48, 1, files);
  constexpr int kQueries = 1000000;
  std::vector<D3DVECTOR> points(kQueries);
  // A fixed seed gives the same points on each run, which keeps rates and checksums comparable.
  uint32_t s = 12345;
  for (auto& p : points) {
    s = s * 1664525u + 1013904223u;
    // Uses the upper 24 bits, because the low bits of such a generator repeat quickly. Divided by
    // 2^24 they give a fraction below 1, so x runs from 2 to about 254.
    const float x = 2 + 252.0f * (s >> 8) / 16777216.0f;
    s = s * 1664525u + 1013904223u;
    const float z = 2 + 252.0f * (s >> 8) / 16777216.0f;
    p = D3DVECTOR{x, 0, z};
  }
  std::vector<double> rates;
  double sum = 0;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    // The sum is printed as a checksum, so the compiler cannot drop the queries as unused. It adds
    // up over the repetitions and therefore grows with --reps.
    for (const auto& p : points) sum += o.land->Get_Altitude_EX(p);
    const double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rates.push_back(kQueries / el);
  }
  std::printf("altitude_queries=%d per_second=%.3g goal=1e7 checksum=%.6g\n", kQueries, Median(rates), sum);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dump;
  int reps = 5;
  bool altitudeOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--altitude-only") == 0) altitudeOnly = true;
    // atoi turns text that is no number into 0, which means no billboards here but one repetition
    // for --reps.
    if (std::strncmp(argv[i], "--billboards=", 13) == 0) gBillboards = std::max(0, std::atoi(argv[i] + 13));
    if (std::strncmp(argv[i], "--dump=", 7) == 0) dump = argv[i] + 7;
    if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
  }
  const Files files{Picture("terrain-heightmap.bmp"), Picture("terrain-texture.jpg"), Picture("water.jpg"),
                    Picture("particlewhite.bmp")};
  if (!files.ok()) {
    std::printf("scene=terrain skipped: libirrlicht-doc media not installed\n");
    // Missing pictures count as a skip, not as a failure, hence exit code 0.
    return 0;
  }
  if (altitudeOnly) {
    AltitudeQueries(files, reps);
    return 0;
  }
  // hardware_concurrency may return 0 when the count is unknown.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::map<std::string, double> ours, peer;
#ifdef KORVA_HAVE_OSMESA
  for (const auto& [key, figures] : SingleThreaded(files, reps)) {
    ours[key] = figures.first;
    peer[key] = figures.second;
  }
#endif
  for (auto [w, h] : kSizes)
    for (int threads : {1, all}) {
      // On a single-core machine both thread counts are 1 and share a key, so the second pass is
      // skipped here as well.
      if (ours.count(Key(w, h, threads))) continue;  // measured in the child
      Ours o(w, h, threads, files);
#ifdef KORVA_HAVE_OSMESA
      std::unique_ptr<Peer> p;
      // The thread count of llvmpipe cannot be changed to one in this process, so the peer runs
      // just in the all-threads pass.
      if (threads == all) p = std::make_unique<Peer>(w, h, o.Capture());
#endif
      std::vector<double> a, b;
      for (int r = 0; r < reps; ++r) {
        // The sides take turns, so that a slow spell of the machine falls on both and not on one.
        a.push_back(Fps(o, 0.4));
#ifdef KORVA_HAVE_OSMESA
        if (p) b.push_back(Fps(*p, 0.4));
#endif
      }
      ours[Key(w, h, threads)] = Median(a);
      if (!b.empty()) peer[Key(w, h, threads)] = Median(b);
      if (!dump.empty() && w == 640 && threads == all) {
        // Draws once more so that the saved picture is a complete frame of this scene.
        o.Draw();
        const dx::Picture pic = o.Picture();
        WritePng(dump + "/ours_terrain.png", pic.argb.data(), pic.width, pic.height);
#ifdef KORVA_HAVE_OSMESA
        if (p) {
          p->Draw();
          WritePng(dump + "/llvmpipe_terrain.png", p->color.data(), w, h);
        }
#endif
      }
    }
  for (auto [w, h] : kSizes)
    for (int threads : {1, all}) {
      const double o = ours[Key(w, h, threads)];
      // Uses find because operator[] would insert a 0 for a missing peer and the ratio would
      // divide by it.
      const auto p = peer.find(Key(w, h, threads));
      if (p != peer.end())
        std::printf("scene=terrain size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=%.1f ratio=%.2f\n", w, h, threads,
                    o, p->second, o / p->second);
      else
        std::printf("scene=terrain size=%dx%d threads=%d ours_fps=%.1f llvmpipe_fps=n/a ratio=n/a\n", w, h, threads, o);
    }
  AltitudeQueries(files, reps);
  return 0;
}
