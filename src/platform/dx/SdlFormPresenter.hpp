#pragma once
// Modal forms in real windows (SDL backend): the form's own window shows its controls, drawn
// with the surfaces' text face, top to bottom in the form's order (image, frame captions,
// combo boxes with arrows to step through their items, check boxes, then the buttons in a
// row); a click works a control as a user's would, Enter presses the default button, Escape
// the cancel button, and the window's close box is the form's close box.
#include <vector>

#include "platform/win/WinTypes.hpp"
#include "platform/win/forms/Forms.hpp"

namespace korva::dx {

// Where a control sits on its form, in the form window's pixels. A combo box has two arrow
// areas at its right end: `less` steps to the previous item, `more` to the next.
struct ControlBox {
  win::forms::Control* control = nullptr;
  win::RECT box;
  win::RECT less, more;
};

std::vector<ControlBox> LayoutForm(const win::forms::Form& form);

class SdlFormPresenter : public win::forms::Presenter {
 public:
  void ShowModal(win::forms::Form& form) override;
};

}  // namespace korva::dx
