#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win::forms {

class Form;

/// A control of a form: name, caption, enabled and visible flags.
class Control {
 public:
  /// A control of that name and caption, enabled and visible.
  explicit Control(std::string name, std::string caption = {}) : name_(std::move(name)), caption_(std::move(caption)) {}
  virtual ~Control() = default;
  /// The control's name.
  const std::string& Name() const { return name_; }
  /// The caption.
  ///@{
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& c) { caption_ = c; }
  ///@}
  /// Whether the control takes user actions.
  ///@{
  bool Enabled() const { return enabled_; }
  void Enabled(bool e) { enabled_ = e; }
  ///@}
  /// Whether the control is shown.
  ///@{
  bool Visible() const { return visible_; }
  void Visible(bool v) { visible_ = v; }
  ///@}

 private:
  std::string name_;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
};

/// A frame grouping other controls.
class Frame : public Control {
 public:
  using Control::Control;
};

/// Combo box: a list of items, a free text and a selection index (-1: none).
class ComboBox : public Control {
 public:
  using Control::Control;
  /// Appends an item to the list.
  void AddItem(const std::string& item) { items_.push_back(item); }
  /// Empties the list and the text; no selection.
  void Clear();
  /// The number of items.
  int32_t ListCount() const { return static_cast<int32_t>(items_.size()); }
  /// Item text; an index outside the list raises 380.
  const std::string& List(int32_t i) const;
  /// The control's text.
  const std::string& Text() const { return text_; }
  /// Setting the text fires Change.
  void Text(const std::string& t);
  /// The text a form stores for the control when it loads; fires no event.
  void InitialText(const std::string& t) { text_ = t; }
  /// The selected item (-1: none).
  int32_t ListIndex() const { return index_; }
  /// Selects an item (its text becomes the control's text) or, with -1, none, and fires Click;
  /// below -1 or past the list raises 380 and changes nothing.
  void ListIndex(int32_t i);

  /// The control's events.
  ///@{
  std::function<void()> Click;
  std::function<void()> Change;
  ///@}

 private:
  std::vector<std::string> items_;
  std::string text_;
  int32_t index_ = -1;
};

/// Check box: Value 0 unchecked, 1 checked, 2 greyed; other values raise 380. Setting a new
/// value fires Click.
class CheckBox : public Control {
 public:
  using Control::Control;
  /// The value; setting one outside 0 .. 2 raises 380.
  ///@{
  int16_t Value() const { return value_; }
  void Value(int16_t v);
  ///@}
  /// The value a form stores for the control when it loads; fires no event.
  void InitialValue(int16_t v) { value_ = v; }
  /// What a user's click does: toggles between checked and unchecked (nothing while disabled).
  void UserClick();
  /// Fired by a new value.
  std::function<void()> Click;

 private:
  int16_t value_ = 0;
};

/// A command button.
class CommandButton : public Control {
 public:
  using Control::Control;
  /// The button that Enter presses (the headless presenter's default action).
  bool Default = false;
  /// The button that Escape presses.
  bool Cancel = false;
  /// What a user's press does: fires Click (nothing while disabled).
  void Press();
  /// Fired by Press.
  std::function<void()> Click;
};

/// Image control: a picture held as 0xAARRGGBB pixels, top-down rows of PictureWidth.
class Image : public Control {
 public:
  using Control::Control;
  /// The picture's size and pixels.
  ///@{
  int32_t PictureWidth = 0;
  int32_t PictureHeight = 0;
  std::vector<uint32_t> Pixels;
  ///@}
};

/// A form: caption, window handle, controls, and the Load / Show / Hide / Unload life cycle.
/// A modal Show runs the thread's presenter and returns when the form is hidden, unloaded or
/// closed with the close box, or, unloading the form, with the presenter's error; a modal Show
/// of a form already shown modally returns at once.
class Form : public rt::Object {
 public:
  /// A form of that caption and size, not loaded.
  explicit Form(std::string caption, int32_t width = 500, int32_t height = 400);
  /// Destroys the form's window; never throws.
  ~Form() override;

