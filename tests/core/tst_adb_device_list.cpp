// The adb server's framing, its device-list lines as real servers write them, the server port, and
// the status texts and choice of receiver made from a list.
#include "core/device/adb_device_list.h"
#include "core/device/adb_tracker.h"
#include "core/device/receiver_option.h"
#include "core/device/receiver_status.h"
#include "platform/tool_names.h"

#include <QTest>

using device::adbhost::DeviceState;
using device::adbhost::FrameKind;

Q_DECLARE_METATYPE(DeviceState)
Q_DECLARE_METATYPE(FrameKind)

namespace {

// A view over the QByteArray's own bytes, with no copy. It must not outlive the array it points
// into.
std::string_view view(QByteArray const &bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// Keeps only the devices and drops any parse error.
std::vector<device::adbhost::Device> listOf(char const *lines) {
  return device::adbhost::parseDeviceList(lines).devices;
}

} // namespace

class TestAdbDeviceList : public QObject {
  Q_OBJECT

private slots:
  void statusFrames_data();
  void statusFrames();
  void payloadFrames_data();
  void payloadFrames();
  void framesArriveByteByByte();
  void requestFraming();
  void deviceLines_data();
  void deviceLines();
  void badLists_data();
  void badLists();
  void serverPort_data();
  void serverPort();
  void statusTexts_data();
  void statusTexts();
  void receiverChoice_data();
  void receiverChoice();
  void fastbootTexts_data();
  void fastbootTexts();
  void menuTexts_data();
  void menuTexts();
  void receiverOption_data();
  void receiverOption();
  void serialWords_data();
  void serialWords();
};

// A status reply opens with OKAY or FAIL. FAIL carries a length of four hex digits and a message.
// An OKAY frame's size is 4, so the bytes after it are left for the payload read that follows.
void TestAdbDeviceList::statusFrames_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<FrameKind>("kind");
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("text");
  QTest::newRow("okay") << QByteArray("OKAY0000") << FrameKind::Okay << 4 << "";
  QTest::newRow("okay, nothing after yet") << QByteArray("OKAY") << FrameKind::Okay << 4 << "";
  // A partial prefix of OKAY waits for more bytes, while a byte that can already not match, as in
  // "X", is an error at once.
  QTest::newRow("half of okay") << QByteArray("OK") << FrameKind::NeedMore << 0 << "";
  QTest::newRow("nothing yet") << QByteArray() << FrameKind::NeedMore << 0 << "";
  // 0x14 is 20 message characters, so the frame spans 4 + 4 + 20 = 28 bytes.
  QTest::newRow("fail with message") << QByteArray("FAIL0014unknown host service") << FrameKind::Fail << 28
                                     << "unknown host service";
  QTest::newRow("fail, message not all there") << QByteArray("FAIL0014unknown") << FrameKind::NeedMore << 0 << "";
  QTest::newRow("fail, length cut") << QByteArray("FAIL00") << FrameKind::NeedMore << 0 << "";
  // The error quotes the four bytes that were taken as the length.
  QTest::newRow("fail, length not hex") << QByteArray("FAILxyz!oops") << FrameKind::Error << 0
                                        << "the adb server sent a length that is not four hex digits: \"xyz!\"";
  QTest::newRow("a web server") << QByteArray("HTTP/1.1 400 Bad Request") << FrameKind::Error << 0
                                << "the adb server answered \"HTTP\" instead of OKAY or FAIL";
  QTest::newRow("wrong at once") << QByteArray("X") << FrameKind::Error << 0
                                 << "the adb server answered \"X\" instead of OKAY or FAIL";
  QTest::newRow("lower case") << QByteArray("okay") << FrameKind::Error << 0
                              << "the adb server answered \"okay\" instead of OKAY or FAIL";
  // Unprintable bytes and the double quote appear as \x escapes with upper-case hex, so the quoted
  // text stays on one line.
  QTest::newRow("binary") << QByteArray("\x00\xff\n\"", 4) << FrameKind::Error << 0
                          << "the adb server answered \"\\x00\\xFF\\x0A\\x22\" instead of OKAY or FAIL";
}

