#pragma once
// The main window of Sumvera and the program-wide values that outlive it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/ListSignature.h"
#include "analysis/SignatureReport.h"
#include "components/Controls.h"
#include "components/DropTarget.h"
#include "components/FileVerInfo.h"
#include "digest/BlockTap.h"
#include "digest/HashKind.h"
#include "digest/HeadStart.h"
#include "platform/Detached.h"
#include "platform/FileSystem.h"
#include "verify/Verifier.h"

// Digest text (32 lower-case hex digits) of the file last hashed to its end, or empty.
extern std::string CurrentDigest;
// Path of the file whose digest CurrentDigest holds; kept when CurrentDigest is emptied.
extern std::string CurrentDigestPath;
// Digest texts (lower-case hex) of the SHA hashes computed for the file of CurrentDigest, beside
// MD5 in its analysis or later by Compare; emptied with CurrentDigest.
extern std::map<digest::HashKind, std::string> CurrentShaDigests;
// Size of the file under analysis; -1 while it is unknown.
extern std::int64_t CurrentFileSize;
// Text appended to the window caption, assembled at start from one-character pieces.
extern std::array<char, 16> CaptionSuffix;

// Files of this size and more are hashed under the busy cursor over the report.
inline constexpr std::int64_t kBusyCursorSize = 0x100000;

// Fills CaptionSuffix.
void BuildCaptionSuffix();

// The program's command-line arguments as the system gave them (bytes), program name first.
extern std::vector<std::string> ProgramArguments;
// The MD5 of the file named first on the command line, begun by main before the window is built;
// the analysis of that file takes it over when it hashes. Empty when there is none.
extern std::unique_ptr<digest::HeadStart> CommandLineHeadStart;

