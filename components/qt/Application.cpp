// The application object on Qt, and the services that the whole program shares: event
// processing, the clipboard and the error box.

#include "components/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "components/LocalText.h"
#include "components/qt/QtImpl.h"
#include "components/qt/TextCodec.h"

// The window icon's images, compiled into this library (sumvera.qrc). Outside every namespace,
// as Qt's macro requires.
static void InitResources() {
  Q_INIT_RESOURCE(sumvera);
}

namespace {

// An exception that escapes an event handler is shown in a box titled "Sumvera" and the program
// goes on with its next event.
class SumveraApplication : public QApplication {
 public:
  SumveraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InitResources();
    setApplicationName(QStringLiteral("Sumvera"));
    setDesktopFileName(QStringLiteral("sumvera"));
    // The bitmap serves where Qt has no SVG support installed; the SVG at every other size.
    QIcon icon(QStringLiteral(":/sumvera/sumvera-32.png"));
    icon.addFile(QStringLiteral(":/sumvera/sumvera.svg"));
    setWindowIcon(icon);
  }

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      ShowException(error.what());
    } catch (...) {
      ShowException("Unknown error");
    }
    return false;
  }
};

}  // namespace

namespace {

// On an X display, Qt hands the window's pixels to the server in shared memory, and before it
// paints again over pixels that the server may not have read yet it waits for the server to
// answer. The progress bar is painted over its own last pixels at every change of its position,
// a hundred times per file, on the hashing's thread: each of those paints waited for a round trip
// to the X server, and for the server, Qt's event-reading thread and then this thread to get a
// processor in turn. Sent over the connection instead, the pixels of a paint are queued and the
// paint returns at once; the window is small, so even a full repaint costs far less than a
// millisecond this way. Set before the connection is opened; a choice the user made is kept.
void SendWindowPixelsOverTheConnection() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

// What must be settled before Qt starts.
struct QtSettings {
  QtSettings() { SendWindowPixelsOverTheConnection(); }
};

}  // namespace

struct TApplication::Impl {
  Impl(int& argc, char** argv) : argc(argc), argv(argv), application(argc, argv) {}
  // Qt takes its own options out of argc and argv; what is left there is the program's.
  int& argc;
  char** argv;
  QtSettings settings;
  SumveraApplication application;
};

TApplication::TApplication(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}
TApplication::~TApplication() = default;

std::vector<std::string> TApplication::Arguments() const {
  return std::vector<std::string>(impl_->argv, impl_->argv + impl_->argc);
}

void TApplication::Run(TForm& MainForm) {
  MainForm.Show();
  // Ask for the focus once the loop runs: the first activation starts the analysis of the file
  // named on the command line, and without a window manager nothing else would activate us.
  QWidget& window = MainForm.Handle();
  QTimer::singleShot(0, &window, [&window] { window.activateWindow(); });
  impl_->application.exec();
}

void ProcessMessages() {
  QCoreApplication::processEvents();
}

void SetClipboardText(const std::string& Text) {
  QGuiApplication::clipboard()->setText(ProgramText(Text));
}

std::string ClipboardText() {
  return Utf8(QGuiApplication::clipboard()->text());
}

void ShowException(const std::string& What) {
  // An exception's message may hold the system's words, in the user's encoding.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sumvera"), ProgramText(ToDisplay(What)),
                  QMessageBox::Ok);
  box.exec();
}
