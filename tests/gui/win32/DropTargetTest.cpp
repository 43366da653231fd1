// Drops from the shell on the Win32 widget set: each control is its own drop target, registered
// with the shell only while its component is active; names arrive whole and in the shell's order;
// a control that goes first takes its component's hold with it.

#include <optional>
#include <string>
#include <vector>

#include "TestForm.h"
#include "components/DropTarget.h"

namespace {

struct Received {
  TFileDrop* sender = nullptr;
  TWinControl* target = nullptr;
  std::vector<std::string> files;
  int count = 0;
};

class DropTargetWin32Test : public ShownFormTest {
 protected:
  DropTargetWin32Test() {
    report.SetControl(&form.Memo1);
    field.SetControl(&form.Edit1);
    report.OnDropFiles = Recorder(on_report);
    field.OnDropFiles = Recorder(on_field);
  }

  static TFileDropEvent Recorder(Received& received) {
    return
        [&received](TFileDrop* sender, TWinControl* target, const std::vector<std::string>& files) {
          received.sender = sender;
          received.target = target;
          received.files = files;
          ++received.count;
        };
  }

  static bool Registered(const TWinControl& control) {
    return (GetWindowLongPtrW(WindowOf(control), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  }

  TFileDrop report;
  TFileDrop field;
  Received on_report;
  Received on_field;
};

TEST_F(DropTargetWin32Test, EachControlIsItsOwnTarget) {
  const std::vector<std::string> files = {"C:\\データ\\一.bin", "C:\\データ\\二 three.iso",
                                          "D:\\\xF0\xA0\xAE\xB7.txt"};
  ASSERT_TRUE(DropFiles(form.Memo1, files));
  EXPECT_EQ(on_report.count, 1);
  EXPECT_EQ(on_report.sender, &report);
  EXPECT_EQ(on_report.target, &form.Memo1);
  EXPECT_EQ(on_report.files, files);
  EXPECT_EQ(report.DropFiles(), files);
  EXPECT_EQ(on_field.count, 0);

  ASSERT_TRUE(DropFiles(form.Edit1, {"C:\\a.md5"}));
  EXPECT_EQ(on_field.count, 1);
  EXPECT_EQ(on_field.target, &form.Edit1);
  EXPECT_EQ(on_field.files, (std::vector<std::string>{"C:\\a.md5"}));
  EXPECT_EQ(on_report.count, 1);
  // The field's own handling of its window goes on: the drop target takes the drop message only.
  EXPECT_EQ(form.Edit1.Text(), "");
  TypeText(form.Edit1, "d41d");
  EXPECT_EQ(form.Edit1.Text(), "d41d");
}

TEST_F(DropTargetWin32Test, NamesArriveWholeHoweverLong) {
  std::string name = "C:\\";
  for (int i = 0; i < 70; ++i) name += "フォルダ名\\";
  name += "ファイル.bin";
  ASSERT_GT(name.size(), 600u);
  ASSERT_TRUE(DropFiles(form.Memo1, {name, "C:\\second"}));
  EXPECT_EQ(on_report.files, (std::vector<std::string>{name, "C:\\second"}));
}

TEST_F(DropTargetWin32Test, AnInactiveTargetIsNotRegisteredAndRefusesDrops) {
  EXPECT_TRUE(Registered(form.Memo1));
  report.SetActive(false);
  EXPECT_FALSE(report.Active());
  EXPECT_FALSE(Registered(form.Memo1));
  EXPECT_FALSE(DropFiles(form.Memo1, {"C:\\a.bin"}));
  EXPECT_EQ(on_report.count, 0);
  EXPECT_TRUE(Registered(form.Edit1));  // the other target stays as it was
  report.SetActive(true);
  EXPECT_TRUE(DropFiles(form.Memo1, {"C:\\a.bin"}));
  EXPECT_EQ(on_report.count, 1);
}

TEST_F(DropTargetWin32Test, TheControlCanChange) {
  report.SetControl(&form.Memo1);  // the same control again: nothing changes
  EXPECT_TRUE(Registered(form.Memo1));
  TFileDrop spare;
  Received on_spare;
  spare.OnDropFiles = Recorder(on_spare);
  spare.SetControl(&form.Button1);
  EXPECT_TRUE(Registered(form.Button1));
  spare.SetControl(&form.Button2);
  EXPECT_FALSE(Registered(form.Button1));
  EXPECT_FALSE(DropFiles(form.Button1, {"C:\\x"}));
  EXPECT_TRUE(DropFiles(form.Button2, {"C:\\x"}));
  EXPECT_EQ(on_spare.target, &form.Button2);
  spare.SetControl(nullptr);
  EXPECT_EQ(spare.Control(), nullptr);
  EXPECT_FALSE(Registered(form.Button2));
  // Without a control, Active is only kept; a control set later is registered by it.
  spare.SetActive(false);
  spare.SetControl(&form.Button2);
  EXPECT_FALSE(Registered(form.Button2));
  spare.SetActive(true);
  EXPECT_TRUE(Registered(form.Button2));
}

TEST_F(DropTargetWin32Test, AControlThatGoesFirstLetsGoOfItsComponent) {
  std::optional<TEdit> extra(std::in_place, form);
  extra->SetBounds(200, 40, 40, 24);
  TFileDrop drop;
  drop.SetControl(&*extra);
  drop.SetActive(false);
  extra.reset();
  EXPECT_EQ(drop.Control(), nullptr);
  EXPECT_FALSE(drop.Active());
  drop.SetActive(true);  // no control: recorded only
  EXPECT_TRUE(drop.Active());
}

// The registrations wait for the window to show (it shows sooner without them): what the targets
// were told before then holds once it has shown, in the order that they were told it.
TEST(DropTargetBeforeShowingTest, WhatTheTargetsWereToldBeforeTheWindowShowedHolds) {
  TestForm form;
  TFileDrop switched_off;  // on, then off again, before the window shows
  switched_off.SetControl(&form.Memo1);
  switched_off.SetActive(true);
  switched_off.SetActive(false);
  TFileDrop moved;  // on one control, then moved to another, before the window shows
  moved.SetControl(&form.Button1);
  moved.SetActive(true);
  moved.SetControl(&form.Edit1);
  Received on_moved;
  moved.OnDropFiles = [&on_moved](TFileDrop*, TWinControl* target,
                                  const std::vector<std::string>& files) {
    on_moved.target = target;
    on_moved.files = files;
    ++on_moved.count;
  };
  ASSERT_TRUE(ShowAndWaitForWindow(form));
  const auto registered = [](const TWinControl& control) {
    return (GetWindowLongPtrW(WindowOf(control), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  };
  EXPECT_FALSE(registered(form.Memo1));
  EXPECT_FALSE(registered(form.Button1));
  EXPECT_TRUE(registered(form.Edit1));
  EXPECT_FALSE(DropFiles(form.Memo1, {"C:\\a.bin"}));
  EXPECT_TRUE(DropFiles(form.Edit1, {"C:\\a.md5"}));
  EXPECT_EQ(on_moved.count, 1);
  EXPECT_EQ(on_moved.target, &form.Edit1);
  EXPECT_EQ(on_moved.files, (std::vector<std::string>{"C:\\a.md5"}));
  // Once shown, a change holds at once.
  moved.SetActive(false);
  EXPECT_FALSE(registered(form.Edit1));
}

TEST_F(DropTargetWin32Test, AWindowClosedBeforeTheObjectsGoIsNoTrouble) {
  form.Close();
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(form); }));
  EXPECT_FALSE(DropFiles(form.Memo1, {"C:\\a.bin"}));
  report.SetActive(false);
  report.SetActive(true);
  EXPECT_EQ(report.Control(), &form.Memo1);
}

}  // namespace
