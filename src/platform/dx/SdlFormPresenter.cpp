/*
 * Shows a form as a modal dialogue in its SDL window, drawing the controls itself. ShowModal
 * repeats one cycle: LayoutForm computes the control boxes, Draw paints them onto a Canvas, and
 * Present stores that as the window's picture and tells the backend. Mouse events are then matched
 * against the same boxes by Click, so what is drawn and what can be clicked agree. Handlers may
 * change, hide or unload the form, so its state is checked and the layout rebuilt after every
 * event. The boxes point at the form's controls without owning them.
 */
#include "platform/dx/SdlFormPresenter.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/dx/BitmapFont.hpp"
#include "platform/win/Backend.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/sdl/SdlBackend.hpp"

namespace korva::dx {

namespace {

using namespace win::forms;

constexpr int32_t kMargin = 10;
// One text row: a font cell plus two pixels of space.
constexpr int32_t kLine = font::kCellHeight + 2;
constexpr int32_t kComboHeight = 20;
constexpr int32_t kButtonWidth = 90, kButtonHeight = 24;
constexpr uint32_t kFace = 0xFFD4D0C8u, kText = 0xFF000000u, kField = 0xFFFFFFFFu, kEdge = 0xFF808080u,
                   kGrey = 0xFF909090u;

// Left and top belong to the box, right and bottom do not, so boxes that touch never both claim a
// pixel.
bool Inside(const win::RECT& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// A picture of the form window's size.
struct Canvas {
  int32_t w, h;
  std::vector<uint32_t> px;
  // The members are initialised in declaration order, so w and h are already set when the pixel
  // count is computed from them.
  Canvas(int32_t width, int32_t height) : w(width), h(height), px(static_cast<size_t>(w) * h, kFace) {}
  // Clips to the canvas, so callers may pass boxes that reach outside it; an empty or inverted box
  // paints nothing.
  void Fill(const win::RECT& r, uint32_t c) {
    for (int32_t y = std::max(0, r.Top); y < std::min(h, r.Bottom); ++y)
      for (int32_t x = std::max(0, r.Left); x < std::min(w, r.Right); ++x) px[static_cast<size_t>(y) * w + x] = c;
  }
  // The border is one pixel wide and lies inside the box, so it never spills onto a neighbour.
  void Frame(const win::RECT& r, uint32_t c) {
    Fill({r.Left, r.Top, r.Right, r.Top + 1}, c);
    Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, c);
    Fill({r.Left, r.Top, r.Left + 1, r.Bottom}, c);
    Fill({r.Right - 1, r.Top, r.Right, r.Bottom}, c);
  }
  // Draws one line and drops whatever does not fit before right; there is no wrapping.
  void Text(int32_t x, int32_t y, const std::string& s, uint32_t c, int32_t right) {
    for (uint32_t cp : font::DecodeUtf8(s)) {
      const uint8_t* g = font::Glyph(cp);
      // A character without a glyph is left out entirely: x does not advance, so no gap shows.
      if (!g) continue;
      // A character is drawn whole or not at all: the text ends at the first cell that would cross
      // the right limit.
      if (x + font::kCellWidth > right) return;
      for (int row = 0; row < font::kGlyphRows; ++row)
        for (int col = 0; col < 5; ++col)
          if (g[row] & (0x10 >> col)) {
            // A glyph row holds five pixels with bit 4 leftmost, and the glyph sits one pixel in
            // from the cell's top left corner.
            int32_t px_ = x + 1 + col, py = y + 1 + row;
            if (px_ >= 0 && py >= 0 && px_ < w && py < h) px[static_cast<size_t>(py) * w + px_] = c;
          }
      x += font::kCellWidth;
    }
  }
};

// Tells the controls apart by type; a disabled control keeps its place but gets grey ink.
void Draw(Canvas& cv, const std::vector<ControlBox>& layout) {
  for (const ControlBox& b : layout) {
    Control* c = b.control;
    const uint32_t ink = c->Enabled() ? kText : kGrey;
    if (auto* img = dynamic_cast<Image*>(c)) {
      for (int32_t y = 0; y < img->PictureHeight; ++y)
        for (int32_t x = 0; x < img->PictureWidth; ++x) {
          int32_t tx = b.box.Left + x, ty = b.box.Top + y;
          // Only the right and bottom need a test, because LayoutForm never places a picture at a
          // negative position.
          if (tx < cv.w && ty < cv.h)
            cv.px[static_cast<size_t>(ty) * cv.w + tx] = img->Pixels[static_cast<size_t>(y) * img->PictureWidth + x];
        }
    } else if (dynamic_cast<win::forms::Frame*>(c)) {
      cv.Text(b.box.Left, b.box.Top, c->Caption(), ink, b.box.Right);
      cv.Fill({b.box.Left, b.box.Bottom - 2, b.box.Right, b.box.Bottom - 1}, kEdge);
    } else if (auto* combo = dynamic_cast<ComboBox*>(c)) {
      cv.Fill(b.box, kField);
      cv.Frame(b.box, kEdge);
      // The text stops two pixels short of the "<" box, so a long entry cannot run under the
      // arrows.
      cv.Text(b.box.Left + 4, b.box.Top + 3, combo->Text(), ink, b.less.Left - 2);
      for (const win::RECT* r : {&b.less, &b.more}) {
        cv.Fill(*r, kFace);
        cv.Frame(*r, kEdge);
      }
      cv.Text(b.less.Left + 3, b.less.Top + 3, "<", ink, b.less.Right);
      cv.Text(b.more.Left + 3, b.more.Top + 3, ">", ink, b.more.Right);
    } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
      win::RECT sq{b.box.Left, b.box.Top + 2, b.box.Left + 13, b.box.Top + 15};
      cv.Fill(sq, kField);
      cv.Frame(sq, kEdge);
      // The square is 13 pixels wide; three pixels off each side leave a 7 by 7 mark. Any nonzero
      // value shows it.
      if (check->Value() != 0) cv.Fill({sq.Left + 3, sq.Top + 3, sq.Right - 3, sq.Bottom - 3}, ink);
      cv.Text(b.box.Left + 18, b.box.Top + 2, c->Caption(), ink, b.box.Right);
    } else if (auto* button = dynamic_cast<CommandButton*>(c)) {
      cv.Frame(b.box, button->Default ? kText : kEdge);
      // Counts decoded characters, not bytes, so a caption with accented letters is still centred.
      const int32_t tw = static_cast<int32_t>(font::DecodeUtf8(c->Caption()).size()) * font::kCellWidth;
      cv.Text(b.box.Left + (b.box.Right - b.box.Left - tw) / 2, b.box.Top + 5, c->Caption(), ink, b.box.Right);
    }
  }
}

void Present(win::HWND hwnd, const Canvas& cv) {
  win::Window* w = win::TheDesktop().FindWindow(hwnd);
  // The window may be gone from the desktop; then there is nothing to present into.
  if (!w) return;
  w->picture = cv.px;
  w->pictureWidth = cv.w;
  w->pictureHeight = cv.h;
  // These are the fields Platform::WindowPicture reads, so a form can be captured like any other
  // window. The backend is told only after picture, size and count agree.
  ++w->presentCount;
  if (win::Backend* b = win::TheBackend()) b->WindowPresented(*w);
}

// Acts on at most one control and returns at once, because its handler may change the controls the
// remaining boxes point to.
void Click(const std::vector<ControlBox>& layout, int32_t x, int32_t y) {
  for (const ControlBox& b : layout) {
    Control* c = b.control;
    if (!c->Enabled()) continue;
    if (auto* combo = dynamic_cast<ComboBox*>(c)) {
      const int32_t n = combo->ListCount();
      // An empty list has no entry to step to; n - 1 would be -1.
      if (n == 0) continue;
      if (Inside(b.less, x, y)) {
        // Stops at the first entry: from 0 it stays at 0.
        combo->ListIndex(std::max(0, combo->ListIndex() - 1));
        return;
      }
      // The whole field except the "<" box, tested above, steps forward. With three entries, index
      // 2 stays at 2.
      if (Inside(b.more, x, y) || Inside(b.box, x, y)) {
        combo->ListIndex(std::min(n - 1, combo->ListIndex() + 1));
        return;
      }
    } else if (!Inside(b.box, x, y)) {
      continue;
    } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
      check->UserClick();
      return;
    } else if (auto* button = dynamic_cast<CommandButton*>(c)) {
      button->Press();
      return;
    }
  }
}

}  // namespace

