/*
 * Implements the TCP/NTRIP options dialog, whose DialogMode picks the kind of stream; only mode 2
 * (NTRIP server, the base) and mode 3 (NTRIP client, the rover) write a start script. buildForm
 * places widgets at fixed positions, and LoadSettings fills them and the histories from the
 * settings file's ntrip section. FormShow runs as the window appears and enables, hides and fills
 * the widgets from CasterPath for the current mode. OK composes CasterPath from the fields, pushes
 * the address and mountpoint into their histories, writes startntrip.sh and, when Form2's Connect1
 * is disabled, sends the install commands. Browser replies arrive through the BrowserHandOff,
 * which is fed from native events.
 */
#include "tcpoptdlg.h"

#include "mainwindow/ansi_text.h"
#include "mainwindow/form_font.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/messages.h"
#include "ntrip/browser_handoff.h"
#include "ntrip/browser_reply.h"
#include "ntrip/settings_text.h"
#include "ntrip/start_script.h"
#include "platform/codepage.h"
#include "platform/owner_only_file.h"
#include "platform/profile_file.h"
#include "platform/system_error.h"
#include "platform/tool_names.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <optional>

TTcpOptDialog *TcpOptDialog = nullptr;

namespace {

// Indexed by DialogMode; FormShow sets a title only for modes 0 to 7.
std::array<char const *, 8> const kTitles = {
    "TCP Server Options ",         "TCP Client Options",          "NTRIP Server Options", "NTRIP Client Options",
    "NTRIP Caster Client Options", "NTRIP Caster Server Options", "UDP Server Options",   "UDP Client Options"};

// An index beyond the list leaves it with no selected item, as a list given -1 does.
void selectIndex(QComboBox *box, long index) {
  // A stored failstart of 1 selects "20"; 9 or -1 leaves no item selected.
  box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
}

} // namespace

TTcpOptDialog::TTcpOptDialog(QWidget *parent) : QDialog(parent) {
  buildForm();
  FormCreate();
}

