/*
 * Builds the flash dialog and runs its single-receiver path. A non-spontaneous show reloads the
 * image paths from the settings, sends "reboot bootloader" over adb and starts polling fastboot; a
 * non-spontaneous hide stops the poll and clears the link's fastboot list. Download checks the
 * ticked receivers, the connection and the image paths, then either hands several receivers to the
 * bench or starts FlashSequence, which calls back through the FlashHost overrides here. setBusy()
 * ties the buttons and the poll to whether a flash runs. OK and Cancel reboot what the last
 * Download flashed and mark the device disconnected.
 */
#include "flash_dialog.h"
#include "receiver_table.h"

#include "image_check.h"

#include "core/console/command_words.h"
#include "core/device/device_link.h"
#include "core/device/receiver_status.h"
#include "core/settings/settings.h"
#include "core/text/ansi_text.h"
#include "ui/form_font.h"
#include "ui/messages.h"

#include "platform/tool_names.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace {

// One filter per partition row, in the same order as partitionBoxes; applyPartitionBox() and
// browse() copy the row's entry into imageChooser.filter.
constexpr char const *kImageFilters[] = {"bootloader image (img)|*.img", "system partition image (ubi)|*.ubi",
                                         "user partition image (ubi)|*.ubi"};

} // namespace

FlashDialog::FlashDialog(settings::SettingsStore &settings, device::DeviceLink &device, QWidget *parent)
    : QDialog(parent), settings_(settings), device_(device), sequence_(device, *this),
      fastbootWatch_(QString::fromLatin1(platform::kFastboot.data(), qsizetype(platform::kFastboot.size()))),
      bench_(QString::fromLatin1(platform::kFastboot.data(), qsizetype(platform::kFastboot.size()))) {
  buildForm();
  buildBench();
  // A finished sequence re-enables the buttons and, through setBusy(false), resumes the fastboot
  // poll.
  connect(&sequence_, &FlashSequence::finished, this, [this] { setBusy(false); });
  connect(&fastbootWatch_, &device::FastbootWatch::devicesSeen, this, &FlashDialog::showFastbootDevices);
  // A failed poll puts its reason where the fastboot status would otherwise stand.
  connect(&fastbootWatch_, &device::FastbootWatch::failed, receiverLabel, &QLabel::setText);
}

