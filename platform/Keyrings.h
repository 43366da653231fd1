#pragma once
// The keyrings that a signature check reads, and where each came from: the publishers' keyrings
// that the system's packages put in place (Linux), those shipped with the program (Windows), and
// the user's own. Only read: nothing is ever written to a keyring.
//
// Every look at a keyring runs away from the caller's thread and is waited for only so long: a
// keyring that is missing, dangling, empty, unreadable as a keyring or on a medium that does not
// answer is passed over, and the others still serve.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "formats/Keyring.h"

namespace platform {

class TemporaryFile;

// Where a keyring came from (the struct is plain data, kept with the keyring reader).
using KeyringOrigin = formats::KeyringOrigin;

// One row of the table of publishers' keyrings: a file, or a pattern whose last part holds `*`
// (armoured keys, one file each), and what brings it.
struct PublisherKeyring {
  KeyringOrigin::Owner owner = KeyringOrigin::Owner::kPublisher;
  std::string package;
  std::string version;
  std::string path;
};

// This system's table of publishers' keyrings, in the order in which a key found in several is
// credited to the first. The test seam SUMVERA_TEST_PUBLISHER_KEYRINGS, when set, replaces the
// table: lines of "PACKAGE<TAB>PATH" (the tests' stand-in keyrings).
std::vector<PublisherKeyring> PublisherKeyringTable();

// A keyring that a check reads.
struct CheckKeyring {
  KeyringOrigin origin;
  std::string path;                       // what the verifier is given to read
  std::vector<formats::PrimaryKey> keys;  // the primary keys it holds
};

// The keyrings of one check: publishers' keyrings, then the user's on Linux; the user's, then
// the shipped ones on Windows. A publisher's keyring is read by the verifier from a copy of the
// program's own (armoured keys made binary), readable by the user alone and made from the very
// bytes that were looked at: one copy for all of them, since gpgv reads at most 40 keyrings,
// but for a keybox, which has one of its own. The copies go when the set goes.
class CheckKeyrings {
 public:
  CheckKeyrings();
  CheckKeyrings(CheckKeyrings&&) noexcept;
  CheckKeyrings& operator=(CheckKeyrings&&) noexcept;
  ~CheckKeyrings();

  const std::vector<CheckKeyring>& keyrings() const { return keyrings_; }
  // The paths to give the verifier, in order, each once.
  std::vector<std::string> Paths() const;

  void Add(CheckKeyring keyring, std::unique_ptr<TemporaryFile> copy);

 private:
  std::vector<CheckKeyring> keyrings_;
  std::vector<std::unique_ptr<TemporaryFile>> copies_;
};

// The most of a keyring file that is read; a larger one is passed over.
inline constexpr std::size_t kKeyringFileLimit = 64 * 1024 * 1024;
// How long a check waits, all keyrings together, for its looks at them.
inline constexpr std::chrono::milliseconds kKeyringPatience{2000};

// The keyrings for one check: this system's table (PublisherKeyringTable) and `user_keyrings`,
// the paths of the user's keyrings that may exist, in the order to read them.
CheckKeyrings KeyringsForCheck(const std::vector<std::string>& user_keyrings,
                               std::chrono::milliseconds patience = kKeyringPatience);

// ---- What the system parts give the portable part ---------------------------------------------

// The system's own table, where no test stands in for it.
std::vector<PublisherKeyring> SystemPublisherKeyrings();

// The files that one row of the table names, in order (a pattern's matches sorted by name);
// runs on a thread of its own.
std::vector<std::string> KeyringFilesOf(const std::string& path);

// Whether the user's keyrings come before the table's: on Windows, where the shipped keyrings
// are read after the user's.
bool UserKeyringsFirst();

}  // namespace platform
