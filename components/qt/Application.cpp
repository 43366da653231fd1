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

struct TApplication::Impl {
  Impl(int& argc, char** argv) : argc(argc), argv(argv), application(argc, argv) {}
  // Qt takes its own options out of argc and argv; what is left there is the program's.
  int& argc;
  char** argv;
  SumveraApplication application;
};

TApplication::TApplication(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

void TApplication::PrepareDesktop() {}

std::chrono::milliseconds TApplication::HeadStartDelay() {
  // On X the window shows, and the analysis takes the file over, well within this: a hashing
  // beside it would only make the window later.
  return std::chrono::milliseconds(150);
}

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

void ShowException(const std::string& What) {
  // An exception's message may hold the system's words, in the user's encoding.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sumvera"), ProgramText(ToDisplay(What)),
                  QMessageBox::Ok);
  box.exec();
}
