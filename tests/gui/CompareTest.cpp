// The comparison on the real window: result lines and where they go, the message boxes and their
// place on the screen, the busy cursor, the Compare button and its enabled state.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <string>

#include "app/ReportView.h"
#include "app/Unit1.h"
#include "support/ModalBoxes.h"

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef";
const QString kDigestLine = QStringLiteral("・ハッシュ値(MD5)：0123456789abcdef0123456789abcdef");
const QString kMatchLine = QStringLiteral("・比較結果：ハッシュ値が一致しました！");
const QString kMismatchLine = QStringLiteral("・比較結果：ハッシュ値が一致しません！");
const QString kMatchBox = QStringLiteral("ハッシュ値（MD5）が一致しました。");
const QString kMismatchBox = QStringLiteral("ハッシュ値（MD5）が一致しません。");

QStringList Lines(const QPlainTextEdit& memo) {
  return memo.toPlainText().split(QLatin1Char('\n'));
}

class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDigest = kDigest;
    CurrentFileSize = 0;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The report as an analysis leaves it before its comparison.
    report::Clear(form.Memo1);
    report::Append(form.Memo1, QStringLiteral("・ファイル名：image.iso"));
    report::Append(form.Memo1, kDigestLine);
  }
  void TearDown() override { CurrentDigest.clear(); }

  ModalBoxAnswerer answerer;
  TForm1 form;
};

TEST_F(CompareTest, OutcomeDecidesTheLineTheBoxTextItsIconAndCaption) {
  struct Case {
    const char16_t* expected;
    bool equal;
  };
  const Case cases[] = {
      {u"0123456789abcdef0123456789abcdef", true},
      {u"0123456789ABCDEF0123456789ABCDEF", true},
      {u"0123456789aBcDeF0123456789AbCdEf", true},
      {u" 0123456789abcdef0123456789abcdef", false},
      {u"0123456789abcdef0123456789abcdef ", false},
      {u"0123456789abcdeg0123456789abcdef", false},
      {u"０123456789abcdef0123456789abcdef", false},  // a full-width digit
      {u"abc", false},
  };
  for (const Case& c : cases) {
    const QString expected = QString::fromUtf16(c.expected);
    SCOPED_TRACE(expected.toStdString());
    answerer.clear();
    form.Edit1.setText(expected);
    report::ReplaceLast(form.Memo1, kDigestLine);
    form.CompareAndReport(true);

    EXPECT_EQ(Lines(form.Memo1), QStringList({QStringLiteral("・ファイル名：image.iso"),
                                              kDigestLine, c.equal ? kMatchLine : kMismatchLine}));
    ASSERT_EQ(answerer.boxes().size(), 1u);
    const RecordedBox& box = answerer.boxes().front();
    EXPECT_EQ(box.text, c.equal ? kMatchBox : kMismatchBox);
    EXPECT_EQ(box.icon, c.equal ? QMessageBox::Information : QMessageBox::Warning);
    EXPECT_EQ(box.caption, c.equal ? QStringLiteral("情報") : QStringLiteral("警告"));
    EXPECT_EQ(QString(box.button_text).remove(QLatin1Char('&')), QStringLiteral("OK"));
    EXPECT_EQ(box.position, QPoint(116, 112));
    // Take the result line away for the next case.
    form.Memo1.setPlainText(QStringLiteral("・ファイル名：image.iso\n") + kDigestLine);
  }
}

TEST_F(CompareTest, AtTheEndOfAnAnalysisTheLineIsAlwaysAppended) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  report::Append(form.Memo1, kMismatchLine);  // a result line last: still no replacing
  form.CompareAndReport(true);
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMismatchLine, kMatchLine}));
}

TEST_F(CompareTest, OtherwiseAnEarlierResultLineAtTheEndIsReplaced) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  form.CompareAndReport(false);  // the digest line is last: appended
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMatchLine}));
  form.CompareAndReport(false);  // replaced, not added
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMatchLine}));
  form.Edit1.setText(QStringLiteral("ffffffffffffffffffffffffffffffff"));
  form.CompareAndReport(false);  // another outcome replaces it too
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMismatchLine}));
  // A line holding the marker anywhere counts as a result line.
  report::ReplaceLast(form.Memo1, QStringLiteral("note ・比較結果：earlier"));
  form.CompareAndReport(false);
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMismatchLine}));
  EXPECT_EQ(answerer.boxes().size(), 4u);
}