void TestAdbDeviceList::statusFrames() {
  QFETCH(QByteArray, bytes);
  QFETCH(FrameKind, kind);
  QFETCH(int, size);
  QFETCH(QString, text);
  device::adbhost::Frame frame = device::adbhost::readStatus(view(bytes));
  QCOMPARE(frame.kind, kind);
  QCOMPARE(int(frame.size), size);
  QCOMPARE(QString::fromStdString(frame.text), text);
}

// A payload frame is a length of four hex digits followed by that many bytes. Its size includes
// the 4-byte prefix.
void TestAdbDeviceList::payloadFrames_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<FrameKind>("kind");
  QTest::addColumn<int>("size");
  QTest::addColumn<QByteArray>("text");
  auto row = [](char const *name, QByteArray bytes, FrameKind kind, int size = 0, QByteArray text = {}) {
    QTest::newRow(name) << bytes << kind << size << text;
  };
  row("empty list", "0000", FrameKind::Payload, 4, "");
  // 0x0d is 13 bytes, so the frame spans 4 + 13 = 17.
  row("one line", "000dRX123\tdevice\n", FrameKind::Payload, 17, "RX123\tdevice\n");
  row("lower-case hex", "001aRX123    device model:XYZ\n", FrameKind::Payload, 30, "RX123    device model:XYZ\n");
  row("upper-case hex, more after", "001ARX123    device model:XYZ\nMORE", FrameKind::Payload, 30,
      "RX123    device model:XYZ\n");
  // A length of 1 takes the single byte "0". Only 5 bytes are consumed, and "000" is left for the
  // next read.
  row("two frames, the first is taken", "00010000", FrameKind::Payload, 5, "0");
  row("payload cut", "0010RX123", FrameKind::NeedMore);
  row("length cut", "00", FrameKind::NeedMore);
  // 0xFFFF needs 65539 bytes in all; with only 100 bytes of payload the reader waits.
  row("largest length, cut", "FFFF" + QByteArray(100, 'x'), FrameKind::NeedMore);
  row("largest length, whole", "ffff" + QByteArray(0xffff, 'x'), FrameKind::Payload, 0xffff + 4,
      QByteArray(0xffff, 'x'));
  // A NUL inside the payload is kept, since the frame's text is a std::string.
  row("zero byte in payload", QByteArray("0003a\0b", 7), FrameKind::Payload, 7, QByteArray("a\0b", 3));
  // strtol would take all of these.
  row("not hex", "zzzz", FrameKind::Error);
  row("0x prefix", "0x1f", FrameKind::Error);
  row("sign", "+01f", FrameKind::Error);
  row("minus", "-001", FrameKind::Error);
  row("leading blank", " 01f", FrameKind::Error);
  // A NUL inside the length field is rejected, not treated as the end of the string.
  row("zero byte in length",
      QByteArray("00\0"
                 "1",
                 4),
      FrameKind::Error);
}

void TestAdbDeviceList::payloadFrames() {
  QFETCH(QByteArray, bytes);
  QFETCH(FrameKind, kind);
  QFETCH(int, size);
  QFETCH(QByteArray, text);
  device::adbhost::Frame frame = device::adbhost::readPayload(view(bytes));
  QCOMPARE(frame.kind, kind);
  QCOMPARE(int(frame.size), size);
  if (kind == FrameKind::Error)
    QVERIFY2(QString::fromStdString(frame.text).startsWith("the adb server sent a length that is not four hex digits"),
             frame.text.c_str());
  else
    QCOMPARE(QByteArray::fromStdString(frame.text), text);
}

