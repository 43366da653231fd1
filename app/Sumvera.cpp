// Sumvera: computes the MD5 digest of one file and checks it against an expected digest.

#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <exception>

#include "app/SumveraApplication.h"
#include "app/Unit1.h"
#include "platform/Codeset.h"

int main(int argc, char* argv[]) {
  // The user's locale, and with it the codeset of the names on disk, taken before Qt starts.
  std::setlocale(LC_ALL, "");
  static_cast<void>(platform::SystemCodeset());
  try {
    SumveraApplication application(argc, argv);
    // Qt has taken its own options out of argv by now; what is left is ours, as bytes.
    ProgramArguments.assign(argv, argv + argc);
    TForm1 form;
    form.show();
    // Ask for the focus once the loop runs: the first activation starts the analysis of the file
    // named on the command line, and without a window manager nothing else would activate us.
    QTimer::singleShot(0, &form, [&form] { form.activateWindow(); });
    application.exec();
  } catch (const std::exception& error) {
    ShowException(error.what());
  }
  return 0;
}