TEST_F(CompareTest, CompareButtonComparesOnlyWithBothTexts) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  form.Button7Click();
  form.Button7Click();
  EXPECT_EQ(Lines(form.Memo1).mid(1), QStringList({kDigestLine, kMatchLine}));
  EXPECT_EQ(answerer.boxes().size(), 2u);

  const QString before = form.Memo1.toPlainText();
  answerer.clear();
  form.Edit1.clear();
  form.Button7Click();
  form.Edit1.setText(QString::fromStdString(kDigest));
  CurrentDigest.clear();
  form.Button7Click();
  EXPECT_EQ(form.Memo1.toPlainText(), before);
  EXPECT_TRUE(answerer.boxes().empty());
}

TEST_F(CompareTest, CompareButtonLeavesTheButtonsAsTheyAre) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  form.UpdateCompareButton();
  ASSERT_TRUE(form.Button7.isEnabled());
  form.Button7.click();
  EXPECT_EQ(answerer.boxes().size(), 1u);
  EXPECT_TRUE(form.Button7.isEnabled());
}

TEST_F(CompareTest, BoxFollowsTheWindowAndItsReport) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  form.move(100, 50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.pos() == QPoint(100, 50); }));
  form.CompareAndReport(false);
  ASSERT_EQ(answerer.boxes().size(), 1u);
  EXPECT_EQ(answerer.boxes().back().position, QPoint(216, 162));
}

TEST_F(CompareTest, NegativeCoordinateIsNotAppliedAndBothNegativeCentreTheBox) {
  form.Edit1.setText(QString::fromStdString(kDigest));
  form.move(-200, 50);  // X comes out at -84
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.pos() == QPoint(-200, 50); }));
  form.CompareAndReport(false);
  ASSERT_EQ(answerer.boxes().size(), 1u);
  EXPECT_EQ(answerer.boxes().back().position.y(), 162);
  EXPECT_GE(answerer.boxes().back().position.x(), 0);

  answerer.clear();
  QSize box_size;
  answerer.SetObserver([&](QMessageBox& box) { box_size = box.frameGeometry().size(); });
  form.move(-300, -300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.pos() == QPoint(-300, -300); }));
  form.CompareAndReport(false);
  ASSERT_EQ(answerer.boxes().size(), 1u);
  const QRect box(answerer.boxes().back().position, box_size);
  const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((box.center() - screen_centre).manhattanLength(), 2)
      << box.center().x() << "," << box.center().y();
}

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
  form.Edit1.setText(QString::fromStdString(kDigest));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.end_of_analysis ? " at the end" : ""));
    CurrentFileSize = c.size;
    form.Memo1.viewport()->setCursor(Qt::WaitCursor);
    std::optional<bool> busy;
    answerer.SetObserver([&](QMessageBox&) {
      busy = form.Memo1.viewport()->testAttribute(Qt::WA_SetCursor) &&
             form.Memo1.viewport()->cursor().shape() == Qt::WaitCursor;
    });
    form.CompareAndReport(c.end_of_analysis);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(*busy, c.busy_under_the_box);
  }
}

TEST_F(CompareTest, CompareIsEnabledForADigestAnd32HexDigits) {
  struct Case {
    const char16_t* text;
    bool with_digest;
    bool enabled;
  };
  const Case cases[] = {
      {u"0123456789abcdef0123456789abcdef", true, true},
      {u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true, true},
      {u"0123456789abcdef0123456789abcdef", false, false},
      {u"0123456789abcdef0123456789abcde", true, false},
      {u"0123456789abcdef0123456789abcdef0", true, false},
      {u" 123456789abcdef0123456789abcdef", true, false},
      {u"0123456789abcdeg0123456789abcdef", true, false},
      {u"０123456789abcdef0123456789abcdef", true, false},
      {u"", true, false},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    CurrentDigest = c.with_digest ? kDigest : "";
    form.Button7.setEnabled(!c.enabled);
    form.Edit1.setText(text);
    form.UpdateCompareButton();
    EXPECT_EQ(form.Button7.isEnabled(), c.enabled);
  }
  // Every change of the text re-evaluates the button.
  CurrentDigest = kDigest;
  form.Edit1.setText(QStringLiteral("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(form.Button7.isEnabled());
  form.Edit1.insert(QStringLiteral("f"));
  EXPECT_TRUE(form.Button7.isEnabled());
}

}  // namespace
