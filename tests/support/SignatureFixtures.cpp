#include "SignatureFixtures.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#ifndef SUMVERA_MAKE_SIGNATURES
#error "SUMVERA_MAKE_SIGNATURES names support/make-signatures.sh"
#endif

namespace {

// `text` as one word of the shell's command line.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  return quoted + "'";
}

constexpr int kNoGnupgStatus = 77;  // the script's own: gpg or gpgv is missing

}  // namespace

SignatureFixtures::SignatureFixtures() : folder_(temp_.path() / "signatures") {
  const std::filesystem::path log = temp_.path() / "make-signatures.log";
  const std::string command = "bash " + Quoted(SUMVERA_MAKE_SIGNATURES) + " " +
                              Quoted(BytesOf(folder_)) + " >" + Quoted(BytesOf(log)) + " 2>&1";
  const int status = std::system(command.c_str());
  std::string words = ContentsOf(BytesOf(log));
  // gpg's warnings of the faked times are no news; the last lines say what went wrong.
  if (words.size() > 4000) words = "..." + words.substr(words.size() - 4000);
  if (status == -1 || !WIFEXITED(status)) {
    problem_ = "the making script did not run to its end\n" + words;
    return;
  }
  if (WEXITSTATUS(status) == kNoGnupgStatus) {
    state_ = State::kNoGnupg;
    problem_ = words;
    return;
  }
  if (WEXITSTATUS(status) != 0) {
    problem_ = "the making script ended with status " + std::to_string(WEXITSTATUS(status)) +
               "\n" + words;
    return;
  }
  try {
    ReadKeys();
  } catch (const std::exception& error) {
    problem_ = error.what();
    return;
  }
  state_ = State::kMade;
}

void SignatureFixtures::ReadKeys() {
  std::istringstream lines(ContentsOf(File("keys.txt")));
  std::string line;
  while (std::getline(lines, line)) {
    std::string fields[4];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t tab = line.find('\t', start);
      if (tab == std::string::npos) throw std::runtime_error("keys.txt: a short line: " + line);
      fields[i] = line.substr(start, tab - start);
      start = tab + 1;
    }
    fields[3] = line.substr(start);
    keys_[fields[0]] = SignatureKey{fields[1], fields[2], fields[3]};
  }
  if (keys_.empty()) throw std::runtime_error("keys.txt names no key");
}

std::string SignatureFixtures::File(std::string_view name) const {
  return BytesOf(folder_ / PathOf(name));
}

std::string SignatureFixtures::Keyring() const { return File("keyring/pubring.kbx"); }

std::string SignatureFixtures::KeyringGpg() const { return File("keyring/trustedkeys.gpg"); }

const SignatureKey& SignatureFixtures::Key(std::string_view name) const {
  const auto found = keys_.find(name);
  if (found == keys_.end()) throw std::out_of_range("no fixture key " + std::string(name));
  return found->second;
}

const SignatureFixtures& Fixtures() {
  static const SignatureFixtures fixtures;
  return fixtures;
}
