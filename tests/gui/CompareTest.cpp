// The comparison on the real window: result lines and where they go, the message boxes and their
// place on the screen, the busy cursor, the Compare button and its enabled state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FormFixture.h"

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kNameLine = "・ファイル名：image.iso";
const std::string kDigestLine = "・ハッシュ値(MD5)：0123456789abcdef0123456789abcdef";
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";
const std::string kMismatchLine = "・比較結果：ハッシュ値が一致しません！";
const std::string kMatchBox = "ハッシュ値（MD5）が一致しました。";
const std::string kMismatchBox = "ハッシュ値（MD5）が一致しません。";

using Lines = std::vector<std::string>;

// Starts each test from a report of two lines and a known digest, so a result line is the third.
// CompareAndReport reads the expected text from Edit1 and the digest from CurrentDigest, and its
// flag says whether it runs at the end of an analysis.
class CompareTest : public FormFixture {
 protected:
  CompareTest() {
    // CurrentDigest belongs to the whole program, not to the form. The destructor empties it so
    // that a later test does not inherit a digest.
    CurrentDigest = kDigest;
    // Zero stays below the 1048576 bytes from which the end of an analysis takes the busy cursor
    // back. Only the cursor test sets other sizes.
    CurrentFileSize = 0;
    // The report as an analysis leaves it before its comparison.
    form.Memo1.Clear();
    form.Memo1.Append(kNameLine);
    form.Memo1.Append(kDigestLine);
  }
  ~CompareTest() override { CurrentDigest.clear(); }

  // The report's lines after the first.
  Lines LinesAfterTheName() const {
    const Lines lines = ReportLines();
    // An empty report must be returned as it is: begin() + 1 on an empty vector is undefined.
    return lines.empty() ? lines : Lines(lines.begin() + 1, lines.end());
  }
};

// Letter case does not matter, but each other difference does: a space before or after the digits
// is not trimmed, and a full-width digit does not count as its ASCII twin.
TEST_F(CompareTest, OutcomeDecidesTheLineTheBoxTextItsIconAndCaption) {
  struct Case {
    const char* expected;
    bool equal;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true},
      {"0123456789ABCDEF0123456789ABCDEF", true},
      {"0123456789aBcDeF0123456789AbCdEf", true},
      {" 0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcdef ", false},
      {"0123456789abcdeg0123456789abcdef", false},
      {"０123456789abcdef0123456789abcdef", false},  // a full-width digit
      {"abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The recorded boxes add up across calls, so they are cleared for the size check and front()
    // to speak of this case alone.
    boxes.clear();
    form.Edit1.SetText(c.expected);
    form.Memo1.ReplaceLast(kDigestLine);
    form.CompareAndReport(true);

    EXPECT_EQ(ReportLines(), (Lines{kNameLine, kDigestLine, c.equal ? kMatchLine : kMismatchLine}));
    // Must be an ASSERT, since front() below is undefined when no box was recorded.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const RecordedBox& box = boxes.boxes().front();
    EXPECT_EQ(box.text, c.equal ? kMatchBox : kMismatchBox);
    EXPECT_EQ(box.type, c.equal ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning);
    EXPECT_EQ(box.caption, c.equal ? "情報" : "警告");
    EXPECT_EQ(box.button_text, "OK");
    // The box stands 116 to the right of the window's position and 112 below it, so this place
    // means a window at (0, 0). BoxFollowsTheWindowAndItsReport checks the same offset from
    // another position.
    EXPECT_EQ(box.position, (TPoint{116, 112}));
    // Take the result line away for the next case.
    form.Memo1.Clear();
    form.Memo1.Append(kNameLine);
    form.Memo1.Append(kDigestLine);
  }
}

TEST_F(CompareTest, AtTheEndOfAnAnalysisTheLineIsAlwaysAppended) {
  form.Edit1.SetText(kDigest);
  form.Memo1.Append(kMismatchLine);  // a result line last: still no replacing
  // With true the last line is not examined, so the mismatch line from before stays and the new
  // result follows it.
  form.CompareAndReport(true);
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMismatchLine, kMatchLine}));
}

TEST_F(CompareTest, OtherwiseAnEarlierResultLineAtTheEndIsReplaced) {
  form.Edit1.SetText(kDigest);
  form.CompareAndReport(false);  // the digest line is last: appended
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMatchLine}));
  form.CompareAndReport(false);  // replaced, not added
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMatchLine}));
  form.Edit1.SetText("ffffffffffffffffffffffffffffffff");
  form.CompareAndReport(false);  // another outcome replaces it too
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMismatchLine}));
  // A line holding the marker anywhere counts as a result line.
  form.Memo1.ReplaceLast("note ・比較結果：earlier");
  // Edit1 still holds the digits f, so the note gives way to the mismatch line.
  form.CompareAndReport(false);
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMismatchLine}));
  // The boxes are not cleared in this test: four calls, one box each, whether the line was
  // appended or replaced.
  EXPECT_EQ(boxes.boxes().size(), 4u);
}

TEST_F(CompareTest, CompareButtonComparesOnlyWithBothTexts) {
  form.Edit1.SetText(kDigest);
  form.Button7Click();
  // The second click replaces the result line but opens a box of its own, hence one line and two
  // boxes below.
  form.Button7Click();
  EXPECT_EQ(LinesAfterTheName(), (Lines{kDigestLine, kMatchLine}));
  EXPECT_EQ(boxes.boxes().size(), 2u);

  const std::string before = form.Memo1.Text();
  boxes.clear();
  form.Edit1.Clear();
  form.Button7Click();
  // The expected text is put back so that the missing digest is the only reason left for the
  // second click to do nothing.
  form.Edit1.SetText(kDigest);
  CurrentDigest.clear();
  form.Button7Click();
  EXPECT_EQ(form.Memo1.Text(), before);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CompareTest, CompareButtonLeavesTheButtonsAsTheyAre) {
  form.Edit1.SetText(kDigest);
  form.UpdateCompareButton();
  // A disabled button would ignore the click, and the checks after it would then fail for the
  // wrong reason.
  ASSERT_TRUE(form.Button7.Enabled());
  Click(form.Button7);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(form.Button7.Enabled());
}

