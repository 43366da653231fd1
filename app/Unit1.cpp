#include "app/Unit1.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QStringList>

std::string CurrentDigest;
std::string CurrentDigestPath;
std::int64_t CurrentFileSize = 0;
std::vector<std::string> ProgramArguments;
TForm1* Form1 = nullptr;

namespace {

constexpr int kClientWidth = 489;
constexpr int kClientHeight = 297;

// The window's font: a Japanese monospace font at 16 pixels, whichever of these is installed.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("ＭＳ ゴシック"),
                    QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(16);
  return font;
}

}  // namespace

TForm1::TForm1(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      FileVerInfo1(this),
      FileDrop1(this),
      FileDrop2(this),
      Label1(this),
      Edit1(this),
      Memo1(this),
      Button1(this),
      Button2(this),
      Button3(this),
      Button4(this),
      Button5(this),
      Button6(this),
      Button7(this),
      ProgressBar1(this) {
  BuildControls();
  move(0, 0);
  CurrentDigest.clear();
  BuildCaptionSuffix();
  setWindowTitle(windowTitle() + QString::fromUtf8(CaptionSuffix.data()));
  if (Form1 == nullptr) Form1 = this;
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Sumvera"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont());
  setAutoFillBackground(true);

  Label1.setGeometry(10, 12, 184, 16);
  Label1.setText(QStringLiteral("比較用ハッシュ値(MD5)："));
  // The label names the field for screen readers.
  Label1.setBuddy(&Edit1);

  Edit1.setGeometry(200, 8, 281, 24);
  Edit1.setAttribute(Qt::WA_InputMethodEnabled, false);

  Memo1.setGeometry(8, 72, 473, 169);
  Memo1.setReadOnly(true);
  Memo1.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1.setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1.setAttribute(Qt::WA_InputMethodEnabled, false);
  Memo1.setFont(WindowFont());
  Memo1.setFocusPolicy(Qt::StrongFocus);
  {
    // Info colours, and a selection that stays visible while the report has no focus.
    QPalette palette = Memo1.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
      palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    Memo1.setPalette(palette);
  }
  Memo1.setPlainText(QStringLiteral("対象ファイルをドロップして下さい。"));

  struct ButtonSpec {
    QPushButton& button;
    int left, top;
    const char16_t* caption;
    bool enabled;
  };
  const ButtonSpec buttons[] = {
      {Button4, 248, 40, u"&MD5↑", false},      {Button7, 344, 40, u"Com&pare", false},
      {Button1, 8, 250, u"C&lear", true},       {Button2, 104, 250, u"&Copy", false},
      {Button6, 200, 250, u"MD5 &Save", false}, {Button5, 296, 250, u"C&ancel", false},
      {Button3, 392, 250, u"Cl&ose", true},
  };
  for (const ButtonSpec& spec : buttons) {
    spec.button.setGeometry(spec.left, spec.top, 89, 25);
    spec.button.setText(QString::fromUtf16(spec.caption));
    spec.button.setEnabled(spec.enabled);
    spec.button.setAutoDefault(false);
  }

  ProgressBar1.setGeometry(0, kClientHeight - 16, kClientWidth, 16);
  ProgressBar1.setRange(0, 100);
  ProgressBar1.setValue(0);
  ProgressBar1.setTextVisible(false);
  ProgressBar1.setFocusPolicy(Qt::NoFocus);

  // What screen readers say of the controls that have no caption, in the window's own words.
  // The window is named by its caption, the field by Label1 (its buddy), the buttons by their
  // captions (Qt leaves the mnemonic's '&' out).
  setAccessibleDescription(QStringLiteral("ファイルのハッシュ値(MD5)を計算して照合する"));
  Memo1.setAccessibleName(QStringLiteral("レポート"));
  Memo1.setAccessibleDescription(
      QStringLiteral("ファイル名、バージョン、サイズ、更新日付とハッシュ値(MD5)。"
                     "対象ファイルをドロップして下さい。"));
  ProgressBar1.setAccessibleName(QStringLiteral("ハッシュ値(MD5)の計算"));
  ProgressBar1.setAccessibleDescription(QStringLiteral("ハッシュ値(MD5)の計算の進行状況"));

  // Tab order: the entry field, the report, then the buttons in their designed order.
  QWidget* const tab_order[] = {&Edit1,   &Memo1,   &Button1, &Button2, &Button6,
                                &Button5, &Button3, &Button4, &Button7};
  for (std::size_t i = 1; i < std::size(tab_order); ++i)
    setTabOrder(tab_order[i - 1], tab_order[i]);
  Edit1.setFocus();

  FileDrop1.SetControl(&Memo1);
  FileDrop1.SetActive(true);
  FileDrop1.OnDropFiles = [this](TFileDrop* sender, QWidget* target,
                                 const std::vector<std::string>& files) {
    FileDrop1DropFiles(sender, target, files);
  };
  FileDrop2.SetControl(&Edit1);
  FileDrop2.SetActive(true);
  FileDrop2.OnDropFiles = [this](TFileDrop* sender, QWidget* target,
                                 const std::vector<std::string>& files) {
    FileDrop2DropFiles(sender, target, files);
  };
  FileVerInfo1.Loaded();

  connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(&Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(&Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(&Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(&Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(&Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(&Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(&Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
  Edit1.installEventFilter(this);
  Memo1.installEventFilter(this);
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == &Edit1) return Edit1KeyDown(key);
    if (watched == &Memo1) return Memo1KeyDown(key);
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::SetReportCursorBusy(bool busy) {
  Memo1.viewport()->setCursor(busy ? Qt::WaitCursor : Qt::IBeamCursor);
}
