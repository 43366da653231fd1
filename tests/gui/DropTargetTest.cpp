// TFileDrop: a control that takes files dropped from a file manager and hands their paths on.

#include "components/DropTarget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <memory>

#include "Drops.h"

namespace {

struct Recorder {
  int calls = 0;
  std::vector<std::string> files;
  QWidget* target = nullptr;
  TFileDrop* sender = nullptr;
  void Attach(TFileDrop& drop) {
    drop.OnDropFiles = [this](TFileDrop* s, QWidget* t, const std::vector<std::string>& f) {
      ++calls;
      sender = s;
      target = t;
      files = f;
    };
  }
};

TEST(DropTargetTest, DeliversEveryLocalPathInOrderAndForgetsTheEarlierDrop) {
  QPlainTextEdit memo;
  TFileDrop drop;
  drop.SetControl(&memo);
  Recorder recorder;
  recorder.Attach(drop);

  ASSERT_TRUE(DropFiles(&memo, {"/tmp/b.iso", "/tmp/a b.txt", "/tmp/c"}));
  EXPECT_EQ(recorder.files, (std::vector<std::string>{"/tmp/b.iso", "/tmp/a b.txt", "/tmp/c"}));
  EXPECT_EQ(recorder.sender, &drop);
  EXPECT_EQ(recorder.target, &memo);

  ASSERT_TRUE(DropFiles(&memo, {"/tmp/only"}));
  EXPECT_EQ(recorder.calls, 2);
  EXPECT_EQ(drop.DropFiles(), std::vector<std::string>{"/tmp/only"});
}

TEST(DropTargetTest, PathsArriveAsTheirOwnBytesUncutAndRemoteUrlsAreSkipped) {
  QLineEdit edit;
  TFileDrop drop;
  drop.SetControl(&edit);
  Recorder recorder;
  recorder.Attach(drop);

  const std::string shiftJis = "/tmp/\x95\x5C\x8E\xA6.txt";  // not UTF-8
  const std::string longName = "/tmp/" + std::string(900, 'n');
  ASSERT_TRUE(DropUrls(&edit, {QUrl(QStringLiteral("https://example.org/x.iso")), FileUrl(shiftJis),
                               QUrl(QStringLiteral("file://otherhost/y")), FileUrl(longName)}));
  EXPECT_EQ(recorder.files, (std::vector<std::string>{shiftJis, longName}));
}

TEST(DropTargetTest, InactiveTargetRefusesFilesAndTheControlDoesNotTakeThemAsText) {
  QLineEdit edit;
  TFileDrop drop;
  drop.SetControl(&edit);
  Recorder recorder;
  recorder.Attach(drop);

  drop.SetActive(false);
  EXPECT_FALSE(edit.acceptDrops());
  EXPECT_FALSE(DropFiles(&edit, {"/tmp/a"}));
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_TRUE(edit.text().isEmpty());

  drop.SetActive(true);
  EXPECT_TRUE(edit.acceptDrops());
  EXPECT_TRUE(DropFiles(&edit, {"/tmp/a"}));
  EXPECT_EQ(recorder.calls, 1);
}

TEST(DropTargetTest, OtherEventsReachTheControlUnchanged) {
  QLineEdit edit;
  TFileDrop drop;
  drop.SetControl(&edit);
  Recorder recorder;
  recorder.Attach(drop);

  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(&edit, &key);
  EXPECT_EQ(edit.text(), QStringLiteral("x"));

  // Plain text dragged onto the field is the field's business, not a file drop.
  QMimeData mime;
  mime.setText(QStringLiteral("hello"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&edit, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(recorder.calls, 0);
}

TEST(DropTargetTest, ControlChangesAndActiveWithoutControl) {
  TFileDrop drop;
  drop.SetActive(false);
  drop.SetActive(true);  // no control: only recorded
  EXPECT_TRUE(drop.Active());

  QLineEdit first;
  QLineEdit second;
  drop.SetActive(false);
  drop.SetControl(&first);
  EXPECT_FALSE(first.acceptDrops());  // the recorded value applies once a control is set
  drop.SetActive(true);
  drop.SetControl(&first);  // the same control again changes nothing
  EXPECT_TRUE(first.acceptDrops());

  Recorder recorder;
  recorder.Attach(drop);
  drop.SetControl(&second);
  EXPECT_FALSE(first.acceptDrops());
  EXPECT_FALSE(DropFiles(&first, {"/tmp/a"}));
  EXPECT_TRUE(DropFiles(&second, {"/tmp/a"}));
  EXPECT_EQ(recorder.target, &second);
}

TEST(DropTargetTest, DetachesWhenItsControlIsDestroyedAndKeepsActive) {
  TFileDrop drop;
  {
    auto memo = std::make_unique<QPlainTextEdit>();
    drop.SetControl(memo.get());
    drop.SetActive(false);
  }
  EXPECT_EQ(drop.Control(), nullptr);
  EXPECT_FALSE(drop.Active());
  drop.SetActive(true);  // no control left to touch
  EXPECT_TRUE(drop.Active());
}

TEST(DropTargetTest, DestroyingTheComponentLeavesTheControlAsItWas) {
  QLineEdit edit;
  {
    TFileDrop drop;
    drop.SetControl(&edit);
    Recorder recorder;
    recorder.Attach(drop);
  }
  EXPECT_FALSE(edit.acceptDrops());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  QApplication::sendEvent(&edit, &key);
  EXPECT_EQ(edit.text(), QStringLiteral("y"));
}

}  // namespace
