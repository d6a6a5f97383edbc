// Ctrl+C on the command line, as in a terminal: with no text selected in it, it stops the running
// command; with a selection it copies, as anywhere else.
#pragma once

class QAction;
class QLineEdit;

// Makes Ctrl+C in `commandLine` trigger `stop` while nothing is selected there. Both must live as
// long as the command line.
void installStopKey(QLineEdit *commandLine, QAction *stop);
