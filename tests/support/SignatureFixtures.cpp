/*
 * Loads one set of signature fixtures and gives out their file paths and key data. Make must run
 * first, since it settles the folder and the state; keys.txt is parsed only if it succeeds. The
 * accessors then read what construction stored.
 */
#include "SignatureFixtures.h"

#include <sstream>
#include <stdexcept>

SignatureFixtures::SignatureFixtures() : folder_(temp_.path() / "signatures") {
  state_ = Make();
  if (state_ != State::kMade) return;
  try {
    ReadKeys();
  } catch (const std::exception& error) {
    // Caught here because a throwing constructor would make Fixtures() build everything again on
    // its next call.
    problem_ = error.what();
    state_ = State::kFailed;
  }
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
    // The rest of the line, so tabs in a user ID survive.
    fields[3] = line.substr(start);
    // A repeated name replaces the earlier key.
    keys_[fields[0]] = SignatureKey{fields[1], fields[2], fields[3]};
  }
  if (keys_.empty()) throw std::runtime_error("keys.txt names no key");
}

std::string SignatureFixtures::File(std::string_view name) const {
  return BytesOf(folder_ / PathOf(name));
}

std::string SignatureFixtures::Keyring() const {
  return File("keyring/pubring.kbx");
}

std::string SignatureFixtures::KeyringGpg() const {
  return File("keyring/trustedkeys.gpg");
}

const SignatureKey& SignatureFixtures::Key(std::string_view name) const {
  const auto found = keys_.find(name);
  if (found == keys_.end()) throw std::out_of_range("no fixture key " + std::string(name));
  return found->second;
}

const SignatureFixtures& Fixtures() {
  static const SignatureFixtures fixtures;
  return fixtures;
}
