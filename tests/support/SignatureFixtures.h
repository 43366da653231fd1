#pragma once
// The OpenPGP fixtures that support/make-signatures.sh makes with the real GnuPG, once per test
// program, in a temporary folder: signatures of every verdict, their keyring and their keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "TempDir.h"

struct SignatureKey {
  std::string fingerprint;  // the primary key's: 40 upper-case hexadecimal digits
  std::string key_id;       // the signing key's 16-digit ID (a subkey's for "subkey")
  std::string user_id;      // UTF-8
};

class SignatureFixtures {
 public:
  enum class State { kMade, kNoGnupg, kFailed };

  // Runs the making script into a fresh folder; use Fixtures() for the process's one set.
  SignatureFixtures();

  State state() const { return state_; }
  // Why the fixtures are missing (the script's own words), for a skip or a failure.
  const std::string& problem() const { return problem_; }

  const std::filesystem::path& folder() const { return folder_; }
  // Full path (bytes) of `name` in the folder: "file.bin", "ed25519.sig", "CHECKSUM", ...
  std::string File(std::string_view name) const;
  // The keybox with every key's public half but the missing one's.
  std::string Keyring() const;
  // The same keys as an OpenPGP keyring (trustedkeys.gpg).
  std::string KeyringGpg() const;

  // The verifier that the tests run: this system's gpgv, or on Windows the gpgv.exe that the
  // program ships; none when there is none.
  std::optional<std::string> Verifier() const;

  // By name as keys.txt gives them: ed25519, rsa, keyexpired, revoked, sigexpired, subkey,
  // missing. Throws std::out_of_range for another name.
  const SignatureKey& Key(std::string_view name) const;
  const std::map<std::string, SignatureKey, std::less<>>& keys() const { return keys_; }

 private:
  // Makes (on Windows: finds, made by the build on its host) the folder's fixtures; what the
  // state is then, with `problem_` said where they are missing.
  State Make();
  void ReadKeys();

  TempDir temp_;
  std::filesystem::path folder_;
  State state_ = State::kFailed;
  std::string problem_;
  std::map<std::string, SignatureKey, std::less<>> keys_;
};

// The fixtures of this process, made on the first call.
const SignatureFixtures& Fixtures();

// `text` as one word of a POSIX shell's command line (POSIX only).
std::string ShellWord(std::string_view text);

// What `command`, run by the POSIX shell, writes to its standard output (POSIX only).
std::string CommandOutput(const std::string& command);

// At the start of a test: skips it where GnuPG is missing, fails it where the making failed.
#define SUMVERA_NEED_SIGNATURE_FIXTURES()                                                      \
  do {                                                                                         \
    const SignatureFixtures& sumvera_fixtures_ = Fixtures();                                   \
    if (sumvera_fixtures_.state() == SignatureFixtures::State::kNoGnupg)                       \
      GTEST_SKIP() << "GnuPG is missing: " << sumvera_fixtures_.problem();                     \
    if (sumvera_fixtures_.state() == SignatureFixtures::State::kFailed)                        \
      GTEST_FAIL() << "the signature fixtures were not made: " << sumvera_fixtures_.problem(); \
  } while (false)
