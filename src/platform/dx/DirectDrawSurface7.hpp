#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/dx/DirectDrawClipper.hpp"
#include "platform/dx/raster/Rasterizer.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/PixelFormat.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

struct PresentedRows;

/// A DirectDraw surface: pixel memory in one of the formats of win::PixelFormat, zero-filled
/// at creation. The primary surface is the virtual screen: every write to it is shown on
/// win::Desktop's screen picture, and blits into a window's rectangle update that window's
/// picture. A windowed present writes none of those at once: the primary's, the window's and
/// the screen's pixels are written when first read or written, from the back buffer's pixels as
/// they were at the present (kept without a copy until the back buffer is next written).
/// Failures raise the platform's code, except Blt, BltFast and BltColorFill, which
/// return presentation failures (lost surface, an injected result) as a nonzero code.
class DirectDrawSurface7 : public rt::Object {
 public:
  /// Made by DirectDraw7::CreateSurface; `desc` is the completed description.
  DirectDrawSurface7(const DDSURFACEDESC2& desc, win::PixelFormat format, int32_t width, int32_t height,
                     bool primary);
  ~DirectDrawSurface7() override;

  // --- automation members ---
  /// Attaches a z-buffer of the same size (the 3D device created on this surface uses it).
  void AddAttachedSurface(const rt::Ref<DirectDrawSurface7>& surface);
  /// Detaches surface; DDERR_SURFACENOTATTACHED when it is not attached.
  void DeleteAttachedSurface(const rt::Ref<DirectDrawSurface7>& surface);
  /// Copies src's srcRect onto destRect, stretching (nearest texel). An all-zero rectangle is
  /// the whole surface. The destination is clipped by the clipper (primary: the clipper's
  /// window rectangle and the screen). A missing source or a source rectangle past the source
  /// raises; a lost surface or an injected presentation failure is returned.
  int32_t Blt(const RECT& destRect, const rt::Ref<DirectDrawSurface7>& src, const RECT& srcRect, int32_t flags);
  /// Fills destRect (all zero: the whole surface) with a raw pixel value of this format.
  int32_t BltColorFill(const RECT& destRect, int32_t color);
  /// Copies srcRect of src to (x, y) without stretching; DDBLTFAST_SRCCOLORKEY skips keyed texels.
  int32_t BltFast(int32_t x, int32_t y, const rt::Ref<DirectDrawSurface7>& src, const RECT& srcRect, int32_t trans);
  /// Draws UTF-8 text with the built-in Latin-1 bitmap font, the cell's top-left at (x, y),
  /// in the fore colour (a COLORREF, red in the low byte); clips silently.
  void DrawText(int32_t x, int32_t y, const std::string& text, rt::Boolean useCurrentPosition);
  /// Presents the back buffer: swaps the contents along the flip chain.
  void Flip(const rt::Ref<DirectDrawSurface7>& target, int32_t flags);
  /// The attached surface with those capabilities (DDSCAPS_... bits); DDERR_NOTFOUND when none.
  ///@{
  rt::Ref<DirectDrawSurface7> GetAttachedSurface(const DDSCAPS2& caps);
  rt::Ref<DirectDrawSurface7> GetAttachedSurface(int32_t caps);
  ///@}
  /// The surface's capabilities.
  void GetCaps(DDSCAPS2& caps) const;
  /// The clipper set; DDERR_NOCLIPPERATTACHED when none is.
  rt::Ref<DirectDrawClipper> GetClipper() const;
  /// The source (DDCKEY_SRCBLT) or destination (DDCKEY_DESTBLT) colour key; DDERR_NOCOLORKEY when
  /// it is not set, DDERR_INVALIDPARAMS for other flags.
  void GetColorKey(int32_t flags, DDCOLORKEY& key) const;
  /// A GDI device context over the pixels; writes are converted to this format (alpha bits 0).
  win::HDC GetDC();
  /// Whether DrawText leaves the cells' background untouched (True, the default).
  rt::Boolean GetFontTransparency() const;
  /// DrawText's colour (a COLORREF).
  int32_t GetForeColor() const;
  /// Raw pixel value at (x, y), surface coordinates inside the locked rectangle.
  int32_t GetLockedPixel(int32_t x, int32_t y) const;
  /// The surface's pixel format.
  void GetPixelFormat(DDPIXELFORMAT& pf) const;
  /// The surface's description.
  void GetSurfaceDesc(DDSURFACEDESC2& desc) const;
  /// DDERR_SURFACELOST while lost, else 0.
  int32_t IsLost() const;
  /// Locks r (all zero: the whole surface); desc receives the description with the locked
  /// width and height and the pitch.
  void Lock(const RECT& r, DDSURFACEDESC2& desc, int32_t flags, int32_t hnd = 0);
  /// Releases the DC of GetDC; DDERR_NODC when none is held, DDERR_INVALIDPARAMS for another DC.
  void ReleaseDC(win::HDC dc);
  /// Mends a lost surface and the surfaces attached to it (their pixels are kept).
  void Restore();
  /// The clipper Blt clips the destination by (Nothing: none).
  void SetClipper(const rt::Ref<DirectDrawClipper>& clipper);
  /// Sets the source (DDCKEY_SRCBLT) or destination (DDCKEY_DESTBLT) colour key; DDERR_INVALIDPARAMS
  /// for other flags.
  void SetColorKey(int32_t flags, const DDCOLORKEY& key);
  /// The background of DrawText's cells when the font is not transparent (a COLORREF).
  void SetFontBackColor(int32_t color);
  /// Whether DrawText leaves the cells' background untouched.
  void SetFontTransparency(rt::Boolean transparent);
  /// DrawText's colour (a COLORREF).
  void SetForeColor(int32_t color);
  /// Writes a raw pixel value inside the locked rectangle; DDERR_NOTLOCKED when not locked,
  /// DDERR_INVALIDPARAMS outside the rectangle.
  void SetLockedPixel(int32_t x, int32_t y, int32_t value);
  /// Ends a Lock; DDERR_NOTLOCKED when the surface is not locked.
  void Unlock(const RECT& r = RECT{});

