/*
 * Turns the adb server's and fastboot's device lists into the bench's flashable receivers, picks
 * the `-s` selector each ticked receiver needs, and writes the line that sums a bench up.
 * parseAdbDevices strips the heading and daemon lines from `adb devices -l`, so the shared parser
 * sees only device lines. flashableReceivers merges that list with fastboot's into one vector of
 * rows. chooseSelectors works on those rows by index, so the indices it is given must come from
 * that same vector. selects matches a selector against a device as fastboot lists it, and
 * clockText supplies benchSummary's elapsed time.
 */
#include "bench_receivers.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace benchflash {

namespace {

// The model falls back to the product only when the model field is empty; the USB path is copied
// as listed, so it stays empty where none was printed.
Receiver receiverOf(device::adbhost::Device const &device, bool inFastboot) {
  return {device.serial, device.model.empty() ? device.product : device.model, device.usb, inFastboot};
}

} // namespace

std::vector<Receiver> flashableReceivers(std::vector<device::adbhost::Device> const &adbList,
                                         std::vector<device::adbhost::Device> const &fastbootList) {
  std::vector<Receiver> receivers;
  for (device::adbhost::Device const &device : adbList)
    if (device.state == device::adbhost::DeviceState::Device)
      receivers.push_back(receiverOf(device, false));
  // Fastboot entries are kept only in fastboot state and only with a non-empty serial; adb entries
  // need only the device state.
  for (device::adbhost::Device const &device : fastbootList)
    if (device.state == device::adbhost::DeviceState::Fastboot && !device.serial.empty())
      receivers.push_back(receiverOf(device, true));
  return receivers;
}

device::adbhost::DeviceList parseAdbDevices(std::string_view text) {
  std::string list;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left, the rest of the text is the last line; otherwise the newline itself is
    // skipped, so a text ending in '\n' yields no empty trailing line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with("List of devices attached") || line.starts_with("* daemon "))
      continue;
    list.append(line);
    list += '\n';
  }
  return device::adbhost::parseDeviceList(list);
}

std::string receiverName(std::size_t row) { return "RX" + std::to_string(row + 1); }

Selection chooseSelectors(std::vector<Receiver> const &listed, std::vector<std::size_t> const &ticked, System system) {
  // Every listed row is grouped by serial, ticked or not, so a ticked receiver counts as shared
  // even when its twin is left unticked.
  std::map<std::string, std::vector<std::size_t>> bySerial;
  for (std::size_t i = 0; i < listed.size(); ++i)
    bySerial[listed[i].serial].push_back(i);
  Selection selection;
  for (std::size_t index : ticked) {
    // Each ticked index must be below listed.size(); nothing here checks it, and operator[] below
    // only finds serials already inserted above.
    Receiver const &receiver = listed[index];
    std::vector<std::size_t> const &sharing = bySerial[receiver.serial];
    if (sharing.size() == 1) {
      selection.selectors.push_back(receiver.serial);
      continue;
    }
    std::string names;
    // Example: rows 0, 2 and 5 sharing a serial give "RX1, RX3 and RX6" and then " all"; two rows
    // give "RX1 and RX3" and " both".
    for (std::size_t i = 0; i < sharing.size(); ++i)
      names += (i == 0 ? "" : i + 1 == sharing.size() ? " and " : ", ") + receiverName(sharing[i]);
    std::string const said = names + (sharing.size() == 2 ? " both" : " all") + " report the serial " + receiver.serial;
    // The first shared serial refused ends the whole choice with no selectors, even for ticked
    // receivers that already had one.
    if (system == System::Windows)
      return {{},
              said + ". On Windows fastboot selects a receiver by its serial only, so it cannot tell them apart: "
                     "flash them one at a time, each alone on the PC."};
    // A path must be known for every row sharing the serial, not only for the ticked one.
    bool const pathsKnown =
        std::all_of(sharing.begin(), sharing.end(), [&](std::size_t i) { return !listed[i].usbPath.empty(); });
    if (!pathsKnown)
      return {{}, said + ", and the tools printed no USB path to tell them apart: flash them one at a time."};
    selection.selectors.push_back("usb:" + receiver.usbPath);
  }
  return selection;
}

bool selects(std::string_view selector, device::adbhost::Device const &device) {
  // The four characters of "usb:" are skipped; a device with no USB path never matches a path
  // selector, even an empty one.
  if (selector.starts_with("usb:"))
    return !device.usb.empty() && selector.substr(4) == device.usb;
  return selector == device.serial;
}

std::string clockText(long long milliseconds) {
  // Negative times show as 0:00. Example: 161000 ms is 161 s, printed "2:41"; 3761000 ms is 3761
  // s, printed "1:02:41".
  long long const seconds = std::max(0LL, milliseconds) / 1000;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

std::string benchSummary(std::vector<Outcome> const &outcomes, long long milliseconds) {
  auto flashed =
      std::count_if(outcomes.begin(), outcomes.end(), [](Outcome const &outcome) { return outcome.flashed; });
  // With one outcome the noun is singular, as in "1 of 1 receiver flashed in 0:05"; only outcomes
  // not flashed are appended after it.
  std::string text = std::to_string(flashed) + " of " + std::to_string(outcomes.size()) +
                     (outcomes.size() == 1 ? " receiver" : " receivers") + " flashed in " + clockText(milliseconds);
  for (Outcome const &outcome : outcomes)
    if (!outcome.flashed)
      text += "; " + outcome.name + " " + outcome.verdict;
  return text;
}

} // namespace benchflash
