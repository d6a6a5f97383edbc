// Turning a chunk of console output (bytes in the system code page) into text for the pane.
#pragma once

#include "platform/codepage.h"

#include <string>
#include <string_view>

namespace console {

// Decodes `chunk` with `decoder` into UTF-8; the decoder keeps the first bytes of a character
// split between two chunks until the rest arrives. A zero byte would end the text in most places;
// it is shown as a visible mark (U+2400) instead.
std::string decodeChunk(platform::StreamDecoder &decoder, std::string_view chunk);

} // namespace console
