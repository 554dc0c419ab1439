// cKorva_Xfile drawing, placement and queries: the device calls of Render, the collision box
// before and after a draw, the class's matrix and box helpers, and pictures of real models.
#include <cmath>
#include <string>
#include <vector>

#include "models/XfileFixture.hpp"
#include "platform/dx/D3DConstants.hpp"

namespace xfiletest {
namespace {

using dx::D3DMATRIX;
using dx::D3DVECTOR;
using dx::D3DVERTEX;

// Three groups: two textured-by-host quads and a triangle, each its own material.
std::string ThreeGroups() {
  // No two faces share a vertex and each has its own material, so the groups come out with 4, 4
  // and 3 vertices.
  return "Mesh { 11; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;1;0;, 3;0;0;, 4;0;0;, 4;1;0;, 5;0;0;;\n"
         " 3; 4;0,1,2,3;, 4;4,5,6,7;, 3;8,9,10;;\n" +
         MaterialList(3, 3) + "}";
}

D3DVECTOR V(float x, float y, float z) { return {x, y, z}; }

std::vector<std::string> Names(const std::vector<dx::DeviceCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.name);
  return out;
}

class XfileRender : public XfileTest {
 protected:
  // The trace is cleared first, so the list covers one frame only. It keeps just these four kinds
  // of call; other device calls made by Render do not show up in the comparisons.
  std::vector<dx::DeviceCall> RenderCalls(rt::Boolean builtIn = rt::True, rt::Boolean tex = rt::True) {
    dx::Platform::ClearTrace();
    dev->BeginScene();
    model->Render(engine, builtIn, tex);
    dev->EndScene();
    return dx::Platform::TraceOf({"SetTransform", "SetTexture", "SetMaterial", "DrawIndexedPrimitive"});
  }
  static std::vector<double> Matrix(const D3DMATRIX& m) {
    // The recorded arguments of SetTransform start with the transform state, and the world state
    // has the value 1. The sixteen matrix elements follow in memory order, from m11 on.
    std::vector<double> v{1};
    for (int i = 0; i < 16; ++i) v.push_back((&m.m11)[i]);
    return v;
  }
};

// A failed first load leaves no groups either, so drawing after it is as quiet as drawing before
// any load.
TEST_F(XfileRender, NothingIsDrawnBeforeALoad) {
  EXPECT_TRUE(RenderCalls().empty());
  model->Load(engine, folder.Path("missing.x"));
  EXPECT_TRUE(RenderCalls().empty());
}

// The world matrix is set to identity, then to the placement, and back to identity after the last
// group. Each group in between sets its material before it draws. The placement is set once for
// all groups, not once for each.
TEST_F(XfileRender, BuiltInTransformPlacesEveryGroupAndLeavesIdentity) {
  LoadText(ThreeGroups(), rt::False);
  ASSERT_EQ(model->GroupCount(), 3);
  model->Set_Scale(2, 3, 4);
  model->Set_Rotation(10, 20, 30);
  model->Set_Position(5, 6, 7);
  const auto calls = RenderCalls();
  EXPECT_EQ(Names(calls), (std::vector<std::string>{"SetTransform", "SetTransform", "SetMaterial",
                                                    "DrawIndexedPrimitive", "SetMaterial", "DrawIndexedPrimitive",
                                                    "SetMaterial", "DrawIndexedPrimitive", "SetTransform"}));
  EXPECT_EQ(calls[0].args, Matrix(dx::Identity()));
  // The engine is given the same scale, rotation and position, and the matrix is read back from
  // the device, so both sides come from the same arithmetic and can be compared exactly. It
  // overwrites the world transform, which is harmless here because the calls are already recorded.
  engine->OBJECT_Scale_Rotate_MovEX(V(2, 3, 4), V(10, 20, 30), V(5, 6, 7));
  D3DMATRIX placed;
  dev->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, placed);
  EXPECT_EQ(calls[1].args, Matrix(placed));
  EXPECT_EQ(calls.back().args, Matrix(dx::Identity()));
  // Triangle list of unlit vertices, the spare vertex counted, the spare index not.
  EXPECT_EQ(calls[3].args[0], dx::D3DPT_TRIANGLELIST);
  EXPECT_EQ(calls[3].args[1], dx::D3DFVF_VERTEX);
  const auto& g0 = model->Groups()(0);
  // For a group of one quad the vertex list ends at index 4, so 5 vertices are passed. The index
  // list ends at 6, and that bound is passed as it is: the 6 real indices.
  EXPECT_EQ(calls[3].args[2], g0.Vertices.UBound() + 1);
  EXPECT_EQ(calls[3].args[3], g0.Indices.UBound());
  // The ambient colour becomes opaque white and stays so.
  EXPECT_EQ(g0.Material.ambient.r, 1.0f);
  EXPECT_EQ(g0.Material.ambient.a, 1.0f);
}

