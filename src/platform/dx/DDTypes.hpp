#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::dx {

// Records and constants of DirectDraw 7 as the automation library exposes them.

/// Surface description flags (DDSURFACEDESC2::lFlags).
///@{
inline constexpr int32_t DDSD_CAPS = 0x1;
inline constexpr int32_t DDSD_HEIGHT = 0x2;
inline constexpr int32_t DDSD_WIDTH = 0x4;
inline constexpr int32_t DDSD_PITCH = 0x8;
inline constexpr int32_t DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr int32_t DDSD_ZBUFFERBITDEPTH = 0x40;
inline constexpr int32_t DDSD_CKDESTBLT = 0x4000;
inline constexpr int32_t DDSD_CKSRCBLT = 0x10000;
inline constexpr int32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr int32_t DDSD_REFRESHRATE = 0x40000;
inline constexpr int32_t DDSD_TEXTURESTAGE = 0x100000;
///@}

/// Surface capabilities (DDSCAPS2::lCaps).
///@{
inline constexpr int32_t DDSCAPS_BACKBUFFER = 0x4;
inline constexpr int32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr int32_t DDSCAPS_FLIP = 0x10;
inline constexpr int32_t DDSCAPS_FRONTBUFFER = 0x20;
inline constexpr int32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr int32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr int32_t DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr int32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr int32_t DDSCAPS_3DDEVICE = 0x2000;
inline constexpr int32_t DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr int32_t DDSCAPS_ZBUFFER = 0x20000;
inline constexpr int32_t DDSCAPS_MIPMAP = 0x400000;
inline constexpr int32_t DDSCAPS_LOCALVIDMEM = 0x10000000;
/// Second capability word.
inline constexpr int32_t DDSCAPS2_TEXTUREMANAGE = 0x10;
///@}

/// Pixel format flags (DDPIXELFORMAT::lFlags).
///@{
inline constexpr int32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr int32_t DDPF_FOURCC = 0x4;
inline constexpr int32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr int32_t DDPF_RGB = 0x40;
inline constexpr int32_t DDPF_ZBUFFER = 0x400;
inline constexpr int32_t DDPF_STENCILBUFFER = 0x4000;
inline constexpr int32_t DDPF_LUMINANCE = 0x20000;
inline constexpr int32_t DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr int32_t DDPF_BUMPDUDV = 0x80000;
///@}

/// Z-buffer bit depths (DDCAPS::lZBufferBitDepths).
///@{
inline constexpr int32_t DDBD_8 = 0x800;
inline constexpr int32_t DDBD_16 = 0x400;
inline constexpr int32_t DDBD_24 = 0x200;
inline constexpr int32_t DDBD_32 = 0x100;
///@}

/// Cooperative levels.
///@{
inline constexpr int32_t DDSCL_FULLSCREEN = 0x1;
inline constexpr int32_t DDSCL_ALLOWREBOOT = 0x2;
inline constexpr int32_t DDSCL_NOWINDOWCHANGES = 0x4;
inline constexpr int32_t DDSCL_NORMAL = 0x8;
inline constexpr int32_t DDSCL_EXCLUSIVE = 0x10;
///@}

/// Blt, BltFast, Flip, Lock flags.
///@{
inline constexpr int32_t DDBLT_COLORFILL = 0x400;
inline constexpr int32_t DDBLT_KEYSRC = 0x8000;
inline constexpr int32_t DDBLT_WAIT = 0x1000000;
inline constexpr int32_t DDBLT_DONOTWAIT = 0x8000000;
inline constexpr int32_t DDBLTFAST_NOCOLORKEY = 0x0;
inline constexpr int32_t DDBLTFAST_SRCCOLORKEY = 0x1;
inline constexpr int32_t DDBLTFAST_DESTCOLORKEY = 0x2;
inline constexpr int32_t DDBLTFAST_WAIT = 0x10;
inline constexpr int32_t DDFLIP_WAIT = 0x1;
inline constexpr int32_t DDLOCK_WAIT = 0x1;
inline constexpr int32_t DDLOCK_READONLY = 0x10;
inline constexpr int32_t DDLOCK_WRITEONLY = 0x20;
///@}

/// Colour keys (SetColorKey flags).
///@{
inline constexpr int32_t DDCKEY_COLORSPACE = 0x1;
inline constexpr int32_t DDCKEY_DESTBLT = 0x2;
inline constexpr int32_t DDCKEY_DESTOVERLAY = 0x4;
inline constexpr int32_t DDCKEY_SRCBLT = 0x8;
inline constexpr int32_t DDCKEY_SRCOVERLAY = 0x10;
///@}

/// GetDisplayModesEnum / GetFreeMem.
///@{
inline constexpr int32_t DDEDM_DEFAULT = 0x0;
///@}

/// A colour key: the range of colours (inclusive) treated as transparent.
struct DDCOLORKEY {
  /// The lowest and highest colour of the range, in the surface's pixel format.
  ///@{
  int32_t low = 0;
  int32_t high = 0;
  ///@}
};
static_assert(sizeof(DDCOLORKEY) == 8);

/// Surface capabilities.
struct DDSCAPS2 {
  /// DDSCAPS_... words, then DDSCAPS2_... and two reserved words.
  ///@{
  int32_t lCaps = 0;
  int32_t lCaps2 = 0;
  int32_t lCaps3 = 0;
  int32_t lCaps4 = 0;
  ///@}
};
static_assert(sizeof(DDSCAPS2) == 16);

