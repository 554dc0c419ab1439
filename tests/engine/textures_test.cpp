// Texture creation from real pictures of every format the engine reads, blank, colour-keyed and
// bump-map textures, pictures drawn through GDI, and sphere-map coordinates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "images/PCX.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"
#include "platform/win/PngWriter.hpp"
#include "render_support.hpp"
#include "support/FailurePictures.hpp"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;
using korva::win::PixelFormat;

// --- pictures as plain pixels ------------------------------------------------------------------

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * w + x]; }
};

Image FromSurface(const Surface& s) {
  dx::Picture p = dx::Platform::SurfacePicture(*s);
  return Image{p.width, p.height, p.argb};
}

Image FromBitmap(korva::win::HBITMAP hbm) {
  korva::win::PixelView v;
  Image img;
  if (!korva::win::BitmapPixels(hbm, v)) return img;
  img.w = v.width, img.h = v.height;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) img.argb.push_back(0xFF000000u | v.ARGB(x, y));
  return img;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
uint32_t U16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (b[o + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t o) { return U16(b, o) | (U16(b, o + 2) << 16); }

// Our own readers of the two simplest layouts, independent of the platform's decoders.
Image DecodeBmp24(const std::string& path) {
  auto b = ReadFile(path);
  Image img;
  img.w = static_cast<int>(U32(b, 18));
  img.h = static_cast<int>(U32(b, 22));
  const size_t off = U32(b, 10), row = (3 * img.w + 3) & ~3;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const size_t p = off + (img.h - 1 - y) * row + 3 * x;
      img.argb.push_back(0xFF000000u | (b[p + 2] << 16) | (b[p + 1] << 8) | b[p]);
    }
  return img;
}
Image DecodeTga24(const std::string& path) {
  auto b = ReadFile(path);
  Image img;
  img.w = static_cast<int>(U16(b, 12));
  img.h = static_cast<int>(U16(b, 14));
  const size_t off = 18 + b[0];
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const size_t p = off + (static_cast<size_t>(img.h - 1 - y) * img.w + x) * 3;
      img.argb.push_back(0xFF000000u | (b[p + 2] << 16) | (b[p + 1] << 8) | b[p]);
    }
  return img;
}

// Mean channel difference of an 8 x 8 grid of cell averages: small when `tex` holds the whole
// of `ref` scaled to its size, whatever filter did the scaling. `flip` compares against the
// picture upside down (1) or mirrored (2) instead.
double CellError(const Image& tex, const Image& ref, int flip = 0) {
  constexpr int N = 8;
  auto avg = [](const Image& im, int cx, int cy, int flipMode, int c) {
    const int x0 = cx * im.w / N, x1 = (cx + 1) * im.w / N, y0 = cy * im.h / N, y1 = (cy + 1) * im.h / N;
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        int xx = flipMode == 2 ? im.w - 1 - x : x, yy = flipMode == 1 ? im.h - 1 - y : y;
        s += (im.At(xx, yy) >> (8 * c)) & 0xFF;
        ++n;
      }
    return n ? s / n : 0.0;
  };
  double err = 0;
  for (int cy = 0; cy < N; ++cy)
    for (int cx = 0; cx < N; ++cx)
      for (int c = 0; c < 3; ++c) err += std::fabs(avg(tex, cx, cy, 0, c) - avg(ref, cx, cy, flip, c));
  return err / (N * N * 3);
}

bool AllZero(const Surface& s) {
  dx::DDSURFACEDESC2 d;
  s->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
  bool zero = true;
  for (int y = 0; y < d.lHeight && zero; ++y)
    for (int x = 0; x < d.lWidth && zero; ++x) zero = s->GetLockedPixel(x, y) == 0;
  s->Unlock(dx::RECT{});
  return zero;
}

// --- the real pictures -------------------------------------------------------------------------

const char* kIrrMedia = "/usr/share/doc/libirrlicht-dev/media/";
const char* kAllegroData = "/usr/share/doc/allegro5-doc/examples/data/";
const char* kTkImages = "/usr/share/tcltk/tk8.6/images/";

// A scratch folder of this test program, with the gzip-compressed pictures unpacked into it.
class Pictures {
 public:
  static Pictures& Get() {
    static Pictures p;
    return p;
  }
  const std::string& Dir() const { return dir_; }
  // The installed file, or "" when its package is absent. "name.gz" files are unpacked as
  // `as` (the name the engine sees).
  std::string Installed(const std::string& path, const std::string& as = {}) {
    if (!fs::exists(path)) return {};
    if (as.empty()) return path;
    std::string out = dir_ + "/" + as;
    fs::create_directories(fs::path(out).parent_path());
    if (!fs::exists(out)) {
      std::string cmd = "gzip -dc '" + path + "' > '" + out + "' 2>/dev/null";
      if (std::system(cmd.c_str()) != 0 || fs::file_size(out) == 0) {
        fs::remove(out);
        return {};
      }
    }
    return out;
  }
  std::string Copy(const std::string& path, const std::string& as) {
    if (path.empty()) return {};
    std::string out = dir_ + "/" + as;
    fs::create_directories(fs::path(out).parent_path());
    fs::copy_file(path, out, fs::copy_options::overwrite_existing);
    return out;
  }
  ~Pictures() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  Pictures() : dir_((fs::temp_directory_path() / ("korva_textures_" + std::to_string(getpid()))).string()) {
    fs::create_directories(dir_);
  }
  std::string dir_;
};

#define REQUIRE_FILE(var, expr)                                                   \
  const std::string var = (expr);                                                 \
  if (var.empty()) GTEST_SKIP() << "picture not installed (Debian documentation packages)"

