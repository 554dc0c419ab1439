// Every class of state a draw depends on, changed between two draws of one scene: the second
// draw must see the change (the pipeline keeps what it derived for the draw before), and the
// first must not, on the immediate and on the deferred pipeline.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DxFixture.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

constexpr int kSize = 32;
constexpr uint32_t kClear = 0x203040;

struct Textures {
  rt::Ref<DirectDrawSurface7> a, b;
};

struct Change {
  const char* name;
  std::function<void(Direct3DDevice7&, Textures&)> apply;
  bool litVertices = false;  // the second draw takes pre-lit vertices instead
  bool sameRecords = false;  // the second draw takes the first one's records (moved by the change)
};

D3DMATRIX ScaleX(float s, float dy = 0) {
  D3DMATRIX m = Identity();
  m.m11 = s;
  m.m42 = dy;
  return m;
}

D3DLIGHT7 Light(float r, float g, float b) {
  D3DLIGHT7 l;
  l.dltType = D3DLIGHT_DIRECTIONAL;
  l.diffuse = D3DCOLORVALUE{r, g, b, 1};
  l.direction = D3DVECTOR{0, 0, 1};
  return l;
}

D3DMATERIAL7 Material(float r, float g, float b, float a) {
  D3DMATERIAL7 m;
  m.diffuse = D3DCOLORVALUE{r, g, b, a};
  m.ambient = D3DCOLORVALUE{1, 1, 1, 1};
  return m;
}

const Change kChanges[] = {
    {"render state", [](auto& d, auto&) { d.SetRenderState(D3DRENDERSTATE_AMBIENT, static_cast<int32_t>(0xFF909090u)); }},
    {"cull mode", [](auto& d, auto&) { d.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW); }},
    {"blending",
     [](auto& d, auto&) {
       d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
     }},
    {"float render state", [](auto& d, auto&) { d.SetRenderStateSingle(D3DRENDERSTATE_FOGEND, 1.0f); }},
    {"stage state", [](auto& d, auto&) { d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); }},
    {"sampler state", [](auto& d, auto&) { d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR); }},
    {"texture", [](auto& d, auto& t) { d.SetTexture(0, t.b); }},
    {"texture unbound", [](auto& d, auto&) { d.SetTexture(0, rt::Ref<DirectDrawSurface7>()); }},
    {"texture colour key", [](auto&, auto& t) { t.a->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0xFF0000, 0xFF0000}); }},
    {"world transform", [](auto& d, auto&) { d.SetTransform(D3DTRANSFORMSTATE_WORLD, ScaleX(0.5f, -1.0f)); }, false,
     true},
    {"view transform", [](auto& d, auto&) { d.SetTransform(D3DTRANSFORMSTATE_VIEW, ScaleX(0.5f)); }},
    {"projection", [](auto& d, auto&) { d.SetTransform(D3DTRANSFORMSTATE_PROJECTION, ScaleX(0.5f)); }},
    {"viewport", [](auto& d, auto&) { d.SetViewport(D3DVIEWPORT7{kSize / 2, 0, kSize / 2, kSize, 0.0f, 1.0f}); }},
    {"material", [](auto& d, auto&) { d.SetMaterial(Material(0.2f, 0.9f, 0.3f, 0.5f)); }},
    {"light", [](auto& d, auto&) { d.SetLight(0, Light(1, 0.2f, 0.2f)); }},
    {"light enable", [](auto& d, auto&) { d.LightEnable(0, rt::False); }},
    {"vertex format", [](auto&, auto&) {}, true},
};

