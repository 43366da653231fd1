#include "app/MessageDialog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace {

// A message box that takes its place once it knows its size, that is when it is shown: a box
// lays itself out only then, and centring needs the size.
class PositionedMessageBox : public QMessageBox {
 public:
  PositionedMessageBox(QWidget* parent, QPoint position)
      : QMessageBox(parent), position_(position) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the box's own place: centred on its parent
    if (position_.x() < 0 && position_.y() < 0) {
      CentreOnScreen();
    } else {
      move(position_.x() >= 0 ? position_.x() : x(), position_.y() >= 0 ? position_.y() : y());
    }
  }

 private:
  void CentreOnScreen() {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  QPoint position_;
};

}  // namespace

void ShowMessageAt(QWidget* parent, MessageKind kind, const QString& text, QPoint position) {
  PositionedMessageBox box(parent, position);
  const bool warning = kind == MessageKind::kWarning;
  box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
  box.setWindowTitle(warning ? QStringLiteral("警告") : QStringLiteral("情報"));
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

QPoint ReportBoxPosition(const QWidget& window, const QWidget& report) {
  return window.pos() + report.pos() + QPoint(108, 40);
}