// How a test obtains the reference pixels of a picture.
enum class Ref { Bmp24, Tga24, Loader, Pcx };

Image Reference(const std::string& path, Ref how) {
  switch (how) {
    case Ref::Bmp24: return DecodeBmp24(path);
    case Ref::Tga24: return DecodeTga24(path);
    case Ref::Loader: return FromBitmap(korva::win::LoadPicture(path)->Handle());
    case Ref::Pcx: return FromBitmap(korva::PCX::LoadPCX(path)->Handle());
  }
  return {};
}

class TextureCreationTest : public EngineFixture {
 protected:
  static dx::DDSURFACEDESC2 Desc(const Surface& s) {
    dx::DDSURFACEDESC2 d;
    s->GetSurfaceDesc(d);
    return d;
  }
  static void ExpectSize(const Surface& s, int w, int h) {
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Width(), w);
    EXPECT_EQ(s->Height(), h);
  }
};

// --- the picture road of the model classes -------------------------------------------------------

TEST_F(TextureCreationTest, CreateTextureEXHoldsTheWholePictureOfEveryFormatAtTheRequestedSize) {
  auto& pics = Pictures::Get();
  struct Case {
    const char* label;
    std::string file;
    Ref ref;
    bool mirrorDiffers = true;  // false for pictures that look alike mirrored
  };
  const std::vector<Case> cases = {
      {"bmp24", pics.Installed(std::string(kIrrMedia) + "fire.bmp.gz", "fire.bmp"), Ref::Bmp24, false},
      {"bmp24_large", pics.Installed(std::string(kAllegroData) + "fakeamp.bmp"), Ref::Bmp24},
      {"bmp8", pics.Installed(std::string(kIrrMedia) + "faerie2.bmp.gz", "faerie2.bmp"), Ref::Loader},
      {"bmp8_rle", pics.Installed(std::string(kAllegroData) + "alexlogo.bmp"), Ref::Loader},
      {"BMP_upper", pics.Installed(std::string(kIrrMedia) + "irrlichtlogo.BMP"), Ref::Loader},
      {"gif", pics.Installed(std::string(kTkImages) + "logo100.gif"), Ref::Loader},
      {"jpg", pics.Installed(std::string(kIrrMedia) + "wall.jpg"), Ref::Loader},
      {"jpg_photo", pics.Installed(std::string(kAllegroData) + "obp.jpg"), Ref::Loader},
      {"pcx8", pics.Installed(std::string(kAllegroData) + "mysha.pcx"), Ref::Pcx},
      {"pcx8_odd", pics.Installed(std::string(kAllegroData) + "planet.pcx"), Ref::Pcx},
      {"pcx24", pics.Installed(std::string(kAllegroData) + "mask.pcx"), Ref::Pcx},
      {"tga24", pics.Installed(std::string(kIrrMedia) + "Particle.tga.gz", "Particle.tga"), Ref::Tga24, false},
  };
  int tested = 0;
  for (const auto& c : cases) {
    if (c.file.empty()) continue;
    const Image ref = Reference(c.file, c.ref);
    ASSERT_GT(ref.w, 0) << c.label;
    for (auto [w, h] : {std::pair{64, 64}, {128, 64}, {32, 96}}) {
      SCOPED_TRACE(std::string(c.label) + " " + std::to_string(w) + "x" + std::to_string(h));
      Surface t = engine->CreateTextureEX(c.file, w, h);
      ExpectSize(t, w, h);
      EXPECT_EQ(t->Format(), PixelFormat::RGB565);
      Image tex = FromSurface(t);
      korva::testsupport::KeepPictureIfFailed("texture_" + std::string(c.label) + "_" + std::to_string(w) +
                                                   "x" + std::to_string(h),
                                              dx::Platform::SurfacePicture(*t));
      const double err = CellError(tex, ref);
      // Bilinear shrinking of sharp text aliases a little; upside down or mirrored the
      // picture would be much further off.
      EXPECT_LT(err, 20.0);
      EXPECT_LT(err, 0.6 * CellError(tex, ref, 1));
      if (c.mirrorDiffers) {
        EXPECT_LT(err, 0.7 * CellError(tex, ref, 2));
      }
    }
    ++tested;
  }
  if (tested == 0) GTEST_SKIP() << "no picture package installed";
}

TEST_F(TextureCreationTest, ReaderIsChosenBySubstringsOfTheWholeName) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(pcx, pics.Installed(std::string(kAllegroData) + "mysha.pcx"));
  REQUIRE_FILE(tga, pics.Installed(std::string(kIrrMedia) + "Particle.tga.gz", "Particle.tga"));

  // A PCX picture in a folder named Bmps goes to the picture loader, which cannot read it.
  const std::string inBmps = pics.Copy(pcx, "Bmps/mysha.pcx");
  EXPECT_EQ(ErrorOf([&] { engine->CreateTextureEX(inBmps, 64, 64); }), rt::errInvalidPicture);

  // "TGA" in upper case names no reader: a blank texture whose texels are not written.
  const std::string upper = pics.Copy(tga, "PARTICLE.TGA");
  Surface blank = engine->CreateTextureEX(upper, 64, 64);
  ExpectSize(blank, 64, 64);
  EXPECT_TRUE(AllZero(blank));
  Surface none = engine->CreateTextureEX(pics.Dir() + "/model.skin", 16, 8);
  ExpectSize(none, 16, 8);
  EXPECT_TRUE(AllZero(none));

  // A lower-case "tga" anywhere in the name reads the file as a TGA picture.
  const std::string hidden = pics.Copy(tga, "tga_textures/particle.img");
  Surface t = engine->CreateTextureEX(hidden, 64, 64);
  EXPECT_LT(CellError(FromSurface(t), DecodeTga24(tga)), 12.0);
  EXPECT_FALSE(AllZero(t));
}

