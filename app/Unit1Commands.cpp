// Buttons, keys and drops: each handler reads the controls, calls the operation that does the work
// and writes the result back.

#include "analysis/ChecksumList.h"
#include "analysis/DroppedFile.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"

namespace {

const std::string kDropPrompt = "対象ファイルをドロップして下さい。";

// Keeps a drop target from accepting further drops while its handler works, and lets it accept
// them again on every way out.
class DropPause {
 public:
  explicit DropPause(TFileDrop& target) : target_(target) { target_.SetActive(false); }
  ~DropPause() { target_.SetActive(true); }
  DropPause(const DropPause&) = delete;
  DropPause& operator=(const DropPause&) = delete;

 private:
  TFileDrop& target_;
};

bool IsSelectAll(const TKeyPress& key) {
  return key.Key == U'A' && key.Ctrl;
}

}  // namespace

void TForm1::FileDrop1DropFiles(TFileDrop* /*Sender*/, TWinControl* /*Target*/,
                                const std::vector<std::string>& DropFiles) {
  if (DropFiles.empty()) return;
  DropPause pause(FileDrop1);
  BringToFront();
  Edit1.SetFocus();
  AnalyzeFile(DropFiles.front());
  UpdateCompareButton();
}

void TForm1::FileDrop2DropFiles(TFileDrop* /*Sender*/, TWinControl* /*Target*/,
                                const std::vector<std::string>& DropFiles) {
  if (DropFiles.empty()) return;
  // Further drops onto the field wait while this one is looked at and read.
  DropPause pause(FileDrop2);
  const std::string dropped = DropFiles.front();
  // A detached signature is told by its bytes, whatever its name; anything else is a checksum
  // file. The file is read once: what was looked at is what is used.
  const auto look = AwayFromWindow([dropped]() -> std::optional<formats::ListBytes> {
                      if (!platform::FileExists(dropped)) return std::nullopt;
                      return analysis::ReadListFile(dropped);
                    }).value_or(std::nullopt);
  if (!look) return;
  BringToFront();
  Edit1.SetFocus();
  if (analysis::SortDroppedFile(*look) == analysis::DroppedFileKind::kSignature) {
    // The field keeps its text, and a comparison already in the report stays.
    // Only over a file whose digest the report holds: the reading is compared with it.
    if (!CurrentDigest.empty() && !analysing_) CheckDroppedSignature(look->bytes);
    return;
  }
  Edit1.Clear();
  LoadExpectedDigest(dropped, *look);
  // The comparison follows as Compare's does, computing the hash it needs first. During an
  // analysis only with the analysed file's own digest: before its hashing has ended the digest at
  // hand is the last file's, and the list's line was taken for this one; the analysis compares
  // at its end.
  const bool compare =
      !Edit1.Text().empty() && DigestAtHand() && (analysing_ || ObtainExpectedKindDigest(Edit1));
  // The list's signature lines follow the hash lines; an analysis under way writes them itself.
  if (!analysing_ && ReportListSignature()) ShowRejectedSignature();
  if (compare) CompareAndReport(false);
  UpdateCompareButton();
}

void TForm1::Button1Click() {
  Memo1.Clear();
  Memo1.Append(kDropPrompt);
  for (TButton* button : {&Button2, &Button4, &Button6, &Button7}) button->SetEnabled(false);
  Edit1.Clear();
  CurrentDigest.clear();
  CurrentShaDigests.clear();
}

void TForm1::Button2Click() {
  const std::string text = Memo1.Text();
  if (!text.empty()) SetClipboardText(text);
}

void TForm1::Button3Click() {
  Close();
}

void TForm1::Button4Click() {
  Edit1.SetText(ToDisplay(CurrentDigest));
}

void TForm1::Button5Click() {
  Button5.SetEnabled(false);
}

bool TForm1::Memo1KeyDown(const TKeyPress& Key) {
  if (IsSelectAll(Key)) Memo1.SelectAll();
  return false;  // the report handles the key as usual
}

bool TForm1::Edit1KeyDown(const TKeyPress& Key) {
  if (!IsSelectAll(Key)) return false;
  Edit1.SelectAll();
  return true;  // used up: the field gets no character for it
}

void TForm1::Edit1Change() {
  UpdateCompareButton();
}

void TForm1::FormClose() {
  // A hashing under way stops at its next progress step, as with Cancel, and the analysis ends
  // without a comparison box; the program ends once it has unwound.
  closing_ = true;
  if (analysing_) Button5.SetEnabled(false);
}
