#include "app/Unit1.h"

void TForm1::FileDrop1DropFiles(TFileDrop*, QWidget*, const std::vector<std::string>&) {}
void TForm1::FileDrop2DropFiles(TFileDrop*, QWidget*, const std::vector<std::string>&) {}
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
void TForm1::Button3Click() {
  close();
}
void TForm1::Button4Click() {}
void TForm1::Button5Click() {
  Button5.setEnabled(false);
}
bool TForm1::Memo1KeyDown(QKeyEvent*) {
  return false;
}
bool TForm1::Edit1KeyDown(QKeyEvent*) {
  return false;
}
void TForm1::Edit1Change() {
  UpdateCompareButton();
}
