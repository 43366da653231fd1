// Buttons, keys and drops: each handler reads the controls, calls the operation that does the work
// and writes the result back.

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include "app/ReportView.h"
#include "app/Unit1.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"

namespace {

const QString kDropPrompt = QStringLiteral("対象ファイルをドロップして下さい。");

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

bool IsSelectAll(const QKeyEvent* key) {
  return key->key() == Qt::Key_A && key->modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

void TForm1::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TForm1::FileDrop1DropFiles(TFileDrop* /*Sender*/, QWidget* /*Target*/,
                                const std::vector<std::string>& DropFiles) {
  if (DropFiles.empty()) return;
  DropPause pause(FileDrop1);
  BringToFront();
  Edit1.setFocus();
  AnalyzeFile(DropFiles.front());
  UpdateCompareButton();
}

void TForm1::FileDrop2DropFiles(TFileDrop* /*Sender*/, QWidget* /*Target*/,
                                const std::vector<std::string>& DropFiles) {
  if (DropFiles.empty() || !platform::FileExists(DropFiles.front())) return;
  BringToFront();
  Edit1.setFocus();
  Edit1.clear();
  DropPause pause(FileDrop2);
  LoadExpectedDigest(DropFiles.front());
  if (!Edit1.text().isEmpty() && !CurrentDigest.empty()) CompareAndReport(false);
  UpdateCompareButton();
}

void TForm1::Button1Click() {
  report::Clear(Memo1);
  report::Append(Memo1, kDropPrompt);
  for (QPushButton* button : {&Button2, &Button4, &Button6, &Button7}) button->setEnabled(false);
  Edit1.clear();
  CurrentDigest.clear();
}

void TForm1::Button2Click() {
  const QString text = report::Text(Memo1);
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TForm1::Button3Click() {
  close();
}

void TForm1::Button4Click() {
  Edit1.setText(ToDisplay(CurrentDigest));
}

void TForm1::Button5Click() {
  Button5.setEnabled(false);
}

bool TForm1::Memo1KeyDown(QKeyEvent* Key) {
  if (IsSelectAll(Key)) Memo1.selectAll();
  return false;  // the report handles the key as usual
}

bool TForm1::Edit1KeyDown(QKeyEvent* Key) {
  if (!IsSelectAll(Key)) return false;
  Edit1.selectAll();
  return true;  // used up: the field gets no character for it
}

void TForm1::Edit1Change() {
  UpdateCompareButton();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A hashing under way stops at its next progress step, as with Cancel, and the analysis ends
  // without a comparison box; the program ends once it has unwound.
  closing_ = true;
  if (analysing_) Button5.setEnabled(false);
  event->accept();
}
