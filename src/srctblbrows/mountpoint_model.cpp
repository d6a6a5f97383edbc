/*
 * Turns stream records into a read-only table model. setStreams converts every field to its shown
 * text once and, when a position was given at construction, works out each stream's great-circle
 * distance. shown_ and distances_ stay parallel to streams_, one entry per row. data serves that
 * text for display and tool tips, and a separate value under SortRole, which MountpointFilter
 * sorts by.
 */
#include "mountpoint_model.h"

#include <QStringDecoder>

namespace srctbl {

namespace {

QString number(std::optional<int> value) { return value ? QString::number(*value) : QString(); }
QString number(std::optional<double> value) { return value ? QString::number(*value, 'g', 10) : QString(); }

// Maps a code to its name by index: carrier 2 shows "L1+L2". A negative or out-of-range code shows
// as the number itself, and an empty field as nothing.
QString named(std::optional<int> value, std::initializer_list<char const *> names) {
  if (value && *value >= 0 && static_cast<std::size_t>(*value) < names.size())
    return QString::fromLatin1(names.begin()[*value]);
  return number(value);
}

QString letter(std::string const &field, QString const &text,
               std::initializer_list<std::pair<char, char const *>> names) {
  if (field.size() == 1)
    for (auto const &[code, name] : names)
      if (field.front() == code || field.front() == code - 'A' + 'a')
        return QString::fromLatin1(name);
  return text;
}

QString distanceText(std::optional<double> km) {
  if (!km)
    return {};
  // One decimal place below 100 km and none from there up: 42.37 shows "42.4" and 250.6 shows
  // "251".
  return QString::number(*km, 'f', *km < 100 ? 1 : 0);
}

} // namespace

bool isUtf8(std::string_view table) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoded text is discarded; only the decoder's error flag is used, and it covers the whole
  // table at once.
  QString ignored = decoder.decode(QByteArrayView(table.data(), static_cast<qsizetype>(table.size())));
  return !decoder.hasError();
}

QString shownText(std::string const &field, bool utf8) {
  return utf8 ? QString::fromUtf8(field) : QString::fromLatin1(field);
}

MountpointModel::MountpointModel(std::optional<caster::GeoPosition> position, QObject *parent)
    : QAbstractTableModel(parent), position_(position) {}

void MountpointModel::setStreams(std::vector<caster::StreamRecord> streams, bool utf8) {
  // The reset brackets replace all rows at once, so views and proxies drop their old indexes.
  beginResetModel();
  streams_ = std::move(streams);
  shown_.clear();
  distances_.clear();
  for (caster::StreamRecord const &s : streams_) {
    auto text = [utf8](std::string const &field) { return shownText(field, utf8); };
    std::optional<double> km;
    // A distance needs both the position and both of the stream's coordinates; otherwise the row
    // has none.
    if (position_ && s.latitude && s.longitude)
      km = caster::greatCircleKm(*position_, {*s.latitude, *s.longitude});
    distances_.push_back(km);
    // One text per Column in enum order, with the distance text last even while that column is
    // hidden.
    shown_.push_back(
        {text(s.mountpoint), text(s.identifier), text(s.format), text(s.formatDetails),
         named(s.carrier, {"none", "L1", "L1+L2"}), text(s.navSystem), text(s.network), text(s.country),
         number(s.latitude), number(s.longitude), named(s.nmea, {"no", "yes"}),
         named(s.solution, {"single base", "network"}), text(s.generator),
         letter(s.authentication, text(s.authentication), {{'N', "none"}, {'B', "Basic"}, {'D', "Digest"}}),
         letter(s.fee, text(s.fee), {{'N', "no"}, {'Y', "yes"}}), number(s.bitrate), distanceText(km)});
  }
  endResetModel();
}

bool MountpointModel::isNumeric(int column) {
  return column == Carrier || column == Latitude || column == Longitude || column == Nmea || column == Solution ||
         column == Bitrate || column == Distance;
}

int MountpointModel::rowOf(std::string const &mountpoint) const {
  // A linear search that returns the first exact match.
  for (std::size_t row = 0; row < streams_.size(); ++row)
    if (streams_[row].mountpoint == mountpoint)
      return static_cast<int>(row);
  return -1;
}

int MountpointModel::rowCount(QModelIndex const &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(streams_.size());
}

int MountpointModel::columnCount(QModelIndex const &parent) const {
  // With no position, the column count stops before Distance.
  return parent.isValid() ? 0 : (position_ ? Distance + 1 : Distance);
}

QVariant MountpointModel::sortValue(int row, int column) const {
  caster::StreamRecord const &s = stream(row);
  // Numeric fields become doubles, and an empty field becomes an invalid QVariant, which
  // MountpointFilter sorts last.
  auto value = [](auto const &field) { return field ? QVariant(static_cast<double>(*field)) : QVariant(); };
  switch (column) {
  case Carrier:
    return value(s.carrier);
  case Latitude:
    return value(s.latitude);
  case Longitude:
    return value(s.longitude);
  case Nmea:
    return value(s.nmea);
  case Solution:
    return value(s.solution);
  case Bitrate:
    return value(s.bitrate);
  case Distance:
    return value(distances_[static_cast<std::size_t>(row)]);
  default:
    // Text columns sort by their shown text.
    return shown_[static_cast<std::size_t>(row)][column];
  }
}

QVariant MountpointModel::data(QModelIndex const &index, int role) const {
  // Guards against indexes outside the current rows or beyond a hidden Distance column.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  QString const &text = shown_[static_cast<std::size_t>(index.row())][index.column()];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return text;
  case Qt::TextAlignmentRole:
    return isNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  case SortRole:
    return sortValue(index.row(), index.column());
  default:
    return {};
  }
}

QVariant MountpointModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The names follow the Column enum order.
  static char const *const names[] = {"Mountpoint", "Identifier",   "Format",    "Format details", "Carrier",
                                      "Nav system", "Network",      "Country",   "Latitude",       "Longitude",
                                      "NMEA",       "Solution",     "Generator", "Authentication", "Fee",
                                      "Bitrate",    "Distance (km)"};
  // Other orientations and roles, and sections past the shown columns, go to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromLatin1(names[section]);
}

} // namespace srctbl
