// The analysis of one file: the report, the companion checksum file, the hashing and the
// comparison, in this order; and the analysis of the file named on the command line.

#include <cstdio>
#include <utility>

#include "analysis/ChecksumFile.h"
#include "analysis/LongPath.h"
#include "analysis/PathParts.h"
#include "analysis/ReportFormat.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"

namespace {

// The developers' marker: when the program runs in its own source folder, every report begins
// with a checksum of the analysed file's first 512 bytes.
constexpr const char* kDeveloperMarker = "Sumvera.cpp";

const std::string kHashLine = "・ハッシュ値(MD5)：";

std::string ChecksumLine(const std::string& path) {
  const auto value = analysis::HeaderChecksum(path);
  if (!value) return "・チェックサム：不明";
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(*value));
  return std::string("・チェックサム：0x") + hex;
}

std::string SizeLine(const std::optional<platform::FileStatus>& status) {
  if (!status || status->size < 0) return "・サイズ：不明";
  if (status->size == 0) return "・サイズ：0 byte";
  const std::string separator = ForReportLine(analysis::LocaleThousandsSeparator());
  return "・サイズ：" + analysis::GroupDigits(status->size, separator) + " byte";
}

std::string LastWriteLine(const std::optional<platform::FileStatus>& status) {
  const auto local = status ? platform::LocalTime(status->last_write) : std::nullopt;
  if (!local) return "・更新日付：不明";
  return "・更新日付：" + analysis::FormatReportTime(*local);
}

// The path to analyse: its long form when that can be built and names an existing file.
std::string ResolvePath(const std::string& path) {
  std::string long_form;
  if (analysis::ExpandLongPathName(path, long_form, platform::MaxPathLength() + 1) &&
      platform::FileExists(long_form))
    return long_form;
  return path;
}

// Gives a value for as long as it lives, then the one it had before.
template <typename T>
class ValueScope {
 public:
  ValueScope(T& value, T scoped)
      : value_(value), previous_(std::exchange(value, std::move(scoped))) {}
  ~ValueScope() { value_ = std::move(previous_); }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

 private:
  T& value_;
  T previous_;
};

// Marks the form busy with an analysis for as long as it lives.
class AnalysisScope {
 public:
  explicit AnalysisScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~AnalysisScope() { flag_ = previous_; }
  AnalysisScope(const AnalysisScope&) = delete;
  AnalysisScope& operator=(const AnalysisScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

void TForm1::ReportLine(const std::string& line) {
  Memo1.Append(line);
}

void TForm1::ReplaceReportLine(const std::string& line) {
  Memo1.ReplaceLast(line);
}

void TForm1::ShowReadFailure() {
  // The box is shown over a normal cursor, not the busy one of the analysis.
  if (CurrentFileSize >= kBusyCursorSize) SetReportCursorBusy(false);
  MessageDlgPos(this, "ファイルを読み込めませんでした。\n" + ToDisplay(ReadFailure().message()),
                TMsgDlgType::mtWarning, ReportBoxPosition());
}

void TForm1::AnalyzeFile(const std::string& path) {
  // Every look at the file, its folder and its checksum files runs away from the window's thread,
  // in the order of the analysis (AwayFromWindow); a look given up because the window closed
  // counts as one that found nothing.
  if (path.empty() || closing_) return;
  if (!AwayFromWindow([path] { return platform::FileExists(path); }).value_or(false)) return;
  AnalysisScope busy(analysing_);
  // The buttons go off at once: the window answers while the file is looked at, and nothing but
  // the field and its drops may act before the report is rebuilt.
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);
  const std::string resolved = AwayFromWindow([path] { return ResolvePath(path); }).value_or(path);

  // Checksum lists, found here or dropped onto Edit1 meanwhile, are read for this file's line.
  const ValueScope<std::string> listed(file_under_analysis_, resolved);
  if (Edit1.Text().empty()) {
    const std::string companion = AwayFromWindow([resolved] {
                                    return analysis::FindCompanionChecksum(resolved);
                                  }).value_or(std::string());
    const std::string digest =
        companion.empty() ? ListedDigestOf(resolved) : ExpectedDigestOf(companion);
    // A text typed into the field, or read from a checksum file dropped onto it, while the search
    // ran is the user's own: it stays.
    if (!digest.empty() && Edit1.Text().empty()) ShowExpectedDigest(digest);
  }

  Memo1.Clear();
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);

