// The font every window of the program is laid out for.
#pragma once

#include <QFont>

// Tahoma at 11 pixels; where Tahoma is missing the system substitutes its nearest font.
inline QFont formFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}
