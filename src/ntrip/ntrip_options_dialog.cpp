#include "ntrip_options_dialog.h"

#include "browser_handoff.h"
#include "browser_reply.h"
#include "start_script.h"

#include "core/device/device_link.h"
#include "core/settings/settings.h"
#include "core/text/ansi_text.h"
#include "platform/owner_only_file.h"
#include "platform/system_error.h"
#include "platform/tool_names.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// An index beyond the list leaves it with no selected item, as a list given -1 does.
void selectIndex(QComboBox *box, long index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
}

} // namespace

NtripOptionsDialog::NtripOptionsDialog(settings::SettingsStore &settings, device::DeviceLink &device, QWidget *parent)
    : QDialog(parent), settings_(settings), device_(device) {
  buildForm();
}

void NtripOptionsDialog::buildForm() {
  setWindowTitle(QStringLiteral("TCP Options"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(formFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setFixedSize(318, 221);

  // Labels take the width of their caption, whatever font the system substitutes for Tahoma.
  auto label = [this](char const *text, int left, int top) {
    auto *l = new QLabel(QString::fromLatin1(text), this);
    l->move(left, top);
    l->adjustSize();
    return l;
  };
  auto edit = [this](char const *text, int left, int top, int width) {
    auto *e = new QLineEdit(QString::fromLatin1(text), this);
    e->setGeometry(left, top, width, 21);
    return e;
  };
  auto combo = [this](QStringList const &items, int left, int top, int width) {
    auto *c = new QComboBox(this);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setGeometry(left, top, width, 21);
    return c;
  };
  auto button = [this](char const *text, int left) {
    auto *b = new QPushButton(QString::fromLatin1(text), this);
    b->setGeometry(left, 121, 89, 29);
    // Enter in a field must not confirm: confirming reboots a connected device.
    b->setAutoDefault(false);
    return b;
  };

  addressLabel = label("TCP Server Address", 8, 4);
  portLabel = label("Port", 212, 4);
  addressBox = combo({}, 6, 18, 203);
  portEdit = edit("2101", 210, 18, 101);
  mountpointLabel = label("Mountpoint", 8, 42);
  userLabel = label("User-ID", 110, 42);
  passwordLabel = label("Password", 212, 42);
  mountpointBox = combo({}, 6, 56, 101);
  userEdit = edit("", 107, 56, 101);
  passwordEdit = edit("", 209, 56, 101);
  passwordEdit->setEchoMode(QLineEdit::Password);
  sentenceLabel = label("GXGGA", 8, 80);
  restartIntervalLabel = label("FS Interval", 208, 80);
  fixrateLabel = label("Fixrate", 267, 80);
  sentenceEdit = edit("", 6, 96, 203);
  outputModeBox = combo({"http", "rtsp", "ntrip1", "udp"}, 8, 94, 201);
  restartIntervalBox = combo({"10", "20", "30", "60", "90", "120", "180", "240", "300"}, 213, 94, 48);
  fixrateBox = combo({"1", "5"}, 267, 94, 34);
  browseButton = button("&Ntrip...", 6);
  okButton = button("&OK", 130);
  cancelButton = button("&Cancel", 223);
  positionTypeBox = new QComboBox(this);
  positionTypeBox->addItems({"X/Y/Z-ECEF (m)", "Lat/Lon/Height (deg/m)"});
  positionTypeBox->setGeometry(6, 164, 137, 21);
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    positionEdits[i] = edit("", 6 + int(i) * 104, 191, 96);

  // The fields carry their captions for screen readers, as the labels beside them show them.
  for (auto [field, caption] : {std::pair<QWidget *, QLabel *>{addressBox, addressLabel},
                                {portEdit, portLabel},
                                {mountpointBox, mountpointLabel},
                                {userEdit, userLabel},
                                {passwordEdit, passwordLabel},
                                {restartIntervalBox, restartIntervalLabel},
                                {fixrateBox, fixrateLabel}})
    caption->setBuddy(field);
  positionTypeBox->setAccessibleName(QStringLiteral("Reference position type"));
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    positionEdits[i]->setAccessibleName(QStringLiteral("Reference position %1").arg(i + 1));

  for (QComboBox *history : {addressBox, mountpointBox}) {
    history->setCompleter(nullptr);
    history->setMaxVisibleItems(16);
  }

  browsers_ = new BrowserHandOff(this);
  connect(browsers_, &BrowserHandOff::replied, this, &NtripOptionsDialog::takeBrowserReply);
  connect(browseButton, &QPushButton::clicked, this, &NtripOptionsDialog::startBrowser);
  connect(okButton, &QPushButton::clicked, this, [this] {
    onOk();
    accept();
  });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int NtripOptionsDialog::selectedIndex(QComboBox const *box) {
  int index = box->currentIndex();
  return index >= 0 && box->currentText() == box->itemText(index) ? index : -1;
}

int NtripOptionsDialog::openAs(NtripRole role) {
  role_ = role;
  // Laid out before the window appears, so that it opens centred at its final size.
  fillFromSettings();
  layOut();
  return exec();
}

void NtripOptionsDialog::fillFromSettings() {
  settings_.awaitPassword();
  settings::NtripSettings const &s = settings_.values().ntrip;
  selectIndex(outputModeBox, s.outMode);
  selectIndex(restartIntervalBox, s.failStart);
  selectIndex(fixrateBox, s.fixrate);
  selectIndex(positionTypeBox, s.positionType);
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    positionEdits[i]->setText(text::fromAnsi(s.position[i]));

  settings::CasterPathParts parts = settings::SplitCasterPath(s.casterPath);
  addressBox->setEditText(text::fromAnsi(parts.address));
  portEdit->setText(text::fromAnsi(parts.port));
  mountpointBox->setEditText(text::fromAnsi(parts.mountpoint));
  userEdit->setText(text::fromAnsi(parts.user));
  passwordEdit->setText(text::fromAnsi(parts.password));
  // The sentence field shows the caster path's sentence; the stored field is its last value.
  sentenceEdit->setText(text::fromAnsi(parts.sentence));
  refillList(addressBox, s.hostHistory);
  refillList(mountpointBox, s.mountpointHistory);
}

void NtripOptionsDialog::layOut() {
  bool const rover = role_ == NtripRole::Rover;
  addressLabel->setText(QStringLiteral("NTRIP Caster Host"));
  addressLabel->adjustSize();
  sentenceEdit->setVisible(rover);
  outputModeBox->setVisible(!rover);
  sentenceLabel->setText(rover ? QStringLiteral("NMEA to Caster") : QStringLiteral("Output Mode"));
  sentenceLabel->adjustSize();
  sentenceLabel->setBuddy(rover ? static_cast<QWidget *>(sentenceEdit) : outputModeBox);
  fixrateBox->setVisible(rover);
  fixrateLabel->setVisible(rover);
  setFixedHeight(rover ? positionTypeBox->y() - 4 : positionEdits[0]->y() + positionEdits[0]->height() + 6);
  // The browser answers the dialog it finds by this caption.
  setWindowTitle(rover ? QStringLiteral("NTRIP Client Options") : QStringLiteral("NTRIP Server Options"));
}

void NtripOptionsDialog::refillList(QComboBox *box, settings::History const &history) {
  // The list is refilled; the edit text stays.
  QString text = box->currentText();
  box->clear();
  for (std::string const &entry : settings::shownEntries(history))
    box->addItem(text::fromAnsi(entry));
  box->setEditText(text);
}

void NtripOptionsDialog::onOk() {
  settings::NtripSettings &s = settings_.values().ntrip;
  // Fields the user left as they were filled keep their bytes; a list's field may hold an entry
  // picked from its history.
  settings::CasterPathParts const shown = settings::SplitCasterPath(s.casterPath);
  auto listText = [](QComboBox const *box, std::string const &filled, settings::History const &history) {
    QString const text = box->currentText();
    if (text == text::fromAnsi(filled))
      return filled;
    for (std::string const &entry : history)
      if (text == text::fromAnsi(entry))
        return entry;
    return text::toAnsi(text);
  };
  // Read before pushHistory empties the two boxes.
  settings::CasterPathParts fields{text::toAnsiAsRead(userEdit->text(), shown.user),
                                   text::toAnsiAsRead(passwordEdit->text(), shown.password),
                                   listText(addressBox, shown.address, s.hostHistory),
                                   text::toAnsiAsRead(portEdit->text(), shown.port),
                                   listText(mountpointBox, shown.mountpoint, s.mountpointHistory),
                                   text::toAnsiAsRead(sentenceEdit->text(), shown.sentence)};
  s.casterPath = settings::ComposeCasterPath(fields);
  s.sentence = fields.sentence;
  s.outMode = selectedIndex(outputModeBox);
  s.failStart = selectedIndex(restartIntervalBox);
  s.fixrate = selectedIndex(fixrateBox);
  s.positionType = selectedIndex(positionTypeBox);
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    s.position[i] = text::toAnsiAsRead(positionEdits[i]->text(), s.position[i]);
  pushHistory(addressBox, s.hostHistory, fields.address);
  pushHistory(mountpointBox, s.mountpointHistory, fields.mountpoint);
  if (!writeStartScript(fields))
    return;
  if (device_.isConnected()) {
    for (std::string const &line : ntrip::deploymentCommands(platform::kAdb))
      device_.sendLine(line);
    messages::notify(this, QStringLiteral("rebooting, wait a moment !"));
  }
}

bool NtripOptionsDialog::writeStartScript(settings::CasterPathParts const &fields) {
  auto integer = [this](QComboBox *box, char const *what) -> std::optional<int> {
    std::optional<int> value = ntrip::scriptInteger(text::toAnsi(box->currentText()));
    if (!value)
      messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                      QStringLiteral("The %1 \"%2\" is not a whole number.\n\n"
                                     "No start script was written and nothing was sent to the device.")
                          .arg(QLatin1String(what), box->currentText()),
                      messages::Buttons::Ok});
    return value;
  };
  std::string script;
  if (role_ == NtripRole::Rover) {
    std::optional<int> fixrate = integer(fixrateBox, "fix rate");
    std::optional<int> interval =
        fixrate ? integer(restartIntervalBox, "restart interval (FS Interval)") : std::nullopt;
    if (!interval)
      return false;
    script = ntrip::roverStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                      fields.sentence, *fixrate, *interval});
  } else {
    std::optional<int> interval = integer(restartIntervalBox, "restart interval (FS Interval)");
    if (!interval)
      return false;
    script = ntrip::baseStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                     selectedIndex(outputModeBox) + 1, selectedIndex(positionTypeBox),
                                     settings_.values().ntrip.position[0], settings_.values().ntrip.position[1],
                                     settings_.values().ntrip.position[2], *interval});
  }
  // The script holds the caster password: readable by the current user only.
  if (int code = platform::writeOwnerOnlyFile(ntrip::kStartScriptName, script); code != 0) {
    messages::show(
        {this, messages::Icon::Error, QStringLiteral("Error"),
         QStringLiteral("The start script \"%1\" could not be written: %2\n\nNothing was sent to the device.")
             .arg(QString::fromLatin1(ntrip::kStartScriptName),
                  QString::fromStdString(platform::systemErrorText(code))),
         messages::Buttons::Ok});
    return false;
  }
  return true;
}

