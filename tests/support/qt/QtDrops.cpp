#include "qt/QtDrops.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

QUrl FileUrl(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl(QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/")),
              QUrl::StrictMode);
}

bool DropUrls(QWidget& surface, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  return DropMime(surface, mime);
}

bool DropMime(QWidget& surface, const QMimeData& mime) {
  const QPointF where(surface.width() / 2.0, surface.height() / 2.0);
  QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&surface, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&surface, &drop);
  // The drop target hands a taken drop to the form once the drop is over, as the next thing the
  // event loop does.
  if (drop.isAccepted()) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  return drop.isAccepted();
}
