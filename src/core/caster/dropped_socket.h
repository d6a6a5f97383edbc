// Letting go of a connection to a caster, for the check and the source-table fetch alike.
#pragma once

#include <QTcpSocket>

namespace caster {

// Stops `socket` reaching `listener`, aborts it and clears the pointer; nothing for a null one.
inline void dropSocket(QTcpSocket *&socket, QObject const *listener) {
  if (socket == nullptr)
    return;
  // Called from the socket's own signals, so it is deleted later, and heard no more from now on.
  socket->disconnect(listener);
  socket->abort();
  socket->deleteLater();
  socket = nullptr;
}

} // namespace caster
