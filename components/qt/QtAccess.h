#pragma once
// The Qt widgets behind the window components, for code that is Qt's own: the Qt-only tests of
// what Qt alone shows (accessible names, palettes, scroll-bar policies, drops of Qt mime data).
// The form never includes this.

#include <QWidget>

#include "components/Controls.h"

// The widget of a control, and the top-level window of a form.
QWidget& NativeWidget(const TWinControl& control);
QWidget& NativeWidget(const TForm& form);

// The widget that receives drag events for a control: a scrolling control's viewport, else the
// control's own widget.
QWidget& DropSurface(const TWinControl& control);
