// Text between the user's codeset and Qt's strings, through Qt's converters (ICU).

#include "components/qt/ToolkitText.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include "components/WidgetSetHooks.h"
#include "platform/Codeset.h"
#include "text/CodesetName.h"

namespace {

// UTF-8 itself, and ASCII, which the C and POSIX locales name. ASCII is a subset of UTF-8, and
// bytes beyond it in the C locale are most likely UTF-8 names on today's systems; reading them
// as UTF-8 shows them as written instead of as a row of U+FFFD.
bool ReadsAsUtf8(std::string_view codeset) {
  const std::string name = text::CanonicalCodesetName(codeset);
  return name.empty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" ||
         name == "USASCII";
}

constexpr auto kOneShot = QStringConverter::Flag::Stateless;

}  // namespace

QString DecodeText(std::string_view bytes, std::string_view codeset) {
  if (ReadsAsUtf8(codeset)) return ProgramText(bytes);
  QStringDecoder decoder(std::string(codeset).c_str(), kOneShot);
  if (!decoder.isValid()) return ProgramText(bytes);
  // ICU silently drops the bytes of a character cut off at the end of the input, even in a
  // one-shot conversion. A line feed after them ends that character as an invalid one; no
  // locale codeset uses a control byte inside a multi-byte character, so the line feed always
  // comes back as itself and is taken off again.
  std::string input(bytes);
  input.push_back('\n');
  QString text = decoder.decode(QByteArrayView(input.data(), static_cast<qsizetype>(input.size())));
  if (text.endsWith(u'\n')) text.chop(1);
  // ICU marks an invalid byte of the Japanese and some other codesets with the SUB control
  // character (U+001A), which shows as nothing; shown here as the replacement character. (A name
  // that holds that control character itself and invalid bytes as well shows both alike.)
  if (decoder.hasError()) text.replace(QChar(0x1A), QChar(QChar::ReplacementCharacter));
  return text;
}

std::string EncodeText(const QString& text, std::string_view codeset) {
  QByteArray bytes;
  if (ReadsAsUtf8(codeset)) {
    bytes = text.toUtf8();
  } else {
    const std::string name(codeset);
    QStringEncoder encoder(name.c_str(), kOneShot);
    if (!encoder.isValid()) {
      bytes = text.toUtf8();
    } else {
      bytes = encoder.encode(text);
      if (encoder.hasError()) {
        // ICU writes its own substitute for a character that the codeset lacks (the euro sign
        // in EUC-JP, for one); write '?' instead, character by character.
        bytes.clear();
        for (const char32_t code : text.toUcs4()) {
          QStringEncoder single(name.c_str(), kOneShot);
          const QByteArray encoded = single.encode(QString::fromUcs4(&code, 1));
          bytes += single.hasError() ? QByteArray("?") : encoded;
        }
      }
    }
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string widgetset::DecodeOutsideText(std::string_view bytes, std::string_view codeset) {
  return Utf8(DecodeText(bytes, codeset));
}

std::string widgetset::EncodeTypedText(std::string_view text, std::string_view codeset) {
  return EncodeText(ProgramText(text), codeset);
}
