#pragma once
// The primary keys that an OpenPGP keyring file holds: a GnuPG keybox ("KBXf" blobs), a binary
// keyring (a sequence of OpenPGP packets) or an ASCII-armoured key file. Only which keys are
// there is read, so that the program can tell in which keyring a signer's key was found; whether
// a signature is good is for the verifier alone to say.
//
// A keybox states each key's fingerprint; a packet keyring gives only the key itself, whose
// fingerprint is a SHA digest of a prefix and the key packet's body. The digest is computed by
// the caller, through the system's cryptographic library, so that this reader stays free of
// any library and can be fuzzed and tested alike on every system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// Where a keyring came from.
struct KeyringOrigin {
  enum class Owner {
    kPublisher,  // a publisher's keyring put in place by a package of the system
    kShipped,    // a publisher's keyring shipped with the program
    kUser,       // one of the user's own keyrings
  };
  Owner owner = Owner::kUser;
  std::string package;  // the package that brings it (publisher, shipped)
  std::string version;  // that package's version (shipped)
  std::string file;     // the keyring's full path; for an armoured key, the key's own file

  friend bool operator==(const KeyringOrigin&, const KeyringOrigin&) = default;
};

// One primary key, as much as is needed for its fingerprint.
struct PrimaryKey {
  enum class Digest {
    kStated,  // `bytes` is the fingerprint itself, as the keybox states it
    kSha1,    // a version 4 key: the fingerprint is the SHA-1 digest of `bytes`
    kSha256,  // a version 5 or 6 key: the SHA-256 digest of `bytes`
  };
  Digest digest = Digest::kStated;
  std::string bytes;

  friend bool operator==(const PrimaryKey&, const PrimaryKey&) = default;
};

enum class KeyringForm {
  kNone,      // not a keyring this reader knows
  kKeybox,    // GnuPG's keybox: a first blob with "KBXf" at byte 8
  kPackets,   // binary OpenPGP packets (a keyring, or an exported key)
  kArmoured,  // "-----BEGIN PGP PUBLIC KEY BLOCK-----" armour
};

// The form of the keyring whose bytes, or first bytes, are `bytes`.
KeyringForm KeyringFormOf(std::string_view bytes);

// The primary keys of a keybox, in its order; none when any blob's lengths do not fit.
std::vector<PrimaryKey> KeyboxPrimaryKeys(std::string_view bytes);

// The primary keys (public-key packets, tag 6) of a sequence of OpenPGP packets, in their order;
// none when any packet's length does not fit. Keys of versions that have no fingerprint of this
// kind (2 and 3) are passed over.
std::vector<PrimaryKey> PacketPrimaryKeys(std::string_view packets);

// The binary packets that ASCII armour of public keys carries: every
// "-----BEGIN PGP PUBLIC KEY BLOCK-----" block of `text`, decoded and joined in order. None when
// there is no block, or when any block is cut short, is not base64, or fails its checksum.
std::optional<std::string> DearmourPublicKeys(std::string_view text);

// The primary keys of a keyring file of any of the forms above; none for any other bytes.
std::vector<PrimaryKey> KeyringPrimaryKeys(std::string_view bytes);

}  // namespace formats
