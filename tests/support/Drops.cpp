/*
 * Builds file URLs from raw path bytes and plays a drag onto the centre of a widget; sendEvent
 * returns only after the handlers have run, so the outcome is known at once.
 */
#include "Drops.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

QUrl FileUrl(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  // Percent-encoding leaves pure ASCII, so fromLatin1 loses nothing: a byte FF becomes %FF, while
  // "/" stays a separator.
  return QUrl(QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/")),
              QUrl::StrictMode);
}

QWidget* DropSurfaceOf(QWidget* control) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
  return control;
}

bool DropUrls(QWidget* control, const QList<QUrl>& urls) {
  QWidget* surface = DropSurfaceOf(control);
  // Both events hold only a pointer to this object, so it must outlive them.
  QMimeData mime;
  mime.setUrls(urls);
  const QPointF where(surface->width() / 2.0, surface->height() / 2.0);
  QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &drop);
  return drop.isAccepted();
}

bool DropFiles(QWidget* control, const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(FileUrl(path));
  return DropUrls(control, urls);
}
