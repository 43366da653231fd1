// The main window as it opens: geometry, texts, states, focus and tab order.

#include <gtest/gtest.h>

#include "FormFixture.h"

namespace {

// One row of the table of controls. The row holds a getter instead of a pointer to the control, so
// the table can be built before a form exists.
struct ControlCase {
  const char* name;
  TWinControl& (*get)(TForm1&);
  TPoint place;
  int width, height;
  // An empty string is still checked: Edit1's row demands an empty field, while the nullptr of
  // Memo1 and ProgressBar1 leaves the text out.
  const char* text;  // nullptr: no caption to check
  bool enabled;
};

// Each member pointer gives its own plain function, whose address fits ControlCase::get. The
// return converts the concrete control type to TWinControl&.
template <auto Member>
TWinControl& Get(TForm1& form) {
  return form.*Member;
}

// Positions and sizes fit together: Edit1 (200 + 281), Memo1 (8 + 473) and Button3 (392 + 89)
// share the right edge 481. The rows follow the layout, not the tab order.
const ControlCase kControls[] = {
    {"Label1", Get<&TForm1::Label1>, {10, 12}, 184, 16, "比較用ハッシュ値(MD5)：", true},
    {"Edit1", Get<&TForm1::Edit1>, {200, 8}, 281, 24, "", true},
    {"Button4", Get<&TForm1::Button4>, {248, 40}, 89, 25, "&MD5↑", false},
    {"Button7", Get<&TForm1::Button7>, {344, 40}, 89, 25, "Com&pare", false},
    {"Memo1", Get<&TForm1::Memo1>, {8, 72}, 473, 169, nullptr, true},
    {"Button1", Get<&TForm1::Button1>, {8, 250}, 89, 25, "C&lear", true},
    {"Button2", Get<&TForm1::Button2>, {104, 250}, 89, 25, "&Copy", false},
    {"Button6", Get<&TForm1::Button6>, {200, 250}, 89, 25, "MD5 &Save", false},
    {"Button5", Get<&TForm1::Button5>, {296, 250}, 89, 25, "C&ancel", false},
    {"Button3", Get<&TForm1::Button3>, {392, 250}, 89, 25, "Cl&ose", true},
    {"ProgressBar1", Get<&TForm1::ProgressBar1>, {0, 281}, 489, 16, nullptr, true},
};

// Tries the types in turn, since the base type is all the table gives. A control of another type
// yields an empty string, so its row needs nullptr as text.
std::string TextOf(TWinControl& control) {
  if (auto* label = dynamic_cast<TLabel*>(&control)) return CaptionOf(*label);
  if (auto* edit = dynamic_cast<TEdit*>(&control)) return edit->Text();
  if (auto* button = dynamic_cast<TButton*>(&control)) return CaptionOf(*button);
  return {};
}

// The control that has the focus, by name, or "none".
std::string FocusedControl(TForm1& form) {
  // Limited to the controls in the table: focus elsewhere, or no focus at all, gives "none".
  for (const ControlCase& control : kControls) {
    if (HasFocus(control.get(form))) return control.name;
  }
  return "none";
}

using MainWindowTest = FormFixture;

TEST_F(MainWindowTest, ControlsHaveTheirGeometryTextAndEnabledState) {
  for (const ControlCase& control : kControls) {
    SCOPED_TRACE(control.name);
    TWinControl& widget = control.get(form);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TPoint{widget.Left(), widget.Top()}), control.place);
    EXPECT_EQ(WidthOf(widget), control.width);
    EXPECT_EQ(HeightOf(widget), control.height);
    if (control.text != nullptr) {
      EXPECT_EQ(TextOf(widget), control.text);
    }
    EXPECT_EQ(widget.Enabled(), control.enabled);
  }
}

TEST_F(MainWindowTest, ReportShowsTheDropPrompt) {
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。");
  EXPECT_EQ(ShownLines(form.Memo1), std::vector<std::string>{"対象ファイルをドロップして下さい。"});
}

TEST_F(MainWindowTest, WindowOpensAtTheTopLeftOfTheScreen) {
  EXPECT_EQ(form.Position(), (TPoint{0, 0}));
}

