// Sending a command line to one receiver of several: adb and fastboot take "-s SERIAL" right
// after the tool's name.
#pragma once

#include "platform/interpreter_words.h"

#include <string>
#include <string_view>

namespace device {

// `line` with " -s " and `serialWord` inserted after the adb or fastboot path it begins with (the
// path followed by a blank or the end of the line); any other line is returned unchanged.
std::string withReceiverOption(std::string_view line, std::string_view serialWord);

// `serial` as one word for the console's interpreter: as it is when it holds only letters, digits
// and ". _ : -" (as USB and network serials do), otherwise in single quotes for sh (a quote inside
// becoming '\'') or double quotes for cmd.exe (which has no escape for a double quote, so those
// are left out).
std::string serialWord(std::string_view serial, platform::Quoting quoting);

} // namespace device
