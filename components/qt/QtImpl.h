#pragma once
// The Qt objects behind the window components: private to components/qt.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "components/Controls.h"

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
