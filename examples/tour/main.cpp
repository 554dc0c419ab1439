// The tour host: every public class in one scene. A height-map terrain with water and
// billboards under a sky sphere, 3D Studio models standing on the ground, fire, smoke, a
// fountain and snow, an agent driving a waypoint loop, a looping sound at a model, an impact
// when the camera lands from a jump and a MIDI song, heard from the camera. The camera walks
// the scene on a script; chosen frames are written as PNG files and the sound track as WAV.
//
//   korva_tour [--out DIR] [--frames N] [--size WxH] [--threads N] [--window]
//
// The virtual clock advances a fixed step per frame, so a run is the same every time. With
// --window the walk is a person's: a real window, the real keyboard and clock (arrow keys walk
// and turn, space jumps, Esc or closing the window leaves).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "../common/HostSupport.hpp"
#include "korva.hpp"

using namespace korva;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kFrameStepMs = 33;   // virtual time per frame
constexpr uint32_t kClear = 0xFF8CB4E0;  // behind the sky sphere, should a gap show
constexpr float kEyeHeight = 7;        // above the ground
constexpr float kWaterLevel = 5;
constexpr int kMaxJumpFrames = 200;  // the engine's jump takes about 40 frames of 33 ms

struct Options {
  std::string out = "out/tour";
  int frames = 240;
  int width = 640;
  int height = 480;
  bool window = false;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "tour: %s\n"
               "usage: korva_tour [--out DIR] [--frames N] [--size WxH] [--threads N] [--window]\n",
               why);
  std::exit(2);
}

// A whole number option within [lo, hi]; anything else ends the run with the usage text.
int ParseInt(const std::string& text, const char* option, int lo, int hi) {
  if (auto v = examples::WholeNumber(text, lo, hi)) return *v;
  Usage((std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi))
            .c_str());
}

