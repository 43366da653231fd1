// The reader of keyring files on bytes made here: packet framing, keybox blobs and ASCII armour,
// and above all that no malformed length is ever taken on trust. The same reader on keyrings that
// GnuPG itself made is tested in posix/KeyringGnupgTest.cpp.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/Keyring.h"

namespace {

using formats::KeyringForm;
using formats::PrimaryKey;
using Digest = formats::PrimaryKey::Digest;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string BigEndian(std::uint32_t value, int width) {
  std::string bytes;
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  return bytes;
}

// A key packet's body: version, creation time, algorithm (EdDSA) and some key bytes.
std::string KeyBody(int version, char fill, std::size_t size = 12) {
  std::string body = Bytes({version, 0x5E, 0x0B, 0xE1, 0x00, 22});
  body.append(size, fill);
  return body;
}

std::string NewPacket(int tag, const std::string& body) {
  std::string packet = Bytes({0xC0 | tag});
  if (body.size() < 192) {
    packet.push_back(static_cast<char>(body.size()));
  } else if (body.size() < 8384) {
    const std::size_t rest = body.size() - 192;
    packet += Bytes({static_cast<int>(rest >> 8) + 192, static_cast<int>(rest & 0xFF)});
  } else {
    packet += Bytes({0xFF}) + BigEndian(static_cast<std::uint32_t>(body.size()), 4);
  }
  return packet + body;
}

std::string OldPacket(int tag, const std::string& body, int length_type) {
  const int width = 1 << length_type;
  return Bytes({0x80 | (tag << 2) | length_type}) +
         BigEndian(static_cast<std::uint32_t>(body.size()), width) + body;
}

PrimaryKey Sha1Key(const std::string& body) {
  return {Digest::kSha1,
          Bytes({0x99}) + BigEndian(static_cast<std::uint32_t>(body.size()), 2) + body};
}

TEST(KeyringPackets, PrimaryKeysOfEveryFramingAreFoundAndOtherPacketsPassedOver) {
  const std::string a = KeyBody(4, 'a');
  const std::string b = KeyBody(4, 'b', 300);  // a two-octet new-format length
  const std::string v6 = KeyBody(6, 'c');
  const std::string user_id = "Somebody <s@example.org>";
  const std::string packets = NewPacket(6, a) + NewPacket(13, user_id) + NewPacket(2, "sig") +
                              NewPacket(14, KeyBody(4, 's')) +    // a subkey
                              OldPacket(6, KeyBody(3, 'o'), 0) +  // version 3
                              OldPacket(6, b, 1) + NewPacket(13, user_id) + OldPacket(6, v6, 2) +
                              NewPacket(6, KeyBody(4, 'd', 9000));
  const std::vector<PrimaryKey> keys = formats::PacketPrimaryKeys(packets);
  const PrimaryKey v6_key{Digest::kSha256, Bytes({0x9B}) + BigEndian(v6.size(), 4) + v6};
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], Sha1Key(a));
  EXPECT_EQ(keys[1], Sha1Key(b));
  EXPECT_EQ(keys[2], v6_key);
  EXPECT_EQ(keys[3], Sha1Key(KeyBody(4, 'd', 9000)));
  EXPECT_EQ(formats::KeyringFormOf(packets), KeyringForm::kPackets);
  EXPECT_EQ(formats::KeyringPrimaryKeys(packets), keys);
}

