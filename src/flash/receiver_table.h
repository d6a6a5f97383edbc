// The flash dialog's list of receivers: one row per receiver it can flash, with its serial, model,
// USB path and state and a tick; while a bench runs, each row's progress bar, step, verdict and
// time, and its own "Stop after this partition". Rows and cells carry their texts for screen
// readers; Space ticks the current row.
#pragma once

#include "core/flash/bench_receivers.h"

#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

class BenchFlash;
class QProgressBar;
class QPushButton;

class ReceiverTable : public QTreeWidget {
  Q_OBJECT

public:
  enum Column { Name, Serial, Model, UsbPath, State, Progress, Step, Verdict, Time, Stop, Columns };

  explicit ReceiverTable(QWidget *parent = nullptr);

  // The receivers listed now. A receiver listed before keeps its tick; of the new ones, the one
  // with `chosenSerial` is ticked. Ignored while the rows follow a bench.
  void setReceivers(std::vector<benchflash::Receiver> const &receivers, std::string const &chosenSerial);
  std::vector<benchflash::Receiver> const &receivers() const { return receivers_; }
  // Indices of the ticked rows, in order.
  std::vector<std::size_t> ticked() const;

  // Follows `bench`, whose receivers are the rows `rows` in order: the rows keep its verdicts, and
  // the list stands still, until release().
  void follow(BenchFlash &bench, std::vector<std::size_t> const &rows);
  void release();

protected:
  // Space ticks the current row, whichever of its cells has the focus.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void showReceiver(std::size_t index);
  void setCell(QTreeWidgetItem *item, int column, QString const &text);

  std::vector<benchflash::Receiver> receivers_;
  BenchFlash *bench_ = nullptr;
  std::vector<std::size_t> rows_;
  bool following_ = false;
  QTimer clock_;
};
