// TFileDrop: a control that takes files dropped from the desktop and hands their paths on.

#include "components/DropTarget.h"

#include <gtest/gtest.h>

#include <memory>

#include "TempDir.h"
#include "WindowDriver.h"

namespace {

// Keeps the arguments of the latest drop and counts all of them, so a refused drop shows as an
// unchanged count.
struct Recorder {
  int calls = 0;
  std::vector<std::string> files;
  TWinControl* target = nullptr;
  TFileDrop* sender = nullptr;
  void Attach(TFileDrop& drop) {
    // The handler holds a pointer to this recorder, which must therefore stay in place and outlive
    // the last drop delivered.
    drop.OnDropFiles = [this](TFileDrop* s, TWinControl* t, const std::vector<std::string>& f) {
      ++calls;
      sender = s;
      target = t;
      files = f;
    };
  }
};

// A window with the two kinds of control that take drops: the report and edit fields. The files
// need not exist: the component hands on whatever names the drop carries.
struct Window {
  Window() {
    memo.SetBounds(8, 8, 200, 100);
    edit.SetBounds(8, 120, 200, 24);
    second_edit.SetBounds(8, 150, 200, 24);
    // ASSERT cannot be used in a constructor, so the failure is only recorded and the test goes
    // on.
    if (!ShowAndWaitForWindow(form)) ADD_FAILURE() << "window not shown";
  }

  TempDir dir;
  // Declared before its controls so that they are destroyed first.
  TForm form;
  TMemo memo{form};
  TEdit edit{form};
  TEdit second_edit{form};
};

TEST(DropTargetTest, DeliversEveryLocalPathInOrderAndForgetsTheEarlierDrop) {
  Window w;
  TFileDrop drop;
  drop.SetControl(&w.memo);
  Recorder recorder;
  recorder.Attach(drop);

  // The names are not in alphabetical order and one has a space, so sorting or splitting the paths
  // would show.
  const std::vector<std::string> three = {w.dir.File("b.iso"), w.dir.File("a b.txt"),
                                          w.dir.File("c")};
  ASSERT_TRUE(DropFiles(w.memo, three));
  EXPECT_EQ(recorder.files, three);
  EXPECT_EQ(recorder.sender, &drop);
  EXPECT_EQ(recorder.target, &w.memo);

  ASSERT_TRUE(DropFiles(w.memo, {w.dir.File("only")}));
  EXPECT_EQ(recorder.calls, 2);
  // The component's own list is replaced by each drop, not extended.
  EXPECT_EQ(drop.DropFiles(), std::vector<std::string>{w.dir.File("only")});
}

TEST(DropTargetTest, InactiveTargetRefusesFilesAndTheControlDoesNotTakeThemAsText) {
  Window w;
  TFileDrop drop;
  drop.SetControl(&w.edit);
  Recorder recorder;
  recorder.Attach(drop);

  drop.SetActive(false);
  EXPECT_FALSE(DropFiles(w.edit, {w.dir.File("a")}));
  EXPECT_EQ(recorder.calls, 0);
  // An edit field could insert a dropped path as text by itself, so refusing the drop must also
  // keep the field empty.
  EXPECT_TRUE(w.edit.Text().empty());

  drop.SetActive(true);
  EXPECT_TRUE(DropFiles(w.edit, {w.dir.File("a")}));
  EXPECT_EQ(recorder.calls, 1);
}

TEST(DropTargetTest, OtherEventsReachTheControlUnchanged) {
  Window w;
  TFileDrop drop;
  drop.SetControl(&w.edit);
  Recorder recorder;
  recorder.Attach(drop);

  // A control with a drop target attached must still get its keys.
  TypeText(w.edit, "x");
  EXPECT_EQ(w.edit.Text(), "x");
  EXPECT_EQ(recorder.calls, 0);
}

TEST(DropTargetTest, ControlChangesAndActiveWithoutControl) {
  Window w;
  TFileDrop drop;
  drop.SetActive(false);
  drop.SetActive(true);  // no control: only recorded
  EXPECT_TRUE(drop.Active());

  drop.SetActive(false);
  drop.SetControl(&w.edit);
  EXPECT_FALSE(DropFiles(w.edit, {w.dir.File("a")}));  // the recorded value applies once set
  drop.SetActive(true);
  drop.SetControl(&w.edit);  // the same control again changes nothing
  EXPECT_EQ(drop.Control(), &w.edit);

  Recorder recorder;
  recorder.Attach(drop);
  EXPECT_TRUE(DropFiles(w.edit, {w.dir.File("a")}));
  drop.SetControl(&w.second_edit);
  EXPECT_EQ(drop.Control(), &w.second_edit);
  // Moving to another control also detaches the first one, which refuses files again.
  EXPECT_FALSE(DropFiles(w.edit, {w.dir.File("a")}));
  EXPECT_TRUE(DropFiles(w.second_edit, {w.dir.File("a")}));
  EXPECT_EQ(recorder.target, &w.second_edit);
  // Only the two accepted drops count. The refused one did not reach the handler.
  EXPECT_EQ(recorder.calls, 2);
}

TEST(DropTargetTest, DetachesWhenItsControlIsDestroyedAndKeepsActive) {
  Window w;
  TFileDrop drop;
  {
    auto gone = std::make_unique<TMemo>(w.form);
    // The component only points to the control and does not own it. The memo is destroyed at the
    // end of this block while the component lives on.
    drop.SetControl(gone.get());
    // Set to false so that the check after the block can tell a kept value from one reset to true.
    drop.SetActive(false);
  }
  // The pointer must be null by now, or the SetActive call below would reach a destroyed control.
  EXPECT_EQ(drop.Control(), nullptr);
  EXPECT_FALSE(drop.Active());
  drop.SetActive(true);  // no control left to touch
  EXPECT_TRUE(drop.Active());
}

TEST(DropTargetTest, DestroyingTheComponentLeavesTheControlAsItWas) {
  Window w;
  {
    TFileDrop drop;
    drop.SetControl(&w.edit);
    Recorder recorder;
    recorder.Attach(drop);
  }
  // With the component gone the edit field takes no files, yet typing still works, so nothing of
  // the component may stay attached to it.
  EXPECT_FALSE(DropFiles(w.edit, {w.dir.File("a")}));
  TypeText(w.edit, "y");
  EXPECT_EQ(w.edit.Text(), "y");
}

}  // namespace