void FlashDialog::buildForm() {
  setWindowTitle(QStringLiteral("Flash Dialog"));
  setFont(formFont());
  auto button = [this](char const *caption) { return new QPushButton(QString::fromLatin1(caption), this); };
  okButton = button("OK");
  cancelButton = button("Cancel");
  cancelButton->setVisible(false);
  downloadButton = button("Download");
  downloadButton->setDefault(true);
  stopButton = button("Stop after this partition");
  stopButton->setEnabled(false);
  char const *captions[] = {"Boot Partition", "System Partition", "User Partition"};
  for (std::size_t i = 0; i < 3; ++i) {
    partitionBoxes[i] = new QCheckBox(QString::fromLatin1(captions[i]), this);
    imageEdits[i] = new QLineEdit(this);
    imageEdits[i]->setAccessibleName(QString::fromLatin1(captions[i]) + QStringLiteral(" image"));
    browseButtons[i] = button("...");
    browseButtons[i]->setAccessibleName(QStringLiteral("Choose the ") + QString::fromLatin1(captions[i]) +
                                        QStringLiteral(" image"));
    // toggled, not clicked: a tick set by code enables its row too.
    connect(partitionBoxes[i], &QCheckBox::toggled, this, [this, i] { applyPartitionBox(i); });
    connect(browseButtons[i], &QPushButton::clicked, this, [this, i] { browse(i); });
  }
  // The third row runs browse button, edit, check box, as it always has.
  QWidget *order[] = {okButton,         cancelButton,     downloadButton,    partitionBoxes[0],
                      imageEdits[0],    browseButtons[0], partitionBoxes[1], imageEdits[1],
                      browseButtons[1], browseButtons[2], imageEdits[2],     partitionBoxes[2]};
  // Each widget is chained to the one after it, so Tab follows the array's order.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
  progressLabel = new QLabel(QStringLiteral("Label1"), this);
  progressBar = new QProgressBar(this);
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setAccessibleName(QStringLiteral("Flash progress"));
  activityLabel = new QLabel(this);
  activityLabel->setWordWrap(true);
  // Two lines kept free, so that the window does not jump when the words change.
  activityLabel->setMinimumHeight(2 * activityLabel->fontMetrics().lineSpacing());
  // The two message labels have no names of their own: a screen reader reads their text.
  receiverLabel = new QLabel(this);

  // One row a partition: its check box, the image, the browse button; the progress words under
  // the images.
  auto *rows = new QGridLayout;
  for (std::size_t i = 0; i < 3; ++i) {
    rows->addWidget(partitionBoxes[i], int(i), 0);
    rows->addWidget(imageEdits[i], int(i), 1);
    rows->addWidget(browseButtons[i], int(i), 2);
  }
  rows->addWidget(progressLabel, 3, 1, 1, 2);
  rows->setColumnStretch(1, 1);
  // The image paths are long: room for one at a glance.
  imageEdits[0]->setMinimumWidth(imageEdits[0]->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(downloadButton);
  buttons->addWidget(stopButton);
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  buttons->addWidget(okButton);

  form_ = new QVBoxLayout(this);
  QBoxLayout *form = form_;
  form->addWidget(receiverLabel);
  form->addLayout(rows);
  form->addLayout(buttons);
  form->addWidget(progressBar);
  form->addWidget(activityLabel);

  imageChooser.parent = this;
  imageChooser.kind = filedialogs::Request::Kind::Open;
  imageChooser.directory = QStringLiteral("./image");
  // This combined filter is replaced by a row's entry as soon as showEvent applies the check
  // boxes.
  imageChooser.filter = QStringLiteral("bin;ubi|*.img;*.ubi|all|*.*");

  connect(okButton, &QPushButton::clicked, this, &FlashDialog::onOk);
  connect(cancelButton, &QPushButton::clicked, this, &FlashDialog::onCancel);
  connect(downloadButton, &QPushButton::clicked, this, &FlashDialog::onDownload);
  // Both are told, since the one button serves both the single sequence and the bench.
  connect(stopButton, &QPushButton::clicked, this, [this] {
    sequence_.stopAfterThisPartition();
    bench_.stopAllAfterThisPartition();
    stopButton->setEnabled(false);
  });
}

void FlashDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show and hide events come from the window system, for instance when the window is
  // restored. Skipping them keeps a restore from resending "reboot bootloader" and clearing the
  // fields.
  if (event->spontaneous())
    return;
  for (std::size_t i = 0; i < 3; ++i)
    imageEdits[i]->setText(text::fromAnsi(settings_.values().images[i]));
  device_.sendAdb("reboot bootloader");
  for (std::size_t i = 0; i < 3; ++i)
    applyPartitionBox(i);
  progressLabel->clear();
  progressBar->setValue(0);
  activityLabel->clear();
  receiverTable->release();
  // An empty list clears the status and the fastboot part of the table until the first poll
  // answers.
  showFastbootDevices({});
  pollFastboot(true);
}

void FlashDialog::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  if (event->spontaneous())
    return;
  pollFastboot(false);
  // Without this, the link would keep the fastboot devices of a closed dialog.
  device_.setFastbootDevices({});
}

// The poll starts only while the dialog is shown, so a sequence ending after a hide does not
// restart it through setBusy(false).
void FlashDialog::pollFastboot(bool poll) { fastbootWatch_.setActive(poll && isVisible()); }

void FlashDialog::showFastbootDevices(std::vector<device::adbhost::Device> const &devices) {
  receiverLabel->setText(device::fastbootStatusText(devices));
  // listReceivers() combines this list with the link's adb receivers.
  fastbootSeen_ = devices;
  device_.setFastbootDevices(devices);
  listReceivers();
}

void FlashDialog::applyPartitionBox(std::size_t row) {
  bool ticked = partitionBoxes[row]->isChecked();
  imageEdits[row]->setEnabled(ticked);
  browseButtons[row]->setEnabled(ticked);
  imageChooser.filter = QString::fromLatin1(kImageFilters[row]);
}

void FlashDialog::browse(std::size_t row) {
  imageChooser.filter = QString::fromLatin1(kImageFilters[row]);
  QString chosen = filedialogs::ask(imageChooser);
  // A cancelled chooser returns empty text and leaves the path as it was.
  if (!chosen.isEmpty())
    imageEdits[row]->setText(chosen);
}

void FlashDialog::storeImagePaths() {
  for (std::size_t i = 0; i < 3; ++i)
    settings_.values().images[i] = text::toAnsiAsRead(imageEdits[i]->text(), settings_.values().images[i]);
}

