// The comparison of the expected digest with the computed one, where its result line goes, and
// when Compare can be pressed.

#include "analysis/Comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using analysis::CompareButtonEnabled;
using analysis::CompareDigests;
using analysis::ComparisonOutcome;
using analysis::ReplacesLastLine;

// 32 lower-case hex digits, the length of an MD5 digest. The tests build their other inputs from
// it by cutting, prefixing and repeating, so a change of its length would shift the boundaries
// they rely on: 31 and 33 digits here, 40, 64 and 128 further down.
const std::string kDigest = "0123456789abcdef0123456789abcdef";

// Only the expected side varies in the table, against a computed side that stays `kDigest`.
// Nothing is trimmed before comparing, so a blank at either end makes the two different.
TEST(ComparisonTest, EqualIgnoringTheCaseOfLettersOnly) {
  struct Case {
    const char* name;
    std::string expected;
    ComparisonOutcome outcome;
  };
  // A text of another length is simply different, not an error: the 31-digit prefix agrees in each
  // digit it has and still does not count as equal.
  const Case cases[] = {
      {"same", kDigest, ComparisonOutcome::kEqual},
      {"upper case", "0123456789ABCDEF0123456789ABCDEF", ComparisonOutcome::kEqual},
      {"mixed case", "0123456789AbCdEf0123456789aBcDeF", ComparisonOutcome::kEqual},
      {"leading space", " " + kDigest, ComparisonOutcome::kDifferent},
      {"trailing space", kDigest + " ", ComparisonOutcome::kDifferent},
      {"one digit off", "1123456789abcdef0123456789abcdef", ComparisonOutcome::kDifferent},
      {"a prefix", kDigest.substr(0, 31), ComparisonOutcome::kDifferent},
      {"three letters", "abc", ComparisonOutcome::kDifferent},
      // Bytes that only differ from ASCII letters by their high bit are no case variants.
      {"high-bit twin of a letter", std::string("\xE1") + kDigest.substr(1),
       ComparisonOutcome::kDifferent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareDigests(c.expected, kDigest), c.outcome);
  }
  // The computed side is lower-cased too.
  EXPECT_EQ(CompareDigests(kDigest, "0123456789ABCDEF0123456789ABCDEF"), ComparisonOutcome::kEqual);
}

TEST(ComparisonTest, ResultTextsAndTheirMarker) {
  EXPECT_EQ(analysis::ResultLine(ComparisonOutcome::kEqual),
            "・比較結果：ハッシュ値が一致しました！");
  EXPECT_EQ(analysis::ResultLine(ComparisonOutcome::kDifferent),
            "・比較結果：ハッシュ値が一致しません！");
  EXPECT_EQ(analysis::ResultBoxText(ComparisonOutcome::kEqual),
            "ハッシュ値（MD5）が一致しました。");
  EXPECT_EQ(analysis::ResultBoxText(ComparisonOutcome::kDifferent),
            "ハッシュ値（MD5）が一致しません。");
  // Ties the two halves together: what ResultLine writes must be recognised by IsResultLine. If a
  // reworded text lost the marker, an earlier result could no longer be told from other lines.
  for (auto outcome : {ComparisonOutcome::kEqual, ComparisonOutcome::kDifferent})
    EXPECT_TRUE(analysis::IsResultLine(analysis::ResultLine(outcome)));
}

TEST(ComparisonTest, AResultReplacesAnEarlierOneOnlyOutsideTheEndOfAnAnalysis) {
  struct Case {
    bool end_of_analysis;
    const char* last_line;
    bool replaces;
  };
  // The first and the seventh case have the same last line and differ only in the flag: at the end
  // of an analysis even a result line stays where it is.
  const Case cases[] = {
      {false, "・比較結果：ハッシュ値が一致しました！", true},
      {false, "・比較結果：ハッシュ値が一致しません！", true},
      {false, "text before ・比較結果：and after", true},  // the marker anywhere
      {false, "・ハッシュ値(MD5)：0123456789abcdef0123456789abcdef", false},
      {false, "比較結果", false},  // without the bullet and the full-width colon
      {false, "", false},
      {true, "・比較結果：ハッシュ値が一致しました！", false},
      {true, "・ハッシュ値(MD5)：0123456789abcdef0123456789abcdef", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_line);
    EXPECT_EQ(ReplacesLastLine(c.end_of_analysis, c.last_line), c.replaces);
  }
}

