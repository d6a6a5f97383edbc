/*
 * A proxy over MountpointModel. Each setter stores its criterion and invalidates the row filter,
 * so filterAcceptsRow runs again over every row. lessThan orders rows by
 * MountpointModel::SortRole.
 */
#include "mountpoint_filter.h"

#include "mountpoint_model.h"

#include <QRegularExpression>

namespace srctbl {

void MountpointFilter::setText(QString const &text) {
  text_ = text;
  invalidateRowsFilter();
}

void MountpointFilter::setRtcm3Only(bool on) {
  rtcm3Only_ = on;
  invalidateRowsFilter();
}

void MountpointFilter::setNoNmeaOnly(bool on) {
  noNmeaOnly_ = on;
  invalidateRowsFilter();
}

void MountpointFilter::setFreeOnly(bool on) {
  freeOnly_ = on;
  invalidateRowsFilter();
}

bool MountpointFilter::filterAcceptsRow(int sourceRow, QModelIndex const &) const {
  // The source model must be a MountpointModel; the toggles read the raw stream record, not the
  // shown text.
  auto const *model = static_cast<MountpointModel const *>(sourceModel());
  caster::StreamRecord const &stream = model->stream(sourceRow);
  // Compiled once; it matches "RTCM 3.2" and " rtcm3" but not "RTCM 2.3".
  static QRegularExpression const rtcm3(QStringLiteral("^\\s*RTCM\\s*3"), QRegularExpression::CaseInsensitiveOption);
  if (rtcm3Only_ && !rtcm3.match(QString::fromLatin1(stream.format)).hasMatch())
    return false;
  // An empty NMEA field also compares unequal to 0, so such streams are hidden as well.
  if (noNmeaOnly_ && stream.nmea != 0)
    return false;
  if (freeOnly_ && stream.fee != "N" && stream.fee != "n")
    return false;
  if (text_.isEmpty())
    return true;
  // The text is looked for in each column's display text, including the distance column when it is
  // shown.
  for (int column = 0; column < model->columnCount(); ++column)
    if (model->index(sourceRow, column).data().toString().contains(text_, Qt::CaseInsensitive))
      return true;
  return false;
}

bool MountpointFilter::lessThan(QModelIndex const &left, QModelIndex const &right) const {
  QVariant a = left.data(MountpointModel::SortRole);
  QVariant b = right.data(MountpointModel::SortRole);
  if (!MountpointModel::isNumeric(left.column()))
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
  // Empty fields go last whichever way the column is sorted: the view turns the order round by
  // asking the other way, so an empty field must then count as the smaller.
  bool descending = sortOrder() == Qt::DescendingOrder;
  // Ascending, an empty a with a filled b gives false, and a filled a with an empty b gives true,
  // so empties come last. Descending, the empty a gives true and counts as the smaller, so the
  // reversed order again puts it last. Two empties are never less than each other.
  if (!a.isValid() || !b.isValid())
    return a.isValid() != descending && b.isValid() != a.isValid();
  return a.toDouble() < b.toDouble();
}

} // namespace srctbl