class StateChangeTest : public DxTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DxTest::SetUp();
    Platform::SetRenderThreads(GetParam());
    d3d = dd->GetDirect3D();
    // Four texels of different colours in each quarter, the top left one red.
    for (auto* t : {&tex.a, &tex.b}) {
      *t = Plain(4, 4, PixelFormat::XRGB8888);
      const bool second = t == &tex.b;
      const uint32_t colours[4] = {second ? 0x00FFFFu : 0xFF0000u, 0x00FF00, 0x0000FF, second ? 0xFF00FFu : 0xFFFFFFu};
      for (int q = 0; q < 4; ++q)
        (*t)->BltColorFill(RECT{(q % 2) * 2, (q / 2) * 2, (q % 2) * 2 + 2, (q / 2) * 2 + 2},
                           static_cast<int32_t>(colours[q]));
    }
  }

  // A device with the states every draw starts from: lit, textured, a faint vertex fog, the
  // colour key on (the texture has none yet).
  rt::Ref<Direct3DDevice7> Device(rt::Ref<DirectDrawSurface7>& target) {
    target = Plain(kSize, kSize, PixelFormat::XRGB8888, 0x2040);
    auto d = d3d->CreateDevice(kRGBDeviceName, target);
    d->SetMaterial(Material(0.8f, 0.6f, 0.4f, 0.5f));
    d->SetLight(0, Light(1, 1, 1));
    d->LightEnable(0, rt::True);
    d->SetRenderState(D3DRENDERSTATE_AMBIENT, static_cast<int32_t>(0xFF202020u));
    d->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    d->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRENDERSTATE_FOGCOLOR, static_cast<int32_t>(0xFFFF0000u));
    d->SetRenderStateSingle(D3DRENDERSTATE_FOGSTART, 0.0f);
    d->SetRenderStateSingle(D3DRENDERSTATE_FOGEND, 100.0f);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTexture(0, tex.a);
    d->BeginScene();
    d->Clear(0, rt::Array<D3DRECT>(), D3DCLEAR_TARGET, static_cast<int32_t>(kClear), 1.0f, 0);
    return d;
  }

  // A quad over x in [-0.8, 0.8] and y in [y0, y0 + 0.8] of clip space (the transforms start as
  // identities), at depth 0.5: two indexed triangles.
  static void Quad(Direct3DDevice7& d, float y0, bool lit = false) {
    const float xs[] = {-0.8f, 0.8f, -0.8f, 0.8f}, ys[] = {y0 + 0.8f, y0 + 0.8f, y0, y0};
    const float us[] = {0, 1, 0, 1}, vs[] = {0, 0, 1, 1};
    rt::Array<int16_t> idx(0, 5);
    const int16_t order[] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) idx(i) = order[i];
    if (lit) {
      rt::Array<D3DLVERTEX> q(0, 3);
      for (int i = 0; i < 4; ++i) {
        D3DLVERTEX& v = q(i);
        v.x = xs[i], v.y = ys[i], v.z = 0.5f, v.tu = us[i], v.tv = vs[i];
        v.color = static_cast<int32_t>(0x8040C0E0u);
      }
      d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, q, 4, idx, 6, D3DDP_WAIT);
      return;
    }
    rt::Array<D3DVERTEX> q(0, 3);
    for (int i = 0; i < 4; ++i) q(i) = D3DVERTEX{xs[i], ys[i], 0.5f, 0, 0, -1, us[i], vs[i]};
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, q, 4, idx, 6, D3DDP_WAIT);
  }
  static void Top(Direct3DDevice7& d) { Quad(d, 0.1f); }
  static void Bottom(Direct3DDevice7& d, const Change& c) { Quad(d, c.sameRecords ? 0.1f : -0.9f, c.litVertices); }

  // Rows [y0, y1) of a target (the scene ended).
  static std::vector<uint32_t> Rows(const rt::Ref<DirectDrawSurface7>& s, int y0, int y1) {
    std::vector<uint32_t> px;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kSize; ++x) px.push_back(Pixel(s, x, y) & 0xFFFFFF);
    return px;
  }

  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  rt::Ref<Direct3D7> d3d;
  Textures tex;
};

TEST_P(StateChangeTest, TheSecondDrawSeesEachChangeAndTheFirstDoesNot) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    SetUp();
    rt::Ref<DirectDrawSurface7> unchanged, first, both, second;
    auto d0 = Device(unchanged);  // the second draw without the change
    Bottom(*d0, Change{});
    d0->EndScene();
    auto d1 = Device(first);  // the first draw alone
    Top(*d1);
    d1->EndScene();
    auto d = Device(both);  // both draws, the change between them
    Top(*d);
    c.apply(*d, tex);
    Bottom(*d, c);
    d->EndScene();
    auto d2 = Device(second);  // the second draw alone, changed before any draw
    c.apply(*d2, tex);
    Bottom(*d2, c);
    d2->EndScene();

    const int half = kSize / 2;
    EXPECT_GT(Differing(Rows(second, half, kSize), Rows(unchanged, half, kSize)), 0) << "the change shows nowhere";
    EXPECT_GT(Differing(Rows(first, 0, half), std::vector<uint32_t>(half * kSize, kClear)), 0) << "no first draw";
    EXPECT_EQ(Differing(Rows(both, 0, half), Rows(first, 0, half)), 0) << "pixels of the first draw";
    EXPECT_EQ(Differing(Rows(both, half, kSize), Rows(second, half, kSize)), 0) << "pixels of the second draw";
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, StateChangeTest, ::testing::Values(1, 4),
                         [](const auto& info) { return info.param == 1 ? "Immediate" : "Deferred"; });

}  // namespace
}  // namespace korva::dx::testing
