/*
 * Sets and restores the virtual desktop's display mode, reports modes and memory figures, and
 * builds surfaces whose format and size have been checked first. Pixel formats pass through a pair
 * of translators between DDPIXELFORMAT records and the internal enumeration, so surfaces and mode
 * lists describe themselves in the same terms. The desktop and the platform state are shared: the
 * desktop supplies the current size and depth, the platform state injected capabilities and
 * faults. The object itself keeps only the cooperative level and whether, and on which thread, it
 * changed the mode. Loading a picture goes through the ordinary surface creation, then fills the
 * pixels.
 */
#include "platform/dx/DirectDraw7.hpp"

#include <algorithm>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

namespace korva::dx {

using win::PixelFormat;

namespace {

constexpr int32_t kMaxSide = win::kMaxSurfaceSide;
constexpr int64_t kMaxSurfaceBytes = win::kMaxSurfaceBytes;

// A surface of w x h in format f fits the limits every surface is held to.
int32_t SurfaceLimitFault(int32_t w, int32_t h, PixelFormat f) {
  // The sides are tested first, so the pitch is computed only for a bounded width; its product
  // with the height is then taken in 64 bits so that it can't wrap before the comparison. The
  // result is 0 when the size fits, otherwise the error code for the caller to raise.
  if (w > kMaxSide || h > kMaxSide) return DDERR_TOOBIGSIZE;
  if (static_cast<int64_t>(DirectDrawSurface7::PitchOf(w, f)) * h > kMaxSurfaceBytes) return DDERR_OUTOFMEMORY;
  return 0;
}

// Any depth other than 8, 16 or 24 is treated as 32-bit XRGB.
PixelFormat FormatOfBpp(int32_t bpp) {
  switch (bpp) {
    case 8: return PixelFormat::PAL8;
    case 16: return PixelFormat::RGB565;
    case 24: return PixelFormat::BGR24;
    default: return PixelFormat::XRGB8888;
  }
}

// Shared by the current mode and the mode list, so both fill the same fields in the same way.
DDSURFACEDESC2 ModeDesc(int32_t w, int32_t h, int32_t bpp) {
  DDSURFACEDESC2 d;
  d.lFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  d.lWidth = w;
  d.lHeight = h;
  d.lPitch = DirectDrawSurface7::PitchOf(w, FormatOfBpp(bpp));
  // A fixed figure: SetDisplayMode ignores the refresh rate it is given, so no other rate can be
  // in force.
  d.lRefreshRate = 60;
  d.ddpfPixelFormat = DescribePixelFormat(FormatOfBpp(bpp));
  // Keeps the depth the desktop lists, even one that FormatOfBpp maps to its default format.
  d.ddpfPixelFormat.lRGBBitCount = bpp;
  return d;
}

}  // namespace

// Reads the desktop on each call, so the answer changes with the display mode; surfaces already
// made keep the format they were given.
PixelFormat DisplayPixelFormat() { return FormatOfBpp(win::TheDesktop().BitDepth()); }

// The inverse of PixelFormatOf: every format described here is recognised there as the same
// format. A new format must be added to both, or surfaces will carry descriptions that can't be
// used to create another one like them.
DDPIXELFORMAT DescribePixelFormat(PixelFormat f) {
  DDPIXELFORMAT p;
  auto rgb = [&](int32_t flags, int32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    p.lFlags = flags;
    p.lRGBBitCount = bits;
    p.lRBitMask = static_cast<int32_t>(r);
    p.lGBitMask = static_cast<int32_t>(g);
    p.lBBitMask = static_cast<int32_t>(b);
    p.lRGBAlphaBitMask = static_cast<int32_t>(a);
  };
  switch (f) {
    case PixelFormat::RGB565: rgb(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0); break;
    case PixelFormat::ARGB1555: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000); break;
    case PixelFormat::ARGB4444: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000); break;
    case PixelFormat::XRGB8888: rgb(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0); break;
    case PixelFormat::ARGB8888: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); break;
    case PixelFormat::BGR24: rgb(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0); break;
    // PAL8 carries the RGB flag as well as the palette flag, which is why PixelFormatOf must test
    // the palette flag first.
    case PixelFormat::PAL8: rgb(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0); break;
    case PixelFormat::DUDV88:
      p.lFlags = DDPF_BUMPDUDV;
      p.lBumpBitCount = 16;
      p.lBumpDuBitMask = 0x00FF;
      p.lBumpDvBitMask = 0xFF00;
      p.lBumpLuminanceBitMask = 0;
      break;
    case PixelFormat::Z16:
      p.lFlags = DDPF_ZBUFFER;
      p.lZBufferBitDepth = 16;
      p.lZBitMask = 0xFFFF;
      break;
    case PixelFormat::Z32:
      p.lFlags = DDPF_ZBUFFER;
      p.lZBufferBitDepth = 32;
      p.lZBitMask = static_cast<int32_t>(0xFFFFFFFFu);
      break;
    case PixelFormat::Z24S8:
      p.lFlags = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
      p.lZBufferBitDepth = 32;
      p.lStencilBitDepth = 8;
      p.lZBitMask = static_cast<int32_t>(0xFFFFFF00u);
      p.lStencilBitMask = 0xFF;
      break;
    // A format without a case, Unknown included, leaves the record as default-constructed.
    default: break;
  }
  return p;
}

