#pragma once
// What the example hosts share: whole-number options checked in full, and media files that
// Debian installs gzipped, unpacked into a temporary folder.
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace korva::examples {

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