// Stacks the visible controls downwards in the form's order; hidden ones and unhandled types take
// no room. Draw and Click both rely on this result.
std::vector<ControlBox> LayoutForm(const Form& form) {
  std::vector<ControlBox> out;
  const int32_t right = form.Width() - kMargin;
  int32_t y = kMargin;
  std::vector<Control*> buttons;
  for (Control* c : form.Controls()) {
    if (!c->Visible()) continue;
    ControlBox b;
    b.control = c;
    if (auto* img = dynamic_cast<Image*>(c)) {
      // Centres the picture: 300 pixels in a form 400 wide start at 50. A wider picture starts at
      // 0.
      const int32_t x = std::max(0, (form.Width() - img->PictureWidth) / 2);
      b.box = {x, y, x + img->PictureWidth, y + img->PictureHeight};
      y += img->PictureHeight + 4;
    } else if (dynamic_cast<win::forms::Frame*>(c)) {
      b.box = {kMargin, y, right, y + kLine};
      y += kLine + 1;
    } else if (dynamic_cast<ComboBox*>(c)) {
      b.box = {kMargin, y, right, y + kComboHeight};
      b.more = {right - kComboHeight, y, right, y + kComboHeight};
      // With right at 390, ">" covers 370 to 390 and "<" covers 350 to 370.
      b.less = {right - 2 * kComboHeight, y, right - kComboHeight, y + kComboHeight};
      y += kComboHeight + 4;
    } else if (dynamic_cast<CheckBox*>(c)) {
      b.box = {kMargin, y, right, y + kLine};
      y += kLine + 3;
    } else if (dynamic_cast<CommandButton*>(c)) {
      // Set aside, since the row's start depends on how many buttons there are.
      buttons.push_back(c);
      continue;
    } else {
      continue;
    }
    out.push_back(b);
  }
  // The buttons in a row at the bottom right, in the form's order.
  int32_t x = right - static_cast<int32_t>(buttons.size()) * (kButtonWidth + 8) + 8;
  // Normally at the form's bottom margin: a height of 300 gives 266. If the other controls reach
  // lower, the row moves down to stay 4 pixels below them.
  const int32_t top = std::max(y + 4, form.Height() - kMargin - kButtonHeight);
  for (Control* c : buttons) {
    ControlBox b;
    b.control = c;
    b.box = {x, top, x + kButtonWidth, top + kButtonHeight};
    // In a form 400 wide, two buttons start at 390 - 2 * 98 + 8 = 202 and 300, and the last ends
    // exactly at 390.
    x += kButtonWidth + 8;
    out.push_back(b);
  }
  return out;
}

