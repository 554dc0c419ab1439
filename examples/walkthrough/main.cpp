// The walk-through host: opens the engine on a virtual window, builds a small world (random
// terrain, a room of construction pieces, textured cubes of the engine's table, a lit sphere),
// sets lights, materials and fog, and walks the camera along a scripted path by injecting key
// presses and mouse motion, frame after frame. Chosen frames are written as PNG files. Two
// sounds placed in the world and a MIDI song play under the walk; the camera carries the
// listener, and the sound track is written as a WAV file beside the pictures.
//
//   korva_walkthrough [--out DIR] [--frames N] [--size WxH] [--fullscreen] [--dialog] [--threads N]
//                     [--window]
//
// The virtual clock advances a fixed step per frame, so a run is the same every time. With
// --window the walk is a person's: a real window, the real keyboard, mouse and clock (arrow
// keys walk and turn, the right mouse button held looks up and down, space jumps, Esc or
// closing the window leaves).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "../common/HostSupport.hpp"
#include "korva.hpp"
#include "platform/dx/BitmapFont.hpp"
#include "platform/win/forms/Forms.hpp"

using namespace korva;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kFrameStepMs = 33;     // virtual time per frame
constexpr uint32_t kSky = 0xFF6EA0DC;    // clear and fog colour
constexpr double kMouseRadians = 0.005;  // pitch per mouse count

struct Options {
  std::string out = "out/walkthrough";
  int frames = 240;
  int width = 640;
  int height = 480;
  bool fullscreen = false;
  bool dialog = false;
  bool window = false;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "walkthrough: %s\n"
               "usage: korva_walkthrough [--out DIR] [--frames N] [--size WxH] [--fullscreen] [--dialog]"
               " [--threads N] [--window]\n",
               why);
  std::exit(2);
}

// A whole number option within [lo, hi]; anything else ends the run with the usage text.
int ParseInt(const std::string& text, const char* option, int lo, int hi) {
  if (auto v = examples::WholeNumber(text, lo, hi)) return *v;
  Usage((std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi))
            .c_str());
}

int PathLength();  // segments of the scripted walk, one frame each at the least

Options ParseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--out") {
      o.out = next();
    } else if (a == "--frames") {
      o.frames = ParseInt(next(), "--frames", PathLength(), 1000000);
    } else if (a == "--size") {
      std::string v = next();
      size_t x = v.find('x');
      if (x == std::string::npos) Usage("--size takes WxH, e.g. 640x480");
      o.width = ParseInt(v.substr(0, x), "--size width", 64, 4096);
      o.height = ParseInt(v.substr(x + 1), "--size height", 64, 4096);
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--dialog") {
      o.dialog = true;
    } else if (a == "--threads") {
      o.threads = ParseInt(next(), "--threads", 0, 256);
    } else if (a == "-h" || a == "--help") {
      Usage("help");
    } else if (!a.empty() && a[0] != '-') {
      o.out = a;
    } else {
      Usage(("unknown option " + a).c_str());
    }
  }
  return o;
}

dx::D3DVECTOR Vec(float x, float y, float z) {
  dx::D3DVECTOR v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

// ---------------------------------------------------------------------------------------
// Pictures for the textures: installed by scripts/setup from Debian's documentation packages.
// ---------------------------------------------------------------------------------------

const char* kIrr = "/usr/share/doc/libirrlicht-dev/media/";
const char* kAllegro = "/usr/share/doc/allegro5-doc/examples/data/";

std::string TkImage(const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/tcltk", ec)) {
    fs::path p = e.path() / "images" / name;
    if (e.path().filename().string().rfind("tk", 0) == 0 && fs::exists(p, ec)) return p.string();
  }
  return {};
}

using examples::Gunzip;

