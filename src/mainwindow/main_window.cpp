#include "main_window.h"

#include "console_pane.h"
#include "console_status.h"
#include "find_bar.h"
#include "gnss_panel.h"
#include "stop_key.h"

#include "core/console/console.h"
#include "core/device/device_link.h"
#include "core/device/receiver_status.h"
#include "core/gnss/gnss_feed.h"
#include "core/settings/settings.h"
#include "platform/system_error.h"
#include "ui/file_dialogs.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>

MainWindow::MainWindow(console::Console &console, device::DeviceLink &device, GnssFeed &gnss,
                       settings::SettingsStore &settings, QWidget *parent)
    : QMainWindow(parent), console_(console), device_(device), settings_(settings) {
  buildWindow();
  buildGnssPanel(gnss);
  buildMenus();
  setWindowTitle(applicationCaption());

  connect(&console, &console::Console::submitted, this, &MainWindow::onSubmitted);
  connect(&console, &console::Console::clearRequested, pane, &ConsolePane::clearAll);
  connect(&console, &console::Console::chunkShown, pane, [this](console::ConsoleChunk const &chunk) {
    pane->appendEntry(chunk.header);
    pane->appendEntry(chunk.text);
  });
  connect(&console, &console::Console::notice, pane, qOverload<QString const &>(&ConsolePane::appendEntry));
  connect(&console, &console::Console::writeFailed, this,
          [](int code) { messages::reportSystemError(QStringLiteral("WriteFile"), code); });
  connect(&device, &device::DeviceLink::statusTextChanged, statusPanel_, &QLabel::setText);
  connect(&device, &device::DeviceLink::stateChanged, this, &MainWindow::updateDeviceMenu);
  connect(&device, &device::DeviceLink::connectionFailed, this, [this] {
    messages::notify(this, QStringLiteral("Connection Fail !\r\nPlease Check Device Power and Connection !"));
  });
  connect(&device, &device::DeviceLink::rebooting, this,
          [this] { messages::notify(this, QStringLiteral("rebooting, device disconnected !")); });
  connect(&device, &device::DeviceLink::receiverChoiceNeeded, this, [this] {
    messages::notify(this, QStringLiteral("Several receivers are attached: choose one in Device \u25B8 Receiver, "
                                          "then Connect."));
  });
  connect(&device, &device::DeviceLink::receiversChanged, this, &MainWindow::updateReceivers);
  statusPanel_->setText(device.statusText());
  updateDeviceMenu();
  consoleStatus_ = new ConsoleStatus(console, consoleState, this);
  connect(consoleStatus_, &ConsoleStatus::consoleEnded, stopAction, [this] {
    stopAction->setEnabled(false);
    restartButton_->setVisible(true);
  });
  updateReceivers();
}

