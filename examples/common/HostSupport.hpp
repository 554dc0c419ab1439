#pragma once
// What the example hosts share: whole-number options checked in full, a temporary folder
// removed on every way out, and media files that Debian installs gzipped, unpacked into it.
#include <stdlib.h>
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korva::examples {

// A fresh folder under the system's temporary folder, removed with its contents when this
// goes, errors included; `dir` is empty when it could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) dir = buf.data();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string dir;
};

// A whole decimal number within [lo, hi]; nothing for sign junk, trailing text or overflow.
inline std::optional<int> WholeNumber(const std::string& text, int lo, int hi) {
  int v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
  return v;
}

// Unpacks the gzip file `gz` into `dir` as its name without ".gz"; empty when it cannot.
inline std::string Gunzip(const std::string& gz, const std::string& dir) {
  namespace fs = std::filesystem;
  if (!fs::exists(gz)) return {};
  const std::string out = (fs::path(dir) / fs::path(gz).stem()).string();
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) return {};
  FILE* f = std::fopen(out.c_str(), "wb");
  bool ok = f != nullptr;
  char buf[1 << 15];
  int n = 0;
  while (ok && (n = gzread(in, buf, sizeof buf)) > 0) ok = std::fwrite(buf, 1, static_cast<size_t>(n), f) == size_t(n);
  ok = ok && n == 0;
  gzclose(in);
  if (f) std::fclose(f);
  return ok ? out : std::string();
}

}  // namespace korva::examples
