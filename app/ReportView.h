#pragma once
// The report shown in Memo1 as a list of lines: one report line per text block, no word wrap, so
// list entries and visible lines coincide.

#include <QPlainTextEdit>
#include <QString>

namespace report {

void Clear(QPlainTextEdit& memo);
void Append(QPlainTextEdit& memo, const QString& line);
// Replaces the last line; appends when the report is empty.
void ReplaceLast(QPlainTextEdit& memo, const QString& line);
QString LastLine(const QPlainTextEdit& memo);
int LineCount(const QPlainTextEdit& memo);
// The whole report, its lines joined with CR LF.
QString Text(const QPlainTextEdit& memo);

}  // namespace report
