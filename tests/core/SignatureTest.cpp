// The pure parts of signature checking: the forms of signature files, the verifier's status
// lines (as GnuPG's gpgv writes them) and the report's words for each verdict.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/KeyOrigin.h"
#include "analysis/SignatureReport.h"
#include "formats/GnupgStatus.h"
#include "formats/OpenPgpSignature.h"

namespace {

using formats::SignatureForm;
using formats::SignatureStatus;
using Outcome = formats::SignatureStatus::Outcome;

// A binary signature packet of the new format: tag 2, a one-octet length, version 4.
std::string NewFormatPacket(std::size_t body) {
  // 0xC2 is 11000010 in binary: the top two bits mark a packet of the new format and the low six
  // hold tag 2. The explicit count sets the string's length.
  std::string packet{"\xC2", 1};
  // The length counts the version byte and the filler but not the two header bytes, so
  // NewFormatPacket(10) is 12 bytes long. `body` must be 1 to 191: at 0 the filler count below
  // would wrap, and from 192 on the byte no longer means a one-octet length.
  packet.push_back(static_cast<char>(body));
  packet.push_back('\x04');
  packet.append(body - 1, '\x01');
  return packet;
}

TEST(SignatureForm, ArmourAndSignaturePacketsAreRecognisedAndNothingElse) {
  struct Case {
    const char* name;
    std::string bytes;
    SignatureForm form;
  };
  const std::string armour = "-----BEGIN PGP SIGNATURE-----\n\niHUEABYKAB0WIQ...\n";
  // Old format, tag 2, a two-octet length (0x89), version 4.
  std::string old_format{"\x89\x00\x05\x04\x00\x01\x02\x03", 8};
  const Case cases[] = {
      {"armour", armour, SignatureForm::kArmoured},
      {"armour with CR LF", "-----BEGIN PGP SIGNATURE-----\r\n\r\nabc\r\n",
       SignatureForm::kArmoured},
      {"armour after a byte-order mark and blank lines", "\xEF\xBB\xBF\n  \n" + armour,
       SignatureForm::kArmoured},
      {"new-format packet", NewFormatPacket(10), SignatureForm::kBinary},
      {"old-format packet", old_format, SignatureForm::kBinary},
      {"packet longer than the file", NewFormatPacket(10).substr(0, 8), SignatureForm::kNone},
      {"a public-key packet (tag 6)", std::string("\xC6\x03\x04\x00\x00", 5), SignatureForm::kNone},
      {"an unknown signature version", std::string("\xC2\x02\x09\x00", 4), SignatureForm::kNone},
      {"a partial length", std::string("\xC2\xE1\x04\x00", 4), SignatureForm::kNone},
      {"an indeterminate old-format length", std::string("\x8B\x04\x00", 3), SignatureForm::kNone},
      {"a clear-signed message", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n",
       SignatureForm::kNone},
      {"armour named in a text", "see -----BEGIN PGP SIGNATURE-----\n", SignatureForm::kNone},
      {"armour with words after it", "-----BEGIN PGP SIGNATURE----- x\n", SignatureForm::kNone},
      {"a checksum list", "d41d8cd98f00b204e9800998ecf8427e  a.iso\n", SignatureForm::kNone},
      {"nothing", "", SignatureForm::kNone},
      {"one byte", "\xC2", SignatureForm::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::DetachedSignatureForm(c.bytes), c.form) << c.name;
  }
  EXPECT_EQ(
      formats::ClearSignedMessageStart("-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA512\r\n"),
      0u);
  EXPECT_EQ(formats::ClearSignedMessageStart(armour), std::nullopt);
}

TEST(SignatureForm, AClearSignedMessageIsFoundWhereverItsArmourLineStands) {
  const struct {
    const char* name;
    std::string_view text;
    // The byte offset at which the armour line begins, so "a  x" with CR LF in front gives 6.
    // Being optional, it keeps a message at offset 0 apart from no message.
    std::optional<std::size_t> start;
  } cases[] = {
      {"first", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n", 0},
      {"after an added line, CR LF and blanks", "a  x\r\n-----BEGIN PGP SIGNED MESSAGE----- \r\n",
       6},
      {"the last line, without its end", "a\n-----BEGIN PGP SIGNED MESSAGE-----", 2},
      {"inside a line", "x-----BEGIN PGP SIGNED MESSAGE-----\n", std::nullopt},
      {"a detached signature's armour", "-----BEGIN PGP SIGNATURE-----\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formats::ClearSignedMessageStart(c.text), c.start) << c.name;
}

// Status lines as gpgv 2.2 wrote them for signatures made with gpg.
constexpr const char* kGood =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] KEY_CONSIDERED D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6 0\n"
    "[GNUPG:] SIG_ID VAs8NdMVPlp6U8Fpt3zexSmlxJ4 2026-12-17 1797466653\n"
    "[GNUPG:] KEY_CONSIDERED D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6 0\n"
    "[GNUPG:] GOODSIG 04488ECF42B8FAF6 T\xC3\xABst Signer <t@example.org>\n"
    "[GNUPG:] VALIDSIG D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6 2026-12-17 1797466653 0 4 0 22 8 "
    "00 D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6\n";

TEST(SignatureStatus, EachVerdictWithItsUserIdAndPrimaryKey) {
  struct Case {
    const char* name;
    std::string lines;
    Outcome outcome;
    std::string user_id;
    std::string key;
  };
  const Case cases[] = {
      {"good", kGood, Outcome::kGood, "T\xC3\xABst Signer <t@example.org>",
       "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6"},
      {"good, CR LF",
       "[GNUPG:] GOODSIG 04488ECF42B8FAF6 A <a@b>\r\n"
       "[GNUPG:] VALIDSIG AAAA0000AAAA0000AAAA0000AAAA000004488ecf42b8faf6 x x x x x x x x "
       "bbbb0000bbbb0000bbbb0000bbbb0000bbbb0002\r\n",
       Outcome::kGood, "A <a@b>", "BBBB0000BBBB0000BBBB0000BBBB0000BBBB0002"},
      {"GOODSIG with the VALIDSIG of another key is not good",
       "[GNUPG:] GOODSIG 04488ECF42B8FAF6 A <a@b>\n"
       "[GNUPG:] VALIDSIG AAAA0000AAAA0000AAAA0000AAAA0000AAAA0001 x x x x x x x x "
       "AAAA0000AAAA0000AAAA0000AAAA0000AAAA0001\n",
       Outcome::kUnreadable, "", ""},
      {"a subkey signed: the primary key is named",
       "[GNUPG:] GOODSIG 1111222233334444 Sub Signer\n"
       "[GNUPG:] VALIDSIG 1111111111111111111111111111222233334444 2026-01-01 1 0 4 0 22 8 00 "
       "9999888877776666555544443333222211110000\n",
       Outcome::kGood, "Sub Signer", "9999888877776666555544443333222211110000"},
      {"GOODSIG without VALIDSIG is not good", "[GNUPG:] GOODSIG 04488ECF42B8FAF6 A\n",
       Outcome::kUnreadable, "", ""},
      {"key expired",
       "[GNUPG:] NEWSIG old@example.org\n"
       "[GNUPG:] KEY_CONSIDERED F4F3FA94A074281AF89CDB293C7ECEAE2100248E 0\n"
       "[GNUPG:] KEYEXPIRED 1577923200\n"
       "[GNUPG:] EXPKEYSIG 3C7ECEAE2100248E Old Key <old@example.org>\n"
       "[GNUPG:] VALIDSIG F4F3FA94A074281AF89CDB293C7ECEAE2100248E 2020-01-01 1577836860 0 4 0 1 "
       "10 00 F4F3FA94A074281AF89CDB293C7ECEAE2100248E\n",
       Outcome::kGoodKeyExpired, "Old Key <old@example.org>",
       "F4F3FA94A074281AF89CDB293C7ECEAE2100248E"},
      {"signature expired",
       "[GNUPG:] EXPSIG 3C7ECEAE2100248E Old Key <old@example.org>\n"
       "[GNUPG:] VALIDSIG F4F3FA94A074281AF89CDB293C7ECEAE2100248E 2020-01-01 1577836860 0 4 0 1 "
       "10 00 F4F3FA94A074281AF89CDB293C7ECEAE2100248E\n",
       Outcome::kSignatureExpired, "Old Key <old@example.org>",
       "F4F3FA94A074281AF89CDB293C7ECEAE2100248E"},
      {"key revoked",
       "[GNUPG:] NEWSIG rev@example.org\n"
       "[GNUPG:] KEY_CONSIDERED 6AEAF43CB096D8A65CD854AE3B10182BBB515CB2 0\n"
       "[GNUPG:] REVKEYSIG 3B10182BBB515CB2 Revoked Key <rev@example.org>\n"
       "[GNUPG:] VALIDSIG 6AEAF43CB096D8A65CD854AE3B10182BBB515CB2 2026-12-17 1797466666 0 4 0 22 "
       "8 00 6AEAF43CB096D8A65CD854AE3B10182BBB515CB2\n",
       Outcome::kKeyRevoked, "Revoked Key <rev@example.org>",
       "6AEAF43CB096D8A65CD854AE3B10182BBB515CB2"},
      {"bad: the key considered is named",
       "[GNUPG:] NEWSIG\n"
       "[GNUPG:] KEY_CONSIDERED D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6 0\n"
       "[GNUPG:] BADSIG 04488ECF42B8FAF6 T\xC3\xABst Signer <t@example.org>\n",
       Outcome::kBad, "", "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6"},
      {"no key: the fingerprint that the signature names",
       "[GNUPG:] NEWSIG\n"
       "[GNUPG:] ERRSIG 04488ECF42B8FAF6 22 8 00 1797466653 9 "
       "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6\n"
       "[GNUPG:] NO_PUBKEY 04488ECF42B8FAF6\n",
       Outcome::kNoKey, "", "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6"},
      {"no key, no fingerprint in the signature: its key ID",
       "[GNUPG:] ERRSIG 04488ecf42b8faf6 1 8 00 1797466653 9 -\n"
       "[GNUPG:] NO_PUBKEY 04488ECF42B8FAF6\n",
       Outcome::kNoKey, "", "04488ECF42B8FAF6"},
      {"another error", "[GNUPG:] ERRSIG 04488ECF42B8FAF6 99 8 00 1797466653 4 -\n",
       Outcome::kUnreadable, "", ""},
      {"not a signature", "[GNUPG:] NODATA 1\n[GNUPG:] NODATA 2\n", Outcome::kUnreadable, "", ""},
      {"nothing", "", Outcome::kUnreadable, "", ""},
      {"the words for people are not read", "gpg: Good signature from \"A\"\n",
       Outcome::kUnreadable, "", ""},
      {"an escaped user ID",
       "[GNUPG:] GOODSIG 04488ECF42B8FAF6 A%25B %0Ax\n"
       "[GNUPG:] VALIDSIG D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6\n",
       Outcome::kGood, "A%B \nx", "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SignatureStatus> read = formats::ReadSignatureStatus(c.lines);
    ASSERT_EQ(read.size(), 1u);
    const SignatureStatus& status = read.front();
    EXPECT_EQ(status.outcome, c.outcome);
    EXPECT_EQ(status.user_id, c.user_id);
    EXPECT_EQ(status.key, c.key);
  }
}

// Status lines of a signature that gpgv could not check for want of the key.
constexpr const char* kNoKey =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] ERRSIG 1111222233334444 22 8 00 1797466653 9 "
    "AAAABBBBCCCCDDDDEEEEFFFF1111222233334444\n"
    "[GNUPG:] NO_PUBKEY 1111222233334444\n";
constexpr const char* kBad =
    "[GNUPG:] NEWSIG\n"
    "[GNUPG:] KEY_CONSIDERED D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6 0\n"
    "[GNUPG:] BADSIG 04488ECF42B8FAF6 T\xC3\xABst Signer <t@example.org>\n";

std::vector<Outcome> OutcomesOf(const std::vector<SignatureStatus>& statuses) {
  std::vector<Outcome> outcomes;
  for (const SignatureStatus& status : statuses) outcomes.push_back(status.outcome);
  return outcomes;
}

TEST(SignatureStatus, EverySignatureOfOneVerificationCountsInItsOrder) {
  const struct {
    const char* name;
    std::string lines;
    std::vector<Outcome> outcomes;
  } cases[] = {
      {"a missing key before a bad signature",
       std::string(kNoKey) + kBad,
       {Outcome::kNoKey, Outcome::kBad}},
      {"a bad signature before a missing key",
       std::string(kBad) + kNoKey,
       {Outcome::kBad, Outcome::kNoKey}},
      {"good, then bad", std::string(kGood) + kBad, {Outcome::kGood, Outcome::kBad}},
      {"three",
       std::string(kNoKey) + kGood + kBad,
       {Outcome::kNoKey, Outcome::kGood, Outcome::kBad}},
      // Without NEWSIG lines, a verdict after a verdict is the next signature's.
      {"no NEWSIG lines",
       "[GNUPG:] ERRSIG 1111222233334444 22 8 00 1797466653 9 -\n"
       "[GNUPG:] NO_PUBKEY 1111222233334444\n"
       "[GNUPG:] BADSIG 04488ECF42B8FAF6 X\n",
       {Outcome::kNoKey, Outcome::kBad}},
      {"a revoked key after a good signature",
       std::string(kGood) + "[GNUPG:] REVKEYSIG 3B10182BBB515CB2 R\n",
       {Outcome::kGood, Outcome::kKeyRevoked}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SignatureStatus> read = formats::ReadSignatureStatus(c.lines);
    EXPECT_EQ(OutcomesOf(read), c.outcomes);
    const bool rejects =
        std::find(c.outcomes.begin(), c.outcomes.end(), Outcome::kBad) != c.outcomes.end() ||
        std::find(c.outcomes.begin(), c.outcomes.end(), Outcome::kKeyRevoked) != c.outcomes.end();
    EXPECT_EQ(analysis::SignaturesReject(read), rejects);
  }
  // The keys stay with their own signatures.
  const std::vector<SignatureStatus> read =
      formats::ReadSignatureStatus(std::string(kNoKey) + kGood);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key, "AAAABBBBCCCCDDDDEEEEFFFF1111222233334444");
  EXPECT_EQ(read[1].key, "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6");
  EXPECT_EQ(read[1].signature_id, "VAs8NdMVPlp6U8Fpt3zexSmlxJ4");
}

TEST(SignatureReport, TheSameSignatureFoundTwiceIsReportedOnceAndABadOneAlways) {
  analysis::Signatures found;
  analysis::AddSignatures(found, formats::ReadSignatureStatus(kGood));  // file.sig
  analysis::AddSignatures(found, formats::ReadSignatureStatus(kGood));  // file.asc, the same
  analysis::AddSignatures(found, formats::ReadSignatureStatus(std::string(kBad) + kBad));
  EXPECT_EQ(OutcomesOf(found),
            (std::vector<Outcome>{Outcome::kGood, Outcome::kBad, Outcome::kBad}));
}

SignatureStatus Status(Outcome outcome, std::string user_id, std::string key) {
  SignatureStatus status = formats::StatusOf(outcome);
  status.user_id = std::move(user_id);
  status.key = std::move(key);
  return status;
}

TEST(SignatureReport, AUserIdNeverBreaksTheLineNorTurnsItAround) {
  // A user ID as an attacker would choose it: a key line of its own with another key's
  // fingerprint, after each kind of line break and with a right-to-left override.
  const std::string forged = "・署名の鍵：8258 30B0 BA6E 02FF 9142 C437 A18E E60E 6404 ABE9";
  for (const std::string& brk :
       {std::string("\n"), std::string("\r"), std::string("\r\n"), std::string("\xE2\x80\xA9"),
        std::string("\xE2\x80\xA8"), std::string("\xC2\x85"), std::string("\xE2\x80\xAE")}) {
    const std::string escaped_lines = "[GNUPG:] GOODSIG 04488ECF42B8FAF6 Evil Mirror" + brk +
                                      forged +
                                      "\n[GNUPG:] VALIDSIG "
                                      "D7FFDCDEA2FC76932448EE4504488ECF42B8FAF6\n";
    // GnuPG writes the control bytes of a user ID as %XX; the reader unescapes them.
    std::string escaped;
    for (const char ch : brk) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte < 0x20) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", byte);
        escaped += hex;
      } else {
        escaped.push_back(ch);
      }
    }
    std::string lines = escaped_lines;
    lines.replace(lines.find(brk), brk.size(), escaped);
    const std::vector<std::string> report =
        analysis::SignatureLines("file.bin", formats::ReadSignatureStatus(lines));
    ASSERT_EQ(report.size(), 2u) << lines;
    EXPECT_EQ(report[0], "・署名(file.bin)：正しい署名です（Evil Mirror\xEF\xBF\xBD" +
                             std::string(brk == "\r\n" ? "\xEF\xBF\xBD" : "") + forged + "）");
    EXPECT_EQ(report[1], "・署名の鍵：D7FF DCDE A2FC 7693 2448 EE45 0448 8ECF 42B8 FAF6");
  }
}

