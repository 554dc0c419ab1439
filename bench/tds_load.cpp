// Load time of every installed .3ds file: cKorva_3DSfile.Open_3ds beside Irrlicht's 3DS loader
// and assimp's importer (no post-processing), in one run. Each file is copied into a scratch
// folder first (unpacked when it ships gzipped, always with a .3ds name and no textures beside
// it, so that no loader spends its time on pictures). The loaders take turns on each round;
// a line gives the wall-clock median of each and ours over the faster peer:
//   load=FILE ours_ms=X irrlicht_ms=Y assimp_ms=Z ratio=R
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "korva.hpp"

#ifdef KORVA_HAVE_IRRLICHT
// Irrlicht's XML reader header is not valid C++20 (template-id constructors). The scene
// manager only names the reader type, so a declaration stands in for that header.
#define __I_XML_READER_H_INCLUDED__
#include <IReferenceCounted.h>
#include <irrTypes.h>
namespace irr::io {
template <class char_type, class super_class>
class IIrrXMLReader;
typedef IIrrXMLReader<wchar_t, IReferenceCounted> IXMLReader;
typedef IIrrXMLReader<c8, IReferenceCounted> IXMLReaderUTF8;
}  // namespace irr::io
#include <ILogger.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
namespace irr {
extern "C" IRRLICHT_API IrrlichtDevice* IRRCALLCONV createDevice(video::E_DRIVER_TYPE deviceType,
                                                                 const core::dimension2d<u32>& windowSize, u32 bits,
                                                                 bool fullscreen, bool stencilbuffer, bool vsync,
                                                                 IEventReceiver* receiver);
}  // namespace irr
#endif
#ifdef KORVA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

using namespace korva;

std::vector<uint8_t> Installed(const std::string& path) {
  std::vector<uint8_t> out;
  if (access(path.c_str(), R_OK) == 0) {
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
  } else if (gzFile gz = gzopen((path + ".gz").c_str(), "rb")) {
    uint8_t buf[8192];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(gz);
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds of one call of f.
double Time(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
  const std::string a = "/usr/share/assimp/models/3DS/";
  const std::vector<std::string> files = {
      a + "CameraRollAnim.3ds",          a + "CameraRollAnimWithChildObject.3ds", a + "RotatingCube.3DS",
      a + "TargetCameraAnim.3ds",        a + "cube_with_diffuse_texture.3DS",     a + "cube_with_specular_texture.3DS",
      a + "cubes_with_alpha.3DS",        a + "fels.3ds",                          a + "test1.3ds",
      a + "testFormatDetection",         "/usr/share/doc/libirrlicht-doc/media/room.3ds",
      "/usr/share/doc/libirrlicht-dev/media/room.3ds"};

  char tmpl[] = "/tmp/korva-bench-3ds-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string scratch = tmpl;

  dx::Platform::Reset();
  rt::Env().printMessages = false;
  const win::HWND hwnd = dx::Platform::CreateWindow(0, 0, 64, 64);
  auto engine = rt::New<korva_DX7>();
  if (engine->Initialize_Windowed(hwnd) != rt::True) return 1;

#ifdef KORVA_HAVE_IRRLICHT
  irr::IrrlichtDevice* irr = irr::createDevice(irr::video::EDT_NULL, irr::core::dimension2d<irr::u32>(64, 64), 16, false, false, false, nullptr);
  irr->getLogger()->setLogLevel(irr::ELL_NONE);
  irr::scene::ISceneManager* smgr = irr->getSceneManager();
#endif

  std::vector<double> ratios;
  for (const auto& path : files) {
    const std::vector<uint8_t> bytes = Installed(path);
    if (bytes.empty()) continue;
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string copy = scratch + "/" + name + (name.find(".3") == std::string::npos ? ".3ds" : "");
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // A loader that fails on a file is timed all the same; its figure is marked.
    bool oursOk = true, irrlichtOk = true, assimpOk = true;
    std::vector<double> ours, irrlicht, assimp;
    for (int r = 0; r < rounds; ++r) {
      ours.push_back(Time([&] {
        auto model = rt::New<cKorva_3DSfile>();
        oursOk &= rt::Try([&] { model->Open_3ds(engine, copy); });
      }));
#ifdef KORVA_HAVE_IRRLICHT
      irrlicht.push_back(Time([&] {
        irr::scene::IAnimatedMesh* mesh = smgr->getMesh(copy.c_str());
        irrlichtOk &= mesh != nullptr;
        if (mesh) smgr->getMeshCache()->removeMesh(mesh);
      }));
#endif
#ifdef KORVA_HAVE_ASSIMP
      assimp.push_back(Time([&] {
        Assimp::Importer importer;
        assimpOk &= importer.ReadFile(copy, 0) != nullptr;
      }));
#endif
    }
    const double o = Median(ours), i = Median(irrlicht), s = Median(assimp);
    double peer = -1;
    for (auto [p, ok] : {std::pair{i, irrlichtOk}, std::pair{s, assimpOk}})
      if (ok && p > 0 && (peer < 0 || p < peer)) peer = p;
    const double ratio = peer > 0 ? o / peer : -1;
    if (ratio > 0) ratios.push_back(ratio);
    auto mark = [](bool ok) { return ok ? "" : "(failed)"; };
    std::printf("load=%s ours_ms=%.4f%s irrlicht_ms=%.4f%s assimp_ms=%.4f%s ratio=%.2f\n", name.c_str(), o, mark(oursOk),
                i, mark(irrlichtOk), s, mark(assimpOk), ratio);
  }
  if (!ratios.empty())
    std::printf("files=%zu worst_ratio=%.2f (ours over the faster peer; goal <= 1)\n", ratios.size(),
                *std::max_element(ratios.begin(), ratios.end()));

#ifdef KORVA_HAVE_IRRLICHT
  irr->drop();
#endif
  engine->FreeDX(hwnd);
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
