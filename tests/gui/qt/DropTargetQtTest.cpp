// TFileDrop on Qt: what the drops of a file manager carry besides local files, and the controls'
// own acceptance of drops, which follows Active.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

#include "WindowDriver.h"
#include "components/DropTarget.h"
#include "components/qt/WidgetSet.h"
#include "qt/QtDrops.h"

namespace {

// Checks which dropped URLs reach OnDropFiles as paths and when the widgets themselves accept
// drops. A test ties a TFileDrop to a control, attaches a Recorder where it needs the handler's
// view, and then sends a drop or reads acceptDrops from the native widget and its drop surface.
// The count of calls grows with each drop, while the list holds the paths of the latest one.
struct Recorder {
  int calls = 0;
  std::vector<std::string> files;
  void Attach(TFileDrop& drop) {
    // The handler keeps the recorder's address, so the recorder must stay alive and in place while
    // drops can arrive.
    drop.OnDropFiles = [this](TFileDrop*, TWinControl*, const std::vector<std::string>& f) {
      ++calls;
      files = f;
    };
  }
};

TEST(DropTargetTest, PathsArriveAsTheirOwnBytesUncutAndRemoteUrlsAreSkipped) {
  TForm form;
  TEdit edit(form);
  TFileDrop drop;
  drop.SetControl(&edit);
  Recorder recorder;
  recorder.Attach(drop);

  const std::string shiftJis = "/tmp/\x95\x5C\x8E\xA6.txt";  // not UTF-8
  const std::string longName = "/tmp/" + std::string(900, 'n');
  ASSERT_TRUE(DropUrls(DropSurface(edit),
                       {QUrl(QStringLiteral("https://example.org/x.iso")), FileUrl(shiftJis),
                        QUrl(QStringLiteral("file://otherhost/y")), FileUrl(longName)}));
  // Of the four URLs the web address and the one with a foreign host fall away, and the two local
  // paths keep their order.
  EXPECT_EQ(recorder.files, (std::vector<std::string>{shiftJis, longName}));
}

// The drags of Wayland's file managers, as Qt's Wayland platform hands them over: the offer's
// formats, each with the bytes read from it. Each goes onto the report and onto the field.
TEST(DropTargetTest, FileListsAsWaylandFileManagersOfferThemGiveTheirPaths) {
  struct Offer {
    const char* from;
    std::vector<std::pair<QString, QByteArray>> formats;
    std::vector<std::string> paths;
  };
  const Offer offers[] = {
      {"GNOME Files, beside its own list and the portal's",
       {{QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///home/u/disc.iso"},
        {QStringLiteral("application/vnd.portal.filetransfer"), "0123"},
        {QStringLiteral("text/uri-list"), "file:///home/u/disc.iso\r\n"}},
       {"/home/u/disc.iso"}},
      {"Dolphin, a name outside ASCII and KDE's own list",
       {{QStringLiteral("application/x-kde4-urilist"), "file:///tmp/%E6%97%A5.iso\r\n"},
        {QStringLiteral("text/uri-list"), "file:///tmp/%E6%97%A5.iso\r\n"}},
       {"/tmp/\xE6\x97\xA5.iso"}},
      {"a list ended by a NUL byte",
       {{QStringLiteral("text/uri-list"), QByteArray("file:///tmp/a.iso\0", 18)}},
       {"/tmp/a.iso"}},
      {"a comment line, LF alone, two files in their order",
       {{QStringLiteral("text/uri-list"), "# dragged\nfile:///tmp/b.iso\nfile:///tmp/a.iso\n"}},
       {"/tmp/b.iso", "/tmp/a.iso"}},
      {"the host named",
       {{QStringLiteral("text/uri-list"), "file://localhost/tmp/a%20b.iso\r\n"}},
       {"/tmp/a b.iso"}},
  };
  TForm form;
  TEdit edit(form);
  TMemo memo(form);
  for (const Offer& offer : offers) {
    for (TWinControl* control :
         {static_cast<TWinControl*>(&memo), static_cast<TWinControl*>(&edit)}) {
      SCOPED_TRACE(std::string(offer.from) +
                   (control == &memo ? ", onto the report" : ", onto the field"));
      TFileDrop drop;
      drop.SetControl(control);
      Recorder recorder;
      recorder.Attach(drop);
      QMimeData mime;
      for (const auto& [format, bytes] : offer.formats) mime.setData(format, bytes);
      ASSERT_TRUE(DropMime(DropSurface(*control), mime));
      EXPECT_EQ(recorder.calls, 1);
      EXPECT_EQ(recorder.files, offer.paths);
    }
  }
}

TEST(DropTargetTest, ActiveDecidesWhetherTheControlAndItsViewportAcceptDrops) {
  TForm form;
  TEdit first(form);
  TEdit second(form);
  TMemo memo(form);
  TFileDrop drop;

  drop.SetActive(false);
  drop.SetControl(&first);
  EXPECT_FALSE(NativeWidget(first).acceptDrops());  // the recorded value applies once set
  drop.SetActive(true);
  EXPECT_TRUE(NativeWidget(first).acceptDrops());
  drop.SetControl(&second);
  EXPECT_FALSE(NativeWidget(first).acceptDrops());
  EXPECT_TRUE(NativeWidget(second).acceptDrops());

  // A scrolling control takes its drags through its viewport.
  drop.SetControl(&memo);
  EXPECT_TRUE(NativeWidget(memo).acceptDrops());
  EXPECT_TRUE(DropSurface(memo).acceptDrops());
  // Proves that the two checks above looked at two different widgets and not at the same one
  // twice.
  EXPECT_NE(&DropSurface(memo), &NativeWidget(memo));
  drop.SetActive(false);
  EXPECT_FALSE(NativeWidget(memo).acceptDrops());
  EXPECT_FALSE(DropSurface(memo).acceptDrops());
}

TEST(DropTargetTest, PlainTextDraggedOntoTheFieldIsTheFieldsBusiness) {
  TForm form;
  TEdit edit(form);
  TFileDrop drop;
  drop.SetControl(&edit);
  Recorder recorder;
  recorder.Attach(drop);

  QMimeData mime;
  mime.setText(QStringLiteral("hello"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&NativeWidget(edit), &enter);
  // The data holds text and no URL, and still the drag is accepted with the drop component
  // attached.
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(recorder.calls, 0);
}

TEST(DropTargetTest, DestroyingTheComponentTakesBackTheControlsAcceptance) {
  TForm form;
  TEdit edit(form);
  {
    // The inner scope ends the component while the field lives on, so the flag can be read
    // afterwards.
    TFileDrop drop;
    drop.SetControl(&edit);
    EXPECT_TRUE(NativeWidget(edit).acceptDrops());
  }
  EXPECT_FALSE(NativeWidget(edit).acceptDrops());
}

}  // namespace