TEST_F(MainWindowTest, CaptionIsTheTitleFollowedByTheAssembledSuffix) {
  EXPECT_EQ(form.Caption(), "Sumvera Ver 1.0");
  // Read as a C string, up to the first NUL. The leading blank is what separates the version from
  // the title.
  EXPECT_EQ(std::string(CaptionSuffix.data()), " Ver 1.0");
}

// Presses Tab once for each control of `expected` and checks that the focus moved there.
void ExpectTabOrder(TForm1& form,
                    const std::vector<std::pair<const char*, TWinControl*>>& expected) {
  // The caller must have put the focus on Edit1 first, because the first Tab is sent there.
  TWinControl* focused = &form.Edit1;
  for (const auto& [name, next] : expected) {
    // The key goes to the control that should have the focus, so after a failed step the walk goes
    // on from the expected control.
    PressKey(*focused, {U'\t', false});
    EXPECT_TRUE(HasFocus(*next)) << name << " expected, the focus is on " << FocusedControl(form);
    focused = next;
  }
}

TEST_F(MainWindowTest, TabMovesThroughTheEnabledControlsInDesignedOrder) {
  form.BringToFront();
  form.Edit1.SetFocus();
  // The focus may arrive after SetFocus returns. Without the wait the first Tab could come too
  // early.
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(form.Edit1); }));
  // Enable every button to see the whole order; disabled ones are skipped otherwise.
  for (TButton* b : {&form.Button1, &form.Button2, &form.Button3, &form.Button4, &form.Button5,
                     &form.Button6, &form.Button7})
    b->SetEnabled(true);
  // Button4 and Button7 stand above the memo but come last. Ending with Edit1 shows that the order
  // wraps around.
  ExpectTabOrder(form, {{"Memo1", &form.Memo1},
                        {"Button1", &form.Button1},
                        {"Button2", &form.Button2},
                        {"Button6", &form.Button6},
                        {"Button5", &form.Button5},
                        {"Button3", &form.Button3},
                        {"Button4", &form.Button4},
                        {"Button7", &form.Button7},
                        {"Edit1", &form.Edit1}});
}

TEST_F(MainWindowTest, TabSkipsDisabledButtonsAndNeverStopsOnTheProgressBar) {
  form.BringToFront();
  form.Edit1.SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(form.Edit1); }));
  // Of the buttons, Button1 and Button3 alone are enabled at the start, so four presses make the
  // full round.
  ExpectTabOrder(form, {{"Memo1", &form.Memo1},
                        {"Button1", &form.Button1},
                        {"Button3", &form.Button3},
                        {"Edit1", &form.Edit1}});
}

TEST_F(MainWindowTest, StartsWithFocusOnTheEntryFieldAndTheBarAtZero) {
  form.BringToFront();
  // Once the window is active, one of its controls has the focus: the entry field.
  ASSERT_TRUE(WaitUntil([&] { return FocusedControl(form) != "none"; }));
  EXPECT_EQ(FocusedControl(form), "Edit1");
  EXPECT_EQ(form.ProgressBar1.Position(), 0);
  EXPECT_TRUE(form.FileDrop1.Active());
  EXPECT_TRUE(form.FileDrop2.Active());
  EXPECT_EQ(form.FileDrop1.Control(), &form.Memo1);
  EXPECT_EQ(form.FileDrop2.Control(), &form.Edit1);
  EXPECT_TRUE(NamesControl(form.Label1, form.Edit1));
}

TEST_F(MainWindowTest, ConstructionEmptiesTheCurrentDigestAndKeepsTheFirstFormAsForm1) {
  EXPECT_EQ(Form1, &form);
  // A digest that is not empty, so that the clearing by the next constructor can be seen.
  CurrentDigest = "0123456789abcdef0123456789abcdef";
  // Built while the fixture's form still exists: the constructor resets the shared digest but must
  // leave the global Form1 pointing to the first form.
  TForm1 second;
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_EQ(Form1, &form);
}

}  // namespace
