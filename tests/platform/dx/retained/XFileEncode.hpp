#pragma once
// Test encoders for .x files: a text file turned into the binary token form (32- or 64-bit
// floats) and into MSZIP blocks, so that one fixture is read in all encodings.
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace xtest {

inline void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Binary tokens of a text body: words, quoted strings, braces, and runs of numbers (integer
// runs as integer lists, runs with a decimal point as float lists). Templates are dropped.
inline std::vector<uint8_t> TextToBinary(const std::string& text, int floatBits) {
  std::vector<uint8_t> o;
  const std::string header = "xof 0303bin 00" + std::to_string(floatBits);
  o.insert(o.end(), header.begin(), header.end());
  size_t i = 16;
  std::vector<std::string> run;
  bool runFloat = false;
  auto flush = [&] {
    if (run.empty()) return;
    Put16(o, runFloat ? 7 : 6);
    Put32(o, static_cast<uint32_t>(run.size()));
    for (const auto& w : run) {
      if (!runFloat) {
        Put32(o, static_cast<uint32_t>(std::stoul(w)));
      } else if (floatBits == 32) {
        float f = std::stof(w);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(o, u);
      } else {
        double d = std::stod(w);
        uint64_t u;
        std::memcpy(&u, &d, 8);
        Put32(o, static_cast<uint32_t>(u));
        Put32(o, static_cast<uint32_t>(u >> 32));
      }
    }
    run.clear();
  };
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      ++i;
    } else if (c == '#' || (c == '/' && text[i + 1] == '/')) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '{' || c == '}') {
      flush();
      Put16(o, c == '{' ? 10 : 11);
      ++i;
    } else if (c == '"') {
      flush();
      const size_t e = text.find('"', i + 1);
      Put16(o, 2);
      Put32(o, static_cast<uint32_t>(e - i - 1));
      o.insert(o.end(), text.begin() + i + 1, text.begin() + e);
      Put16(o, 20);
      i = e + 1;
    } else {
      size_t e = i;
      while (e < text.size() && !std::isspace(static_cast<unsigned char>(text[e])) &&
             std::strchr(",;{}\"", text[e]) == nullptr)
        ++e;
      const std::string w = text.substr(i, e - i);
      const bool number = std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-';
      if (number) {
        const bool isFloat = w.find('.') != std::string::npos || w[0] == '-';
        if (!run.empty() && isFloat != runFloat) flush();
        runFloat = isFloat;
        run.push_back(w);
      } else {
        flush();
        Put16(o, 1);
        Put32(o, static_cast<uint32_t>(w.size()));
        o.insert(o.end(), w.begin(), w.end());
      }
      i = e;
    }
  }
  flush();
  return o;
}

// MSZIP form of a plain file: blocks of at most `block` bytes, each deflated with the 32 KB
// before it as its dictionary.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain, size_t block) {
  std::vector<uint8_t> o(plain.begin(), plain.begin() + 16);
  std::memcpy(o.data() + 8, std::memcmp(plain.data() + 8, "txt ", 4) == 0 ? "tzip" : "bzip", 4);
  Put32(o, static_cast<uint32_t>(plain.size()));
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  for (size_t at = 16; at < plain.size(); at += block) {
    const size_t n = std::min(block, plain.size() - at);
    deflateReset(&z);
    const size_t dict = std::min<size_t>(at - 16, 32768);
    if (dict) deflateSetDictionary(&z, plain.data() + at - dict, static_cast<uInt>(dict));
    std::vector<uint8_t> out(deflateBound(&z, n) + 16);
    z.next_in = const_cast<Bytef*>(plain.data() + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    const size_t stored = out.size() - z.avail_out;
    Put16(o, static_cast<uint16_t>(n));
    Put16(o, static_cast<uint16_t>(stored + 2));
    o.push_back('C');
    o.push_back('K');
    o.insert(o.end(), out.begin(), out.begin() + stored);
  }
  deflateEnd(&z);
  return o;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A folder of its own under the test temp folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("korva-x-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  std::string Write(const std::string& name, const std::string& text) const { return Write(name, Bytes(text)); }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  std::string Folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Where the installed third-party models live; empty when the package is absent.
inline std::string AssimpModels() {
  for (const char* p : {"/usr/share/assimp/models", "/usr/share/assimp-testmodels/models"})
    if (std::filesystem::is_directory(p)) return p;
  return {};
}
inline std::string IrrlichtMedia() {
  for (const char* p : {"/usr/share/doc/libirrlicht-dev/media", "/usr/share/doc/libirrlicht-doc/media"})
    if (std::filesystem::exists(std::string(p) + "/earth.x.gz") || std::filesystem::exists(std::string(p) + "/earth.x"))
      return p;
  return {};
}

// The content of a gzipped file (the packages ship some media gzipped); empty when unreadable.
inline std::vector<uint8_t> Gunzip(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

// earth.x of the Irrlicht media written into `folder` (with earth.jpg beside it); empty when
// the media are not installed.
inline std::string EarthInto(const TempFolder& folder) {
  const std::string media = IrrlichtMedia();
  if (media.empty()) return {};
  std::vector<uint8_t> x =
      std::filesystem::exists(media + "/earth.x") ? Gunzip(media + "/earth.x") : Gunzip(media + "/earth.x.gz");
  if (x.empty()) return {};
  std::error_code ec;
  std::filesystem::copy_file(media + "/earth.jpg", folder.Path("earth.jpg"), ec);
  return folder.Write("earth.x", x);
}

}  // namespace xtest