void MainWindow::buildWindow() {
  resize(784, 541);
  setFont(formFont());

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  commandBox = new QComboBox(central);
  commandBox->setObjectName(QStringLiteral("commandBox"));
  commandBox->setAccessibleName(QStringLiteral("Command"));
  commandBox->setEditable(true);
  // The history is kept by onSubmitted(); the box must not add lines on its own.
  commandBox->setInsertPolicy(QComboBox::NoInsert);
  connect(commandBox->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::onRun);
  pane = new ConsolePane(central);
  pane->setObjectName(QStringLiteral("pane"));
  pane->setAccessibleName(QStringLiteral("Console output"));
  pane->setFont(formFont());
  if (long const mebibytes = settings_.values().paneMemoryMiB; mebibytes > 0)
    pane->setMemoryLimit(std::size_t(mebibytes) << 20);
  findBar = new FindBar(pane, central);
  runButton = new QPushButton(QStringLiteral("Run"), central);
  runButton->setVisible(false);
  // The command line over the whole width; its Run button, hidden, at its end.
  auto *commandRow = new QHBoxLayout;
  commandRow->addWidget(commandBox, 1);
  commandRow->addWidget(runButton);
  layout->addLayout(commandRow);
  layout->addWidget(pane);
  layout->addWidget(findBar);
  connect(runButton, &QPushButton::clicked, this, &MainWindow::onRun);
  setCentralWidget(central);

  // The pane's own menu, with the dump first.
  paneMenu = pane->contextMenu();
  dumpAction = new QAction(QStringLiteral("Dump Screen Output"), this);
  connect(dumpAction, &QAction::triggered, this, &MainWindow::onDump);
  QAction *first = paneMenu->actions().value(0);
  paneMenu->insertAction(first, dumpAction);
  paneMenu->insertSeparator(first);

  // The status bar's labels have no names of their own: a screen reader reads them by their text
  // ("Ready", "Running: ...", a receiver's hint).
  statusPanel_ = new QLabel;
  // "Disconnect" and room to spare, so that the hints beside it keep their place.
  statusPanel_->setMinimumWidth(statusPanel_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
  statusBar()->addWidget(statusPanel_);
  consoleProblem_ = new QLabel;
  consoleProblem_->setVisible(false);
  statusBar()->addWidget(consoleProblem_, 1);
  consoleState = new QLabel;
  consoleState->setVisible(false);
  statusBar()->addPermanentWidget(consoleState);
  restartButton_ = new QToolButton;
  restartButton_->setAutoRaise(true);
  restartButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  restartButton_->setVisible(false);
  statusBar()->addPermanentWidget(restartButton_);
  receiverProblem_ = new QLabel;
  // A hint longer than the window goes on in a second line rather than out of sight.
  receiverProblem_->setWordWrap(true);
  statusBar()->addWidget(receiverProblem_, 1);
}

void MainWindow::buildGnssPanel(GnssFeed &gnss) {
  gnssPanel = new GnssPanel(gnss, this);
  addDockWidget(Qt::RightDockWidgetArea, gnssPanel);
  gnssPanel->hide();
  gnssAction = gnssPanel->toggleViewAction();
  gnssAction->setText(QStringLiteral("GNSS"));
  // The dock follows its hide and show events only: hidden before the window was shown, it had none.
  gnssAction->setChecked(false);
  connect(gnssAction, &QAction::triggered, this, [this](bool shown) { settings_.values().gnssPanel = shown ? 1 : 0; });
  connect(gnssPanel, &GnssPanel::closedByUser, this, [this] { settings_.values().gnssPanel = 0; });
  connect(&gnss, &GnssFeed::changed, this, [this, &gnss] {
    if (gnssPanel->isHidden() && settings_.values().gnssPanel != 0 && gnss.counts().used > 0)
      gnssPanel->show();
  });
  gnssStatus = new QLabel;
  gnssStatus->setObjectName(QStringLiteral("gnssStatus"));
  gnssStatus->setAccessibleName(QStringLiteral("GNSS"));
  statusBar()->addPermanentWidget(gnssStatus);
  connect(gnssPanel, &GnssPanel::statusTextChanged, gnssStatus, [this](QString const &text) {
    gnssStatus->setText(text);
    gnssStatus->setAccessibleName(text.isEmpty() ? QStringLiteral("GNSS") : QStringLiteral("GNSS: ") + text);
  });
}

namespace {

class ScrollingMenuStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, QStyleOption const *option, QWidget const *widget,
                QStyleHintReturn *returned) const override {
    return hint == SH_Menu_Scrollable ? 1 : QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// An open menu takes its size hint again at every change of an item: kept to the screen's height,
// so that it scrolls and paints only the items in sight.
class ScrollingMenu : public QMenu {
public:
  using QMenu::QMenu;
  QSize sizeHint() const override {
    QSize size = QMenu::sizeHint();
    if (QScreen const *shown = screen())
      size.setHeight(std::min(size.height(), shown->availableGeometry().height()));
    return size;
  }
};

} // namespace

void MainWindow::buildMenus() {
  QMenu *device = menuBar()->addMenu(QStringLiteral("&Device"));
  connectAction = device->addAction(QStringLiteral("Connect"), &device_, &device::DeviceLink::connectDevice);
  disconnectAction = device->addAction(QStringLiteral("Disconnect"), &device_, &device::DeviceLink::disconnectDevice);
  receiverMenu = new ScrollingMenu(QStringLiteral("Receiver"), this);
  device->addMenu(receiverMenu);
  // A bench of receivers is more than a screen's height of items: the menu scrolls, rather than
  // growing column after column off the screen, each painted at every change.
  auto *scrolling = new ScrollingMenuStyle;
  scrolling->setParent(receiverMenu);
  receiverMenu->setStyle(scrolling);
  receiverGroup_ = new QActionGroup(receiverMenu);
  receiverPlaceholder_ = new QAction(receiverMenu);
  receiverPlaceholder_->setEnabled(false);
  receiverMenu->addAction(receiverPlaceholder_);
  device->addAction(gnssAction);
  struct Item {
    char const *caption;
    device::DeviceCommand command;
    bool separatorAfter;
  };
  static constexpr Item kItems[] = {
      {"logcat", device::DeviceCommand::Logcat, false},
      {"processes", device::DeviceCommand::Processes, false},
      {"ifconfig", device::DeviceCommand::Ifconfig, true},
      {"Update app", device::DeviceCommand::UpdateApp, true},
      {"Stop startup", device::DeviceCommand::StopStartup, true},
      {"Run gnsstest", device::DeviceCommand::RunGnssTest, false},
      {"Run ntripclient", device::DeviceCommand::RunNtripClient, false},
      {"Run ntripserver", device::DeviceCommand::RunNtripServer, true},
      {"Update QAapp", device::DeviceCommand::UpdateQaApp, false},
      {"Run QAapp", device::DeviceCommand::RunQaApp, false},
      {"Delete QAapp", device::DeviceCommand::DeleteQaApp, true},
  };
  device->addSeparator();
  for (Item const &item : kItems) {
    deviceActions_[std::size_t(item.command)] = device->addAction(
        QString::fromLatin1(item.caption), this, [this, command = item.command] { device_.run(command); });
    if (item.separatorAfter)
      device->addSeparator();
  }
  exitAction = device->addAction(QStringLiteral("Exit"), this, &QWidget::close);

  flashAction = menuBar()
                    ->addMenu(QStringLiteral("&Firmware"))
                    ->addAction(QStringLiteral("Select"), this, &MainWindow::flashRequested);
  QMenu *ntrip = menuBar()->addMenu(QStringLiteral("&Ntrip"));
  roverAction = ntrip->addAction(QStringLiteral("Rover"), this, &MainWindow::roverRequested);
  baseAction = ntrip->addAction(QStringLiteral("Base"), this, &MainWindow::baseRequested);
  launcherAction = menuBar()
                       ->addMenu(QStringLiteral("&Application"))
                       ->addAction(QStringLiteral("Navigate"), this, &MainWindow::launcherRequested);

  menuBar()->addMenu(QStringLiteral("&View"))->addAction(gnssAction);

  QMenu *consoleMenu = menuBar()->addMenu(QStringLiteral("&Console"));
  stopAction = consoleMenu->addAction(QStringLiteral("Stop command"), &console_, &console::Console::stopCommand);
  // The shortcut, not the text, carries the key: a screen reader reads the name without it. X11
  // reports Ctrl+Break as Ctrl+Pause; Windows as Ctrl+Cancel (VK_CANCEL).
  stopAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Pause), QKeySequence(Qt::CTRL | Qt::Key_Cancel)});
  stopAction->setEnabled(false);
  installStopKey(commandBox->lineEdit(), stopAction);
  consoleMenu->addAction(pane->findAction());
  clearAction = consoleMenu->addAction(QStringLiteral("Clear"), &console_, &console::Console::clear);
  // The same action as the pane's context menu.
  consoleMenu->addAction(dumpAction);
  consoleMenu->addSeparator();
  restartAction = consoleMenu->addAction(QStringLiteral("Restart console"), this, &MainWindow::onRestartConsole);
  restartButton_->setDefaultAction(restartAction);
}

