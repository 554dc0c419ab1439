#pragma once
// Reference decoding of third-party pictures by ImageMagick's convert, run at test time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace korva::testref {

inline bool FileThere(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

inline bool HaveConvert() {
  static const bool have = std::system("convert -version >/dev/null 2>&1") == 0;
  return have;
}

// A scratch directory removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = ::testing::TempDir() + "korva-pic-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Unpacks a .gz file into dir; returns the unpacked path or "" on failure.
inline std::string Gunzip(const std::string& gz, const TempDir& dir) {
  std::string base = gz.substr(gz.find_last_of('/') + 1);
  if (base.size() > 3 && base.substr(base.size() - 3) == ".gz") base.resize(base.size() - 3);
  std::string out = dir.File(base);
  std::string cmd = "gzip -dc '" + gz + "' > '" + out + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

// Where the Debian packages put the pictures the tests read.
inline const std::vector<std::string>& IrrlichtMedia() {
  static const std::vector<std::string> d = {"/usr/share/doc/libirrlicht-doc/media", "/usr/share/doc/libirrlicht-dev/media"};
  return d;
}
inline const std::vector<std::string>& AllegroData() {
  static const std::vector<std::string> d = {"/usr/share/doc/allegro5-doc/examples/data", "/usr/share/allegro5/examples/data"};
  return d;
}
inline const std::vector<std::string>& TkImages() {
  static const std::vector<std::string> d = {"/usr/share/tcltk/tk8.6/images", "/usr/share/tk8.6/images",
                                             "/usr/lib/tcltk/tk8.6/images"};
  return d;
}

// The installed file (name or name.gz) in the first directory that has it, unpacked into dir
// when compressed; "" when absent.
inline std::string Materialise(const std::vector<std::string>& dirs, const std::string& name, const TempDir& dir) {
  for (const auto& d : dirs) {
    std::string p = d + "/" + name;
    if (FileThere(p)) return p;
    if (FileThere(p + ".gz")) return Gunzip(p + ".gz", dir);
  }
  return {};
}

// A picture decoded by convert: 8-bit samples, rows top-down.
struct RefImage {
  int width = 0, height = 0, depth = 0;  // depth: samples per pixel (1 gray ... 4 RGBA)
  std::vector<uint8_t> data;
  uint32_t RGB(int x, int y) const {
    const uint8_t* p = data.data() + (static_cast<size_t>(y) * width + x) * depth;
    if (depth <= 2) return (uint32_t(p[0]) << 16) | (uint32_t(p[0]) << 8) | p[0];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  // Fully transparent pixels carry no colour worth comparing.
  bool Transparent(int x, int y) const {
    if (depth != 2 && depth != 4) return false;
    return data[(static_cast<size_t>(y) * width + x) * depth + depth - 1] == 0;
  }
};

// Decodes the first image of a file with convert into a PAM file and reads it back.
inline bool ConvertDecode(const std::string& file, const TempDir& dir, RefImage& out) {
  std::string pam = dir.File("reference.pam");
  // -auto-orient: ImageMagick keeps a bottom-left TGA in file row order and only tags it.
  std::string cmd = "convert '" + file + "[0]' -auto-orient -depth 8 pam:'" + pam + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(pam, std::ios::binary);
  std::string line, tupl;
  int maxval = 0;
  std::getline(in, line);
  if (line != "P7") return false;
  while (std::getline(in, line) && line != "ENDHDR") {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "WIDTH") ls >> out.width;
    else if (key == "HEIGHT") ls >> out.height;
    else if (key == "DEPTH") ls >> out.depth;
    else if (key == "MAXVAL") ls >> maxval;
  }
  if (maxval != 255 || out.width <= 0 || out.height <= 0 || out.depth < 1 || out.depth > 4) return false;
  out.data.resize(static_cast<size_t>(out.width) * out.height * out.depth);
  in.read(reinterpret_cast<char*>(out.data.data()), static_cast<std::streamsize>(out.data.size()));
  return static_cast<size_t>(in.gcount()) == out.data.size();
}

struct Difference {
  int maxChannel = 0;
  double meanChannel = 0;
  int pixelsOff = 0;  // pixels with a channel off by more than the tolerance
  std::string firstOff;
};

// Compares 0x..RRGGBB pixels of ours with the reference, skipping transparent ones.
inline Difference Compare(const RefImage& ref, const std::function<uint32_t(int, int)>& ours, int tolerance) {
  Difference d;
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      if (ref.Transparent(x, y)) continue;
      uint32_t a = ours(x, y), b = ref.RGB(x, y);
      int worst = 0;
      for (int s = 0; s < 24; s += 8) {
        int diff = std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
        worst = std::max(worst, diff);
        sum += diff;
        ++n;
      }
      d.maxChannel = std::max(d.maxChannel, worst);
      if (worst > tolerance) {
        if (d.pixelsOff == 0) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "(%d,%d) ours %06X reference %06X", x, y, a & 0xFFFFFFu, b);
          d.firstOff = buf;
        }
        ++d.pixelsOff;
      }
    }
  d.meanChannel = n ? sum / static_cast<double>(n) : 0;
  return d;
}

}  // namespace korva::testref
