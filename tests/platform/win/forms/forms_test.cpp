#include <gtest/gtest.h>

#include "platform/runtime/Error.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/forms/Forms.hpp"

using namespace korva;
using namespace korva::win::forms;

namespace {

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
    cancel.Click = [this] { ++cancelPressed; };
    combo.Click = [this] { ++comboClicks; };
  }
  ComboBox combo{"Combo1", "items"};
  CheckBox check{"Check1", "windowed"};
  CommandButton ok{"Command1", "OK"};
  CommandButton cancel{"Command2", "Cancel"};
  int okPressed = 0, cancelPressed = 0, comboClicks = 0;
};

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(ComboBox, ListIndexFiresClickAndChecksRange) {
  ComboBox c("c");
  int clicks = 0;
  c.Click = [&] { ++clicks; };
  c.AddItem("a");
  c.AddItem("b");
  c.ListIndex(1);
  EXPECT_EQ(c.Text(), "b");
  EXPECT_EQ(clicks, 1);
  c.ListIndex(-1);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ErrorOf([&] { c.ListIndex(2); }), 380);
  EXPECT_EQ(ErrorOf([&] { c.ListIndex(-2); }), 380);
  EXPECT_EQ(c.ListIndex(), -1);
}

TEST(CheckBox, ValueChangeFiresClick) {
  CheckBox b("b");
  int clicks = 0;
  b.Click = [&] { ++clicks; };
  b.Value(0);
  EXPECT_EQ(clicks, 0);
  b.UserClick();
  EXPECT_EQ(b.Value(), 1);
  b.UserClick();
  EXPECT_EQ(b.Value(), 0);
  EXPECT_EQ(clicks, 2);
  b.Enabled(false);
  b.UserClick();
  EXPECT_EQ(clicks, 2);
}

TEST(HeadlessPresenter, DefaultPressesTheDefaultButton) {
  SetPresenter(nullptr);
  auto f = rt::New<TestForm>();
  f->Show(true);
  EXPECT_EQ(f->okPressed, 1);
  EXPECT_FALSE(f->Loaded());
}

TEST(HeadlessPresenter, ScriptRunsInOrderAndCloseBoxEndsTheShowing) {
  SetPresenter(nullptr);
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
  f->Show(true);
  EXPECT_EQ(f->okPressed, 1);
}

TEST(HeadlessPresenter, ShowingThatCannotCloseStillEnds) {
  SetPresenter(nullptr);
  auto f = rt::New<TestForm>();
  f->ok.Click = [] {};  // OK that keeps the form open
  Headless()->closeWhenDone = false;
  f->Show(true);
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->Loaded());
}

TEST(Form, HasAWindowWhileLoaded) {
  auto f = rt::New<TestForm>();
  win::HWND h = f->hWnd();
  EXPECT_TRUE(win::TheDesktop().IsWindow(h));
  f->Unload();
  EXPECT_FALSE(win::TheDesktop().IsWindow(h));
}

}  // namespace
