#pragma once
// What the first bytes of a file say about OpenPGP signatures: a detached signature (ASCII armour
// or a binary signature packet), or a clear-signed text. A look at the form alone: whether the
// signature is sound is for the verifier to say.

#include <cstddef>
#include <optional>
#include <string_view>

namespace formats {

enum class SignatureForm {
  kNone,      // no detached signature
  kArmoured,  // "-----BEGIN PGP SIGNATURE-----", after an optional byte-order mark and blank lines
  kBinary,    // an OpenPGP signature packet (tag 2), old or new format, whose length fits
};

// The form of the detached signature that `bytes` (a file's first bytes, or all of them) hold.
SignatureForm DetachedSignatureForm(std::string_view bytes);

// Where a clear-signed message begins in `text`: the offset of the first line that is
// "-----BEGIN PGP SIGNED MESSAGE-----", whatever comes before it; none when no line is.
std::optional<std::size_t> ClearSignedMessageStart(std::string_view text);

}  // namespace formats