  // --- platform side ---
  /// Bytes per row of a surface: rows padded to 4 bytes.
  static int32_t PitchOf(int32_t width, win::PixelFormat format) {
    return (width * win::BytesPerPixel(format) + 3) & ~3;
  }
  /// The pixel memory, for reading and writing: what a present owes this surface is written
  /// first, and memory a present still reads is left to it (the surface takes a copy).
  win::PixelView View() const;
  /// The address of the pixel memory, as queued draws know it; nothing is written.
  const void* PixelsAddress() const { return pixels_->data(); }
  /// The caller is about to write every pixel: memory a present still reads is left to it
  /// without a copy.
  void WillOverwrite();
  /// The pixel format, the size and whether the surface is the primary one or a z-buffer.
  ///@{
  win::PixelFormat Format() const { return format_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsPrimary() const { return primary_; }
  bool IsZBuffer() const;
  ///@}
  /// The completed description.
  const DDSURFACEDESC2& Desc() const { return desc_; }
  /// The z-buffer attached to this surface, Nothing when none is.
  rt::Ref<DirectDrawSurface7> AttachedZBuffer() const;
  /// The surface as a texture for the pipeline (level 0; the source colour key when set).
  raster::Texture AsTexture() const;
  /// Whether a source colour key is set.
  bool HasSourceColorKey() const { return hasSrcKey_; }
  /// Serial number of the surface (traces name surfaces by it; 0 stands for Nothing).
  int32_t Serial() const { return serial_; }
  /// Whether the surface is lost, and marking it so (fault injection).
  ///@{
  bool Lost() const { return lost_; }
  void MarkLost(bool lost) { lost_ = lost; }
  ///@}
  /// Locked or holding a DC: its pixels may be written at any moment by other means.
  bool PixelsOpen() const { return locked_ || dc_ != 0; }
  /// Called after any write into the pixels: the primary shows them on the screen.
  void Touched();
  /// Every live surface made by the calling thread (for fault injection), newest first.
  static std::vector<DirectDrawSurface7*> LiveSurfaces();

 private:
  /// True when `target` is this surface or one attached to it, at any depth.
  bool Reaches(const DirectDrawSurface7* target) const;
  void CheckNotLost() const;
  RECT Whole() const { return RECT{0, 0, width_, height_}; }
  /// The pixel memory as it stands (nothing owed written, nothing unshared).
  win::PixelView RawView() const;
  void TouchedRect(const RECT& r);
  void UpdateWindows(const RECT& dest, const DirectDrawSurface7& src, const RECT& srcRect);
  bool PresentOnePass(const RECT& dest, const DirectDrawSurface7& src, const RECT& srcRect, const RECT& clipped);
  /// Gives the surface memory of its own when a present still reads its pixels; `keep` copies
  /// them into it.
  void Unshare(bool keep) const;
  /// Writes the rows a present owes this surface.
  void SettleOwed() const;
  bool ClipDest(RECT& r) const;

  DDSURFACEDESC2 desc_;
  win::PixelFormat format_;
  int32_t width_, height_, pitch_;
  bool primary_;
  /// The pixels, shared with the presents that still read them; the memory a present read
  /// before, reused once it is done with it.
  ///@{
  mutable std::shared_ptr<std::vector<uint8_t>> pixels_;
  mutable std::shared_ptr<std::vector<uint8_t>> spare_;
  ///@}
  mutable std::shared_ptr<const PresentedRows> owed_;  ///< the rows a present owes the primary
  std::vector<rt::Ref<DirectDrawSurface7>> attached_;
  rt::Ref<DirectDrawClipper> clipper_;
  bool locked_ = false;
  RECT lockRect_{};
  win::HDC dc_ = 0;
  bool lost_ = false;
  bool hasSrcKey_ = false;
  DDCOLORKEY srcKey_{};
  bool hasDestKey_ = false;
  DDCOLORKEY destKey_{};
  int32_t foreColor_ = 0;
  int32_t fontBackColor_ = 0xFFFFFF;
  bool fontTransparent_ = true;
  int32_t serial_;
  int32_t textX_ = 0, textY_ = 0;  // where the next text goes when asked to continue
  /// Links of the process-wide list of live surfaces and the thread that made this one (the
  /// list outlives every thread, so a surface may go at any time: at its thread's exit from
  /// other thread-local data, after it, or on another thread).
  DirectDrawSurface7* livePrev_ = nullptr;
  DirectDrawSurface7* liveNext_ = nullptr;
  uint64_t ownerThread_ = 0;
  uint64_t dcThread_ = 0;  // the thread whose GDI table holds dc_
};

}  // namespace korva::dx
#pragma GCC visibility pop