  /// The caption.
  ///@{
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& c) { caption_ = c; }
  ///@}
  /// The form's size in pixels.
  ///@{
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  ///@}
  /// The form's window; reading it loads the form. 0 while unloaded.
  HWND hWnd();
  /// Whether the form is loaded, shown, and inside a modal Show.
  ///@{
  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  bool InModalShow() const { return modal_; }
  ///@}

  /// Creates the window (titled with the caption) and fires OnLoad; nothing when loaded.
  void Load();
  /// Shows the form (loading it first); modal = true returns when the form closes.
  void Show(bool modal);
  /// Hides the form (a modal Show returns).
  void Hide();
  /// Fires OnUnload and destroys the window; the form object and its fields stay.
  void Unload();
  /// The window's close box: QueryClose may refuse; otherwise the form unloads.
  void CloseBox();

  /// The form's Load and Unload events.
  ///@{
  std::function<void()> OnLoad;
  std::function<void()> OnUnload;
  ///@}
  /// Return true to keep the form open.
  std::function<bool()> QueryClose;

  /// The controls, in the order the form added them.
  std::vector<Control*> Controls() const { return controls_; }
  /// The control of that name; null when none.
  Control* FindControl(const std::string& name) const;
  /// The button with Default (Enter) or Cancel (Escape) set; null when none.
  ///@{
  CommandButton* DefaultButton() const;
  CommandButton* CancelButton() const;
  ///@}

 protected:
  /// Registers a control owned by the derived form.
  template <class T>
  T& Add(T& c) {
    controls_.push_back(&c);
    return c;
  }

 private:
  std::string caption_;
  int32_t width_, height_;
  HWND hwnd_ = 0;
  bool loaded_ = false;
  bool visible_ = false;
  bool modal_ = false;
  std::vector<Control*> controls_;
};

/// Shows a modal form and returns when it is closed. Form::Show closes a form that a presenter
/// leaves shown, so a showing always ends.
class Presenter {
 public:
  virtual ~Presenter() = default;
  /// Runs the form until it is closed; an error reaches the caller of Show.
  virtual void ShowModal(Form& form) = 0;
};

/// Plays scripted actions in order, each taken off the script before it runs, until the form
/// closes; the actions left stay for the next showings. When the script runs out with the form
/// still shown, it presses the default button and, if that leaves the form up (or there is no
/// default button, or closeWhenDone is set), uses the close box: a host with no script runs
/// unattended on the form's default choices. An action's error ends the showing and reaches
/// the caller of Show.
class HeadlessPresenter : public Presenter {
 public:
  /// A scripted action: what a user does to the form.
  using Action = std::function<void(Form&)>;
  /// Plays the script on form, then its default choices.
  void ShowModal(Form& form) override;
  /// The actions left to play.
  std::vector<Action> script;
  /// When the script runs out, use the close box even after the default button.
  bool closeWhenDone = false;
  /// How many modal showings the presenter ran.
  int64_t showings = 0;
};

/// The presenter of the calling thread (a HeadlessPresenter until one is set).
Presenter& CurrentPresenter();
/// Sets the calling thread's presenter; null restores a fresh HeadlessPresenter.
void SetPresenter(std::shared_ptr<Presenter> p);
/// The headless presenter when it is the current one, else null.
HeadlessPresenter* Headless();

/// Script actions doing what a user does: a disabled control ignores them, as it ignores the
/// user. A name that no control of the right kind has raises 424, so a mistyped script fails.
///@{
HeadlessPresenter::Action SelectItem(const std::string& combo, int32_t index);
HeadlessPresenter::Action ClickCheck(const std::string& check);
HeadlessPresenter::Action PressButton(const std::string& button);
HeadlessPresenter::Action PressCloseBox();
///@}

}  // namespace korva::win::forms
#pragma GCC visibility pop
