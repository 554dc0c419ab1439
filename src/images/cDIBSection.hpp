#pragma once
#include <cstdint>

#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// A 24-bit bottom-up DIB section selected into a memory device context of its own: drawn
/// into with GDI through hDC, copied in and out with blits, and addressed as bytes (row 0 of
/// the memory is the bottom row of the picture).
class cDIBSection : public rt::Object {
 public:
  cDIBSection();
  ~cDIBSection() override;

  /// Percent done of the running filter.
  ///@{
  int32_t Progress() const { return Progress_; }
  void Progress(int32_t v) { Progress_ = v; }
  ///@}

  /// Copies the bitmap to the clipboard, as a DIB or a device bitmap; False when refused.
  rt::Boolean CopyToClipboard(rt::Boolean bAsDIB = rt::True);
  /// Makes a DIB section of the size on lHDC into hDib; False when it cannot.
  rt::Boolean CreateDIB(win::HDC lHDC, int32_t lWidth, int32_t lheight, win::HBITMAP& hDib);
  /// Makes the bitmap the size of the picture and draws it in.
  rt::Variant CreateFromPicture(const rt::Ref<win::Picture>& picThis);
  /// Makes a bitmap of the size (freeing the previous one); False when it cannot.
  rt::Boolean Create(int32_t lWidth, int32_t lheight);
  /// Bytes of one row, padded to 4.
  int32_t BytesPerScanLine() const;
  /// Width in pixels.
  int32_t width() const { return bmi_.bmiHeader.biWidth; }
  /// Height in pixels.
  int32_t Height() const { return bmi_.bmiHeader.biHeight; }
  /// Copies pixels from lHDC into the bitmap.
  void LoadPictureBlt(win::HDC lHDC, int32_t lSrcLeft = 0, int32_t lSrcTop = 0, int32_t lSrcWidth = -1,
                      int32_t lSrcHeight = -1, int32_t eRop = 0xCC0020);
  /// Draws the bitmap onto lHDC.
  void PaintPicture(win::HDC lHDC, int32_t lDestLeft = 0, int32_t lDestTop = 0, int32_t lDestWidth = -1,
                    int32_t lDestHeight = -1, int32_t lSrcLeft = 0, int32_t lSrcTop = 0, int32_t eRop = 0xCC0020);
  /// The memory device context holding the bitmap.
  win::HDC hDC() const { return hDC_; }
  /// The DIB section's handle.
  win::HBITMAP hDib() const { return hDib_; }
  /// Address of the first pixel.
  intptr_t DIBSectionBitsPtr() const { return reinterpret_cast<intptr_t>(bits_); }
  /// Fills the bitmap with random pixels, grey when bGray.
  void RandomiseBits(rt::Boolean bGray = rt::False);
  /// Frees the bitmap and its device context.
  void ClearUp();
  /// A new bitmap of the size with the pixels resampled.
  rt::Ref<cDIBSection> Resample(int32_t lNewHeight, int32_t lNewWidth);
  /// Blurs the bitmap in place.
  void blur();
  /// Metal look filter, grey when bGray.
  void Metalize(rt::Boolean bGray = rt::False);
  /// Grey version of the bitmap, into cTo when given.
  void GrayScale(const rt::Ref<cDIBSection>& cTo = nullptr);
  /// Adds noise to lPercent of the pixels.
  void AddNoise(int32_t lPercent, const rt::Variant& bRandom = rt::Variant::Bool(false));
  /// Adds another bitmap's pixels, scaled and offset per channel.
  rt::Boolean AddImages(int32_t lFromMultiplier, int32_t lFromOffsetR, int32_t lFromOffsetG, int32_t lFromOffsetB,
                        int32_t lToMultiplier, int32_t lToOffsetR, int32_t lToOffsetG, int32_t lToOffsetB);
  /// The standard filter pass.
  rt::Variant pbStandardFilter();
  /// Lightens every pixel by lAmount.
  void Eclairecir(const rt::Variant& lAmount);
  /// Darkens every pixel by lAmount.
  void Assombrir(int32_t lAmount);
  /// The progress value of the running filter.
  rt::Variant Process_Value() const;

  /// The bitmap header as it stands (biSizeImage and the requested size included).
  const win::BITMAPINFOHEADER& Header() const { return bmi_.bmiHeader; }

 private:
  class ByteView;
  class Operation;

  rt::Boolean ResampleDIB(cDIBSection& target);
  /// The byte view over the pixel memory; refuses (5) when there is none.
  ByteView View() const;
  bool HasPixelMemory() const;
  void ReleaseAll() noexcept;

  int32_t Progress_ = 0;
  win::HBITMAP hDib_ = 0;
  win::HGDIOBJ hBmpOld_ = 0;
  win::HDC hDC_ = 0;
  void* bits_ = nullptr;
  win::BITMAPINFO bmi_;
  bool busy_ = false;
};

}  // namespace korva
#pragma GCC visibility pop
