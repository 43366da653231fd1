// The window driver on Qt: the tests' application object on Qt's offscreen platform (unless
// another one is asked for), timers of the event loop for actions and probes, QTest's keys and
// clicks, and synthesised drags from a file manager.

#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <memory>

#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"
#include "qt/QtDrops.h"

namespace {

// The application object lives from the first test to the last, as in the program it lives
// around the window; listing the tests needs none.
class WidgetSetEnvironment : public ::testing::Environment {
 public:
  WidgetSetEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  void SetUp() override { application_ = std::make_unique<TApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  // Held by reference, so the caller's argc must outlive this environment.
  int& argc_;
  char** argv_;
  std::unique_ptr<TApplication> application_;
};

// Any icon but Information counts as a warning, even a box with no icon at all.
TMsgDlgType TypeOf(QMessageBox::Icon icon) {
  return icon == QMessageBox::Information ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning;
}

Qt::KeyboardModifiers ModifiersOf(const TKeyPress& key) {
  return key.Ctrl ? Qt::ControlModifier : Qt::NoModifier;
}

}  // namespace

void StartWidgetSetForTests(int& argc, char** argv) {
  // Must come before the application object exists, because Qt picks its platform while
  // constructing it.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // GoogleTest owns its environments.
  ::testing::AddGlobalTestEnvironment(new WidgetSetEnvironment(argc, argv));
}

bool ShowAndWaitForWindow(TForm& form) {
  form.Show();
  return QTest::qWaitForWindowExposed(&NativeWidget(form));
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The condition is tested before any event is handled, so one that already holds returns at
  // once.
  return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

// ---- RepeatingAction: a timer of one millisecond ----

struct RepeatingAction::Impl {
  explicit Impl(std::function<bool()> action) : action_(std::move(action)) {
    timer_.setInterval(1);
    // With the timer as context, the connection ends when the timer is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (action_ && action_()) {
        // Frees whatever the action captured as soon as it has finished, not when the owner is
        // destroyed.
        action_ = nullptr;
        timer_.stop();
      }
    });
    timer_.start();
  }

 private:
  std::function<bool()> action_;
  QTimer timer_;
};

RepeatingAction::RepeatingAction(std::function<bool()> action)
    : impl_(std::make_unique<Impl>(std::move(action))) {}
RepeatingAction::~RepeatingAction() = default;

// ---- EventTurnProbe: a zero timer, which Qt runs once at every turn of event handling ----

struct EventTurnProbe::Impl {
  explicit Impl(std::function<void()> turn) : turn_(std::move(turn)) {
    timer_.setInterval(0);
    // The function is called without a test for emptiness, so callers must pass a real one.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { turn_(); });
    timer_.start();
  }

 private:
  std::function<void()> turn_;
  QTimer timer_;
};

EventTurnProbe::EventTurnProbe(std::function<void()> turn)
    : impl_(std::make_unique<Impl>(std::move(turn))) {}
EventTurnProbe::~EventTurnProbe() = default;

// ---- ModalBoxAnswerer: finds the active modal box every few milliseconds ----

struct ModalBoxAnswerer::Impl {
  Impl() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
    timer_.start();
  }

  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    RecordedBox record;
    record.text = Utf8(box->text());
    record.caption = Utf8(box->windowTitle());
    record.type = TypeOf(box->icon());
    record.error = box->icon() == QMessageBox::Critical;
    record.position = {box->pos().x(), box->pos().y()};
    const auto buttons = box->buttons();
    if (buttons.size() == 1) record.button_text = Utf8(buttons.front()->text().remove(u'&'));
    boxes.push_back(record);
    if (observer) observer(record);
    box->done(0);
  }

  std::vector<RecordedBox> boxes;
  std::function<void(const RecordedBox&)> observer;

 private:
  QTimer timer_;
};

ModalBoxAnswerer::ModalBoxAnswerer() : impl_(std::make_unique<Impl>()) {}
ModalBoxAnswerer::~ModalBoxAnswerer() = default;

const std::vector<RecordedBox>& ModalBoxAnswerer::boxes() const {
  return impl_->boxes;
}
void ModalBoxAnswerer::clear() {
  impl_->boxes.clear();
}
void ModalBoxAnswerer::SetObserver(std::function<void(const RecordedBox&)> observer) {
  impl_->observer = std::move(observer);
}

// ---- Input ----

