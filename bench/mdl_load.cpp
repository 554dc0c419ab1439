// Animated models side by side with the peer loaders, in one run: load times of the real MDL
// files (ours vs assimp) and MD2 files (ours vs Irrlicht vs assimp; goal at or below the faster),
// skinned vertices per second of yodan.mdl stepping through a sequence (goal: 100 such models at
// 60 frames per second on one core), and frames per second of 100 animated models at 640 x 480.
// Figures are medians of interleaved repetitions, wall-clock time.
//   bench_mdl_load [repetitions]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "korva.hpp"

#if KORVA_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif
#if KORVA_HAVE_IRRLICHT
// peers/mdl_load_irrlicht.cpp
namespace irrpeer {
void* Open();
bool Load(void* device, const char* file);
}  // namespace irrpeer
#endif

namespace {

using namespace korva;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kIrrMedia = "/usr/share/doc/libirrlicht-dev/media/";
const std::string kHL1 = "/usr/share/assimp/models/MDL/MDL (HL1)/";
const std::string kAssimpMD2 = "/usr/share/assimp/models/MD2/";

// An installed media file, gunzipped into the temporary folder when only the .gz exists.
std::string Media(const std::string& name) {
  if (fs::exists(kIrrMedia + name)) return kIrrMedia + name;
  const std::string gz = kIrrMedia + name + ".gz";
  if (!fs::exists(gz)) return {};
  const std::string out = (fs::temp_directory_path() / ("korva_bench_" + name)).string();
  if (fs::exists(out)) return out;
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) return {};
  std::ofstream o(out, std::ios::binary);
  char buf[65536];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) o.write(buf, n);
  gzclose(in);
  return out;
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the contenders interleaved `reps` times and returns each one's median.
std::vector<double> Interleaved(int reps, const std::vector<std::function<void()>>& contenders) {
  std::vector<std::vector<double>> t(contenders.size());
  for (int r = 0; r < reps; ++r)
    for (size_t i = 0; i < contenders.size(); ++i) t[i].push_back(Seconds(contenders[i]));
  std::vector<double> out;
  for (auto& v : t) out.push_back(Median(v));
  return out;
}

// The engine every load and draw uses: a windowed device on a 640 x 480 window.
struct Host {
  win::HWND hwnd;
  rt::Ref<korva_DX7> engine;
  Host() {
    dx::Platform::Reset();
    rt::Env().printMessages = false;
    hwnd = dx::Platform::CreateWindow(0, 0, 640, 480);
    engine = rt::New<korva_DX7>();
    engine->Initialize_Windowed(hwnd);
  }
};

void Ours(Host& host, const std::string& file) {
  auto m = rt::New<cKorva_MDLfile>();
  m->Load_MDL(file, host.engine);
}

#if KORVA_HAVE_ASSIMP
void Assimp(const std::string& file) {
  const aiScene* s = aiImportFile(file.c_str(), 0);
  if (s) aiReleaseImport(s);
}
#endif

void LoadLine(Host& host, int reps, const std::string& label, const std::string& file, bool md2) {
  if (file.empty() || !fs::exists(file)) {
    std::printf("%-34s skipped (not installed)\n", label.c_str());
    return;
  }
  std::vector<std::function<void()>> c{[&] { Ours(host, file); }};
#if KORVA_HAVE_ASSIMP
  c.push_back([&] { Assimp(file); });
#endif
#if KORVA_HAVE_IRRLICHT
  // One null device for the whole run (it announces itself once).
  static void* irrDevice = irrpeer::Open();
  if (md2) c.push_back([&file] { irrpeer::Load(irrDevice, file.c_str()); });
#endif
  const std::vector<double> t = Interleaved(reps, c);
  std::printf("%-34s ours %8.3f ms", label.c_str(), t[0] * 1e3);
  size_t k = 1;
#if KORVA_HAVE_ASSIMP
  std::printf("   assimp %8.3f ms (ours/assimp %.2f)", t[k] * 1e3, t[0] / t[k]);
  ++k;
#endif
#if KORVA_HAVE_IRRLICHT
  if (md2) std::printf("   irrlicht %8.3f ms (ours/irrlicht %.2f)", t[k] * 1e3, t[0] / t[k]);
#endif
  (void)k;
  (void)md2;
  std::printf("\n");
}

