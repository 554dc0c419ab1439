#pragma once
// Pictures of a failing test, for a person to look at. A test hands over what it drew; the
// picture is written as PNG only when that test has failed by its end, into
// $KORVA_TEST_OUTPUT or <temp>/korva-failed-pictures, so a passing run writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dx/Platform.hpp"
#include "platform/win/PngWriter.hpp"

namespace korva::testsupport {

inline std::string FailureFolder() {
  const char* dir = std::getenv("KORVA_TEST_OUTPUT");
  if (dir && *dir) return dir;
  return (std::filesystem::temp_directory_path() / "korva-failed-pictures").string();
}

namespace detail {

struct Kept {
  std::string name;
  dx::Picture picture;
};

inline std::vector<Kept>& KeptPictures() {
  static std::vector<Kept> kept;
  return kept;
}

class FailurePictureWriter : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::vector<Kept> kept = std::move(KeptPictures());
    KeptPictures().clear();
    if (!info.result()->Failed()) return;
    std::error_code ec;
    const std::filesystem::path dir = FailureFolder();
    std::filesystem::create_directories(dir, ec);
    for (const Kept& k : kept) {
      std::string file = std::string(info.test_suite_name()) + "." + info.name() + "." + k.name;
      for (char& c : file)
        if (c == '/') c = '_';
      if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
      const std::string path = (dir / file).string();
      if (win::WritePNG(path, k.picture.width, k.picture.height, k.picture.argb.data(), k.picture.width))
        std::printf("picture of the failed test: %s\n", path.c_str());
    }
  }
};

}  // namespace detail

// Keeps `picture` for writing as `name` should the running test fail.
inline void KeepPictureIfFailed(const std::string& name, dx::Picture picture) {
  static const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::FailurePictureWriter);
    return true;
  }();
  (void)registered;
  detail::KeptPictures().push_back({name, std::move(picture)});
}

// The same for a picture held as rows of 0xAARRGGBB words.
inline void KeepPictureIfFailed(const std::string& name, int32_t w, int32_t h, const uint32_t* argb) {
  dx::Picture p;
  p.width = w;
  p.height = h;
  p.argb.assign(argb, argb + static_cast<size_t>(w) * static_cast<size_t>(h));
  KeepPictureIfFailed(name, std::move(p));
}

}  // namespace korva::testsupport
