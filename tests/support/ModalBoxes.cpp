/*
 * Polls every 5 ms for an active modal message box, records it and closes it; the timer keeps
 * firing because a modal box runs an event loop of its own.
 */
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>

ModalBoxAnswerer::ModalBoxAnswerer() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalBoxAnswerer::Poll);
  timer_.start();
}

ModalBoxAnswerer::~ModalBoxAnswerer() {
  timer_.stop();
}

void ModalBoxAnswerer::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  RecordedBox record;
  record.text = box->text();
  record.caption = box->windowTitle();
  record.icon = box->icon();
  record.position = box->pos();
  const auto buttons = box->buttons();
  if (buttons.size() == 1) record.button_text = buttons.front()->text();
  boxes_.push_back(record);
  // The observer sees the box still open, with its record already stored.
  if (observer_) observer_(*box);
  box->done(0);
}