// A checker texture in two colours, for a picture that is not installed.
rt::Ref<dx::DirectDrawSurface7> GeneratedTexture(korva_DX7& engine, int32_t w, int32_t h, uint32_t a, uint32_t b) {
  auto tex = engine.CreateTexture("", w, h);
  if (!tex) return tex;
  dx::DDSURFACEDESC2 desc;
  tex->Lock(win::RECT{}, desc, dx::DDLOCK_WAIT);
  for (int32_t y = 0; y < desc.lHeight; ++y)
    for (int32_t x = 0; x < desc.lWidth; ++x) {
      uint32_t c = (((x / 8) + (y / 8)) & 1) ? a : b;
      tex->SetLockedPixel(x, y, static_cast<int32_t>(win::FromARGB(tex->Format(), c)));
    }
  tex->Unlock();
  return tex;
}

// The first installed picture of `candidates` through the engine's texture road; a generated
// texture with a printed note when none is there or none loads.
rt::Ref<dx::DirectDrawSurface7> LoadTexture(korva_DX7& engine, const char* role,
                                            const std::vector<std::string>& candidates, int32_t w, int32_t h,
                                            uint32_t fallbackA, uint32_t fallbackB) {
  for (const auto& path : candidates) {
    if (path.empty() || !fs::exists(path)) continue;
    try {
      auto tex = engine.CreateTextureEX(path, w, h);
      if (tex) {
        std::printf("  texture %-8s %s (%dx%d)\n", role, path.c_str(), w, h);
        return tex;
      }
    } catch (const rt::Error& e) {
      std::printf("  note: %s could not be read (%s)\n", path.c_str(), e.what());
    }
  }
  std::printf("  note: no picture for the %s texture is installed (run scripts/setup); using a generated one\n", role);
  return GeneratedTexture(engine, w, h, fallbackA, fallbackB);
}

// ---------------------------------------------------------------------------------------
// The engine's log as painted on the presented picture, read back with the surfaces' font.
// ---------------------------------------------------------------------------------------

