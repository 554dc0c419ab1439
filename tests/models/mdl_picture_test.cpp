// Pictures of real models: yodan.mdl drawn textured in three poses of one sequence, sydney.md2 in
// three frames of her run. The pictures are checked for what a broken skinning, blending or
// texture path shows (limbs flung away from the body, a texture scrambled into noise) and written
// to the temporary folder when a check fails.
#include <algorithm>
#include <cmath>

#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

struct Frame {
  dx::Picture picture;
  int64_t covered = 0;       // pixels that differ from the background
  int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  int64_t distinctColours = 0;
};

class MDLPictureTest : public ModelFixture {
 protected:
  static constexpr uint32_t kBackground = 0xFF203040;

  // Draws the model once with the camera looking at the box centre from the front and returns
  // the window's picture.
  Frame Draw(const D3DVECTOR& eye, const D3DVECTOR& at) {
    engine->device_CLEAR_COLOR(static_cast<int32_t>(kBackground));
    engine->Clear_3D();
    engine->SET_camera_DirectioN(eye, at);
    engine->D3D_DEV()->BeginScene();
    model->Render();
    engine->D3D_DEV()->EndScene();
    engine->FLIPP(hwnd);
    Frame f;
    f.picture = dx::Platform::WindowPicture(hwnd);
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < f.picture.height; ++y)
      for (int32_t x = 0; x < f.picture.width; ++x) {
        const uint32_t c = f.picture.At(x, y) | 0xFF000000u;
        if (c == kBackground) continue;
        ++f.covered;
        f.minX = std::min(f.minX, x), f.maxX = std::max(f.maxX, x);
        f.minY = std::min(f.minY, y), f.maxY = std::max(f.maxY, y);
        colours.push_back(c);
      }
    std::sort(colours.begin(), colours.end());
    f.distinctColours = std::unique(colours.begin(), colours.end()) - colours.begin();
    return f;
  }
  void Keep(const Frame& f, const std::string& name) {
    dx::Platform::WriteWindowPNG(hwnd, TempFolder("pictures") + name + ".png");
    (void)f;
  }
};

TEST_F(MDLPictureTest, YodanThreePosesOfOneSequenceTextured) {
  const std::string file = IrrMedia("yodan.mdl");
  KORVA_REQUIRE_FILE(file);
  OpenEngine(320, 240);
  model->Load_MDL(file, engine);
  ASSERT_EQ(model->FileKind(), 1);
  // Studio models stand on z: turned upright for the engine's y-up camera, seen from the side.
  model->SetRotation(90, 0, 0);
  model->SetScale(1, 1, 1);
  model->SetSpeed(1);
  model->SetAnimation(3);  // run2: 23 frames at 40 frames a second

  // The camera frames the box the model compiler stored for the sequence.
  const MDL_SeqDesc& seq = model->Model().Sequences(3);
  const D3DVECTOR centre{(seq.bbmin.x + seq.bbmax.x) / 2, (seq.bbmin.z + seq.bbmax.z) / 2, 0};
  const float size = std::max(seq.bbmax.x - seq.bbmin.x, seq.bbmax.z - seq.bbmin.z);
  const D3DVECTOR eye{centre.x, centre.y, -1.6f * size};

  std::vector<Frame> frames;
  for (int pose = 0; pose < 3; ++pose) {
    dx::Platform::AdvanceTime(100);  // 4 frames of the sequence each
    frames.push_back(Draw(eye, centre));
    const Frame& f = frames.back();
    const int64_t boxArea = int64_t{f.maxX - f.minX + 1} * (f.maxY - f.minY + 1);
    const bool inside = f.minX > 2 && f.minY > 2 && f.maxX < 317 && f.maxY < 237;
    const bool ok = f.covered > 4000 && f.distinctColours > 40 && inside && f.covered * 5 > boxArea;
    if (!ok || std::getenv("KORVA_KEEP_PICTURES")) Keep(f, "yodan_run_pose" + std::to_string(pose));
    EXPECT_GT(f.covered, 4000) << "pose " << pose;
    // Textured: many colours, not the flat white of a missing texture or a few of a scrambled one.
    EXPECT_GT(f.distinctColours, 40) << "pose " << pose;
    // Limbs attached: the figure stays inside the frame and fills a good part of its outline.
    EXPECT_TRUE(inside) << "pose " << pose << ": " << f.minX << ".." << f.maxX << " x " << f.minY << ".." << f.maxY;
    EXPECT_GT(f.covered * 5, boxArea) << "pose " << pose;
  }
  // Three different poses.
  EXPECT_GT(enginetest::PixelsDiffering(frames[0].picture, frames[1].picture), 200);
  EXPECT_GT(enginetest::PixelsDiffering(frames[1].picture, frames[2].picture), 200);
}

TEST_F(MDLPictureTest, SydneyThreeFramesOfTheRunTextured) {
  const std::string file = IrrMedia("sydney.md2"), skin = IrrMedia("sydney.bmp");
  KORVA_REQUIRE_FILE(file);
  KORVA_REQUIRE_FILE(skin);
  OpenEngine(320, 240);
  model->Load_MDL(file, engine);
  ASSERT_EQ(model->FileKind(), 2);
  model->Load_MD2mainTexture(skin);
  // MD2 models stand on z as well: upright and turned to show her side.
  model->SetRotation(90, 0, 0);
  model->SetScale(1, 1, 1);
  model->SetSpeed(0);
  model->SetAnimationName("run");
  ASSERT_EQ(model->MD2StartFrame(), 40.0f);
  const D3DVECTOR centre{0, 0, 0}, eye{0, 0, -90};

  std::vector<Frame> frames;
  for (float frame : {40.0f, 42.0f, 44.0f}) {
    model->MD2Frame(frame);
    frames.push_back(Draw(eye, centre));
    const Frame& f = frames.back();
    const int64_t boxArea = int64_t{f.maxX - f.minX + 1} * (f.maxY - f.minY + 1);
    const bool inside = f.minX > 2 && f.minY > 2 && f.maxX < 317 && f.maxY < 237;
    const bool ok = f.covered > 4000 && f.distinctColours > 40 && inside && f.covered * 5 > boxArea;
    const std::string name = "sydney_run_frame" + std::to_string(static_cast<int>(frame));
    if (!ok || std::getenv("KORVA_KEEP_PICTURES")) Keep(f, name);
    EXPECT_GT(f.covered, 4000) << name;
    EXPECT_GT(f.distinctColours, 40) << name;
    EXPECT_TRUE(inside) << name << ": " << f.minX << ".." << f.maxX << " x " << f.minY << ".." << f.maxY;
    EXPECT_GT(f.covered * 5, boxArea) << name;
    // Head to foot in every frame: a standing figure of about the same height, not a smear.
    EXPECT_GT(f.maxY - f.minY, 120) << name;
    EXPECT_LT(f.maxY - f.minY, 200) << name;
  }
  EXPECT_GT(enginetest::PixelsDiffering(frames[0].picture, frames[1].picture), 200);
  EXPECT_GT(enginetest::PixelsDiffering(frames[1].picture, frames[2].picture), 200);
}

}  // namespace
}  // namespace korva::mdltest
