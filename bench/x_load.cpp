// Loading each installed .x model: ours (cKorva_Xfile.Load, textures off, through the retained
// mode: parse, normals, groups, conversion, boxes) beside Irrlicht's loader and assimp (no
// post-processing), interleaved in one run. Prints the median wall-clock time of each and the
// ratio of ours to the faster peer.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva.hpp"

#ifdef KORVA_HAVE_ASSIMP
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif
#ifdef KORVA_HAVE_IRRLICHT
// peers/irrlicht_load.cpp
bool IrrlichtLoadBegin();
bool IrrlichtLoad(const char* file);
void IrrlichtLoadEnd();
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's run order stays. An even count gives the upper middle value:
// 1, 2, 3, 4 yields 3. An empty list yields -1, which is how a peer left out of the build shows
// up.
double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// f must return something that converts to bool. Objects local to f are destroyed before the
// second clock reading, so tearing down the assimp importer counts as load time. A failure gives
// -1, which no real duration can equal because the steady clock never runs backwards.
template <class F>
double TimeMs(F&& f) {
  const auto t0 = Clock::now();
  const bool ok = f();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return ok ? ms : -1;
}

// earth.x ships gzipped: inflate it next to the other files in a folder of our own.
std::string Earth(const std::filesystem::path& scratch) {
  for (const char* p :
       {"/usr/share/doc/libirrlicht-dev/media/earth.x.gz", "/usr/share/doc/libirrlicht-doc/media/earth.x.gz"}) {
    gzFile f = gzopen(p, "rb");
    if (!f) continue;
    std::vector<char> out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    const auto path = scratch / "earth.x";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed out for loading.
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
    return path.string();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korva;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  rt::Env().printMessages = false;

  // The process id keeps two runs at the same time from sharing, and later deleting, one folder.
  const auto scratch = std::filesystem::temp_directory_path() / ("korva-x-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<std::string> files;
  if (std::string e = Earth(scratch); !e.empty()) files.push_back(e);
  for (const char* dir : {"/usr/share/assimp/models/X", "/usr/share/assimp-testmodels/models/X"}) {
    if (!std::filesystem::is_directory(dir)) continue;
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".x" || ext == ".X") found.push_back(e.path().string());
    }
    // Directory iteration has no defined order; sorting keeps the output lines in the same order
    // from run to run.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    // Only the first folder that exists is used, even if it holds no .x file.
    break;
  }

  auto engine = rt::New<korva_DX7>();
#ifdef KORVA_HAVE_IRRLICHT
  // When this is false the lambda below returns before calling IrrlichtLoad, so every run records
  // -1 and the column prints -1.
  const bool haveIrrlicht = IrrlichtLoadBegin();
#endif

  for (const auto& file : files) {
    std::vector<double> ours, irrlicht, assimp;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(TimeMs([&] {
        auto model = rt::New<cKorva_Xfile>();
        model->Load(engine, file, rt::False);
        return model->Loaded() == rt::True;
      }));
#ifdef KORVA_HAVE_IRRLICHT
      irrlicht.push_back(TimeMs([&] { return haveIrrlicht && IrrlichtLoad(file.c_str()); }));
#endif
#ifdef KORVA_HAVE_ASSIMP
      assimp.push_back(TimeMs([&] {
        Assimp::Importer importer;
        return importer.ReadFile(file, 0) != nullptr;
      }));
#endif
    }
    // A loader that failed on any run is reported as failed (-1).
    auto med = [](const std::vector<double>& v) {
      // An empty list has no negative entry and falls through to Median, which also returns -1, so
      // "failed" and "not built in" print alike.
      return std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }) ? -1.0 : Median(v);
    };
    const double o = med(ours), i = med(irrlicht), a = med(assimp);
    double peer = -1;
    // Negative times are skipped: with i = -1 and a = 4 the peer is 4, and an o of 8 then prints a
    // ratio of 2.00. If neither peer has a time, the ratio is -1.
    for (double p : {i, a})
      if (p >= 0 && (peer < 0 || p < peer)) peer = p;
    std::printf("load=%s ours_ms=%.3f irrlicht_ms=%.3f assimp_ms=%.3f ratio_to_faster_peer=%.2f\n",
                std::filesystem::path(file).filename().c_str(), o, i, a, (o >= 0 && peer > 0) ? o / peer : -1.0);
  }
#ifdef KORVA_HAVE_IRRLICHT
  IrrlichtLoadEnd();
#endif
  std::error_code ec;
  // The error_code overload does not throw on a file system error, so a failed cleanup cannot end
  // a finished run with an exception.
  std::filesystem::remove_all(scratch, ec);
  return 0;
}
