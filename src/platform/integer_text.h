// Integers written as text in settings files and dialog fields.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// An optional sign, then decimal digits, or hexadecimal digits after "0x" (with digits after it)
// or "$". Nothing else may stand in the text, not even blanks; nothing when it is no integer or
// does not fit a long.
std::optional<long> parseInteger(std::string_view text);

// The value of one hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);

} // namespace platform
