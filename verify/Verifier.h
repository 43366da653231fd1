#pragma once
// OpenPGP signatures checked by GnuPG's verifier (gpgv), run as a program of its own with the
// user's public keyrings, read only: nothing is written to a keyring and nothing goes on the
// network. Only its status lines are read (formats/GnupgStatus.h).

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/GnupgStatus.h"

namespace platform {
class ChildProcess;
class CheckKeyrings;
}  // namespace platform

namespace verify {

// The verifier and the keyrings it reads.
struct Verifier {
  std::string program;
  std::vector<std::string> keyrings;
  // The keyrings as they were looked at for this check, each with where it came from; it holds
  // the private copies that `keyrings` names for as long as any copy of the verifier lives.
  std::shared_ptr<const platform::CheckKeyrings> read;
};

// The keyrings looked for in the GnuPG home folder, in this order.
inline constexpr std::string_view kHomeKeyrings[] = {"pubring.kbx", "pubring.gpg",
                                                     "trustedkeys.kbx", "trustedkeys.gpg"};

// The user's keyrings to try, in order: those of kHomeKeyrings in `home` (when known;
// `separator` joins it to the names).
std::vector<std::string> KeyringCandidates(const std::optional<std::string>& home, char separator);

// This system's verifier with the keyrings of one check (platform::KeyringsForCheck: the
// publishers' and the user's candidate keyrings, each passed over that cannot serve), looked up
// on the caller's thread within the keyrings' patience; none when there is no verifier.
std::optional<Verifier> FindVerifier();

// The verifier's arguments for a detached signature in the file `signature` over `data` (a path,
// or "-" for its standard input); with `signed_text_out`, for a clear-signed text in the file
// `signature` whose signed text it writes to its standard output (no `data` then). Every
// keyring by name; file names after "--", so that no name is taken for an option.
std::vector<std::string> VerifierArguments(const std::vector<std::string>& keyrings,
                                           const std::string& signature,
                                           const std::optional<std::string>& data);

// A signature file is read up to this many bytes; a larger one is not read at all.
inline constexpr std::size_t kSignatureFileLimit = std::size_t{1} << 20;

// The bytes of the signature file at `path`: none when it is no regular file, cannot be read, or
// is larger than kSignatureFileLimit.
std::optional<std::string> ReadSignatureFile(const std::string& path);

// Every one of the names `path` + each of `endings` that is a regular file, in that order.
std::vector<std::string> FindAllBeside(const std::string& path,
                                       const std::vector<std::string_view>& endings);

// The endings of a checksum list's detached signatures, and of a file's, in the order checked.
inline const std::vector<std::string_view> kListSignatureEndings = {".sign", ".gpg", ".asc",
                                                                    ".sig"};
inline const std::vector<std::string_view> kFileSignatureEndings = {".sig", ".asc", ".gpg"};

// How long a check waits for the verifier to give its verdict once it has all its input.
inline constexpr std::chrono::milliseconds kVerdictPatience{30000};

// What a check found: every signature in the signature file, in order (one of outcome
// kNoVerifier when no verifier could be run, one unreadable when none was read).
using Verdict = std::vector<formats::SignatureStatus>;

// The verdict on `signature` (a detached signature's bytes) over the bytes `data`, which the
// verifier reads on its standard input: exactly the bytes that were looked at. Unreadable without
// running the verifier when `signature` is no detached signature.
Verdict CheckDetached(const std::optional<Verifier>& verifier, std::string_view signature,
                      std::string_view data);

// A clear-signed text checked: the verdict, and the text that the verifier says is signed (empty
// when it says none, or when no verifier ran).
struct ClearSignedCheck {
  Verdict verdict;
  std::string signed_text;
  bool verifier_ran = false;
};
ClearSignedCheck CheckClearSigned(const std::optional<Verifier>& verifier, std::string_view text);

// A detached signature checked over bytes handed to the verifier as they are read. Feed may be
// called from any one thread; Abandon from another, to make a Feed under way return at once.
class StreamCheck {
 public:
  // Starts the verifier on `signature`; the verdict is known at once (Finish gives it) when
  // there is no verifier or the bytes are no detached signature.
  explicit StreamCheck(const std::optional<Verifier>& verifier, std::string_view signature);
  ~StreamCheck();
  StreamCheck(const StreamCheck&) = delete;
  StreamCheck& operator=(const StreamCheck&) = delete;

  // Hands the next bytes of the signed data over; false once the verifier takes no more.
  bool Feed(const unsigned char* data, std::size_t size);
  // Ends the verifier, from any thread: a Feed under way returns false, and there is no verdict.
  void Abandon();
  // Ends the data and waits for the verdict (at most kVerdictPatience).
  Verdict Finish();

 private:
  struct Run;
  std::unique_ptr<Run> run_;
  std::optional<Verdict> known_;  // the verdict when no verifier runs
};

}  // namespace verify
