/*
 * Exercises form controls and the modal showing of forms without a real user. Controls are driven
 * directly and their events counted, while forms run under a headless presenter that plays
 * scripted actions. A form test fills the script first and then calls Show(true), which returns
 * once the showing has ended, so the counters and the Loaded and Visible states are read
 * afterwards. The presenter belongs to the thread and outlives a single form, so the fixture
 * resets it around its tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/runtime/Error.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/forms/Forms.hpp"

using namespace korva;
using namespace korva::win::forms;

namespace {

// A form whose handlers count their calls, so a test can tell which events ran. The counters are
// members of the object, so they survive an unload and add up over several showings.
class TestForm : public Form {
 public:
  TestForm() : Form("Test") {
    Add(combo);
    Add(check);
    Add(ok);
    Add(cancel);
    ok.Default = true;
    ok.Click = [this] {
      ++okPressed;
      Unload();
    };
    cancel.Cancel = true;
    // Unlike OK, this handler leaves the form up, so a script can press Cancel and carry on with
    // its next action.
    cancel.Click = [this] { ++cancelPressed; };
    combo.Click = [this] { ++comboClicks; };
    OnLoad = [this] { ++loads; };
  }
  ComboBox combo{"Combo1", "items"};
  CheckBox check{"Check1", "windowed"};
  CommandButton ok{"Command1", "OK"};
  CommandButton cancel{"Command2", "Cancel"};
  int okPressed = 0, cancelPressed = 0, comboClicks = 0, loads = 0;
};

// Returns the number of the rt::Error that f throws, or 0 when f finishes normally. Other
// exceptions pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

class Forms : public ::testing::Test {
 protected:
  void SetUp() override { SetPresenter(nullptr); }
  void TearDown() override { SetPresenter(nullptr); }
};

TEST(ComboBox, ListIndexFiresClickAndChecksRange) {
  ComboBox c("c");
  int clicks = 0, changes = 0;
  c.Click = [&] { ++clicks; };
  c.Change = [&] { ++changes; };
  c.AddItem("a");
  c.AddItem("b");
  c.ListIndex(1);
  EXPECT_EQ(c.Text(), "b");
  EXPECT_EQ(clicks, 1);
  // -1 deselects and still counts as a click. With two items the accepted indexes are -1, 0 and 1.
  c.ListIndex(-1);
  EXPECT_EQ(clicks, 2);
  c.ListIndex(0);
  // A refused index changes nothing and fires nothing.
  for (int32_t bad : {2, -2}) EXPECT_EQ(ErrorOf([&] { c.ListIndex(bad); }), 380) << bad;
  EXPECT_EQ(c.ListIndex(), 0);
  EXPECT_EQ(c.Text(), "a");
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(changes, 0);  // selecting is a click, not a change of the text
  // List reads an item, so here -1 is out of range too.
  for (int32_t bad : {-1, 2}) EXPECT_EQ(ErrorOf([&] { c.List(bad); }), 380) << bad;
}

TEST(ComboBox, TextSetFiresChangeWhileTheStoredTextDoesNot) {
  ComboBox c("c");
  int changes = 0;
  c.Change = [&] { ++changes; };
  c.InitialText("stored");
  EXPECT_EQ(c.Text(), "stored");
  EXPECT_EQ(changes, 0);
  c.Text("typed");
  EXPECT_EQ(c.Text(), "typed");
  EXPECT_EQ(changes, 1);
  c.AddItem("x");
  c.ListIndex(0);
  // Clearing takes the selected text "x" away together with the items.
  c.Clear();
  EXPECT_EQ(c.ListCount(), 0);
  EXPECT_EQ(c.ListIndex(), -1);
  EXPECT_EQ(c.Text(), "");
}

TEST(CheckBox, ValueChangeFiresClickAndOnlyThreeValuesExist) {
  CheckBox b("b");
  int clicks = 0;
  b.Click = [&] { ++clicks; };
  // Storing the value already held is no change and fires nothing, so the clicks counted below
  // come from UserClick alone.
  b.Value(0);
  b.InitialValue(0);
  EXPECT_EQ(clicks, 0);
  b.UserClick();
  EXPECT_EQ(b.Value(), 1);
  b.UserClick();
  EXPECT_EQ(b.Value(), 0);
  EXPECT_EQ(clicks, 2);
  for (int16_t bad : {-1, 3}) EXPECT_EQ(ErrorOf([&] { b.Value(bad); }), 380) << bad;
  EXPECT_EQ(b.Value(), 0);
  EXPECT_EQ(clicks, 2);
}

TEST_F(Forms, DisabledControlsIgnoreTheUser) {
  auto f = rt::New<TestForm>();
  // With an item present, index 0 would be valid, so an index still at -1 shows that the disabled
  // state stopped the selection.
  f->combo.AddItem("x");
  f->combo.Enabled(false);
  f->check.Enabled(false);
  f->cancel.Enabled(false);
  // Actions on disabled controls pass without an error. The close box at the end keeps the default
  // button from being pressed.
  Headless()->script = {SelectItem("Combo1", 0), ClickCheck("Check1"), PressButton("Command2"), PressCloseBox()};
  f->Show(true);
  EXPECT_EQ(f->combo.ListIndex(), -1);
  EXPECT_EQ(f->comboClicks, 0);
  EXPECT_EQ(f->check.Value(), 0);
  EXPECT_EQ(f->cancelPressed, 0);
}

TEST_F(Forms, UnscriptedShowingPressesTheDefaultButton) {
  auto f = rt::New<TestForm>();
  f->Show(true);
  EXPECT_EQ(f->okPressed, 1);
  EXPECT_FALSE(f->Loaded());
  EXPECT_FALSE(f->InModalShow());
  EXPECT_EQ(Headless()->showings, 1);
}

TEST_F(Forms, ScriptRunsInOrderAndCloseBoxEndsTheShowing) {
  auto f = rt::New<TestForm>();
  f->combo.AddItem("x");
  f->combo.AddItem("y");
  Headless()->script = {SelectItem("Combo1", 1), ClickCheck("Check1"), PressButton("Command2"), PressCloseBox(),
                        PressButton("Command1")};
  f->Show(true);
  EXPECT_EQ(f->combo.ListIndex(), 1);
  EXPECT_EQ(f->check.Value(), 1);
  EXPECT_EQ(f->cancelPressed, 1);
  EXPECT_EQ(f->okPressed, 0);  // the close box ended the showing first
  EXPECT_FALSE(f->Visible());
  // The unused action stays for the next showing.
  ASSERT_EQ(Headless()->script.size(), 1u);
  // The form was unloaded by the close box. Showing it again plays the leftover OK press, which
  // unloads it once more.
  f->Show(true);
  EXPECT_EQ(f->okPressed, 1);
  EXPECT_TRUE(Headless()->script.empty());
}

TEST_F(Forms, ShowingEndsWhenNothingClosesTheForm) {
  // An OK that keeps the form up is followed by the close box; a close box that QueryClose
  // refuses still cannot keep the modal display running.
  for (bool refuseClose : {false, true}) {
    auto f = rt::New<TestForm>();
    f->ok.Click = [] {};
    if (refuseClose) f->QueryClose = [] { return true; };
    // With this off and no script, the default button is tried before the close box, so both ways
    // of staying open are met.
    Headless()->closeWhenDone = false;
    f->Show(true);
    EXPECT_FALSE(f->Visible()) << refuseClose;
    EXPECT_FALSE(f->Loaded()) << refuseClose;
    EXPECT_FALSE(f->InModalShow()) << refuseClose;
  }
}

TEST_F(Forms, CloseWhenDoneSkipsTheDefaultButton) {
  auto f = rt::New<TestForm>();
  Headless()->closeWhenDone = true;
  f->Show(true);
  EXPECT_EQ(f->okPressed, 0);
  EXPECT_FALSE(f->Loaded());
}

TEST_F(Forms, HidingEndsTheShowingWithTheFormLoaded) {
  auto f = rt::New<TestForm>();
  // Hiding ends the showing before the second action is reached, which therefore stays in the
  // script.
  Headless()->script = {[](Form& form) { form.Hide(); }, PressButton("Command1")};
  f->Show(true);
  EXPECT_TRUE(f->Loaded());
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->okPressed, 0);
  EXPECT_EQ(Headless()->script.size(), 1u);
}

TEST_F(Forms, ActionsAreTakenOffBeforeTheyRun) {
  auto f = rt::New<TestForm>();
  f->combo.AddItem("x");
  // An action that replaces the script: the new script goes on in this showing.
  Headless()->script = {[](Form&) { Headless()->script = {PressButton("Command2"), PressCloseBox()}; },
                        PressButton("Command1"), PressButton("Command1"), PressButton("Command1")};
  // The running action is already off the list when it swaps the script, so Command2 and the close
  // box both play and none of the old Command1 presses do. Taking it off afterwards would drop the
  // new Command2 instead.
  f->Show(true);
  EXPECT_EQ(f->cancelPressed, 1);
  EXPECT_EQ(f->okPressed, 0);
  EXPECT_TRUE(Headless()->script.empty());
  // A failing action ends the showing with its error, and is not played again.
  Headless()->script = {SelectItem("Combo1", 5), PressButton("Command2")};
  EXPECT_EQ(ErrorOf([&] { f->Show(true); }), 380);
  EXPECT_FALSE(f->InModalShow());
  EXPECT_FALSE(f->Loaded());
  ASSERT_EQ(Headless()->script.size(), 1u);
  // Plays the Command2 left over from the failed showing, then finds the script empty and presses
  // the default button.
  f->Show(true);
  EXPECT_EQ(f->cancelPressed, 2);
  EXPECT_EQ(f->okPressed, 1);  // the unscripted end pressed OK
}

TEST_F(Forms, ScriptNamingNoSuchControlFails) {
  const HeadlessPresenter::Action actions[] = {
      SelectItem("Combo9", 0), SelectItem("Check1", 0),  // no such control; not a combo box
      ClickCheck("Combo1"),    PressButton("Check1"),
  };
  for (const auto& action : actions) {
    // A new form for each action starts the counters at zero, so the sum below also shows that no
    // default button was pressed after the error.
    auto f = rt::New<TestForm>();
    Headless()->script = {action};
    EXPECT_EQ(ErrorOf([&] { f->Show(true); }), 424);
    EXPECT_EQ(f->okPressed + f->cancelPressed, 0);
  }
}

TEST_F(Forms, PresenterIsTheThreadsOwn) {
  // Checks the state a presenter is handed: the form is already visible and marked as in a modal
  // showing. Unloading it here ends the showing.
  struct Recording : Presenter {
    int shown = 0;
    void ShowModal(Form& form) override {
      ++shown;
      EXPECT_TRUE(form.Visible());
      EXPECT_TRUE(form.InModalShow());
      form.Unload();
    }
  };
  auto recording = std::make_shared<Recording>();
  SetPresenter(recording);
  // Headless() gives null while a presenter of another kind is installed.
  EXPECT_EQ(Headless(), nullptr);
  auto f = rt::New<TestForm>();
  f->Show(true);
  EXPECT_EQ(recording->shown, 1);
  EXPECT_EQ(f->okPressed, 0);
  EXPECT_FALSE(f->Loaded());

  // Another thread starts with a headless presenter of its own.
  bool otherHeadless = false;
  // Joining at once keeps the captured local alive for the thread and makes its write visible
  // before it is read.
  std::thread([&] { otherHeadless = Headless() != nullptr; }).join();
  EXPECT_TRUE(otherHeadless);
  EXPECT_EQ(&CurrentPresenter(), recording.get());

  SetPresenter(nullptr);
  ASSERT_NE(Headless(), nullptr);
  f->Show(true);
  EXPECT_EQ(recording->shown, 1);
  EXPECT_EQ(f->okPressed, 1);
}

TEST(Form, HasAWindowWhileLoaded) {
  auto f = rt::New<TestForm>();
  EXPECT_FALSE(f->Loaded());
  win::HWND h = f->hWnd();  // reading the handle loads the form
  EXPECT_TRUE(f->Loaded());
  EXPECT_EQ(f->loads, 1);
  ASSERT_TRUE(win::TheDesktop().IsWindow(h));
  EXPECT_EQ(win::TheDesktop().FindWindow(h)->title, "Test");
  EXPECT_EQ(f->hWnd(), h);
  EXPECT_EQ(f->loads, 1);
  f->Unload();
  EXPECT_FALSE(win::TheDesktop().IsWindow(h));
  // Loading again gives a fresh window; dropping a loaded form takes its window along.
  win::HWND again = f->hWnd();
  EXPECT_EQ(f->loads, 2);
  // This drops the reference to a form that is still loaded, so its destruction has to remove the
  // window.
  f = nullptr;
  EXPECT_FALSE(win::TheDesktop().IsWindow(again));
}

}  // namespace