// Blocks until the form is hidden or unloaded, and returns at once if it already is. The Form
// object must outlive the call, as it is still asked for its state after a handler has unloaded
// it.
void SdlFormPresenter::ShowModal(Form& form) {
  const win::HWND hwnd = form.hWnd();
  const uint32_t id = win::SdlWindowId(hwnd);
  while (form.Visible() && form.Loaded()) {
    Canvas cv(form.Width(), form.Height());
    auto layout = LayoutForm(form);
    Draw(cv, layout);
    Present(hwnd, cv);
    SDL_Event e;
    // Without events the form is redrawn about every 100 ms, so changes made without any input
    // also appear.
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    // Handles the event just received and then all others waiting, so a burst of events costs one
    // redraw.
    do {
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                 e.window.windowID == id)) {
        form.CloseBox();
      } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && e.button.windowID == id) {
        // The window may be shown scaled: back to the form's pixels.
        int ww = form.Width(), wh = form.Height();
        if (SDL_Window* sw = SDL_GetWindowFromID(id)) SDL_GetWindowSize(sw, &ww, &wh);
        // In a window 800 wide showing a form 400 wide, a click at 600 becomes 600 * 400 / 800 =
        // 300. The lower bound of 1 prevents a division by zero.
        Click(layout, e.button.x * form.Width() / std::max(1, ww), e.button.y * form.Height() / std::max(1, wh));
      } else if (e.type == SDL_KEYDOWN && e.key.windowID == id) {
        CommandButton* b = nullptr;
        if (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)
          b = form.DefaultButton();
        else if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
          b = form.CancelButton();
        // The form may have no default or cancel button; the key then does nothing.
        if (b) b->Press();
      }
      // Leaves at once when a handler closed the form; events still queued remain for whoever
      // polls next.
      if (!form.Visible() || !form.Loaded()) return;
      layout = LayoutForm(form);  // a handler may have changed the controls
    } while (SDL_PollEvent(&e));
  }
}

}  // namespace korva::dx