TEST_F(TextureCreationTest, CreateTextureEXFailuresReachTheCallerExceptOnTheTgaRoad) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(bmp, pics.Installed(std::string(kIrrMedia) + "fire.bmp.gz", "fire.bmp"));
  REQUIRE_FILE(tga, pics.Installed(std::string(kIrrMedia) + "Particle.tga.gz", "Particle.tga"));

  EXPECT_EQ(ErrorOf([&] { engine->CreateTextureEX(pics.Dir() + "/missing.bmp", 64, 64); }), rt::errFileNotFound);
  // A width without a height: the blank texture cannot be made.
  EXPECT_NE(ErrorOf([&] { engine->CreateTextureEX(bmp, 64, 0); }), 0);
  // On the TGA road the failure is skipped once the picture is painted: Nothing comes back.
  Surface t;
  EXPECT_EQ(ErrorOf([&] { t = engine->CreateTextureEX(tga, 64, 0); }), 0);
  EXPECT_TRUE(t.IsNothing());
}

// --- blank and loaded textures ---------------------------------------------------------------------

TEST_F(TextureCreationTest, BlankTexturesTakeTheFirstPlainFormatAndTheRequestedSize) {
  Surface t = engine->CreateTexture("");
  ExpectSize(t, 256, 256);
  EXPECT_EQ(t->Format(), PixelFormat::RGB565);
  dx::DDSURFACEDESC2 d = Desc(t);
  EXPECT_EQ(d.ddsCaps.lCaps & 0x1800, 0x1800);  // a software device keeps textures in system memory
  EXPECT_EQ(d.ddsCaps.lCaps2, 0);
  EXPECT_TRUE(AllZero(t));

  ExpectSize(engine->CreateTexture("", 64, 32), 64, 32);
  // A width without a height asks for a 0 x 0 surface: the platform refuses it.
  try {
    engine->CreateTexture("", 64, 0);
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_TRUE(e.IsPlatform());
  }
}

TEST_F(TextureCreationTest, UnreadableFileGivesABlankTextureOfTheSizeOrNothing) {
  const std::string missing = Pictures::Get().Dir() + "/missing.bmp";
  Surface t = engine->CreateTexture(missing, 64, 64);
  ExpectSize(t, 64, 64);
  EXPECT_TRUE(AllZero(t));
  Surface none;
  EXPECT_EQ(ErrorOf([&] { none = engine->CreateTexture(missing); }), 0);
  EXPECT_TRUE(none.IsNothing());
}

TEST_F(TextureCreationTest, CreateTextureLoadsAPictureAtItsOwnOrTheGivenSize) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(bmp, pics.Installed(std::string(kIrrMedia) + "fire.bmp.gz", "fire.bmp"));
  const Image ref = DecodeBmp24(bmp);
  Surface own = engine->CreateTexture(bmp);
  ExpectSize(own, ref.w, ref.h);
  EXPECT_LT(CellError(FromSurface(own), ref), 8.0);
  Surface fitted = engine->CreateTexture(bmp, 32, 32);
  ExpectSize(fitted, 32, 32);
  EXPECT_LT(CellError(FromSurface(fitted), ref), 12.0);
}

TEST_F(TextureCreationTest, TexturePlacementFollowsEachMembersRule) {
  dx::Platform::EnableHardwareDevice(true);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  ASSERT_EQ(engine->D3D_DEV()->GetDeviceGuid(), "IID_IDirect3DHALDevice");
  ASSERT_EQ(engine->MEMORY(), 0x4000);
  auto caps = [](const Surface& s) {
    dx::DDSURFACEDESC2 d;
    s->GetSurfaceDesc(d);
    return std::pair{d.ddsCaps.lCaps & 0x1800, d.ddsCaps.lCaps2};
  };
  const std::pair managed{0x1000, 0x10}, system{0x1800, 0};

  EXPECT_EQ(caps(engine->CreateTexture("", 8, 8)), managed);
  EXPECT_EQ(caps(engine->CreateTexture_ALPHA("", korva::D3DTEXTR_DEFAULT, 8, 8)), managed);
  EXPECT_EQ(caps(engine->CreateTexture_BUMPmap("", 8, 8)), managed);
  EXPECT_EQ(caps(engine->LoadSimpleTexture("", 8, 8)), managed);

  // Too little free video memory: only CreateTexture looks at it.
  dx::Platform::SetFreeVideoMemory(65535);
  EXPECT_EQ(caps(engine->CreateTexture("", 8, 8)), system);
  EXPECT_EQ(caps(engine->CreateTexture_ALPHA("", korva::D3DTEXTR_DEFAULT, 8, 8)), managed);
  dx::Platform::SetFreeVideoMemory(65536);
  EXPECT_EQ(caps(engine->CreateTexture("", 8, 8)), managed);

  // The software device: system memory for all four.
  dx::Platform::EnableHardwareDevice(false);
  ASSERT_EQ(engine->Initialize_Windowed(hwnd), rt::True);
  EXPECT_EQ(caps(engine->CreateTexture("", 8, 8)), system);
  EXPECT_EQ(caps(engine->CreateTexture_ALPHA("", korva::D3DTEXTR_DEFAULT, 8, 8)), system);
  EXPECT_EQ(caps(engine->CreateTexture_BUMPmap("", 8, 8)), system);
  EXPECT_EQ(caps(engine->LoadSimpleTexture("", 8, 8)), system);
}

