/*
 * Answers questions about the graphics hardware as numbers, flags or display text. The answers
 * come from two sources: memory, depth-buffer and surface data from the DirectDraw object,
 * texturing and blending data from the Direct3D device, so both must exist before the calls that
 * use them. Apart from the fixed version number, nothing is cached, so each call asks the driver
 * again and free-memory figures can differ between calls.
 */
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {

// GetCaps fills both the hardware and the software emulation record; the latter is discarded, so
// callers see only what the hardware reports.
dx::DDCAPS HardwareCaps(const rt::Ref<dx::DirectDraw7>& dd) {
  dx::DDCAPS hw, hel;
  dd->GetCaps(hw, hel);
  return hw;
}

// Two or more blend stages and two or more simultaneous textures are required, plus the modulate
// operation to combine them. Both multitexturing queries share this test, so flag and text agree.
bool MultitexturingPossible(const dx::D3DDEVICEDESC7& d) {
  return d.nMaxTextureBlendStages > 1 && d.nMaxSimultaneousTextures > 1 &&
         (d.lTextureOpCaps & dx::D3DTEXOPCAPS_MODULATE) != 0;
}

}  // namespace

// Asks for free memory through GetFreeMem, whereas the two INFO methods below read the figure in
// the hardware caps.
int32_t korva_DX7::FreeVideo_MEMORY() { return ddraw_->GetFreeMem(dx::DDSCAPS_VIDEOMEMORY); }

std::string korva_DX7::INFO_videoFREE() const { return rt::LongText(HardwareCaps(ddraw_).lVidMemFree); }

int32_t korva_DX7::INFO_FreeMemory() const { return HardwareCaps(ddraw_).lVidMemFree; }

std::string korva_DX7::INFO_ZbufferBIT() const {
  const int32_t depths = HardwareCaps(ddraw_).lZBufferBitDepths;
  std::string s = "Zbuffer bit deph: ";
  // The mask may hold several depths at once. The separators belong to the 24 and 32 entries, so
  // 16 and 24 together give "16, 24".
  if (depths & dx::DDBD_16) s += "16";
  if (depths & dx::DDBD_24) s += ", 24";
  if (depths & dx::DDBD_32) s += ", 32";
  return s;
}

rt::Boolean korva_DX7::INFO_MULTI_texturingOK() const {
  dx::D3DDEVICEDESC7 d;
  D3D_DEV_->GetCaps(d);
  return rt::ToBoolean(MultitexturingPossible(d));
}

std::string korva_DX7::INFO_MULTI_texturing() const {
  dx::D3DDEVICEDESC7 d;
  D3D_DEV_->GetCaps(d);
  if (!MultitexturingPossible(d)) return "Multitexturing unAVAILABLE" + rt::Chr(10);
  return "Multitexturing OK" + rt::Chr(10) + "Number Texture steges=" + rt::Str(int32_t(d.nMaxTextureBlendStages)) +
         "Number simultaneous Texture =" + rt::Str(int32_t(d.nMaxSimultaneousTextures));
}

float korva_DX7::Engine_Version() const { return 1.03f; }

std::string korva_DX7::INFO_SufaceCAPS1() const {
  return "CAPABILITIES : Surface lCaps :  " + rt::LongText(HardwareCaps(ddraw_).ddsCaps.lCaps);
}

std::string korva_DX7::INFO_TAG_CAPS() const {
  dx::D3DDEVICEDESC7 d;
  D3D_DEV_->GetCaps(d);
  const std::string crlf = "\r\n";
  struct Row {
    bool source;
    int32_t flag;
    const char* text;
  };
  // The order of the rows is the order of the output lines; a new mode needs only a new row.
  // Source and destination flags sit in separate masks, hence the selector.
  static const Row rows[] = {
      {true, dx::D3DPBLENDCAPS_ONE, " * BLEND SUPPORT : SRCBLEND_ONE "},
      {true, dx::D3DPBLENDCAPS_SRCALPHA, " * BLEND SUPPORT : SRCBLEND_ALPHA "},
      {true, dx::D3DPBLENDCAPS_SRCCOLOR, " * BLEND SUPPORT : SRCBLEND_COLOR "},
      {true, dx::D3DPBLENDCAPS_INVSRCALPHA, " * BLEND SUPPORT : SRCBLEND_INVALPHA "},
      {true, dx::D3DPBLENDCAPS_INVSRCCOLOR, " * BLEND SUPPORT : SRCBLEND_INVCOLOR "},
      {false, dx::D3DPBLENDCAPS_ONE, " * BLEND SUPPORT : DESTBLEND_ONE "},
      {false, dx::D3DPBLENDCAPS_DESTALPHA, " * BLEND SUPPORT : DESTBLEND_ALPHA "},
      {false, dx::D3DPBLENDCAPS_DESTCOLOR, " * BLEND SUPPORT : DESTBLEND_COLOR "},
      {false, dx::D3DPBLENDCAPS_INVDESTALPHA, " * BLEND SUPPORT : DESTBLEND_INVALPHA "},
      {false, dx::D3DPBLENDCAPS_INVDESTCOLOR, " * BLEND SUPPORT : DESTBLEND_INVCOLOR "},
  };
  std::string s = "// BLEND CAPS // " + crlf + crlf;
  for (const auto& r : rows) {
    int32_t caps = r.source ? d.dpcTriCaps.lSrcBlendCaps : d.dpcTriCaps.lDestBlendCaps;
    // Unsupported modes are left out, so a device with none of them yields just the heading.
    if (caps & r.flag) s += r.text + crlf;
  }
  return s;
}

}  // namespace korva