TEST(KeyringPackets, AnyMalformedPacketMeansNoKeysAtAll) {
  const std::string good = NewPacket(6, KeyBody(4, 'a'));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut in its body", good.substr(0, good.size() - 1)},
      {"cut in a two-octet length", good + Bytes({0xC6, 0xC5})},
      {"cut in a five-octet length", good + Bytes({0xC6, 0xFF, 0x00, 0x00})},
      {"a length past the end", good + Bytes({0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x04})},
      {"an old-format length past the end", good + Bytes({0x9A, 0xFF, 0xFF, 0xFF, 0xFF, 0x04})},
      {"a partial length", good + Bytes({0xC6, 0xE1, 0x04, 0x00})},
      {"an indeterminate length", good + Bytes({0x9B, 0x04, 0x00})},
      {"a byte that starts no packet", good + Bytes({0x41})},
      {"a version 4 key longer than its prefix can say", NewPacket(6, KeyBody(4, 'x', 0x10000))},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(formats::PacketPrimaryKeys(c.bytes).empty()) << c.name;
    EXPECT_TRUE(formats::KeyringPrimaryKeys(c.bytes).empty()) << c.name;
  }
  EXPECT_TRUE(formats::PacketPrimaryKeys("").empty());
}

// ---- Keybox --------------------------------------------------------------------------------

std::string HeaderBlob() {
  return BigEndian(32, 4) + Bytes({1, 1, 0, 0}) + "KBXf" + std::string(20, '\0');
}

// An OpenPGP blob with one key entry (what follows it, the keyblock and the rest, left out).
std::string OpenPgpBlob(int version, const std::string& fingerprint, int key_flags = 0,
                        int blob_flags = 0, int info_size = -1) {
  std::string info;
  if (version == 1) {
    info = fingerprint + BigEndian(0, 4) + BigEndian(key_flags, 2) + BigEndian(0, 2);
  } else {
    info = fingerprint + std::string(32 - fingerprint.size(), '\0') + BigEndian(key_flags, 2) +
           BigEndian(0, 2) + std::string(20, 'g');
  }
  const std::size_t size = info_size < 0 ? info.size() : static_cast<std::size_t>(info_size);
  std::string body = Bytes({2, version}) + BigEndian(blob_flags, 2) + BigEndian(0, 4) +
                     BigEndian(0, 4) + BigEndian(1, 2) + BigEndian(size, 2) + info +
                     std::string(8, 'k');
  return BigEndian(static_cast<std::uint32_t>(body.size() + 4), 4) + body;
}

TEST(KeyringKeybox, StatedFingerprintsAreReadFromEveryOpenPgpBlob) {
  const std::string first(20, '\x11');
  const std::string second(32, '\x22');
  const std::string padded(20, '\x33');
  const std::string empty_blob = BigEndian(12, 4) + Bytes({0, 1}) + std::string(6, '\0');
  const std::string keybox = HeaderBlob() + OpenPgpBlob(1, first) + empty_blob +
                             OpenPgpBlob(2, second, 0x80) + OpenPgpBlob(2, padded) +
                             OpenPgpBlob(1, std::string(20, '\x44'), 0, 0x02);  // ephemeral
  EXPECT_EQ(formats::KeyringFormOf(keybox), KeyringForm::kKeybox);
  const std::vector<PrimaryKey> expected = {
      {Digest::kStated, first}, {Digest::kStated, second}, {Digest::kStated, padded}};
  EXPECT_EQ(formats::KeyboxPrimaryKeys(keybox), expected);
  EXPECT_EQ(formats::KeyringPrimaryKeys(keybox), expected);
}

