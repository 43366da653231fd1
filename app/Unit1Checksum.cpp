// Checksum files: reading the expected digest into Edit1, and saving the computed digest.

#include <utility>

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"
#include "analysis/ListSignature.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"

const std::string& TForm1::FileForLists() const {
  // While a file is analysed the digest to come is its own, whatever was hashed before.
  return file_under_analysis_.empty() ? CurrentDigestPath : file_under_analysis_;
}

void TForm1::ShowExpectedDigest(const std::string& digest) {
  Edit1.SetText(ToDisplay(digest));
  Edit1.SelectAll();
}

void TForm1::LoadExpectedDigest(const std::string& path, std::optional<formats::ListBytes> bytes) {
  // A list names many files: the line of the file at hand, else the first line; and its
  // signature, where it has one, decides whether that digest may be used.
  // The list is read once: its digest and its signatures' verdicts are of the same bytes.
  const auto listed = AwayFromWindow([path, bytes = std::move(bytes), listed = FileForLists(),
                                      find = FindSignatureVerifier]() mutable {
    if (!bytes) bytes = analysis::ReadListFile(path);
    if (!bytes || analysis::ListDigestFor(*bytes, path, listed, true).empty())
      return analysis::ListCheck{};
    return analysis::CheckList(path, *bytes, listed, true, find);
  });
  list_signature_.reset();
  if (!listed) return;
  if (!listed->signatures.empty()) list_signature_ = *listed;
  if (!listed->digest.empty()) ShowExpectedDigest(listed->digest);
}

bool TForm1::ReportListSignature() {
  if (!list_signature_) return false;
  const analysis::ListCheck signature = *std::exchange(list_signature_, std::nullopt);
  // The report describes a file when a digest has been computed for it, or while one is.
  if (analysing_ || !CurrentDigest.empty()) ReportSignature(signature.list, signature.signatures);
  return signature.rejected;
}

void TForm1::LoadListedDigest(const std::string& path) {
  const auto found =
      AwayFromWindow([path] { return analysis::SearchChecksumLists(path); }).value_or(std::nullopt);
  if (found) ShowExpectedDigest(found->digest);
}

void TForm1::Button6Click() {
  // Only a computed digest is worth a file; a checksum file without one would be read as none.
  if (CurrentDigest.empty() || CurrentDigestPath.empty() || saving_) return;
  const ValueScope<bool> saving(saving_, true);
  // The digest and its file as they are now: the window answers while the file is written, and
  // an analysis started meanwhile changes both.
  const auto failure = AwayFromWindow([digest = CurrentDigest, path = CurrentDigestPath] {
    return analysis::SaveChecksumFile(digest, path);
  });
  // Saved, or left behind by a window that has closed: nothing to say.
  if (!failure || !*failure) return;
  MessageDlgPos(this, "MD5ファイルを保存できませんでした。\n" + ToDisplay(**failure),
                TMsgDlgType::mtWarning, ReportBoxPosition());
}
