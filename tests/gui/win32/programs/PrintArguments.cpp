// A helper of the Win32 window tests: writes the arguments that the application object reads, one
// a line, to the file named by its first argument (an ASCII path), so that a test can start it
// with names of every kind and see them arrive whole.

#include <fstream>
#include <string>
#include <vector>

#include "components/Application.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  TApplication application(argc, argv);
  const std::vector<std::string> arguments = application.Arguments();
  std::ofstream out(argv[1], std::ios::binary);
  for (const std::string& argument : arguments) out << argument << '\n';
  return out ? 0 : 1;
}