// --- colour-keyed textures ---------------------------------------------------------------------------

// A 24-bit BMP written by the test: one row of the given colours (0xRRGGBB).
std::string WriteBmp(const std::string& name, const std::vector<uint32_t>& row, int rows = 2) {
  const int w = static_cast<int>(row.size()), stride = (3 * w + 3) & ~3;
  std::vector<uint8_t> b(54 + stride * rows, 0);
  auto put32 = [&](size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(rows));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      size_t p = 54 + y * stride + 3 * x;
      b[p] = row[x] & 0xFF, b[p + 1] = (row[x] >> 8) & 0xFF, b[p + 2] = (row[x] >> 16) & 0xFF;
    }
  std::string path = Pictures::Get().Dir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  return path;
}

// Small pictures written by the tests: `px` holds w x h colours (0xRRGGBB), top row first.
struct Pixels {
  int w, h;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = Pictures::Get().Dir() + "/" + name;
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

void Put16(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  b[o] = static_cast<uint8_t>(v), b[o + 1] = static_cast<uint8_t>(v >> 8);
}

// Uncompressed 24-bit TGA, rows bottom-up.
std::vector<uint8_t> TgaBytes(const Pixels& p) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2;
  Put16(b, 12, p.w);
  Put16(b, 14, p.h);
  b[16] = 24;
  for (int y = p.h - 1; y >= 0; --y)
    for (int x = 0; x < p.w; ++x) {
      const uint32_t c = p.At(x, y);
      b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
    }
  return b;
}

// 8-bit run-length PCX with a 256-colour palette (p.w even, at most 256 colours).
std::vector<uint8_t> PcxBytes(const Pixels& p) {
  std::vector<uint8_t> b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  Put16(b, 8, p.w - 1);
  Put16(b, 10, p.h - 1);
  b[65] = 1;
  Put16(b, 66, p.w);
  Put16(b, 68, 1);
  std::vector<uint32_t> palette;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w;) {
      const uint32_t c = p.At(x, y);
      int run = 1;
      while (x + run < p.w && p.At(x + run, y) == c) ++run;
      auto it = std::find(palette.begin(), palette.end(), c);
      if (it == palette.end()) it = palette.insert(palette.end(), c);
      const auto index = static_cast<uint8_t>(it - palette.begin());
      if (run > 1 || index >= 0xC0) {
        b.insert(b.end(), {static_cast<uint8_t>(0xC0 | run), index});
      } else {
        b.push_back(index);
      }
      x += run;
    }
  b.push_back(12);
  for (int k = 0; k < 256; ++k) {
    const uint32_t c = k < static_cast<int>(palette.size()) ? palette[k] : 0;
    b.insert(b.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  return b;
}

// 24-bit BMP, rows bottom-up.
std::vector<uint8_t> BmpBytes(const Pixels& p) {
  const int stride = (3 * p.w + 3) & ~3;
  std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * p.h, 0);
  auto put32 = [&](size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(p.w));
  put32(22, static_cast<uint32_t>(p.h));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const size_t o = 54 + static_cast<size_t>(p.h - 1 - y) * stride + 3 * x;
      const uint32_t c = p.At(x, y);
      b[o] = c & 0xFF, b[o + 1] = (c >> 8) & 0xFF, b[o + 2] = (c >> 16) & 0xFF;
    }
  return b;
}

// A 4 x 2 picture of colours that 16 bits hold exactly, no two alike, so that any turn,
// mirror or shift shows.
const Pixels kSmall{4, 2, {0xF80000, 0x00FC00, 0x0000F8, 0xF8FCF8, 0x808080, 0x000000, 0xF8F800, 0x00FCF8}};

TEST_F(TextureCreationTest, EachReaderTakesTheNamesItsSubstringChooses) {
  enum class Content { Tga, Pcx, Bmp };
  enum class Expect { Picture, Blank, InvalidPicture };
  struct Case {
    const char* name;
    Content content;
    Expect expect;
  };
  const Case cases[] = {
      {"roads/tga/picture.dat", Content::Tga, Expect::Picture},     // "tga" anywhere, lower case
      {"roads/PICTURE.TGA", Content::Tga, Expect::Blank},           // upper case: no reader
      {"roads/Picture.Tga", Content::Tga, Expect::Blank},
      {"roads/plain.pcx", Content::Pcx, Expect::Picture},
      {"roads/plain.Pcx.tga", Content::Pcx, Expect::Picture},       // PCX is tested before tga
      {"roads/Bmps/plain.pcx", Content::Pcx, Expect::InvalidPicture},  // BMP first: the picture loader
      {"roads/shot.bmp.tga", Content::Bmp, Expect::Picture},
      {"roads/photo.Jpg", Content::Bmp, Expect::Picture},           // the loader reads what it finds
      {"roads/tga_look.gif", Content::Tga, Expect::InvalidPicture},
      {"roads/picture.dat", Content::Tga, Expect::Blank},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteFixture(c.name, c.content == Content::Tga   ? TgaBytes(kSmall)
                                                  : c.content == Content::Pcx ? PcxBytes(kSmall)
                                                                              : BmpBytes(kSmall));
    Surface t;
    const int err = ErrorOf([&] { t = engine->CreateTextureEX(file, kSmall.w, kSmall.h); });
    if (c.expect == Expect::InvalidPicture) {
      EXPECT_EQ(err, rt::errInvalidPicture);
      continue;
    }
    ASSERT_EQ(err, 0);
    ExpectSize(t, kSmall.w, kSmall.h);
    ASSERT_EQ(t->Format(), PixelFormat::RGB565);
    if (c.expect == Expect::Blank) {
      EXPECT_TRUE(AllZero(t));
      continue;
    }
    const Image tex = FromSurface(t);
    for (int y = 0; y < kSmall.h; ++y)
      for (int x = 0; x < kSmall.w; ++x)
        EXPECT_EQ(tex.At(x, y), korva::win::ToARGB(PixelFormat::RGB565,
                                                   korva::win::FromARGB(PixelFormat::RGB565,
                                                                        0xFF000000u | kSmall.At(x, y))))
            << x << "," << y;
  }
}

