// BMP, GIF and JPEG files from Debian packages, decoded by the picture loader and compared
// with what ImageMagick decodes from the same file.
#include <gtest/gtest.h>

#include "ConvertReference.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

using namespace korva;
using namespace korva::win;
using namespace korva::testref;

namespace {

// Names the package a sample comes from; Dirs turns it into the folders to search, and its default
// branch serves Tk.
enum Source { Irrlicht, Allegro, Tk };

struct RealCase {
  const char* label;
  Source source;
  const char* name;
  int tolerance;   // per channel
  double maxMean;  // mean channel difference
};

const std::vector<std::string>& Dirs(Source s) {
  switch (s) {
    case Irrlicht: return IrrlichtMedia();
    case Allegro: return AllegroData();
    default: return TkImages();
  }
}

class RealPicture : public ::testing::TestWithParam<RealCase> {};

// A missing tool or sample skips the case, but a sample that is present and cannot be decoded by
// convert fails it, since there would be nothing to compare with.
TEST_P(RealPicture, DecodesAsImageMagickDoes) {
  const RealCase& c = GetParam();
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir tmp;
  std::string file = Materialise(Dirs(c.source), c.name, tmp);
  if (file.empty()) GTEST_SKIP() << c.name << " is not installed";
  RefImage ref;
  ASSERT_TRUE(ConvertDecode(file, tmp, ref)) << "convert could not read " << file;

  rt::Ref<Picture> pic = LoadPicture(file);
  ASSERT_TRUE(pic);
  PixelView v;
  ASSERT_TRUE(BitmapPixels(pic->Handle(), v));
  // The sizes are fatal checks because the comparison below pairs pixels by x and y.
  ASSERT_EQ(v.width, ref.width);
  ASSERT_EQ(v.height, ref.height);
  EXPECT_EQ(pic->Width(), PixelsToHimetric(ref.width));
  EXPECT_EQ(pic->Height(), PixelsToHimetric(ref.height));
  // Two limits work together: the tolerance catches single bad pixels, the mean catches a slight
  // shift everywhere. A JPEG with every channel off by 2 passes the limit of 6 but fails the mean
  // of 0.5.
  Difference d = Compare(ref, [&](int x, int y) { return v.ARGB(x, y); }, c.tolerance);
  EXPECT_EQ(d.pixelsOff, 0) << d.pixelsOff << " pixels differ by more than " << c.tolerance << ", first "
                            << d.firstOff;
  EXPECT_LE(d.meanChannel, c.maxMean);
}

// Lossless formats must match exactly, hence 0 and 0; JPEG decoders may round differently, so
// those cases get 6 and 0.5. The label becomes part of the test name, so it has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, RealPicture,
    ::testing::Values(RealCase{"Bmp8", Irrlicht, "faerie2.bmp", 0, 0}, RealCase{"Bmp8Upper", Irrlicht, "irrlichtlogo.BMP", 0, 0},
                      RealCase{"BmpRle8", Irrlicht, "terrain-heightmap.bmp", 0, 0},
                      RealCase{"BmpRle8Logo", Allegro, "alexlogo.bmp", 0, 0},
                      RealCase{"Bmp24", Irrlicht, "wall.bmp", 0, 0}, RealCase{"Bmp24Odd", Irrlicht, "fire.bmp", 0, 0},
                      RealCase{"BmpV5", Allegro, "gradient1.bmp", 0, 0},
                      RealCase{"Gif87a", Tk, "logoMed.gif", 0, 0}, RealCase{"GifInterlaced", Tk, "tai-ku.gif", 0, 0},
                      RealCase{"Gif89a", Tk, "pwrdLogo200.gif", 0, 0},
                      RealCase{"JpegBaseline", Irrlicht, "rockwall.jpg", 6, 0.5},
                      RealCase{"JpegBaselineAllegro", Allegro, "obp.jpg", 6, 0.5},
                      RealCase{"JpegProgressive", Irrlicht, "axe.jpg", 6, 0.5},
                      RealCase{"JpegGray", Irrlicht, "smoke3.jpg", 6, 0.5}),
    [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.label); });

}  // namespace
