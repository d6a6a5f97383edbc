/*
 * Lists the receivers found and, while a bench runs, mirrors each ReceiverFlash in its row.
 * setReceivers rebuilds the rows unless follow() has frozen them, carrying ticks across by serial
 * and USB path. follow() puts a progress bar and a Stop button in each followed row and maps each
 * bench index to its row through rows_. release() takes the widgets off and clears the run's
 * cells. showReceiver is the only place a followed row's bar, button and run cells are filled; it
 * runs on the bench's receiverChanged and each second on clock_.
 */
#include "receiver_table.h"

#include "bench_flash.h"

#include "core/flash/bench_receivers.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Two entries are the same receiver only when serial and USB path both match; a receiver whose
// path changed counts as new.
bool sameReceiver(benchflash::Receiver const &a, benchflash::Receiver const &b) {
  return a.serial == b.serial && a.usbPath == b.usbPath;
}

} // namespace

ReceiverTable::ReceiverTable(QWidget *parent) : QTreeWidget(parent) {
  setColumnCount(Columns);
  setHeaderLabels({QStringLiteral("Receiver"), QStringLiteral("Serial"), QStringLiteral("Model"),
                   QStringLiteral("USB path"), QStringLiteral("State"), QStringLiteral("Progress"),
                   QStringLiteral("Step"), QStringLiteral("Verdict"), QStringLiteral("Time"), QString()});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A long verdict is cut at the row's end; the whole of it is in its tooltip and accessible text.
  header()->setSectionResizeMode(Verdict, QHeaderView::Stretch);
  header()->setMinimumSectionSize(40);
  setAccessibleName(QStringLiteral("Receivers to flash"));
  // The rows' times go on between fastboot's reports.
  clock_.setInterval(1000);
  // Each followed row is redrawn every second so its time moves on; the timer stops itself once no
  // bench is running.
  connect(&clock_, &QTimer::timeout, this, [this] {
    for (std::size_t index = 0; index < rows_.size(); ++index)
      showReceiver(index);
    if (!bench_ || !bench_->isRunning())
      clock_.stop();
  });
}

void ReceiverTable::setReceivers(std::vector<benchflash::Receiver> const &receivers, std::string const &chosenSerial) {
  if (following_)
    return;
  // An unchanged list leaves the rows, their ticks and the current row alone.
  if (receivers == receivers_)
    return;
  std::vector<bool> ticks;
  for (benchflash::Receiver const &receiver : receivers) {
    // receivers_ and the rows are in the same order, so the position found in receivers_ is the
    // old row's index.
    auto before = std::find_if(receivers_.begin(), receivers_.end(),
                               [&](benchflash::Receiver const &known) { return sameReceiver(known, receiver); });
    ticks.push_back(before != receivers_.end()
                        ? topLevelItem(int(before - receivers_.begin()))->checkState(Name) == Qt::Checked
                        : receiver.serial == chosenSerial);
  }
  receivers_ = receivers;
  // clear() deletes the old items, which is why the ticks are read beforehand.
  clear();
  for (std::size_t i = 0; i < receivers_.size(); ++i) {
    benchflash::Receiver const &receiver = receivers_[i];
    auto *item = new QTreeWidgetItem(this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Name, ticks[i] ? Qt::Checked : Qt::Unchecked);
    // The name comes from the position, so a receiver can get another name when the list around it
    // changes.
    setCell(item, Name, QString::fromStdString(benchflash::receiverName(i)));
    setCell(item, Serial, QString::fromStdString(receiver.serial));
    setCell(item, Model, QString::fromStdString(receiver.model));
    setCell(item, UsbPath, QString::fromStdString(receiver.usbPath));
    setCell(item, State, receiver.inFastboot ? QStringLiteral("fastboot") : QStringLiteral("device"));
  }
  // clear() took away the current row, so the first row becomes current and Space has a row to
  // tick.
  if (!currentItem() && topLevelItemCount() > 0)
    setCurrentItem(topLevelItem(0));
}

