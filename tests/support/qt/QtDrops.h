#pragma once
// Synthesised drag-and-drop from a file manager on Qt: a text/uri-list of URLs, delivered to the
// widget that Qt would deliver it to. For the tests of what Qt alone carries (URLs of other
// schemes and hosts); the form's tests drop files through DropFiles of the window driver.

#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>

// A file: URL for a path given as bytes (percent-encoded as file managers do, so that names that
// are not UTF-8 survive).
QUrl FileUrl(const std::string& path);

// Sends drag-enter, then drop, of `urls` onto `surface`, the widget that receives a control's
// drags (DropSurface). Returns whether the drag was accepted; the drop is only sent when it was,
// and a drop taken has been handed to the form when this returns.
bool DropUrls(QWidget& surface, const QList<QUrl>& urls);

// The same with the drag's data as it is: the formats and the bytes of each, as a file manager
// offers them (on Wayland, the bytes that Qt reads from the offer's pipe for each format).
bool DropMime(QWidget& surface, const QMimeData& mime);