void TTcpOptDialog::buildForm() {
  setWindowTitle(QStringLiteral("TCP Options"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(formFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // Fixed at 318×221; FormShow then shortens the height per mode, which cuts off the reference
  // position rows for the rover.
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
  // These boxes are editable but add nothing on Enter, so typed text stays in the edit field and
  // reaches the history only through PushHistory.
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

  LabelAddr = label("TCP Server Address", 8, 4);
  LabelPort = label("Port", 212, 4);
  Addr = combo({}, 6, 18, 203);
  Port = edit("2101", 210, 18, 101);
  LabelMntPnt = label("Mountpoint", 8, 42);
  LabelUser = label("User-ID", 110, 42);
  LabelPasswd = label("Password", 212, 42);
  MntPnt = combo({}, 6, 56, 101);
  User = edit("", 107, 56, 101);
  Passwd = edit("", 209, 56, 101);
  Passwd->setEchoMode(QLineEdit::Password);
  LabelStr = label("GXGGA", 8, 80);
  Label1 = label("FS Interval", 208, 80);
  Label2 = label("Fixrate", 267, 80);
  // Str and OutMode share the same spot; FormShow shows Str for mode 3 and OutMode for every other
  // mode.
  Str = edit("", 6, 96, 203);
  OutMode = combo({"http", "rtsp", "ntrip1", "udp"}, 8, 94, 201);
  // Index 1, "20", is preselected to match kDefaultFailStart; LoadSettings then sets it from the
  // file.
  FailStart = combo({"10", "20", "30", "60", "90", "120", "180", "240", "300"}, 213, 94, 48);
  FailStart->setCurrentIndex(1);
  Fixrate = combo({"1", "5"}, 267, 94, 34);
  BtnNtrip = button("&Ntrip...", 6);
  BtnOk = button("&OK", 130);
  BtnCancel = button("&Cancel", 223);
  // Unlike the other lists this one is not editable, so its selection can come only from the list.
  RefPosTypeP = new QComboBox(this);
  RefPosTypeP->addItems({"X/Y/Z-ECEF (m)", "Lat/Lon/Height (deg/m)"});
  RefPosTypeP->setCurrentIndex(1);
  RefPosTypeP->setGeometry(6, 164, 137, 21);
  RefPos1 = edit(ntrip::settings::kDefaultPosition1, 6, 191, 96);
  RefPos2 = edit(ntrip::settings::kDefaultPosition2, 110, 191, 96);
  RefPos3 = edit(ntrip::settings::kDefaultPosition3, 214, 191, 96);

  for (QComboBox *history : {Addr, MntPnt}) {
    // Without a completer, text typed into the history boxes is not completed from earlier
    // entries.
    history->setCompleter(nullptr);
    history->setMaxVisibleItems(16);
  }

  browsers_ = new BrowserHandOff(this);
  connect(browsers_, &BrowserHandOff::replied, this, &TTcpOptDialog::OnCopyData);
  connect(BtnNtrip, &QPushButton::clicked, this, &TTcpOptDialog::BtnNtripClick);
  connect(BtnOk, &QPushButton::clicked, this, [this] {
    BtnOkClick();
    accept();
  });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTcpOptDialog::FormCreate() { LoadSettings(); }

void TTcpOptDialog::LoadSettings() {
  namespace keys = ntrip::settings;
  platform::ProfileFile ini = platform::ProfileFile::load(Form2 ? toAnsi(Form2->IniFileName) : std::string());
  // CasterPath holds the address, port, mountpoint, user, password and sentence in one string;
  // FormShow and BtnOkClick split and compose it.
  CasterPath = ini.readString(keys::kSection, "path", ntrip::defaultCasterPath());
  // Missing keys read as empty entries, so a fresh file gives empty histories.
  for (int i = 0; i < ntrip::kHistorySize; ++i)
    HostHistory[i] = ini.readString(keys::kSection, keys::hostHistoryKey(i), "");
  for (int i = 0; i < ntrip::kHistorySize; ++i)
    MountpointHistory[i] = ini.readString(keys::kSection, keys::mountpointHistoryKey(i), "");
  Str->setText(fromAnsi(ini.readString(keys::kSection, "gxgga", ntrip::kDefaultSentence)));
  // A stored integer outside a list's range leaves that box with no selection, through
  // selectIndex.
  selectIndex(OutMode, ini.readInteger(keys::kSection, "outmode", keys::kDefaultOutMode));
  selectIndex(FailStart, ini.readInteger(keys::kSection, "failstart", keys::kDefaultFailStart));
  selectIndex(Fixrate, ini.readInteger(keys::kSection, "fixrate", keys::kDefaultFixrate));
  selectIndex(RefPosTypeP, ini.readInteger(keys::kSection, "postype", keys::kDefaultPosType));
  RefPos1->setText(fromAnsi(ini.readString(keys::kSection, "posx", keys::kDefaultPosition1)));
  RefPos2->setText(fromAnsi(ini.readString(keys::kSection, "posy", keys::kDefaultPosition2)));
  RefPos3->setText(fromAnsi(ini.readString(keys::kSection, "posz", keys::kDefaultPosition3)));

  // A password typed into the file by hand is used as it stands; the next save moves it.
  ntrip::CasterPathParts parts = ntrip::SplitCasterPath(CasterPath);
  // The stored password is used only when the path itself has none. The path is then rebuilt with
  // it, so FormShow puts it into the password field.
  if (parts.password.empty()) {
    QString stored = PasswordStore.load();
    if (!stored.isEmpty()) {
      parts.password = toAnsi(stored);
      CasterPath = ntrip::ComposeCasterPath(parts);
    }
  }
}

// An editable box keeps its index after the user types over the text, for example index 1 "20"
// edited to "25". Comparing the two texts turns that case into -1.
int TTcpOptDialog::SelectedIndex(QComboBox const *box) {
  int index = box->currentIndex();
  return index >= 0 && box->currentText() == box->itemText(index) ? index : -1;
}

void TTcpOptDialog::setVisible(bool visible) {
  // Laid out before the window appears, so that it opens centred at its final size.
  if (visible && !isVisible())
    FormShow();
  QDialog::setVisible(visible);
}

void TTcpOptDialog::FormShow() {
  // in() includes both ends, so in(2, 5) covers modes 2, 3, 4 and 5.
  int const mode = DialogMode;
  auto in = [mode](int low, int high) { return mode >= low && mode <= high; };
  ntrip::CasterPathParts parts = ntrip::SplitCasterPath(CasterPath);

  LabelAddr->setText(in(2, 5) ? QStringLiteral("NTRIP Caster Host") : QStringLiteral("Server Address"));
  LabelAddr->adjustSize();
  // The address can be typed only in modes 1, 2, 3 and 7; in other modes it still shows the path's
  // address.
  Addr->setEnabled(in(1, 3) || mode == 7);
  LabelAddr->setEnabled(Addr->isEnabled());
  Addr->setEditText(fromAnsi(parts.address));
  Port->setText(fromAnsi(parts.port));
  MntPnt->setEnabled(in(2, 4));
  LabelMntPnt->setEnabled(in(2, 4));
  MntPnt->setEditText(fromAnsi(parts.mountpoint));
  User->setEnabled(in(2, 4));
  LabelUser->setEnabled(in(2, 4));
  User->setText(fromAnsi(parts.user));
  Passwd->setEnabled(in(2, 5));
  LabelPasswd->setEnabled(in(2, 5));
  Passwd->setText(fromAnsi(parts.password));

  // The sentence field belongs to the rover alone; the base uses the same place for the output
  // mode list.
  Str->setEnabled(mode == 3);
  Str->setVisible(mode == 3);
  OutMode->setEnabled(mode != 3);
  OutMode->setVisible(mode != 3);
  LabelStr->setEnabled(in(2, 3));
  LabelStr->setVisible(in(2, 3));
  Str->setText(fromAnsi(parts.sentence));

  if (mode == 3) {
    LabelStr->setText(QStringLiteral("NMEA to Caster"));
    LabelStr->adjustSize();
    // Mode 3's height ends 4 pixels above the position type box at 164, which gives 160, so the
    // reference position controls fall out of view.
    setFixedHeight(RefPosTypeP->y() - 4);
    Fixrate->setVisible(true);
    Label2->setVisible(true);
  } else if (mode == 2) {
    LabelStr->setText(QStringLiteral("Output Mode"));
    LabelStr->adjustSize();
    // Mode 2's height reaches 6 pixels below the position fields: 191 + 21 + 6 = 218. Other modes
    // keep whatever height they had.
    setFixedHeight(RefPos1->y() + RefPos1->height() + 6);
    Fixrate->setVisible(false);
    Label2->setVisible(false);
  }
  if (in(0, static_cast<int>(kTitles.size()) - 1))
    setWindowTitle(QString::fromLatin1(kTitles[static_cast<std::size_t>(mode)]));

  // The lists are refilled; the edit texts set above stay.
  for (auto [box, history] : {std::pair{Addr, &HostHistory}, std::pair{MntPnt, &MountpointHistory}}) {
    // clear() would also wipe an editable box's text, so the text taken from the caster path is
    // saved and put back after the list is rebuilt.
    QString text = box->currentText();
    box->clear();
    for (std::string const &entry : ntrip::shownEntries(*history))
      box->addItem(fromAnsi(entry));
    box->setEditText(text);
  }
  // The source-table browser is offered only for the NTRIP server and client.
  BtnNtrip->setVisible(in(2, 3));
}

void TTcpOptDialog::BtnOkClick() {
  // Read before PushHistory empties the two boxes.
  ntrip::CasterPathParts fields{toAnsi(User->text()), toAnsi(Passwd->text()),        toAnsi(Addr->currentText()),
                                toAnsi(Port->text()), toAnsi(MntPnt->currentText()), toAnsi(Str->text())};
  CasterPath = ntrip::ComposeCasterPath(fields);
  // The history pushes come before the script is written, so the entries are kept even when the
  // script cannot be written.
  PushHistory(Addr, HostHistory);
  PushHistory(MntPnt, MountpointHistory);
  if (!writeStartScript(fields))
    return;
  // Deployment needs Form2 with its Connect1 disabled, and it is skipped when the script could not
  // be written.
  if (Form2 && !Form2->Connect1->isEnabled()) {
    // The four commands go through Form2->SendCommand in order: remount, push, chmod, reboot.
    for (std::string const &line : ntrip::deploymentCommands(platform::kAdb))
      Form2->SendCommand(QByteArray::fromStdString(line));
    messages::notify(this, QStringLiteral("rebooting, wait a moment !"));
  }
}

bool TTcpOptDialog::writeStartScript(ntrip::CasterPathParts const &fields) {
  // Parses a list's text and, when that fails, tells the user which field and which text were
  // refused.
  auto integer = [this](QComboBox *box, char const *what) -> std::optional<int> {
    std::optional<int> value = ntrip::scriptInteger(toAnsi(box->currentText()));
    if (!value)
      messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                      QStringLiteral("The %1 \"%2\" is not a whole number.\n\n"
                                     "No start script was written and nothing was sent to the device.")
                          .arg(QLatin1String(what), box->currentText()),
                      messages::Buttons::Ok});
    return value;
  };
  std::string script;
  if (DialogMode == 3) {
    std::optional<int> fixrate = integer(Fixrate, "fix rate");
    // The interval is parsed only after the fix rate succeeds, so at most one error box is shown.
    std::optional<int> interval = fixrate ? integer(FailStart, "restart interval (FS Interval)") : std::nullopt;
    if (!interval)
      return false;
    script = ntrip::roverStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                      fields.sentence, *fixrate, *interval});
  } else if (DialogMode == 2) {
    std::optional<int> interval = integer(FailStart, "restart interval (FS Interval)");
    if (!interval)
      return false;
    // OutMode's index is raised by one, so "http" becomes 1 and no selection becomes 0. The
    // position type index is passed as it is, -1 when none is selected.
    script = ntrip::baseStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                     SelectedIndex(OutMode) + 1, SelectedIndex(RefPosTypeP), toAnsi(RefPos1->text()),
                                     toAnsi(RefPos2->text()), toAnsi(RefPos3->text()), *interval});
  } else {
    // Modes other than 2 and 3 have no script, so nothing is written and nothing is deployed.
    return false;
  }
  // The script holds the caster password: readable by the current user only.
  if (int code = platform::writeOwnerOnlyFile(ntrip::kStartScriptName, script); code != 0) {
    // The code returned by writeOwnerOnlyFile is turned into the system's error text for the
    // message.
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

void TTcpOptDialog::PushHistory(QComboBox *box, ntrip::History &history) {
  // The box's current text goes into the history. The list is then rebuilt from it and both the
  // text and the selection are cleared, which leaves the box empty.
  ntrip::pushHistoryEntry(history, toAnsi(box->currentText()));
  box->clear();
  box->clearEditText();
  for (std::string const &entry : ntrip::shownEntries(history))
    box->addItem(fromAnsi(entry));
  box->setCurrentIndex(-1);
}

void TTcpOptDialog::BtnNtripClick() {
  // The browser is started with the address and port as typed, not as stored.
  StartProgram(ntrip::browserCommandLine(toAnsi(Addr->currentText()), toAnsi(Port->text())));
}

bool TTcpOptDialog::StartProgram(std::string const &commandLine) { return browsers_->start(commandLine); }

void TTcpOptDialog::OnCopyData(QByteArray const &reply) {
  // The reply is read as a caster path. Its password and sentence are not copied, so those fields
  // keep what was typed.
  ntrip::CasterPathParts parts = ntrip::SplitCasterPath(reply.toStdString());
  Addr->setEditText(fromAnsi(parts.address));
  Port->setText(fromAnsi(parts.port));
  MntPnt->setEditText(fromAnsi(parts.mountpoint));
  User->setText(fromAnsi(parts.user));
}

bool TTcpOptDialog::nativeEvent(QByteArray const &eventType, void *message, qintptr *result) {
  // The browser hand-off sees each native message first; only messages it does not take go on to
  // QDialog.
  return browsers_->takeMessage(message) || QDialog::nativeEvent(eventType, message, result);
}