// Flags are tested from the most specific kind to plain RGB, and the first kind that matches
// decides. Within a kind, an unsupported depth or mask gives Unknown instead of the nearest
// format.
PixelFormat PixelFormatOf(const DDPIXELFORMAT& pf) {
  auto masks = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return static_cast<uint32_t>(pf.lRBitMask) == r && static_cast<uint32_t>(pf.lGBitMask) == g &&
           static_cast<uint32_t>(pf.lBBitMask) == b && static_cast<uint32_t>(pf.lRGBAlphaBitMask) == a;
  };
  if (pf.lFlags & DDPF_FOURCC) return PixelFormat::Unknown;
  if (pf.lFlags & DDPF_ZBUFFER) {
    bool stencil = (pf.lFlags & DDPF_STENCILBUFFER) != 0;
    if (pf.lZBufferBitDepth == 16 && !stencil) return PixelFormat::Z16;
    if (pf.lZBufferBitDepth == 32 && !stencil) return PixelFormat::Z32;
    // A depth of 24 means Z24S8 with or without the stencil flag, while 32 needs the flag, since
    // plain 32 was taken as Z32 above. A 16-bit depth with stencil falls through to Unknown.
    if ((pf.lZBufferBitDepth == 32 || pf.lZBufferBitDepth == 24) && (stencil || pf.lZBufferBitDepth == 24))
      return PixelFormat::Z24S8;
    return PixelFormat::Unknown;
  }
  if (pf.lFlags & DDPF_BUMPDUDV) {
    if (pf.lBumpBitCount == 16 && pf.lBumpDuBitMask == 0xFF && pf.lBumpDvBitMask == 0xFF00)
      return PixelFormat::DUDV88;
    return PixelFormat::Unknown;
  }
  if (pf.lFlags & DDPF_PALETTEINDEXED8) return PixelFormat::PAL8;
  if (pf.lFlags & DDPF_RGB) {
    switch (pf.lRGBBitCount) {
      case 16:
        // All-zero masks mean the caller gave only a bit count, which selects the format without
        // alpha: 16 gives RGB565, 24 gives BGR24 and 32 gives XRGB8888. The alpha formats must be
        // asked for by their exact masks.
        if (masks(0xF800, 0x07E0, 0x001F, 0) || masks(0, 0, 0, 0)) return PixelFormat::RGB565;
        if (masks(0x7C00, 0x03E0, 0x001F, 0x8000)) return PixelFormat::ARGB1555;
        if (masks(0x0F00, 0x00F0, 0x000F, 0xF000)) return PixelFormat::ARGB4444;
        return PixelFormat::Unknown;
      case 24:
        if (masks(0xFF0000, 0xFF00, 0xFF, 0) || masks(0, 0, 0, 0)) return PixelFormat::BGR24;
        return PixelFormat::Unknown;
      case 32:
        if (masks(0xFF0000, 0xFF00, 0xFF, 0) || masks(0, 0, 0, 0)) return PixelFormat::XRGB8888;
        if (masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000u)) return PixelFormat::ARGB8888;
        return PixelFormat::Unknown;
      default: return PixelFormat::Unknown;
    }
  }
  return PixelFormat::Unknown;
}

