// Sumvera: computes the MD5 digest of one file and checks it against an expected digest.

#include <clocale>
#include <exception>
#include <memory>

#include "app/Unit1.h"
#include "components/Application.h"
#include "platform/Codeset.h"
#include "platform/Detached.h"

int main(int argc, char* argv[]) {
  // Before anything else, while the program has one thread: a look at a file that never
  // returns must not keep the program from ending once its window has closed.
  platform::PrepareProgramEnd();
  // The user's locale, and with it the codeset of the names on disk, taken before the widget set
  // starts.
  std::setlocale(LC_ALL, "");
  static_cast<void>(platform::SystemCodeset());
  {
    TApplication application(argc, argv);
    try {
      // The widget set has taken its own options out of the arguments by now; what is left is
      // ours.
      ProgramArguments = application.Arguments();
      // The file's MD5 need not wait for the window: it starts now, on a core of its own.
      if (ProgramArguments.size() > 1 && !ProgramArguments[1].empty())
        CommandLineHeadStart = std::make_unique<digest::HeadStart>(ProgramArguments[1]);
      TForm1 form;
      application.Run(form);
    } catch (const std::exception& error) {
      ShowException(error.what());
    }
    CommandLineHeadStart.reset();
  }
  // The window and the widget set are gone; a look still under way is left behind.
  return platform::FinishProgram(0);
}