class TForm1 : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  // Non-visual components.
  TFileVerInfo FileVerInfo1;
  TFileDrop FileDrop1;
  TFileDrop FileDrop2;

  // Controls.
  TLabel Label1;
  TEdit Edit1;
  TMemo Memo1;
  TButton Button1;  // Clear
  TButton Button2;  // Copy
  TButton Button3;  // Close
  TButton Button4;  // MD5 up (computed digest into Edit1)
  TButton Button5;  // Cancel
  TButton Button6;  // MD5 Save
  TButton Button7;  // Compare
  TProgressBar ProgressBar1;

  // Event handlers.
  void FileDrop1DropFiles(TFileDrop* Sender, TWinControl* Target,
                          const std::vector<std::string>& DropFiles);
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void FormActivate();
  void Button5Click();
  // Key handlers: true when the key press is used up and must not reach the control.
  bool Memo1KeyDown(const TKeyPress& Key);
  bool Edit1KeyDown(const TKeyPress& Key);
  void FileDrop2DropFiles(TFileDrop* Sender, TWinControl* Target,
                          const std::vector<std::string>& DropFiles);
  void Button6Click();
  void Edit1Change();
  void Button7Click();
  // The window is closing, by Close or by the user.
  void FormClose();

  // Operations.
  // Hashes the file with MD5 and, when `extra` names a SHA hash, with that hash in the same
  // reading (its digest goes into CurrentShaDigests); false when it cannot be opened, a read fails
  // (ReadFailure() says why) or Cancel is pressed.
  // With `head_start`, MD5 goes on from where that left off, reading what it hands over. With
  // `tap`, every block read also goes there (the file's signature checks): after a head start,
  // first the bytes that it kept, and from the first byte when it did not keep them all.
  bool HashFileWithProgress(const std::string& path, std::string& digest_text,
                            std::optional<digest::HashKind> extra = std::nullopt,
                            std::optional<digest::HeadStartProgress> head_start = std::nullopt,
                            const digest::BlockSink& tap = nullptr);
  // Hashes the file with the SHA hash `kind`, as HashFileWithProgress does, and with MD5 in the
  // same reading: the SHA digest goes into CurrentShaDigests only when the MD5 is still the
  // report's (CurrentDigest); else the file has changed, and FileChanged() says so.
  bool HashShaWithProgress(const std::string& path, digest::HashKind kind);
  // Makes sure that the digest the expected text in Edit1 calls for is at hand: a SHA digest not
  // computed yet is computed now from CurrentDigestPath, with its report line, the progress bar
  // and Cancel as during an analysis. False when it could not be had; `refocus` takes the focus
  // back afterwards.
  bool ObtainExpectedKindDigest(TWinControl& refocus);
  // Why the last hashing failed part way through the file; empty when no read failed.
  const std::error_code& ReadFailure() const { return read_failure_; }
  // The last reading of the file again found other bytes than those whose digest the report has.
  bool FileChanged() const { return file_changed_; }
  void AnalyzeFile(const std::string& path);
  std::string GetOSDescription();
  // The expected digest that the checksum file at `path` gives, into Edit1: from `bytes`, its
  // bytes as a look at it has read them already, or else read now.
  void LoadExpectedDigest(const std::string& path,
                          std::optional<formats::ListBytes> bytes = std::nullopt);
  // Searches the folder of the file at `path` for a checksum list that names it and puts the
  // digest of its line into Edit1, as LoadExpectedDigest does.
  void LoadListedDigest(const std::string& path);
  void UpdateCompareButton();
  // A digest to compare with: CurrentDigest, unless an analysis is under way whose file has not
  // been hashed yet (it is the last file's then).
  bool DigestAtHand() const;
  // Agreeing digests of a file whose signature, or its list's, was found bad get their report line
  // but no information box: the warning of the bad signature comes again in its place, as nothing
  // is to sound like all is well. True when that warning was shown.
  bool CompareAndReport(bool end_of_analysis);
  // Checks the detached signature `signature` (its bytes) over the file of CurrentDigestPath,
  // reading it again with the progress bar and Cancel, and adds the signature's lines at the end
  // of the report.
  void CheckDroppedSignature(const std::string& signature);
  // Reads the file at `path` from its start, with the progress bar and Cancel as the hashing
  // does, handing every block to `sink`; true when it was read to its end. FileChanged() tells
  // whether its MD5 in the same reading was another than the report's.
  bool ReadFileWithProgress(const std::string& path, const digest::BlockSink& sink);
  // Reads the file of CurrentDigestPath again as an analysis does: the buttons off (back
  // afterwards, unless an analysis is under way, which puts them back itself), drops onto the
  // report waiting, the bar, Cancel and the busy cursor. `begin` runs first; `read` while Cancel
  // is enabled, unless the window has closed; `report` then writes what came of it (what `read`
  // said, false when it did not run), before a failed read is told. What `read` said.
  bool RereadWithProgress(TWinControl& refocus, const std::function<void()>& begin,
                          const std::function<bool()>& read,
                          const std::function<void(bool)>& report);

  // Once-flag of FormActivate: 0 until the first activation has been handled.
  int Tag = 0;

  // Runs `step`, a call that may touch the medium of a file, on a thread of its own, while the
  // window goes on handling its events (every kStepSlice) and shows the busy cursor over the
  // report once the step takes longer than a moment. The result of the step; none when the window
  // was closed first, or when Cancel was pressed while it waited during the hashing. Nested
  // handlers may run meanwhile, as during the hashing.
  template <typename Step>
  auto AwayFromWindow(Step step) -> std::optional<std::invoke_result_t<Step&>>;

  // Where AwayFromWindow runs its steps: false runs them on the window's thread, as a comparison
  // for benchmarks.
  bool StepsAwayFromWindow = true;

  // How the analysis reads a file's size and last-write time. Tests put a failing reader here,
  // since a file that exists but cannot be examined is hard to make on purpose.
  std::function<std::optional<platform::FileStatus>(const std::string&)> StatFileEntry =
      platform::StatFile;

  // Where the signature checks find GnuPG's verifier and the keyrings it reads. Tests put a
  // verifier of their own keyrings here, or none.
  std::function<std::optional<verify::Verifier>()> FindSignatureVerifier = verify::FindVerifier;

 private:
  void BuildControls();
  // Where the window's boxes go: 108 right of and 40 below the report's top-left corner, taken
  // from the window's position on the screen and the report's place in the window.
  TPoint ReportBoxPosition() const;
  // A report line is UTF-8: the program's own words, and outside bytes (names, version texts)
  // joined to them through ForReportLine, so that each is read in its own encoding.
  void ReportLine(const std::string& line);
  void ReplaceReportLine(const std::string& line);
  void ShowReadFailure();
  void ShowExpectedDigest(const std::string& digest);
  // The file whose line a checksum list is searched for.
  const std::string& FileForLists() const;
  // Waits until `ended` says that a step has ended, handling window events meanwhile; false when
  // the wait was given up (the window closed, or Cancel was pressed during the hashing).
  bool AwaitStep(const std::function<bool(std::chrono::milliseconds)>& ended);

  // The buttons while the window works on a file (an analysis, a reading again): all off but
  // Cancel, which the work switches itself.
  void DisableButtons();
  // The buttons once that work has ended: Clear, Copy and Close, and MD5↑ and MD5 Save when a
  // digest is at hand. Compare is left to its own rule.
  void EnableButtons();

  // The steps of AnalyzeFile, in their order.
  struct FileLooks;
  struct FileHashing;
  // The file at `path` when it exists, by its long name where that names it; none when it does
  // not exist or the window closed meanwhile.
  std::optional<std::string> FindFileToAnalyse(const std::string& path);
  // With the field empty, the digest of the file's companion checksum file or of a list in its
  // folder, into the field unless text came into it meanwhile; and the list with its signatures.
  analysis::ListCheck TakeCompanionDigest(const std::string& resolved);
  // Every look at the file that the report needs, away from the window.
  FileLooks LookAtFile(const std::string& resolved);
  // The report's head from those looks, and the MD5 line as being computed, shown at once;
  // CurrentFileSize as the report gives the size.
  void ReportFile(const std::string& resolved, FileLooks& looks);
  // The hashing with Cancel (`path` as given, for the head start), and the file's own signatures
  // checked in the same reading.
  FileHashing HashWithFileSignatures(const std::string& path, const std::string& resolved,
                                     const FileLooks& looks);
  // The MD5 line as the hashing ended it, and the line of a SHA hash computed beside it.
  void ReportDigests(const FileHashing& hashing);
  // The signature lines of the companion's list and of a list dropped meanwhile; true when one of
  // them rejected its list.
  bool ReportListSignatures(const analysis::ListCheck& companion);
  // The signature lines of the file's own signatures; true when one of them rejected the file.
  bool ReportFileSignatures(const std::string& resolved, const FileHashing& hashing);
  // The boxes that end an analysis: a rejected signature (unless the comparison has `warned`
  // already), then a failed read; none once the window has closed.
  void WarnAtEndOfAnalysis(bool rejected, bool warned, bool read_failed);
  // The bar back at 0 and the buttons back, Copy focused.
  void EndAnalysis();

  // An analysis is running (possibly with handlers nested in its message processing).
  bool analysing_ = false;
  // CurrentDigest is the digest of the file under analysis: its hashing has ended. Until then,
  // during an analysis, it is the last file's.
  bool digest_of_analysed_file_ = false;
  // The command-line file's head start, from the first activation until its analysis ends.
  std::unique_ptr<digest::HeadStart> head_start_;
  // Stops the head start and gives in `progress` what it has done, when it is of `path` as the
  // analysis found it (`status`) and the hashing is MD5 alone. Waits for it as for a step
  // (AwaitStep), a moment at most, never for one still in a call on the file; false when the
  // window was closed or Cancel pressed meanwhile.
  bool TakeHeadStart(const std::string& path, const std::optional<platform::FileStatus>& status,
                     bool from_first_byte, std::optional<digest::HeadStartProgress>& progress);
  // The signature lines of the report for the file at `signed_path`: the one place where they
  // are written. A signature that rejects what it signs makes the analysed file's rejection.
  void ReportSignature(const std::string& signed_path, const analysis::Signatures& signatures);
  // The warning that a signature is bad or its key revoked.
  void ShowRejectedSignature();
  // The warning that the file has changed since its digest was reported.
  void ShowFileChanged();
  // The signatures of the checksum list last dropped onto Edit1, until the report takes their
  // lines: after the hash lines, so at once after a drop, or at the end of an analysis under way.
  std::optional<analysis::ListCheck> list_signature_;
  // Writes the lines of list_signature_ (when the report describes a file) and forgets it; true
  // when it rejected the list.
  bool ReportListSignature();
  // A signature of the analysed file, or of a list for it, was bad or by a revoked key: until
  // another file is analysed, no agreeing comparison brings the information box.
  bool signature_rejected_ = false;
  // The last reading of the file again found other bytes (FileChanged()).
  bool file_changed_ = false;
  // The file under analysis has no digest: those of the last hashed file go.
  void ForgetDigest();
  // The resolved path of the file that the running analysis hashes, or empty.
  std::string file_under_analysis_;
  // The window was closed: an analysis still running winds down without further questions.
  bool closing_ = false;
  // MD5 Save is writing: a further click on it meanwhile does nothing.
  bool saving_ = false;
  // The system's reason when the last hashing stopped at a failed read.
  std::error_code read_failure_;
};

// The single main window, while it exists.
extern TForm1* Form1;

// How often the window handles its events while a step runs away from it.
inline constexpr std::chrono::milliseconds kStepSlice{50};

template <typename Step>
auto TForm1::AwayFromWindow(Step step) -> std::optional<std::invoke_result_t<Step&>> {
  using Result = std::invoke_result_t<Step&>;
  if (closing_) return std::nullopt;
  if (!StepsAwayFromWindow) return step();
  platform::Detached<Result> away(std::move(step));
  if (!AwaitStep([&away](std::chrono::milliseconds patience) { return away.Wait(patience); }))
    return std::nullopt;
  return away.Take();
}
