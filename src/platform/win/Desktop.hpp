#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win {

/// A display mode: size in pixels and bits per pixel.
struct DisplayMode {
  /// Width, height, bits per pixel.
  ///@{
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  ///@}
};

/// The largest surface the virtual display makes, the screen included.
///@{
inline constexpr int32_t kMaxSurfaceSide = 16384;
inline constexpr int64_t kMaxSurfaceBytes = int64_t(256) << 20;
///@}

/// Pixels a present owes a picture: a rectangle of it, written when the picture is first used.
class OwedRows {
 public:
  /// Owes `area` of the picture.
  explicit OwedRows(const RECT& area) : area_(area) {}
  virtual ~OwedRows() = default;
  /// The rectangle owed, in the picture's coordinates (wholly inside it).
  const RECT& Area() const { return area_; }
  /// Writes the rectangle into a picture of `width` pixels a row.
  virtual void WriteInto(uint32_t* picture, int32_t width) const = 0;

 private:
  RECT area_;
};

/// A picture's pixels (0xAARRGGBB, top-down): a vector whose latest present may still be owed.
/// Every read or write of the pixels writes what is owed first, so readers see exactly what
/// writing it at once would have left; the size is always current.
class PicturePixels {
 public:
  PicturePixels() = default;
  /// Takes the pixels and forgets anything owed.
  ///@{
  PicturePixels& operator=(std::vector<uint32_t> px) {
    owed_.reset();
    px_ = std::move(px);
    return *this;
  }
  void assign(size_t n, uint32_t value) {
    owed_.reset();
    px_.assign(n, value);
  }
  ///@}
  /// The pixels, what is owed written in.
  ///@{
  std::vector<uint32_t>& Settled() const {
    if (owed_) Settle();
    return px_;
  }
  operator const std::vector<uint32_t>&() const { return Settled(); }
  uint32_t* data() { return Settled().data(); }
  const uint32_t* data() const { return Settled().data(); }
  uint32_t& operator[](size_t i) { return Settled()[i]; }
  uint32_t operator[](size_t i) const { return Settled()[i]; }
  std::vector<uint32_t>::const_iterator begin() const { return Settled().cbegin(); }
  std::vector<uint32_t>::const_iterator end() const { return Settled().cend(); }
  friend bool operator==(const PicturePixels& a, const std::vector<uint32_t>& b) { return a.Settled() == b; }
  ///@}
  /// The number of pixels and whether there are none (nothing owed is written for these).
  ///@{
  size_t size() const { return px_.size(); }
  bool empty() const { return px_.empty(); }
  ///@}
  /// Owes `rows` to this picture, `width` pixels a row. Rows owed before that the new ones do
  /// not wholly cover are written first.
  void Owe(std::shared_ptr<const OwedRows> rows, int32_t width);
  /// Whether rows are owed (nothing written yet).
  bool Owing() const { return owed_ != nullptr; }

 private:
  void Settle() const;
  mutable std::vector<uint32_t> px_;
  mutable std::shared_ptr<const OwedRows> owed_;
  int32_t owedWidth_ = 0;
};

/// An in-memory window: its outer rectangle in screen coordinates and its latest picture.
struct Window {
  /// The window's handle, outer rectangle, title and visibility.
  ///@{
  HWND handle = 0;
  RECT outer;
  std::string title;
  bool visible = true;
  ///@}
  /// Latest presented picture, 0xAARRGGBB, top-down, outer size (the latest present's rows
  /// written when first used).
  PicturePixels picture;
  /// The size of the latest picture, and how many pictures were presented.
  ///@{
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int64_t presentCount = 0;
  ///@}
};

/// The virtual desktop of the calling thread: display size and depth, the display modes the
/// virtual display offers, the windows, and the screen picture.
class Desktop {
 public:
  /// The defaults of Reset.
  Desktop();

  /// The display's size and bit depth.
  ///@{
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitDepth() const { return bpp_; }
  ///@}
  /// Raises 7 (the mode unchanged) for a screen beyond the surface limits or beyond memory.
  void SetMode(int32_t width, int32_t height, int32_t bpp);
  /// The desktop's own mode (restored by RestoreDisplayMode).
  void SetDesktopMode(int32_t width, int32_t height, int32_t bpp);
  /// The desktop's own mode, and setting it again.
  ///@{
  DisplayMode DesktopMode() const { return desktopMode_; }
  void RestoreMode() { SetMode(desktopMode_.width, desktopMode_.height, desktopMode_.bpp); }
  ///@}

  /// The modes the display accepts (SetDisplayMode fails outside it).
  std::vector<DisplayMode>& Modes() { return modes_; }
  /// Whether width x height at bpp bits is one of Modes.
  bool SupportsMode(int32_t width, int32_t height, int32_t bpp) const;
  /// A screen of that size fits the surface limits (a side of 0 or less makes an empty one).
  static bool ScreenFits(int32_t width, int32_t height);

  /// Makes a window of that outer rectangle; returns its handle.
  HWND CreateWindow(int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight, const std::string& title = {});
  /// Removes a window (an unknown handle is ignored).
  void DestroyWindow(HWND h);
  /// Whether h is a window of the desktop.
  bool IsWindow(HWND h) const { return windows_.count(h) != 0; }
  /// The window of h; null for an unknown handle.
  Window* FindWindow(HWND h);
  /// Outer rectangle in screen coordinates; false (and zeros) for an unknown handle.
  bool GetWindowRect(HWND h, RECT& r) const;
  /// Sets a window's outer rectangle (an unknown handle is ignored).
  void MoveWindow(HWND h, int32_t x, int32_t y, int32_t w, int32_t hgt);
  /// The handles of every window.
  std::vector<HWND> Windows() const;

  /// The screen picture (what the primary surface shows), 0xAARRGGBB top-down, mode size.
  std::vector<uint32_t>& Screen() { return screen_.Settled(); }
  /// The screen picture with what a present still owes it unwritten (to owe it more).
  PicturePixels& ScreenPixels() { return screen_; }
  /// How many screen pictures were presented.
  int64_t ScreenPresentCount = 0;

  /// Resets to the defaults (1024x768, 32 bits; modes 640x480, 800x600, 1024x768 and 1280x1024,
  /// each at 8, 16 and 32 bits; no windows).
  void Reset();

  /// The handle GetDesktopWindow returns.
  static constexpr HWND kDesktopWindow = 0x10010;

 private:
  int32_t width_ = 1024, height_ = 768, bpp_ = 32;
  DisplayMode desktopMode_{1024, 768, 32};
  std::vector<DisplayMode> modes_;
  std::map<HWND, Window> windows_;
  HWND next_ = 0x20000;
  PicturePixels screen_;
};

/// The calling thread's desktop.
Desktop& TheDesktop();
/// The desktop window's handle (Desktop::kDesktopWindow).
HWND GetDesktopWindow();

}  // namespace korva::win
#pragma GCC visibility pop
