// The analysis of one file: the report, the companion checksum file, the hashing and the
// comparison, in this order; and the analysis of the file named on the command line.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"
#include "analysis/Comparison.h"
#include "analysis/KeyOrigin.h"
#include "analysis/ListSignature.h"
#include "analysis/LongPath.h"
#include "analysis/PathParts.h"
#include "analysis/ReportFormat.h"
#include "analysis/SignatureReport.h"
#include "app/Scopes.h"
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

// The expected digest that a checksum file beside the file at `path` gives (the first of its
// companion names that exists), or else a checksum list in its folder that names it, once the
// list's signatures have been looked at over the bytes that gave it; and the list it came from
// (empty when there is none).
analysis::ListCheck CompanionDigest(const std::string& path,
                                    const std::function<std::optional<verify::Verifier>()>& find) {
  std::string list = analysis::FindCompanionChecksum(path);
  std::optional<formats::ListBytes> bytes;
  std::string digest;
  // A companion gives its first line's digest when no line names the file; a list found in the
  // folder gives only the digest of the line that names it.
  bool first_line_fallback = true;
  if (!list.empty()) {
    bytes = analysis::ReadListFile(list);
    if (bytes) digest = analysis::ListDigestFor(*bytes, list, path, true);
  } else if (auto listed = analysis::SearchChecksumLists(path)) {
    list = std::move(listed->list);
    digest = std::move(listed->digest);
    bytes = std::move(listed->bytes);
    first_line_fallback = false;
  }
  if (list.empty() || digest.empty() || !bytes) return {};
  return analysis::CheckList(list, *bytes, path, first_line_fallback, find);
}

// Every block of a reading to each of the checks, as long as it takes them.
digest::BlockSink FeedEach(std::vector<std::shared_ptr<verify::StreamCheck>> checks) {
  auto taking = std::make_shared<std::vector<char>>(checks.size(), 1);
  return [checks = std::move(checks), taking](const unsigned char* data, std::size_t size) {
    bool any = false;
    for (std::size_t i = 0; i < checks.size(); ++i) {
      if ((*taking)[i] != 0) (*taking)[i] = checks[i]->Feed(data, size) ? 1 : 0;
      any = any || (*taking)[i] != 0;
    }
    return any;
  };
}

// What the report says of a file, from the looks at it in their order: the developers' checksum
// line, the version information, and the size and last-write time from its directory entry.
// And the file's own detached signatures beside it: the bytes of each signature file that exists
// (none when it cannot be read or is too large), with the verifier that is to check them.
struct FileLooks {
  std::optional<std::string> developer_line;
  std::optional<platform::FileVersionData> version;
  std::optional<platform::FileStatus> status;
  std::vector<std::optional<std::string>> signatures;
  std::optional<verify::Verifier> verifier;
};

FileLooks LookAt(const std::string& path,
                 const std::function<std::optional<platform::FileStatus>(const std::string&)>& stat,
                 const std::function<std::optional<verify::Verifier>()>& find) {
  FileLooks looks;
  if (platform::FileExists(kDeveloperMarker)) looks.developer_line = ChecksumLine(path);
  looks.version = platform::FileVersionData::Load(path);
  looks.status = stat(path);
  for (const std::string& signature : verify::FindAllBeside(path, verify::kFileSignatureEndings))
    looks.signatures.push_back(verify::ReadSignatureFile(signature));
  if (!looks.signatures.empty()) looks.verifier = find();
  return looks;
}

}  // namespace

void TForm1::ReportLine(const std::string& line) {
  Memo1.Append(line);
}

void TForm1::ReplaceReportLine(const std::string& line) {
  Memo1.ReplaceLast(line);
}

void TForm1::ShowReadFailure() {
  // The box is shown over a normal cursor, not the busy one of the analysis.
  std::optional<ReportCursorScope> normal_cursor;
  if (CurrentFileSize >= kBusyCursorSize) normal_cursor.emplace(Memo1, TCursor::crDefault);
  MessageDlgPos(this, "ファイルを読み込めませんでした。\n" + ToDisplay(ReadFailure().message()),
                TMsgDlgType::mtWarning, ReportBoxPosition());
}

