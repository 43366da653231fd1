#include "app/Unit1.h"

void TForm1::CompareAndReport(bool /*end_of_analysis*/) {}  // TODO(comparison)
void TForm1::Button7Click() {}                              // TODO(comparison)
void TForm1::UpdateCompareButton() {}                       // TODO(comparison)
