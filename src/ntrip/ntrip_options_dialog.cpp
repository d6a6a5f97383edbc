#include "ntrip_options_dialog.h"

#include "browser_handoff.h"
#include "browser_reply.h"
#include "gga_position.h"
#include "position_average_dialog.h"
#include "start_script.h"

#include "core/caster/caster_check.h"
#include "core/device/device_link.h"
#include "core/gnss/gnss_feed.h"
#include "core/settings/settings.h"
#include "core/text/ansi_text.h"
#include "platform/owner_only_file.h"
#include "platform/system_error.h"
#include "platform/tool_names.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace {

// An index beyond the list leaves it with no selected item, as a list given -1 does.
void selectIndex(QComboBox *box, long index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
}

} // namespace

NtripOptionsDialog::NtripOptionsDialog(settings::SettingsStore &settings, device::DeviceLink &device, GnssFeed &gnss,
                                       QWidget *parent)
    : QDialog(parent), settings_(settings), device_(device), gnss_(gnss) {
  buildForm();
  connect(&gnss, &GnssFeed::changed, this, &NtripOptionsDialog::updateFromReceiver);
  updateFromReceiver();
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

  auto label = [this](char const *text) { return new QLabel(QString::fromLatin1(text), this); };
  auto edit = [this](char const *text) { return new QLineEdit(QString::fromLatin1(text), this); };
  auto combo = [this](QStringList const &items) {
    auto *c = new QComboBox(this);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    return c;
  };
  auto button = [this](char const *text) {
    auto *b = new QPushButton(QString::fromLatin1(text), this);
    // Enter in a field must not confirm: confirming reboots a connected device.
    b->setAutoDefault(false);
    return b;
  };

  // Created in tab order: caster, login, sentence or output mode, restart interval, fix rate,
  // buttons, reference position.
  addressLabel = label("TCP Server Address");
  portLabel = label("Port");
  addressBox = combo({});
  portEdit = edit("2101");
  mountpointLabel = label("Mountpoint");
  userLabel = label("User-ID");
  passwordLabel = label("Password");
  mountpointBox = combo({});
  userEdit = edit("");
  passwordEdit = edit("");
  passwordEdit->setEchoMode(QLineEdit::Password);
  sentenceLabel = label("GXGGA");
  restartIntervalLabel = label("FS Interval");
  fixrateLabel = label("Fixrate");
  sentenceEdit = edit("");
  fromReceiverButton = button("&From receiver");
  outputModeBox = combo({"http", "rtsp", "ntrip1", "udp"});
  restartIntervalBox = combo({"10", "20", "30", "60", "90", "120", "180", "240", "300"});
  fixrateBox = combo({"1", "5"});
  browseButton = button("&Ntrip...");
  checkButton = button("&Check");
  okButton = button("&OK");
  cancelButton = button("&Cancel");
  positionTypeBox = new QComboBox(this);
  positionTypeBox->addItems({"X/Y/Z-ECEF (m)", "Lat/Lon/Height (deg/m)"});
  averageButton = button("");
  averageButton->setText(QStringLiteral("&Average\u2026")); // the ellipsis is not Latin-1
  for (QLineEdit *&position : positionEdits)
    position = edit("");
  averageNote = new QLabel(this);
  averageNote->setWordWrap(true);
  averageNote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  averageNote->hide();
  checkFindings = new QPlainTextEdit(this);
  checkFindings->setReadOnly(true);
  checkFindings->setTabChangesFocus(true);
  checkFindings->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  checkFindings->setAccessibleName(QStringLiteral("Caster check"));
  checkFindings->setMinimumHeight(checkFindings->fontMetrics().lineSpacing() * 8);
  checkFindings->hide();

  // Captions over fields in three columns, the third shared by restart interval and fix rate; the
  // address and the sentence take two.
  auto *grid = new QGridLayout;
  // Each caption close over its field, as the rows have always stood.
  grid->setVerticalSpacing(2);
  grid->addWidget(addressLabel, 0, 0, 1, 2);
  grid->addWidget(portLabel, 0, 2, 1, 2);
  grid->addWidget(addressBox, 1, 0, 1, 2);
  grid->addWidget(portEdit, 1, 2, 1, 2);
  grid->addWidget(mountpointLabel, 2, 0);
  grid->addWidget(userLabel, 2, 1);
  grid->addWidget(passwordLabel, 2, 2, 1, 2);
  grid->addWidget(mountpointBox, 3, 0);
  grid->addWidget(userEdit, 3, 1);
  grid->addWidget(passwordEdit, 3, 2, 1, 2);
  grid->addWidget(sentenceLabel, 4, 0, 1, 2);
  grid->addWidget(restartIntervalLabel, 4, 2);
  grid->addWidget(fixrateLabel, 4, 3);
  // The rover's sentence with "From receiver" beside it, or the base's output mode.
  auto *sentenceRow = new QHBoxLayout;
  // A layout inside the grid gets no spacing from it: the field and the button would touch.
  sentenceRow->setSpacing(6);
  sentenceRow->addWidget(sentenceEdit, 1);
  sentenceRow->addWidget(outputModeBox, 1);
  sentenceRow->addWidget(fromReceiverButton);
  grid->addLayout(sentenceRow, 5, 0, 1, 2);
  grid->addWidget(restartIntervalBox, 5, 2);
  grid->addWidget(fixrateBox, 5, 3);
  for (int column = 0; column < 4; ++column)
    grid->setColumnStretch(column, column < 2 ? 2 : 1);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(browseButton);
  buttons->addWidget(checkButton);
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  // The type over two of the three coordinates.
  auto *position = new QGridLayout;
  position->addWidget(positionTypeBox, 0, 0, 1, 2);
  position->addWidget(averageButton, 0, 2);
  for (std::size_t i = 0; i < positionEdits.size(); ++i) {
    position->addWidget(positionEdits[i], 1, int(i));
    position->setColumnStretch(int(i), 1);
  }
  position->addWidget(averageNote, 2, 0, 1, 3);

  auto *form = new QVBoxLayout(this);
  form->addLayout(grid);
  form->addSpacing(form->spacing());
  form->addLayout(buttons);
  form->addWidget(checkFindings, 1);
  form->addSpacing(form->spacing());
  form->addLayout(position);
  form->addStretch(0);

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
  connect(checkButton, &QPushButton::clicked, this, &NtripOptionsDialog::startCheck);
  connect(fromReceiverButton, &QPushButton::clicked, this, &NtripOptionsDialog::takeFromReceiver);
  connect(averageButton, &QPushButton::clicked, this, &NtripOptionsDialog::averagePosition);
  connect(okButton, &QPushButton::clicked, this, [this] {
    if (onOk())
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
  // Findings belong to the values they were found for, which the next show replaces.
  checkFindings->clear();
  checkFindings->hide();
  averageNote->clear();
  averageNote->hide();
  updateFromReceiver();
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
  sentenceEdit->setVisible(rover);
  outputModeBox->setVisible(!rover);
  sentenceLabel->setText(rover ? QStringLiteral("NMEA to Caster") : QStringLiteral("Output Mode"));
  sentenceLabel->setBuddy(rover ? static_cast<QWidget *>(sentenceEdit) : outputModeBox);
  fixrateBox->setVisible(rover);
  fixrateLabel->setVisible(rover);
  fromReceiverButton->setVisible(rover);
  averageButton->setVisible(!rover);
  // A rover has no reference position: its row goes and the window shrinks to what is left.
  positionTypeBox->setVisible(!rover);
  for (QLineEdit *edit : positionEdits)
    edit->setVisible(!rover);
  // The window is hidden: the layout learns of the rows it lost only when asked.
  layout()->activate();
  adjustSize();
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

bool NtripOptionsDialog::onOk() {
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
  std::array<std::string, 3> position;
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    position[i] = text::toAnsiAsRead(positionEdits[i]->text(), s.position[i]);
  // Nothing is taken before the script is written: a stop here leaves the settings as they were
  // and the dialog open with what was typed.
  if (!writeStartScript(fields, position))
    return false;
  s.casterPath = settings::ComposeCasterPath(fields);
  s.sentence = fields.sentence;
  s.outMode = selectedIndex(outputModeBox);
  s.failStart = selectedIndex(restartIntervalBox);
  s.fixrate = selectedIndex(fixrateBox);
  s.positionType = selectedIndex(positionTypeBox);
  s.position = position;
  pushHistory(addressBox, s.hostHistory, fields.address);
  pushHistory(mountpointBox, s.mountpointHistory, fields.mountpoint);
  if (device_.isConnected()) {
    for (std::string const &line : ntrip::deploymentCommands(platform::kAdb))
      device_.sendLine(line);
    messages::notify(this, QStringLiteral("rebooting, wait a moment !"));
  }
  return true;
}

bool NtripOptionsDialog::writeStartScript(settings::CasterPathParts const &fields,
                                          std::array<std::string, 3> const &position) {
  auto stop = [this](QString const &text) {
    messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                    text + QStringLiteral("\n\nNo start script was written and nothing was sent to the device. "
                                          "Correct it and press OK again."),
                    messages::Buttons::Ok});
  };
  auto integer = [&](QComboBox *box, QLabel const *caption) -> std::optional<int> {
    std::optional<int> value = ntrip::scriptInteger(text::toAnsi(box->currentText()));
    if (!value) {
      stop(QStringLiteral("%1: \"%2\" is not a whole number.").arg(caption->text(), box->currentText()));
      box->setFocus();
      box->lineEdit()->selectAll();
    }
    return value;
  };
  std::string script;
  if (role_ == NtripRole::Rover) {
    std::optional<int> fixrate = integer(fixrateBox, fixrateLabel);
    std::optional<int> interval = fixrate ? integer(restartIntervalBox, restartIntervalLabel) : std::nullopt;
    if (!interval)
      return false;
    script = ntrip::roverStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                      fields.sentence, *fixrate, *interval});
  } else {
    std::optional<int> interval = integer(restartIntervalBox, restartIntervalLabel);
    if (!interval)
      return false;
    script = ntrip::baseStartScript({fields.address, fields.port, fields.mountpoint, fields.user, fields.password,
                                     selectedIndex(outputModeBox) + 1, selectedIndex(positionTypeBox), position[0],
                                     position[1], position[2], *interval});
  }
  // The script holds the caster password: readable by the current user only.
  if (int code = platform::writeOwnerOnlyFile(ntrip::kStartScriptName, script); code != 0) {
    QString reason = QString::fromStdString(platform::systemErrorText(code));
    // Windows ends its descriptions with a full stop, POSIX does not; the sentence gets one.
    if (reason.endsWith(u'.'))
      reason.chop(1);
    stop(QStringLiteral("The start script \"%1\" could not be written: %2.")
             .arg(QDir::toNativeSeparators(QFileInfo(QString::fromLatin1(ntrip::kStartScriptName)).absoluteFilePath()),
                  reason));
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

caster::CheckTarget NtripOptionsDialog::checkTarget() const {
  caster::CheckTarget target;
  target.role = role_ == NtripRole::Rover ? caster::CheckRole::Rover : caster::CheckRole::Base;
  target.address = text::toAnsi(addressBox->currentText().trimmed());
  target.port = text::toAnsi(portEdit->text().trimmed());
  target.mountpoint = text::toAnsi(mountpointBox->currentText().trimmed());
  target.user = text::toAnsi(userEdit->text());
  target.password = text::toAnsi(passwordEdit->text());
  target.sentence = text::toAnsi(sentenceEdit->text());
  target.outputMode = text::toAnsi(outputModeBox->currentText());
  if (auto fix = receiverPosition_ ? receiverPosition_() : std::nullopt) {
    target.rover = caster::CheckTarget::Position{fix->first, fix->second};
    target.roverSource = "the receiver's last fix";
  } else if (auto position = ntrip::ggaPosition(target.sentence)) {
    target.rover = caster::CheckTarget::Position{position->latitude, position->longitude};
    target.roverSource = "the GGA sentence";
  }
  return target;
}

void NtripOptionsDialog::startCheck() {
  stopCheck();
  check_ = new caster::CasterCheck(checkTarget(), {}, this);
  connect(check_, &caster::CasterCheck::progress, this,
          [this](QStringList const &findings) { showFindings(findings, true); });
  connect(check_, &caster::CasterCheck::finished, this, [this](QStringList const &findings) {
    showFindings(findings, false);
    std::vector<std::string> lines;
    for (QString const &line : findings)
      lines.push_back(line.toStdString());
    emit paneText(QString::fromStdString(caster::findingsBlock(check_->target(), lines)).trimmed());
  });
  caster::CheckTarget const &target = check_->target();
  showFindings({QStringLiteral("Checking %1/%2 ...")
                    .arg(QString::fromStdString(target.caster()), QString::fromStdString(target.mountpoint))},
               true);
  check_->start();
}

bool NtripOptionsDialog::checkRunning() const { return check_ != nullptr && check_->running(); }

void NtripOptionsDialog::showFindings(QStringList const &findings, bool running) {
  QString verdict = findings.value(0);
  QString text = findings.join(QLatin1Char('\n'));
  // The verdict stays first while the check runs; that it still runs is said last.
  if (running && findings.size() > 1)
    text += QLatin1Char('\n') + tr("Still checking...");
  if (checkFindings->toPlainText() != text)
    checkFindings->setPlainText(text);
  // Screen readers name the area by its verdict, then read the details.
  checkFindings->setAccessibleDescription(verdict);
  if (checkFindings->isHidden()) {
    checkFindings->show();
    layout()->activate();
    adjustSize();
  }
}

void NtripOptionsDialog::stopCheck() {
  if (check_ == nullptr)
    return;
  check_->cancel();
  check_->disconnect(this);
  check_->deleteLater();
  check_ = nullptr;
}

void NtripOptionsDialog::done(int result) {
  // OK, Cancel and the close box all end a check under way.
  stopCheck();
  QDialog::done(result);
}

void NtripOptionsDialog::updateFromReceiver() {
  std::optional<gnss::Fix> const &fix = gnss_.state().lastFix;
  fromReceiverButton->setEnabled(fix.has_value());
  if (!fix) {
    fromReceiverButton->setToolTip(
        QStringLiteral("Off: no fix from the receiver. Run gnsstest (Device menu) so that its NMEA shows in the "
                       "console; a sentence without a fix would give the caster no position."));
    return;
  }
  QString age;
  if (std::optional<qint64> since = gnss_.msSinceSentence())
    age = QStringLiteral(", last sentence %1 s ago").arg(*since / 1000);
  fromReceiverButton->setToolTip(QStringLiteral("A GGA sentence from the receiver's last fix: %1, %2 satellites%3")
                                     .arg(QString::fromLatin1(gnss::fixWords(fix->quality).data()))
                                     .arg(fix->satellites.value_or(0))
                                     .arg(age));
}

void NtripOptionsDialog::takeFromReceiver() {
  if (std::optional<gnss::Fix> const &fix = gnss_.state().lastFix)
    sentenceEdit->setText(QString::fromStdString(gnss::buildGga(*fix)));
}

void NtripOptionsDialog::averagePosition() {
  if (!averaging)
    averaging = new PositionAverageDialog(gnss_, this);
  if (averaging->exec() != QDialog::Accepted)
    return;
  gnss::PositionAverager::Result const result = averaging->result();
  // The fields in the form the list names; with none chosen, in degrees, and the list says so.
  if (positionTypeBox->currentIndex() < 0)
    positionTypeBox->setCurrentIndex(int(gnss::PositionForm::LatLonHeight));
  auto form = gnss::PositionForm(positionTypeBox->currentIndex());
  std::array<std::string, 3> fields = gnss::positionFields(result, form);
  for (std::size_t i = 0; i < positionEdits.size(); ++i)
    positionEdits[i]->setText(QString::fromStdString(fields[i]));
  averageNote->setText(QStringLiteral("Averaged: ") + PositionAverageDialog::describe(result));
  averageNote->show();
  layout()->activate();
  adjustSize();
}