// Without the built-in transform the two opening matrix calls disappear, but the closing identity
// remains. A host that places models itself therefore has to set its world matrix again before
// every Render.
TEST_F(XfileRender, HostTransformAppliesWithoutTheBuiltInOne) {
  LoadText(ThreeGroups(), rt::False);
  D3DMATRIX host = dx::Identity();
  host.m41 = 9;
  dev->SetTransform(dx::D3DTRANSFORMSTATE_WORLD, host);
  const auto calls = RenderCalls(rt::False);
  EXPECT_EQ(Names(calls),
            (std::vector<std::string>{"SetMaterial", "DrawIndexedPrimitive", "SetMaterial", "DrawIndexedPrimitive",
                                      "SetMaterial", "DrawIndexedPrimitive", "SetTransform"}));
  EXPECT_EQ(calls.back().args, Matrix(dx::Identity()));
}

// A group without a texture makes no SetTexture call, so whatever is on stage 0 stays there. Group
// 1 is drawn here with the texture of group 0.
TEST_F(XfileRender, UntexturedGroupKeepsThePreviousTexture) {
  LoadText(ThreeGroups(), rt::False);
  model->Load_TEXURE(engine, 0, "a.xyz");
  model->Load_TEXURE(engine, 2, "c.xyz");
  const int serial0 = model->Groups()(0).Texture->Serial(), serial2 = model->Groups()(2).Texture->Serial();
  const auto calls = RenderCalls();
  std::vector<std::string> textures;
  for (const auto& c : calls)
    if (c.name == "SetTexture") textures.push_back(c.ToString());
  EXPECT_EQ(textures, (std::vector<std::string>{"SetTexture(0, " + std::to_string(serial0) + ")",
                                                "SetTexture(0, " + std::to_string(serial2) + ")"}));
  // The first group's texture is set after the two transforms and before its material, which puts
  // the material of group 1 at position 5.
  EXPECT_EQ(Names(calls)[2], "SetTexture");
  EXPECT_EQ(Names(calls)[5], "SetMaterial");  // group 1: no texture call
  // Textures off: none is set.
  for (const auto& c : RenderCalls(rt::True, rt::False)) EXPECT_NE(c.name, "SetTexture");
}

// Both a null engine and an engine that has not been given a device are accepted, even with groups
// ready to draw.
TEST_F(XfileRender, RenderWithoutEngineOrDeviceDoesNothingAndNeverFails) {
  LoadText(ThreeGroups(), rt::False);
  EXPECT_NO_THROW(model->Render(nullptr));
  auto bare = rt::New<korva::korva_DX7>();
  EXPECT_NO_THROW(model->Render(bare));
}

// A 2 x 4 x 2 model standing from y = -2 to 2 around the origin.
std::string TallBox() {
  return "Mesh { 8; -1;-2;-1;, 1;-2;-1;, 1;2;-1;, -1;2;-1;, -1;-2;1;, 1;-2;1;, 1;2;1;, -1;2;1;;\n"
         " 6; 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;; }";
}

