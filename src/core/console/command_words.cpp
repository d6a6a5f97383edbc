/*
 * Finds the console's own words in a submitted line and checks that a line holds no break or zero
 * character.
 */
#include "command_words.h"

#include "platform/tool_names.h"

#include <QLocale>

namespace console {

CommandWord classifyCommand(QString const &line) {
  // With the system locale's upper case, "cls", "Cls" and "exit" all match.
  QString upper = QLocale::system().toUpper(line);
  if (upper == QLatin1String("CLS"))
    return CommandWord::Cls;
  if (upper == QLatin1String("EXIT"))
    return CommandWord::Exit;
  // Any of the shell words counts as Shell.
  for (std::string_view word : platform::kShellWords)
    if (upper == QLatin1String(word.data(), qsizetype(word.size())))
      return CommandWord::Shell;
  return CommandWord::Ordinary;
}

bool isSingleLine(QString const &line) {
  return !line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')) && !line.contains(QChar(0));
}

} // namespace console
