// Shared by the fuzz targets: the decode limits a run uses and a scratch file for the readers
// that take a path.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/DecodedImage.hpp"

namespace korva::fuzz {

// Lowers the decode limits so that tiny files announcing huge pictures stay fast, unless
// KORVA_FUZZ_REAL_LIMITS is set: then the defaults hold, as callers meet them, and the
// fuzzer's memory cap catches a file that makes the decoders allocate far beyond its size.
inline void UseLimits(int32_t maxSide, int64_t maxPixels) {
  static const bool real = std::getenv("KORVA_FUZZ_REAL_LIMITS") != nullptr;
  if (real) return;
  win::TheDecodeLimits().maxSide = maxSide;
  win::TheDecodeLimits().maxPixels = maxPixels;
}

// A path holding exactly `data`: an anonymous in-memory file (no scratch file is left behind),
// named through /proc. Empty when it cannot be made.
inline std::string ScratchFile(const uint8_t* data, size_t size) {
  static const int fd = ::memfd_create("korva-fuzz", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return {};
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace korva::fuzz
