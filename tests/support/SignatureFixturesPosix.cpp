// The fixtures made here and now, by the making script with this system's GnuPG.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "SignatureFixtures.h"
#include "platform/Gnupg.h"

#ifndef SUMVERA_MAKE_SIGNATURES
#error "SUMVERA_MAKE_SIGNATURES names support/make-signatures.sh"
#endif

std::string ShellWord(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  return quoted + "'";
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

namespace {

constexpr int kNoGnupgStatus = 77;  // the script's own: gpg or gpgv is missing

}  // namespace

SignatureFixtures::State SignatureFixtures::Make() {
  const std::filesystem::path log = temp_.path() / "make-signatures.log";
  const std::string command = "bash " + ShellWord(SUMVERA_MAKE_SIGNATURES) + " " +
                              ShellWord(BytesOf(folder_)) + " >" + ShellWord(BytesOf(log)) +
                              " 2>&1";
  const int status = std::system(command.c_str());
  std::string words = ContentsOf(BytesOf(log));
  // gpg's warnings of the faked times are no news; the last lines say what went wrong.
  if (words.size() > 4000) words = "..." + words.substr(words.size() - 4000);
  if (status == -1 || !WIFEXITED(status)) {
    problem_ = "the making script did not run to its end\n" + words;
    return State::kFailed;
  }
  if (WEXITSTATUS(status) == kNoGnupgStatus) {
    problem_ = words;
    return State::kNoGnupg;
  }
  if (WEXITSTATUS(status) != 0) {
    problem_ =
        "the making script ended with status " + std::to_string(WEXITSTATUS(status)) + "\n" + words;
    return State::kFailed;
  }
  return State::kMade;
}

std::optional<std::string> SignatureFixtures::Verifier() const {
  return platform::VerifierProgram();
}
