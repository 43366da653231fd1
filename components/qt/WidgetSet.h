#pragma once
// The Qt widget set's own side of the window components: the Qt objects behind each component
// object, and the few services that the components and the Qt-only tests share (what Qt alone
// shows: accessible names, palettes, scroll-bar policies, drops of Qt mime data). Only
// components/qt and the Qt-only tests include this; the form sees Controls.h alone.

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "components/Controls.h"

// The widget of a control, and the top-level window of a form.
QWidget& NativeWidget(const TWinControl& control);
QWidget& NativeWidget(const TForm& form);

// The widget that receives drag events for a control: a scrolling control's viewport, else the
// control's own widget.
QWidget& DropSurface(const TWinControl& control);

// The window's font: the first of the window's faces that is installed, at its pixel size.
QFont WindowFont();

// A control's widget. The control owns it; its parent window (the form's widget) would delete it
// too when it went first, so the widget is only deleted here while it still exists.
struct TWinControl::Impl {
  explicit Impl(std::unique_ptr<QWidget> widget);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  QWidget& Widget() const { return *widget; }

  QPointer<QWidget> widget;
  // Turns the widget's key presses into the control's OnKeyDown (edit fields and the report).
  std::unique_ptr<QObject> key_filter;
};

// The form's top-level window: its activation and its closing become the form's events.
struct TForm::Impl : QWidget {
  explicit Impl(TForm& form);
  ~Impl() override;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RaiseActivateFromLoop();

  TForm& form_;
};
