// Texture creation: blank, loaded, colour-keyed and bump-map textures, pictures drawn through
// GDI, the picture road of the model classes, and sphere-map coordinates.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/korva_DX7.hpp"
#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

namespace korva {

namespace {

using Surface = rt::Ref<dx::DirectDrawSurface7>;

constexpr int32_t kTextureFlags = dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH | dx::DDSD_PIXELFORMAT |
                                  dx::DDSD_TEXTURESTAGE;                                    // 0x101007
constexpr int32_t kUnsizedTextureFlags = dx::DDSD_CAPS | dx::DDSD_PIXELFORMAT | dx::DDSD_TEXTURESTAGE;  // 0x101001
constexpr int32_t kManagedFreeMemory = 65536;

// Walks the device's texture formats, each read straight into `pf`, and stops at the first
// that passes; when none passes the last one read stays in `pf`.
template <class Pass>
bool SearchTextureFormat(const rt::Ref<dx::Direct3DDevice7>& dev, dx::DDPIXELFORMAT& pf, Pass pass) {
  rt::Ref<dx::Direct3DEnumPixelFormats> formats = dev->GetTextureFormatsEnum();
  int32_t count = formats->GetCount();
  for (int32_t i = 1; i <= count; ++i) {
    formats->GetItem(i, pf);
    if (pass(pf)) return true;
  }
  return false;
}

bool Plain16(const dx::DDPIXELFORMAT& pf) {
  return pf.lRGBBitCount == 16 && pf.lFourCC == 0 && pf.lRGBAlphaBitMask == 0;
}

void PlaceTexture(dx::DDSURFACEDESC2& desc, bool managed) {
  if (managed) {
    desc.ddsCaps.lCaps = dx::DDSCAPS_TEXTURE;
    desc.ddsCaps.lCaps2 = dx::DDSCAPS2_TEXTUREMANAGE;
  } else {
    desc.ddsCaps.lCaps = dx::DDSCAPS_TEXTURE | dx::DDSCAPS_SYSTEMMEMORY;
    desc.ddsCaps.lCaps2 = 0;
  }
  desc.lTextureStage = 0;
}

// Flags and size shared by the colour-keyed and bump-map textures: sized only when both
// dimensions are given.
void SizeDescription(dx::DDSURFACEDESC2& desc, int32_t w, int32_t h) {
  desc.lFlags = kUnsizedTextureFlags;
  if (w != 0 && h != 0) {
    desc.lFlags = kTextureFlags;
    desc.lHeight = h;
    desc.lWidth = w;
  }
}

// The rectangle (0, 0, width, height) of a description; all zero locks the whole surface.
dx::RECT DescriptionRect(const dx::DDSURFACEDESC2& desc) { return dx::RECT{0, 0, desc.lWidth, desc.lHeight}; }

bool Contains(const std::string& haystack, const char* needle) { return rt::InStr(haystack, needle) > 0; }

}  // namespace

Surface korva_DX7::CreateTexture(const std::string& sFile, int32_t WE, int32_t HE) {
  Surface result;
  dx::DDSURFACEDESC2 desc;
  if (WE != 0 && HE != 0) {
    desc.lHeight = HE;
    desc.lWidth = WE;
  } else if (sFile.empty() && WE == 0 && HE == 0) {
    desc.lHeight = 256;
    desc.lWidth = 256;
  }
  desc.lFlags = kTextureFlags;

  if (!SearchTextureFormat(D3D_DEV(), desc.ddpfPixelFormat,
                           [](const dx::DDPIXELFORMAT& pf) { return pf.lFourCC == 0; })) {
    rt::MsgBox("Unable to locate 16-bit surface support on your hardware.");
    return nullptr;
  }
  PlaceTexture(desc, INFO_FreeMemory() >= kManagedFreeMemory && MEMORY_ != dx::DDSCAPS_SYSTEMMEMORY);

  if (!sFile.empty()) {
    // A file the loader cannot read still gives a blank texture of the described size.
    if (!rt::Try([&] { result = ddraw()->CreateSurfaceFromFile(sFile, desc); })) {
      rt::Try([&] { result = ddraw()->CreateSurface(desc); });
    }
  } else {
    result = ddraw()->CreateSurface(desc);
  }
  return result;
}

Surface korva_DX7::CreateTexture_ALPHA(const std::string& sFile, TEXTUREFLAGS extraFlags, int32_t w, int32_t H) {
  dx::DDSURFACEDESC2 desc;
  SizeDescription(desc, w, H);
  const bool wantAlpha = (static_cast<int32_t>(extraFlags) & 3) != 0;
  SearchTextureFormat(D3D_DEV(), desc.ddpfPixelFormat, [wantAlpha](const dx::DDPIXELFORMAT& pf) {
    return pf.lRGBBitCount == 16 && pf.lFourCC == 0 && ((pf.lRGBAlphaBitMask != 0) == wantAlpha);
  });
  desc.ddpfPixelFormat.lFlags = wantAlpha ? (dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS) : dx::DDPF_RGB;
  PlaceTexture(desc, D3D_DEV()->GetDeviceGuid() == dx::kHALDeviceName);

  Surface surface = sFile.empty() ? ddraw()->CreateSurface(desc) : ddraw()->CreateSurfaceFromFile(sFile, desc);

  if (extraFlags == D3DTEXTR_TRANSPARENTBLACK || extraFlags == D3DTEXTR_TRANSPARENTWHITE) {
    const dx::DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const int32_t alphaMask = pf.lRGBAlphaBitMask;
    const int32_t rgbMask = pf.lRBitMask | pf.lGBitMask | pf.lBBitMask;
    const int32_t key = extraFlags == D3DTEXTR_TRANSPARENTBLACK ? 0 : rgbMask;
    dx::RECT r = DescriptionRect(desc);
    dx::DDSURFACEDESC2 locked;
    surface->Lock(r, locked, dx::DDLOCK_WAIT);
    // Texels of the key colour keep the alpha bits they were loaded with.
    for (int32_t y = 0; y < locked.lHeight; ++y) {
      for (int32_t x = 0; x < locked.lWidth; ++x) {
        int32_t c = surface->GetLockedPixel(x, y);
        if ((c & rgbMask) != key) surface->SetLockedPixel(x, y, c | alphaMask);
      }
    }
    surface->Unlock(r);
  }
  return surface;
}

Surface korva_DX7::CreateTexture_BUMPmap(const std::string& sFile, int32_t w, int32_t H) {
  dx::DDSURFACEDESC2 desc;
  SizeDescription(desc, w, H);
  SearchTextureFormat(D3D_DEV(), desc.ddpfPixelFormat, Plain16);
  desc.lFlags |= dx::DDSD_PIXELFORMAT;
  // 16-bit texel: du in the low byte, dv in the high byte, each a signed 8-bit value.
  dx::DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  pf.lFlags = dx::DDPF_BUMPDUDV;
  pf.lBumpBitCount = 16;
  pf.lBumpDuBitMask = 0x00FF;
  pf.lBumpDvBitMask = 0xFF00;
  pf.lBumpLuminanceBitMask = 0;
  PlaceTexture(desc, D3D_DEV()->GetDeviceGuid() == dx::kHALDeviceName);

  Surface surface = sFile.empty() ? ddraw()->CreateSurface(desc) : ddraw()->CreateSurfaceFromFile(sFile, desc);

  dx::RECT r = DescriptionRect(desc);
  dx::DDSURFACEDESC2 locked;
  surface->Lock(r, locked, dx::DDLOCK_WAIT);
  const double W = desc.lWidth, Hd = desc.lHeight;
  for (int32_t y = 0; y < locked.lHeight; ++y) {
    for (int32_t x = 0; x < locked.lWidth; ++x) {
      // A ripple around the centre plus two diagonal waves.
      double fx = rt::Div(x, W) - 0.5;
      double fy = rt::Div(y, Hd) - 0.5;
      double rad = std::sqrt(fx * fx + fy * fy);
      double fade = std::exp(-5.0 * rad);
      double a1 = 300.0 * (fx + fy) * 0.5;
      double a2 = 280.0 * (0.85 * fx - fy) * 0.5;
      double du = 32.0 * std::cos(300.0 * rad) * fade + 16.0 * std::cos(a1) + 7.0 * std::cos(a2);
      float dv = rt::StoreSingle(32.0 * std::sin(300.0 * rad) * fade);
      dv = rt::StoreSingle(dv + 16.0 * std::sin(a1));
      dv = rt::StoreSingle(dv + 7.0 * std::sin(a2));
      int32_t iu = rt::CLng(du), iv = rt::CLng(static_cast<double>(dv));
      surface->SetLockedPixel(x, y, (iu & 0xFF) | ((iv & 0xFF) * 256));
    }
  }
  surface->Unlock(r);
  return surface;
}

Surface korva_DX7::LoadSimpleTexture(const std::string& BitmapFile, int32_t width, int32_t Height,
                                     rt::Boolean /*TestSquared*/) {
  Surface result;
  dx::DDSURFACEDESC2 desc;
  desc.lFlags = kUnsizedTextureFlags;
  if (width != 0 && Height != 0) {
    desc.lFlags |= dx::DDSD_HEIGHT | dx::DDSD_WIDTH;
    desc.lHeight = Height;
    desc.lWidth = width;
  }
  // Every step may fail: the next one runs, and Nothing comes back when no surface was made.
  rt::Try([&] { SearchTextureFormat(D3D_DEV(), desc.ddpfPixelFormat, Plain16); });
  rt::Try([&] { PlaceTexture(desc, D3D_DEV()->GetDeviceGuid() != dx::kRGBDeviceName); });
  if (BitmapFile.empty()) {
    rt::Try([&] { result = ddraw()->CreateSurface(desc); });
  } else {
    std::string ext = rt::UCase(rt::Right(BitmapFile, 3));
    if (ext == "JPG" || ext == "GIF") {
      result = KreateSurfaceFromFile(BitmapFile, desc);
    } else {
      rt::Try([&] { result = ddraw()->CreateSurfaceFromFile(BitmapFile, desc); });
    }
  }
  return result;
}

Surface korva_DX7::KreateSurfaceFromFile(const std::string& filename, dx::DDSURFACEDESC2& SurfaceDesc) {
  // Every step may fail: the next one runs, and Nothing comes back when no surface was made.
  rt::Ref<win::Picture> picture;
  Surface surface;
  int32_t pw = 0, ph = 0;
  win::HDC memDC = 0, surfaceDC = 0;
  rt::Try([&] { picture = win::LoadPicture(filename); });
  // HIMETRIC to twips (x 0.001 x 567, in that order), then to pixels.
  rt::Try([&] { pw = rt::CLng(picture->Width() * 0.001 * 567 / win::ScreenTwipsPerPixelX()); });
  rt::Try([&] { ph = rt::CLng(picture->Height() * 0.001 * 567 / win::ScreenTwipsPerPixelY()); });
  if (SurfaceDesc.lFlags == 0) SurfaceDesc.lFlags = dx::DDSD_CAPS;
  SurfaceDesc.lFlags |= dx::DDSD_HEIGHT | dx::DDSD_WIDTH;
  if (SurfaceDesc.ddsCaps.lCaps == 0) SurfaceDesc.ddsCaps.lCaps = dx::DDSCAPS_OFFSCREENPLAIN;
  if (SurfaceDesc.lWidth == 0) SurfaceDesc.lWidth = pw;
  if (SurfaceDesc.lHeight == 0) SurfaceDesc.lHeight = ph;
  rt::Try([&] { surface = ddraw()->CreateSurface(SurfaceDesc); });
  memDC = win::CreateCompatibleDC(0);
  rt::Try([&] { win::SelectObject(memDC, picture->Handle()); });
  rt::Try([&] { surfaceDC = surface->GetDC(); });
  win::StretchBlt(surfaceDC, 0, 0, SurfaceDesc.lWidth, SurfaceDesc.lHeight, memDC, 0, 0, pw, ph, win::SRCCOPY);
  rt::Try([&] { surface->ReleaseDC(surfaceDC); });
  win::DeleteDC(memDC);
  picture = nullptr;
  return surface;
}

Surface korva_DX7::CreateTextureEX(const std::string& filename, int32_t WI, int32_t HI) {
  rt::Ref<cDIBSection> bitmap = rt::New<cDIBSection>();
  PCX::ImageData image;
  Surface texture;
  const std::string upper = rt::UCase(filename);
  bool read = true;
  bool skipFailures = false;
  // The reader is chosen by substrings of the whole name, the first match winning; "tga"
  // only matches in lower case.
  if (Contains(upper, "BMP") || Contains(upper, "GIF") || Contains(upper, "JPG")) {
    rt::Ref<win::Picture> picture = win::LoadPicture(filename);
    bitmap->CreateFromPicture(picture);
  } else if (Contains(upper, "PCX")) {
    rt::Ref<win::Picture> picture = PCX::LoadPCX(filename);
    bitmap->CreateFromPicture(picture);
  } else if (Contains(filename, "tga")) {
    PCX::LoadTGA(filename, image);
    bitmap->Create(image.Width, image.Height);
    PCX::PaintImageToDC(bitmap->hDC(), image);
    skipFailures = true;
  } else {
    read = false;
  }

  // On the TGA road every step after the painting may fail and the next one runs.
  auto step = [&](auto&& f) {
    if (skipFailures) {
      rt::Try(f);
    } else {
      f();
    }
  };
  if (read) step([&] { bitmap = bitmap->Resample(HI, WI); });
  step([&] { texture = CreateTexture("", WI, HI); });
  win::HDC dc = 0;
  step([&] { dc = texture->GetDC(); });
  step([&] { win::BitBlt(dc, 0, 0, WI, HI, bitmap->hDC(), 0, 0, win::SRCCOPY); });
  step([&] { texture->ReleaseDC(dc); });
  return texture;
}

rt::Boolean korva_DX7::Create_SPHEREmap(rt::Array<dx::D3DVERTEX>& lpVERTEX) {
  dx::D3DMATRIX view, world, m;
  auto dev = D3D_DEV();
  dev->GetTransform(dx::D3DTRANSFORMSTATE_VIEW, view);
  dev->GetTransform(dx::D3DTRANSFORMSTATE_WORLD, world);
  DX_7()->MatrixMultiply(m, world, view);
  const int32_t lo = lpVERTEX.LBound(), hi = lpVERTEX.UBound();
  for (int64_t i = lo; i <= hi; ++i) {
    dx::D3DVERTEX& v = lpVERTEX(static_cast<int32_t>(i));
    const double nx = v.nx, ny = v.ny, nz = v.nz;
    float tz = rt::StoreSingle(nx * m.m13 + ny * m.m23 + nz * m.m33);
    // Only normals that face the viewer get coordinates.
    if (tz <= 0) {
      v.tu = rt::StoreSingle((nx * m.m11 + ny * m.m21 + nz * m.m31 + 1.0) * 0.5);
      v.tv = rt::StoreSingle((1.0 - (nx * m.m12 + ny * m.m22 + nz * m.m32)) * 0.5);
    }
  }
  return rt::True;
}

}  // namespace korva