// Shows the reader's contract: with NeedMore nothing is consumed, and a complete frame is removed
// by erasing frame.size bytes.
void TestAdbDeviceList::framesArriveByteByByte() {
  // However the stream is cut, the reader waits and then sees the same frames.
  QByteArray stream =
      "OKAY0000" + QByteArray("0016RX123 offline usb:1-1\n") + "0028RX123 device product:p model:M device:d\n";
  std::string buffer;
  QList<QByteArray> seen;
  bool okayed = false;
  for (char byte : stream) {
    buffer += byte;
    // The inner loop drains every complete frame in the buffer before the next byte is added.
    for (;;) {
      device::adbhost::Frame frame =
          okayed ? device::adbhost::readPayload(buffer) : device::adbhost::readStatus(buffer);
      QVERIFY(frame.kind != FrameKind::Error);
      if (frame.kind == FrameKind::NeedMore)
        break;
      // After the first complete status frame, every later frame is read as a payload.
      okayed = true;
      seen.append(frame.kind == FrameKind::Okay ? QByteArray("OKAY") : QByteArray::fromStdString(frame.text));
      buffer.erase(0, frame.size);
    }
  }
  QCOMPARE(seen,
           (QList<QByteArray>{"OKAY", "", "RX123 offline usb:1-1\n", "RX123 device product:p model:M device:d\n"}));
  // Nothing is left over once the last frame is taken.
  QVERIFY(buffer.empty());
}

void TestAdbDeviceList::requestFraming() {
  // "host:track-devices-l" is 20 characters, so its prefix is 0x14. The hex digits are written in
  // lower case, as 300 = 0x12c shows.
  QCOMPARE(device::adbhost::request("host:track-devices-l"), std::string("0014host:track-devices-l"));
  QCOMPARE(device::adbhost::request(""), std::string("0000"));
  QCOMPARE(device::adbhost::request(std::string(300, 'a')).substr(0, 4), std::string("012c"));
}

// One device line per row, parsed as a complete list with a line end added.
void TestAdbDeviceList::deviceLines_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("serial");
  QTest::addColumn<DeviceState>("state");
  QTest::addColumn<QString>("stateText");
  QTest::addColumn<QStringList>("properties"); // product, model, device, transport_id, usb
  auto row = [](char const *name, QByteArray line, char const *serial, DeviceState state, char const *stateText,
                QStringList properties = {"", "", "", "", ""}) {
    QTest::newRow(name) << line << QString(serial) << state << QString(stateText) << properties;
  };
  // As adb's long listing writes them: the serial padded to 22 columns, then the USB path.
  row("device", "RX123                  device usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:1", "RX123",
      DeviceState::Device, "device", {"rx", "GNSS_RX", "rx3", "1", "1-1"});
  row("unauthorized", "RX123                  unauthorized usb:1-1 transport_id:2", "RX123", DeviceState::Unauthorized,
      "unauthorized", {"", "", "", "2", "1-1"});
  row("offline", "RX123                  offline usb:1-1 transport_id:3", "RX123", DeviceState::Offline, "offline",
      {"", "", "", "3", "1-1"});
  // The state text here runs over many words, including a bracketed one with a colon, and stops
  // before usb:1-1.
  row("no permissions, adb 29",
      "RX123                  no permissions (missing udev rules? user is in the plugdev group); see "
      "[http://developer.android.com/tools/device.html] usb:1-1 transport_id:4",
      "RX123", DeviceState::NoPermissions,
      "no permissions (missing udev rules? user is in the plugdev group); see "
      "[http://developer.android.com/tools/device.html]",
      {"", "", "", "4", "1-1"});
  row("no permissions, not in plugdev",
      "????????????           no permissions (user alice is not in the plugdev group); see "
      "[http://developer.android.com/tools/device.html] usb:3-2",
      "????????????", DeviceState::NoPermissions,
      "no permissions (user alice is not in the plugdev group); see [http://developer.android.com/tools/device.html]",
      {"", "", "", "", "3-2"});
  row("bootloader", "RX123                  bootloader usb:1-1 product:rx model:GNSS_RX device:rx3 transport_id:5",
      "RX123", DeviceState::Bootloader, "bootloader", {"rx", "GNSS_RX", "rx3", "5", "1-1"});
  row("recovery", "RX123                  recovery usb:1-1 transport_id:6", "RX123", DeviceState::Recovery, "recovery",
      {"", "", "", "6", "1-1"});
  row("sideload", "RX123 sideload", "RX123", DeviceState::Sideload, "sideload");
  row("rescue", "RX123 rescue", "RX123", DeviceState::Rescue, "rescue");
  row("authorizing", "RX123 authorizing transport_id:7", "RX123", DeviceState::Authorizing, "authorizing",
      {"", "", "", "7", ""});
  row("connecting", "RX123 connecting", "RX123", DeviceState::Connecting, "connecting");
  row("host", "RX123 host", "RX123", DeviceState::Host, "host");
  // A state that is not recognized becomes Other, and its text is kept.
  row("a state this program does not know", "RX123 detached transport_id:8", "RX123", DeviceState::Other, "detached",
      {"", "", "", "8", ""});
  // A serial of host:port keeps its colon and is not taken for a key:value property.
  row("network receiver", "192.168.1.20:5555       device product:rx model:GNSS_RX device:rx3 transport_id:9",
      "192.168.1.20:5555", DeviceState::Device, "device", {"rx", "GNSS_RX", "rx3", "9", ""});
  // A serial that contains spaces is kept whole.
  row("no serial number", "(no serial number)     offline usb:2-1 transport_id:10", "(no serial number)",
      DeviceState::Offline, "offline", {"", "", "", "10", "2-1"});
  row("short listing", "RX123\tdevice", "RX123", DeviceState::Device, "device");
  // A trailing CR is dropped from the state.
  row("CR LF", "RX123\tunauthorized\r", "RX123", DeviceState::Unauthorized, "unauthorized");
  // Keys the parser does not use, such as features, are skipped; model is still read after them.
  row("unknown key ignored", "RX123 device features:shell_v2,cmd model:M", "RX123", DeviceState::Device, "device",
      {"", "M", "", "", ""});
  row("fastboot -l", "RX123                  fastboot usb:1-1", "RX123", DeviceState::Fastboot, "fastboot",
      {"", "", "", "", "1-1"});
  row("fastboot short", "RX123\tfastboot", "RX123", DeviceState::Fastboot, "fastboot");
  // With no serial at all, the line opens with the state. The serial comes out empty, and
  // "fastboot" ends up inside the state text.
  row("fastboot without permission",
      "no permissions (missing udev rules? user is in the plugdev group); see "
      "[http://developer.android.com/tools/device.html] fastboot usb:1-1",
      "", DeviceState::NoPermissions,
      "no permissions (missing udev rules? user is in the plugdev group); see "
      "[http://developer.android.com/tools/device.html] fastboot",
      {"", "", "", "", "1-1"});
}

