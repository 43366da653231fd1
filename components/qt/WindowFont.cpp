// The window's font on Qt: the window's faces (components/WidgetSetHooks.h) in their order, at its
// pixel size; a monospace face where none of them is installed.

#include <QString>
#include <QStringList>

#include "components/WidgetSetHooks.h"
#include "components/qt/ToolkitText.h"
#include "components/qt/WidgetSet.h"

QFont WindowFont() {
  QStringList families;
  for (const std::string_view face : widgetset::kWindowFontFaces)
    families.push_back(ProgramText(face));
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(widgetset::kWindowFontPixels);
  return font;
}