TEST_F(TextureCreationTest, PlatformFailuresReachTheCallerOrAreSkippedAsEachMemberPromises) {
  const std::string bmp = WriteFixture("faults/small.bmp", BmpBytes(kSmall));
  const std::string gif = WriteFixture("faults/small_bmp_inside.gif", BmpBytes(kSmall));  // through GDI
  const std::string tga = WriteFixture("faults/small.tga", TgaBytes(kSmall));
  const int32_t code = dx::DDERR_GENERIC;
  enum class Result { Error, Nothing, Blank, Surface };
  struct Case {
    const char* name;
    int32_t dx::FaultPlan::*fault;
    std::function<Surface()> call;
    Result result;
  };
  dx::DDSURFACEDESC2 desc;
  const std::vector<Case> cases = {
      {"CreateTexture blank", &dx::FaultPlan::createSurface, [&] { return engine->CreateTexture("", 8, 8); },
       Result::Error},
      {"CreateTexture unreadable, sized", &dx::FaultPlan::createSurfaceFromFile,
       [&] { return engine->CreateTexture(bmp, 8, 8); }, Result::Blank},
      {"CreateTexture unreadable, no size", &dx::FaultPlan::createSurfaceFromFile,
       [&] { return engine->CreateTexture(bmp); }, Result::Nothing},
      {"CreateTexture_ALPHA key pass", &dx::FaultPlan::lock,
       [&] { return engine->CreateTexture_ALPHA(bmp, korva::D3DTEXTR_TRANSPARENTBLACK, 0, 0); }, Result::Error},
      {"CreateTexture_ALPHA without key", &dx::FaultPlan::lock,
       [&] { return engine->CreateTexture_ALPHA(bmp, static_cast<korva::TEXTUREFLAGS>(3), 0, 0); },
       Result::Surface},
      {"CreateTexture_ALPHA file", &dx::FaultPlan::createSurfaceFromFile,
       [&] { return engine->CreateTexture_ALPHA(bmp, korva::D3DTEXTR_DEFAULT, 8, 8); }, Result::Error},
      {"CreateTexture_BUMPmap", &dx::FaultPlan::lock, [&] { return engine->CreateTexture_BUMPmap("", 8, 8); },
       Result::Error},
      {"LoadSimpleTexture blank", &dx::FaultPlan::createSurface,
       [&] { return engine->LoadSimpleTexture("", 8, 8); }, Result::Nothing},
      {"LoadSimpleTexture file", &dx::FaultPlan::createSurfaceFromFile,
       [&] { return engine->LoadSimpleTexture(bmp, 8, 8); }, Result::Nothing},
      {"LoadSimpleTexture through GDI", &dx::FaultPlan::getDC,
       [&] { return engine->LoadSimpleTexture(gif, 8, 8); }, Result::Blank},
      {"KreateSurfaceFromFile", &dx::FaultPlan::createSurface,
       [&] { return engine->KreateSurfaceFromFile(bmp, desc = dx::DDSURFACEDESC2{}); }, Result::Nothing},
      {"CreateTextureEX picture loader", &dx::FaultPlan::getDC,
       [&] { return engine->CreateTextureEX(bmp, 8, 8); }, Result::Error},
      {"CreateTextureEX TGA, no DC", &dx::FaultPlan::getDC, [&] { return engine->CreateTextureEX(tga, 8, 8); },
       Result::Blank},
      {"CreateTextureEX TGA, no texture", &dx::FaultPlan::createSurface,
       [&] { return engine->CreateTextureEX(tga, 8, 8); }, Result::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dx::Platform::Faults().*c.fault = code;
    Surface s;
    int hresult = 0;
    try {
      s = c.call();
    } catch (const rt::Error& e) {
      EXPECT_TRUE(e.IsPlatform());
      hresult = e.HResult() != 0 ? e.HResult() : -1;
    }
    dx::Platform::Faults() = dx::FaultPlan{};
    if (c.result == Result::Error) {
      EXPECT_EQ(hresult, code);
      continue;
    }
    ASSERT_EQ(hresult, 0);
    if (c.result == Result::Nothing) {
      EXPECT_TRUE(s.IsNothing());
      continue;
    }
    ASSERT_TRUE(s);
    if (c.result == Result::Blank) {
      ExpectSize(s, 8, 8);
      EXPECT_TRUE(AllZero(s));
    }
  }
  // The caller's description is completed even when no surface could be made.
  EXPECT_EQ(desc.lFlags, 0x7);
  EXPECT_EQ(desc.lWidth, kSmall.w);
  EXPECT_EQ(desc.lHeight, kSmall.h);
}

TEST_F(TextureCreationTest, ColourKeySetsTheAlphaOfEveryTexelButTheKeyColour) {
  // Black, near black (0 in five bits), red, grey, near white (all ones in five bits), white.
  const std::vector<uint32_t> row = {0x000000, 0x070707, 0xFF0000, 0x808080, 0xFCFCFC, 0xFFFFFF};
  const std::string bmp = WriteBmp("keys.bmp", row);
  struct Case {
    korva::TEXTUREFLAGS flags;
    PixelFormat format;
    std::vector<int> alpha;  // expected alpha bit per column
  };
  const Case cases[] = {
      {korva::D3DTEXTR_TRANSPARENTBLACK, PixelFormat::ARGB1555, {0, 0, 1, 1, 1, 1}},
      {korva::D3DTEXTR_TRANSPARENTWHITE, PixelFormat::ARGB1555, {1, 1, 1, 1, 0, 0}},
      {static_cast<korva::TEXTUREFLAGS>(3), PixelFormat::ARGB1555, {0, 0, 0, 0, 0, 0}},  // alpha, no key pass
      {korva::D3DTEXTR_DEFAULT, PixelFormat::RGB565, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    Surface t = engine->CreateTexture_ALPHA(bmp, c.flags, 0, 0);
    ExpectSize(t, 6, 2);
    ASSERT_EQ(t->Format(), c.format);
    dx::DDPIXELFORMAT pf;
    t->GetPixelFormat(pf);
    EXPECT_EQ(pf.lFlags, c.format == PixelFormat::ARGB1555 ? 0x41 : 0x40);
    dx::DDSURFACEDESC2 d;
    t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t v = static_cast<uint32_t>(t->GetLockedPixel(x, y));
        if (c.format == PixelFormat::ARGB1555) {
          EXPECT_EQ((v >> 15) & 1, static_cast<uint32_t>(c.alpha[x])) << x;
        }
        // The colour bits are the picture's.
        EXPECT_EQ(korva::win::ToARGB(c.format, v) & 0xFFFFFF,
                  korva::win::ToARGB(c.format, korva::win::FromARGB(c.format, row[x])) & 0xFFFFFF)
            << x;
      }
    t->Unlock(dx::RECT{});
  }
  // A blank keyed texture: every texel is the key black and stays transparent.
  Surface blank = engine->CreateTexture_ALPHA("", korva::D3DTEXTR_TRANSPARENTBLACK, 8, 4);
  ExpectSize(blank, 8, 4);
  EXPECT_TRUE(AllZero(blank));
  EXPECT_NE(ErrorOf([&] { engine->CreateTexture_ALPHA(Pictures::Get().Dir() + "/none.bmp", korva::D3DTEXTR_DEFAULT,
                                                      8, 8); }),
            0);
}

TEST_F(TextureCreationTest, BlackKeyedPictureShowsTheFrameThroughItsBackground) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(bmp, pics.Installed(std::string(kIrrMedia) + "particlered.bmp.gz", "particlered.bmp"));
  Surface t = engine->CreateTexture_ALPHA(bmp, korva::D3DTEXTR_TRANSPARENTBLACK, 64, 64);
  ExpectSize(t, 64, 64);
  const Image tex = FromSurface(t);
  korva::testsupport::KeepPictureIfFailed("texture_keyed_particle", dx::Platform::SurfacePicture(*t));

  Clear(0xFF2040C0u);
  dev->SetTexture(0, t);
  engine->TransAlpha_Enable();
  DrawScreenQuad(16, -4, 144, 124);
  Save("texture_keyed_over_blue");
  auto f = Frame();
  // Where the texture is black the frame shows; where it is bright the texture does.
  int frameShows = 0, textureShows = 0;
  for (int y = 4; y < kH - 4; y += 4)
    for (int x = 20; x < 140; x += 4) {
      const uint32_t texel = tex.At((x - 16) * 64 / 128, (y + 4) * 64 / 128);
      if (texel == 0 && ColourDistance(f.At(x, y), 0xFF2040C0u) <= 8) ++frameShows;  // key black, alpha 0
      if (Red(texel) > 200 && Red(f.At(x, y)) > 150) ++textureShows;
    }
  EXPECT_GT(frameShows, 100);
  EXPECT_GT(textureShows, 10);
}