TEST(SignatureReport, LinesForEachVerdict) {
  struct Case {
    SignatureStatus status;
    std::vector<std::string> lines;
    bool rejects;
  };
  const std::string fpr = "825830B0BA6E02FF9142C437A18EE60E6404ABE9";
  const std::string key = "・署名の鍵：8258 30B0 BA6E 02FF 9142 C437 A18E E60E 6404 ABE9";
  const Case cases[] = {
      {Status(Outcome::kGood, "Debian CD signing key <debian-cd@lists.debian.org>", fpr),
       {"・署名(SHA256SUMS)：正しい署名です（Debian CD signing key "
        "<debian-cd@lists.debian.org>）",
        key},
       false},
      {Status(Outcome::kGoodKeyExpired, "A", fpr),
       {"・署名(SHA256SUMS)：正しい署名ですが、鍵の期限が切れています（A）", key},
       false},
      {Status(Outcome::kSignatureExpired, "A", fpr),
       {"・署名(SHA256SUMS)：署名の期限が切れています（A）", key},
       false},
      {Status(Outcome::kKeyRevoked, "A", fpr),
       {"・署名(SHA256SUMS)：鍵が失効しています！（A）", key},
       true},
      {Status(Outcome::kBad, "", fpr), {"・署名(SHA256SUMS)：署名が正しくありません！", key}, true},
      {Status(Outcome::kNoKey, "", "A18EE60E6404ABE9"),
       {"・署名(SHA256SUMS)：鍵がないため確かめられません", "・署名の鍵：A18E E60E 6404 ABE9"},
       false},
      {Status(Outcome::kUnreadable, "", ""), {"・署名(SHA256SUMS)：署名を読み取れません"}, false},
      {formats::StatusOf(Outcome::kNoVerifier),
       {"・署名(SHA256SUMS)：署名を確かめられません（gpgv がありません）"},
       false},
      {Status(Outcome::kFileChanged, "", fpr),
       {"・署名(SHA256SUMS)：ファイルが変わったため確かめられません"},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(analysis::SignatureLines("SHA256SUMS", {c.status}), c.lines);
    EXPECT_EQ(analysis::SignatureRejects(c.status), c.rejects) << c.lines.front();
  }
}

// The origin line follows the key line only where a keyring of the check holds the signer's
// primary key and the verifier found it there; the keyring's path is outside text.
TEST(SignatureReport, TheKeyringThatHoldsTheKeyIsNamedAfterTheKeyLine) {
  const std::string fpr = "825830B0BA6E02FF9142C437A18EE60E6404ABE9";
  std::string stated;
  for (std::size_t i = 0; i < fpr.size(); i += 2)
    stated.push_back(static_cast<char>(std::stoi(fpr.substr(i, 2), nullptr, 16)));
  const formats::PrimaryKey key{formats::PrimaryKey::Digest::kStated, stated};
  using Owner = platform::KeyringOrigin::Owner;
  const std::vector<platform::CheckKeyring> keyrings = {
      {{Owner::kUser, {}, {}, "/home/u/.gnupg/pubring.kbx"}, "/home/u/.gnupg/pubring.kbx", {key}},
      {{Owner::kPublisher, "debian-keyring", {}, "/srv/keys/line\nbreak.gpg"}, "/tmp/copy", {key}},
  };
  const std::string key_line = "・署名の鍵：8258 30B0 BA6E 02FF 9142 C437 A18E E60E 6404 ABE9";
  const std::string origin =
      "・署名の鍵の出所：debian-keyring パッケージ（/srv/keys/line\xEF\xBF\xBD"
      "break.gpg）";
  struct Case {
    SignatureStatus status;
    bool named;
  };
  const Case cases[] = {
      {Status(Outcome::kGood, "A", fpr), true},
      {Status(Outcome::kGood, "A", fpr.substr(0, 20) + " " + fpr.substr(20)), true},
      {Status(Outcome::kGoodKeyExpired, "A", fpr), true},
      {Status(Outcome::kKeyRevoked, "A", fpr), true},
      {Status(Outcome::kBad, "", fpr), true},
      {Status(Outcome::kGood, "A", "A18EE60E6404ABE9"), false},  // a key ID names no keyring
      {Status(Outcome::kGood, "A", "0000" + fpr.substr(4)), false},
      {Status(Outcome::kNoKey, "", fpr), false},
      {Status(Outcome::kFileChanged, "", fpr), false},
  };
  for (const Case& c : cases) {
    std::vector<SignatureStatus> signatures{c.status};
    analysis::CreditSigners(signatures, keyrings);
    const std::vector<std::string> lines = analysis::SignatureLines("SHA256SUMS", signatures);
    SCOPED_TRACE(lines.front() + " " + c.status.key);
    EXPECT_EQ(!lines.empty() && lines.back() == origin, c.named);
    if (c.named) {
      EXPECT_EQ(lines.size(), 3u) << "the key line, then the origin line";
    }
  }
  // Without the keyrings of the check (a verifier that the tests made), none is named.
  std::vector<SignatureStatus> unknown{Status(Outcome::kGood, "A", fpr)};
  analysis::CreditSigners(unknown,
                          std::optional<verify::Verifier>(verify::Verifier{"gpgv", {}, nullptr}));
  EXPECT_EQ(analysis::SignatureLines("SHA256SUMS", unknown).back(), key_line);
}

}  // namespace
