#include "components/DropTarget.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The widget that receives a control's drag events: a scrolling control receives them through its
// viewport.
QWidget* DropSurface(QWidget* control) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
  return control;
}

// The local file paths that a drop carries, as raw bytes: the URL's path is percent-decoded
// straight to bytes, so a name that is not valid UTF-8 arrives exactly as the file system stores
// it. URLs of other schemes and of other hosts are skipped.
std::vector<std::string> LocalPathsOf(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) continue;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
      continue;
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty()) continue;
    paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return paths;
}

}  // namespace

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop() {
  SetActive(false);
  Detach();
}

void TFileDrop::SetControl(QWidget* Value) {
  if (Value == FControl) return;
  const bool active = FActive;
  SetActive(false);
  Detach();
  if (Value != nullptr) Attach(Value);
  SetActive(active);
}

void TFileDrop::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (FControl != nullptr) {
    FControl->setAcceptDrops(FActive);
    DropSurface(FControl)->setAcceptDrops(FActive);
  }
}

void TFileDrop::Attach(QWidget* control) {
  FControl = control;
  FControl->installEventFilter(this);
  DropSurface(FControl)->installEventFilter(this);
  FControl->setAcceptDrops(FActive);
  DropSurface(FControl)->setAcceptDrops(FActive);
  // The component learns of its control's end and lets go of it then.
  FDestroyedConnection =
      connect(control, &QObject::destroyed, this, [this] { ControlDestroyed(); });
}

void TFileDrop::Detach() {
  if (FControl == nullptr) return;
  disconnect(FDestroyedConnection);
  DropSurface(FControl)->removeEventFilter(this);
  FControl->removeEventFilter(this);
  FControl = nullptr;
}

void TFileDrop::ControlDestroyed() {
  // The control is being destroyed: no call on it any more, Active keeps its value.
  disconnect(FDestroyedConnection);
  FControl = nullptr;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (FControl == nullptr || (watched != FControl && watched != DropSurface(FControl)))
    return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (LocalPathsOf(drag->mimeData()).empty()) return false;  // text and the like: the control's
      if (!FActive) {
        // Refused while the form works on an earlier drop; the control must not take the paths
        // as text either.
        drag->ignore();
        return true;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> paths = LocalPathsOf(drop->mimeData());
      if (paths.empty()) return false;
      if (!FActive) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      FDropFiles = std::move(paths);
      if (OnDropFiles) OnDropFiles(this, FControl, FDropFiles);
      return true;
    }
    default:
      return false;
  }
}