void MainWindow::onRestartConsole() {
  console::Console::StartResult started = console_.restart();
  for (platform::SystemError const &error : started.pipes)
    messages::reportSystemError(QString::fromStdString(error.operation), error.code);
  restartButton_->setVisible(false);
  showConsoleStart(started.outcome == platform::InterpreterStart::Outcome::Started, started.problem());
}

void MainWindow::showConsoleStart(bool running, QString const &problem) {
  consoleProblem_->setText(problem);
  consoleProblem_->setVisible(!running);
  stopAction->setEnabled(running);
  consoleStatus_->refresh();
}

void MainWindow::updateDeviceMenu() {
  bool connected = device_.isConnected();
  connectAction->setEnabled(!connected);
  disconnectAction->setEnabled(connected);
  for (QAction *item : deviceActions_)
    item->setEnabled(connected);
}

void MainWindow::updateReceivers() {
  bool following = device_.followsReceivers();
  // Emptied rather than hidden: showing or hiding a label in a shown window asks the display where
  // the pointer is, a round trip that holds the window up while the display is busy.
  receiverProblem_->setText(following ? QString() : device_.receiverProblem());

  std::vector<device::adbhost::Device> const &receivers = device_.receivers();
  QStringList items;
  // Each item's key: the serial, and how many receivers before it had the same one (adb lists
  // receivers it may not open under one made-up serial).
  std::vector<QByteArray> serials;
  QHash<QByteArray, int> seen;
  for (device::adbhost::Device const &receiver : receivers) {
    // An ampersand in a serial is text, not a mnemonic.
    items.append(device::receiverMenuText(receiver).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QByteArray const serial = QByteArray::fromStdString(receiver.serial);
    serials.push_back(serial + '\0' + QByteArray::number(seen[serial]++));
  }
  // The first item of the chosen serial is checked; none while none is chosen.
  std::string const &choice = device_.chosenReceiver();
  QByteArray const chosen =
      choice.empty() ? QByteArray() : QByteArray::fromStdString(choice) + '\0' + QByteArray::number(0);
  receiverPlaceholder_->setText(following ? QStringLiteral("No receiver attached")
                                          : QStringLiteral("Receivers are not followed"));
  // Left alone while nothing changed, so that an open menu keeps its place.
  if (items == receiverItems_ && chosen == receiverChosen_)
    return;
  receiverItems_ = items;
  receiverChosen_ = chosen;

  // An open menu lays itself out again after every item added, changed or removed, so only the
  // items that changed are touched: one receiver's new state costs one layout, not one per item.
  // When much of the list changed, the menu is closed first and the changes cost nothing to show.
  QHash<QByteArray, QAction *> old;
  for (QAction *item : receiverActions_)
    old.insert(item->data().toByteArray(), item);
  QSet<QByteArray> const now(serials.begin(), serials.end());
  std::size_t touched = 0;
  for (std::size_t i = 0; i < serials.size(); ++i) {
    QAction *item = old.value(serials[i]);
    touched += !item || item->text() != items[qsizetype(i)] || item->isChecked() != (serials[i] == chosen);
  }
  std::vector<QAction *> staying; // the items kept, in the menu's order
  for (QAction *item : receiverActions_)
    if (now.contains(item->data().toByteArray()))
      staying.push_back(item);
    else
      ++touched;
  // Kept items that would have to change places among themselves: the list is laid out anew.
  std::vector<QAction *> wantedOrder;
  for (QByteArray const &serial : serials)
    if (QAction *item = old.value(serial))
      wantedOrder.push_back(item);
  bool reordered = wantedOrder != staying;
  constexpr std::size_t kChangedInPlace = 16;
  if ((reordered || touched > kChangedInPlace) && receiverMenu->isVisible())
    receiverMenu->hide();

  for (QAction *item : receiverActions_)
    if (!now.contains(item->data().toByteArray()) || reordered) {
      receiverMenu->removeAction(item);
      if (!now.contains(item->data().toByteArray())) {
        old.remove(item->data().toByteArray());
        delete item;
      }
    }
  receiverActions_.assign(serials.size(), nullptr);
  // From the end, so that each new item goes in before the one that follows it.
  QAction *before = nullptr;
  for (std::size_t i = serials.size(); i-- > 0;) {
    QAction *item = old.value(serials[i]);
    bool inMenu = item && !reordered;
    if (!item) {
      item = new QAction(receiverMenu);
      item->setCheckable(true);
      item->setData(serials[i]);
      item->setActionGroup(receiverGroup_);
      connect(item, &QAction::triggered, &device_, [this, item] {
        QByteArray const key = item->data().toByteArray();
        device_.selectReceiver(key.left(key.indexOf('\0')).toStdString());
      });
    }
    item->setText(items[qsizetype(i)]);
    item->setChecked(serials[i] == chosen);
    if (!inMenu)
      receiverMenu->insertAction(before, item);
    receiverActions_[i] = item;
    before = item;
  }
  if (serials.empty())
    receiverMenu->addAction(receiverPlaceholder_);
  else
    receiverMenu->removeAction(receiverPlaceholder_);
}

QString MainWindow::statusText() const { return statusPanel_->text(); }

void MainWindow::onRun() { console_.submit(commandBox->currentText()); }

void MainWindow::onSubmitted(QString const &line) {
  // The history finds a line whatever its letter case, and keeps it where it stands.
  if (commandBox->findText(line, Qt::MatchFixedString) < 0)
    commandBox->insertItem(0, line);
  commandBox->setEditText(QString());
}

void MainWindow::onDump() {
  QString fileName = filedialogs::ask(
      {this, filedialogs::Request::Kind::Save, QString(), QStringLiteral("all files|*.*"), QStringLiteral("txt")});
  if (fileName.isEmpty())
    return;
  QString problem = pane->saveToFile(fileName);
  if (problem.isEmpty())
    return;
  // Windows ends its descriptions with a full stop, POSIX does not.
  if (problem.endsWith(u'.'))
    problem.chop(1);
  messages::show(
      {this, messages::Icon::Error, QApplication::applicationName(),
       tr("Cannot write file \"%1\": %2.\n\nAn existing file of that name is left as it was.").arg(fileName, problem),
       messages::Buttons::Ok});
}

void MainWindow::showEvent(QShowEvent *event) {
  // Until its first frame, the window looks out for the moment it is drawn.
  if (!firstFrameDrawn_)
    windowHandle()->installEventFilter(this);
  QMainWindow::showEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    firstFrameDrawn_ = true;
    watched->removeEventFilter(this);
    // The first frame shows the output read so far: drawn after it, the output would need a
    // second frame, which waits until the display has taken the first.
    console_.showWaitingOutput();
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event) {
  if (!saveSettings()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

bool MainWindow::saveSettings() {
  // A second close request may arrive while the keychain is waited for.
  if (saving_)
    return false;
  saving_ = true;
  settings::SettingsStore::SaveOutcome outcome = settings_.save();
  if (!outcome.keychainProblem.isEmpty()) {
    // The store's reason is a phrase; Windows' descriptions end in a full stop of their own.
    QString reason = outcome.keychainProblem;
    if (!reason.endsWith(u'.'))
      reason += u'.';
    messages::show({this, messages::Icon::Information, QStringLiteral("Caster password"),
                    QStringLiteral("The caster password cannot be kept: %1\n\n"
                                   "It will not be remembered, and it is not written to the settings file. "
                                   "Enter it again the next time you set up a rover or base.")
                        .arg(reason),
                    messages::Buttons::Ok});
  }
  // Windows ends its descriptions with a full stop, POSIX does not; the sentences get one.
  auto sentence = [](QString reason) {
    if (reason.endsWith(u'.'))
      reason.chop(1);
    return reason;
  };
  QString const &file = settings_.path();
  QString problem;
  if (!outcome.unreadable.isEmpty())
    problem = QStringLiteral("The settings were not saved to \"%1\": that file could not be read (%2), and saving "
                             "would replace what it holds.")
                  .arg(file, sentence(outcome.unreadable));
  else if (outcome.fileError != 0)
    problem = QStringLiteral("The settings could not be saved to \"%1\": %2.")
                  .arg(file, sentence(QString::fromStdString(platform::systemErrorText(outcome.fileError))));
  if (!outcome.movedFrom.isEmpty())
    messages::show({this, messages::Icon::Information, QStringLiteral("Settings"),
                    QStringLiteral("The settings were read from \"%1\", whose folder cannot be written. They are "
                                   "saved to \"%2\" from now on.")
                        .arg(outcome.movedFrom, file),
                    messages::Buttons::Ok});
  bool closeAnyway = true;
  if (!problem.isEmpty())
    closeAnyway = messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                                  problem + QStringLiteral("\n\nClose without saving them?"),
                                  messages::Buttons::YesNo}) == messages::Answer::Yes;
  saving_ = false;
  return closeAnyway;
}