void TForm1::AnalyzeFile(const std::string& path) {
  // Every look at the file, its folder and its checksum files runs away from the window's thread,
  // in the order of the analysis, in three steps (AwayFromWindow): the file, its expected digest,
  // and what the report says of it. A step given up because the window closed counts as one
  // that found nothing.
  if (path.empty() || closing_) return;
  const std::optional<std::string> found = AwayFromWindow([path]() -> std::optional<std::string> {
                                             if (!platform::FileExists(path)) return std::nullopt;
                                             return ResolvePath(path);
                                           }).value_or(std::nullopt);
  if (!found) return;
  const std::string& resolved = *found;
  const ValueScope<bool> busy(analysing_, true);
  signature_rejected_ = false;  // a rejection lasts until another analysis
  // The buttons go off at once: the window answers while the medium is looked at, and nothing but
  // the field and its drops may act before the report is rebuilt.
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);

  // Checksum lists, found here or dropped onto Edit1 meanwhile, are read for this file's line.
  const ValueScope<std::string> listed(file_under_analysis_, resolved);
  analysis::ListCheck companion;
  if (Edit1.Text().empty()) {
    companion = AwayFromWindow([resolved, find = FindSignatureVerifier] {
                  return CompanionDigest(resolved, find);
                }).value_or(analysis::ListCheck{});
    // A text typed into the field, or read from a checksum file dropped onto it, while the search
    // ran is the user's own: it stays.
    const std::string& digest = companion.digest;
    if (!digest.empty() && Edit1.Text().empty()) ShowExpectedDigest(digest);
  }

  Memo1.Clear();
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);

  FileLooks looks = AwayFromWindow([resolved, stat = StatFileEntry, find = FindSignatureVerifier] {
                      return LookAt(resolved, stat, find);
                    }).value_or(FileLooks{});
  if (looks.developer_line) ReportLine(*looks.developer_line);
  ReportLine("・使用OS：" + GetOSDescription());  // os-release texts are UTF-8 in every locale
  ReportLine("・ファイル名：" +
             ForReportLine(analysis::FileNamePart(resolved, platform::NativePathSyntax(),
                                                  platform::SystemLeadBytes())));

  FileVerInfo1.SetFileName(resolved, std::move(looks.version));
  if (FileVerInfo1.HasVersionInfo()) {
    ReportLine("・製品バージョン：" + ForReportLine(FileVerInfo1.GetProductVersion()));
    ReportLine("・ファイルバージョン：" + ForReportLine(FileVerInfo1.GetFileVersion()));
  } else {
    ReportLine("・バージョン情報無し");
  }

  const std::optional<platform::FileStatus>& status = looks.status;
  CurrentFileSize = status && status->size >= 0 ? status->size : -1;
  ReportLine(SizeLine(status));
  ReportLine(LastWriteLine(status));

  ProgressBar1.SetPosition(0);
  ReportLine(kHashLine + "計算中...");
  Update();
  ProcessMessages();

  std::optional<ReportCursorScope> busy_cursor;
  if (CurrentFileSize >= kBusyCursorSize) busy_cursor.emplace(Memo1, TCursor::crHourGlass);

  if (CurrentFileSize < 0 || closing_) {
    ReplaceReportLine(kHashLine);
  } else {
    Button5.SetEnabled(true);
    Button5.SetFocus();
    // A SHA digest in the field as the hashing starts: that hash comes from the same reading.
    const std::optional<digest::HashKind> extra =
        analysis::ExpectedShaKind(FromDisplay(Edit1.Text()));
    // The file's own signatures are checked with the very reading that hashes it.
    std::vector<std::shared_ptr<verify::StreamCheck>> file_checks;
    for (const std::optional<std::string>& signature : looks.signatures)
      file_checks.push_back(
          std::make_shared<verify::StreamCheck>(looks.verifier, signature.value_or(std::string())));
    const digest::BlockSink tap = file_checks.empty() ? nullptr : FeedEach(file_checks);
    std::string digest;
    std::optional<digest::HeadStartProgress> head_start;
    bool hashed = false;
    if (TakeHeadStart(path, status, extra.has_value(), head_start)) {
      hashed = HashFileWithProgress(resolved, digest, extra, std::move(head_start), tap);
    } else {
      ForgetDigest();  // as after a hashing cancelled at its first step
    }
    // Cancel stays enabled while the verdicts are awaited, and ends the verifiers then.
    std::optional<verify::Verdict> file_verdict;
    if (!file_checks.empty() && hashed) {
      file_verdict = AwayFromWindow([file_checks, verifier = looks.verifier] {
        verify::Verdict all;
        for (const auto& check : file_checks) analysis::AddSignatures(all, check->Finish());
        analysis::CreditSigners(all, verifier);
        return all;
      });
      if (!file_verdict) {
        hashed = false;
        ForgetDigest();  // as after a hashing cancelled
      }
    }
    if (!file_verdict)
      for (const auto& check : file_checks) check->Abandon();
    Button5.SetEnabled(false);
    // A read that failed part way is the one failure the user hears of: the medium may be
    // failing, and an empty digest line alone would not say why the file has none.
    const bool read_failed = static_cast<bool>(ReadFailure());
    const bool file_rejected = file_verdict && analysis::SignaturesReject(*file_verdict);
    bool list_rejected = companion.rejected;
    bool warned = false;
    if (hashed) {
      ReplaceReportLine(kHashLine + digest);
      if (extra) ReportLine(analysis::ExtraDigestLine(*extra, CurrentShaDigests[*extra]));
      // A SHA digest put into the field meanwhile is computed now: its line is a hash line too.
      const bool compare = !Edit1.Text().empty() && !closing_ && ObtainExpectedKindDigest(Button2);
      if (!companion.signatures.empty()) ReportSignature(companion.list, companion.signatures);
      list_rejected = ReportListSignature() || list_rejected;  // a list dropped meanwhile
      if (file_verdict) ReportSignature(resolved, *file_verdict);
      if (compare) warned = CompareAndReport(true);
    } else {
      ReplaceReportLine(kHashLine);
      if (!companion.signatures.empty()) ReportSignature(companion.list, companion.signatures);
      list_rejected = ReportListSignature() || list_rejected;
    }
    if ((list_rejected || file_rejected) && !warned && !closing_) ShowRejectedSignature();
    if (read_failed && !closing_) ShowReadFailure();
  }

  busy_cursor.reset();
  ProgressBar1.SetPosition(0);
  if (!CurrentDigest.empty()) {
    Button4.SetEnabled(true);
    Button6.SetEnabled(true);
  }
  // A list dropped after the report took its lines belongs to no report.
  list_signature_.reset();
  for (TButton* button : {&Button1, &Button2, &Button3}) button->SetEnabled(true);
  Button2.SetFocus();
}

