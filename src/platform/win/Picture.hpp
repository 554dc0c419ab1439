#pragma once
// Picture objects of the automation run time: a bitmap (and optionally a palette) with its
// size in HIMETRIC, made by LoadPicture from BMP, GIF and JPEG files or by
// OleCreatePictureIndirect from a bitmap handle.
#include <cstdint>
#include <string>

#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win {

/// Picture types.
///@{
inline constexpr int16_t PICTYPE_NONE = 0;
inline constexpr int16_t PICTYPE_BITMAP = 1;
///@}

/// Results of OleCreatePictureIndirect.
///@{
inline constexpr int32_t OLE_S_OK = 0;
inline constexpr int32_t OLE_E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t OLE_E_POINTER = static_cast<int32_t>(0x80004003u);
inline constexpr int32_t OLE_E_INVALIDARG = static_cast<int32_t>(0x80070057u);
///@}

/// The interface OleCreatePictureIndirect makes pictures for.
inline constexpr const char* IID_IDispatch = "{00020400-0000-0000-C000-000000000046}";

/// What OleCreatePictureIndirect makes a picture from.
struct PICTDESC {
  /// The record's size (20).
  uint32_t cbSizeofstruct = 20;
  /// PICTYPE_BITMAP for a bitmap.
  uint32_t picType = 0;
  /// The bitmap and its palette.
  ///@{
  HBITMAP hbitmap = 0;
  HPALETTE hpal = 0;
  ///@}
  int32_t reserved = 0;  ///< the rest of the description's union (metafile extents)
};
static_assert(sizeof(PICTDESC) == 20);

/// A picture object (StdPicture) holding a bitmap: what LoadPicture returns.
class Picture : public rt::Object {
 public:
  Picture() = default;
  ~Picture() override;

  /// The bitmap handle (the default property); 0 for an empty picture.
  HBITMAP Handle() const { return hbitmap_; }
  /// The palette handle (0: none).
  HPALETTE hPal() const { return hpal_; }
  /// PICTYPE_BITMAP, or PICTYPE_NONE for an empty picture.
  int16_t Type() const { return type_; }
  /// Size in HIMETRIC (0.01 mm at 96 pixels per inch).
  ///@{
  int32_t Width() const { return himetricWidth_; }
  int32_t Height() const { return himetricHeight_; }
  ///@}

 private:
  friend int32_t OleCreatePictureIndirect(const PICTDESC*, const std::string&, rt::Boolean, rt::Ref<Picture>&);
  friend rt::Ref<Picture> LoadPicture(const std::string&);
  HBITMAP hbitmap_ = 0;
  HPALETTE hpal_ = 0;
  int16_t type_ = PICTYPE_NONE;
  int32_t himetricWidth_ = 0;
  int32_t himetricHeight_ = 0;
  bool own_ = false;
};

/// Loads a BMP, GIF or JPEG file (chosen by its contents) into a picture holding a 32-bit
/// bitmap. An empty name gives an empty picture. Missing file 53, unreadable or damaged
/// picture 481, a picture too large for memory 7.
rt::Ref<Picture> LoadPicture(const std::string& fileName = {});

/// A picture of a bitmap (picType 1) or an empty one (0). With fOwn the picture deletes its
/// bitmap and palette when it goes. Returns OLE_S_OK or an OLE_E_ code.
int32_t OleCreatePictureIndirect(const PICTDESC* desc, const std::string& riid, rt::Boolean fOwn,
                                 rt::Ref<Picture>& out);

/// HIMETRIC of a pixel count on the 96 dpi screen: round(px * 2540 / 96), halves away from 0.
int32_t PixelsToHimetric(int32_t px);
/// Screen.TwipsPerPixelX / Y.
///@{
float ScreenTwipsPerPixelX();
float ScreenTwipsPerPixelY();
///@}

}  // namespace korva::win
#pragma GCC visibility pop
