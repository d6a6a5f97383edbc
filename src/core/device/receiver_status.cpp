/*
 * Builds the status bar, menu and flash dialog texts from device lists, and decides which serial
 * the commands go to. receiverStatusText first resolves the serial with chooseReceiver, then
 * describes that receiver by its state. When no receiver resolves, it falls back to messages about
 * a missing, lone, absent or ambiguous receiver.
 */
#include "receiver_status.h"

#include <QStringList>

#include <algorithm>

namespace device {

namespace {

// Picks advice from the receiver's state; states with no advice of their own fall through to the
// plain "SERIAL is state" line after the switch.
QString describe(adbhost::Device const &device, bool connected) {
  QString serial = QString::fromUtf8(device.serial);
  switch (device.state) {
  case adbhost::DeviceState::Device:
    return connected ? QStringLiteral("Connected: %1").arg(receiverName(device))
                     : QStringLiteral("%1 attached: Device \u25B8 Connect").arg(receiverName(device));
  case adbhost::DeviceState::Unauthorized:
    return QStringLiteral("%1 is unauthorized: accept the USB debugging prompt on the receiver").arg(serial);
  case adbhost::DeviceState::Offline:
    return QStringLiteral("%1 is offline: unplug and plug it in again").arg(serial);
  case adbhost::DeviceState::NoPermissions:
    return QStringLiteral("No permission for the receiver's USB port: install the udev rules (see README)");
  case adbhost::DeviceState::Bootloader:
  case adbhost::DeviceState::Fastboot:
    return QStringLiteral("%1 is in fastboot mode").arg(serial);
  case adbhost::DeviceState::Recovery:
  case adbhost::DeviceState::Sideload:
  case adbhost::DeviceState::Rescue:
    return QStringLiteral("%1 is in %2 mode").arg(serial, QString::fromUtf8(device.stateText));
  case adbhost::DeviceState::Authorizing:
  case adbhost::DeviceState::Connecting:
  case adbhost::DeviceState::Host:
  case adbhost::DeviceState::Other:
    break;
  }
  return QStringLiteral("%1 is %2").arg(serial, QString::fromUtf8(device.stateText));
}

} // namespace

adbhost::Device const *findReceiver(std::vector<adbhost::Device> const &devices, std::string const &serial) {
  if (serial.empty())
    return nullptr;
  auto at = std::find_if(devices.begin(), devices.end(), [&](auto const &device) { return device.serial == serial; });
  return at == devices.end() ? nullptr : &*at;
}

// Example: not connected, with chosen "A" unplugged and only "B" listed, gives "B"; with two
// listed it gives an empty string, so the user must choose.
std::string chooseReceiver(std::vector<adbhost::Device> const &devices, std::string const &chosen, bool connected) {
  if (connected || findReceiver(devices, chosen))
    return chosen;
  return devices.size() == 1 ? devices.front().serial : std::string();
}

QString receiverStatusText(std::vector<adbhost::Device> const &devices, std::string const &chosen, bool connected) {
  std::string serial = chooseReceiver(devices, chosen, connected);
  if (adbhost::Device const *device = findReceiver(devices, serial))
    return describe(*device, connected);
  // Connected, but the chosen serial is gone: the choice is kept, so the text says it is missing
  // rather than describing another receiver.
  if (connected && !serial.empty())
    return QStringLiteral("%1 is not attached (unplugged or restarting)").arg(QString::fromUtf8(serial));
  // Reached, for instance, when connected with nothing chosen; a lone listed receiver is then
  // described as not connected.
  if (devices.size() == 1)
    return describe(devices.front(), false);
  if (devices.empty())
    return QStringLiteral("No receiver attached");
  return QStringLiteral("%1 receivers attached: choose one in Device \u25B8 Receiver").arg(devices.size());
}

QString receiverName(adbhost::Device const &device) {
  QString serial = QString::fromUtf8(device.serial);
  if (device.model.empty())
    return serial;
  return QStringLiteral("%1 (%2)").arg(serial, QString::fromUtf8(device.model));
}

QString receiverMenuText(adbhost::Device const &device) {
  QString state = QString::fromUtf8(device.stateText);
  if (device.state == adbhost::DeviceState::NoPermissions)
    state = QStringLiteral("no permissions");
  // A listing without a serial shows "?", so the entry never begins with its parentheses.
  QString serial = device.serial.empty() ? QStringLiteral("?") : QString::fromUtf8(device.serial);
  if (device.model.empty())
    return QStringLiteral("%1 (%2)").arg(serial, state);
  return QStringLiteral("%1 (%2, %3)").arg(serial, QString::fromUtf8(device.model), state);
}

QString fastbootStatusText(std::vector<adbhost::Device> const &devices) {
  QStringList serials;
  for (adbhost::Device const &device : devices) {
    // A receiver without USB permission returns its permission advice at once, in place of the
    // list of serials.
    if (device.state == adbhost::DeviceState::NoPermissions)
      return describe(device, false);
    serials.append(QString::fromUtf8(device.serial));
  }
  if (serials.isEmpty())
    return QStringLiteral("No receiver in fastboot mode");
  if (serials.size() == 1)
    return QStringLiteral("%1 is in fastboot mode").arg(serials.front());
  return QStringLiteral("%1 are in fastboot mode").arg(serials.join(QStringLiteral(", ")));
}

} // namespace device
