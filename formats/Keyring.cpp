#include "formats/Keyring.h"

#include <cstddef>
#include <cstdint>

namespace formats {
namespace {

constexpr std::string_view kArmourBegin = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
constexpr std::string_view kArmourEnd = "-----END PGP PUBLIC KEY BLOCK-----";
constexpr unsigned kPublicKeyTag = 6;

std::uint32_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// A big-endian number of `width` bytes at `at`; the caller has checked that they are there.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | Byte(bytes, at + i);
  return value;
}

// ---- Keybox --------------------------------------------------------------------------------

// Blob types of a keybox.
constexpr std::uint32_t kEmptyBlob = 0;
constexpr std::uint32_t kHeaderBlob = 1;
constexpr std::uint32_t kOpenPgpBlob = 2;
constexpr std::uint32_t kX509Blob = 3;  // a certificate, which holds no OpenPGP key
// Blob flags: an ephemeral blob holds a key looked up for a moment, which GnuPG itself never
// counts as one of the keyring's.
constexpr std::uint32_t kEphemeralBlob = 0x0002;
// Key flags of a version 2 blob: a 32-byte fingerprint (else 20, padded with zeros).
constexpr std::uint32_t kLongFingerprint = 0x0080;

// Where the parts of an OpenPGP blob are, from its start.
constexpr std::size_t kBlobVersionAt = 5;
constexpr std::size_t kBlobFlagsAt = 6;
constexpr std::size_t kKeyCountAt = 16;
constexpr std::size_t kKeyInfoSizeAt = 18;
constexpr std::size_t kFirstKeyInfoAt = 20;

// The primary key of one OpenPGP blob, which holds the whole of the blob; none when its lengths
// do not fit or it names no key. `ok` becomes false when the blob is malformed.
std::optional<PrimaryKey> BlobPrimaryKey(std::string_view blob, bool& ok) {
  if (blob.size() < kFirstKeyInfoAt) {
    ok = false;
    return std::nullopt;
  }
  const std::uint32_t version = Byte(blob, kBlobVersionAt);
  const std::uint32_t flags = BigEndian(blob, kBlobFlagsAt, 2);
  const std::uint32_t keys = BigEndian(blob, kKeyCountAt, 2);
  const std::size_t info_size = BigEndian(blob, kKeyInfoSizeAt, 2);
  // A version 1 key entry: fingerprint (20), key ID offset (4), flags (2), reserved (2); a
  // version 2 one: fingerprint (32), flags (2), reserved (2), keygrip (20).
  const std::size_t least = version == 1 ? 28 : 56;
  if ((version != 1 && version != 2) || info_size < least ||
      blob.size() - kFirstKeyInfoAt < info_size) {
    ok = false;
    return std::nullopt;
  }
  if (keys == 0 || (flags & kEphemeralBlob) != 0) return std::nullopt;
  const std::string_view info = blob.substr(kFirstKeyInfoAt, info_size);
  std::size_t length = 20;
  if (version == 2 && (BigEndian(info, 32, 2) & kLongFingerprint) != 0) length = 32;
  return PrimaryKey{PrimaryKey::Digest::kStated, std::string(info.substr(0, length))};
}

// ---- OpenPGP packets -----------------------------------------------------------------------

struct Packet {
  unsigned tag = 0;
  std::string_view body;
};

// The packet at the start of `rest`, which is moved past it; none when its header or length
// does not fit. Partial body lengths belong to data packets, never to a keyring's.
std::optional<Packet> NextPacket(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::uint32_t first = Byte(rest, 0);
  if ((first & 0x80) == 0) return std::nullopt;
  Packet packet;
  std::size_t header = 1;
  std::size_t length = 0;
  if ((first & 0x40) != 0) {  // new format
    packet.tag = first & 0x3F;
    if (rest.size() < 2) return std::nullopt;
    const std::uint32_t octet = Byte(rest, 1);
    if (octet < 192) {
      header = 2;
      length = octet;
    } else if (octet < 224) {
      if (rest.size() < 3) return std::nullopt;
      header = 3;
      length = ((octet - 192) << 8) + Byte(rest, 2) + 192;
    } else if (octet == 255) {
      if (rest.size() < 6) return std::nullopt;
      header = 6;
      length = BigEndian(rest, 2, 4);
    } else {
      return std::nullopt;
    }
  } else {  // old format
    packet.tag = (first >> 2) & 0x0F;
    const std::uint32_t type = first & 0x03;
    if (type == 3) return std::nullopt;  // indeterminate: never in a keyring
    const std::size_t width = std::size_t{1} << type;
    if (rest.size() < 1 + width) return std::nullopt;
    header = 1 + width;
    length = BigEndian(rest, 1, width);
  }
  if (rest.size() - header < length) return std::nullopt;
  packet.body = rest.substr(header, length);
  rest.remove_prefix(header + length);
  return packet;
}

// What a public-key packet's fingerprint is the digest of: a prefix that names the version,
// the body's length, then the body. None for versions without such a fingerprint.
std::optional<PrimaryKey> KeyPacketKey(std::string_view body) {
  if (body.empty()) return std::nullopt;
  const std::uint32_t version = Byte(body, 0);
  PrimaryKey key;
  if (version == 4) {
    if (body.size() > 0xFFFF) return std::nullopt;
    key.digest = PrimaryKey::Digest::kSha1;
    key.bytes.push_back('\x99');
    key.bytes.push_back(static_cast<char>(body.size() >> 8));
    key.bytes.push_back(static_cast<char>(body.size() & 0xFF));
  } else if (version == 5 || version == 6) {
    key.digest = PrimaryKey::Digest::kSha256;
    key.bytes.push_back(version == 5 ? '\x9A' : '\x9B');
    for (int shift = 24; shift >= 0; shift -= 8)
      key.bytes.push_back(static_cast<char>((body.size() >> shift) & 0xFF));
  } else {
    return std::nullopt;
  }
  key.bytes.append(body);
  return key;
}

// ---- ASCII armour --------------------------------------------------------------------------

// The next line of `rest` without its line ending and trailing blanks; `rest` moves past it.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 text (its padding included) decoded; none when it is not base64.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::size_t padding = 0;
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  if ((text.size() + padding) % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int value = Base64Value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// OpenPGP's armour checksum (CRC-24).
std::uint32_t Crc24(std::string_view bytes) {
  std::uint32_t crc = 0xB704CE;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      if ((crc & 0x1000000) != 0) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

// The packets of one armour block, whose begin line has just been read from `rest`; none when
// it is cut short, not base64 or fails its checksum.
std::optional<std::string> ArmourBlock(std::string_view& rest) {
  // Header lines ("Version: ...", "Comment: ...") up to a blank line; armour without headers
  // and without the blank line is taken too, as GnuPG takes it.
  std::string base64;
  std::optional<std::string> checksum;
  bool in_headers = true;
  while (!rest.empty()) {
    const std::string_view line = NextLine(rest);
    if (line == kArmourEnd) {
      std::optional<std::string> packets = DecodeBase64(base64);
      if (!packets || packets->empty()) return std::nullopt;
      if (checksum) {
        const std::optional<std::string> stated = DecodeBase64(*checksum);
        if (!stated || stated->size() != 3 || BigEndian(*stated, 0, 3) != Crc24(*packets))
          return std::nullopt;
      }
      return packets;
    }
    if (in_headers) {
      if (line.empty()) {
        in_headers = false;
        continue;
      }
      if (line.find(": ") != std::string_view::npos) continue;
      in_headers = false;
    }
    if (checksum) return std::nullopt;  // nothing but the end comes after the checksum
    if (!line.empty() && line.front() == '=') {
      checksum.emplace(line.substr(1));
    } else {
      base64.append(line);
    }
  }
  return std::nullopt;
}

}  // namespace

KeyringForm KeyringFormOf(std::string_view bytes) {
  if (bytes.size() >= 12 && bytes.substr(8, 4) == "KBXf" && Byte(bytes, 4) == kHeaderBlob)
    return KeyringForm::kKeybox;
  // A keyring begins with a public-key packet.
  std::string_view rest = bytes;
  const std::optional<Packet> first = NextPacket(rest);
  if (first && first->tag == kPublicKeyTag) return KeyringForm::kPackets;
  // Armour may follow words about the key, as in Fedora's key files ("pub 4096R/...").
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    if (NextLine(text) == kArmourBegin) return KeyringForm::kArmoured;
  }
  return KeyringForm::kNone;
}

std::vector<PrimaryKey> KeyboxPrimaryKeys(std::string_view bytes) {
  std::vector<PrimaryKey> keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 5) return {};
    const std::size_t length = BigEndian(bytes, at, 4);
    if (length < 5 || length > bytes.size() - at) return {};
    const std::string_view blob = bytes.substr(at, length);
    const std::uint32_t type = Byte(blob, 4);
    // The header blob comes first and only first.
    if ((at == 0) != (type == kHeaderBlob)) return {};
    if (type == kOpenPgpBlob) {
      bool ok = true;
      std::optional<PrimaryKey> key = BlobPrimaryKey(blob, ok);
      if (!ok) return {};
      if (key) keys.push_back(std::move(*key));
    } else if (type != kHeaderBlob && type != kEmptyBlob && type != kX509Blob) {
      return {};
    }
    at += length;
  }
  return keys;
}