void ReceiverTable::setCell(QTreeWidgetItem *item, int column, QString const &text) {
  item->setText(column, text);
  item->setToolTip(column, text);
  // An empty cell is read as its column's name and "none", not skipped in silence.
  item->setData(column, Qt::AccessibleTextRole,
                text.isEmpty() ? headerItem()->text(column) + QStringLiteral(": none")
                               : headerItem()->text(column) + QStringLiteral(": ") + text);
}

void ReceiverTable::keyPressEvent(QKeyEvent *event) {
  QTreeWidgetItem *item = currentItem();
  // Only Space or Select with no modifier toggles the tick; anything else goes to the tree as
  // usual.
  if (item && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) &&
      event->modifiers() == Qt::NoModifier) {
    item->setCheckState(Name, item->checkState(Name) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

std::vector<std::size_t> ReceiverTable::ticked() const {
  std::vector<std::size_t> made;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->checkState(Name) == Qt::Checked)
      made.push_back(std::size_t(i));
  return made;
}

void ReceiverTable::follow(BenchFlash &bench, std::vector<std::size_t> const &rows) {
  // The receiverChanged connection is made once for each new bench object; its updates are dropped
  // while not following.
  if (bench_ != &bench) {
    bench_ = &bench;
    connect(&bench, &BenchFlash::receiverChanged, this, [this](int index) {
      if (following_)
        showReceiver(std::size_t(index));
    });
  }
  // The widgets of an earlier follow are taken off first.
  release();
  rows_ = rows;
  following_ = true;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    // rows_[index] is the table row of the bench's receiver at that index.
    QTreeWidgetItem *item = topLevelItem(int(rows_[index]));
    QString const name = item->text(Name);
    auto *bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setAccessibleName(name + QStringLiteral(" progress"));
    setItemWidget(item, Progress, bar);
    auto *stop = new QPushButton(QStringLiteral("Stop after this partition"));
    stop->setAccessibleName(QStringLiteral("Stop ") + name + QStringLiteral(" after this partition"));
    // The click disables the button at once; showReceiver keeps it disabled, since the receiver
    // then reports that a stop was asked.
    connect(stop, &QPushButton::clicked, this, [this, index, stop] {
      bench_->receivers()[index]->stopAfterThisPartition();
      stop->setEnabled(false);
    });
    setItemWidget(item, Stop, stop);
    showReceiver(index);
  }
  clock_.start();
}

// Clears only the Step, Verdict and Time cells and the two widgets; ticks and the receivers' own
// cells stay, and setReceivers works again.
void ReceiverTable::release() {
  following_ = false;
  rows_.clear();
  clock_.stop();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = topLevelItem(i);
    for (int column : {int(Step), int(Verdict), int(Time)})
      setCell(item, column, QString());
    removeItemWidget(item, Progress);
    removeItemWidget(item, Stop);
  }
}

void ReceiverTable::showReceiver(std::size_t index) {
  // An index with no followed row or no receiver is ignored, e.g. a receiverChanged that arrives
  // after release().
  if (!bench_ || index >= rows_.size() || index >= bench_->receivers().size())
    return;
  ReceiverFlash const &flash = *bench_->receivers()[index];
  QTreeWidgetItem *item = topLevelItem(int(rows_[index]));
  if (auto *bar = qobject_cast<QProgressBar *>(itemWidget(item, Progress)))
    bar->setValue(flash.percent());
  if (auto *stop = qobject_cast<QPushButton *>(itemWidget(item, Stop)))
    stop->setEnabled(flash.isRunning() && !flash.isStopAsked());
  // The step empties once there is a verdict, which then stands alone in the Verdict column.
  setCell(item, Step, flash.verdict().isEmpty() ? flash.activity() : QString());
  setCell(item, Verdict, flash.verdict());
  setCell(item, Time, QString::fromStdString(benchflash::clockText(flash.elapsedMs())));
}
