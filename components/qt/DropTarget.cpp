// TFileDrop on Qt: an event filter on the control, and on the viewport through which a scrolling
// control receives its drags, takes the drags and drops that carry local files.

#include "components/DropTarget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include "components/WidgetSetHooks.h"
#include "components/qt/WidgetSet.h"

namespace {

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

class DropTarget final : public QObject, public TFileDrop::Impl {
 public:
  explicit DropTarget(TFileDrop& owner) : owner_(owner) {}

  void AcceptDrops(bool accept) override {
    widget_->setAcceptDrops(accept);
    surface_->setAcceptDrops(accept);
  }

  void Attach(TWinControl& control, bool accept) override {
    widget_ = &NativeWidget(control);
    surface_ = &DropSurface(control);
    widget_->installEventFilter(this);
    surface_->installEventFilter(this);
    AcceptDrops(accept);
    // The component learns of its control's end and lets go of it then.
    destroyed_ = connect(widget_, &QObject::destroyed, this, [this] { ControlDestroyed(); });
  }

  void Detach() override {
    if (widget_ == nullptr) return;
    disconnect(destroyed_);
    surface_->removeEventFilter(this);
    widget_->removeEventFilter(this);
    Forget();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (widget_ == nullptr || (watched != widget_ && watched != surface_))
      return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        return Drag(*static_cast<QDragMoveEvent*>(event));
      case QEvent::Drop:
        return Drop(*static_cast<QDropEvent*>(event));
      default:
        return false;
    }
  }

 private:
  void ControlDestroyed() {
    // The control is being destroyed: no call on it any more, Active keeps its value.
    disconnect(destroyed_);
    Forget();
    ControlGone(owner_);
  }

  void Forget() {
    widget_ = nullptr;
    surface_ = nullptr;
  }

  bool Drag(QDragMoveEvent& drag) {
    if (LocalPathsOf(drag.mimeData()).empty()) return false;  // text and the like: the control's
    if (!owner_.Active()) {
      // Refused while the form works on an earlier drop; the control must not take the paths as
      // text either.
      drag.ignore();
      return true;
    }
    drag.setDropAction(Qt::CopyAction);
    drag.accept();
    return true;
  }

  bool Drop(QDropEvent& drop) {
    std::vector<std::string> paths = LocalPathsOf(drop.mimeData());
    if (paths.empty()) return false;
    if (!owner_.Active()) {
      drop.ignore();
      return true;
    }
    drop.setDropAction(Qt::CopyAction);
    drop.accept();
    // The form hears of the drop once the drop itself is over: its handler may work for long and
    // the window may close meanwhile, which on X11 takes the toolkit's drag-and-drop down with it.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)]() mutable { Deliver(owner_, std::move(paths)); },
        Qt::QueuedConnection);
    return true;
  }

  TFileDrop& owner_;
  // The control's widget and the one that receives its drags, while there is a control.
  QWidget* widget_ = nullptr;
  QWidget* surface_ = nullptr;
  QMetaObject::Connection destroyed_;
};

}  // namespace

std::unique_ptr<TFileDrop::Impl> widgetset::NewDropTarget(TFileDrop& owner) {
  return std::make_unique<DropTarget>(owner);
}