void TestAdbDeviceList::deviceLines() {
  QFETCH(QByteArray, line);
  QFETCH(QString, serial);
  QFETCH(DeviceState, state);
  QFETCH(QString, stateText);
  QFETCH(QStringList, properties);
  device::adbhost::DeviceList list = device::adbhost::parseDeviceList(view(line + "\n"));
  QCOMPARE(QString::fromStdString(list.error), QString());
  QCOMPARE(list.devices.size(), std::size_t(1));
  device::adbhost::Device const &device = list.devices.front();
  QCOMPARE(QString::fromStdString(device.serial), serial);
  QCOMPARE(device.state, state);
  QCOMPARE(QString::fromStdString(device.stateText), stateText);
  QCOMPARE((QStringList{QString::fromStdString(device.product), QString::fromStdString(device.model),
                        QString::fromStdString(device.device), QString::fromStdString(device.transportId),
                        QString::fromStdString(device.usb)}),
           properties);
}

// Any line without a state fails the whole list, leaving zero devices, even if good lines came
// before it. The error quotes that line.
void TestAdbDeviceList::badLists_data() {
  QTest::addColumn<QByteArray>("payload");
  QTest::addColumn<QString>("error");
  QTest::addColumn<int>("devices");
  QTest::newRow("empty") << QByteArray() << "" << 0;
  QTest::newRow("blank lines") << QByteArray("\n  \n\r\n") << "" << 0;
  // A last line with no line end is still parsed.
  QTest::newRow("two receivers, no final line end") << QByteArray("RX1 device\nRX2 offline") << "" << 2;
  QTest::newRow("serial only") << QByteArray("RX1 device\nRX123\n") << "a line without a state: \"RX123\"" << 0;
  QTest::newRow("serial and blanks") << QByteArray("RX123   \n") << "a line without a state: \"RX123   \"" << 0;
  QTest::newRow("properties but no state") << QByteArray("RX123 model:M transport_id:1\n")
                                           << "a line without a state: "
                                              "\"RX123 model:M transport_id:1\""
                                           << 0;
  QTest::newRow("control bytes quoted") << QByteArray("R\x01X\n") << "a line without a state: \"R\\x01X\"" << 0;
  // A long line is quoted only up to its first 40 characters, followed by "...".
  QTest::newRow("long line cut") << QByteArray(60, 'A') << "a line without a state: \"" + QString(40, 'A') + "...\""
                                 << 0;
}

