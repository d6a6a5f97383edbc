#include "ansi_text.h"

#include "platform/codepage.h"

namespace text {

std::string toAnsi(QString const &text) { return platform::wideToAnsi(text.toStdU16String()); }

std::string toAnsiAsRead(QString const &shown, std::string_view original) {
  return shown == fromAnsi(original) ? std::string(original) : toAnsi(shown);
}

QString fromAnsi(std::string_view text) {
  std::u16string wide = platform::ansiToWide(text);
  // Not QString::fromStdU16String: it would take a leading U+FEFF for a byte-order mark and drop it.
  return QString(reinterpret_cast<QChar const *>(wide.data()), qsizetype(wide.size()));
}

} // namespace text
