// Drawing MD2 models: the frame step and wrap, blending of two frames into lit vertices, the
// texture rule, the device calls, and indices that name nothing.
#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

class MD2DrawingTest : public ModelFixture {
 protected:
  // Six frames: vertex v of frame f at (f + v, 2 f, 3 v).
  void LoadSix() {
    Md2Builder::Named({"a01", "a02", "a03", "b01", "b02", "b03"}).Write(Path("six.md2"));
    model->Load_MDL(Path("six.md2"), engine);
  }
  void Draw(rt::Boolean inFile = rt::True) {
    engine->D3D_DEV()->BeginScene();
    model->Render(inFile);
    engine->D3D_DEV()->EndScene();
  }
  const D3DLVERTEX& Corner(int32_t k) const { return model->LastLitVertices()(k); }
};

TEST_F(MD2DrawingTest, TwoFramesAreBlendedByTheFraction) {
  OpenEngine();
  LoadSix();
  model->SetSpeed(0);
  model->SetAnimation(-1);  // the whole file: 0 .. 5
  struct Case {
    const char* name;
    float frame;
    int32_t cur, next;
    float s, after;
  } cases[] = {
      {"a quarter of the way from frame 2 to 3", 2.25f, 2, 3, 0.25f, 2.25f},
      {"past the end wraps to the start first", 5.5f, 0, 1, 0, 0},
      {"the end frame itself stays and blends towards the start", 5.0f, 5, 0, 0, 5},
      {"the end frame with a fraction is past the end", 5.01f, 0, 1, 0, 0},
      {"just before the end", 4.5f, 4, 5, 0.5f, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->MD2Frame(c.frame);
    Draw();
    EXPECT_FLOAT_EQ(model->MD2Frame(), c.after);
    for (int32_t k = 0; k < 3; ++k) {
      const int v = k;  // the triangle (0, 1, 2)
      EXPECT_FLOAT_EQ(Corner(k).x, static_cast<float>((1 - c.s) * (c.cur + v) + c.s * (c.next + v))) << k;
      EXPECT_FLOAT_EQ(Corner(k).y, static_cast<float>((1 - c.s) * 2 * c.cur + c.s * 2 * c.next)) << k;
      EXPECT_FLOAT_EQ(Corner(k).z, static_cast<float>(3 * v)) << k;
      EXPECT_EQ(Corner(k).color, -1) << k;
      EXPECT_EQ(Corner(k).specular, 0) << k;
    }
    EXPECT_EQ(Corner(1).tu, 0.5f);
    EXPECT_EQ(Corner(2).tv, 1.0f);
  }
}

TEST_F(MD2DrawingTest, TheEndFrameOfAnEntryBlendsTowardsItsStart) {
  OpenEngine();
  LoadSix();
  model->SetSpeed(0);
  model->SetAnimation(1);  // b: 3 .. 5
  EXPECT_EQ(model->MD2Frame(), 3.0f);
  EXPECT_EQ(model->MD2EndFrame(), 5.0f);
  model->MD2Frame(5.0f);
  Draw();
  // cur 5 is the end frame (next is the start, 3, with weight 0); a frame past it wraps.
  EXPECT_FLOAT_EQ(Corner(0).x, 5.0f);
  model->MD2Frame(5.25f);
  Draw();
  EXPECT_FLOAT_EQ(Corner(0).x, 3.0f);
  EXPECT_EQ(model->MD2Frame(), 3.0f);
  model->SetAnimation(-1);
  EXPECT_EQ(model->MD2StartFrame(), 0.0f);
  EXPECT_EQ(model->MD2EndFrame(), 5.0f);
  EXPECT_EQ(model->MD2Frame(), 0.0f);
  EXPECT_EQ(ErrorOf([&] { model->SetAnimation(7); }), 9);
}

TEST_F(MD2DrawingTest, SpeedOnePlaysTenFramesASecond) {
  OpenEngine();
  LoadSix();
  EXPECT_EQ(model->Model().Speed, 1.0f);
  model->SetAnimation(-1);
  dx::Platform::AdvanceTime(100);
  Draw();
  EXPECT_FLOAT_EQ(model->MD2Frame(), 1.0f);
  dx::Platform::AdvanceTime(30);
  Draw();
  EXPECT_FLOAT_EQ(model->MD2Frame(), 1.3f);
  model->SetSpeed(2);
  dx::Platform::AdvanceTime(5000);  // a pause counts as 100 ms
  Draw();
  EXPECT_FLOAT_EQ(model->MD2Frame(), 3.3f);
  dx::Platform::SetTick(engine->DX_7()->TickCount() - 500);  // a clock going back steps 0
  Draw();
  EXPECT_FLOAT_EQ(model->MD2Frame(), 3.3f);
  // The step goes past the end: back to the start, the fraction dropped.
  model->SetSpeed(10);
  dx::Platform::AdvanceTime(30);
  Draw();
  EXPECT_FLOAT_EQ(model->MD2Frame(), 0.0f);
}

TEST_F(MD2DrawingTest, DeviceCallsAndTheTextureRule) {
  OpenEngine();
  LoadSix();
  model->SetSpeed(0);
  model->SetPosition(1, 2, 3);
  model->SetScale(2, 2, 2);
  const rt::Ref<dx::DirectDrawSurface7> before = engine->CreateTexture("", 8, 8);
  auto calls = [] {
    std::vector<std::string> out;
    for (const auto& c : dx::Platform::TraceOf({"SetRenderState", "SetTexture", "SetTransform", "DrawPrimitive"}))
      out.push_back(c.name == "SetTransform" ? "SetTransform(" + std::to_string(int(c.args[0])) + ")" : c.ToString());
    return out;
  };
  const std::string bound = "SetTexture(0, " + std::to_string(before->Serial()) + ")";

  // No texture loaded, USE_inFileTexture False: the stage keeps what was bound before.
  engine->D3D_DEV()->SetTexture(0, before);
  dx::Platform::ClearTrace();
  Draw(rt::False);
  EXPECT_EQ(calls(), (std::vector<std::string>{"SetRenderState(137, 0)", "SetTransform(1)", "DrawPrimitive(4, 482, 3, 0)"}));
  EXPECT_EQ(engine->D3D_DEV()->GetTexture(0), before);
  EXPECT_EQ(engine->D3D_DEV()->GetRenderState(dx::D3DRENDERSTATE_LIGHTING), 0);
  const auto world = dx::Platform::TraceOf({"SetTransform"})[0].args;
  EXPECT_EQ(world[1], 2.0);   // m11: the scale
  EXPECT_EQ(world[14], 2.0);  // m42: the position
  // USE_inFileTexture True: no texture.
  dx::Platform::ClearTrace();
  Draw(rt::True);
  EXPECT_EQ(calls()[2], "SetTexture(0, 0)");
  // A loaded texture wins over both; Load_MD2mainTexture answers False all the same.
  const std::string bmp = IrrMedia("sydney.bmp");
  KORVA_REQUIRE_FILE(bmp);
  EXPECT_EQ(model->Load_MD2mainTexture(bmp), rt::False);
  EXPECT_EQ(model->MD2TextureLoaded(), rt::True);
  ASSERT_TRUE(model->MD2Texture());
  EXPECT_EQ(model->MD2Texture()->Width(), 256);
  dx::Platform::ClearTrace();
  Draw(rt::False);
  EXPECT_EQ(calls()[2], "SetTexture(0, " + std::to_string(model->MD2Texture()->Serial()) + ")");
}

TEST_F(MD2DrawingTest, IndicesOutsideTheDecodedTablesFailTheDraw) {
  OpenEngine();
  Md2Builder desc = Md2Builder::Named({"a01", "a02"});
  desc.tris = {{0, 1, 2, 0, 1, 2}, {0, 1, 9, 0, 1, 2}};  // vertex 9 of 3
  desc.Write(Path("v.md2"));
  model->Load_MDL(Path("v.md2"), engine);
  EXPECT_EQ(ErrorOf([&] { Draw(); }), 9);
  engine->D3D_DEV()->EndScene();
  desc.tris = {{0, 1, 2, 0, 1, 7}};  // texture coordinate 7 of 3
  desc.Write(Path("t.md2"));
  auto other = rt::New<cKorva_MDLfile>();
  other->Load_MDL(Path("t.md2"), engine);
  engine->D3D_DEV()->BeginScene();
  EXPECT_EQ(ErrorOf([&] { other->Render(); }), 9);
  engine->D3D_DEV()->EndScene();
  // A frame outside the decoded frames.
  auto third = rt::New<cKorva_MDLfile>();
  Md2Builder::Named({"a01", "a02"}).Write(Path("f.md2"));
  third->Load_MDL(Path("f.md2"), engine);
  third->SetSpeed(0);
  third->MD2Frame(-3);
  engine->D3D_DEV()->BeginScene();
  EXPECT_EQ(ErrorOf([&] { third->Render(); }), 9);
  engine->D3D_DEV()->EndScene();
}

TEST_F(MD2DrawingTest, AnimationByName) {
  OpenEngine();
  Md2Builder::Named({"stand01", "stand02", "run01", "run02", "run03", "jump01", "jump02"}).Write(Path("n.md2"));
  model->Load_MDL(Path("n.md2"), engine);
  model->SetAnimationName("RUN");
  EXPECT_EQ(model->MD2StartFrame(), 2.0f);
  EXPECT_EQ(model->MD2EndFrame(), 4.0f);
  EXPECT_EQ(model->MD2Frame(), 2.0f);
  model->SetAnimationName("");
  EXPECT_EQ(model->MD2EndFrame(), 1.0f);
  model->SetAnimationName("jump");
  EXPECT_EQ(model->MD2StartFrame(), 5.0f);
  model->SetAnimationName("swim");  // nothing matches: nothing changes
  EXPECT_EQ(model->MD2StartFrame(), 5.0f);
  EXPECT_EQ(model->GetCurrentFrame(), 5.0f);
  const MDL_ModelSummary s = model->BuildNameLists();
  EXPECT_EQ(s.Kind, 0);
  EXPECT_EQ(s.SequenceCount, 3);
  EXPECT_EQ(s.Sequences(1).Name, "run");
  EXPECT_EQ(s.Sequences(1).FrameCount, 2);
}

}  // namespace
}  // namespace korva::mdltest