bool DropFiles(TWinControl& control, const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(FileUrl(path));
  // All paths travel in one drag, so the control sees a single drop.
  return DropUrls(DropSurface(control), urls);
}

// The key goes to Qt unchanged, so letters must be given in upper case: U'A' is 0x41, the value of
// Qt::Key_A.
void PressKey(TWinControl& control, const TKeyPress& key) {
  QWidget& widget = NativeWidget(control);
  widget.setFocus();
  // Qt numbers the letter and digit keys by their upper-case characters.
  const Qt::Key code = key.Key == U'\t' ? Qt::Key_Tab : static_cast<Qt::Key>(key.Key);
  QTest::keyClick(&widget, code, ModifiersOf(key));
}

void TypeText(TWinControl& control, const std::string& text) {
  QWidget& widget = NativeWidget(control);
  widget.setFocus();
  // Going by code points keeps a character outside the basic plane in one key event; UTF-16 units
  // would split it in two.
  for (const char32_t code : ProgramText(text).toUcs4()) {
    const QString character = QString::fromUcs4(&code, 1);
    // The key code is upper-cased but the text is not: "a" is sent as Qt::Key_A with the text "a".
    // Shift is not reported for capitals either.
    QTest::sendKeyEvent(QTest::Click, &widget, static_cast<Qt::Key>(QChar::toUpper(code)),
                        character, Qt::NoModifier);
  }
}

void ClickWithMouse(TButton& button) {
  // Without a position, QTest clicks the widget's centre.
  QTest::mouseClick(&NativeWidget(button), Qt::LeftButton);
}

bool ShowsBusyCursor(const TMemo& memo) {
  // This cast is unchecked, like the others below: it relies on the memo's native widget being a
  // QPlainTextEdit, so a change of widget class must be matched here.
  const QWidget& viewport = *static_cast<QPlainTextEdit&>(NativeWidget(memo)).viewport();
  // cursor() falls back to the parent's shape when the viewport has none of its own; the attribute
  // test rules out such an inherited cursor.
  return viewport.testAttribute(Qt::WA_SetCursor) && viewport.cursor().shape() == Qt::WaitCursor;
}

std::string SelectedText(const TMemo& memo) {
  // Qt ends each selected line with the paragraph separator.
  QString text = static_cast<QPlainTextEdit&>(NativeWidget(memo)).textCursor().selectedText();
  text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
  return Utf8(text);
}

std::vector<std::string> ShownLines(const TMemo& memo) {
  const QTextDocument& document = *static_cast<QPlainTextEdit&>(NativeWidget(memo)).document();
  std::vector<std::string> lines;
  // An empty document still has one block, so without this test the result would be one empty line
  // instead of none.
  if (document.isEmpty()) return lines;
  // Blocks are whole lines of the text, so a line wrapped on the screen counts once, and lines
  // scrolled out of view are included.
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
    lines.push_back(Utf8(block.text()));
  return lines;
}

int ShownPosition(const TProgressBar& bar) {
  // A reset bar reports one below its minimum, so -1 for a range from 0 to 100.
  return static_cast<QProgressBar&>(NativeWidget(bar)).value();
}

std::string SelectedText(const TEdit& edit) {
  return Utf8(static_cast<QLineEdit&>(NativeWidget(edit)).selectedText());
}

void Click(TButton& button) {
  static_cast<QAbstractButton&>(NativeWidget(button)).click();
}

std::string CaptionOf(const TLabel& label) {
  return Utf8(static_cast<QLabel&>(NativeWidget(label)).text());
}

std::string CaptionOf(const TButton& button) {
  return Utf8(static_cast<QAbstractButton&>(NativeWidget(button)).text());
}

bool NamesControl(const TLabel& label, const TWinControl& control) {
  // Compares widget identity; a label without a buddy gives null and so names no control.
  return static_cast<QLabel&>(NativeWidget(label)).buddy() == &NativeWidget(control);
}

bool HasFocus(const TWinControl& control) {
  return NativeWidget(control).hasFocus();
}

int WidthOf(const TWinControl& control) {
  return NativeWidget(control).width();
}

int HeightOf(const TWinControl& control) {
  return NativeWidget(control).height();
}

bool IsShown(const TForm& form) {
  // Stays true while other windows cover the form.
  return NativeWidget(form).isVisible();
}

std::string ClipboardText() {
  // Empty when the clipboard holds no text.
  return Utf8(QGuiApplication::clipboard()->text());
}
