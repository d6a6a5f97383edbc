/*
 * Turns the adb server's byte stream into frames and device records as pure functions with no
 * stored state. The caller keeps a buffer, calls readStatus until it gets OKAY or FAIL, then calls
 * readPayload again and again, and erases the returned `size` bytes after each complete frame.
 * NeedMore means "append more bytes and call again with the same buffer". parseDeviceList splits
 * one payload into lines, and parseLine splits each line into serial, state and key:value words.
 * printable quotes bad bytes inside the error texts.
 */
#include "adb_device_list.h"

#include "platform/integer_text.h"

#include <array>
#include <utility>

namespace device {

namespace adbhost {

namespace {

constexpr std::size_t kLengthDigits = 4;

// The frame after a 4-hex-digit length at `at`, or NeedMore / Error.
Frame readLengthPrefixed(std::string_view buffer, std::size_t at, FrameKind kind) {
  if (buffer.size() < at + kLengthDigits)
    return {};
  std::string_view digits = buffer.substr(at, kLengthDigits);
  std::size_t length = 0;
  for (char c : digits) {
    int value = platform::hexDigitValue(c);
    if (value < 0)
      return {FrameKind::Error, 0,
              "the adb server sent a length that is not four hex digits: \"" + printable(digits) + "\""};
    length = length * 16 + std::size_t(value);
  }
  std::size_t end = at + kLengthDigits + length;
  if (buffer.size() < end)
    return {};
  return {kind, end, std::string(buffer.substr(at + kLengthDigits, length))};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "key:value" with a key of lower-case letters and underscores, as adb writes "model:" or "usb:".
bool isProperty(std::string_view word) {
  std::size_t colon = word.find(':');
  if (colon == 0 || colon == std::string_view::npos)
    return false;
  for (char c : word.substr(0, colon))
    if (!((c >= 'a' && c <= 'z') || c == '_'))
      return false;
  return true;
}

DeviceState stateNamed(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, DeviceState>, 11> kNames{{
      {"device", DeviceState::Device},
      {"unauthorized", DeviceState::Unauthorized},
      {"offline", DeviceState::Offline},
      {"bootloader", DeviceState::Bootloader},
      {"fastboot", DeviceState::Fastboot},
      {"recovery", DeviceState::Recovery},
      {"sideload", DeviceState::Sideload},
      {"rescue", DeviceState::Rescue},
      {"authorizing", DeviceState::Authorizing},
      {"connecting", DeviceState::Connecting},
      {"host", DeviceState::Host},
  }};
  // Checked as a prefix before the exact names because this state carries its own explanation
  // after the words.
  if (text.starts_with("no permissions"))
    return DeviceState::NoPermissions;
  for (auto const &[name, state] : kNames)
    if (text == name)
      return state;
  return DeviceState::Other;
}

// Skips leading blanks, takes the run of non-blanks and advances `rest` past it. An empty result
// means the line is used up.
std::string_view nextWord(std::string_view &rest) {
  while (!rest.empty() && isBlank(rest.front()))
    rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !isBlank(rest[end]))
    ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Called only on words that passed isProperty, so `colon` is a real position. Unknown keys are
// ignored, and the value is everything after the first colon.
void takeProperty(Device &device, std::string_view word) {
  std::size_t colon = word.find(':');
  std::string_view key = word.substr(0, colon);
  std::string value(word.substr(colon + 1));
  if (key == "product")
    device.product = std::move(value);
  else if (key == "model")
    device.model = std::move(value);
  else if (key == "device")
    device.device = std::move(value);
  else if (key == "transport_id")
    device.transportId = std::move(value);
  else if (key == "usb")
    device.usb = std::move(value);
}

// One line of the list; false when it has no state.
bool parseLine(std::string_view line, Device &device) {
  std::string_view rest = line;
  // adb names a receiver without a serial number so, blanks included; fastboot writes a receiver it
  // may not open as its state alone, without a serial.
  static constexpr std::string_view kNoSerial = "(no serial number)";
  if (rest.starts_with(kNoSerial)) {
    device.serial = kNoSerial;
    rest.remove_prefix(kNoSerial.size());
  } else if (!rest.starts_with("no permissions")) {
    device.serial = nextWord(rest);
  }
  // The state runs up to the first key:value word.
  std::string_view state;
  for (;;) {
    std::string_view before = rest;
    std::string_view word = nextWord(rest);
    if (word.empty() || isProperty(word)) {
      // Puts the key:value word back so the property loop below reads it.
      rest = before;
      break;
    }
    // Keeps `state` as one view from its first word to the end of the latest word, so inner blanks
    // survive. Example: "no permissions (x); see [y]" stays one state.
    std::size_t from = state.empty() ? std::size_t(word.data() - line.data()) : std::size_t(state.data() - line.data());
    state = line.substr(from, std::size_t(word.data() + word.size() - line.data()) - from);
  }
  if (state.empty())
    return false;
  device.stateText = state;
  device.state = stateNamed(state);
  for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest))
    takeProperty(device, word);
  return true;
}

} // namespace

Frame readStatus(std::string_view buffer) {
  static constexpr std::string_view kOkay = "OKAY", kFail = "FAIL";
  std::string_view head = buffer.substr(0, kOkay.size());
  if (head == kOkay)
    return {FrameKind::Okay, kOkay.size(), {}};
  if (head == kFail)
    return readLengthPrefixed(buffer, kFail.size(), FrameKind::Fail);
  // A short prefix of either word, including an empty buffer, may still become a status. "OKAX" or
  // "XY" is an error at once.
  if (head.size() < kOkay.size() && (kOkay.starts_with(head) || kFail.starts_with(head)))
    return {};
  return {FrameKind::Error, 0, "the adb server answered \"" + printable(head) + "\" instead of OKAY or FAIL"};
}

Frame readPayload(std::string_view buffer) { return readLengthPrefixed(buffer, 0, FrameKind::Payload); }

std::string request(std::string_view service) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string framed(kLengthDigits, '0');
  std::size_t length = service.size();
  // Fills the digits from the right. For example, "host:track-devices" has 18 bytes and becomes
  // "0012host:track-devices".
  for (std::size_t i = kLengthDigits; i-- > 0; length /= 16)
    framed[i] = kHex[length % 16];
  framed += service;
  return framed;
}

DeviceList parseDeviceList(std::string_view payload) {
  DeviceList list;
  while (!payload.empty()) {
    std::size_t end = payload.find('\n');
    std::string_view line = payload.substr(0, end);
    // The last line needs no newline. A CR before the newline is dropped next, and lines of only
    // blanks are skipped.
    payload.remove_prefix(end == std::string_view::npos ? payload.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos)
      continue;
    Device device;
    // The first bad line discards the devices already read, so the caller never gets a partial
    // list.
    if (!parseLine(line, device))
      return {{}, "a line without a state: \"" + printable(line) + "\""};
    list.devices.push_back(std::move(device));
  }
  return list;
}

std::string printable(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text.substr(0, limit)) {
    auto byte = static_cast<unsigned char>(c);
    // The backslash and the double quote are escaped too, so the text can sit inside quotes in a
    // message. For example, a newline byte becomes \x0A.
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  if (text.size() > limit)
    out += "...";
  return out;
}

} // namespace adbhost

} // namespace device