// --- bump maps ---------------------------------------------------------------------------------------

int16_t BumpTexel(int x, int y, int w, int h) {
  const double fx = static_cast<double>(x) / w - 0.5, fy = static_cast<double>(y) / h - 0.5;
  const double r = std::sqrt(fx * fx + fy * fy);
  const double du = 32 * std::cos(300 * r) * std::exp(-5 * r) + 16 * std::cos(150 * (fx + fy)) +
                    7 * std::cos(140 * (0.85 * fx - fy));
  const double dv = 32 * std::sin(300 * r) * std::exp(-5 * r) + 16 * std::sin(150 * (fx + fy)) +
                    7 * std::sin(140 * (0.85 * fx - fy));
  const int iu = static_cast<int>(std::nearbyint(du)), iv = static_cast<int>(std::nearbyint(dv));
  return static_cast<int16_t>((iu & 0xFF) | ((iv & 0xFF) << 8));
}

TEST_F(TextureCreationTest, BumpMapHoldsTheRippleAsSignedDuDvBytes) {
  Surface t = engine->CreateTexture_BUMPmap("", 64, 64);
  ExpectSize(t, 64, 64);
  ASSERT_EQ(t->Format(), PixelFormat::DUDV88);
  dx::DDPIXELFORMAT pf;
  t->GetPixelFormat(pf);
  EXPECT_EQ(pf.lFlags, 0x80000);
  EXPECT_EQ(pf.lBumpBitCount, 16);
  EXPECT_EQ(pf.lBumpDuBitMask, 0xFF);
  EXPECT_EQ(pf.lBumpDvBitMask, 0xFF00);

  dx::DDSURFACEDESC2 d;
  t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
  EXPECT_EQ(t->GetLockedPixel(32, 32), 0x0037);  // du 32 + 16 + 7, dv 0
  int off = 0;
  std::vector<uint32_t> look;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = t->GetLockedPixel(x, y);
      // The texel sums are rounded in slightly different widths: allow one step either way.
      const int16_t e = BumpTexel(x, y, 64, 64);
      const int du = static_cast<int8_t>(v & 0xFF), dv = static_cast<int8_t>(v >> 8);
      if (std::abs(du - static_cast<int8_t>(e & 0xFF)) > 1 || std::abs(dv - static_cast<int8_t>(e >> 8)) > 1) ++off;
      look.push_back(0xFF000000u | static_cast<uint32_t>((du + 128) << 16) | static_cast<uint32_t>((dv + 128) << 8));
    }
  t->Unlock(dx::RECT{});
  EXPECT_EQ(off, 0);
  korva::testsupport::KeepPictureIfFailed("texture_bumpmap", 64, 64, look.data());

  // Without a size nothing can be made.
  EXPECT_NE(ErrorOf([&] { engine->CreateTexture_BUMPmap("", 0, 0); }), 0);
}

