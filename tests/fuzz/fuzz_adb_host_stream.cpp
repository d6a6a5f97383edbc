// The adb server's stream read in pieces gives the same frames as read whole, frames take only the
// bytes they own, and every list the lines make holds receivers with a serial-free-of-blanks and a
// state. Quoted bytes are always printable.
#include "core/device/adb_device_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

bool printableAscii(std::string const &text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return false;
  return true;
}

void checkList(std::string const &payload) {
  device::adbhost::DeviceList list = device::adbhost::parseDeviceList(payload);
  check(list.error.empty() || list.devices.empty());
  check(printableAscii(list.error));
  for (device::adbhost::Device const &device : list.devices) {
    check(!device.stateText.empty());
    check(device.stateText.front() != ' ' && device.stateText.back() != ' ');
    check(device.stateText.find('\n') == std::string::npos);
    check(device.serial == "(no serial number)" || device.serial.find_first_of(" \t\n") == std::string::npos);
  }
}

// Everything read from `stream` when it arrives `step` bytes at a time; "!" marks an error.
std::vector<std::string> readAll(std::string_view stream, std::size_t step) {
  std::vector<std::string> seen;
  std::string buffer;
  bool okayed = false;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    buffer.append(stream.substr(at, step));
    for (;;) {
      device::adbhost::Frame frame =
          okayed ? device::adbhost::readPayload(buffer) : device::adbhost::readStatus(buffer);
      if (frame.kind == device::adbhost::FrameKind::NeedMore) {
        check(frame.size == 0);
        break;
      }
      if (frame.kind == device::adbhost::FrameKind::Error) {
        check(printableAscii(frame.text));
        seen.push_back("!");
        return seen;
      }
      check(frame.size <= buffer.size());
      if (frame.kind == device::adbhost::FrameKind::Payload) {
        check(frame.size == frame.text.size() + 4);
        checkList(frame.text);
      }
      seen.push_back(frame.kind == device::adbhost::FrameKind::Okay ? "OKAY" : frame.text);
      if (frame.kind == device::adbhost::FrameKind::Fail)
        return seen;
      okayed = true;
      buffer.erase(0, frame.size);
    }
  }
  return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte chooses how the stream is cut.
  std::size_t step = 1 + data[0] % 13;
  std::string_view stream(reinterpret_cast<char const *>(data) + 1, size - 1);
  check(readAll(stream, step) == readAll(stream, stream.size() + 1));
  // Any bytes as one list, and as a request framed and read back.
  checkList(std::string(stream));
  if (stream.size() > 0xffff)
    return 0;
  std::string framed = device::adbhost::request(stream);
  device::adbhost::Frame back = device::adbhost::readPayload(framed);
  check(back.kind == device::adbhost::FrameKind::Payload && back.text == stream && back.size == framed.size());
  return 0;
}
