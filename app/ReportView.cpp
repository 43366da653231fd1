/*
 * Treats a plain text edit as a list of report lines, one text block per line, with LineCount
 * deciding for the other readers and writers whether the list is empty.
 */
#include "app/ReportView.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace report {

void Clear(QPlainTextEdit& memo) {
  memo.clear();
}

void Append(QPlainTextEdit& memo, const QString& line) {
  // An empty document still has one empty block; the first line goes into it.
  if (LineCount(memo) == 0) {
    memo.setPlainText(line);
    return;
  }
  memo.appendPlainText(line);
}

void ReplaceLast(QPlainTextEdit& memo, const QString& line) {
  if (LineCount(memo) == 0) {
    Append(memo, line);
    return;
  }
  // The cursor starts at the head of the last block and selects to its end, so insertText
  // overwrites that line alone.
  QTextCursor cursor(memo.document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(line);
}

QString LastLine(const QPlainTextEdit& memo) {
  if (LineCount(memo) == 0) return {};
  return memo.document()->lastBlock().text();
}

int LineCount(const QPlainTextEdit& memo) {
  const QTextDocument* document = memo.document();
  // One block without text counts as zero lines, so a lone empty line reads as an empty report.
  if (document->blockCount() == 1 && document->firstBlock().text().isEmpty()) return 0;
  return document->blockCount();
}

QString Text(const QPlainTextEdit& memo) {
  if (LineCount(memo) == 0) return {};
  QStringList lines;
  for (QTextBlock block = memo.document()->firstBlock(); block.isValid(); block = block.next())
    lines.append(block.text());
  // CR LF stands between lines only: "a" and "b" give "a\r\nb".
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace report