void DirectDraw7::SetCooperativeLevel(win::HWND hwnd, int32_t flags) {
  // FULLSCREEN and EXCLUSIVE go together; NORMAL excludes them.
  bool full = flags & DDSCL_FULLSCREEN, excl = flags & DDSCL_EXCLUSIVE, normal = flags & DDSCL_NORMAL;
  // Two combinations pass: FULLSCREEN with EXCLUSIVE, or NORMAL without either. The level and
  // window are stored only after this test, so a refused call leaves the earlier ones in place.
  if (full != excl || (normal && full) || (!normal && !full)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  level_ = flags;
  levelWindow_ = hwnd;
}

// Everything that can be checked is checked before the desktop is touched. The refresh rate and
// flags are ignored.
void DirectDraw7::SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t, int32_t) {
  if (int32_t f = ThePlatformState().faults.setDisplayMode) rt::RaisePlatform(f);
  auto& d = win::TheDesktop();
  if (!d.SupportsMode(width, height, bpp)) rt::RaisePlatform(DDERR_INVALIDMODE);
  // A listed mode whose primary surface could not be made is refused before the screen changes.
  if (int32_t f = SurfaceLimitFault(width, height, FormatOfBpp(bpp))) rt::RaisePlatform(f);
  if (!win::Desktop::ScreenFits(width, height)) rt::RaisePlatform(DDERR_OUTOFMEMORY);
  try {
    d.SetMode(width, height, bpp);
  } catch (const rt::Error&) {
    rt::RaisePlatform(DDERR_OUTOFMEMORY);
  }
  // Set only once the change has succeeded, so a failed first call leaves nothing for
  // RestoreDisplayMode to undo.
  modeChanged_ = true;
  modeThread_ = std::this_thread::get_id();
}

void DirectDraw7::RestoreDisplayMode() {
  if (!modeChanged_) return;
  // Cleared before the desktop is called, so a second call, or the destructor after an explicit
  // restore, does nothing.
  modeChanged_ = false;
  // Called on another thread: that display is not ours to touch.
  if (modeThread_ == std::this_thread::get_id()) win::TheDesktop().RestoreMode();
}

DirectDraw7::~DirectDraw7() { RestoreDisplayMode(); }

// Describes the desktop as it is now, whichever object set the mode.
void DirectDraw7::GetDisplayMode(DDSURFACEDESC2& desc) {
  const auto& d = win::TheDesktop();
  desc = ModeDesc(d.Width(), d.Height(), d.BitDepth());
}

rt::Ref<DirectDrawEnumModes> DirectDraw7::GetDisplayModesEnum(int32_t, const DDSURFACEDESC2& filter) {
  std::vector<DDSURFACEDESC2> list;
  for (const auto& m : win::TheDesktop().Modes()) {
    // A description naming a size or depth lists only the modes that match it.
    if ((filter.lFlags & DDSD_WIDTH) && filter.lWidth != m.width) continue;
    if ((filter.lFlags & DDSD_HEIGHT) && filter.lHeight != m.height) continue;
    // Only the bit count is compared; masks in the filter have no effect.
    if ((filter.lFlags & DDSD_PIXELFORMAT) && filter.ddpfPixelFormat.lRGBBitCount != m.bpp) continue;
    list.push_back(ModeDesc(m.width, m.height, m.bpp));
  }
  return rt::New<DirectDrawEnumModes>(std::move(list));
}

// Injected capabilities replace the defaults as a whole, and an injected free-memory figure then
// overrides just that field, so it wins over both. The emulation record stays at the defaults with
// no video memory.
void DirectDraw7::GetCaps(DDCAPS& hwCaps, DDCAPS& helCaps) {
  const auto& st = ThePlatformState();
  if (st.faults.ddCaps) rt::RaisePlatform(st.faults.ddCaps);
  hwCaps = st.ddCaps ? *st.ddCaps : Platform::DefaultDDCaps();
  if (st.freeVideoMemory) hwCaps.lVidMemFree = *st.freeVideoMemory;
  helCaps = Platform::DefaultDDCaps();
  helCaps.lVidMemTotal = helCaps.lVidMemFree = 0;
}

// The requested capabilities don't narrow the figure. Because it comes from GetCaps, an injected
// capability fault raises here too.
int32_t DirectDraw7::GetFreeMem(const DDSCAPS2& caps) {
  DDCAPS hw, hel;
  GetCaps(hw, hel);
  (void)caps;
  return hw.lVidMemFree;
}

int32_t DirectDraw7::GetFreeMem(int32_t caps) {
  DDSCAPS2 c;
  c.lCaps = caps;
  return GetFreeMem(c);
}

int32_t DirectDraw7::GetAvailableTotalMem(const DDSCAPS2&) {
  DDCAPS hw, hel;
  GetCaps(hw, hel);
  return hw.lVidMemTotal;
}

