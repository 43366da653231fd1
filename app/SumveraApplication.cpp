#include "app/SumveraApplication.h"

#include <QIcon>
#include <QMessageBox>
#include <exception>

#include "components/LocalText.h"

SumveraApplication::SumveraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Q_INIT_RESOURCE(sumvera);
  setApplicationName(QStringLiteral("Sumvera"));
  setWindowIcon(QIcon(QStringLiteral(":/sumvera/sumvera.svg")));
}

bool SumveraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown error");
  }
  return false;
}

void ShowException(const char* what) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sumvera"), ToDisplay(what),
                  QMessageBox::Ok);
  box.exec();
}
