/*
 * Keeps the state of forms and their controls and fires their optional callbacks as that state
 * changes. A modal Show loads the form, hands it to the current presenter and afterwards closes it
 * if it is still visible. HeadlessPresenter acts in place of a user: it plays queued actions, most
 * of which look a control up by name, then falls back on the default button or the close box. The
 * current presenter is held by dx::TheMachine().
 */
#include "platform/win/forms/Forms.hpp"

#include "platform/dx/Machine.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/win/Desktop.hpp"

namespace korva::win::forms {

void ComboBox::Clear() {
  items_.clear();
  text_.clear();
  index_ = -1;
}

const std::string& ComboBox::List(int32_t i) const {
  if (i < 0 || i >= ListCount()) rt::Raise(rt::errInvalidProperty);
  return items_[static_cast<size_t>(i)];
}

void ComboBox::Text(const std::string& t) {
  text_ = t;
  if (Change) Change();
}

// Fires Click even when the index stays the same, but not Change, since text_ is written directly.
// With -1 the text stays as it was.
void ComboBox::ListIndex(int32_t i) {
  if (i < -1 || i >= ListCount()) rt::Raise(rt::errInvalidProperty);
  index_ = i;
  if (i >= 0) text_ = items_[static_cast<size_t>(i)];
  if (Click) Click();
}

void CheckBox::Value(int16_t v) {
  if (v < 0 || v > 2) rt::Raise(rt::errInvalidProperty);
  bool changed = v != value_;
  value_ = v;
  if (changed && Click) Click();
}

void CheckBox::UserClick() {
  if (!Enabled()) return;
  // Greyed (2) becomes checked, just as 0 does.
  Value(value_ == 1 ? 0 : 1);
}

void CommandButton::Press() {
  if (!Enabled()) return;
  if (Click) Click();
}

Form::Form(std::string caption, int32_t width, int32_t height)
    : caption_(std::move(caption)), width_(width), height_(height) {}

Form::~Form() {
  if (hwnd_) TheDesktop().DestroyWindow(hwnd_);
}

HWND Form::hWnd() {
  if (!loaded_) Load();
  return hwnd_;
}

void Form::Load() {
  if (loaded_) return;
  // Set before the window is made and OnLoad runs, so a handler that calls hWnd() or Show() does
  // not start a second load.
  loaded_ = true;
  auto& d = TheDesktop();
  hwnd_ = d.CreateWindow((d.Width() - width_) / 2, (d.Height() - height_) / 2, width_, height_, caption_);
  if (OnLoad) OnLoad();
}

void Form::Show(bool modal) {
  if (!loaded_) Load();
  visible_ = true;
  if (!modal || modal_) return;
  modal_ = true;
  // Clears modal_ on return and on exception alike; left set, it would make the next modal Show
  // return at once.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{modal_};
  try {
    CurrentPresenter().ShowModal(*this);
  } catch (...) {
    // The error ends the modal display like a close.
    if (visible_) Unload();
    throw;
  }
  // A presenter that returns with the form still up closes it, past any QueryClose refusal:
  // the modal display ends here.
  if (visible_) CloseBox();
  if (visible_) Unload();
}

void Form::Hide() { visible_ = false; }

void Form::Unload() {
  if (!loaded_) return;
  // The flags drop before OnUnload runs, so an Unload from the handler returns at once instead of
  // firing the event again.
  visible_ = false;
  loaded_ = false;
  if (OnUnload) OnUnload();
  if (hwnd_) {
    TheDesktop().DestroyWindow(hwnd_);
    hwnd_ = 0;
  }
}

void Form::CloseBox() {
  if (QueryClose && QueryClose()) return;
  Unload();
}

Control* Form::FindControl(const std::string& name) const {
  for (auto* c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

CommandButton* Form::DefaultButton() const {
  for (auto* c : controls_)
    if (auto* b = dynamic_cast<CommandButton*>(c); b && b->Default) return b;
  return nullptr;
}

CommandButton* Form::CancelButton() const {
  for (auto* c : controls_)
    if (auto* b = dynamic_cast<CommandButton*>(c); b && b->Cancel) return b;
  return nullptr;
}

void HeadlessPresenter::ShowModal(Form& form) {
  ++showings;
  // Taken off first: an action may replace the script or fail.
  while (!script.empty() && form.Visible()) {
    Action a = std::move(script.front());
    script.erase(script.begin());
    a(form);
  }
  if (!form.Visible()) return;
  // closeWhenDone skips the default button and goes straight to the close box.
  if (!closeWhenDone) {
    if (auto* b = form.DefaultButton()) {
      b->Press();
      if (!form.Visible()) return;
    }
  }
  form.CloseBox();
}

Presenter& CurrentPresenter() { return *dx::TheMachine().presenter; }
void SetPresenter(std::shared_ptr<Presenter> p) {
  dx::TheMachine().presenter = p ? std::move(p) : std::make_shared<HeadlessPresenter>();
}
HeadlessPresenter* Headless() { return dynamic_cast<HeadlessPresenter*>(dx::TheMachine().presenter.get()); }

namespace {
template <class T>
T& ControlOf(Form& f, const std::string& name, const char* kind) {
  // dynamic_cast of a null pointer gives null, so a missing name and a control of the wrong type
  // raise the same error.
  auto* c = dynamic_cast<T*>(f.FindControl(name));
  if (!c) rt::Raise(rt::errObjectRequired, "No " + std::string(kind) + " named " + name + " on the form");
  return *c;
}
}  // namespace

HeadlessPresenter::Action SelectItem(const std::string& combo, int32_t index) {
  return [=](Form& f) {
    auto& c = ControlOf<ComboBox>(f, combo, "combo box");
    // The ListIndex setter does not look at Enabled, so the check is made here; UserClick and
    // Press make their own.
    if (c.Enabled()) c.ListIndex(index);
  };
}

HeadlessPresenter::Action ClickCheck(const std::string& check) {
  return [=](Form& f) { ControlOf<CheckBox>(f, check, "check box").UserClick(); };
}

HeadlessPresenter::Action PressButton(const std::string& button) {
  return [=](Form& f) { ControlOf<CommandButton>(f, button, "button").Press(); };
}

HeadlessPresenter::Action PressCloseBox() {
  return [](Form& f) { f.CloseBox(); };
}

}  // namespace korva::win::forms
