#pragma once
// Byte strings (paths, texts from files) are shown in the window decoded with the locale's
// codec, and texts typed into the window go back to bytes the same way. Paths never make this
// round trip: they stay bytes from where they enter to every file-system call.

#include <QString>
#include <string>
#include <string_view>

inline QString ToDisplay(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string FromDisplay(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
