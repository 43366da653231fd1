/*
 * Holds the program-wide values and builds the main window. The constructor creates the controls
 * on the form, then BuildControls places them from the layout table, gives them their starting
 * state and ties their events to the form's methods. The digest values live outside the form, so
 * each new form empties them, and Form1 points to the first form for as long as that one exists.
 */
#include "app/Unit1.h"

#include "app/Unit1Layout.h"

std::string CurrentDigest;
std::string CurrentDigestPath;
std::map<digest::HashKind, std::string> CurrentShaDigests;
std::int64_t CurrentFileSize = 0;
std::vector<std::string> ProgramArguments;
std::unique_ptr<digest::HeadStart> CommandLineHeadStart;
TForm1* Form1 = nullptr;

TForm1::TForm1()
    : Label1(*this),
      Edit1(*this),
      Memo1(*this),
      Button1(*this),
      Button2(*this),
      Button3(*this),
      Button4(*this),
      Button5(*this),
      Button6(*this),
      Button7(*this),
      ProgressBar1(*this) {
  BuildControls();
  SetPosition({0, 0});
  CurrentDigest.clear();
  CurrentShaDigests.clear();
  BuildCaptionSuffix();
  // Needs both earlier steps: BuildControls has set "Sumvera" and BuildCaptionSuffix has put
  // together " Ver 1.0", which gives "Sumvera Ver 1.0".
  SetCaption(Caption() + CaptionSuffix.data());
  if (Form1 == nullptr) Form1 = this;
}

TForm1::~TForm1() {
  // The controls go before the window: nothing that happens meanwhile reaches the handlers.
  OnActivate = nullptr;
  OnClose = nullptr;
  // A form that never became Form1 leaves the pointer alone when it goes.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
  SetCaption("Sumvera");
  const Form1Layout& layout = kForm1Layout;
  SetClientSize(layout.ClientWidth, layout.ClientHeight);

  PlaceControl(Label1, layout.Label1);
  Label1.SetCaption("比較用ハッシュ値(MD5)：");
  // The label names the field for screen readers.
  Label1.SetFocusControl(&Edit1);

  PlaceControl(Edit1, layout.Edit1);

  PlaceControl(Memo1, layout.Memo1);
  // An ordinary report line, which stays until the report is cleared, as AnalyzeFile does before
  // writing its own.
  Memo1.Append("対象ファイルをドロップして下さい。");

  struct ButtonSpec {
    TButton& button;
    const ControlBounds& bounds;
    const char* caption;
    bool enabled;
  };
  // Only Clear and Close can act before a file has been analysed. AnalyzeFile enables Copy when it
  // ends, and MD5↑ and MD5 Save once there is a digest; Cancel is on only while a file is being
  // read.
  const ButtonSpec buttons[] = {
      {Button4, layout.Button4, "&MD5↑", false},     {Button7, layout.Button7, "Com&pare", false},
      {Button1, layout.Button1, "C&lear", true},     {Button2, layout.Button2, "&Copy", false},
      {Button6, layout.Button6, "MD5 &Save", false}, {Button5, layout.Button5, "C&ancel", false},
      {Button3, layout.Button3, "Cl&ose", true},
  };
  for (const ButtonSpec& spec : buttons) {
    PlaceControl(spec.button, spec.bounds);
    spec.button.SetCaption(spec.caption);
    spec.button.SetEnabled(spec.enabled);
  }

  PlaceControl(ProgressBar1, layout.ProgressBar1);
  ProgressBar1.SetPosition(0);

  // What screen readers say of the controls that have no caption, in the window's own words.
  // The window is named by its caption, the field by Label1, the buttons by their captions.
  SetAccessibleDescription("ファイルのハッシュ値(MD5)を計算して照合する");
  Memo1.SetAccessibleName("レポート");
  Memo1.SetAccessibleDescription(
      "ファイル名、バージョン、サイズ、更新日付とハッシュ値(MD5)。"
      "対象ファイルをドロップして下さい。");
  ProgressBar1.SetAccessibleName("ハッシュ値(MD5)の計算");
  ProgressBar1.SetAccessibleDescription("ハッシュ値(MD5)の計算の進行状況");

  // Tab order: the entry field, the report, then the buttons in their designed order.
  SetTabOrder(
      {&Edit1, &Memo1, &Button1, &Button2, &Button6, &Button5, &Button3, &Button4, &Button7});
  Edit1.SetFocus();

  FileDrop1.SetControl(&Memo1);
  FileDrop1.SetActive(true);
  FileDrop1.OnDropFiles = [this](TFileDrop* sender, TWinControl* target,
                                 const std::vector<std::string>& files) {
    FileDrop1DropFiles(sender, target, files);
  };
  FileDrop2.SetControl(&Edit1);
  FileDrop2.SetActive(true);
  FileDrop2.OnDropFiles = [this](TFileDrop* sender, TWinControl* target,
                                 const std::vector<std::string>& files) {
    FileDrop2DropFiles(sender, target, files);
  };
  FileVerInfo1.Loaded();

  // Assigned after the set-up above, so that placing, filling and focusing the controls cannot run
  // these handlers on a half-built form. Each one holds a bare `this` and is valid only while the
  // form lives.
  Button1.OnClick = [this] { Button1Click(); };
  Button2.OnClick = [this] { Button2Click(); };
  Button3.OnClick = [this] { Button3Click(); };
  Button4.OnClick = [this] { Button4Click(); };
  Button5.OnClick = [this] { Button5Click(); };
  Button6.OnClick = [this] { Button6Click(); };
  Button7.OnClick = [this] { Button7Click(); };
  Edit1.OnChange = [this] { Edit1Change(); };
  Edit1.OnKeyDown = [this](const TKeyPress& key) { return Edit1KeyDown(key); };
  Memo1.OnKeyDown = [this](const TKeyPress& key) { return Memo1KeyDown(key); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this] { FormClose(); };
}

TPoint TForm1::ReportBoxPosition() const {
  const TPoint window = Position();
  // With the window at (200, 100) and Memo1 at (10, 50) inside it, the box goes to (318, 190).
  return {window.X + Memo1.Left() + 108, window.Y + Memo1.Top() + 40};
}
