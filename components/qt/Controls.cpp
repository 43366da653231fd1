// The window components on Qt Widgets: a QWidget window for the form, QLabel, QLineEdit,
// QPlainTextEdit (the report), QPushButton and QProgressBar for its controls.

#include "components/Controls.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "components/WidgetSetHooks.h"
#include "components/qt/QtAccess.h"
#include "components/qt/QtImpl.h"
#include "components/qt/TextCodec.h"

namespace {

// The window's font: a Japanese monospace font at 16 pixels, whichever of these is installed.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("ＭＳ ゴシック"),
                    QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(16);
  return font;
}

// A fixed-size window with the system menu and minimise, without maximise.
constexpr Qt::WindowFlags kFormFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

// The key as the form's handlers see it: Qt numbers the letter and digit keys by their upper-case
// characters, and every other key that stands for a character by that character; the keys that
// stand for none (function keys, arrows) come as 0.
TKeyPress KeyPressOf(const QKeyEvent& event) {
  const int key = event.key();
  TKeyPress press;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    press.Key = U'\t';
  } else if (key > 0 && key < 0x110000) {
    press.Key = static_cast<char32_t>(key);
  }
  press.Ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  return press;
}

// Hands the key presses of one widget to a control's OnKeyDown, which may use them up.
class KeyFilter : public QObject {
 public:
  explicit KeyFilter(const TKeyEvent& handler) : handler_(handler) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !handler_) return QObject::eventFilter(watched, event);
    return handler_(KeyPressOf(*static_cast<QKeyEvent*>(event)));
  }

 private:
  const TKeyEvent& handler_;
};

void FilterKeys(TWinControl::Impl& impl, const TKeyEvent& handler) {
  impl.key_filter = std::make_unique<KeyFilter>(handler);
  impl.Widget().installEventFilter(impl.key_filter.get());
}

template <typename Widget>
std::unique_ptr<TWinControl::Impl> NewControl(TForm& owner) {
  return std::make_unique<TWinControl::Impl>(std::make_unique<Widget>(&owner.Handle()));
}

QLabel& Label(const TLabel& control) {
  return static_cast<QLabel&>(NativeWidget(control));
}
QLineEdit& Edit(const TEdit& control) {
  return static_cast<QLineEdit&>(NativeWidget(control));
}
QPlainTextEdit& Memo(const TMemo& control) {
  return static_cast<QPlainTextEdit&>(NativeWidget(control));
}
QPushButton& Button(const TButton& control) {
  return static_cast<QPushButton&>(NativeWidget(control));
}
QProgressBar& Bar(const TProgressBar& control) {
  return static_cast<QProgressBar&>(NativeWidget(control));
}

}  // namespace

QWidget& NativeWidget(const TWinControl& control) {
  return control.Handle().Widget();
}

QWidget& NativeWidget(const TForm& form) {
  return form.Handle();
}

QWidget& DropSurface(const TWinControl& control) {
  QWidget& widget = NativeWidget(control);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(&widget)) return *area->viewport();
  return widget;
}

// ---- TWinControl ----

TWinControl::Impl::Impl(std::unique_ptr<QWidget> owned) : widget(owned.release()) {}

TWinControl::Impl::~Impl() {
  // Still there: the control goes before its form, as the form's members do.
  std::unique_ptr<QWidget> owned(widget.data());
}

TWinControl::TWinControl(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TWinControl::~TWinControl() = default;

void TWinControl::SetBounds(int Left, int Top, int Width, int Height) {
  impl_->Widget().setGeometry(Left, Top, Width, Height);
}
int TWinControl::Left() const {
  return impl_->Widget().x();
}
int TWinControl::Top() const {
  return impl_->Widget().y();
}

bool TWinControl::Enabled() const {
  return impl_->Widget().isEnabled();
}
void TWinControl::SetEnabled(bool Value) {
  impl_->Widget().setEnabled(Value);
}

void TWinControl::SetFocus() {
  impl_->Widget().setFocus();
}

void TWinControl::Update() {
  impl_->Widget().repaint();
}

void TWinControl::SetAccessibleName(const std::string& Name) {
  impl_->Widget().setAccessibleName(ProgramText(Name));
}
void TWinControl::SetAccessibleDescription(const std::string& Description) {
  impl_->Widget().setAccessibleDescription(ProgramText(Description));
}

// ---- TLabel ----

TLabel::TLabel(TForm& Owner) : TWinControl(NewControl<QLabel>(Owner)) {}

void TLabel::SetCaption(const std::string& Value) {
  Label(*this).setText(ProgramText(Value));
}

void TLabel::SetFocusControl(TWinControl* Value) {
  // The label names the control for screen readers, and its accelerator focuses it.
  Label(*this).setBuddy(Value != nullptr ? &NativeWidget(*Value) : nullptr);
}

// ---- TEdit ----

TEdit::TEdit(TForm& Owner) : TWinControl(NewControl<QLineEdit>(Owner)) {
  QLineEdit& edit = Edit(*this);
  edit.setAttribute(Qt::WA_InputMethodEnabled, false);
  QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this] {
    if (OnChange) OnChange();
  });
  FilterKeys(Handle(), OnKeyDown);
}

