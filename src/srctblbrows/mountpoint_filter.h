// What the mountpoint table shows and in which order: the filter text (any column), the quick
// toggles, and sorting numbers as numbers with empty fields last.
#pragma once

#include <QSortFilterProxyModel>

namespace srctbl {

class MountpointFilter : public QSortFilterProxyModel {
  Q_OBJECT

public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // Rows holding `text` in any column, letter case ignored.
  void setText(QString const &text);
  // Formats "RTCM 3", "RTCM 3.2", "RTCM3" and so on.
  void setRtcm3Only(bool on);
  // Streams whose NMEA field says the caster does not want the rover's position.
  void setNoNmeaOnly(bool on);
  // Streams whose fee field says "N".
  void setFreeOnly(bool on);

protected:
  bool filterAcceptsRow(int sourceRow, QModelIndex const &sourceParent) const override;
  bool lessThan(QModelIndex const &left, QModelIndex const &right) const override;

private:
  QString text_;
  bool rtcm3Only_ = false;
  bool noNmeaOnly_ = false;
  bool freeOnly_ = false;
};

} // namespace srctbl
