// The console's own words among the command lines the user submits.
#pragma once

#include <QString>

namespace console {

enum class CommandWord {
  Ordinary,
  Cls,   // clear the pane; only a line end reaches the interpreter
  Shell, // opens a nested interactive shell
  Exit,  // leaves a nested shell, or the program at the outermost level
};

// Upper-cases `line` for the user's locale and compares it whole with the special words: no
// trimming, so a blank before or after makes the line ordinary.
CommandWord classifyCommand(QString const &line);

// True when `line` can travel as one command line: no line break and no zero byte, either of which
// would end it early or start another.
bool isSingleLine(QString const &line);

} // namespace console
