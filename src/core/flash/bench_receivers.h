// A bench of receivers flashed at once: which receivers can be flashed, which `-s` selector
// reaches each of them, and the line that sums the bench up. Plain functions, no Qt.
#pragma once

#include "core/device/adb_device_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace benchflash {

struct Receiver {
  std::string serial;
  std::string model;       // the model, or the product where no model is given
  std::string usbPath;     // "1-4.2"; empty where the tools print none (Windows, network receivers)
  bool inFastboot = false; // false: attached in device state, sent to its bootloader first

  bool operator==(Receiver const &) const = default;
};

// The receivers attached in device state (from the adb server's list) and then those in fastboot
// mode (from `fastboot devices -l`); receivers in any other state cannot be flashed.
std::vector<Receiver> flashableReceivers(std::vector<device::adbhost::Device> const &adbList,
                                         std::vector<device::adbhost::Device> const &fastbootList);

// `adb devices -l` as printed: its "List of devices attached" heading and the lines of a daemon
// starting ("* daemon ...") are left out, the rest is the server's list.
device::adbhost::DeviceList parseAdbDevices(std::string_view text);

// The rows' names: "RX1", "RX2", ...
std::string receiverName(std::size_t row);

enum class System { Linux, Windows };

#ifdef _WIN32
inline constexpr System kThisSystem = System::Windows;
#else
inline constexpr System kThisSystem = System::Linux;
#endif

struct Selection {
  std::vector<std::string> selectors; // for "-s", one per ticked receiver in the order of `ticked`
  std::string refusal;                // non-empty: nothing may be flashed, and why
};

// The `-s` selector of each ticked receiver (indices into `listed`): its serial; where it shares
// its serial with another listed receiver, ticked or not (fastboot would take whichever comes
// first), its USB path as "usb:PATH". Windows' fastboot selects by serial only, so there such
// receivers are refused, as are those that need a path the tools did not print.
Selection chooseSelectors(std::vector<Receiver> const &listed, std::vector<std::size_t> const &ticked, System system);

// Whether `selector` reaches `device` as fastboot lists it.
bool selects(std::string_view selector, device::adbhost::Device const &device);

struct Outcome {
  std::string name; // "RX2"
  bool flashed = false;
  std::string verdict; // "done", "failed: ...", "stopped after boot", ...
};

// "3 of 4 receivers flashed in 2:41; RX2 failed: FAILED (remote: 'partition table doesn't
// exist')": every receiver that was not flashed, with its verdict.
std::string benchSummary(std::vector<Outcome> const &outcomes, long long milliseconds);

// "2:41"; "1:02:41" from an hour on.
std::string clockText(long long milliseconds);

} // namespace benchflash