void TestAdbDeviceList::badLists() {
  QFETCH(QByteArray, payload);
  QFETCH(QString, error);
  QFETCH(int, devices);
  device::adbhost::DeviceList list = device::adbhost::parseDeviceList(view(payload));
  QCOMPARE(QString::fromStdString(list.error), error);
  QCOMPARE(int(list.devices.size()), devices);
}

// The value of the server port variable. Unset gives 5037, and only whole values from 1 to 65535
// are accepted.
void TestAdbDeviceList::serverPort_data() {
  QTest::addColumn<QByteArray>("variable");
  QTest::addColumn<int>("port"); // -1: refused
  QTest::newRow("unset") << QByteArray() << 5037;
  QTest::newRow("decimal") << QByteArray("15037") << 15037;
  // A 0x prefix is read as hex, and 0x13AD is 5037.
  QTest::newRow("hex as adb reads it") << QByteArray("0x13AD") << 5037;
  QTest::newRow("largest") << QByteArray("65535") << 65535;
  QTest::newRow("too large") << QByteArray("65536") << -1;
  QTest::newRow("zero") << QByteArray("0") << -1;
  QTest::newRow("negative") << QByteArray("-5") << -1;
  QTest::newRow("word") << QByteArray("adb") << -1;
  QTest::newRow("trailing blank") << QByteArray("5037 ") << -1;
  QTest::newRow("0x alone") << QByteArray("0x") << -1;
}

void TestAdbDeviceList::serverPort() {
  QFETCH(QByteArray, variable);
  QFETCH(int, port);
  std::optional<quint16> found = device::adbServerPort(variable);
  QCOMPARE(found ? int(*found) : -1, port);
}

namespace {

// Device-list fixtures shared by the status and choice tests below.
char const *const kOneDevice = "RX123 device product:rx model:GNSS_RX device:rx3 transport_id:1\n";
char const *const kTwoDevices =
    "RX123 device model:GNSS_RX transport_id:1\nRX456 device model:GNSS_RX transport_id:2\n";

} // namespace

void TestAdbDeviceList::statusTexts_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<bool>("connected");
  QTest::addColumn<QString>("text");
  auto row = [](char const *name, char const *lines, char const *chosen, bool connected, QString text) {
    QTest::newRow(name) << QByteArray(lines) << QString(chosen) << connected << text;
  };
  row("none", "", "", false, "No receiver attached");
  row("attached", kOneDevice, "", false, "RX123 (GNSS_RX) attached: Device \u25B8 Connect");
  row("attached, without a model", "RX123\tdevice\n", "", false, "RX123 attached: Device \u25B8 Connect");
  row("connected", kOneDevice, "RX123", true, "Connected: RX123 (GNSS_RX)");
  row("unauthorized", "RX123 unauthorized usb:1-1 transport_id:1\n", "", false,
      "RX123 is unauthorized: accept the USB debugging prompt on the receiver");
  row("unauthorized after Connect", "RX123 unauthorized usb:1-1 transport_id:1\n", "RX123", true,
      "RX123 is unauthorized: accept the USB debugging prompt on the receiver");
  row("offline", "RX123 offline usb:1-1\n", "", false, "RX123 is offline: unplug and plug it in again");
  row("no permissions",
      "RX123 no permissions (missing udev rules? user is in the plugdev group); see [http://x] usb:1-1\n", "", false,
      "No permission for the receiver's USB port: install the udev rules (see README)");
  row("bootloader", "RX123 bootloader\n", "", false, "RX123 is in fastboot mode");
  row("fastboot", "RX123\tfastboot\n", "", false, "RX123 is in fastboot mode");
  row("recovery", "RX123 recovery\n", "", false, "RX123 is in recovery mode");
  row("sideload", "RX123 sideload\n", "", false, "RX123 is in sideload mode");
  row("authorizing", "RX123 authorizing\n", "", false, "RX123 is authorizing");
  row("unknown state", "RX123 detached\n", "", false, "RX123 is detached");
  // While connected, a missing chosen receiver is reported by name, even if another receiver is
  // attached.
  row("unplugged while connected", "", "RX123", true, "RX123 is not attached (unplugged or restarting)");
  row("another one plugged while connected", "RX456 device model:M\n", "RX123", true,
      "RX123 is not attached (unplugged or restarting)");
  // When not connected, a chosen serial that is gone is treated as no choice at all.
  row("unplugged, not connected", "", "RX123", false, "No receiver attached");
  row("two, none chosen", kTwoDevices, "", false, "2 receivers attached: choose one in Device \u25B8 Receiver");
  row("two, one chosen", kTwoDevices, "RX456", false, "RX456 (GNSS_RX) attached: Device \u25B8 Connect");
  row("two, connected to one", kTwoDevices, "RX456", true, "Connected: RX456 (GNSS_RX)");
  // A chosen serial that is absent from a list of two falls back to asking for a choice.
  row("two, the chosen one gone", kTwoDevices, "RX999", false,
      "2 receivers attached: choose one in Device \u25B8 Receiver");
}

