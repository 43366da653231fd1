// Under Wine the fixtures are the ones that the build made on its host with the host's GnuPG
// (the test program cannot run the making script itself), and the verifier is the shipped one.

#include <system_error>

#include "SignatureFixtures.h"

#ifndef SUMVERA_SIGNATURE_FIXTURES
#error "SUMVERA_SIGNATURE_FIXTURES names the folder that the build made the fixtures in"
#endif
#ifndef SUMVERA_TEST_GPGV
#error "SUMVERA_TEST_GPGV names the gpgv.exe that the program ships"
#endif

SignatureFixtures::State SignatureFixtures::Make() {
  folder_ = PathOf(SUMVERA_SIGNATURE_FIXTURES);
  std::error_code ignored;
  if (std::filesystem::exists(folder_ / ".complete", ignored)) return State::kMade;
  problem_ = "the build made no fixtures in " + std::string(SUMVERA_SIGNATURE_FIXTURES) +
             " (is gpg installed on the build's host?)";
  return State::kNoGnupg;
}

std::optional<std::string> SignatureFixtures::Verifier() const {
  std::error_code ignored;
  if (!std::filesystem::exists(PathOf(SUMVERA_TEST_GPGV), ignored)) return std::nullopt;
  return std::string(SUMVERA_TEST_GPGV);
}