// The model is 4 high. After the load its box runs from y = -2 to 2, so y = -1 is inside and y = 3
// is not. Drawing moves the box to 0 to 4 and the two answers swap. The same query can thus change
// its result once the model has been drawn.
TEST_F(XfileRender, CollisionBoxIsCentredAfterLoadAndStandsOnZeroAfterADraw) {
  LoadText(TallBox(), rt::False);
  // The scale starts at zero, which would leave the box without any volume, so it has to be set
  // before a query can hit.
  model->Set_Scale(1, 1, 1);
  EXPECT_EQ(model->IScollision(V(0, -1, 0)).ToInteger(), 1);
  // The comparison is strict: x = 1 is the box's own side and counts as outside. A miss returns
  // Empty, not zero.
  EXPECT_TRUE(model->IScollision(V(1, 0, 0)).IsEmpty());  // on a face
  EXPECT_TRUE(model->IScollision(V(0, 3, 0)).IsEmpty());
  RenderCalls();
  EXPECT_TRUE(model->IScollision(V(0, -1, 0)).IsEmpty());
  EXPECT_EQ(model->IScollision(V(0, 3, 0)).ToInteger(), 1);
  // Moved by the position and scaled.
  model->Set_Position(10, 0, 0);
  // Moved to x = 10 the box spans 9 to 11, so 10.5 is inside and the old place at 0 is not.
  EXPECT_EQ(model->IScollision(V(10.5f, 1, 0)).ToInteger(), 1);
  EXPECT_TRUE(model->IScollision(V(0, 1, 0)).IsEmpty());
  // A zero scale shrinks the box to the position itself, and with strict bounds not even that
  // point is inside.
  model->Set_Scale(0, 0, 0);
  EXPECT_TRUE(model->IScollision(V(10, 0, 0)).IsEmpty());
}

TEST_F(XfileRender, CollisionLeavesTheBoxOfTheGroupItStoppedAt) {
  // The tall box in three groups: the face at z = -1, four faces, and the face at x = 1.
  std::string body = TallBox();
  // The material list has to stand inside the mesh, so it is inserted just before the closing
  // brace, the last character of the text. Its six numbers give the material of each face in turn.
  body.insert(body.size() - 1, "MeshMaterialList { 3; 6; 0,1,1,1,1,2;; " + MaterialText("1;1;1;1") +
                                   MaterialText("1;1;1;1") + MaterialText("1;1;1;1") + "}");
  LoadText(body, rt::False);
  ASSERT_EQ(model->GroupCount(), 3);
  model->Set_Scale(1, 1, 1);
  float x, y, z;
  model->GetMaxExtent(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));  // zeros before any test
  // A hit ends the walk at the first group, so the extents read next are those of group 0: the
  // face at z = -1, from -1 to 1 in x and from -2 to 2 in y. Its maximum z is 0 because group
  // boxes take in the origin.
  EXPECT_EQ(model->IScollision(V(0, 0, 0)).ToInteger(), 1);
  model->GetMinExtent(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{-1, -2, -1}));  // group 0
  model->GetMaxExtent(x, y, z);
  EXPECT_EQ(z, 0.0f);
  // A miss goes through all the groups and leaves the extents of the last one, the face at x = 1.
  // With the origin counted in, its x range is 0 to 1.
  EXPECT_TRUE(model->IScollision(V(50, 0, 0)).IsEmpty());
  dx::D3DRMBOX b;
  model->GETBounding_BOX(b);
  EXPECT_EQ((std::vector<float>{b.min.x, b.max.x, b.max.z}), (std::vector<float>{0, 1, 1}));  // group 2
}

// With no groups the query returns Empty before it needs a vertex. The matrix helper has no such
// way out and ends in error 9 when its source list has no elements.
TEST_F(XfileRender, CollisionWithoutBoxVerticesIsOutOfRange) {
  EXPECT_TRUE(model->IScollision(V(0, 0, 0)).IsEmpty());  // no groups yet: nothing runs
  rt::Array<D3DVERTEX> none, out;
  EXPECT_EQ(rendertest::ErrorOf([&] { model->VerTEX_MatMULTILPY(none, dx::Identity(), out); }), 9);
}

TEST_F(XfileRender, LoadWithoutEngineSkipsItsSteps) {
  // Read directly, the load stays in skip mode: the engine's box steps fail and are passed
  // over, so the model loads without box vertices and the collision test has none to use.
  model->Load(nullptr, Write("m.x", XText(TallBox())), rt::False);
  EXPECT_EQ(model->Loaded(), rt::True);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(model->BoxVertices().IsDimensioned());
  // The extents come from the mesh and not from the box vertices, so the height of 4 is known even
  // here.
  EXPECT_FLOAT_EQ(model->Bounding_BOX_Height(), 4.0f);
  // Unlike a model that was never loaded, this one has a group, so the query goes on to the
  // missing vertices and ends in error 9.
  EXPECT_EQ(rendertest::ErrorOf([&] { model->IScollision(V(0, 0, 0)); }), 9);
  // Through a frame the load is in abort mode, so the same failure ends in the message.
  model->Load(nullptr, Write("f.x", XText("Frame f { " + TallBox() + " }")), rt::False);
  EXPECT_EQ(model->Loaded(), rt::False);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"error loading xfile"}));
}

