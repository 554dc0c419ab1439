/*
 * Keeps a virtual desktop in memory: a display mode, a screen picture of that size and a map of
 * windows by handle. Changes go into the desktop's own state first, then to the backend if there
 * is one. Presented rows can be owed to a picture instead of written at once; PicturePixels writes
 * them at the first access to the pixels, or drops them when later rows cover them.
 */
#include "platform/win/Desktop.hpp"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "platform/runtime/Error.hpp"

#include "platform/win/Backend.hpp"

namespace korva::win {

namespace {

// The outer rectangle at (x, y) of w x h; far edges past the coordinate range stop at its end.
RECT OuterRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The sum is made in 64 bits: x = 2147483000 with w = 1000 would overflow int32_t, and here
  // stops at 2147483647.
  auto edge = [](int32_t p, int32_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(p) + n, INT32_MIN, INT32_MAX));
  };
  return RECT{x, y, edge(x, w), edge(y, h)};
}

}  // namespace

namespace {
bool Covers(const RECT& a, const RECT& b) {
  return a.Left <= b.Left && a.Top <= b.Top && a.Right >= b.Right && a.Bottom >= b.Bottom;
}
}  // namespace

void PicturePixels::Owe(std::shared_ptr<const OwedRows> rows, int32_t width) {
  // New rows that cover the old ones make writing those pointless, so they are dropped. A changed
  // row width settles first, because owedWidth_ is about to be overwritten.
  if (owed_ && (width != owedWidth_ || !Covers(rows->Area(), owed_->Area()))) Settle();
  owed_ = std::move(rows);
  owedWidth_ = width;
}

void PicturePixels::Settle() const {
  // The local pointer keeps the rows alive while they are written; owed_ is already empty by then,
  // so a read during the write does not settle again.
  const std::shared_ptr<const OwedRows> rows = std::move(owed_);
  owed_.reset();
  const RECT& a = rows->Area();
  // The owner sized the picture for the rows when it owed them; a picture replaced since
  // forgot them.
  if (owedWidth_ > 0 && a.Left >= 0 && a.Top >= 0 && a.Right <= owedWidth_ && px_.size() >= static_cast<size_t>(owedWidth_) * a.Bottom)
    rows->WriteInto(px_.data(), owedWidth_);
}

Desktop::Desktop() { Reset(); }

void Desktop::Reset() {
  width_ = 1024;
  height_ = 768;
  bpp_ = 32;
  desktopMode_ = {1024, 768, 32};
  modes_.clear();
  for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
    for (int bpp : {8, 16, 32}) modes_.push_back({w, h, bpp});
  windows_.clear();
  next_ = 0x20000;
  screen_.assign(static_cast<size_t>(width_) * height_, 0xFF000000u);
  ScreenPresentCount = 0;
}

bool Desktop::ScreenFits(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return true;
  // At four bytes a pixel, 8192 x 8192 comes to exactly 256 MiB and fits, while 16384 x 16384
  // passes the side test but needs 1 GiB.
  return width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
         int64_t(width) * height * int64_t(sizeof(uint32_t)) <= kMaxSurfaceBytes;
}

void Desktop::SetMode(int32_t width, int32_t height, int32_t bpp) {
  if (!ScreenFits(width, height))
    rt::Raise(rt::errOutOfMemory, "Out of memory (a screen of " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels is beyond the display)");
  // Built aside, so that a failed allocation leaves the mode and the screen untouched.
  std::vector<uint32_t> screen;
  try {
    screen.assign(static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0),
                  0xFF000000u);
  } catch (const std::bad_alloc&) {
    rt::Raise(rt::errOutOfMemory);
  }
  screen_ = std::move(screen);
  width_ = width;
  height_ = height;
  bpp_ = bpp;
  if (Backend* b = TheBackend()) b->ModeChanged(*this);
}

void Desktop::SetDesktopMode(int32_t width, int32_t height, int32_t bpp) {
  // SetMode may raise; going first, it keeps desktopMode_ from naming a mode that was refused.
  SetMode(width, height, bpp);
  desktopMode_ = {width, height, bpp};
}

bool Desktop::SupportsMode(int32_t width, int32_t height, int32_t bpp) const {
  for (const auto& m : modes_)
    if (m.width == width && m.height == height && m.bpp == bpp) return true;
  return false;
}

HWND Desktop::CreateWindow(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
  HWND hwnd = next_;
  // Handles step by 0x10 and do not go back before Reset, so a stale one does not find a newer
  // window.
  next_ += 0x10;
  Window win;
  win.handle = hwnd;
  win.outer = OuterRect(x, y, w, h);
  win.title = title;
  windows_[hwnd] = win;
  if (Backend* b = TheBackend()) b->WindowCreated(windows_[hwnd]);
  return hwnd;
}

void Desktop::DestroyWindow(HWND h) {
  if (windows_.erase(h) != 0)
    if (Backend* b = TheBackend()) b->WindowDestroyed(h);
}

Window* Desktop::FindWindow(HWND h) {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : &it->second;
}

bool Desktop::GetWindowRect(HWND h, RECT& r) const {
  if (h == kDesktopWindow) {
    r = RECT{0, 0, width_, height_};
    return true;
  }
  auto it = windows_.find(h);
  if (it == windows_.end()) {
    r = RECT{};
    return false;
  }
  r = it->second.outer;
  return true;
}

void Desktop::MoveWindow(HWND h, int32_t x, int32_t y, int32_t w, int32_t hgt) {
  if (auto* win = FindWindow(h)) {
    win->outer = OuterRect(x, y, w, hgt);
    if (Backend* b = TheBackend()) b->WindowMoved(*win);
  }
}

std::vector<HWND> Desktop::Windows() const {
  std::vector<HWND> out;
  for (const auto& [h, w] : windows_) out.push_back(h);
  return out;
}

HWND GetDesktopWindow() { return Desktop::kDesktopWindow; }

}  // namespace korva::win
