// The form's message boxes: an icon with its caption, the text, one OK button, and a chosen place
// on the screen.

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include "components/Application.h"
#include "components/WidgetSetHooks.h"
#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"

namespace {

widgetset::Rect RectOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// A message box that takes its place once it knows its size, that is when it is shown: a box
// lays itself out only then, and centring needs the size.
class PositionedMessageBox : public QMessageBox {
 public:
  PositionedMessageBox(QWidget* parent, TPoint position)
      : QMessageBox(parent), position_(position) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the box's own place: centred on its parent
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect frame = frameGeometry();
    // Without a screen the box is centred on itself: it stays.
    const QRect area = screen != nullptr ? screen->availableGeometry() : frame;
    const TPoint corner = widgetset::MessageBoxCorner(position_, RectOf(frame), RectOf(area));
    move(corner.X, corner.Y);
  }

 private:
  TPoint position_;
};

}  // namespace

void MessageDlgPos(TForm* Owner, const std::string& Text, TMsgDlgType Type, TPoint Position) {
  PositionedMessageBox box(Owner != nullptr ? &Owner->Handle() : nullptr, Position);
  box.setIcon(Type == TMsgDlgType::mtWarning ? QMessageBox::Warning : QMessageBox::Information);
  box.setWindowTitle(ProgramText(widgetset::MessageBoxCaption(Type)));
  box.setTextFormat(Qt::PlainText);
  box.setText(ProgramText(Text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}
