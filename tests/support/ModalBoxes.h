#pragma once
// Answers the modal message boxes that the window opens, after recording what each one showed.

#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

struct RecordedBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QPoint position;  // top-left corner of the box's frame, in screen coordinates
  QString button_text;
};

// While it lives, every modal QMessageBox that opens is recorded and closed with its default
// button as soon as the event loop runs.
class ModalBoxAnswerer : public QObject {
 public:
  ModalBoxAnswerer();
  ~ModalBoxAnswerer() override;

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }
  // Called with each box after it is recorded and before it is answered, while the code that
  // opened it waits: the place to look at the window behind the box.
  void SetObserver(std::function<void(QMessageBox&)> observer) { observer_ = std::move(observer); }

 private:
  void Poll();
  QTimer timer_;
  std::vector<RecordedBox> boxes_;
  std::function<void(QMessageBox&)> observer_;
};