void FlashDialog::onDownload() {
  std::vector<std::size_t> ticked = receiverTable->ticked();
  bool const several = ticked.size() > 1;
  // One receiver goes through the console as it always has, addressed where several are attached.
  if (ticked.size() == 1)
    device_.selectReceiver(receiverTable->receivers()[ticked.front()].serial);
  // Only the single path needs the console's connection; a bench runs its own tool processes. With
  // no receiver ticked, this path is taken with the currently selected device.
  if (!several && !device_.isConnected()) {
    messages::Box box{this, messages::Icon::Information, QStringLiteral("Information"),
                      QStringLiteral("Please Connect First !"), messages::Buttons::OkCancel};
    // OK here closes the dialog; Cancel leaves it open so the user can connect.
    if (messages::show(box) == messages::Answer::Ok)
      reject();
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // Only ticked rows are checked, and the check runs before anything is sent to the device.
    if (partitionBoxes[i]->isChecked() && !console::isSingleLine(imageEdits[i]->text())) {
      messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                      QStringLiteral("The %1 image path holds a line break or a zero byte, so it cannot be "
                                     "handed to the console.\n\nNothing was flashed.")
                          .arg(partitionBoxes[i]->text()),
                      messages::Buttons::Ok});
      return;
    }
  }
  // The images the sequence will flash (ticked, with a path) are looked at before anything is sent.
  char const *partitions[] = {"boot", "system", "user"};
  for (std::size_t i = 0; i < 3; ++i) {
    ImageChoice const choice = image(i);
    // An unticked row or an empty path is not checked.
    QString const problem =
        choice.ticked && !choice.path.empty() ? imageProblem(QLatin1String(partitions[i]), choice.path) : QString();
    if (!problem.isEmpty()) {
      messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                      problem + QStringLiteral("\n\nNothing was flashed."), messages::Buttons::Ok});
      return;
    }
  }
  // Paths are stored only after every check has passed.
  storeImagePaths();
  if (several) {
    startBench(ticked);
    return;
  }
  // This makes OK and Cancel send a single fastboot "reboot" rather than rebooting a bench's
  // receivers.
  benchRan_ = false;
  // A second "Download" would start a second sequence, and "OK" would reboot the device under it.
  setBusy(true);
  sequence_.start();
}

void FlashDialog::setBusy(bool busy) {
  for (QPushButton *button : {downloadButton, okButton, cancelButton})
    button->setEnabled(!busy);
  stopButton->setEnabled(busy);
  pollFastboot(!busy);
}

void FlashDialog::rebootAndMarkDisconnected() {
  // After a bench, only the receivers that were flashed are rebooted; otherwise one "reboot" goes
  // through the console's fastboot.
  if (benchRan_)
    bench_.rebootFlashed();
  else
    device_.sendFastboot("reboot");
  device_.markDisconnected();
}

void FlashDialog::onOk() {
  // Cancel does not do this, so it keeps the paths as the last Download stored them.
  storeImagePaths();
  rebootAndMarkDisconnected();
  accept();
}

void FlashDialog::onCancel() {
  rebootAndMarkDisconnected();
  // The base reject() skips the override's checks; setBusy() disables Cancel while a flash runs.
  QDialog::reject();
}

void FlashDialog::reject() {
  if (bench_.isRunning()) {
    messages::Box box{this, messages::Icon::Information, QStringLiteral("Flash Dialog"),
                      QStringLiteral("Receivers are still being flashed. Stop each one after the partition it is "
                                     "writing, and close the dialog once they have ended?"),
                      messages::Buttons::OkCancel};
    if (messages::show(box) == messages::Answer::Ok) {
      // onBenchFinished() closes the dialog once the stopped receivers have ended.
      closeWhenDone_ = true;
      bench_.stopAllAfterThisPartition();
    }
    return;
  }
  // While the console's sequence runs, closing is ignored.
  if (!isFlashing())
    QDialog::reject();
}

ImageChoice FlashDialog::image(std::size_t index) const {
  return {partitionBoxes[index]->isChecked(),
          text::toAnsiAsRead(imageEdits[index]->text(), settings_.values().images[index])};
}

void FlashDialog::setProgress(QString const &text) { progressLabel->setText(text); }

// Text builds up across calls until setProgress() replaces it or showEvent() clears it.
void FlashDialog::appendProgress(QString const &text) { setProgress(progressLabel->text() + text); }

bool FlashDialog::stopAfterTimeout(QString const &error) {
  messages::Box box{this, messages::Icon::Error, QStringLiteral("Error"), error, messages::Buttons::OkCancel};
  // True when the user chooses OK in the error box.
  return messages::show(box) == messages::Answer::Ok;
}

void FlashDialog::showProgress(int percent, QString const &words) {
  // The words first: whoever follows the bar reads what it stands for.
  activityLabel->setText(words);
  // The bar's range is 0 to 100, as set in buildForm().
  progressBar->setValue(percent);
}

void FlashDialog::reportFailure(QString const &error) {
  messages::show({this, messages::Icon::Error, QStringLiteral("Error"), error, messages::Buttons::Ok});
}