void TestAdbDeviceList::statusTexts() {
  QFETCH(QByteArray, lines);
  QFETCH(QString, chosen);
  QFETCH(bool, connected);
  QFETCH(QString, text);
  QCOMPARE(device::receiverStatusText(listOf(lines.constData()), chosen.toStdString(), connected), text);
}

// A lone receiver is chosen in any state, and a connected choice is kept even when it is gone. A
// choice that is gone while not connected gives way to the receiver that is left, or to none.
void TestAdbDeviceList::receiverChoice_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<bool>("connected");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none") << QByteArray() << "" << false << "";
  QTest::newRow("one is chosen by itself") << QByteArray(kOneDevice) << "" << false << "RX123";
  QTest::newRow("one, in any state") << QByteArray("RX123 unauthorized\n") << "" << false << "RX123";
  QTest::newRow("two, none chosen") << QByteArray(kTwoDevices) << "" << false << "";
  QTest::newRow("two, one chosen") << QByteArray(kTwoDevices) << "RX456" << false << "RX456";
  QTest::newRow("chosen one gone, another left") << QByteArray("RX456 device\n") << "RX123" << false << "RX456";
  QTest::newRow("connected one gone, another left") << QByteArray("RX456 device\n") << "RX123" << true << "RX123";
  QTest::newRow("connected one gone") << QByteArray() << "RX123" << true << "RX123";
  QTest::newRow("chosen one gone, not connected") << QByteArray() << "RX123" << false << "";
}

void TestAdbDeviceList::receiverChoice() {
  QFETCH(QByteArray, lines);
  QFETCH(QString, chosen);
  QFETCH(bool, connected);
  QFETCH(QString, expected);
  QCOMPARE(QString::fromStdString(device::chooseReceiver(listOf(lines.constData()), chosen.toStdString(), connected)),
           expected);
}

void TestAdbDeviceList::fastbootTexts_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<QString>("text");
  QTest::newRow("none") << QByteArray() << "No receiver in fastboot mode";
  QTest::newRow("one") << QByteArray("RX123                  fastboot usb:1-1\n") << "RX123 is in fastboot mode";
  // Several receivers in fastboot mode are listed by serial, joined with ", ".
  QTest::newRow("two") << QByteArray("RX123\tfastboot\nRX456\tfastboot\n") << "RX123, RX456 are in fastboot mode";
  QTest::newRow("no permission")
      << QByteArray(
             "no permissions (missing udev rules? user is in the plugdev group); see [http://x] fastboot usb:1-1\n")
      << "No permission for the receiver's USB port: install the udev rules (see README)";
}

void TestAdbDeviceList::fastbootTexts() {
  QFETCH(QByteArray, lines);
  QFETCH(QString, text);
  QCOMPARE(device::fastbootStatusText(listOf(lines.constData())), text);
}