TEST_F(XfileRender, TransformMatrixUsesTheClassAngleFactor) {
  // Without rotation and with unit scale only the translation is left, in the fourth row.
  const D3DMATRIX id = cKorva_Xfile::Make_TransformMatrix(V(0, 0, 0), V(1, 1, 1), V(5, 6, 7));
  D3DMATRIX want = dx::Identity();
  want.m41 = 5, want.m42 = 6, want.m43 = 7;
  EXPECT_EQ(Matrix(id), Matrix(want));
  // The factor is slightly larger than pi / 180. At 90 degrees the angle is about 1.57282 instead
  // of 1.57080, so the cosine is about -0.00203 and not zero. The small off-axis term that follows
  // is -2 * 1 * -0.00203, about 0.004. Expected values worked out with the usual pi would not
  // match.
  const double k = 3.14564875441112 / 180.0;
  const float s90 = static_cast<float>(std::sin(90 * k)), c90 = static_cast<float>(std::cos(90 * k));
  const D3DMATRIX rx = cKorva_Xfile::Make_TransformMatrix(V(90, 0, 0), V(1, 1, 2), V(0, 0, 0));
  EXPECT_FLOAT_EQ(rx.m32, static_cast<float>(-2.0 * double(s90) * c90));  // sx·cx, small
  EXPECT_LT(std::fabs(rx.m32), 0.01f);
  EXPECT_FLOAT_EQ(rx.m23, s90);
  EXPECT_FLOAT_EQ(rx.m33, static_cast<float>(2.0 * c90));
  const D3DMATRIX ry = cKorva_Xfile::Make_TransformMatrix(V(0, 30, 0), V(3, 1, 1), V(0, 0, 0));
  // The x scale of 3 multiplies the first row: the sine of 30 degrees with this factor is about
  // 0.5006, which gives about -1.502.
  EXPECT_FLOAT_EQ(ry.m13, static_cast<float>(-3.0 * static_cast<float>(std::sin(30 * k))));
}

// The result is divided by w, the fourth component. When w is zero the function returns 0 and
// leaves the output as it was, so callers must check the return value before using the point.
TEST_F(XfileRender, TransformCoordLeavesThePointWhenWIsZero) {
  D3DMATRIX m = dx::Identity();
  m.m44 = 0;
  D3DVECTOR out = V(7, 8, 9);
  EXPECT_EQ(cKorva_Xfile::Transform_Coord(out, V(1, 2, 3), m), 0);
  EXPECT_EQ(out.x, 7.0f);
  m = dx::Identity();
  m.m41 = 1;
  m.m44 = 2;
  // With w = 2, x becomes (1 + 1) / 2 = 1 and z becomes 3 / 2 = 1.5.
  EXPECT_EQ(cKorva_Xfile::Transform_Coord(out, V(1, 2, 3), m), 1);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FLOAT_EQ(out.z, 1.5f);
}

// The box has four vertices for each of its six sides, 24 in all, so that each side can carry its
// own normal and texture coordinates. A size of 2, 4, 6 gives x from -1 to 1 and z from -3 to 3,
// but y from 0 to 4: it is centred on two axes and stands on the third.
TEST_F(XfileRender, BoxVerticesStandOnZero) {
  rt::Array<D3DVERTEX> box;
  cKorva_Xfile::Build_BoxVertices(*engine->DX_7(), box, V(2, 4, 6), 1, 1);
  ASSERT_EQ(box.UBound(), 23);
  const D3DVERTEX& v0 = box(0);
  EXPECT_EQ((std::vector<float>{v0.x, v0.y, v0.z, v0.nx, v0.ny, v0.nz, v0.tu, v0.tv}),
            (std::vector<float>{-1, 4, -3, 0, 0, -1, 0, 0}));
  const D3DVERTEX& v23 = box(23);
  EXPECT_EQ((std::vector<float>{v23.x, v23.y, v23.z, v23.nx, v23.ny, v23.nz, v23.tu, v23.tv}),
            (std::vector<float>{-1, 0, 3, -1, 0, 0, 0, 1}));
  for (int i = 0; i < 24; ++i) EXPECT_GE(box(i).y, 0.0f);
  const auto b = cKorva_Xfile::Get_VerticesBox(box);
  EXPECT_EQ((std::vector<float>{b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}),
            (std::vector<float>{-1, 0, -3, 1, 4, 3}));
  // The last two arguments are how often a texture repeats along u and v, so they are the largest
  // coordinates found.
  cKorva_Xfile::Build_BoxVertices(*engine->DX_7(), box, V(2, 4, 6), 3, 2);
  float u = 0, v = 0;
  for (int i = 0; i < 24; ++i) u = std::max(u, box(i).tu), v = std::max(v, box(i).tv);
  EXPECT_EQ(u, 3.0f);
  EXPECT_EQ(v, 2.0f);
  // A list far from the origin keeps the seed of the minimum x.
  rt::Array<D3DVERTEX> far(0, 0);
  // The search for the minimum starts at 1e8 and only takes smaller values. At x = 2e8 nothing is
  // smaller, so the start value comes back as the result.
  far(0).x = 2e8f;
  EXPECT_EQ(cKorva_Xfile::Get_VerticesBox(far).min.x, 1e8f);
}