std::string TEdit::Text() const {
  return Utf8(Edit(*this).text());
}
void TEdit::SetText(const std::string& Value) {
  Edit(*this).setText(ProgramText(Value));
}
void TEdit::Clear() {
  Edit(*this).clear();
}
void TEdit::SelectAll() {
  Edit(*this).selectAll();
}

// ---- TMemo: the report as a list of lines, one text block per line ----

TMemo::TMemo(TForm& Owner) : TWinControl(NewControl<QPlainTextEdit>(Owner)) {
  QPlainTextEdit& memo = Memo(*this);
  memo.setReadOnly(true);
  memo.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo.setAttribute(Qt::WA_InputMethodEnabled, false);
  memo.setFont(WindowFont());
  memo.setFocusPolicy(Qt::StrongFocus);
  // Info colours, and a selection that stays visible while the report has no focus.
  QPalette palette = memo.palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  memo.setPalette(palette);
  FilterKeys(Handle(), OnKeyDown);
}

void widgetset::ShowMemoCleared(TMemo& memo) {
  Memo(memo).clear();
}

void widgetset::ShowMemoLineAppended(TMemo& memo, const std::string& line, bool first) {
  // An empty document still has one empty block; the first line goes into it.
  if (first) {
    Memo(memo).setPlainText(ProgramText(line));
    return;
  }
  Memo(memo).appendPlainText(ProgramText(line));
}

void widgetset::ShowMemoLastLineReplaced(TMemo& memo, const std::string& /*previous*/,
                                         const std::string& line) {
  QTextCursor cursor(Memo(memo).document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(ProgramText(line));
}

void TMemo::SelectAll() {
  Memo(*this).selectAll();
}

void TMemo::SetCursor(TCursor Value) {
  // The text is shown by the viewport, and the cursor over it is the viewport's.
  Memo(*this).viewport()->setCursor(Value == TCursor::crHourGlass ? Qt::WaitCursor
                                                                  : Qt::IBeamCursor);
}

TCursor TMemo::Cursor() const {
  const QWidget& viewport = *Memo(*this).viewport();
  return viewport.testAttribute(Qt::WA_SetCursor) && viewport.cursor().shape() == Qt::WaitCursor
             ? TCursor::crHourGlass
             : TCursor::crDefault;
}

// ---- TButton ----

TButton::TButton(TForm& Owner) : TWinControl(NewControl<QPushButton>(Owner)) {
  QPushButton& button = Button(*this);
  // Enter presses the focused button only; no button is the window's default.
  button.setAutoDefault(false);
  QObject::connect(&button, &QPushButton::clicked, &button, [this] {
    if (OnClick) OnClick();
  });
}

void TButton::SetCaption(const std::string& Value) {
  Button(*this).setText(ProgramText(Value));
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TForm& Owner) : TWinControl(NewControl<QProgressBar>(Owner)) {
  QProgressBar& bar = Bar(*this);
  bar.setRange(0, 100);
  bar.setValue(0);
  bar.setTextVisible(false);
  bar.setFocusPolicy(Qt::NoFocus);
}

void widgetset::ShowProgressPosition(TProgressBar& bar, int position) {
  Bar(bar).setValue(position);
}

// ---- TForm ----

TForm::Impl::Impl(TForm& form) : QWidget(nullptr, kFormFlags), form_(form) {
  setFont(WindowFont());
  setAutoFillBackground(true);
}

TForm::Impl::~Impl() = default;

bool TForm::Impl::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) RaiseActivateFromLoop();
  return handled;
}

void TForm::Impl::RaiseActivateFromLoop() {
  // The activation comes within the delivery of the display's events; its handler may run long
  // and handle events itself (the first analysis), so it runs from the loop, where a close that
  // comes meanwhile is delivered like any other event.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (form_.OnActivate) form_.OnActivate();
      },
      Qt::QueuedConnection);
}

void TForm::Impl::closeEvent(QCloseEvent* event) {
  if (form_.OnClose) form_.OnClose();
  event->accept();
}

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {}
TForm::~TForm() = default;

std::string TForm::Caption() const {
  return Utf8(impl_->windowTitle());
}
void TForm::SetCaption(const std::string& Value) {
  impl_->setWindowTitle(ProgramText(Value));
}

void TForm::SetClientSize(int Width, int Height) {
  impl_->setFixedSize(Width, Height);
}

TPoint TForm::Position() const {
  const QPoint position = impl_->pos();
  return {position.x(), position.y()};
}
void TForm::SetPosition(TPoint Value) {
  impl_->move(Value.X, Value.Y);
}

void TForm::Show() {
  impl_->show();
}
void TForm::Close() {
  impl_->close();
}

void TForm::BringToFront() {
  if (impl_->isMinimized()) impl_->showNormal();
  impl_->raise();
  impl_->activateWindow();
}

void TForm::Update() {
  impl_->repaint();
}

void TForm::SetTabOrder(std::initializer_list<TWinControl*> Controls) {
  QWidget* previous = nullptr;
  for (TWinControl* control : Controls) {
    QWidget* next = &NativeWidget(*control);
    if (previous != nullptr) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

void TForm::SetAccessibleDescription(const std::string& Description) {
  impl_->setAccessibleDescription(ProgramText(Description));
}