  const std::optional<std::string> developer_line =
      AwayFromWindow([resolved]() -> std::optional<std::string> {
        if (!platform::FileExists(kDeveloperMarker)) return std::nullopt;
        return ChecksumLine(resolved);
      }).value_or(std::nullopt);
  if (developer_line) ReportLine(*developer_line);
  ReportLine("・使用OS：" + GetOSDescription());  // os-release texts are UTF-8 in every locale
  ReportLine("・ファイル名：" +
             ForReportLine(analysis::FileNamePart(resolved, platform::NativePathSyntax(),
                                                  platform::SystemLeadBytes())));

  FileVerInfo1.SetFileName(resolved, AwayFromWindow([resolved] {
                                       return platform::FileVersionData::Load(resolved);
                                     }).value_or(std::nullopt));
  if (FileVerInfo1.HasVersionInfo()) {
    ReportLine("・製品バージョン：" + ForReportLine(FileVerInfo1.GetProductVersion()));
    ReportLine("・ファイルバージョン：" + ForReportLine(FileVerInfo1.GetFileVersion()));
  } else {
    ReportLine("・バージョン情報無し");
  }

  // Size and time come from one look at the directory entry.
  const std::optional<platform::FileStatus> status =
      AwayFromWindow([stat = StatFileEntry, resolved] {
        return stat(resolved);
      }).value_or(std::nullopt);
  CurrentFileSize = status && status->size >= 0 ? status->size : -1;
  ReportLine(SizeLine(status));
  ReportLine(LastWriteLine(status));

  ProgressBar1.SetPosition(0);
  ReportLine(kHashLine + "計算中...");
  Update();
  ProcessMessages();

  if (CurrentFileSize >= kBusyCursorSize) SetReportCursorBusy(true);

  if (CurrentFileSize < 0 || closing_) {
    ReplaceReportLine(kHashLine);
  } else {
    Button5.SetEnabled(true);
    Button5.SetFocus();
    std::string digest;
    if (HashFileWithProgress(resolved, digest)) {
      Button5.SetEnabled(false);
      ReplaceReportLine(kHashLine + digest);
      if (!Edit1.Text().empty() && !closing_) CompareAndReport(true);
    } else {
      ReplaceReportLine(kHashLine);
    }
    Button5.SetEnabled(false);
    // A read that failed part way is the one failure the user hears of: the medium may be
    // failing, and an empty digest line alone would not say why the file has none.
    if (ReadFailure() && !closing_) ShowReadFailure();
  }

  if (CurrentFileSize >= kBusyCursorSize) SetReportCursorBusy(false);
  ProgressBar1.SetPosition(0);
  if (!CurrentDigest.empty()) {
    Button4.SetEnabled(true);
    Button6.SetEnabled(true);
  }
  for (TButton* button : {&Button1, &Button2, &Button3}) button->SetEnabled(true);
  Button2.SetFocus();
}

void TForm1::FormActivate() {
  if (Tag != 0) return;
  // Set first: the analysis below processes window events, and a later activation among them
  // must not start the command-line analysis a second time.
  Tag = 1;
  const std::string argument = ProgramArguments.size() > 1 ? ProgramArguments[1] : std::string();
  if (argument.empty()) return;
  // Drops onto the report wait until the command-line file has been looked at and analysed, as
  // they do during the analysis of a dropped file.
  const bool accepted = FileDrop1.Active();
  FileDrop1.SetActive(false);
  if (AwayFromWindow([argument] { return platform::FileExists(argument); }).value_or(false)) {
    Update();
    ProcessMessages();
    AnalyzeFile(argument);
  }
  FileDrop1.SetActive(accepted);
}
