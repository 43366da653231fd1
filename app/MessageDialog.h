#pragma once
// The program's own message boxes: an icon with its caption, the text, one OK button, and a
// chosen place on the screen.

#include <QPoint>
#include <QString>

class QWidget;

enum class MessageKind {
  kInformation,  // information icon, caption "情報"
  kWarning,      // warning icon, caption "警告"
};

// Shows the box modally over `parent` with its top-left corner at `position` (screen
// coordinates) and returns when the user has closed it. A negative coordinate is not applied: the
// box keeps its own place on that axis. When both are negative the box is centred on the screen.
void ShowMessageAt(QWidget* parent, MessageKind kind, const QString& text, QPoint position);

// Where the window's boxes go: 108 right of and 40 below the report view's top-left corner, taken
// from the window's position on the screen and the report's place in the window.
QPoint ReportBoxPosition(const QWidget& window, const QWidget& report);