int ScriptLength();  // segments of the scripted tour, one frame each at the least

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
      o.frames = ParseInt(next(), "--frames", ScriptLength(), 1000000);
    } else if (a == "--size") {
      std::string v = next();
      size_t x = v.find('x');
      if (x == std::string::npos) Usage("--size takes WxH, e.g. 640x480");
      o.width = ParseInt(v.substr(0, x), "--size width", 64, 4096);
      o.height = ParseInt(v.substr(x + 1), "--size height", 64, 4096);
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--threads") {
      o.threads = ParseInt(next(), "--threads", 0, 256);
    } else if (a == "-h" || a == "--help") {
      Usage("help");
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
// Installed media (scripts/setup): the documentation packages' pictures, sounds and models.
// ---------------------------------------------------------------------------------------

const char* kIrr = "/usr/share/doc/libirrlicht-dev/media/";
const char* kAllegro = "/usr/share/doc/allegro5-doc/examples/data/";
const char* kAssimp3DS = "/usr/share/assimp/models/3DS/";

// The installed file `name` of the Irrlicht media, unpacked into `tmp` when only its .gz is
// there; empty when neither is installed or the unpacking fails.
std::string IrrMedia(const std::string& name, const std::string& tmp) {
  const std::string plain = kIrr + name, packed = plain + ".gz";
  if (fs::exists(plain)) return plain;
  return examples::Gunzip(packed, tmp);
}

std::string Missing(const std::string& path) { return fs::exists(path) ? path : std::string(); }

// `file` is what was found for `wanted`, empty when nothing was.
void Note(const char* what, const std::string& file, const std::string& wanted) {
  if (file.empty())
    std::printf("  note: the %s %s is not installed (run scripts/setup); left out\n", what, wanted.c_str());
  else
    std::printf("  %-10s %s\n", what, file.c_str());
}

// ---------------------------------------------------------------------------------------
// The scripted tour: segments of keys held, with the distances and angles each covers.
// ---------------------------------------------------------------------------------------

struct Segment {
  const char* name;
  int weight;                 // share of the run's frames
  std::vector<int32_t> keys;  // DirectInput keys held during the segment
  float walk = 0;             // units walked forward over the segment
  float turnDeg = 0;          // degrees turned (Left / Right) over the segment
  float pitchDeg = 0;         // degrees looked up (> 0) or down over the segment
  bool jump = false;          // Space pressed at the segment's start; held until the landing,
                              // the picture is the apex
  int frames = 0;             // filled by Allocate
};

// From the south edge north past the camp fire and the fountain, to the models and the agent's
// loop, a look back at the fire, a look down, a jump, and on into the snow.
std::vector<Segment> Script() {
  return {
      {"overview", 2, {}},
      {"campfire", 6, {Korva_KEY_UP}, 42},
      {"models", 6, {Korva_KEY_UP}, 40},
      {"agent", 5, {Korva_KEY_UP}, 10},
      {"look_back", 5, {Korva_KEY_LEFT}, 0, 150},
      {"look_down", 6, {Korva_KEY_RIGHT}, 0, 150, -55},
      {"jump", 6, {}, 0, 0, 0, true},
      {"snow", 6, {Korva_KEY_LEFT, Korva_KEY_UP}, 30, 40, 55},
  };
}

int ScriptLength() { return static_cast<int>(Script().size()); }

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
// The scene.
// ---------------------------------------------------------------------------------------

// One model standing in the scene, whatever its format: how it is drawn in a frame.
struct Prop {
  std::string name;
  dx::D3DVECTOR at;
  std::function<void(int frame)> draw;
};

struct Emitter {
  rt::Ref<cKorva_Particle> fx;
  int fromFrame = 0;  // the snow starts late in the tour
};

// The agent's cube: 50 units a side in the file, its middle at (-25, -30.5, 57.6).
constexpr float kAgentScale = 0.16f;
const dx::D3DVECTOR kAgentBase = {-25.0f, -30.54f, 57.62f};

struct Scene {
  rt::Ref<korva_DX7> engine;
  rt::Ref<cKorva_landScape> land;
  rt::Ref<cKorva_Sphere> sky;
  rt::Ref<dx::DirectDrawSurface7> billboardTex;
  std::vector<dx::D3DVECTOR> billboards;
  std::vector<Prop> props;
  std::vector<Emitter> emitters;
  rt::Ref<cKorva_AI> agent;
  rt::Ref<cKorva_3DSfile> agentModel;
  dx::D3DVECTOR soundAt{};  // the model the looping sound plays at

  // The ground under (x, z), in world units.
  float Ground(float x, float z) const { return land->Get_Altitude_EX(Vec(x, 0, z)); }
  dx::D3DVECTOR OnGround(float x, float z, float lift = 0) const { return Vec(x, Ground(x, z) + lift, z); }
};

// A .3ds model of the assimp test set standing on the ground at (x, z). The files without
// materials (the animation tests) are left out: their faces take material 0, black. `base` is the middle of
// the model's footprint and the bottom of its box, in its own units (read from the file's
// vertices), so that the scaled model stands on the spot rather than beside it.
struct ModelDef {
  const char* file;
  float x, z, scale;
  dx::D3DVECTOR base;
  float spin;  // degrees a frame, about the model's own vertical axis
};

void Add3DS(Scene& s, const ModelDef& d) {
  const std::string path = Missing(kAssimp3DS + std::string(d.file));
  Note("model", path, d.file);
  if (path.empty()) return;
  auto model = rt::New<cKorva_3DSfile>();
  model->Open_3ds(s.engine, path);
  const dx::D3DVECTOR at = s.OnGround(d.x, d.z);
  model->Set_Scale(d.scale, d.scale, d.scale);
  model->Set_Light(Vec(at.x, at.y + 200, at.z - 100));
  model->Set_Position(at.x - d.scale * d.base.x, at.y - d.scale * d.base.y, at.z - d.scale * d.base.z);
  korva_DX7* e = s.engine.get();
  const float spin = d.spin;
  s.props.push_back({d.file, at, [model, e, spin](int frame) {
                       model->Set_Rotation(0.0, static_cast<double>(spin * frame), 0.0);
                       model->Render(rt::Ref<korva_DX7>(e), rt::True);
                     }});
}

// An animated studio model (MDL) or frame-animated model (MD2) standing at (x, z): both kinds
// stand on their z axis in the file and are turned upright; `lift` raises the model's origin
// (in its own units) so that its feet meet the ground.
void AddAnimated(Scene& s, const char* name, const std::string& path, const std::string& skin, float x, float z,
                 float scale, float lift, float heading, const std::function<void(cKorva_MDLfile&)>& animate) {
  Note("model", path, name);
  if (path.empty()) return;
  auto model = rt::New<cKorva_MDLfile>();
  model->Load_MDL(path, s.engine);
  if (!skin.empty()) model->Load_MD2mainTexture(skin);
  const dx::D3DVECTOR at = s.OnGround(x, z);
  model->SetRotation(90.0, static_cast<double>(heading), 0.0);
  model->SetScale(scale, scale, scale);
  model->SetPosition(at.x, at.y + scale * lift, at.z);
  model->SetSpeed(1);
  animate(*model);
  s.props.push_back({name, at, [model](int) { model->Render(); }});
}

// A DirectX .x model (its texture named by the host: the file's own name lies past the scan).
void AddX(Scene& s, const char* name, const std::string& path, const std::string& texture, dx::D3DVECTOR at,
          float scale) {
  Note("model", path, name);
  if (path.empty()) return;
  auto model = rt::New<cKorva_Xfile>();
  model->Load(s.engine, path);
  if (!texture.empty())
    for (int32_t g = 0; g < model->GroupCount(); ++g) model->Load_TEXURE(s.engine, g, texture);
  model->Set_Scale(scale, scale, scale);
  model->Set_Position(at.x, at.y, at.z);
  korva_DX7* e = s.engine.get();
  s.props.push_back({name, at, [model, e](int frame) {
                       model->Set_Rotation(0.0, static_cast<double>(-2 * frame), 0.0);
                       model->Render(rt::Ref<korva_DX7>(e));
                     }});
}

void BuildModels(Scene& s, const std::string& tmp) {
  std::printf("models:\n");
  const ModelDef defs[] = {
      {"fels.3ds", -26, -24, 3.0f, Vec(-0.47f, -2.56f, -1.48f), 0},
      {"test1.3ds", 14, -4, 0.6f, Vec(-0.25f, -10.16f, 5.02f), 0},
      {"cubes_with_alpha.3DS", -30, 34, 0.015f, Vec(-378.75f, -268.16f, 586.02f), 0},
  };
  for (const ModelDef& d : defs) Add3DS(s, d);
  if (!s.props.empty()) s.soundAt = s.props.front().at;

  // The animated models by the path, and the earth turning above the camp.
  AddAnimated(s, "sydney.md2", IrrMedia("sydney.md2", tmp), IrrMedia("sydney.bmp", tmp), 6, 6, 0.25f, 24, 180,
              [](cKorva_MDLfile& m) { m.SetAnimationName("run"); });
  AddAnimated(s, "yodan.mdl", IrrMedia("yodan.mdl", tmp), "", -12, 12, 0.2f, 0, 180,
              [](cKorva_MDLfile& m) { m.SetAnimation(3); });
  AddX(s, "earth.x", IrrMedia("earth.x", tmp), IrrMedia("earth.jpg", tmp), Vec(-20, 45, 20), 2.0f);
}

void BuildScene(Scene& s, const std::string& tmp) {
  korva_DX7& e = *s.engine;
  std::printf("scenery:\n");
  s.land = rt::New<cKorva_landScape>();
  s.land->INITIALIZE(s.engine);
  const std::string map = IrrMedia("terrain-heightmap.bmp", tmp), tex = IrrMedia("terrain-texture.jpg", tmp);
  Note("heightmap", map, "terrain-heightmap.bmp");
  if (map.empty()) throw rt::Error(53, "the height map terrain-heightmap.bmp is not installed (run scripts/setup)");
  Note("terrain", tex, "terrain-texture.jpg");
  // 128 x 128 points two units apart, heights up to 25.5, centred on the origin.
  s.land->LoadTerrain(map, 2, 0.1, 1, 1, tex);
  s.land->Set_Position(-128.0, 0.0, -128.0);

  const std::string water = IrrMedia("water.jpg", tmp);
  Note("water", water, "water.jpg");
  s.land->SetWaterEnable(rt::True);
  s.land->Water_Position(s.land->vPosition());  // the water does not follow the terrain by itself
  if (!water.empty()) s.land->Load_Watertexture(water);
  s.land->SetWaterAltitude(kWaterLevel);
  s.land->SetWaterEffect(rt::True, 0.6f, rt::True);
  s.land->SetWaterTextureScale(4);

  const std::string board = IrrMedia("portal1.bmp", tmp);
  Note("billboard", board, "portal1.bmp");
  if (!board.empty()) s.billboardTex = e.CreateTexture_ALPHA(board, D3DTEXTR_TRANSPARENTBLACK, 64, 64);
  // Two rows of billboards lining the walk, in pairs.
  for (int i = 0; i < 6; ++i) {
    const float z = -90.0f + 22.0f * i;
    for (float x : {-22.0f, 22.0f}) s.billboards.push_back(s.OnGround(x, z, 0));
  }

  const std::string skyTex = IrrMedia("skydome.jpg", tmp);
  Note("sky", skyTex, "skydome.jpg");
  s.sky = rt::New<cKorva_Sphere>();
  s.sky->InitSPhere(s.engine, skyTex, HIGH_QUALITY);
  s.sky->Set_Scale(600.0, 600.0, 600.0);

  BuildModels(s, tmp);

  // The agent: a textured cube driving a loop of four waypoints around the origin, which the
  // route always holds.
  std::printf("agent:\n");
  s.agent = rt::New<cKorva_AI>();
  s.agent->INIT_Ai(Vec(0, 0, 60), Vec(25, 0, 30), 0.3f, 0.5f, 0.8f, -0.5f, 0.03f, 5.0f, 0.1f);
  s.agent->AI_Add_Target(Vec(-25, 0, 30));
  s.agent->AI_Add_Target(Vec(0, 0, 60));
  const std::string cube = Missing(std::string(kAssimp3DS) + "cube_with_diffuse_texture.3DS");
  Note("model", cube, "cube_with_diffuse_texture.3DS");
  if (!cube.empty()) {
    s.agentModel = rt::New<cKorva_3DSfile>();
    s.agentModel->Open_3ds(s.engine, cube, Missing(std::string(kAllegro) + "mysha.pcx"));
    s.agentModel->Set_Light(Vec(0, 300, -100));
    s.agentModel->Set_Scale(kAgentScale, kAgentScale, kAgentScale);
  }

  std::printf("particles:\n");
  struct FxDef {
    const char* what;
    const char* texture;
    Korva_PARTICLE_STYLE style;
    int16_t count;
    float size;
    dx::D3DVECTOR at;
    int16_t ground, width, depth;
    int fromFrame;
  };
  const dx::D3DVECTOR fire = s.OnGround(-8, -50, 1), fountain = s.OnGround(12, -44, 1);
  const FxDef defs[] = {
      {"fire", "fire.bmp", Korva_FIRE, 60, 0.25f, fire, 0, 200, 200, 0},
      {"smoke", "smoke.bmp", Korva_SMOKE, 15, 1.0f, Vec(fire.x, fire.y + 4, fire.z), 0, 200, 200, 0},
      {"fountain", "particlegreen.jpg", Korva_FONTAIN, 200, 0.3f, fountain, 0, 200, 200, 0},
      {"snow", "particlewhite.bmp", Korva_SNOW, 400, 1.0f, Vec(-30, 10, 60), 0, 10, 10, 0},
  };
  for (const FxDef& d : defs) {
    const std::string file = IrrMedia(d.texture, tmp);
    Note(d.what, file, d.texture);
    if (file.empty()) continue;
    auto fx = rt::New<cKorva_Particle>();
    fx->INIT(s.engine, d.at, file, d.count, d.size, d.style, Korva_STATIC_LOCATION, d.ground, d.width, d.depth);
    s.emitters.push_back({fx, d.fromFrame});
  }
}

void DrawScene(Scene& s, int frame) {
  korva_DX7& e = *s.engine;
  auto dev = e.D3D_DEV();
  const dx::D3DVECTOR eye = e.GET_CameraEYE();

  // The sky goes round the eye.
  e.CLearMATRIX();
  s.sky->Set_Position(eye.x, eye.y - 60.0, eye.z);
  s.sky->Render(s.engine);
  dev->Clear(0, rt::Array<dx::D3DRECT>(), dx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

  e.CLearMATRIX();
  s.land->RenderAll();
  // The models are lit by their own light, and bring their own textures or none.
  e.Set_Light(rt::True);
  dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, static_cast<int32_t>(0xFF505050));
  dev->SetTexture(0, nullptr);
  for (auto& p : s.props) p.draw(frame);
  if (s.agentModel) {
    // A cube looks the same whichever way it drives: it is not turned.
    const dx::D3DVECTOR at = s.OnGround(s.agent->PositionX(), s.agent->PositionZ());
    s.agentModel->Set_Position(at.x - kAgentScale * kAgentBase.x, at.y - kAgentScale * kAgentBase.y,
                               at.z - kAgentScale * kAgentBase.z);
    s.agentModel->Render(s.engine, rt::True);
  }
  e.CLearMATRIX();
  s.land->Water_Render();
  if (s.billboardTex) {
    dev->SetTexture(0, s.billboardTex);
    for (const auto& b : s.billboards) s.land->Render_BilBoard(b, 5, 7);
  }
  e.CLearMATRIX();
  for (auto& em : s.emitters)
    if (frame >= em.fromFrame) em.fx->Render(s.engine);
  e.CLearMATRIX();
}

// ---------------------------------------------------------------------------------------
// Sound: a looping sound at a model, an impact on landing and a song, heard from the camera.
// ---------------------------------------------------------------------------------------

struct Sounds {
  rt::Ref<cKorva_Sound> snd;
  int16_t impact = 0;
};

std::string FirstSong() {
  for (const char* dir : {"/usr/share/planetblupi/music", "/usr/share/games/openttd/baseset/openmsx"}) {
    std::vector<std::string> songs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".mid") songs.push_back(e.path().string());
    std::sort(songs.begin(), songs.end());
    if (!songs.empty()) return songs.front();
  }
  return {};
}

