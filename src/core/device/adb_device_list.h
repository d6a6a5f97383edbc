// The adb server's host protocol as a byte stream: status and length-prefixed frames, and the device
// list that `host:track-devices-l` sends (also the lines of `fastboot devices -l`). Plain functions,
// no Qt, so that they can be fuzzed on their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace device {

namespace adbhost {

enum class FrameKind {
  NeedMore, // the buffer holds the start of a frame only
  Okay,     // the request was accepted
  Fail,     // the server refused the request; `text` is its message
  Payload,  // one length-prefixed frame; `text` is its payload
  Error,    // the bytes are not the protocol; `text` says what was wrong
};

struct Frame {
  FrameKind kind = FrameKind::NeedMore;
  std::size_t size = 0; // bytes of the buffer the frame took (0 unless Okay, Fail or Payload)
  std::string text;
};

// The answer to a request at the start of `buffer`: "OKAY", or "FAIL" followed by a 4-hex-digit
// length and a message.
Frame readStatus(std::string_view buffer);

// One frame at the start of `buffer`: exactly four hexadecimal digits (either case; no sign, blank or
// "0x"), then that many bytes.
Frame readPayload(std::string_view buffer);

// A request as the server reads it: its length in four hex digits, then the text (at most 65535
// bytes, as four hex digits can say).
std::string request(std::string_view service);

enum class DeviceState {
  Device,        // adb can run commands on it
  Unauthorized,  // waiting for the USB debugging prompt to be accepted on the receiver
  Offline,       // seen on USB but not answering
  NoPermissions, // the USB port cannot be opened by this user
  Bootloader,    // adb's name for a receiver in its bootloader
  Fastboot,      // as `fastboot devices` lists a receiver in its bootloader
  Recovery,
  Sideload,
  Rescue,
  Authorizing,
  Connecting,
  Host,
  Other, // a state this program does not know; `stateText` has it
};

struct Device {
  std::string serial;
  std::string stateText; // as the server wrote it, e.g. "no permissions (...); see [...]"
  DeviceState state = DeviceState::Other;
  std::string product, model, device, transportId; // empty when the line has no such word
  std::string usb;                                 // the USB path ("1-4.2") where the tools print one (Linux)

  bool operator==(Device const &) const = default;
};

struct DeviceList {
  std::vector<Device> devices;
  std::string error; // non-empty: a line was not understood, and `devices` is empty
};

// Reads the lines of one device-list payload: a serial, blanks, the state (which may hold blanks, as
// "no permissions (...)" does), then `key:value` words. Short lines ("serial<TAB>state") and CR LF
// line ends are read too. A line without a state makes the whole list an error.
DeviceList parseDeviceList(std::string_view payload);

// `text` with bytes outside printable ASCII written as \xNN, and cut after `limit` bytes, for
// messages that quote what a server sent.
std::string printable(std::string_view text, std::size_t limit = 40);

} // namespace adbhost

} // namespace device