// Whether the two digests match plays no part: 32 times "f" enables the button beside a different
// computed digest. The lengths of the SHA digests are accepted as well, which the four-hash test
// covers.
TEST(ComparisonTest, CompareNeedsADigestAndExactly32HexDigits) {
  struct Case {
    const char* name;
    std::string current;
    std::string expected;
    bool enabled;
  };
  // The bad-character cases keep the length at 32 bytes, so that only the character can be the
  // reason for refusal: the full-width digit takes 3 bytes and 29 digits follow it. The NUL is
  // built with a count because a literal would end at it.
  const Case cases[] = {
      {"digest and 32 digits", kDigest, kDigest, true},
      {"upper case digits", kDigest, "0123456789ABCDEF0123456789ABCDEF", true},
      {"another valid digest", kDigest, "ffffffffffffffffffffffffffffffff", true},
      {"no computed digest", "", kDigest, false},
      {"empty expected", kDigest, "", false},
      {"31 digits", kDigest, kDigest.substr(1), false},
      {"33 digits", kDigest, kDigest + "0", false},
      {"leading space", kDigest, " " + kDigest.substr(1), false},
      {"a g among them", kDigest, "g123456789abcdef0123456789abcdef", false},
      {"a full-width digit (3 bytes)", kDigest, "\xEF\xBC\x90" + kDigest.substr(3), false},
      {"a NUL among them", kDigest, std::string(1, '\0') + kDigest.substr(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareButtonEnabled(c.current, c.expected), c.enabled);
  }
}

TEST(ComparisonTest, CompareTakesADigestOfAnyOfTheFourHashesAndSaysWhichShaItNeeds) {
  // Only the lengths matter here; these are not digests of real data. 32 + 8 gives 40 digits for
  // SHA-1, 32 + 32 gives 64 for SHA-256, and twice that gives 128 for SHA-512.
  const std::string sha1 = kDigest + "01234567";
  const std::string sha256 = kDigest + kDigest;
  const std::string sha512 = sha256 + sha256;
  struct Case {
    const char* name;
    std::string expected;
    bool enabled;                              // with a computed digest
    // Empty for an MD5 digest and for an unusable text alike, so this value alone does not tell
    // whether the text is valid; `enabled` does.
    std::optional<digest::HashKind> sha_kind;  // what it is compared with, beside MD5
  };
  const Case cases[] = {
      {"MD5", kDigest, true, std::nullopt},
      {"SHA-1", sha1, true, digest::HashKind::kSha1},
      {"SHA-256", sha256, true, digest::HashKind::kSha256},
      {"SHA-256 in upper case", "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789",
       true, digest::HashKind::kSha256},
      {"SHA-512", sha512, true, digest::HashKind::kSha512},
      {"39 digits", sha1.substr(1), false, std::nullopt},
      {"41 digits", sha1 + "0", false, std::nullopt},
      {"65 digits", sha256 + "0", false, std::nullopt},
      {"127 digits", sha512.substr(1), false, std::nullopt},
      {"SHA-256 with a trailing space", sha256 + " ", false, std::nullopt},
      {"a g among 64", "g" + sha256.substr(1), false, std::nullopt},
      {"three letters", "abc", false, std::nullopt},
  };
  // Each text is tried with and without a computed digest, since a valid expected text alone must
  // not enable the button. ExpectedShaKind takes the expected text only, so its answer does not
  // depend on what has been computed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareButtonEnabled(kDigest, c.expected), c.enabled);
    EXPECT_FALSE(CompareButtonEnabled("", c.expected)) << "nothing computed yet";
    EXPECT_EQ(analysis::ExpectedShaKind(c.expected), c.sha_kind);
  }
  // SHA digests compare as MD5 ones do: letter case alone makes no difference.
  EXPECT_EQ(CompareDigests("ABCDEF0123456789ABCDEF0123456789ABCDEF01",
                           "abcdef0123456789abcdef0123456789abcdef01"),
            ComparisonOutcome::kEqual);
  // Only the 64th digit differs, "f" against "e": a comparison that stopped after MD5's 32 digits
  // would call these equal.
  EXPECT_EQ(CompareDigests(sha256, sha256.substr(0, 63) + "e"), ComparisonOutcome::kDifferent);
}

}  // namespace