TEST_F(TextureCreationTest, BumpMapFromAFileTakesThePictureSize) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(bmp, pics.Installed(std::string(kIrrMedia) + "fire.bmp.gz", "fire.bmp"));
  Surface t = engine->CreateTexture_BUMPmap(bmp, 0, 0);
  ExpectSize(t, 87, 91);
  dx::DDSURFACEDESC2 d;
  t->Lock(dx::RECT{}, d, dx::DDLOCK_WAIT);
  EXPECT_EQ(t->GetLockedPixel(86, 90), BumpTexel(86, 90, 87, 91));  // the wave covers the whole picture
  t->Unlock(dx::RECT{});
}

// --- simple loads and GDI pictures -----------------------------------------------------------------

TEST_F(TextureCreationTest, LoadSimpleTextureNeverFails) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(jpg, pics.Installed(std::string(kIrrMedia) + "wall.jpg"));
  REQUIRE_FILE(gif, pics.Installed(std::string(kTkImages) + "logo100.gif"));
  REQUIRE_FILE(bmp, pics.Installed(std::string(kIrrMedia) + "fire.bmp.gz", "fire.bmp"));
  struct Case {
    const char* label;
    std::string file;
    int w, h;
    Ref ref;
  };
  const std::vector<Case> cases = {
      {"jpg through GDI", jpg, 64, 64, Ref::Loader},
      {"gif through GDI", gif, 32, 48, Ref::Loader},
      {"bmp from file", bmp, 64, 32, Ref::Bmp24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Surface t = engine->LoadSimpleTexture(c.file, c.w, c.h);
    ExpectSize(t, c.w, c.h);
    EXPECT_EQ(t->Format(), PixelFormat::RGB565);
    EXPECT_LT(CellError(FromSurface(t), Reference(c.file, c.ref)), 12.0);
  }
  ExpectSize(engine->LoadSimpleTexture("", 16, 16), 16, 16);
  // A picture that cannot be read: a blank surface when a size was given, else Nothing.
  Surface blank = engine->LoadSimpleTexture(pics.Dir() + "/missing.jpg", 16, 16);
  ExpectSize(blank, 16, 16);
  EXPECT_TRUE(AllZero(blank));
  EXPECT_TRUE(engine->LoadSimpleTexture(pics.Dir() + "/missing.jpg", 0, 0).IsNothing());
  EXPECT_TRUE(engine->LoadSimpleTexture(pics.Dir() + "/missing.bmp", 16, 16).IsNothing());
  EXPECT_TRUE(engine->LoadSimpleTexture("", 0, 0).IsNothing());
  auto fresh = rt::New<korva::korva_DX7>();
  EXPECT_TRUE(fresh->LoadSimpleTexture(jpg, 16, 16).IsNothing());
}

TEST_F(TextureCreationTest, KreateSurfaceFromFileCompletesTheCallersDescription) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(gif, pics.Installed(std::string(kTkImages) + "logo100.gif"));
  const Image ref = Reference(gif, Ref::Loader);

  dx::DDSURFACEDESC2 d;
  Surface s = engine->KreateSurfaceFromFile(gif, d);
  EXPECT_EQ(d.lFlags, 0x7);
  EXPECT_EQ(d.ddsCaps.lCaps, 0x40);
  EXPECT_EQ(d.lWidth, ref.w);
  EXPECT_EQ(d.lHeight, ref.h);
  ExpectSize(s, ref.w, ref.h);
  EXPECT_LT(CellError(FromSurface(s), ref), 4.0);

  // A given size is kept and the picture stretched onto it.
  dx::DDSURFACEDESC2 sized;
  sized.lFlags = dx::DDSD_CAPS;
  sized.ddsCaps.lCaps = dx::DDSCAPS_OFFSCREENPLAIN;
  sized.lWidth = 40;
  Surface t = engine->KreateSurfaceFromFile(gif, sized);
  EXPECT_EQ(sized.lFlags, 0x7);
  EXPECT_EQ(sized.lWidth, 40);
  EXPECT_EQ(sized.lHeight, ref.h);
  EXPECT_LT(CellError(FromSurface(t), ref), 8.0);

  dx::DDSURFACEDESC2 m;
  EXPECT_TRUE(engine->KreateSurfaceFromFile(pics.Dir() + "/missing.gif", m).IsNothing());
  EXPECT_EQ(m.lFlags, 0x7);
  EXPECT_EQ(m.lWidth, 0);
}