void NtripOptionsDialog::pushHistory(QComboBox *box, settings::History &history, std::string const &entry) {
  settings::pushHistoryEntry(history, entry);
  box->clear();
  box->clearEditText();
  for (std::string const &entry : settings::shownEntries(history))
    box->addItem(text::fromAnsi(entry));
  box->setCurrentIndex(-1);
}

bool NtripOptionsDialog::startBrowser() {
  // Only a rover sends its sentence; a base's hidden one says nothing about where it stands.
  std::string sentence = role_ == NtripRole::Rover ? text::toAnsi(sentenceEdit->text()) : std::string();
  return browsers_->start(
      ntrip::browserCommandLine(text::toAnsi(addressBox->currentText()), text::toAnsi(portEdit->text()), sentence));
}

void NtripOptionsDialog::takeBrowserReply(QByteArray const &reply) {
  settings::CasterPathParts parts = settings::SplitCasterPath(reply.toStdString());
  addressBox->setEditText(text::fromAnsi(parts.address));
  portEdit->setText(text::fromAnsi(parts.port));
  mountpointBox->setEditText(text::fromAnsi(parts.mountpoint));
  userEdit->setText(text::fromAnsi(parts.user));
}

bool NtripOptionsDialog::nativeEvent(QByteArray const &eventType, void *message, qintptr *result) {
  if (!browsers_->takeMessage(message))
    return QDialog::nativeEvent(eventType, message, result);
  // WM_COPYDATA's answer: TRUE tells the browser that its reply was taken.
  *result = 1;
  return true;
}
