#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is shown in a box titled
// "Sumvera" and the program goes on with its next event.
class SumveraApplication : public QApplication {
 public:
  SumveraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows what went wrong in a critical box titled "Sumvera".
void ShowException(const char* what);
