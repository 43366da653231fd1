/*
 * Sets up the Qt application's name and icon, and catches exceptions around event delivery, so
 * that a failing handler ends in a message box instead of ending the program.
 */
#include "app/SumveraApplication.h"

#include <QIcon>
#include <QMessageBox>
#include <exception>

#include "components/LocalText.h"

SumveraApplication::SumveraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Must run before the ":/sumvera/" paths below are used, so that the embedded images are
  // registered.
  Q_INIT_RESOURCE(sumvera);
  setApplicationName(QStringLiteral("Sumvera"));
  setDesktopFileName(QStringLiteral("sumvera"));
  // The bitmap serves where Qt has no SVG support installed; the SVG at every other size.
  QIcon icon(QStringLiteral(":/sumvera/sumvera-32.png"));
  icon.addFile(QStringLiteral(":/sumvera/sumvera.svg"));
  setWindowIcon(icon);
}

bool SumveraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown error");
  }
  // Reached only after an exception: the event counts as not handled.
  return false;
}

void ShowException(const char* what) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sumvera"), ToDisplay(what),
                  QMessageBox::Ok);
  // Runs an event loop of its own, so further events pass through notify while the box is open.
  box.exec();
}