TEST_F(CompareTest, BoxFollowsTheWindowAndItsReport) {
  form.Edit1.SetText(kDigest);
  form.SetPosition({100, 50});
  // A move may take effect only after the window's events are handled. Comparing earlier could
  // place the box by the old position.
  ASSERT_TRUE(WaitUntil([&] { return form.Position() == TPoint{100, 50}; }));
  form.CompareAndReport(false);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // 100 + 116 = 216 and 50 + 112 = 162.
  EXPECT_EQ(boxes.boxes().back().position, (TPoint{216, 162}));
}

TEST_F(CompareTest, NegativeCoordinateIsNotAppliedAndBothNegativeCentreTheBox) {
  form.Edit1.SetText(kDigest);
  form.SetPosition({-200, 50});  // X comes out at -84
  ASSERT_TRUE(WaitUntil([&] { return form.Position() == TPoint{-200, 50}; }));
  form.CompareAndReport(false);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // Each axis is judged by itself: X is dropped because -200 + 116 is negative, while Y is still
  // applied as 50 + 112 = 162.
  EXPECT_EQ(boxes.boxes().back().position.Y, 162);
  EXPECT_GE(boxes.boxes().back().position.X, 0);

  // Both negative: the box is centred on the screen (where exactly, the widget set's own tests
  // say), and so on it.
  boxes.clear();
  // -300 + 116 = -184 and -300 + 112 = -188, so neither coordinate can be applied.
  form.SetPosition({-300, -300});
  ASSERT_TRUE(WaitUntil([&] { return form.Position() == TPoint{-300, -300}; }));
  form.CompareAndReport(false);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_GE(boxes.boxes().back().position.X, 0);
  EXPECT_GE(boxes.boxes().back().position.Y, 0);
}

// The cursor is taken back only when both conditions hold: the end of an analysis and a size of at
// least 1048576. The cases stand on both sides of that limit and vary the flag at the limit
// itself.
TEST_F(CompareTest, BusyCursorIsTakenBackBeforeTheBoxForLargeFilesAtTheEndOfAnAnalysis) {
  struct Case {
    std::int64_t size;
    bool end_of_analysis;
    bool busy_under_the_box;
  };
  const Case cases[] = {
      {1048576, true, false},
      {1048575, true, true},
      {1048576, false, true},
      {-1, true, true},
  };
  form.Edit1.SetText(kDigest);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.end_of_analysis ? " at the end" : ""));
    CurrentFileSize = c.size;
    // Set anew in each round, because an earlier one may have taken the busy cursor away.
    form.Memo1.SetCursor(TCursor::crHourGlass);
    // Stays empty if no box opens, which keeps "no box" apart from "not busy".
    std::optional<bool> busy;
    // The cursor has to be read while the box is up, not after CompareAndReport returns. The
    // observer refers to this round's variable, so no box may open after the round until a new
    // observer is set.
    boxes.SetObserver([&](const RecordedBox&) { busy = ShowsBusyCursor(form.Memo1); });
    form.CompareAndReport(c.end_of_analysis);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(*busy, c.busy_under_the_box);
  }
}

// Enabling needs a digest to compare with and exactly 32, 40, 64 or 128 hex digits. The length
// need not fit the current digest: 40 digits enable the button although kDigest has 32.
TEST_F(CompareTest, CompareIsEnabledForADigestAndTheDigitsOfOneOfTheFourHashes) {
  struct Case {
    const char* text;
    bool with_digest;
    bool enabled;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true, true},
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true, true},
      {"0123456789abcdef0123456789abcdef", false, false},
      {"0123456789abcdef0123456789abcde", true, false},
      {"0123456789abcdef0123456789abcdef0", true, false},
      {"0123456789abcdef0123456789abcdef01234567", true, true},                          // SHA-1
      {"0123456789abcdef0123456789abcdef0123456789ABCDEF0123456789ABCDEF", true, true},  // SHA-256
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
       true, true},  // SHA-512
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
       "0123456789abcdef0123456789abcdef",
       true, false},  // 96 digits: SHA-384 is not computed
      {"0123456789abcdef0123456789abcdef01234567", false, false},
      {" 123456789abcdef0123456789abcdef", true, false},
      {"0123456789abcdeg0123456789abcdef", true, false},
      {"０123456789abcdef0123456789abcdef", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CurrentDigest = c.with_digest ? kDigest : "";
    // Starts from the opposite state, so a button that is never updated fails the case.
    form.Button7.SetEnabled(!c.enabled);
    form.Edit1.SetText(c.text);
    form.UpdateCompareButton();
    EXPECT_EQ(form.Button7.Enabled(), c.enabled);
  }
  // Every change of the text re-evaluates the button, also a key typed into the field.
  CurrentDigest = kDigest;
  form.Edit1.Clear();
  // 31 digits are one short, so the button must stay disabled until the next key completes the 32.
  TypeText(form.Edit1, "0123456789abcdef0123456789abcde");
  EXPECT_FALSE(form.Button7.Enabled());
  TypeText(form.Edit1, "f");
  // Shows that the typed keys reached the field, so the enabled button below is due to the full
  // text.
  EXPECT_EQ(form.Edit1.Text(), "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(form.Button7.Enabled());
}

}  // namespace