rt::Ref<DirectDrawClipper> DirectDraw7::CreateClipper(int32_t flags) {
  if (flags != 0) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return rt::New<DirectDrawClipper>();
}

// Makes a new object on each call; nothing is cached here.
rt::Ref<Direct3D7> DirectDraw7::GetDirect3D() { return rt::New<Direct3D7>(); }

// Primary surfaces are handled first and return early, taking size and format from the desktop
// whatever the description says. Other surfaces need a size of their own and a format that suits
// their kind.
rt::Ref<DirectDrawSurface7> DirectDraw7::CreateSurface(const DDSURFACEDESC2& in) {
  if (int32_t f = ThePlatformState().faults.createSurface) rt::RaisePlatform(f);
  DDSURFACEDESC2 d = in;
  int32_t caps = (in.lFlags & DDSD_CAPS) ? in.ddsCaps.lCaps : 0;
  const auto& desk = win::TheDesktop();

  if (caps & DDSCAPS_PRIMARYSURFACE) {
    PixelFormat f = DisplayPixelFormat();
    int32_t w = desk.Width(), h = desk.Height();
    if (int32_t fault = SurfaceLimitFault(w, h, f)) rt::RaisePlatform(fault);
    int32_t backs = 0;
    // The back buffer count is read only for a flipping primary, where it must be given and lie in
    // 1 to 3.
    if (caps & DDSCAPS_FLIP) {
      if (!(in.lFlags & DDSD_BACKBUFFERCOUNT) || in.lBackBufferCount < 1 || in.lBackBufferCount > 3)
        rt::RaisePlatform(DDERR_INVALIDPARAMS);
      backs = in.lBackBufferCount;
      caps |= DDSCAPS_FRONTBUFFER;
    }
    d.lFlags |= DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.lWidth = w;
    d.lHeight = h;
    d.lPitch = DirectDrawSurface7::PitchOf(w, f);
    d.ddpfPixelFormat = DescribePixelFormat(f);
    d.ddsCaps.lCaps = caps | DDSCAPS_VIDEOMEMORY;
    auto primary = rt::New<DirectDrawSurface7>(d, f, w, h, true);
    // Builds a chain, not a star: with two back buffers the primary holds the first and the first
    // holds the second, the order Flip follows. The raw pointer stays valid because the attachment
    // keeps a reference after the local one goes.
    DirectDrawSurface7* prev = primary.get();
    for (int i = 0; i < backs; ++i) {
      DDSURFACEDESC2 bd = d;
      bd.lFlags &= ~DDSD_BACKBUFFERCOUNT;
      bd.lBackBufferCount = 0;
      // A back buffer keeps the FLIP bit but loses the primary and front marks; Flip finds it by
      // the BACKBUFFER bit.
      bd.ddsCaps.lCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER |
                         DDSCAPS_VIDEOMEMORY;
      auto back = rt::New<DirectDrawSurface7>(bd, f, w, h, false);
      prev->AddAttachedSurface(back);
      prev = back.get();
    }
    return primary;
  }

  if (!(in.lFlags & DDSD_WIDTH) || !(in.lFlags & DDSD_HEIGHT)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  int32_t w = in.lWidth, h = in.lHeight;
  if (w <= 0 || h <= 0) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Must come before PitchOf below, which is then given only a bounded width.
  if (w > kMaxSide || h > kMaxSide) rt::RaisePlatform(DDERR_TOOBIGSIZE);

  PixelFormat f;
  // For a z-buffer a full pixel format takes precedence over a bare bit depth, and having neither
  // is refused, as there is no default depth. A depth format without the ZBUFFER capability, or a
  // colour format with it, becomes Unknown and is refused below.
  if (caps & DDSCAPS_ZBUFFER) {
    if (in.lFlags & DDSD_PIXELFORMAT) {
      f = PixelFormatOf(in.ddpfPixelFormat);
      if (!win::IsDepthFormat(f)) f = PixelFormat::Unknown;
    } else if (in.lFlags & DDSD_ZBUFFERBITDEPTH) {
      f = in.lZBufferBitDepth == 16 ? PixelFormat::Z16
          : in.lZBufferBitDepth == 32 ? PixelFormat::Z32
          : in.lZBufferBitDepth == 24 ? PixelFormat::Z24S8
                                      : PixelFormat::Unknown;
    } else {
      f = PixelFormat::Unknown;
    }
  } else {
    f = (in.lFlags & DDSD_PIXELFORMAT) ? PixelFormatOf(in.ddpfPixelFormat) : DisplayPixelFormat();
    if (win::IsDepthFormat(f)) f = PixelFormat::Unknown;
  }
  if (f == PixelFormat::Unknown) rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  int32_t pitch = DirectDrawSurface7::PitchOf(w, f);
  if (static_cast<int64_t>(pitch) * h > kMaxSurfaceBytes) rt::RaisePlatform(DDERR_OUTOFMEMORY);

  if (caps == 0) caps = DDSCAPS_OFFSCREENPLAIN;
  // A surface that names no memory goes to video memory unless it is a managed texture. Empty
  // capabilities therefore end as an off-screen plain in local video memory.
  if (!(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) && !(in.ddsCaps.lCaps2 & DDSCAPS2_TEXTUREMANAGE))
    caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  d.lFlags |= DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  d.lPitch = pitch;
  d.ddsCaps.lCaps = caps;
  d.ddpfPixelFormat = DescribePixelFormat(f);
  if (caps & DDSCAPS_ZBUFFER) {
    // Z24S8 occupies 32 bits, so a request for depth 24 comes back described as 32.
    d.lZBufferBitDepth = f == PixelFormat::Z16 ? 16 : 32;
  }
  return rt::New<DirectDrawSurface7>(d, f, w, h, false);
}

rt::Ref<DirectDrawSurface7> DirectDraw7::CreateSurfaceFromFile(const std::string& file, DDSURFACEDESC2& desc) {
  if (int32_t f = ThePlatformState().faults.createSurfaceFromFile) rt::RaisePlatform(f);
  rt::Ref<win::Picture> pic;
  try {
    pic = win::LoadPicture(file);
  } catch (const rt::Error&) {
    // Whatever error the loader raises reaches the caller as this one code.
    rt::RaisePlatform(DDERR_PICTUREUNREADABLE);
  }
  win::PixelView pv;
  if (!pic || !pic->Handle() || !win::BitmapPixels(pic->Handle(), pv) || pv.width <= 0 || pv.height <= 0)
    rt::RaisePlatform(DDERR_PICTUREUNREADABLE);

  // A description without a size takes the picture's, and the caller sees it.
  DDSURFACEDESC2 d = desc;
  // Each side is filled in separately, and a zero counts as missing. With a width of 64 given, no
  // height and a 128 x 32 picture, the surface is 64 x 32 and only the columns are squeezed.
  if (!(d.lFlags & DDSD_WIDTH) || d.lWidth == 0) d.lWidth = pv.width;
  if (!(d.lFlags & DDSD_HEIGHT) || d.lHeight == 0) d.lHeight = pv.height;
  d.lFlags |= DDSD_WIDTH | DDSD_HEIGHT;
  auto surface = CreateSurface(d);
  // Written back after CreateSurface, so a refused description returns to the caller unchanged.
  desc.lWidth = d.lWidth;
  desc.lHeight = d.lHeight;
  desc.lFlags |= DDSD_WIDTH | DDSD_HEIGHT;

  // Stretch (nearest) and convert; alpha bits stay 0 so a colour-key pass can set them.
  win::PixelView sv = surface->View();
  // A bump-map surface gets no picture, since colours have no meaning as du/dv offsets; its pixels
  // stay zero.
  if (sv.format != PixelFormat::DUDV88) {
    for (int32_t y = 0; y < sv.height; ++y) {
      int32_t py = static_cast<int32_t>(win::NearestSource(y, sv.height, pv.height));
      for (int32_t x = 0; x < sv.width; ++x) {
        int32_t px = static_cast<int32_t>(win::NearestSource(x, sv.width, pv.width));
        sv.SetRaw(x, y, win::FromARGB(sv.format, pv.ARGB(px, py) & 0x00FFFFFFu));
      }
    }
  }
  // Needed when the description asked for a primary: it copies the new pixels to the screen. For
  // other surfaces it does nothing.
  surface->Touched();
  return surface;
}

void DirectDraw7::RestoreAllSurfaces() {
  // Covers the calling thread's surfaces, including those made through another DirectDraw object.
  // Restore clears the lost mark and leaves the pixels as they were.
  for (auto* s : DirectDrawSurface7::LiveSurfaces()) s->Restore();
}

// Constant even while surfaces are lost; each surface reports that through its own IsLost.
int32_t DirectDraw7::TestCooperativeLevel() { return DD_OK; }

}  // namespace korva::dx
