// The analysis of one file: the report, the companion checksum file, the hashing and the
// comparison, in this order; and the analysis of the file named on the command line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/CompanionDigest.h"
#include "analysis/CompanionSignatures.h"
#include "analysis/Comparison.h"
#include "analysis/KeyOrigin.h"
#include "analysis/ListSignature.h"
#include "analysis/LongPath.h"
#include "analysis/PathParts.h"
#include "analysis/ReportFormat.h"
#include "analysis/ReportLines.h"
#include "analysis/SignatureReport.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/LeadBytes.h"
#include "verify/SignatureFile.h"
#include "verify/StreamCheck.h"

namespace {

// The developers' marker: when the program runs in its own source folder, every report begins
// with a checksum of the analysed file's first 512 bytes.
constexpr const char* kDeveloperMarker = "Sumvera.cpp";

// The path to analyse: its long form when that can be built and names an existing file.
std::string ResolvePath(const std::string& path) {
  std::string long_form;
  if (analysis::ExpandLongPathName(path, long_form, platform::MaxPathLength() + 1) &&
      platform::FileExists(long_form))
    return long_form;
  return path;
}

using FileChecks = std::vector<std::shared_ptr<verify::StreamCheck>>;

// A check of each of the file's signatures (its bytes; none when it could not be read) by
// `verifier`, waiting for the file's bytes.
FileChecks StartFileChecks(const std::vector<std::optional<std::string>>& signatures,
                           const std::optional<verify::Verifier>& verifier) {
  FileChecks checks;
  for (const std::optional<std::string>& signature : signatures)
    checks.push_back(
        std::make_shared<verify::StreamCheck>(verifier, signature.value_or(std::string())));
  return checks;
}

// Every block of a reading to each of the checks, as long as it takes them.
digest::BlockSink FeedEach(FileChecks checks) {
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

// The verdicts of the checks once they have had the whole file, the signers credited to the
// keyrings that hold their keys.
verify::Verdict FileVerdict(const FileChecks& checks,
                            const std::optional<verify::Verifier>& verifier) {
  verify::Verdict all;
  for (const auto& check : checks) analysis::AddSignatures(all, check->Finish());
  analysis::CreditSigners(all, verifier);
  return all;
}

}  // namespace

// What the report says of a file, from the looks at it in their order: the developers' header
// checksum, the version information, and the size and last-write time from its directory entry.
// And the file's own detached signatures beside it: the bytes of each signature file that exists
// (none when it cannot be read or is too large), with the verifier that is to check them.
struct TForm1::FileLooks {
  bool developer_marker = false;
  std::optional<std::uint32_t> header_checksum;
  std::optional<platform::FileVersionData> version;
  std::optional<platform::FileStatus> status;
  std::vector<std::optional<std::string>> signatures;
  std::optional<verify::Verifier> verifier;
};

// What came of the hashing and of the file's signatures checked in the same reading.
struct TForm1::FileHashing {
  bool hashed = false;
  std::string digest;
  std::optional<digest::HashKind> extra;  // the SHA hash computed beside MD5
  std::optional<verify::Verdict> file_verdict;
  bool read_failed = false;
};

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
  const std::optional<std::string> found = FindFileToAnalyse(path);
  if (!found) return;
  const std::string& resolved = *found;
  const ValueScope<bool> busy(analysing_, true);
  digest_of_analysed_file_ = false;
  signature_rejected_ = false;  // a rejection lasts until another analysis
  // The buttons go off at once: the window answers while the medium is looked at, and nothing but
  // the field and its drops may act before the report is rebuilt.
  DisableButtons();
  // Checksum lists, found here or dropped onto Edit1 meanwhile, are read for this file's line.
  const ValueScope<std::string> listed(file_under_analysis_, resolved);
  const analysis::ListCheck companion = TakeCompanionDigest(resolved);
  Memo1.Clear();
  FileLooks looks = LookAtFile(resolved);
  ReportFile(resolved, looks);
  std::optional<ReportCursorScope> busy_cursor;
  if (CurrentFileSize >= kBusyCursorSize) busy_cursor.emplace(Memo1, TCursor::crHourGlass);
  if (CurrentFileSize < 0 || closing_) {
    ReplaceReportLine(analysis::Md5Line(""));
  } else {
    const FileHashing hashing = HashWithFileSignatures(path, resolved, looks);
    ReportDigests(hashing);
    // A SHA digest put into the field meanwhile is computed now: its line is a hash line too.
    const bool compare =
        hashing.hashed && !Edit1.Text().empty() && !closing_ && ObtainExpectedKindDigest(Button2);
    const bool list_rejected = ReportListSignatures(companion);
    const bool file_rejected = ReportFileSignatures(resolved, hashing);
    const bool warned = compare && CompareAndReport(true);
    WarnAtEndOfAnalysis(list_rejected || file_rejected, warned, hashing.read_failed);
  }
  busy_cursor.reset();
  EndAnalysis();
}

std::optional<std::string> TForm1::FindFileToAnalyse(const std::string& path) {
  return AwayFromWindow([path]() -> std::optional<std::string> {
           if (!platform::FileExists(path)) return std::nullopt;
           return ResolvePath(path);
         })
      .value_or(std::nullopt);
}

analysis::ListCheck TForm1::TakeCompanionDigest(const std::string& resolved) {
  if (!Edit1.Text().empty()) return {};
  analysis::ListCheck companion = AwayFromWindow([resolved, find = FindSignatureVerifier] {
                                    return analysis::CompanionDigest(resolved, find);
                                  }).value_or(analysis::ListCheck{});
  // A text typed into the field, or read from a checksum file dropped onto it, while the search
  // ran is the user's own: it stays.
  if (!companion.digest.empty() && Edit1.Text().empty()) ShowExpectedDigest(companion.digest);
  return companion;
}

