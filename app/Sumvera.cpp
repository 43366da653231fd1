// Sumvera: computes the MD5 digest of one file and checks it against an expected digest.

#include <clocale>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "analysis/CompanionSignatures.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "platform/Codeset.h"
#include "platform/Detached.h"
#include "platform/Process.h"

int main(int argc, char* argv[]) {
  // Before anything else, while the program has one thread: a look at a file that never
  // returns must not keep the program from ending once its window has closed.
  platform::PrepareProgramEnd();
  // The user's locale, and with it the codeset of the names on disk, taken before the widget set
  // starts.
  std::setlocale(LC_ALL, "");
  static_cast<void>(platform::SystemCodeset());
  // The file's MD5 need not wait for a window that is slow to come: its head start is set up now
  // and hashes on a core of its own once the widget set's delay has passed. The widget set's own
  // options all begin with '-': a first argument that does not is the file, as the widget set
  // will leave it. The analysis takes the head start only for the very name that it analyses.
  const std::vector<std::string> arguments = platform::CommandLine(argc, argv);
  if (arguments.size() > 1 && !arguments[1].empty() && arguments[1].front() != '-')
    CommandLineHeadStart = std::make_unique<digest::HeadStart>(
        arguments[1], TApplication::HeadStartDelay(),
        // A file with a signature beside it: its check is fed the bytes that the head start
        // hashes, which it keeps for that.
        digest::HeadStart::Keep{[](const std::string& file) {
          return !analysis::FindAllBeside(file, analysis::kFileSignatureEndings).empty();
        }});
  // What the first window will wait for begins now, beside the rest of the program's start; after
  // the head start's reading has begun, since on Windows a thread cannot start while another loads
  // a library, and the widget set's libraries may wait long for the display (under Wine).
  TApplication::PrepareDesktop();
  {
    TApplication application(argc, argv);
    try {
      // The widget set has taken its own options out of the arguments by now; what is left is
      // ours.
      ProgramArguments = application.Arguments();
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
