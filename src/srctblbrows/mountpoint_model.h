// The mountpoints of a source table as a table model, with the distance from the user's position
// when it is known.
#pragma once

#include "core/caster/great_circle.h"
#include "core/caster/source_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

namespace srctbl {

// Table text as shown: UTF-8 when all of `table` is valid UTF-8, otherwise Latin-1 (which every
// byte is), so that no table shows replacement characters.
bool isUtf8(std::string_view table);
QString shownText(std::string const &field, bool utf8);

class MountpointModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column {
    Mountpoint,
    Identifier,
    Format,
    FormatDetails,
    Carrier,
    NavSystem,
    Network,
    Country,
    Latitude,
    Longitude,
    Nmea,
    Solution,
    Generator,
    Authentication,
    Fee,
    Bitrate,
    Distance, // only while a position is known
  };
  // Numbers for numeric columns (nothing for an empty field), the shown text for the others.
  static constexpr int SortRole = Qt::UserRole;

  static bool isNumeric(int column);

  explicit MountpointModel(std::optional<caster::GeoPosition> position, QObject *parent = nullptr);

  void setStreams(std::vector<caster::StreamRecord> streams, bool utf8);
  caster::StreamRecord const &stream(int row) const { return streams_[static_cast<std::size_t>(row)]; }
  bool hasDistance() const { return position_.has_value(); }
  // The row whose mountpoint is `mountpoint` byte for byte; -1 when there is none.
  int rowOf(std::string const &mountpoint) const;

  int rowCount(QModelIndex const &parent = {}) const override;
  int columnCount(QModelIndex const &parent = {}) const override;
  QVariant data(QModelIndex const &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QVariant sortValue(int row, int column) const;

  std::optional<caster::GeoPosition> position_;
  std::vector<caster::StreamRecord> streams_;
  std::vector<QStringList> shown_;
  std::vector<std::optional<double>> distances_;
};

} // namespace srctbl