// The menu entry shows the serial, with the model and state in parentheses. A long state text is
// shortened, and a missing serial shows as "?".
void TestAdbDeviceList::menuTexts_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("text");
  QTest::newRow("with model") << QByteArray(kOneDevice) << "RX123 (GNSS_RX, device)";
  QTest::newRow("without model") << QByteArray("RX123 unauthorized usb:1-1\n") << "RX123 (unauthorized)";
  QTest::newRow("fastboot") << QByteArray("RX123\tfastboot\n") << "RX123 (fastboot)";
  QTest::newRow("no permissions, long text cut")
      << QByteArray("RX123 no permissions (missing udev rules? user is in the plugdev group); see [http://x] usb:1-1\n")
      << "RX123 (no permissions)";
  QTest::newRow("fastboot without serial")
      << QByteArray("no permissions; see [http://x] fastboot usb:1-1\n") << "? (no permissions)";
}

void TestAdbDeviceList::menuTexts() {
  QFETCH(QByteArray, line);
  QFETCH(QString, text);
  QCOMPARE(device::receiverMenuText(listOf(line.constData()).at(0)), text);
}

// "-s RX1" is inserted after the adb or fastboot tool only when that tool is the whole first word
// of the line. Anything else is returned unchanged.
void TestAdbDeviceList::receiverOption_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("expected");
  QString const adb = QString::fromLatin1(platform::kAdb.data(), qsizetype(platform::kAdb.size()));
  QString const fastboot = QString::fromLatin1(platform::kFastboot.data(), qsizetype(platform::kFastboot.size()));
  QTest::newRow("adb") << adb + " shell ps" << adb + " -s RX1 shell ps";
  QTest::newRow("adb push") << adb + " push ./app/gnsstest /vendor/app/gnsstest/"
                            << adb + " -s RX1 push ./app/gnsstest /vendor/app/gnsstest/";
  QTest::newRow("fastboot") << fastboot + " flash boot 'b.img'" << fastboot + " -s RX1 flash boot 'b.img'";
  QTest::newRow("tool alone") << adb << adb + " -s RX1";
  // "adbx" is only prefixed by the tool's name and is not a match.
  QTest::newRow("another program") << adb + "x shell" << adb + "x shell";
  QTest::newRow("tool not first") << "echo " + adb << "echo " + adb;
  QTest::newRow("shell word") << "cd x"
                              << "cd x";
}

void TestAdbDeviceList::receiverOption() {
  QFETCH(QString, line);
  QFETCH(QString, expected);
  QCOMPARE(QString::fromStdString(device::withReceiverOption(line.toStdString(), "RX1")), expected);
}

// Quotes a serial as one shell word for sh or cmd. Serials made only of plain characters stay
// unquoted, and an empty serial becomes ''.
void TestAdbDeviceList::serialWords_data() {
  QTest::addColumn<QString>("serial");
  QTest::addColumn<bool>("forCmd");
  QTest::addColumn<QString>("word");
  QTest::newRow("usb serial") << "0123456789ABCDEF" << false << "0123456789ABCDEF";
  QTest::newRow("network serial") << "192.168.1.20:5555" << true << "192.168.1.20:5555";
  QTest::newRow("blank, sh") << "RX 1" << false << "'RX 1'";
  QTest::newRow("blank, cmd") << "RX 1" << true << "\"RX 1\"";
  // sh has no escape inside single quotes, so each quote closes the word, adds \' and opens it
  // again.
  QTest::newRow("quote, sh") << "it's" << false << "'it'\\''s'";
  // In the cmd form, a double quote in the serial is dropped from the quoted word.
  QTest::newRow("double quote, cmd") << "a\"b" << true << "\"ab\"";
  // Inside single quotes, $( ) and ; stay literal for sh.
  QTest::newRow("shell characters") << "$(rm -rf x);" << false << "'$(rm -rf x);'";
  QTest::newRow("empty") << "" << false << "''";
}

void TestAdbDeviceList::serialWords() {
  QFETCH(QString, serial);
  QFETCH(bool, forCmd);
  QFETCH(QString, word);
  QCOMPARE(QString::fromStdString(
               device::serialWord(serial.toStdString(), forCmd ? platform::Quoting::Cmd : platform::Quoting::Sh)),
           word);
}

QTEST_GUILESS_MAIN(TestAdbDeviceList)
#include "tst_adb_device_list.moc"