std::string ReadTextLine(const dx::Picture& pic, int32_t x0, int32_t y0) {
  using namespace dx::font;
  auto on = [&](int32_t x, int32_t y) {
    uint32_t c = pic.At(x, y);
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 128;
  };
  std::string line;
  for (int32_t cx = x0; cx + kCellWidth <= pic.width; cx += kCellWidth) {
    uint8_t rows[kGlyphRows];
    for (int r = 0; r < kGlyphRows; ++r) {
      uint8_t bits = 0;
      for (int col = 1; col <= 5; ++col)
        if (on(cx + col, y0 + 1 + r)) bits |= static_cast<uint8_t>(0x10 >> (col - 1));
      rows[r] = bits;
    }
    uint32_t found = 0;
    for (uint32_t cp = 0x20; cp <= 0xFF && !found; ++cp) {
      const uint8_t* g = Glyph(cp);
      if (g && std::memcmp(g, rows, kGlyphRows) == 0) found = cp;
    }
    if (!found) found = '?';
    if (found < 0x80) {
      line += static_cast<char>(found);
    } else {
      line += static_cast<char>(0xC0 | (found >> 6));
      line += static_cast<char>(0x80 | (found & 0x3F));
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Lines are 15 pixels apart from y = 25; the first at x = 10, later ones at x = 0 in full
// screen (the log's column rule with no window size).
std::vector<std::string> ReadLog(const dx::Picture& pic, bool fullscreen) {
  std::vector<std::string> lines;
  for (int i = 1; 15 * i + 10 + dx::font::kCellHeight <= pic.height && 15 * i - 15 <= pic.height; ++i) {
    int32_t x = (fullscreen && i > 1) ? 0 : 10;
    std::string s = ReadTextLine(pic, x, 15 * i + 10);
    if (s.empty()) break;
    lines.push_back(s);
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// The scripted walk: segments of keys held, with the distances and angles each covers.
// ---------------------------------------------------------------------------------------

struct Segment {
  const char* name;
  int weight;                 // share of the run's frames
  std::vector<int32_t> keys;  // DirectInput keys held during the segment
  float walk = 0;             // units walked forward (Up) or back (Down) over the segment
  float turnDeg = 0;          // degrees turned (Left / Right) over the segment
  float mousePitch = 0;       // radians of mouse look over the segment (right button held; up > 0)
  bool jump = false;          // Space pressed at the segment's start; the picture is the apex
  int frames = 0;             // filled by Allocate
};

std::vector<Segment> Path() {
  return {
      {"overview", 1, {}},
      {"approach", 5, {Korva_KEY_UP}, 330},
      {"room", 4, {Korva_KEY_UP}, 150},
      {"exit", 5, {Korva_KEY_UP}, 280},
      {"turn_right", 3, {Korva_KEY_RIGHT}, 0, 75},
      {"cubes", 3, {Korva_KEY_UP}, 60},
      {"turn_back", 3, {Korva_KEY_LEFT}, 0, 75},
      {"look_up", 3, {}, 0, 0, 0.9f},
      {"look_back", 3, {Korva_KEY_LEFT}, 0, 180, -1.3f},
      {"jump", 4, {}, 0, 0, 0, true},
  };
}

int PathLength() { return static_cast<int>(Path().size()); }

// Shares the frames out by weight (largest remainder), at least one per segment.
void Allocate(std::vector<Segment>& path, int frames) {
  int total = 0;
  for (auto& s : path) total += s.weight;
  int given = 0;
  std::vector<std::pair<double, size_t>> rest;
  for (size_t i = 0; i < path.size(); ++i) {
    double exact = static_cast<double>(frames - static_cast<int>(path.size())) * path[i].weight / total;
    path[i].frames = 1 + static_cast<int>(exact);
    given += path[i].frames;
    rest.push_back({exact - std::floor(exact), i});
  }
  std::sort(rest.begin(), rest.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (size_t k = 0; given < frames; ++k, ++given) path[rest[k % rest.size()].second].frames++;
}

// ---------------------------------------------------------------------------------------
// The world.
// ---------------------------------------------------------------------------------------

struct World {
  rt::Array<dx::D3DLVERTEX> terrain;
  rt::Array<int16_t> terrainIdx;
  rt::Array<dx::D3DVERTEX> walls;  // east and west walls (with their own floor and ceiling)
  rt::Array<dx::D3DVERTEX> floorRoof;
  dx::D3DRMBOX wallBox, floorBox;
  rt::Array<dx::D3DVERTEX> sphere;
  rt::Array<int16_t> sphereIdx;
  std::vector<int16_t> cubes;
  rt::Ref<dx::DirectDrawSurface7> texTerrain, texWall, texFloor, texRoof, texSphere;
  dx::D3DMATERIAL7 litMaterial;
};

void BuildWorld(korva_DX7& e, World& w, const std::string& tmp) {
  std::printf("textures:\n");
  std::string irr = kIrr, al = kAllegro;
  w.texTerrain =
      LoadTexture(e, "terrain", {irr + "terrain-texture.jpg", al + "obp.jpg"}, 512, 512, 0xFF6B8E3A, 0xFF54702C);
  w.texWall = LoadTexture(e, "wall", {irr + "wall.jpg", irr + "rockwall.jpg"}, 128, 128, 0xFFC8B890, 0xFF8C7C5A);
  w.texFloor = LoadTexture(e, "floor", {irr + "stones.jpg"}, 128, 128, 0xFF909090, 0xFF606060);
  w.texRoof = LoadTexture(e, "ceiling", {Gunzip(irr + "wall.bmp.gz", tmp), irr + "irrlichtlogo.BMP"}, 128, 128,
                          0xFF707880, 0xFF505860);
  w.texSphere = LoadTexture(e, "sphere", {irr + "earth.jpg"}, 256, 128, 0xFF2050C0, 0xFF30A040);

  // Random terrain: a 40 x 40 grid, 30 units apart, heights 0 to 23.4.
  e.Load_Random_Terrain(Vec(-600, 0, -200), Vec(600, 0, 1100), w.terrain, w.terrainIdx, rt::Variant(30.0),
                        rt::Variant(30.0), rt::Variant(0.6), 1.0f, 1.0f);

  // The room: a corridor open to the south and the north. The wall piece reaches a unit past
  // the floor-and-ceiling piece, whose textured floor and ceiling then cover its own.
  e.Create_CONSTUCTION(w.walls, Vec(-60, 23, 300), Vec(120, 74, 300), w.wallBox, MUR_EST_OUEST,
                       rt::Variant(static_cast<int16_t>(3)), rt::Variant(static_cast<int16_t>(1)));
  e.Create_CONSTUCTION(w.floorRoof, Vec(-60, 24, 300), Vec(120, 72, 300), w.floorBox, MUR_PLAFOND_SOL,
                       rt::Variant(static_cast<int16_t>(4)), rt::Variant(static_cast<int16_t>(2)));

  // Textured cubes of the engine's table, one per picture reader (PCX, TGA, GIF).
  struct CubeDef {
    dx::D3DVECTOR origin, size;
    std::vector<std::string> files;
  };
  std::vector<CubeDef> defs = {
      {Vec(150, 24, 570), Vec(40, 40, 40), {al + "mysha.pcx"}},
      {Vec(150, 24, 640), Vec(40, 60, 40), {Gunzip(irr + "Particle.tga.gz", tmp), al + "texture.tga"}},
      {Vec(150, 24, 710), Vec(40, 40, 40), {TkImage("logo100.gif"), TkImage("logo64.gif")}},
  };
  for (const auto& d : defs) {
    // The table keeps the file name of its texture: try each picture on its own first, so
    // that a file the readers refuse does not leave a half-made entry behind.
    std::string file;
    for (const auto& f : d.files) {
      if (f.empty() || !fs::exists(f)) continue;
      try {
        if (e.CreateTextureEX(f, 64, 64)) {
          file = f;
          break;
        }
      } catch (const rt::Error& err) {
        std::printf("  note: %s could not be read (%s)\n", f.c_str(), err.what());
      }
    }
    if (file.empty())
      std::printf("  note: no readable picture for a cube is installed; it is drawn untextured\n");
    else
      std::printf("  texture %-8s %s (64x64)\n", "cube", file.c_str());
    w.cubes.push_back(e.ADD_cubeEXTERN_face(d.origin, d.size, 255, 255, 255, file));
  }

  // The sphere: 16 rings, radius 60.
  e.CreateSphere(w.sphere, 0, w.sphereIdx, 0, 60.0f, 16);

  // Lights: a warm sun from the south-west and a cool fill from the east.
  e.ADD_light(dx::D3DLIGHT_DIRECTIONAL, Vec(0, 0, 0), e.D3Dcolor(0.15, 0.15, 0.15, 1.0),
              e.D3Dcolor(1.0, 0.92, 0.8, 1.0), 0, Vec(0.6f, -0.7f, 0.4f));
  e.ADD_light(dx::D3DLIGHT_DIRECTIONAL, Vec(0, 0, 0), e.D3Dcolor(0.0, 0.0, 0.0, 1.0), e.D3Dcolor(0.2, 0.25, 0.4, 1.0),
              0, Vec(-1.0f, -0.2f, -0.3f));
  w.litMaterial = e.Create_Material2(e.D3Dcolor(1.0, 1.0, 1.0, 1.0), e.D3Dcolor(0.35, 0.35, 0.35, 1.0));

  // Linear fog into the sky's colour.
  e.SetFog_EX(rt::Variant(350.0), rt::Variant(1300.0), 0.001, static_cast<int32_t>(kSky));
}

void DrawWorld(korva_DX7& e, World& w, int frame) {
  auto dev = e.D3D_DEV();

  // Terrain: pre-lit white vertices, so lighting is off for it.
  e.Set_Light(rt::False);
  e.CLearMATRIX();
  dev->SetTexture(0, w.texTerrain);
  dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_LVERTEX, w.terrain, w.terrain.Count(), w.terrainIdx,
                            w.terrainIdx.Count() - 1, 0);
  e.Set_Light(rt::True);

  // The room: walls show the texture bound to stage 0; floor and ceiling bind their own.
  dev->SetTexture(0, w.texWall);
  e.Render_CONSTRUCTION(w.walls, MUR_EST_OUEST);
  e.Render_CONSTRUCTION(w.floorRoof, MUR_PLAFOND_SOL, w.texFloor, w.texRoof);

  // Lit objects: a material that lets the lights shade them, and a dim ambient.
  dev->SetMaterial(w.litMaterial);
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, static_cast<int32_t>(0xFF404040));
  for (int16_t i : w.cubes) e.Render_EXTERNcube(rt::Variant(i), rt::True);

  dev->SetTexture(0, w.texSphere);
  e.OBJECT_Scale_Rotate_MOV(1.0, 1.0, 1.0, 0.0, rt::Variant(-2.0 * frame), 0.0, 0.0, 170.0, 860.0);
  dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, w.sphere, w.sphere.Count(), w.sphereIdx,
                            w.sphereIdx.Count() - 1, 0);
  e.CLearMATRIX();
  e.USE_defaultMaterial();
}

// ---------------------------------------------------------------------------------------
// The host's input handling, as a game would do it each frame.
// ---------------------------------------------------------------------------------------

struct Controls {
  float walkStep = 0;   // units per frame
  float turnStep = 0;   // radians per frame
  bool spaceWasDown = false;
  bool quit = false;
};

void HandleInput(korva_DX7& e, Controls& c, const World& w) {
  // Turns and pitch moves are scaled by the frame time; steps are not.
  double ms = std::max(1.0f, e.ElapseFrame());
  if (e.GetKEY(Korva_KEY_UP)) e.Camera_Move_Foward(rt::Variant(c.walkStep));
  if (e.GetKEY(Korva_KEY_DOWN)) e.Camera_Move_Backward(rt::Variant(c.walkStep));
  if (e.GetKEY(Korva_KEY_LEFT)) e.Camera_Move_Left(rt::Variant(c.turnStep / ms));
  if (e.GetKEY(Korva_KEY_RIGHT)) e.Camera_Move_Right(rt::Variant(c.turnStep / ms));
  bool space = e.GetKEY(Korva_KEY_SPACE) != rt::False;
  if (space && !c.spaceWasDown) e.CAM_jump();
  c.spaceWasDown = space;
  // Mouse look while the right button is held: one read of the mouse takes its whole state,
  // so the motion is read first and the buttons after it.
  int32_t dy = e.Mouse_Y().ToLong();
  if (e.Mousse_PressedButton(Right_Button) && dy != 0) {
    if (dy < 0)
      e.Camera_Move_UP(rt::Variant(-dy * kMouseRadians / ms));
    else
      e.Camera_Move_DOWN(rt::Variant(dy * kMouseRadians / ms));
  }
  if (e.GetKEY(Korva_KEY_ESCAPE)) c.quit = true;

  // Keep out of the corridor's walls.
  if (e.Colision_BOX(e.GET_CameraEYE(), w.wallBox, MUR_EST_OUEST)) e.REcallCAM();
}

bool WriteFrame(const Options& o, win::HWND hwnd, const std::string& path) {
  return o.fullscreen ? dx::Platform::WriteScreenPNG(path) : dx::Platform::WriteWindowPNG(hwnd, path);
}

dx::Picture Presented(const Options& o, win::HWND hwnd) {
  return o.fullscreen ? dx::Platform::ScreenPicture() : dx::Platform::WindowPicture(hwnd);
}

bool OpenDisplay(korva_DX7& e, const Options& o, win::HWND hwnd) {
  if (o.dialog) {
    // The headless dialog presenter plays what a user would click.
    auto presenter = std::make_shared<win::forms::HeadlessPresenter>();
    if (o.fullscreen) {
      auto modes = dx::Platform::DisplayModes();
      int index = -1;
      for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == o.width && modes[i].height == o.height && modes[i].bpp == 16) index = static_cast<int>(i);
      if (index >= 0) presenter->script.push_back(win::forms::SelectItem("Combo3", index));
    } else {
      presenter->script.push_back(win::forms::ClickCheck("Check1"));
    }
    presenter->script.push_back(win::forms::PressButton("Command1"));
    win::forms::SetPresenter(presenter);
    e.INIT_ShowDialog(hwnd);
    return e.wType() != NOt_init && e.D3D_DEV();
  }
  rt::Boolean ok =
      o.fullscreen ? e.Initialize_fullscreen(hwnd, static_cast<int16_t>(o.width), static_cast<int16_t>(o.height), 16)
                   : e.Initialize_Windowed(hwnd);
  return ok != rt::False && e.D3D_DEV();
}

// The walk driven by a person in a real window, at the real frame rate.
int RunLive(korva_DX7& e, win::HWND hwnd, World& world) {
  using Clock = std::chrono::steady_clock;
  Controls controls;
  int frames = 0, reported = 0;
  auto last = Clock::now();
  std::printf("live: arrow keys walk and turn, right mouse button + mouse looks, space jumps, Esc leaves\n");
  while (!controls.quit && !dx::Platform::QuitRequested()) {
    const double ms = std::clamp(static_cast<double>(e.ElapseFrame()), 1.0, 100.0);
    controls.walkStep = static_cast<float>(120.0 * ms / 1000.0);                // units per second
    controls.turnStep = static_cast<float>(std::numbers::pi / 2 * ms / 1000.0);  // a quarter turn per second
    HandleInput(e, controls, world);
    e.Clear_3D();
    e.D3D_DEV()->BeginScene();
    DrawWorld(e, world, frames);
    e.D3D_DEV()->EndScene();
    e.FLIPP(hwnd);
    ++frames;
    const double seconds = std::chrono::duration<double>(Clock::now() - last).count();
    if (seconds >= 3.0) {
      std::printf("frames per second: %.1f\n", (frames - reported) / seconds);
      std::fflush(stdout);
      reported = frames;
      last = Clock::now();
    }
  }
  e.FreeDX(hwnd);
  std::printf("frames: %d\n", frames);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Sound: two placed sounds and a song, heard from the camera.
// ---------------------------------------------------------------------------------------

std::string FirstSong() {
  for (const char* dir : {"/usr/share/games/openttd/baseset/openmsx", "/usr/share/planetblupi/music"}) {
    std::vector<std::string> songs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".mid") songs.push_back(e.path().string());
    std::sort(songs.begin(), songs.end());
    if (!songs.empty()) return songs.front();
  }
  return {};
}

// A looping sound at `at` (engine units); a generated tone when the file is not installed.
void PlaceSound(cKorva_Sound& snd, const char* role, std::string file, dx::D3DVECTOR at, double toneHz,
                const std::string& tmp) {
  if (file.empty() || !fs::exists(file)) {
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * toneHz * i / 22050.0)) *
                static_cast<float>(1.0 - double(i) / tone.size());
    file = (fs::path(tmp) / (std::string(role) + ".wav")).string();
    dx::WriteWav16(file, tone.data(), tone.size(), 1, 22050);
    std::printf("  note: no sound for the %s is installed (run scripts/setup); using a generated one\n", role);
  }
  const int16_t slot = snd.Load_Wav(file, rt::True, at.x, at.y, at.z);
  if (slot > 0) {
    snd.Play_BUF(slot, rt::True);
    std::printf("  sound   %-8s %s at (%.0f, %.0f, %.0f)\n", role, file.c_str(), at.x, at.y, at.z);
  }
}

