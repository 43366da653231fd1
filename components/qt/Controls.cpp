// The controls on Qt Widgets: QLabel, QLineEdit, QPlainTextEdit (the report), QPushButton and
// QProgressBar, children of the form's window.

#include "components/Controls.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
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
#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"

namespace {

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

void widgetset::ShowMemoCursor(TMemo& memo, TCursor cursor) {
  // The text is shown by the viewport, and the cursor over it is the viewport's.
  Memo(memo).viewport()->setCursor(cursor == TCursor::crHourGlass ? Qt::WaitCursor
                                                                  : Qt::IBeamCursor);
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
