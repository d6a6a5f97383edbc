// Turning a chunk of console output (bytes in the system code page) into text for the pane.
#pragma once

#include "platform/codepage.h"

#include <QByteArrayView>
#include <QString>

// Decodes `chunk` with `decoder`, which keeps the first bytes of a character split between two
// chunks until the rest arrives. A zero byte would end the text in most places; it is shown as a
// visible mark (U+2400) instead.
QString decodeChunk(platform::StreamDecoder &decoder, QByteArrayView chunk);