// Posing and skinning of one model, the work of one MDL draw before the device draws.
void AnimationLine(Host& host, int reps) {
  const std::string file = Media("yodan.mdl");
  if (file.empty()) {
    std::printf("animation: skipped (yodan.mdl not installed)\n");
    return;
  }
  auto m = rt::New<cKorva_MDLfile>();
  m->Load_MDL(file, host.engine);
  m->SetAnimation(3);
  const MDL_ModelData& d = m->Model();
  const MDL_SubModelData& data = d.BodyParts(0).ModelData(0);
  const int32_t verts = d.BodyParts(0).Models(0).numverts;
  const int32_t frames = d.Sequences(3).numframes;
  MeshRecord& actor = m->Actor(m->ActorSlot());
  const int poses = 1000;
  volatile float sink = 0;
  const std::vector<double> t = Interleaved(reps, {[&] {
    for (int p = 0; p < poses; ++p) {
      m->BuildBoneMatrices(m->ActorSlot(), static_cast<float>(p % (frames - 1)) + 0.37f);
      for (int32_t v = 0; v < verts; ++v)
        sink = sink + cKorva_MDLfile::VTransformPoint(actor.Bones(data.VertexBone(v)).Matrix, data.Vertices(v)).x;
    }
  }});
  const double perPose = t[0] / poses;
  const double models = 1.0 / 60 / perPose;
  std::printf("animation yodan.mdl (%d vertices, %d bones): %.1f us a pose, %.2f M skinned vertices/s, "
              "%.0f models at 60 fps on one core (goal 100: %s)\n",
              verts, d.Header.numbones, perPose * 1e6, verts / perPose / 1e6, models, models >= 100 ? "met" : "missed");
}

// 100 animated models drawn into a 640 x 480 frame.
void DrawLine(Host& host, int reps, const std::string& label, const std::string& file, float spacing,
              const std::function<void(cKorva_MDLfile&)>& setUp) {
  if (file.empty() || !fs::exists(file)) {
    std::printf("%s: skipped (not installed)\n", label.c_str());
    return;
  }
  std::vector<rt::Ref<cKorva_MDLfile>> models;
  for (int i = 0; i < 100; ++i) {
    auto m = rt::New<cKorva_MDLfile>();
    m->Load_MDL(file, host.engine);
    setUp(*m);
    m->SetPosition((i % 10 - 4.5f) * spacing, 0, (i / 10) * spacing);
    models.push_back(m);
  }
  host.engine->SET_camera_DirectioN({0, 3 * spacing, -6 * spacing}, {0, 0, 4 * spacing});
  const int frames = 10;
  const std::vector<double> t = Interleaved(reps, {[&] {
    for (int f = 0; f < frames; ++f) {
      host.engine->Clear_3D();
      host.engine->D3D_DEV()->BeginScene();
      for (auto& m : models) m->Render();
      host.engine->D3D_DEV()->EndScene();
      dx::Platform::AdvanceTime(16);
      host.engine->FLIPP(host.hwnd);
    }
  }});
  std::printf("%s: %.1f frames per second at 640 x 480\n", label.c_str(), frames / t[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  Host host;
  std::printf("-- MDL load (median of %d interleaved runs)\n", reps);
  LoadLine(host, reps, "yodan.mdl", Media("yodan.mdl"), false);
  for (const char* f : {"man.mdl", "chrome_sphere.mdl", "blend_additive.mdl", "sequence_transitions.mdl",
                        "duplicate_sequence_groups/duplicate_sequence_groups.mdl"})
    LoadLine(host, reps, f, kHL1 + f, false);
  std::printf("-- MD2 load (ours decodes every frame; assimp's MD2 import decodes one keyframe)\n");
  for (const char* f : {"sydney.md2", "faerie.md2", "gun.md2"}) LoadLine(host, reps, f, Media(f), true);
  for (const char* f : {"sydney.md2", "faerie.md2"})
    LoadLine(host, reps, std::string("assimp ") + f, kAssimpMD2 + f, true);
  std::printf("-- animation\n");
  AnimationLine(host, reps);
  DrawLine(host, std::max(3, reps / 5), "100 yodan.mdl", Media("yodan.mdl"), 120, [](cKorva_MDLfile& m) {
    m.SetRotation(90, 0, 0);
    m.SetScale(1, 1, 1);
    m.SetSpeed(1);
    m.SetAnimation(3);
  });
  const std::string skin = Media("sydney.bmp");
  DrawLine(host, std::max(3, reps / 5), "100 sydney.md2", Media("sydney.md2"), 60, [&](cKorva_MDLfile& m) {
    m.SetRotation(90, 0, 0);
    m.SetScale(1, 1, 1);
    if (!skin.empty()) m.Load_MD2mainTexture(skin);
    m.SetAnimationName("run");
  });
  return 0;
}