/// The words after the FourCC code carry different meanings by format: RGB masks, z-buffer depth
/// and masks, or du/dv bump masks share the same storage.
struct DDPIXELFORMAT {
  /// DDPF_... flags (which of the shared words below are valid) and the FourCC code.
  ///@{
  int32_t lFlags = 0;
  int32_t lFourCC = 0;
  ///@}
  union {
    /// Bits per pixel (RGB, z-buffer, bump, luminance or alpha format).
    ///@{
    int32_t lRGBBitCount = 0;
    int32_t lZBufferBitDepth;
    int32_t lBumpBitCount;
    int32_t lLuminanceBitCount;
    int32_t lAlphaBitDepth;
    ///@}
  };
  union {
    /// Red mask, stencil depth, bump du mask or luminance mask.
    ///@{
    int32_t lRBitMask = 0;
    int32_t lStencilBitDepth;
    int32_t lBumpDuBitMask;
    int32_t lLuminanceBitMask;
    ///@}
  };
  union {
    /// Green mask, z mask or bump dv mask.
    ///@{
    int32_t lGBitMask = 0;
    int32_t lZBitMask;
    int32_t lBumpDvBitMask;
    ///@}
  };
  union {
    /// Blue mask, stencil mask or bump luminance mask.
    ///@{
    int32_t lBBitMask = 0;
    int32_t lStencilBitMask;
    int32_t lBumpLuminanceBitMask;
    ///@}
  };
  union {
    /// Alpha mask (RGB or luminance formats), or the z mask of an RGBZ format.
    ///@{
    int32_t lRGBAlphaBitMask = 0;
    int32_t lLuminanceAlphaBitMask;
    int32_t lRGBZBitMask;
    ///@}
  };
};
static_assert(sizeof(DDPIXELFORMAT) == 28);

/// A surface description: what CreateSurface makes, what Lock and GetSurfaceDesc report.
struct DDSURFACEDESC2 {
  /// The platform's fields in their order: DDSD_... flags naming the valid fields, size, pitch,
  /// back buffer count, depths, linear size, mip-map count, refresh rate, texture stage, the four
  /// colour keys, the pixel format and the capabilities.
  ///@{
  int32_t lFlags = 0;
  int32_t lHeight = 0;
  int32_t lWidth = 0;
  int32_t lPitch = 0;
  int32_t lBackBufferCount = 0;
  int32_t lZBufferBitDepth = 0;
  int32_t lAlphaBitDepth = 0;
  int32_t lLinearSize = 0;
  int32_t lMipMapCount = 0;
  int32_t lRefreshRate = 0;
  int32_t lTextureStage = 0;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  ///@}
};

/// Capabilities of the display driver (hardware) or of its emulation layer.
struct DDCAPS {
  /// The platform's fields in their order: capability words (DDCAPS_..., DDCKEYCAPS_..., DDFXCAPS_...),
  /// bit depths, video memory, overlay and alignment limits, stretch limits, the capabilities of
  /// blits between system and video memory, video ports, and the surface capabilities.
  ///@{
  int32_t lCaps = 0;
  int32_t lCaps2 = 0;
  int32_t lCKeyCaps = 0;
  int32_t lFXCaps = 0;
  int32_t lFXAlphaCaps = 0;
  int32_t lPalCaps = 0;
  int32_t lSVCaps = 0;
  int32_t lAlphaBltConstBitDepths = 0;
  int32_t lAlphaBltPixelBitDepths = 0;
  int32_t lAlphaBltSurfaceBitDepths = 0;
  int32_t lAlphaOverlayConstBitDepths = 0;
  int32_t lAlphaOverlayPixelBitDepths = 0;
  int32_t lAlphaOverlaySurfaceBitDepths = 0;
  int32_t lZBufferBitDepths = 0;
  int32_t lVidMemTotal = 0;
  int32_t lVidMemFree = 0;
  int32_t lMaxVisibleOverlays = 0;
  int32_t lCurrVisibleOverlays = 0;
  int32_t lNumFourCCCodes = 0;
  int32_t lAlignBoundarySrc = 0;
  int32_t lAlignSizeSrc = 0;
  int32_t lAlignBoundaryDest = 0;
  int32_t lAlignSizeDest = 0;
  int32_t lAlignStrideAlign = 0;
  int32_t lMinOverlayStretch = 0;
  int32_t lMaxOverlayStretch = 0;
  int32_t lMinLiveVideoStretch = 0;
  int32_t lMaxLiveVideoStretch = 0;
  int32_t lMinHwCodecStretch = 0;
  int32_t lMaxHwCodecStretch = 0;
  int32_t lSVBCaps = 0;
  int32_t lSVBCKeyCaps = 0;
  int32_t lSVBFXCaps = 0;
  int32_t lVSBCaps = 0;
  int32_t lVSBCKeyCaps = 0;
  int32_t lVSBFXCaps = 0;
  int32_t lSSBCaps = 0;
  int32_t lSSBCKeyCaps = 0;
  int32_t lSSBFXCaps = 0;
  int32_t lMaxVideoPorts = 0;
  int32_t lCurrVideoPorts = 0;
  int32_t lSVBCaps2 = 0;
  DDSCAPS2 ddsCaps;
  ///@}
};

}  // namespace korva::dx
#pragma GCC visibility pop