bool TForm1::ObtainExpectedKindDigest(TWinControl& refocus) {
  const std::optional<digest::HashKind> kind = analysis::ExpectedShaKind(FromDisplay(Edit1.Text()));
  if (!kind || CurrentShaDigests.count(*kind) != 0) return true;
  return RereadWithProgress(
      refocus,
      [this, kind] {
        // A line of an earlier hashing of this kind at the end of the report gives way, as an
        // earlier result line does.
        const std::string computing = analysis::ExtraDigestLine(*kind, "計算中...");
        if (analysis::IsExtraDigestLine(Memo1.LastLine())) {
          ReplaceReportLine(computing);
        } else {
          ReportLine(computing);
        }
      },
      [this, kind] { return HashShaWithProgress(CurrentDigestPath, *kind); },
      [this, kind](bool hashed) {
        // Other bytes than the report's: that reading gives no line and no comparison.
        if (FileChanged()) {
          Memo1.RemoveLast();
          if (!closing_) ShowFileChanged();
          return;
        }
        ReplaceReportLine(analysis::ExtraDigestLine(*kind, hashed ? CurrentShaDigests[*kind] : ""));
      });
}

bool TForm1::RereadWithProgress(TWinControl& refocus, const std::function<void()>& begin,
                                const std::function<bool()>& read,
                                const std::function<void(bool)>& report) {
  if (CurrentDigestPath.empty() || closing_) return false;
  // As during an analysis: the buttons off, the bar and Cancel, drops onto the report waiting.
  // At the end of an analysis that analysis puts the buttons back itself.
  const bool within_analysis = analysing_;
  const ValueScope<bool> busy(analysing_, true);
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);
  begin();
  ProgressBar1.SetPosition(0);
  Update();
  ProcessMessages();
  std::optional<ReportCursorScope> busy_cursor;
  if (CurrentFileSize >= kBusyCursorSize) busy_cursor.emplace(Memo1, TCursor::crHourGlass);
  bool done = false;
  if (!closing_) {
    Button5.SetEnabled(true);
    Button5.SetFocus();
    done = read();
    Button5.SetEnabled(false);
  }
  report(done);
  if (ReadFailure() && !closing_) ShowReadFailure();
  busy_cursor.reset();  // busy still, within an analysis of a large file
  ProgressBar1.SetPosition(0);
  if (!within_analysis) {
    for (TButton* button : {&Button1, &Button2, &Button3}) button->SetEnabled(true);
    Button4.SetEnabled(!CurrentDigest.empty());
    Button6.SetEnabled(!CurrentDigest.empty());
    UpdateCompareButton();
  }
  refocus.SetFocus();
  return done;
}

void TForm1::FormActivate() {
  if (Tag != 0) return;
  // Set first: the analysis below processes window events, and a later activation among them
  // must not start the command-line analysis a second time.
  Tag = 1;
  const std::string argument = ProgramArguments.size() > 1 ? ProgramArguments[1] : std::string();
  // The head start is for this analysis alone; it ends with it, whatever the analysis finds.
  head_start_ = std::move(CommandLineHeadStart);
  struct EndOfHeadStart {
    std::unique_ptr<digest::HeadStart>& head_start;
    ~EndOfHeadStart() { head_start.reset(); }
  } end_of_head_start{head_start_};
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
