// Qt's text and 8-bit text in the system code page, the form in which command lines, settings
// values and console output travel.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace text {

std::string toAnsi(QString const &text);
// A leading U+FEFF is kept as text: console output and settings values carry no byte-order mark.
QString fromAnsi(std::string_view text);

} // namespace text
