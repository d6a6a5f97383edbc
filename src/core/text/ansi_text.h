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
// The 8-bit text of a field that was filled with fromAnsi(`original`): `original` itself, byte for
// byte, while the field still shows that, so that a byte the code page cannot show (a Latin-1
// letter in a hand-edited file on a UTF-8 system) is not replaced by U+FFFD unless the user edits
// the field; toAnsi(`shown`) otherwise.
std::string toAnsiAsRead(QString const &shown, std::string_view original);

} // namespace text