Sounds StartSound(Scene& s, win::HWND hwnd, const std::string& tmp) {
  Sounds out;
  out.snd = rt::New<cKorva_Sound>();
  std::printf("sound:\n");
  if (out.snd->INIT_SoundENGINE(static_cast<int32_t>(hwnd)) == rt::False) {
    std::printf("  note: no sound device; the tour is silent\n");
    return out;
  }
  s.engine->DS_Listener(out.snd->DS_Listener());  // every presented frame moves it with the camera
  const std::string loop = Missing(std::string(kAllegro) + "welcome.wav");
  Note("loop", loop, "welcome.wav");
  if (!loop.empty() && !s.props.empty()) {
    const int16_t slot = out.snd->Load_Wav(loop, rt::True, s.soundAt.x, s.soundAt.y, s.soundAt.z);
    if (slot > 0) {
      out.snd->Set_BufferVolume(slot, 90);  // 10 dB down: under the song
      out.snd->Play_BUF(slot, rt::True);
    }
  }
  std::string impact = IrrMedia("impact.wav", tmp);
  if (impact.empty()) impact = IrrMedia("ball.wav", tmp);
  Note("impact", impact, "impact.wav");
  if (!impact.empty()) out.impact = out.snd->Load_Wav(impact, rt::True);
  const std::string song = FirstSong();
  Note("music", song, "MIDI song");
  if (!song.empty() && out.snd->DMusic_OpenMidi(song) == rt::True) {
    out.snd->Dmusic_volume(85);  // 5.7 dB up
    out.snd->DMusic_PlayMidi(rt::True);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The host's camera handling, as a game would do it each frame.
// ---------------------------------------------------------------------------------------

struct Controls {
  float walkStep = 0;  // units per frame
  float turnStep = 0;  // radians per frame
  float pitchStep = 0;  // radians per frame, up > 0
  bool spaceWasDown = false;
  bool airborne = false;  // between a jump and its landing
  bool landed = false;    // this frame ended a jump
  bool quit = false;
};

void HandleInput(Scene& s, Controls& c) {
  korva_DX7& e = *s.engine;
  const double ms = std::max(1.0f, e.ElapseFrame());  // turns are scaled by the frame time
  if (e.GetKEY(Korva_KEY_LEFT)) e.Camera_Move_Left(rt::Variant(c.turnStep / ms));
  if (e.GetKEY(Korva_KEY_RIGHT)) e.Camera_Move_Right(rt::Variant(c.turnStep / ms));
  const bool space = e.GetKEY(Korva_KEY_SPACE) != rt::False;
  if (c.airborne) {
    // The engine lifts and lowers the eye and sets it back where the jump began.
    if (space && !c.spaceWasDown) e.CAM_jump();
  } else {
    if (e.GetKEY(Korva_KEY_UP)) e.Camera_Move_Foward(rt::Variant(c.walkStep));
    if (e.GetKEY(Korva_KEY_DOWN)) e.Camera_Move_Backward(rt::Variant(c.walkStep));
    // Every camera move steps a jump too: the script looks up and down only on the ground.
    if (c.pitchStep > 0) e.Camera_Move_UP(rt::Variant(c.pitchStep / ms));
    if (c.pitchStep < 0) e.Camera_Move_DOWN(rt::Variant(-c.pitchStep / ms));
    // Walk on the ground: the terrain, or the water's surface where it is higher.
    dx::D3DVECTOR eye = e.GET_CameraEYE();
    eye.x = std::clamp(eye.x, -124.0f, 124.0f);
    eye.z = std::clamp(eye.z, -124.0f, 124.0f);
    eye.y = std::max(s.Ground(eye.x, eye.z), kWaterLevel) + kEyeHeight;
    e.SET_cameraEYE(eye);
    if (space && !c.spaceWasDown) {
      e.CAM_jump();
      c.airborne = true;
    }
  }
  c.spaceWasDown = space;
  if (e.GetKEY(Korva_KEY_ESCAPE)) c.quit = true;
}

// After the frame is presented (which steps a jump): a jump that has come down lands.
void AfterPresent(Scene& s, Controls& c, Sounds& snd) {
  c.landed = false;
  if (!c.airborne) return;
  const dx::D3DVECTOR eye = s.engine->GET_CameraEYE();
  const float standing = std::max(s.Ground(eye.x, eye.z), kWaterLevel) + kEyeHeight;
  if (eye.y <= standing + 0.001f) {
    c.airborne = false;
    c.landed = true;
    if (snd.impact > 0) {
      snd.snd->Set_BufferPosition(snd.impact, Vec(eye.x, eye.y - kEyeHeight, eye.z));
      snd.snd->Play_BUF(snd.impact, rt::False);
    }
  }
}

void StepWorld(Scene& s) { s.agent->Update_AI(); }

// The tour driven by a person in a real window, at the real frame rate.
int RunLive(Scene& s, win::HWND hwnd, Sounds& snd) {
  using Clock = std::chrono::steady_clock;
  korva_DX7& e = *s.engine;
  Controls controls;
  int frames = 0, reported = 0;
  auto last = Clock::now();
  std::printf("live: arrow keys walk and turn, space jumps, Esc leaves\n");
  while (!controls.quit && !dx::Platform::QuitRequested()) {
    const double ms = std::clamp(static_cast<double>(e.ElapseFrame()), 1.0, 100.0);
    controls.walkStep = static_cast<float>(30.0 * ms / 1000.0);
    controls.turnStep = static_cast<float>(std::numbers::pi / 2 * ms / 1000.0);
    HandleInput(s, controls);
    StepWorld(s);
    e.Clear_3D();
    e.D3D_DEV()->BeginScene();
    DrawScene(s, frames);
    e.D3D_DEV()->EndScene();
    e.FLIPP(hwnd);
    AfterPresent(s, controls, snd);
    ++frames;
    const double seconds = std::chrono::duration<double>(Clock::now() - last).count();
    if (seconds >= 3.0) {
      std::printf("frames per second: %.1f\n", (frames - reported) / seconds);
      std::fflush(stdout);
      reported = frames;
      last = Clock::now();
    }
  }
  snd.snd->Engine_Free();
  e.DS_Listener(nullptr);
  e.FreeDX(hwnd);
  std::printf("frames: %d\n", frames);
  return 0;
}

int Run(const Options& o) {
  using Platform = dx::Platform;
  Platform::Reset();
  if (o.window && !Platform::UseBackend("sdl")) {
    std::fprintf(stderr, "tour: no window can be opened on this machine (is DISPLAY set?)\n");
    return 1;
  }
  win::HWND hwnd = Platform::CreateWindow(0, 0, o.width, o.height, "Korva tour");

  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) {
    std::fprintf(stderr, "tour: cannot create %s: %s\n", o.out.c_str(), ec.message().c_str());
    return 1;
  }
  // Removed on every way out, errors included.
  const korva::examples::TempFolder tmpFolder("korva-tour");
  if (tmpFolder.dir.empty()) {
    std::fprintf(stderr, "tour: cannot create a temporary folder in %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  const std::string& tmp = tmpFolder.dir;

  Scene s;
  s.engine = rt::New<korva_DX7>();
  korva_DX7& e = *s.engine;
  if (e.Initialize_Windowed(hwnd) == rt::False || !e.D3D_DEV()) {
    std::fprintf(stderr, "tour: the engine opened no 3D device\n");
    return 1;
  }
  std::printf("display: windowed %dx%d, device %s, %d worker thread(s)\n", e.lWidth(), e.lheight(),
              e.D3D_DEV()->GetDeviceGuid().c_str(), o.threads);
  Platform::SetRenderThreads(o.threads);
  e.device_CLEAR_COLOR(static_cast<int32_t>(kClear));

  BuildScene(s, tmp);
  Sounds snd = StartSound(s, hwnd, tmp);

  // Start at the south end of the walk, looking north (+z).
  e.SET_camera_DEGRE(rt::Variant(90.0));
  e.SET_cameraEYE(s.OnGround(0, -112, kEyeHeight));

  if (o.window) return RunLive(s, hwnd, snd);

  auto script = Script();  // o.frames covers every segment: ParseArgs checked it
  Allocate(script, o.frames);

  Controls controls;
  int frame = 0, written = 0, landings = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (size_t k = 0; k < script.size() && !controls.quit; ++k) {
    const Segment& seg = script[k];
    Platform::ReleaseAllKeys();
    for (int32_t key : seg.keys) Platform::PressKey(key);
    controls.walkStep = seg.walk / seg.frames;
    controls.turnStep = static_cast<float>(seg.turnDeg * std::numbers::pi / 180.0 / seg.frames);
    controls.pitchStep = static_cast<float>(seg.pitchDeg * std::numbers::pi / 180.0 / seg.frames);
    float apexY = -1e30f;
    struct Shot {
      int frame = 0;
      dx::Picture pic;
      dx::D3DVECTOR eye, agent;
      double yaw = 0;
    } shot;
    // A jump lasts until the camera is down again, however many frames it was given.
    for (int f = 0; (f < seg.frames || (seg.jump && controls.airborne && f < kMaxJumpFrames)) && !controls.quit;
         ++f, ++frame) {
      if (seg.jump) {
        if (f == 0)
          Platform::PressKey(Korva_KEY_SPACE);
        else
          Platform::ReleaseKey(Korva_KEY_SPACE);
      }

      HandleInput(s, controls);
      StepWorld(s);
      e.Clear_3D();
      e.D3D_DEV()->BeginScene();
      DrawScene(s, frame);
      e.D3D_DEV()->EndScene();
      Platform::AdvanceTime(kFrameStepMs);
      e.FLIPP(hwnd);
      AfterPresent(s, controls, snd);
      if (controls.landed) {
        ++landings;
        std::printf("landed at frame %d\n", frame);
      }
      if (auto listener = snd.snd->DS_Listener()) listener->CommitDeferredSettings();  // the frame's ear

      // A jump's picture is its highest frame; every other segment's is its last.
      if (!seg.jump || e.GET_CameraEYE().y > apexY) {
        apexY = e.GET_CameraEYE().y;
        shot = {frame, Platform::WindowPicture(hwnd), e.GET_CameraEYE(),
                s.OnGround(s.agent->PositionX(), s.agent->PositionZ()), e.CAM_angleDEGRE().ToDouble()};
      }
    }
    char name[64];
    std::snprintf(name, sizeof name, "%02zu_%s.png", k + 1, seg.name);
    const std::string file = (fs::path(o.out) / name).string();
    if (!win::WritePNGOpaque(file, shot.pic.width, shot.pic.height, shot.pic.argb.data(), shot.pic.width)) {
      std::fprintf(stderr, "tour: cannot write %s\n", file.c_str());
      snd.snd->Engine_Free();
      e.DS_Listener(nullptr);
      e.FreeDX(hwnd);
      return 1;
    }
    ++written;
    std::printf("frame %4d  %-17s eye (%4.0f, %3.0f, %4.0f)  yaw %5.1f deg  agent (%4.0f, %3.0f, %4.0f)\n",
                shot.frame, name, shot.eye.x, shot.eye.y, shot.eye.z, shot.yaw, shot.agent.x, shot.agent.y,
                shot.agent.z);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const std::string track = (fs::path(o.out) / "soundtrack.wav").string();
  const double trackSeconds = double(Platform::SoundOutput().size()) / 2 / dx::Mixer::kRate;
  const bool wroteTrack = Platform::WriteSoundWAV(track);
  snd.snd->Engine_Free();
  e.DS_Listener(nullptr);
  e.FreeDX(hwnd);
  if (!wroteTrack) {
    std::fprintf(stderr, "tour: cannot write %s\n", track.c_str());
    return 1;
  }

  std::printf("frames: %d (%d landing%s)\n", frame, landings, landings == 1 ? "" : "s");
  std::printf("frames per second: %.1f (real clock, %.2f s)\n", seconds > 0 ? frame / seconds : 0.0, seconds);
  std::printf("pictures: %d in %s (PNG)\n", written, fs::absolute(o.out).lexically_normal().c_str());
  std::printf("sound track: %.2f s in %s (WAV, 48 kHz stereo)\n", trackSeconds, track.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  try {
    return Run(o);
  } catch (const rt::Error& err) {
    std::fprintf(stderr, "tour: engine error %d: %s\n", err.Number(), err.what());
  } catch (const std::exception& err) {
    std::fprintf(stderr, "tour: %s\n", err.what());
  }
  return 1;
}