rt::Ref<cKorva_Sound> StartSound(korva_DX7& e, win::HWND hwnd, const std::string& tmp) {
  auto snd = rt::New<cKorva_Sound>();
  if (snd->INIT_SoundENGINE(static_cast<int32_t>(hwnd)) == rt::False) return snd;
  e.DS_Listener(snd->DS_Listener());  // every frame moves it with the camera
  PlaceSound(*snd, "room", Gunzip(std::string(kIrr) + "ball.wav.gz", tmp), Vec(0, 40, 300), 330, tmp);
  PlaceSound(*snd, "cubes", std::string(kAllegro) + "welcome.wav", Vec(150, 40, 640), 550, tmp);
  const std::string song = FirstSong();
  if (!song.empty() && snd->DMusic_OpenMidi(song) == rt::True) {
    snd->Dmusic_volume(60);
    snd->DMusic_PlayMidi(rt::True);
    std::printf("  music   %s (%.2f s)\n", song.c_str(), snd->Dmusic_LengthInSeconds());
  } else {
    std::printf("  note: no MIDI song is installed (run scripts/setup); no music\n");
  }
  return snd;
}

int Run(const Options& o) {
  using Platform = dx::Platform;
  Platform::Reset();
  if (o.window && !Platform::UseBackend("sdl")) {
    std::fprintf(stderr, "walkthrough: no window can be opened on this machine (is DISPLAY set?)\n");
    return 1;
  }
  if (o.fullscreen) {
    // Offer the requested size among the display modes.
    auto modes = Platform::DisplayModes();
    bool have = false;
    for (const auto& m : modes) have |= m.width == o.width && m.height == o.height && m.bpp == 16;
    if (!have) {
      modes.push_back({o.width, o.height, 16});
      Platform::SetDisplayModes(modes);
    }
  }
  win::HWND hwnd = Platform::CreateWindow(0, 0, o.width, o.height, "Korva walk-through");

  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) {
    std::fprintf(stderr, "walkthrough: cannot create %s: %s\n", o.out.c_str(), ec.message().c_str());
    return 1;
  }
  // Removed on every way out, errors included.
  const korva::examples::TempFolder tmpFolder("korva-walk");
  if (tmpFolder.dir.empty()) {
    std::fprintf(stderr, "walkthrough: cannot create a temporary folder in %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  const std::string& tmp = tmpFolder.dir;

  auto engine = rt::New<korva_DX7>();
  korva_DX7& e = *engine;
  if (!OpenDisplay(e, o, hwnd)) {
    std::fprintf(stderr, "walkthrough: the engine opened no 3D device\n");
    return 1;
  }
  const bool full = e.wType() == FullScreeen;
  std::printf("display: %s %dx%d, device %s, %d worker thread(s)\n", full ? "full screen" : "windowed", e.lWidth(),
              e.lheight(), e.D3D_DEV()->GetDeviceGuid().c_str(), o.threads);

  // The set-up's log, as the last set-up step presented it.
  std::printf("engine log:\n");
  for (const auto& line : ReadLog(Presented(o, hwnd), full)) std::printf("  %s\n", line.c_str());
  const std::string logPng = (fs::path(o.out) / "00_setup_log.png").string();
  if (!WriteFrame(o, hwnd, logPng)) {
    std::fprintf(stderr, "walkthrough: cannot write %s\n", logPng.c_str());
    return 1;
  }

  // More than one thread: the device queues each frame's draws and draws them together at EndScene.
  Platform::SetRenderThreads(o.threads);
  e.device_CLEAR_COLOR(static_cast<int32_t>(kSky));

  World world;
  BuildWorld(e, world, tmp);
  auto sound = StartSound(e, hwnd, tmp);

  // Start south of the terrain's middle, looking north (+z).
  e.SET_cameraEYE(Vec(0, 60, -120));
  e.SET_camera_DEGRE(rt::Variant(90.0));

  if (o.window) return RunLive(e, hwnd, world);

  auto path = Path();  // o.frames covers every segment: ParseArgs checked it
  Allocate(path, o.frames);

  Controls controls;
  int frame = 0;
  int written = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (size_t s = 0; s < path.size() && !controls.quit; ++s) {
    const Segment& seg = path[s];
    Platform::ReleaseAllKeys();
    for (int32_t k : seg.keys) Platform::PressKey(k);
    controls.walkStep = seg.walk / seg.frames;
    controls.turnStep = static_cast<float>(seg.turnDeg * std::numbers::pi / 180.0 / seg.frames);
    float apexY = -1e30f;
    struct Shot {
      int frame = 0;
      dx::Picture pic;
      dx::D3DVECTOR eye;
      double yaw = 0, pitch = 0;
    } shot;
    for (int f = 0; f < seg.frames && !controls.quit; ++f, ++frame) {
      if (seg.jump) {
        if (f == 0)
          Platform::PressKey(Korva_KEY_SPACE);
        else
          Platform::ReleaseKey(Korva_KEY_SPACE);
      }
      // Mouse look: the right button held and the mouse pushed up, the counts shared out
      // over the segment's frames.
      if (seg.mousePitch != 0) {
        int counts = static_cast<int>(std::lround(seg.mousePitch / kMouseRadians));
        int dy = counts * (f + 1) / seg.frames - counts * f / seg.frames;
        Platform::SetMouseButton(Right_Button, true);
        Platform::MoveMouse(0, -dy);
      } else {
        Platform::SetMouseButton(Right_Button, false);
      }
      if (frame == o.frames - 1) Platform::PressKey(Korva_KEY_ESCAPE);  // the walk ends here

      HandleInput(e, controls, world);

      e.Clear_3D();
      e.D3D_DEV()->BeginScene();
      DrawWorld(e, world, frame);
      e.D3D_DEV()->EndScene();
      Platform::AdvanceTime(kFrameStepMs);
      e.FLIPP(hwnd);
      if (auto listener = sound->DS_Listener()) listener->CommitDeferredSettings();  // the frame's ear

      // A jump's picture is its highest frame; every other segment's is its last.
      if (!seg.jump || e.GET_CameraEYE().y > apexY) {
        apexY = e.GET_CameraEYE().y;
        shot = {frame, Presented(o, hwnd), e.GET_CameraEYE(), e.CAM_angleDEGRE().ToDouble(),
                e.CAM_angleYdeg().ToDouble()};
      }
    }
    char name[64];
    std::snprintf(name, sizeof name, "%02zu_%s.png", s + 1, seg.name);
    std::string file = (fs::path(o.out) / name).string();
    if (!win::WritePNGOpaque(file, shot.pic.width, shot.pic.height, shot.pic.argb.data(), shot.pic.width)) {
      std::fprintf(stderr, "walkthrough: cannot write %s\n", file.c_str());
      e.FreeDX(hwnd);
      return 1;
    }
    ++written;
    std::printf("frame %4d  %-18s eye (%4.0f, %3.0f, %4.0f)  yaw %5.1f  pitch %5.1f deg\n", shot.frame, name,
                shot.eye.x, shot.eye.y, shot.eye.z, shot.yaw, shot.pitch);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const std::string track = (fs::path(o.out) / "soundtrack.wav").string();
  const double trackSeconds = double(Platform::SoundOutput().size()) / 2 / dx::Mixer::kRate;
  const bool wroteTrack = Platform::WriteSoundWAV(track);
  sound->Engine_Free();
  e.DS_Listener(nullptr);
  e.FreeDX(hwnd);

  std::printf("frames: %d\n", frame);
  std::printf("frames per second: %.1f (real clock, %.2f s)\n", seconds > 0 ? frame / seconds : 0.0, seconds);
  // The engine measures its rate over windows of 30 frames; the first window only starts its clock.
  if (e.FramesPerSec() > 0)
    std::printf("engine's own rate: %.1f on the virtual clock\n", e.FramesPerSec());
  else
    std::printf("engine's own rate: not measured yet (it needs about 61 frames)\n");
  for (const auto& m : Platform::MessageBoxes()) std::printf("message box: %s\n", m.text.c_str());
  std::printf("pictures: %d in %s (PNG; 01_overview.png first)\n", written + 1,
              fs::absolute(o.out).lexically_normal().c_str());
  if (wroteTrack) std::printf("sound track: %.2f s in %s (WAV, 48 kHz stereo)\n", trackSeconds, track.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  try {
    return Run(o);
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "walkthrough: engine error %d: %s\n", err.Number(), err.what());
  } catch (const std::exception& err) {
    std::fprintf(stderr, "walkthrough: %s\n", err.what());
  }
  return 1;
}