TEST(KeyringKeybox, AnyBlobWhoseLengthsDoNotFitMeansNoKeysAtAll) {
  const std::string good = HeaderBlob() + OpenPgpBlob(1, std::string(20, 'f'));
  std::string too_long = good;
  too_long[32 + 3] = '\x7F';  // the second blob's length, one byte more than there is
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut in a blob", good.substr(0, good.size() - 1)},
      {"a blob longer than the file", too_long},
      {"a blob length too small for its type", good + BigEndian(3, 4)},
      {"a few bytes after the last blob", good + Bytes({0, 0})},
      {"key information shorter than a key entry",
       HeaderBlob() + OpenPgpBlob(1, std::string(20, 'f'), 0, 0, 20)},
      {"key information larger than the blob",
       HeaderBlob() + OpenPgpBlob(1, std::string(20, 'f'), 0, 0, 4000)},
      {"an unknown blob version", HeaderBlob() + OpenPgpBlob(7, std::string(20, 'f'))},
      {"a second header blob", good + HeaderBlob()},
      {"no header blob first", OpenPgpBlob(1, std::string(20, 'f'))},
      {"an unknown blob type", good + BigEndian(8, 4) + Bytes({9, 1, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_TRUE(formats::KeyboxPrimaryKeys(c.bytes).empty()) << c.name;
}

// ---- Armour --------------------------------------------------------------------------------

// "123456789" and its CRC-24 (the published check value of OpenPGP's CRC, 0x21CF02).
const std::string kBegin = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n";
const std::string kEnd = "-----END PGP PUBLIC KEY BLOCK-----\n";

TEST(KeyringArmour, BlocksAreDecodedAndJoinedAndTheirChecksumsHeld) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> packets;
  };
  const std::string block = kBegin + "Comment: a key\n\nMTIz\nNDU2Nzg5\n=Ic8C\n" + kEnd;
  const Case cases[] = {
      {"one block with a header and its checksum", block, "123456789"},
      {"without a checksum", kBegin + "\nMTIzNDU2Nzg5\n" + kEnd, "123456789"},
      {"without headers or the blank line", kBegin + "MTIzNDU2Nzg5\n" + kEnd, "123456789"},
      {"with CR LF and text around it",
       "Fedora key\r\n" + kBegin + "\r\nMTIzNDU2Nzg5\r\n=Ic8C\r\n" + kEnd + "end\n", "123456789"},
      {"padding", kBegin + "\nMTI=\n" + kEnd, "12"},
      {"two blocks", block + block, "123456789123456789"},
      {"a checksum that does not hold", kBegin + "\nMTIzNDU2Nzg5\n=Ic8D\n" + kEnd, std::nullopt},
      {"a second block that is broken", block + kBegin + "\nMTIzNDU2Nzg5\n=AAAA\n" + kEnd,
       std::nullopt},
      {"no end line", kBegin + "\nMTIzNDU2Nzg5\n=Ic8C\n", std::nullopt},
      {"a letter outside base64", kBegin + "\nMTIz*DU2Nzg5\n" + kEnd, std::nullopt},
      {"a length that is no multiple of four", kBegin + "\nMTIzN\n" + kEnd, std::nullopt},
      {"text after the checksum", kBegin + "\nMTIz\n=Ic8C\nNDU2\n" + kEnd, std::nullopt},
      {"an empty block", kBegin + "\n" + kEnd, std::nullopt},
      {"a signature's armour, not a key's",
       "-----BEGIN PGP SIGNATURE-----\n\nMTIz\n-----END PGP SIGNATURE-----\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::DearmourPublicKeys(c.text), c.packets) << c.name;
}

TEST(KeyringForm, EachFormIsToldByItsFirstBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    KeyringForm form;
  };
  const Case cases[] = {
      {"keybox", HeaderBlob(), KeyringForm::kKeybox},
      {"armour after a byte-order mark and a blank line", "\xEF\xBB\xBF\n" + kBegin,
       KeyringForm::kArmoured},
      {"a public-key packet", NewPacket(6, KeyBody(4, 'a')), KeyringForm::kPackets},
      {"a signature packet first", NewPacket(2, "sig"), KeyringForm::kNone},
      {"armour after words about the key", "pub  4096R/D22E77F2 2009-01-19 Fedora\n\n" + kBegin,
       KeyringForm::kArmoured},
      {"armour named within a line", "see " + kBegin, KeyringForm::kNone},
      {"KBXf in a blob of another type", BigEndian(32, 4) + Bytes({2, 1, 0, 0}) + "KBXf",
       KeyringForm::kNone},
      {"nothing", "", KeyringForm::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::KeyringFormOf(c.bytes), c.form) << c.name;
}

}  // namespace