std::vector<PrimaryKey> PacketPrimaryKeys(std::string_view packets) {
  std::vector<PrimaryKey> keys;
  std::string_view rest = packets;
  while (!rest.empty()) {
    const std::optional<Packet> packet = NextPacket(rest);
    if (!packet) return {};
    if (packet->tag != kPublicKeyTag) continue;
    if (std::optional<PrimaryKey> key = KeyPacketKey(packet->body)) keys.push_back(std::move(*key));
  }
  return keys;
}

std::optional<std::string> DearmourPublicKeys(std::string_view text) {
  std::string packets;
  bool found = false;
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  while (!rest.empty()) {
    if (NextLine(rest) != kArmourBegin) continue;
    const std::optional<std::string> block = ArmourBlock(rest);
    if (!block) return std::nullopt;
    packets += *block;
    found = true;
  }
  if (!found) return std::nullopt;
  return packets;
}

std::vector<PrimaryKey> KeyringPrimaryKeys(std::string_view bytes) {
  switch (KeyringFormOf(bytes)) {
    case KeyringForm::kKeybox:
      return KeyboxPrimaryKeys(bytes);
    case KeyringForm::kPackets:
      return PacketPrimaryKeys(bytes);
    case KeyringForm::kArmoured: {
      const std::optional<std::string> packets = DearmourPublicKeys(bytes);
      return packets ? PacketPrimaryKeys(*packets) : std::vector<PrimaryKey>{};
    }
    case KeyringForm::kNone:
      break;
  }
  return {};
}

}  // namespace formats
