// What the status bar says about the receivers the adb server lists, in words a technician acts on,
// and which receiver the device commands go to.
#pragma once

#include "core/device/adb_device_list.h"

#include <QString>

#include <string>
#include <vector>

namespace device {

// The receiver with `serial` among `devices`; null when the serial is empty or not listed.
adbhost::Device const *findReceiver(std::vector<adbhost::Device> const &devices, std::string const &serial);

// The receiver the commands go to. While connected the choice stays, attached or not, so that the
// same serial is recognised when it comes back; otherwise it stays while attached, and the only
// attached receiver is chosen by itself.
std::string chooseReceiver(std::vector<adbhost::Device> const &devices, std::string const &chosen, bool connected);

// The status text for `devices` as the adb server lists them, the chosen receiver's serial (empty:
// none) and whether the user has connected to it.
QString receiverStatusText(std::vector<adbhost::Device> const &devices, std::string const &chosen, bool connected);

// "SERIAL (model)", or the serial alone when the server gave no model.
QString receiverName(adbhost::Device const &device);

// The receiver as the Device menu lists it: "SERIAL (model, state)", or "SERIAL (state)" without a
// model.
QString receiverMenuText(adbhost::Device const &device);

// What the flash dialog says of the receivers `fastboot devices` lists.
QString fastbootStatusText(std::vector<adbhost::Device> const &devices);

} // namespace device