TForm1::FileLooks TForm1::LookAtFile(const std::string& resolved) {
  return AwayFromWindow([resolved, stat = StatFileEntry, find = FindSignatureVerifier] {
           FileLooks looks;
           looks.developer_marker = platform::FileExists(kDeveloperMarker);
           if (looks.developer_marker) looks.header_checksum = analysis::HeaderChecksum(resolved);
           looks.version = platform::FileVersionData::Load(resolved);
           looks.status = stat(resolved);
           for (const std::string& signature :
                analysis::FindAllBeside(resolved, analysis::kFileSignatureEndings))
             looks.signatures.push_back(verify::ReadSignatureFile(signature));
           if (!looks.signatures.empty()) looks.verifier = find();
           return looks;
         })
      .value_or(FileLooks{});
}

void TForm1::ReportFile(const std::string& resolved, FileLooks& looks) {
  analysis::FileFacts facts;
  facts.developer_marker = looks.developer_marker;
  facts.header_checksum = looks.header_checksum;
  facts.system = GetOSDescription();  // os-release texts are UTF-8 in every locale
  facts.name = ForReportLine(
      analysis::FileNamePart(resolved, platform::NativePathSyntax(), platform::SystemLeadBytes()));
  FileVerInfo1.SetFileName(resolved, std::move(looks.version));
  if (FileVerInfo1.HasVersionInfo())
    facts.versions = analysis::VersionTexts{ForReportLine(FileVerInfo1.GetProductVersion()),
                                            ForReportLine(FileVerInfo1.GetFileVersion())};
  CurrentFileSize = analysis::ReportedSize(looks.status);
  facts.size = CurrentFileSize;
  if (looks.status) facts.last_write = platform::LocalTime(looks.status->last_write);
  facts.separator = ForReportLine(analysis::LocaleThousandsSeparator());
  for (const std::string& line : analysis::FileReportLines(facts)) ReportLine(line);

  ProgressBar1.SetPosition(0);
  ReportLine(analysis::Md5Line(analysis::kComputing));
  Update();
  ProcessMessages();
}

TForm1::FileHashing TForm1::HashWithFileSignatures(const std::string& path,
                                                   const std::string& resolved,
                                                   const FileLooks& looks) {
  Button5.SetEnabled(true);
  Button5.SetFocus();
  FileHashing hashing;
  // A SHA digest in the field as the hashing starts: that hash comes from the same reading.
  const std::optional<digest::HashKind> extra =
      analysis::ExpectedShaKind(FromDisplay(Edit1.Text()));
  hashing.extra = extra;
  // The file's own signatures are checked with the very reading that hashes it.
  const FileChecks file_checks = StartFileChecks(looks.signatures, looks.verifier);
  const digest::BlockSink tap = file_checks.empty() ? nullptr : FeedEach(file_checks);
  const std::optional<platform::FileStatus>& status = looks.status;
  std::optional<digest::HeadStartProgress> head_start;
  if (TakeHeadStart(path, status, extra.has_value(), head_start)) {
    hashing.hashed =
        HashFileWithProgress(resolved, hashing.digest, extra, std::move(head_start), tap);
  } else {
    ForgetDigest();  // as after a hashing cancelled at its first step
  }
  // Cancel stays enabled while the verdicts are awaited, and ends the verifiers then.
  if (!file_checks.empty() && hashing.hashed) {
    hashing.file_verdict = AwayFromWindow(
        [file_checks, verifier = looks.verifier] { return FileVerdict(file_checks, verifier); });
    if (!hashing.file_verdict) {
      hashing.hashed = false;
      ForgetDigest();  // as after a hashing cancelled
    }
  }
  if (!hashing.file_verdict)
    for (const auto& check : file_checks) check->Abandon();
  Button5.SetEnabled(false);
  // A read that failed part way is the one failure the user hears of: the medium may be
  // failing, and an empty digest line alone would not say why the file has none.
  hashing.read_failed = static_cast<bool>(ReadFailure());
  return hashing;
}

void TForm1::ReportDigests(const FileHashing& hashing) {
  ReplaceReportLine(analysis::Md5Line(hashing.hashed ? hashing.digest : ""));
  if (hashing.hashed && hashing.extra)
    ReportLine(analysis::ExtraDigestLine(*hashing.extra, CurrentShaDigests[*hashing.extra]));
}

bool TForm1::ReportListSignatures(const analysis::ListCheck& companion) {
  if (!companion.signatures.empty()) ReportSignature(companion.list, companion.signatures);
  return ReportListSignature() || companion.rejected;  // a list dropped meanwhile
}

bool TForm1::ReportFileSignatures(const std::string& resolved, const FileHashing& hashing) {
  if (!hashing.file_verdict) return false;
  ReportSignature(resolved, *hashing.file_verdict);
  return analysis::SignaturesReject(*hashing.file_verdict);
}

void TForm1::WarnAtEndOfAnalysis(bool rejected, bool warned, bool read_failed) {
  if (rejected && !warned && !closing_) ShowRejectedSignature();
  if (read_failed && !closing_) ShowReadFailure();
}

void TForm1::EndAnalysis() {
  ProgressBar1.SetPosition(0);
  // A list dropped after the report took its lines belongs to no report.
  list_signature_.reset();
  EnableButtons();
  Button2.SetFocus();
}

void TForm1::DisableButtons() {
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);
}

void TForm1::EnableButtons() {
  for (TButton* button : {&Button1, &Button2, &Button3}) button->SetEnabled(true);
  Button4.SetEnabled(!CurrentDigest.empty());
  Button6.SetEnabled(!CurrentDigest.empty());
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
