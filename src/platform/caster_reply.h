// The source-table browser's answer to Rovanta's NTRIP options dialog: the chosen caster path.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Windows: sends WM_COPYDATA to the dialog's window, found by its caption ("NTRIP Client Options"
// or "NTRIP Server Options"), with the path and its zero byte as data and `senderWindow` (a window
// of this program) as wParam: the dialog takes replies only from browsers it started. Gives up on
// a dialog that does not answer within 5 s.
// POSIX: writes the path as the first line of standard output (Rovanta reads the browser's pipe).
// True when the reply was delivered; false when no dialog was found or the output is closed.
bool sendCasterReply(std::string const &casterPath, std::uintptr_t senderWindow);

} // namespace platform
