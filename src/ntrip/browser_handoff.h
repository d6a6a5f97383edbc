// Starting the source-table browser and bringing its choice back, a caster path.
//
// Windows: the browser runs on its own (CreateProcessW, nothing inherited) and answers with a
// WM_COPYDATA message to the dialog's window, whose data is the caster path ending with a zero
// byte. Only a message whose sender window belongs to a browser started here is taken.
// POSIX: the browser runs with its standard output in a pipe, and its first line is the reply.
// Either way at most 255 bytes count, up to the first zero byte.
#pragma once

#include <QByteArray>
#include <QObject>

#include <set>
#include <string>

class BrowserHandOff : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Starts `commandLine`; true when the system started the program.
  bool start(std::string const &commandLine);
  // Windows: takes a WM_COPYDATA message (a native MSG) from a started browser and emits replied;
  // false for every other message, which then gets the default handling. POSIX: always false.
  bool takeMessage(void *message);

signals:
  void replied(QByteArray reply);

private:
  std::set<long> started_; // process ids of the browsers started (Windows)
};
