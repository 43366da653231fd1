// The form's message boxes: an icon with its caption, the text, one OK button, and a chosen place
// on the screen.

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include "components/Application.h"
#include "components/qt/QtImpl.h"
#include "components/qt/TextCodec.h"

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

void MessageDlgPos(TForm* Owner, const std::string& Text, TMsgDlgType Type, TPoint Position) {
  PositionedMessageBox box(Owner != nullptr ? &Owner->Handle() : nullptr,
                           QPoint(Position.X, Position.Y));
  const bool warning = Type == TMsgDlgType::mtWarning;
  box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
  box.setWindowTitle(warning ? QStringLiteral("警告") : QStringLiteral("情報"));
  box.setTextFormat(Qt::PlainText);
  box.setText(ProgramText(Text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}
