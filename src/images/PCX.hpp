#pragma once
// Module PCX: readers for the two picture formats the platform's picture loader does not
// know, 8-bit (256-colour palette) and 24-bit (three planes) PCX, and uncompressed 24-bit TGA.
#include <cstdint>
#include <string>

#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Picture.hpp"

#pragma GCC visibility push(default)
namespace korva::PCX {

#pragma pack(push, 1)
/// The 128-byte header of a PCX file, in file order.
struct PCXHeader {
  /// The header fields as the format defines them, in file order.
  ///@{
  uint8_t Manufacturer = 0;
  uint8_t Version = 0;
  uint8_t Encoding = 0;
  uint8_t BitsPerPixel = 0;
  int16_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
  int16_t HDpi = 0, VDpi = 0;
  uint8_t ColorMap[48] = {};
  uint8_t Reserved = 0;
  uint8_t NPlanes = 0;
  int16_t BytesPerLine = 0;
  int16_t PaletteInfo = 0;
  int16_t HScreenSize = 0;
  int16_t VScreenSize = 0;
  uint8_t Filler[54] = {};
  ///@}
};
static_assert(sizeof(PCXHeader) == 128);

/// The 18-byte header of a TGA file, in file order.
struct TGAHeader {
  /// The header fields as the format defines them, in file order.
  ///@{
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 0;
  uint8_t colorMapSpec[5] = {};  ///< first entry (16 bits), length (16 bits), entry size in bits
  int16_t xOrigin = 0, yOrigin = 0;
  int16_t width = 0, height = 0;
  uint8_t pixelDepth = 0;
  uint8_t descriptor = 0;
  ///@}
};
static_assert(sizeof(TGAHeader) == 18);
#pragma pack(pop)

/// An in-memory picture: rows top-down in Bits (indexed from 1), each padded to 4 bytes.
struct ImageData {
  /// Width in pixels.
  int32_t Width = 0;
  /// Height in pixels.
  int32_t Height = 0;
  /// Bits per pixel.
  uint8_t BitCount = 0;
  rt::Array<int32_t> Palette;  ///< BitCount 8: 256 colours, blue in the low byte
  /// The pixels, row after row.
  rt::Array<uint8_t> Bits;
};

/// Module data of the calling thread.
extern thread_local win::BITMAPINFO256 Bmi256;       ///< the last 8-bit PCX picture
extern thread_local win::HBITMAP LastBitmap256;      ///< its bitmap (the picture owns it)
extern thread_local win::BITMAPINFO256 BmiPaint;     ///< used by PaintImageToDC
extern thread_local TGAHeader LastTGAHeader;       ///< the header of the last TGA file read

/// A picture of an 8-bit or 24-bit PCX file, or Nothing (message boxes for the bit depths
/// and missing palettes this reader does not take; Nothing also when the file cannot be
/// opened).
///@{
rt::Ref<win::Picture> LoadPCX(const std::string& FileName);
rt::Ref<win::Picture> LoadPCX24(const std::string& FileName);
rt::Ref<win::Picture> LoadPCX256(const std::string& FileName);
///@}
/// Fills image from an uncompressed 24-bit TGA file; any other file leaves it as it was.
void LoadTGA(const std::string& FileName, ImageData& image);
/// Draws image at (0, 0) of hdc, top row at the top.
void PaintImageToDC(win::HDC hdc, const ImageData& image);

}  // namespace korva::PCX
#pragma GCC visibility pop