// Whole numbers, numeric strings and doubles are all converted to float. The components are stored
// one at a time, so when "x" fails with error 13, type mismatch, the first component has already
// changed and the rotation is left half updated.
TEST_F(XfileRender, PlacementSettersConvertTheirVariants) {
  model->Set_Position(1, "2.5", 3.0);
  EXPECT_EQ((std::vector<float>{model->vPosition().x, model->vPosition().y, model->vPosition().z}),
            (std::vector<float>{1, 2.5f, 3}));
  EXPECT_EQ(rendertest::ErrorOf([&] { model->Set_Rotation(1, "x", 3); }), 13);
  EXPECT_EQ(model->Vrotation().x, 1.0f);  // stored before the failing one
  model->Vscal(V(4, 5, 6));
  EXPECT_EQ(model->Vscal().y, 5.0f);
  // These members set with an argument and read without one.
  model->YawSpin(2);
  model->FillMode(korva::Wireframe);
  EXPECT_EQ(model->YawSpin(), 2.0f);
  EXPECT_EQ(model->FillMode(), korva::Wireframe);
}

// --- pictures ---

class XfilePicture : public XfileRender {
 protected:
  // The camera looks at the origin from the eye point with a 60 degree field of view. The light
  // shines along the same line, so the sides that face the viewer are the lit ones, and the grey
  // ambient light keeps the others from going black. The world matrix is left to Render.
  void Scene(const D3DVECTOR& eye) {
    D3DMATRIX view, proj;
    engine->DX_7()->ViewMatrix(view, eye, V(0, 0, 0), V(0, 1, 0), 0);
    engine->DX_7()->ProjectionMatrix(proj, 0.1f, 100, static_cast<float>(M_PI / 3));
    dev->SetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
    dev->SetTransform(dx::D3DTRANSFORMSTATE_PROJECTION, proj);
    dx::D3DLIGHT7 light;
    light.dltType = dx::D3DLIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.direction = V(-eye.x, -eye.y, -eye.z);
    dev->SetLight(0, light);
    dev->LightEnable(0, rt::True);
    dev->SetRenderState(dx::D3DRENDERSTATE_AMBIENT, 0xFF404040);
    dev->SetRenderState(dx::D3DRENDERSTATE_ZENABLE, 1);
  }
  dx::Picture Draw() {
    // This dark blue is the background the picture tests compare with: a pixel that stays near it
    // was not covered by the model.
    Clear(0xFF000040);
    dev->BeginScene();
    model->Render(engine);
    dev->EndScene();
    return Frame();
  }
  static bool Near(uint32_t got, uint32_t want, int tol) { return rendertest::ColourDistance(got, want) <= tol; }
};