// --- sphere maps -------------------------------------------------------------------------------------

TEST_F(TextureCreationTest, SphereMapCoordinatesComeFromTheNormalsThatFaceTheViewer) {
  struct Case {
    float nx, ny, nz;
    float tu, tv;  // expected (9 = left as it was)
  };
  const Case identity[] = {
      {0, 0, -1, 0.5f, 0.5f}, {1, 0, 0, 1, 0.5f}, {0, 1, 0, 0.5f, 0}, {-0.6f, -0.8f, 0, 0.2f, 0.9f},
      {0, 0, 1, 9, 9},        {0.6f, 0, 0.8f, 9, 9},
  };
  rt::Array<dx::D3DVERTEX> v(3, 3 + 5);
  for (int i = 0; i < 6; ++i) {
    v(3 + i).nx = identity[i].nx, v(3 + i).ny = identity[i].ny, v(3 + i).nz = identity[i].nz;
    v(3 + i).tu = 9, v(3 + i).tv = 9;
    v(3 + i).x = static_cast<float>(i);
  }
  dx::D3DMATRIX id = dx::Identity();
  dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, id);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, id);
  EXPECT_EQ(engine->Create_SPHEREmap(v), rt::True);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v(3 + i).tu, identity[i].tu);
    EXPECT_FLOAT_EQ(v(3 + i).tv, identity[i].tv);
    EXPECT_EQ(v(3 + i).x, static_cast<float>(i));  // positions and normals are not touched
    EXPECT_EQ(v(3 + i).nx, identity[i].nx);
  }

  // World turned a quarter about y, view turned back: the product is the identity again.
  dx::D3DMATRIX rot, back;
  engine->DX_7()->RotateYMatrix(rot, static_cast<float>(M_PI / 2));
  engine->DX_7()->RotateYMatrix(back, static_cast<float>(-M_PI / 2));
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, rot);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, back);
  rt::Array<dx::D3DVERTEX> one(0, 0);
  one(0).nx = 1;
  engine->Create_SPHEREmap(one);
  EXPECT_NEAR(one(0).tu, 1, 1e-6);
  EXPECT_NEAR(one(0).tv, 0.5, 1e-6);
  // World turned alone: the +x normal now points away from the viewer and keeps its coordinates.
  dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, id);
  engine->DX_7()->RotateYMatrix(rot, static_cast<float>(-M_PI / 2));
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, rot);
  one(0).tu = 7;
  engine->Create_SPHEREmap(one);
  EXPECT_EQ(one(0).tu, 7);

  rt::Array<dx::D3DVERTEX> undimensioned;
  EXPECT_EQ(ErrorOf([&] { engine->Create_SPHEREmap(undimensioned); }), rt::errSubscript);
}

TEST_F(TextureCreationTest, SphereMapOverflowFailsAndKeepsTheVerticesAlreadyWritten) {
  dx::D3DMATRIX world = dx::Identity(), id = dx::Identity();
  world.m11 = 3e38f;  // x normals scale beyond the float range
  world.m13 = -1;     // and face the viewer
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, world);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, id);
  rt::Array<dx::D3DVERTEX> v(0, 2);
  for (int i = 0; i < 3; ++i) v(i).tu = v(i).tv = 9;
  v(0).nz = -1;  // tu = tv = 0.5
  v(1).nx = 3;   // tu = (9e38 + 1) / 2
  v(2).nz = -1;
  EXPECT_EQ(ErrorOf([&] { engine->Create_SPHEREmap(v); }), rt::errOverflow);
  EXPECT_FLOAT_EQ(v(0).tu, 0.5f);
  EXPECT_FLOAT_EQ(v(0).tv, 0.5f);
  EXPECT_EQ(v(1).tu, 9);
  EXPECT_EQ(v(2).tu, 9);
}

TEST_F(TextureCreationTest, SphereMappedBallShowsTheMapCentreInItsMiddle) {
  auto& pics = Pictures::Get();
  REQUIRE_FILE(jpg, pics.Installed(std::string(kIrrMedia) + "spheremap.jpg"));
  Surface map = engine->CreateTextureEX(jpg, 128, 128);
  ASSERT_TRUE(map);
  const Image mapImage = FromSurface(map);

  rt::Array<dx::D3DVERTEX> verts;
  rt::Array<int16_t> idx;
  engine->CreateSphere(verts, 0, idx, 0, 40, 24);
  dx::D3DMATRIX id = dx::Identity(), view;
  engine->DX_7()->ViewMatrix(view, dx::D3DVECTOR{0, 0, -120}, dx::D3DVECTOR{0, 0, 0}, dx::D3DVECTOR{0, 1, 0}, 0);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, id);
  dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
  ASSERT_EQ(engine->Create_SPHEREmap(verts), rt::True);

  Clear(0xFF000000u);
  engine->Set_Light(rt::False);
  dev->SetRenderState(dx::D3DRENDERSTATE_CULLMODE, 1);
  dev->SetTexture(0, map);
  dev->BeginScene();
  dev->DrawIndexedPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_VERTEX, verts, verts.Count(), idx, idx.Count(), 0);
  dev->EndScene();
  Save("texture_spheremapped_ball");
  // The normal that faces the viewer maps to the middle of the map.
  auto f = Frame();
  uint32_t centre = mapImage.At(64, 64);
  EXPECT_LE(ColourDistance(f.At(kW / 2, kH / 2), centre), 24) << std::hex << f.At(kW / 2, kH / 2) << " " << centre;
  EXPECT_EQ(f.At(2, 2), 0xFF000000u);
}

}  // namespace
