/*
 * Scripts the simulated display and device capabilities and checks the text and numbers the engine
 * reports about them. The tests open the engine on a 64 by 48 window, change the Platform's
 * answers afterwards and query again, so a report that kept the values of the set-up would fail.
 * The closing test works on an engine that was not opened and pins down which queries need the
 * display.
 */
#include "EngineTestSupport.hpp"
#include "platform/dx/D3DConstants.hpp"

namespace korva::enginetest {
namespace {

class EngineInfoBare : public DX7Fixture {};

class EngineInfo : public DX7Fixture {
 protected:
  // The base fixture has to run first. A failed ASSERT in SetUp makes GoogleTest skip the test
  // body, so no test queries a half-opened engine.
  void SetUp() override {
    DX7Fixture::SetUp();
    ASSERT_EQ(engine->Initialize_Windowed(Window(0, 0, 64, 48)), rt::True);
  }
};

TEST_F(EngineInfo, DisplayReports) {
  auto caps = Platform::DefaultDDCaps();
  EXPECT_EQ(engine->INFO_ZbufferBIT(), "Zbuffer bit deph: 16, 24, 32");
  EXPECT_EQ(engine->INFO_videoFREE(), "67108864");
  EXPECT_EQ(engine->INFO_FreeMemory(), 67108864);
  EXPECT_EQ(engine->FreeVideo_MEMORY(), 67108864);
  EXPECT_EQ(engine->INFO_SufaceCAPS1(), "CAPABILITIES : Surface lCaps :  " + std::to_string(caps.ddsCaps.lCaps));

  caps.lZBufferBitDepths = dx::DDBD_24 | dx::DDBD_32;
  caps.ddsCaps.lCaps = dx::DDSCAPS_TEXTURE;
  Platform::SetDDCaps(caps);
  Platform::SetFreeVideoMemory(12345);
  // The comma belongs to the 24 and 32 entries, not to a joining step. With 16 missing, the list
  // therefore starts with ", 24".
  EXPECT_EQ(engine->INFO_ZbufferBIT(), "Zbuffer bit deph: , 24, 32");
  EXPECT_EQ(engine->INFO_videoFREE(), "12345");
  EXPECT_EQ(engine->INFO_FreeMemory(), 12345);
  EXPECT_EQ(engine->FreeVideo_MEMORY(), 12345);
  EXPECT_EQ(engine->INFO_SufaceCAPS1(), "CAPABILITIES : Surface lCaps :  4096");
  caps.lZBufferBitDepths = dx::DDBD_16;
  Platform::SetDDCaps(caps);
  EXPECT_EQ(engine->INFO_ZbufferBIT(), "Zbuffer bit deph: 16");
}

TEST_F(EngineInfo, MultitexturingReports) {
  struct Case {
    int16_t stages, textures;
    int32_t ops;
    bool ok;
    const char* text;
  };
  // The answer is yes when both counts exceed 1 and the modulate bit is set. The pair 2 and 3
  // passes because 0xFF contains that bit; a 1 in either count, or the add bit alone, gives no.
  const Case cases[] = {
      {8, 8, dx::D3DTEXOPCAPS_MODULATE, true, "Multitexturing OK\nNumber Texture steges= 8Number simultaneous Texture = 8"},
      {2, 3, 0xFF, true, "Multitexturing OK\nNumber Texture steges= 2Number simultaneous Texture = 3"},
      {1, 8, dx::D3DTEXOPCAPS_MODULATE, false, "Multitexturing unAVAILABLE\n"},
      {8, 1, dx::D3DTEXOPCAPS_MODULATE, false, "Multitexturing unAVAILABLE\n"},
      {8, 8, dx::D3DTEXOPCAPS_ADD, false, "Multitexturing unAVAILABLE\n"},
  };
  for (const auto& c : cases) {
    auto d = Platform::DefaultDeviceCaps();
    d.nMaxTextureBlendStages = c.stages;
    d.nMaxSimultaneousTextures = c.textures;
    d.lTextureOpCaps = c.ops;
    Platform::SetDeviceCaps(d);
    EXPECT_EQ(engine->INFO_MULTI_texturingOK(), rt::ToBoolean(c.ok)) << c.text;
    EXPECT_EQ(engine->INFO_MULTI_texturing(), c.text);
  }
}

TEST_F(EngineInfo, BlendReportListsTheSupportedFactorsInOrder) {
  const std::string header = "// BLEND CAPS // \r\n\r\n";
  EXPECT_EQ(engine->INFO_TAG_CAPS(),
            header + " * BLEND SUPPORT : SRCBLEND_ONE \r\n * BLEND SUPPORT : SRCBLEND_ALPHA \r\n"
                     " * BLEND SUPPORT : SRCBLEND_COLOR \r\n * BLEND SUPPORT : SRCBLEND_INVALPHA \r\n"
                     " * BLEND SUPPORT : SRCBLEND_INVCOLOR \r\n * BLEND SUPPORT : DESTBLEND_ONE \r\n"
                     " * BLEND SUPPORT : DESTBLEND_ALPHA \r\n * BLEND SUPPORT : DESTBLEND_COLOR \r\n"
                     " * BLEND SUPPORT : DESTBLEND_INVALPHA \r\n * BLEND SUPPORT : DESTBLEND_INVCOLOR \r\n");
  auto d = Platform::DefaultDeviceCaps();
  // ZERO and DESTALPHA have no line in the report, so setting them leaves the bare header.
  d.dpcTriCaps.lSrcBlendCaps = dx::D3DPBLENDCAPS_ZERO | dx::D3DPBLENDCAPS_DESTALPHA;
  d.dpcTriCaps.lDestBlendCaps = 0;
  d.dpcLineCaps.lSrcBlendCaps = d.dpcLineCaps.lDestBlendCaps = 0x3FF;  // lines do not count
  Platform::SetDeviceCaps(d);
  EXPECT_EQ(engine->INFO_TAG_CAPS(), header);
  d.dpcTriCaps.lSrcBlendCaps = dx::D3DPBLENDCAPS_INVSRCALPHA;
  // One set bit gives one line, and the destination's INVCOLOR line answers to INVDESTCOLOR.
  d.dpcTriCaps.lDestBlendCaps = dx::D3DPBLENDCAPS_ONE | dx::D3DPBLENDCAPS_INVDESTCOLOR;
  Platform::SetDeviceCaps(d);
  EXPECT_EQ(engine->INFO_TAG_CAPS(), header + " * BLEND SUPPORT : SRCBLEND_INVALPHA \r\n"
                                              " * BLEND SUPPORT : DESTBLEND_ONE \r\n"
                                              " * BLEND SUPPORT : DESTBLEND_INVCOLOR \r\n");
}

TEST_F(EngineInfoBare, QueriesNeedTheOpenedDisplay) {
  // The version is a constant of the engine and can be read before any set-up.
  EXPECT_EQ(engine->Engine_Version(), 1.03f);
  const std::function<void()> queries[] = {
      [&] { engine->FreeVideo_MEMORY(); },       [&] { engine->INFO_videoFREE(); },
      [&] { engine->INFO_FreeMemory(); },        [&] { engine->INFO_ZbufferBIT(); },
      [&] { engine->INFO_MULTI_texturingOK(); }, [&] { engine->INFO_MULTI_texturing(); },
      [&] { engine->INFO_SufaceCAPS1(); },       [&] { engine->INFO_TAG_CAPS(); },
  };
  for (const auto& q : queries) EXPECT_EQ(ErrorOf(q), rt::errObjectNotSet);
}

}  // namespace
}  // namespace korva::enginetest