TEST_F(XfilePicture, ExporterCubeShowsItsThreeTargaTextures) {
  const std::string dir = xtest::AssimpModels();
  if (dir.empty()) GTEST_SKIP() << "assimp-testmodels not installed";
  model->Load(engine, dir + "/X/kwxport_test_cubewithvcolors.x");
  ASSERT_EQ(model->Loaded(), rt::True);
  ASSERT_EQ(model->GroupCount(), 3);
  const char* names[] = {"bottom.tga", "top.tga", "updown.tga"};
  // The textures are loaded by hand, group by group, so their order here has to match the group
  // order of the file.
  for (int g = 0; g < 3; ++g) model->Load_TEXURE(engine, g, dir + "/X/" + names[g]);
  Scene(V(1.2f, 1.4f, -1.6f));
  // The scale starts at zero: the built-in draw collapses the model to a point.
  const dx::Picture collapsed = Draw();
  for (int y = 0; y < kH; y += 4)
    for (int x = 0; x < kW; x += 4) ASSERT_TRUE(Near(collapsed.At(x, y), 0xFF000040, 2)) << x << "," << y;
  model->Set_Scale(1, 1, 1);
  // The model is lowered by half a unit, which brings it to the middle of the frame.
  model->Set_Position(0, -0.5f, 0);
  const dx::Picture p = Draw();
  // The cube covers the middle of the frame; the corners keep the clear colour.
  EXPECT_FALSE(Near(p.At(kW / 2, kH / 2), 0xFF000040, 10));
  EXPECT_TRUE(Near(p.At(2, 2), 0xFF000040, 2));
  EXPECT_TRUE(Near(p.At(kW - 3, kH - 3), 0xFF000040, 2));
  int coloured = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) coloured += !Near(p.At(x, y), 0xFF000040, 10);
  // More than a tenth of the frame must differ from the background, so a few stray pixels at the
  // centre are not enough.
  EXPECT_GT(coloured, kW * kH / 10);
  SaveOnFailure("xfile_cube");
}

TEST_F(XfilePicture, EarthIsARoundTexturedBall) {
  const std::string earth = xtest::EarthInto(folder);
  if (earth.empty()) GTEST_SKIP() << "Irrlicht media not installed";
  model->Load(engine, earth);
  ASSERT_EQ(model->Loaded(), rt::True);
  // The load does not find this mesh's texture name, so the picture has to be put on group 0
  // explicitly.
  model->Load_TEXURE(engine, 0, folder.Path("earth.jpg"));
  model->Set_Scale(1, 1, 1);
  Scene(V(0, 0, -3));
  const dx::Picture p = Draw();
  // Round: the ball's outline at its radius in x and y, background beyond it.
  const int cx = kW / 2, cy = kH / 2;
  // Radius 1 seen from 3 under the square projection, stretched to the frame's sides.
  const double ndc = std::tan(std::asin(1.0 / 3.0)) / std::tan(M_PI / 6);
  const double rx = ndc * kW / 2, ry = ndc * kH / 2;
  for (double a = 0; a < 2 * M_PI; a += M_PI / 8) {
    // In steps of 22.5 degrees one point is taken 15 percent inside the outline and one 15 percent
    // outside. The margin keeps the samples off the edge pixels, where facets and rounding decide
    // the colour.
    const int ix = cx + static_cast<int>(std::cos(a) * rx * 0.85), iy = cy + static_cast<int>(std::sin(a) * ry * 0.85);
    const int ox = cx + static_cast<int>(std::cos(a) * rx * 1.15), oy = cy + static_cast<int>(std::sin(a) * ry * 1.15);
    EXPECT_FALSE(Near(p.At(ix, iy), 0xFF000040, 6)) << a;
    EXPECT_TRUE(Near(p.At(ox, oy), 0xFF000040, 2)) << a;
  }
  // Textured: the picture's dark blue-grey sea and its yellow-brown land both show on the ball.
  int sea = 0, land = 0;
  // The window of 70 by 50 pixels holds 3500 samples around the centre of the ball, and each
  // colour must turn up in more than 200 of them.
  for (int y = cy - 25; y < cy + 25; ++y)
    for (int x = cx - 35; x < cx + 35; ++x) {
      const uint32_t c = p.At(x, y);
      // Sea needs blue at least 5 above red and land needs red at least 40 above blue, so no pixel
      // can count as both, and grey ones count as neither.
      if (rendertest::Blue(c) >= rendertest::Red(c) + 5 && rendertest::Blue(c) < 110) ++sea;
      if (rendertest::Red(c) >= rendertest::Blue(c) + 40) ++land;
    }
  EXPECT_GT(sea, 200);
  EXPECT_GT(land, 200);
  SaveOnFailure("xfile_earth");
}

}  // namespace
}  // namespace xfiletest
