/*
 * Checks a Direct3D device on the virtual platform through its public calls and the pixels it
 * leaves behind. A fixture gives each test a freshly reset platform with a 64x48 target and its
 * attached z-buffer, and tests create their devices on it. The first half covers enumeration,
 * stored state, argument checks, caps and the call trace. The second half covers drawing, where a
 * draw may sit in a queue until something needs its pixels, so those tests mix draws with locks,
 * clears, flips and state changes and compare colours. Refusals are read as error numbers through
 * FailureOf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DxFixture.hpp"
#include "support/FailurePictures.hpp"

namespace korva::dx::testing {
namespace {

using win::PixelFormat;

// Adds the surfaces a device needs to the platform and DirectDraw object of the base fixture. No
// device is created here, so a test can change the platform or fill the target first.
class DeviceTest : public DxTest {
 protected:
  // The base SetUp has to run first: it resets the platform and creates dd, which the following
  // lines build on. The z-buffer is attached before any device exists, so a device created on
  // target starts with depth testing on.
  void SetUp() override {
    DxTest::SetUp();
    d3d = dd->GetDirect3D();
    target = Plain(64, 48, PixelFormat::XRGB8888, 0x2040);
    z = ZBuffer(64, 48);
    target->AddAttachedSurface(z);
  }
  // Makes a new device at each call, with its own states, while target and z are shared. Pixels
  // left by an earlier device therefore stay until the test fills or clears them.
  rt::Ref<Direct3DDevice7> Software() { return d3d->CreateDevice(kRGBDeviceName, target); }

  rt::Ref<Direct3D7> d3d;
  rt::Ref<DirectDrawSurface7> target, z;
};

// Positions are 1-based, and the software device keeps position 1 when the hardware one appears,
// so its GUID can be compared across the two lists. The list is requested again after the switch,
// and position 3 is one past its end.
TEST_F(DeviceTest, EnumerationListsTheSoftwareDeviceAndTheHardwareOneWhenEnabled) {
  auto e = d3d->GetDevicesEnum();
  ASSERT_EQ(e->GetCount(), 1);
  std::string rgb = e->GetGuid(1);
  EXPECT_EQ(rgb.front(), '{');
  EXPECT_EQ(rgb.back(), '}');
  EXPECT_NE(rgb, kRGBDeviceName);
  Platform::EnableHardwareDevice(true);
  e = d3d->GetDevicesEnum();
  ASSERT_EQ(e->GetCount(), 2);
  EXPECT_EQ(e->GetGuid(1), rgb);
  EXPECT_NE(e->GetGuid(2), rgb);
  EXPECT_NE(e->GetDescription(1), e->GetDescription(2));
  EXPECT_EQ(FailureOf([&] { e->GetGuid(3); }), DDERR_INVALIDPARAMS);
}

// Each row gives an identifier, the hardware switch, the expected error and the name the device
// reports. A GUID may go in, but the name comes back: kRGBDeviceGuid yields kRGBDeviceName. The
// hardware identifiers fail with D3DERR_INVALID_DEVICE until the switch is on, and a lower-case
// name is not matched.
TEST_F(DeviceTest, CreateDeviceAcceptsNamesAndGuidsAndReportsTheKindByName) {
  struct Case {
    const char* guid;
    bool hardwareEnabled;
    int32_t failure;
    const char* kind;
  };
  const Case cases[] = {
      {kRGBDeviceName, false, 0, kRGBDeviceName},
      {kRGBDeviceGuid, false, 0, kRGBDeviceName},
      {kHALDeviceName, false, D3DERR_INVALID_DEVICE, nullptr},
      {kHALDeviceGuid, false, D3DERR_INVALID_DEVICE, nullptr},
      {kHALDeviceName, true, 0, kHALDeviceName},
      {kHALDeviceGuid, true, 0, kHALDeviceName},
      {"", true, D3DERR_INVALID_DEVICE, nullptr},
      {"iid_idirect3drgbdevice", false, D3DERR_INVALID_DEVICE, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    // Set in every round, because the switch belongs to the platform and would otherwise carry
    // over from the previous row.
    Platform::EnableHardwareDevice(c.hardwareEnabled);
    rt::Ref<Direct3DDevice7> dev;
    // A throwing CreateDevice leaves dev null, so the checks on the device itself run just for
    // rows that name a kind.
    EXPECT_EQ(FailureOf([&] { dev = d3d->CreateDevice(c.guid, target); }), c.failure);
    if (c.kind) {
      ASSERT_TRUE(dev);
      EXPECT_EQ(dev->GetDeviceGuid(), c.kind);
      EXPECT_EQ(dev->GetRenderTarget(), target);
    }
  }
  Platform::Faults().createDeviceRGB = D3DERR_INITFAILED;
  EXPECT_EQ(FailureOf([&] { Software(); }), D3DERR_INITFAILED);
  // Back to 0, so the next two calls show the errors for a missing target and for a z-buffer used
  // as one, not the injected code.
  Platform::Faults().createDeviceRGB = 0;
  EXPECT_EQ(FailureOf([&] { d3d->CreateDevice(kRGBDeviceName, nullptr); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { d3d->CreateDevice(kRGBDeviceName, z); }), DDERR_INVALIDPIXELFORMAT);
}

// Hardware is not enabled here, yet the list for its name is complete: 16-bit depth, 32-bit depth,
// then depth with stencil. The software GUID gets a list of the same length.
TEST_F(DeviceTest, ZBufferFormatsAnswerForTheHardwareNameEvenWithoutHardware) {
  auto f = d3d->GetEnumZBufferFormats(kHALDeviceName);
  ASSERT_EQ(f->GetCount(), 3);
  DDPIXELFORMAT pf;
  f->GetItem(1, pf);
  EXPECT_EQ(pf.lFlags, DDPF_ZBUFFER);
  EXPECT_EQ(pf.lZBufferBitDepth, 16);
  f->GetItem(2, pf);
  EXPECT_EQ(pf.lFlags, DDPF_ZBUFFER);
  EXPECT_EQ(pf.lZBufferBitDepth, 32);
  f->GetItem(3, pf);
  EXPECT_EQ(pf.lFlags, DDPF_ZBUFFER | DDPF_STENCILBUFFER);
  EXPECT_EQ(d3d->GetEnumZBufferFormats(kRGBDeviceGuid)->GetCount(), 3);
  EXPECT_EQ(FailureOf([&] { d3d->GetEnumZBufferFormats(""); }), DDERR_INVALIDPARAMS);
}

// The default checks need an untouched device, so they come before any write. The viewport starts
// as the whole target, 64 by 48, with maxz at 1.
TEST_F(DeviceTest, StatesStartAtThePlatformDefaultsAndReadBackAsSet) {
  auto dev = Software();
  EXPECT_EQ(dev->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE), 1);
  EXPECT_EQ(dev->GetRenderState(D3DRENDERSTATE_SRCBLEND), 2);
  EXPECT_EQ(dev->GetRenderState(D3DRENDERSTATE_DESTBLEND), 1);
  EXPECT_EQ(dev->GetRenderState(D3DRENDERSTATE_CULLMODE), 3);
  EXPECT_EQ(dev->GetRenderState(D3DRENDERSTATE_ZENABLE), 1);
  D3DVIEWPORT7 vp;
  dev->GetViewport(vp);
  EXPECT_EQ(vp.lWidth, 64);
  EXPECT_EQ(vp.lHeight, 48);
  EXPECT_EQ(vp.maxz, 1.0f);
  // Depth testing depends on the target at creation: the device above starts with 1 because z is
  // attached, this one with 0 because its 8x8 surface has no z-buffer.
  EXPECT_EQ(d3d->CreateDevice(kRGBDeviceName, Plain(8, 8, PixelFormat::RGB565))->GetRenderState(7), 0);

  // Values are stored as given, any state number.
  for (auto [state, value] : {std::pair{27, -1}, {27, 1}, {139, 0x19020202}, {1000, 7}, {-5, 3}, {22, 0}}) {
    dev->SetRenderState(state, value);
    EXPECT_EQ(dev->GetRenderState(state), value) << state;
  }
  // The comparison is exact, so the float must come back unchanged; a conversion to an integer on
  // the way would turn 0.001 into 0.
  dev->SetRenderStateSingle(D3DRENDERSTATE_FOGDENSITY, 0.001f);
  EXPECT_EQ(dev->GetRenderStateSingle(D3DRENDERSTATE_FOGDENSITY), 0.001f);
  dev->SetRenderStateSingle(D3DRENDERSTATE_FOGEND, 3000.0f);
  EXPECT_EQ(dev->GetRenderStateSingle(D3DRENDERSTATE_FOGEND), 3000.0f);
  // Stage 9 is stored and read back like the others, although SetTexture below refuses stage 8.
  // The two calls have different limits.
  for (auto [stage, type, value] : {std::tuple{0, 1, 4}, {1, 7, -1}, {7, 17, 2}, {9, 3, 5}}) {
    dev->SetTextureStageState(stage, type, value);
    EXPECT_EQ(dev->GetTextureStageState(stage, type), value);
  }
  // The first tuple wrote 4 to stage 0, type 1; the three later writes must not have disturbed it.
  EXPECT_EQ(dev->GetTextureStageState(0, D3DTSS_COLOROP), 4);

  D3DMATRIX m = Identity(), got;
  m.m41 = 5;
  m.m43 = -2;
  dev->SetTransform(D3DTRANSFORMSTATE_VIEW, m);
  dev->GetTransform(D3DTRANSFORMSTATE_VIEW, got);
  EXPECT_EQ(got.m41, 5);
  EXPECT_EQ(got.m43, -2);
  dev->GetTransform(D3DTRANSFORMSTATE_WORLD, got);
  EXPECT_EQ(got.m11, 1);
  // Transform numbers are checked, unlike render state numbers: 4 is refused here, while
  // SetRenderState above takes even -5.
  EXPECT_EQ(FailureOf([&] { dev->SetTransform(4, m); }), DDERR_INVALIDPARAMS);

  D3DMATERIAL7 mat, back;
  mat.diffuse = {1, 0.5f, 0.25f, 0};
  mat.power = 3;
  dev->SetMaterial(mat);
  dev->GetMaterial(back);
  EXPECT_EQ(back.diffuse.g, 0.5f);
  EXPECT_EQ(back.power, 3);

  auto tex = Plain(4, 4, PixelFormat::RGB565, DDSCAPS_TEXTURE);
  dev->SetTexture(1, tex);
  EXPECT_EQ(dev->GetTexture(1), tex);
  // Null is a valid argument that unbinds the stage, so GetTexture then returns an empty
  // reference.
  dev->SetTexture(1, nullptr);
  EXPECT_FALSE(dev->GetTexture(1));
  EXPECT_EQ(FailureOf([&] { dev->SetTexture(8, tex); }), DDERR_INVALIDPARAMS);
}

// Setting a light and enabling it are independent. Light 3 is set three times and never enabled;
// light 40 is enabled without having been set, which creates it with default values. The order
// matters: GetLight(40) has to fail before LightEnable(40) makes the entry.
TEST_F(DeviceTest, LightsCheckTypeAndIndexAndNeverSetLightsEnableAsDefaultWhite) {
  auto dev = Software();
  D3DLIGHT7 bad;
  // The valid types are 1 to 3, so 0 and 4 are the nearest wrong values and -1 covers negative
  // ones.
  for (int32_t type : {0, 4, -1}) {
    bad.dltType = type;
    EXPECT_EQ(FailureOf([&] { dev->SetLight(0, bad); }), DDERR_INVALIDPARAMS) << type;
  }
  D3DLIGHT7 dir;
  dir.dltType = D3DLIGHT_DIRECTIONAL;
  dir.direction = {0, -1, 0};
  D3DLIGHT7 point;
  point.dltType = D3DLIGHT_POINT;
  point.range = 50;
  point.attenuation0 = point.attenuation1 = 1;
  D3DLIGHT7 spot;
  spot.dltType = D3DLIGHT_SPOT;
  spot.falloff = 1;
  // All three go to the same index, so each replaces the one before and GetLight returns the spot
  // light.
  for (const auto& l : {dir, point, spot}) EXPECT_EQ(FailureOf([&] { dev->SetLight(3, l); }), 0);
  D3DLIGHT7 got;
  dev->GetLight(3, got);
  EXPECT_EQ(got.dltType, D3DLIGHT_SPOT);
  EXPECT_EQ(FailureOf([&] { dev->SetLight(-1, dir); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { dev->LightEnable(-1, rt::True); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { dev->GetLight(40, got); }), DDERR_INVALIDPARAMS);

  dev->LightEnable(40, rt::True);
  EXPECT_EQ(dev->GetLightEnable(40), rt::True);
  dev->GetLight(40, got);
  EXPECT_EQ(got.dltType, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(got.diffuse.r, 1);
  EXPECT_EQ(got.diffuse.b, 1);
  EXPECT_EQ(got.direction.z, 1);
  // Asking whether an unknown light is enabled is not an error: it answers False, while GetLight
  // fails for an index that holds no light.
  EXPECT_EQ(dev->GetLightEnable(39), rt::False);
  EXPECT_TRUE(dev->State().lights[40].enabled);
  EXPECT_FALSE(dev->State().lights[3].enabled);
}

// A viewport may touch the target's edges but not cross them: 8 + 56 = 64 and 8 + 40 = 48 just
// fit. The refused ones are one pixel too wide, start at a negative column, have no width, put
// minz 0.5 above maxz 0.25, or let maxz go past 1.
TEST_F(DeviceTest, ViewportMustLieInsideTheTarget) {
  auto dev = Software();
  EXPECT_EQ(FailureOf([&] { dev->SetViewport({0, 0, 64, 48, 0, 1}); }), 0);
  EXPECT_EQ(FailureOf([&] { dev->SetViewport({8, 8, 56, 40, 0.25f, 0.5f}); }), 0);
  for (D3DVIEWPORT7 vp : {D3DVIEWPORT7{0, 0, 65, 48, 0, 1}, D3DVIEWPORT7{-1, 0, 10, 10, 0, 1},
                          D3DVIEWPORT7{0, 0, 0, 10, 0, 1}, D3DVIEWPORT7{0, 0, 10, 10, 0.5f, 0.25f},
                          D3DVIEWPORT7{0, 0, 10, 10, 0, 2}})
    EXPECT_EQ(FailureOf([&] { dev->SetViewport(vp); }), DDERR_INVALIDPARAMS);
}

TEST_F(DeviceTest, CapsDescribeThePipelineAndCanBeInjected) {
  auto dev = Software();
  D3DDEVICEDESC7 c;
  dev->GetCaps(c);
  EXPECT_NE(c.dpcTriCaps.lAlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL, 0);
  // Each of these blend factors must be reported for the source and for the destination, so both
  // masks are tested.
  for (int32_t f : {D3DPBLENDCAPS_ONE, D3DPBLENDCAPS_SRCCOLOR, D3DPBLENDCAPS_INVSRCCOLOR, D3DPBLENDCAPS_SRCALPHA,
                    D3DPBLENDCAPS_INVSRCALPHA}) {
    EXPECT_NE(c.dpcTriCaps.lSrcBlendCaps & f, 0);
    EXPECT_NE(c.dpcTriCaps.lDestBlendCaps & f, 0);
  }
  EXPECT_NE(c.lTextureOpCaps & D3DTEXOPCAPS_MODULATE, 0);
  EXPECT_EQ(c.nMaxTextureBlendStages, raster::kStageCount);
  EXPECT_EQ(c.nMaxSimultaneousTextures, raster::kStageCount);

  // The injected description replaces the built-in one whole and is not merged with it: fields
  // left at their defaults read as 0, as lSrcBlendCaps shows. The device already exists at this
  // point, so GetCaps has to look the description up when it is called.
  D3DDEVICEDESC7 one;
  one.nMaxTextureBlendStages = 1;
  Platform::SetDeviceCaps(one);
  dev->GetCaps(c);
  EXPECT_EQ(c.nMaxTextureBlendStages, 1);
  EXPECT_EQ(c.dpcTriCaps.lSrcBlendCaps, 0);
}

TEST_F(DeviceTest, TextureFormatsComeInTheDecidedOrder) {
  auto f = Software()->GetTextureFormatsEnum();
  ASSERT_EQ(f->GetCount(), 6);
  struct Want {
    int32_t flags, bits;
    uint32_t r, g, b, a;
  };
  // In the last row, the bump format, the du and dv masks 0x00FF and 0xFF00 are read through the
  // red and green fields, which share their storage.
  const Want want[] = {
      {0x40, 16, 0xF800, 0x07E0, 0x001F, 0},         {0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},    {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0},
      {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80000, 16, 0x00FF, 0xFF00, 0, 0},
  };
  // Row i is compared with item i + 1, so a reordered list fails even if it holds the same
  // formats. The masks are compared as unsigned because 0xFF000000 is negative in the signed
  // fields.
  for (int i = 0; i < 6; ++i) {
    DDPIXELFORMAT pf;
    f->GetItem(i + 1, pf);
    EXPECT_EQ(pf.lFlags, want[i].flags) << i;
    EXPECT_EQ(pf.lFourCC, 0);
    EXPECT_EQ(pf.lRGBBitCount, want[i].bits);
    EXPECT_EQ(static_cast<uint32_t>(pf.lRBitMask), want[i].r);
    EXPECT_EQ(static_cast<uint32_t>(pf.lGBitMask), want[i].g);
    EXPECT_EQ(static_cast<uint32_t>(pf.lBBitMask), want[i].b);
    EXPECT_EQ(static_cast<uint32_t>(pf.lRGBAlphaBitMask), want[i].a);
  }
}

// Nine device calls follow the switch, and each must leave one entry, getters and refused calls
// included. Creating the surface adds none, so entry 0 is the first device call.
TEST_F(DeviceTest, TraceRecordsEveryCallInOrderWithItsArguments) {
  auto dev = Software();
  dev->SetRenderState(99, 1);  // not recorded: the trace is off
  Platform::EnableTrace(true);
  auto tex = Plain(4, 4, PixelFormat::RGB565, DDSCAPS_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, 2);
  dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, -1);
  dev->SetRenderStateSingle(D3DRENDERSTATE_FOGSTART, 2.5f);
  dev->SetTexture(0, tex);
  dev->SetTexture(1, nullptr);
  D3DMATRIX m = Identity();
  m.m42 = 9;
  dev->SetTransform(D3DTRANSFORMSTATE_WORLD, m);
  dev->GetRenderState(D3DRENDERSTATE_CULLMODE);
  dev->LightEnable(2, rt::False);
  EXPECT_EQ(FailureOf([&] { dev->SetLight(0, D3DLIGHT7{}); }), DDERR_INVALIDPARAMS);  // failed calls too

  const auto& t = Platform::Trace();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0], (DeviceCall{"SetTextureStageState", {0, 2, 2}}));
  EXPECT_EQ(t[1], (DeviceCall{"SetRenderState", {27, -1}}));
  EXPECT_EQ(t[2], (DeviceCall{"SetRenderStateSingle", {36, 2.5}}));
  // A texture is recorded by its serial number and null as 0, which keeps the arguments a plain
  // list of numbers.
  EXPECT_EQ(t[3], (DeviceCall{"SetTexture", {0, static_cast<double>(tex->Serial())}}));
  EXPECT_EQ(t[4], (DeviceCall{"SetTexture", {1, 0}}));
  EXPECT_EQ(t[5].name, "SetTransform");
  // One number for the transform plus 16 for the matrix in row order. m42 is row 4, column 2, so
  // it is element 3 * 4 + 2 = 14, and with the transform at index 0 that is also its index.
  ASSERT_EQ(t[5].args.size(), 17u);
  EXPECT_EQ(t[5].args[0], 1);
  EXPECT_EQ(t[5].args[14], 9);  // m42
  EXPECT_EQ(t[6], (DeviceCall{"GetRenderState", {22}}));
  EXPECT_EQ(t[7], (DeviceCall{"LightEnable", {2, 0}}));
  EXPECT_EQ(t[8].name, "SetLight");
  // The light's index comes first, followed by the 26 values of the light.
  EXPECT_EQ(t[8].args.size(), 27u);
  EXPECT_EQ(t[1].ToString(), "SetRenderState(27, -1)");
  EXPECT_EQ(t[2].ToString(), "SetRenderStateSingle(36, 2.5)");
  EXPECT_EQ(Platform::TraceOf({"SetTexture"}).size(), 2u);
  Platform::ClearTrace();
  EXPECT_TRUE(Platform::Trace().empty());
}

// The arrays run from 0 to 2, so both hold three elements. Counts are checked against that length,
// and index values against the vertex count passed in.
TEST_F(DeviceTest, DrawsNeedAScenePlausibleCountsAndValidIndices) {
  auto dev = Software();
  rt::Array<D3DTLVERTEX> v(0, 2);
  rt::Array<int16_t> idx(0, 2);
  idx(1) = 1;
  idx(2) = 2;
  EXPECT_EQ(FailureOf([&] { dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0); }), D3DERR_NOTINBEGIN);
  dev->BeginScene();
  // The refused second BeginScene leaves the first scene open; otherwise the draws below would
  // fail with D3DERR_NOTINBEGIN.
  EXPECT_EQ(FailureOf([&] { dev->BeginScene(); }), D3DERR_SCENE_IN_SCENE);
  struct Case {
    const char* what;
    int32_t type, fvf, count;
    int32_t failure;
  };
  // A count of 0 is a valid draw, while 4 is one more than the array holds. Each refused row has a
  // single wrong argument, so its error has one cause.
  const Case cases[] = {
      {"whole array", D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 3, 0},
      {"zero count", D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, 0, 0},
      {"count past the array", D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 4, DDERR_INVALIDPARAMS},
      {"negative count", D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, -1, DDERR_INVALIDPARAMS},
      {"unknown primitive", 7, D3DFVF_TLVERTEX, 3, DDERR_INVALIDPARAMS},
      {"unsupported vertex format", D3DPT_TRIANGLELIST, 0x3, 3, D3DERR_INVALIDVERTEXTYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureOf([&] { dev->DrawPrimitive(c.type, c.fvf, v, c.count, 0); }), c.failure);
  }
  EXPECT_EQ(FailureOf([&] { dev->DrawIndexedPrimitive(4, D3DFVF_TLVERTEX, v, 3, idx, 3, 0); }), 0);
  // The largest index is 2, which needs three vertices. With a count of 2 the call is refused,
  // even though the array itself holds a third.
  EXPECT_EQ(FailureOf([&] { dev->DrawIndexedPrimitive(4, D3DFVF_TLVERTEX, v, 2, idx, 3, 0); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { dev->DrawIndexedPrimitive(4, D3DFVF_TLVERTEX, v, 3, idx, 4, 0); }), DDERR_INVALIDPARAMS);
  // An array without elements fails differently: it raises the runtime's subscript error even for
  // a count of 0, which the filled array accepts.
  rt::Array<D3DTLVERTEX> none;
  EXPECT_EQ(FailureOf([&] { dev->DrawPrimitive(4, D3DFVF_TLVERTEX, none, 0, 0); }), rt::errSubscript);
  dev->EndScene();
  EXPECT_EQ(FailureOf([&] { dev->EndScene(); }), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST_F(DeviceTest, ClearAndDrawReachTheRenderTargetAndItsZBuffer) {
  auto dev = Software();
  rt::Array<D3DRECT> rects(0, 0);
  rects(0) = D3DRECT{0, 0, 64, 48};
  // A depth of 1.0 becomes 0xFFFF in the 16-bit z-buffer, the farthest value, so the triangle
  // drawn later at 0.5 passes the depth test and lowers it.
  dev->Clear(1, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, static_cast<int32_t>(0xFF102030u), 1.0f, 0);
  EXPECT_EQ(Pixel(target, 10, 10) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(Pixel(z, 10, 10), 0xFFFFu);
  // The count may not exceed the array: two rectangles are asked for and one is there.
  EXPECT_EQ(FailureOf([&] { dev->Clear(2, rects, 1, 0, 1.0f, 0); }), DDERR_INVALIDPARAMS);
  EXPECT_EQ(FailureOf([&] { d3d->CreateDevice(kRGBDeviceName, Plain(8, 8, PixelFormat::RGB565))->Clear(0, rects, 2, 0, 1, 0); }),
            D3DERR_ZBUFFER_NOTPRESENT);

  // An unlit, untextured transformed triangle over the middle of the target.
  rt::Array<D3DTLVERTEX> tri(0, 2);
  tri(0) = D3DTLVERTEX{8, 4, 0.5f, 0.5f, static_cast<int32_t>(0xFFFF0000u), 0, 0, 0};
  tri(1) = D3DTLVERTEX{56, 4, 0.5f, 0.5f, static_cast<int32_t>(0xFFFF0000u), 0, 0, 0};
  tri(2) = D3DTLVERTEX{32, 44, 0.5f, 0.5f, static_cast<int32_t>(0xFFFF0000u), 0, 0, 0};
  // Cull mode 1 replaces the default 3, so the triangle is drawn whichever way its corners wind.
  dev->SetRenderState(D3DRENDERSTATE_CULLMODE, 1);
  dev->BeginScene();
  dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, D3DDP_WAIT);
  dev->EndScene();
  // At y = 20 the triangle reaches 24 * (44 - 20) / 40 = 14.4 pixels to each side of x = 32, so
  // this point lies well inside. (2, 40) is left of the leftmost corner at x = 8 and keeps the
  // clear colour.
  EXPECT_EQ(Pixel(target, 32, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(target, 2, 40) & 0xFFFFFF, 0x102030u);
  EXPECT_LT(Pixel(z, 32, 20), 0xFFFFu);
  korva::testsupport::KeepPictureIfFailed("device_triangle.png", Platform::SurfacePicture(*target));
}

// A transformed quad over [x0, x1) x [y0, y1), textured by stage 0 when a texture is set.
rt::Array<D3DTLVERTEX> Quad(float x0, float y0, float x1, float y1, uint32_t color) {
  // The corners go in strip order, which gives the triangles 0-1-2 and 2-1-3. All four have
  // texture coordinates (0.5, 0.5), so with a 1x1 texture every pixel reads the one texel and the
  // position cannot change the colour.
  rt::Array<D3DTLVERTEX> q(0, 3);
  const int32_t c = static_cast<int32_t>(color);
  q(0) = D3DTLVERTEX{x0, y0, 0.5f, 1.0f, c, 0, 0.5f, 0.5f};
  q(1) = D3DTLVERTEX{x1, y0, 0.5f, 1.0f, c, 0, 0.5f, 0.5f};
  q(2) = D3DTLVERTEX{x0, y1, 0.5f, 1.0f, c, 0, 0.5f, 0.5f};
  q(3) = D3DTLVERTEX{x1, y1, 0.5f, 1.0f, c, 0, 0.5f, 0.5f};
  return q;
}

// Every round queues a red quad over a blue target and then reads a pixel in one of six ways. Red
// means that this way finished the queued draw first. Pixel() goes straight to memory without
// doing so, which lets the test see that the draw is still waiting.
TEST_F(DeviceTest, DeferredDrawsLandBeforeTheirPixelsAreReadOrWritten) {
  // Each way of reaching the target's pixels, taken while a red quad is still queued; it
  // returns the colour (0xRRGGBB) it sees at (32, 24).
  struct Access {
    const char* name;
    std::function<uint32_t(rt::Ref<Direct3DDevice7>&)> read;
  };
  const Access accesses[] = {
      {"Lock",
       [this](rt::Ref<Direct3DDevice7>&) {
         DDSURFACEDESC2 desc;
         target->Lock(RECT{}, desc, DDLOCK_WAIT);
         uint32_t v = static_cast<uint32_t>(target->GetLockedPixel(32, 24)) & 0xFFFFFF;
         target->Unlock();
         return v;
       }},
      {"GetDC",
       [this](rt::Ref<Direct3DDevice7>&) {
         win::HDC dc = target->GetDC();
         win::COLORREF c = win::GetPixel(dc, 32, 24);
         target->ReleaseDC(dc);
         // COLORREF keeps red in the low byte, so red and blue are swapped to match the other
         // results: 0x0000FF becomes 0xFF0000.
         return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
       }},
      {"Blt",
       [this](rt::Ref<Direct3DDevice7>&) {
         // Here target is the source of the copy, so the queued draw has to land before its pixels
         // go to another surface.
         auto copy = Plain(64, 48, PixelFormat::XRGB8888);
         EXPECT_EQ(copy->Blt(RECT{}, target, RECT{}, DDBLT_WAIT), 0);
         return Pixel(copy, 32, 24) & 0xFFFFFF;
       }},
      {"SurfacePicture",
       [this](rt::Ref<Direct3DDevice7>&) { return Platform::SurfacePicture(*target).At(32, 24) & 0xFFFFFF; }},
      {"EndScene",
       [this](rt::Ref<Direct3DDevice7>& dev) {
         dev->EndScene();
         // The scene is opened again because the loop ends it after the read, and a second
         // EndScene would fail.
         dev->BeginScene();
         return Pixel(target, 32, 24) & 0xFFFFFF;
       }},
      {"release",
       [this](rt::Ref<Direct3DDevice7>& dev) {
         dev = rt::Ref<Direct3DDevice7>();  // the last reference goes with the scene still open
         return Pixel(target, 32, 24) & 0xFFFFFF;
       }},
  };
  Platform::SetRenderThreads(4);
  EXPECT_EQ(Platform::RenderThreads(), 4);
  for (const Access& a : accesses) {
    SCOPED_TRACE(a.name);
    // Blue wipes out the red of the previous round, since target is shared; without it a draw that
    // never landed would still read as red.
    target->BltColorFill(RECT{}, 0x000000FF);
    auto dev = Software();
    // Depth testing is off because nothing in this test clears the shared z-buffer, and the result
    // must not depend on what it holds.
    dev->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    dev->BeginScene();
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(0, 0, 64, 48, 0xFFFF0000u), 4, D3DDP_WAIT);
    // Must come before a.read, which empties the queue. Memory still holds blue here, so the red
    // seen next was brought there by that access.
    EXPECT_EQ(Pixel(target, 32, 24) & 0xFFFFFF, 0x0000FFu) << "the draw is queued";
    EXPECT_EQ(a.read(dev), 0xFF0000u);
    // The release case leaves dev null, so there is no scene left to end.
    if (dev) dev->EndScene();
  }
}

// The same sequence runs with one render thread and with four and must give the same pixels. Each
// ordering rule has its own area: left half, right half, top 8 rows and bottom 8 rows.
TEST_F(DeviceTest, DeferredDrawsKeepTheirOrderWithTexelWritesClearsAndOtherDevices) {
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Platform::SetRenderThreads(threads);
    auto dev = Software();
    // With a single texel, one write or one tiny draw changes the whole texture. This surface is
    // sampled, locked and later used as a render target.
    auto tex = Plain(1, 1, PixelFormat::XRGB8888);
    tex->BltColorFill(RECT{}, 0x00FF00);  // green
    dev->SetTexture(0, tex);
    dev->BeginScene();
    // A count of 0 clears the whole target, so an empty array is accepted. The depth also goes
    // back to 1.0 for the second round.
    dev->Clear(0, rt::Array<D3DRECT>(), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(0, 0, 32, 48, 0xFFFFFFFFu), 4, D3DDP_WAIT);
    // The texel changes between two draws: the first keeps green, the second reads blue.
    DDSURFACEDESC2 desc;
    // The left quad may still be queued and needs the green texel, so it has to be drawn before
    // the write below changes it.
    tex->Lock(RECT{}, desc, DDLOCK_WAIT);
    tex->SetLockedPixel(0, 0, 0x0000FF);
    tex->Unlock();
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(32, 0, 64, 48, 0xFFFFFFFFu), 4, D3DDP_WAIT);
    // A clear after the draws covers them; one before a draw is covered by it.
    rt::Array<D3DRECT> top(0, 0);
    top(0) = D3DRECT{0, 0, 64, 8};
    dev->Clear(1, top, D3DCLEAR_TARGET, static_cast<int32_t>(0xFF808080u), 1.0f, 0);
    // A second device draws into the texture of the first, which then samples it again.
    auto other = d3d->CreateDevice(kRGBDeviceName, tex);
    // Both devices have an open scene at the same time. This one has no texture bound, so its quad
    // writes the plain vertex colour, yellow, into the single texel.
    other->BeginScene();
    other->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(0, 0, 1, 1, 0xFFFFFF00u), 4, D3DDP_WAIT);
    // Rows 40 to 47 are drawn again at the same depth, 0.5, as the quads before, so an equal depth
    // must pass the test. The result is yellow if the other device's draw has landed by then.
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(0, 40, 64, 48, 0xFFFFFFFFu), 4, D3DDP_WAIT);
    dev->EndScene();
    other->EndScene();
    EXPECT_EQ(Pixel(target, 10, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(target, 50, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(target, 10, 4) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(Pixel(target, 50, 44) & 0xFFFFFF, 0xFFFF00u);
  }
}

// Texture, key, state and indices change between draws of one scene, and a change must not reach
// back to draws already queued. Each draw gets its own area, so a wrong colour points to one draw.
TEST_F(DeviceTest, EachDrawSeesTheTextureKeyStatesAndIndicesAsTheyAreWhenItIsMade) {
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Platform::SetRenderThreads(threads);
    auto dev = Software();
    auto green = Plain(1, 1, PixelFormat::XRGB8888), blue = Plain(1, 1, PixelFormat::XRGB8888);
    green->BltColorFill(RECT{}, 0x00FF00);
    blue->BltColorFill(RECT{}, 0x0000FF);
    dev->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    dev->BeginScene();
    dev->Clear(0, rt::Array<D3DRECT>(), D3DCLEAR_TARGET, static_cast<int32_t>(0xFF808080u), 1.0f, 0);
    // Column i covers x from 8i to 8i + 7 and is checked at 8i + 4: column 3 covers 24 to 31 and
    // is read at 28.
    auto column = [&](int32_t i) { return Quad(8.0f * i, 0, 8.0f * (i + 1), 24, 0xFFFFFFFFu); };
    dev->SetTexture(0, green);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(0), 4, 0);
    dev->SetTexture(0, blue);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(1), 4, 0);
    // A key set on the bound texture takes effect with the state, and goes with it.
    blue->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0x0000FF, 0x0000FF});
    // The key is set but the state is still off, so column 2 stays blue.
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(2), 4, 0);
    dev->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    // The key range is exactly the texel's colour, so every pixel of column 3 is dropped and the
    // grey of the clear shows.
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(3), 4, 0);
    dev->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(4), 4, 0);
    // Back to the first texture, and to none: untextured, the vertex colour.
    dev->SetTexture(0, green);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, column(5), 4, 0);
    dev->SetTexture(0, nullptr);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(48, 0, 56, 24, 0xFFFF0000u), 4, 0);
    // One index array drawn, changed in place, drawn again: each draw checks what it holds.
    rt::Array<int16_t> idx(0, 5);
    // The same two triangles as Quad's strip, written as a list.
    const int16_t strip[6] = {0, 1, 2, 2, 1, 3};
    for (int32_t i = 0; i < 6; ++i) idx(i) = strip[i];
    auto bottom = Quad(0, 24, 64, 48, 0xFFFFFFFFu);
    dev->SetTexture(0, green);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, bottom, 4, idx, 6, 0);
    idx(5) = 4;
    // Four vertices allow indices 0 to 3, so the 4 is refused. The same array was accepted just
    // before, so the outcome of an earlier check must not be reused for it.
    EXPECT_EQ(FailureOf([&] { dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, bottom, 4, idx, 6, 0); }),
              DDERR_INVALIDPARAMS);
    idx(5) = 3;
    dev->SetTexture(0, blue);
    // The blue texture still has its key, but the state is off by now, so the quad shows over rows
    // 40 to 47 of the green one.
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, Quad(0, 40, 64, 48, 0xFFFFFFFFu), 4, idx, 6, 0);
    dev->EndScene();
    const uint32_t expected[] = {0x00FF00, 0x0000FF, 0x0000FF, 0x808080, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(Pixel(target, 8 * i + 4, 12) & 0xFFFFFF, expected[i]) << "column " << i;
    EXPECT_EQ(Pixel(target, 32, 30) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(target, 32, 44) & 0xFFFFFF, 0x0000FFu);
    korva::testsupport::KeepPictureIfFailed("device_draw_changes.png", Platform::SurfacePicture(*target));
  }
}

TEST_F(DeviceTest, DeferredDrawsAreShownByAFlip) {
  win::HWND h = Platform::CreateWindow(0, 0, 64, 48);
  dd->SetCooperativeLevel(h, 0x13);
  dd->SetDisplayMode(640, 480, 32, 0, 0);
  // No width or height is given: the primary surface takes the size of the display mode set above,
  // so the 640x480 quad fills its back buffer.
  DDSURFACEDESC2 d;
  d.lFlags = 0x21;
  d.lBackBufferCount = 1;
  d.ddsCaps.lCaps = 0x2218;
  auto prim = dd->CreateSurface(d);
  auto back = prim->GetAttachedSurface(0x2004);
  Platform::SetRenderThreads(3);
  // The device draws into the back buffer, so the green reaches the screen through the flip, which
  // has to finish the queued draw first.
  auto dev = d3d->CreateDevice(kRGBDeviceName, back);
  dev->BeginScene();
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, Quad(0, 0, 640, 480, 0xFF00FF00u), 4, D3DDP_WAIT);
  // The host forgets EndScene: the flip still shows the frame.
  prim->Flip(nullptr, DDFLIP_WAIT);
  EXPECT_EQ(Platform::ScreenPicture().At(320, 240), 0xFF00FF00u);
}

}  // namespace
}  // namespace korva::dx::testing
