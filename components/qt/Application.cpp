// The application object on Qt, and the services that the whole program shares: event
// processing, the clipboard and the error box.

#include "components/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "components/WidgetSetHooks.h"
#include "components/qt/DisplayPlatform.h"
#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"

// The window icon's images, compiled into this library (sumvera.qrc). Outside every namespace,
// as Qt's macro requires.
static void InitResources() {
  Q_INIT_RESOURCE(sumvera);
}

namespace {

// An exception that escapes an event handler is shown in the error box and the program goes on
// with its next event.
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
    } catch (...) {
      widgetset::ShowCurrentException();
    }
    return false;
  }
};

// main's arguments as Qt is to read them: the platform that the display's environment calls for
// goes in front as Qt's own option, so that one the user gives after it still wins.
class QtArguments {
 public:
  QtArguments(int argc, char** argv, const std::optional<std::string>& platform) {
    if (argc > 0) texts_.emplace_back(argv[0]);
    if (platform) {
      texts_.emplace_back("-platform");
      texts_.push_back(*platform);
    }
    for (int i = 1; i < argc; ++i) texts_.emplace_back(argv[i]);
    for (std::string& text : texts_) pointers_.push_back(text.data());
    count_ = static_cast<int>(texts_.size());
    pointers_.push_back(nullptr);
  }
  QtArguments(const QtArguments&) = delete;
  QtArguments& operator=(const QtArguments&) = delete;

  int& Count() { return count_; }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

// A Wayland client cannot make its own window active, and a compositor may leave a new window
// inactive until the user clicks into it. There the window's coming up on the screen stands for
// its first activation, as it comes on X, and is raised once from the top of the event loop,
// unless the window has become active by then.
class FirstShowAsActivation : public QObject {
 public:
  FirstShowAsActivation(TForm& form, QWindow& window) : form_(form) {
    if (window.isExposed()) {
      RaiseSoon();
    } else {
      window.installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      window->removeEventFilter(this);
      RaiseSoon();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void RaiseSoon() {
    QTimer::singleShot(0, this, [this] {
      if (!NativeWidget(form_).isActiveWindow() && form_.OnActivate) form_.OnActivate();
    });
  }

  TForm& form_;
};

// On Wayland, the watch for the form's first show (see FirstShowAsActivation); nothing elsewhere.
std::unique_ptr<QObject> RaiseFirstShowAsActivationOnWayland(TForm& form) {
  if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return nullptr;
  QWindow* window = NativeWidget(form).windowHandle();
  if (window == nullptr) return nullptr;
  return std::make_unique<FirstShowAsActivation>(form, *window);
}

}  // namespace

struct TApplication::Impl {
  Impl(int argc, char** argv)
      : arguments(argc, argv, qtdisplay::ChosenPlatform(qtdisplay::CurrentDisplayEnvironment())),
        application(arguments.Count(), arguments.Values()) {}
  // Qt takes its own options out of these, and keeps them for as long as it runs; what is left
  // is the program's.
  QtArguments arguments;
  SumveraApplication application;
  // Wayland's stand-in for the main window's first activation, while the window runs.
  std::unique_ptr<QObject> first_show;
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
  char** values = impl_->arguments.Values();
  return std::vector<std::string>(values, values + impl_->arguments.Count());
}

void TApplication::Run(TForm& MainForm) {
  MainForm.Show();
  impl_->first_show = RaiseFirstShowAsActivationOnWayland(MainForm);
  // Ask for the focus once the loop runs: the first activation starts the analysis of the file
  // named on the command line, and without a window manager nothing else would activate us.
  QWidget& window = MainForm.Handle();
  QTimer::singleShot(0, &window, [&window] { window.activateWindow(); });
  impl_->application.exec();
  impl_->first_show.reset();
}

void ProcessMessages() {
  QCoreApplication::processEvents();
}

void SetClipboardText(const std::string& Text) {
  QGuiApplication::clipboard()->setText(ProgramText(Text));
}

void widgetset::ShowErrorBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ProgramText(caption), ProgramText(text), QMessageBox::Ok);
  box.exec();
}
