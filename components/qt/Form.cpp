// The form on Qt Widgets: a top-level QWidget of fixed size, whose activation and closing become
// the form's events.

#include <QCloseEvent>
#include <QEvent>
#include <QMetaObject>
#include <QPoint>

#include "components/Controls.h"
#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"

namespace {

// A fixed-size window with the system menu and minimise, without maximise.
constexpr Qt::WindowFlags kFormFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

}  // namespace

QWidget& NativeWidget(const TForm& form) {
  return form.Handle();
}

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
