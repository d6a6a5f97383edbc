// The flash dialog's bench: the list of receivers and flashing several of them at once.
#include "flash_dialog.h"
#include "receiver_table.h"

#include "core/device/device_link.h"
#include "core/flash/bench_receivers.h"
#include "core/text/ansi_text.h"
#include "ui/messages.h"

#include "platform/tool_names.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

QString toolPath(std::string_view tool) {
  return QDir::current().absoluteFilePath(QString::fromLatin1(tool.data(), qsizetype(tool.size())));
}

} // namespace

void FlashDialog::buildBench() {
  receiverTable = new ReceiverTable(this);
  receiverTable->setVisible(false);
  // Room for every column of a receiver and a handful of rows; the table takes what the window grows by.
  QFontMetrics const metrics = receiverTable->fontMetrics();
  receiverTable->setMinimumSize(metrics.averageCharWidth() * 130, metrics.lineSpacing() * 10);
  form_->addWidget(receiverTable, 1);
  connect(&device_, &device::DeviceLink::receiversChanged, this, &FlashDialog::listReceivers);
  connect(&bench_, &BenchFlash::paneText, this, &FlashDialog::paneText);
  connect(&bench_, &BenchFlash::finished, this, &FlashDialog::onBenchFinished);
  // The dialog's bar: how far the bench has come, on average over its receivers.
  connect(&bench_, &BenchFlash::receiverChanged, progressBar, [this] {
    int sum = 0;
    for (auto const &receiver : bench_.receivers())
      sum += receiver->percent();
    progressBar->setValue(sum / std::max(1, int(bench_.receivers().size())));
  });
  listReceivers();
}

void FlashDialog::listReceivers() {
  receiverTable->setReceivers(benchflash::flashableReceivers(device_.receivers(), fastbootSeen_),
                              device_.chosenReceiver());
  // With one receiver or none the dialog is the one it always was.
  bool const bench = receiverTable->topLevelItemCount() > 1 || bench_.isRunning();
  // isHidden, not isVisible: the dialog itself may not be shown yet.
  if (bench == !receiverTable->isHidden())
    return;
  receiverTable->setVisible(bench);
  // The window fits what it now holds; a hidden window's layout learns of the change only when asked.
  layout()->activate();
  adjustSize();
}

void FlashDialog::startBench(std::vector<std::size_t> const &ticked) {
  std::vector<benchflash::Receiver> const &listed = receiverTable->receivers();
  benchflash::Selection selection = benchflash::chooseSelectors(listed, ticked, benchflash::kThisSystem);
  if (!selection.refusal.empty()) {
    messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                    QString::fromStdString(selection.refusal) + QStringLiteral("\n\nNothing was flashed."),
                    messages::Buttons::Ok});
    return;
  }
  std::vector<ReceiverFlashSetup> setups;
  for (std::size_t i = 0; i < ticked.size(); ++i) {
    ReceiverFlashSetup setup;
    setup.name = QString::fromStdString(benchflash::receiverName(ticked[i]));
    setup.selector = selection.selectors[i];
    setup.inFastboot = listed[ticked[i]].inFastboot;
    setup.usbPath = listed[ticked[i]].usbPath;
    for (std::size_t p = 0; p < 3; ++p)
      if (partitionBoxes[p]->isChecked())
        setup.images[p] = text::toAnsi(imageEdits[p]->text());
    setup.adb = toolPath(platform::kAdb);
    setup.fastboot = toolPath(platform::kFastboot);
    setup.workingFolder = QDir::currentPath();
    setup.roundMs = benchRoundMs;
    setup.appearMs = benchAppearMs;
    setups.push_back(std::move(setup));
  }
  benchRan_ = true;
  closeWhenDone_ = false;
  setBusy(true);
  progressLabel->clear();
  progressBar->setValue(0);
  activityLabel->setText(QStringLiteral("Flashing %1 receivers at once").arg(setups.size()));
  bench_.start(std::move(setups));
  receiverTable->follow(bench_, ticked);
}

void FlashDialog::onBenchFinished(QString const &summary) {
  setBusy(false);
  activityLabel->setText(summary);
  if (closeWhenDone_)
    QDialog::reject();
}
