#pragma once
// Synthesised drag-and-drop from a file manager: a text/uri-list of file URLs, delivered to the
// widget that Qt would deliver it to.

#include <QList>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

// A file: URL for a path given as bytes (percent-encoded as file managers do, so that names that
// are not UTF-8 survive).
QUrl FileUrl(const std::string& path);

// The widget that receives drag events for `control` (a scrolling control's viewport).
QWidget* DropSurfaceOf(QWidget* control);

// Sends drag-enter, then drop, of `urls` onto `control`. Returns whether the drag was accepted;
// the drop is only sent when it was.
bool DropUrls(QWidget* control, const QList<QUrl>& urls);
bool DropFiles(QWidget* control, const std::vector<std::string>& paths);
