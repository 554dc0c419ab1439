/*
 * Turns picture files and bitmap handles into picture objects. LoadPicture reads a whole file into
 * memory, picks a decoder by its contents, makes a 32-bit bitmap of the decoded pixels and passes
 * the handle to OleCreatePictureIndirect, which checks the description and fills the object. The
 * handle belongs to the picture only once that call succeeds with fOwn set; until then the caller
 * has to delete it.
 */
#include "platform/win/Picture.hpp"

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/BmpDecoder.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/GifDecoder.hpp"
#include "platform/win/JpegDecoder.hpp"

namespace korva::win {

Picture::~Picture() {
  if (own_) {
    if (hbitmap_) DeleteObject(hbitmap_);
    if (hpal_) DeleteObject(hpal_);
  }
}

// Works on the magnitude so that both signs round alike: 12 pixels are 30480 / 96 = 317.5 and give
// 318, -12 gives -318. The product is 64-bit because 32 bits overflow beyond about 845,000 pixels.
int32_t PixelsToHimetric(int32_t px) {
  int64_t n = static_cast<int64_t>(px) * 2540;
  int64_t q = (std::llabs(n) + 48) / 96;
  return static_cast<int32_t>(n < 0 ? -q : q);
}

float ScreenTwipsPerPixelX() { return 15.0f; }
float ScreenTwipsPerPixelY() { return 15.0f; }

int32_t OleCreatePictureIndirect(const PICTDESC* desc, const std::string& riid, rt::Boolean fOwn,
                                 rt::Ref<Picture>& out) {
  out = nullptr;
  if (!desc) return OLE_E_POINTER;
  if (riid != IID_IDispatch) return OLE_E_NOINTERFACE;
  if (desc->cbSizeofstruct != sizeof(PICTDESC)) return OLE_E_INVALIDARG;
  auto pic = rt::New<Picture>();
  if (desc->picType == static_cast<uint32_t>(PICTYPE_BITMAP)) {
    BITMAP bm;
    if (GetObjectType(desc->hbitmap) != OBJ_BITMAP || GetObject(desc->hbitmap, sizeof bm, &bm) == 0)
      return OLE_E_INVALIDARG;
    if (desc->hpal != 0 && GetObjectType(desc->hpal) != OBJ_PAL) return OLE_E_INVALIDARG;
    pic->hbitmap_ = desc->hbitmap;
    pic->hpal_ = desc->hpal;
    pic->type_ = PICTYPE_BITMAP;
    pic->himetricWidth_ = PixelsToHimetric(bm.bmWidth);
    pic->himetricHeight_ = PixelsToHimetric(bm.bmHeight);
    // Set only after the checks have passed, so a refused description leaves its handles with the
    // caller.
    pic->own_ = rt::IsTrue(fOwn) || fOwn != 0;
  } else if (desc->picType != static_cast<uint32_t>(PICTYPE_NONE)) {
    return OLE_E_INVALIDARG;
  }
  out = pic;
  return OLE_S_OK;
}

rt::Ref<Picture> LoadPicture(const std::string& fileName) {
  if (fileName.empty()) return rt::New<Picture>();
  std::vector<uint8_t> data;
  {
    rt::BinaryFile f(fileName);
    if (f.LOF() == 0) rt::Raise(rt::errInvalidPicture, "Invalid picture (the file is empty)");
    if (f.LOF() > (int64_t(1) << 30)) rt::Raise(rt::errOutOfMemory);
    try {
      data.resize(static_cast<size_t>(f.LOF()));
    } catch (const std::bad_alloc&) {
      rt::Raise(rt::errOutOfMemory);
    }
    f.ReadBytes(data.data(), data.size());
  }
  const uint8_t* d = data.data();
  size_t n = data.size();
  DecodedImage img;
  if (LooksLikeBmp(d, n))
    img = DecodeBmp(d, n);
  else if (LooksLikeGif(d, n))
    img = DecodeGif(d, n);
  else if (LooksLikeJpeg(d, n))
    img = DecodeJpeg(d, n);
  else
    rt::Raise(rt::errInvalidPicture, "Invalid picture (not a BMP, GIF or JPEG file)");
  // clear alone keeps the capacity; shrink_to_fit asks for the file's memory back before the
  // bitmap is made.
  data.clear();
  data.shrink_to_fit();

  HBITMAP hbm = CreateBitmap(img.width, img.height, 1, 32, img.pixels.data());
  if (!hbm) rt::Raise(rt::errOutOfMemory);
  PICTDESC desc;
  desc.picType = PICTYPE_BITMAP;
  desc.hbitmap = hbm;
  rt::Ref<Picture> pic;
  if (OleCreatePictureIndirect(&desc, IID_IDispatch, rt::True, pic) != OLE_S_OK) {
    // The failed call took no ownership, so the bitmap would leak without this.
    DeleteObject(hbm);
    rt::Raise(rt::errInvalidPicture);
  }
  return pic;
}

}  // namespace korva::win
