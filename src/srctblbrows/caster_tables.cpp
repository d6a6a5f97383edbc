/*
 * Fills the Qt item models of the casters-and-networks tab. Each call clears the model, sets its
 * column titles and appends one row of read-only items per record. Text and number items both
 * carry a sort key in Qt::UserRole, which reset makes the model's sort role.
 */
#include "caster_tables.h"

#include "mountpoint_model.h"

#include <QStandardItemModel>

#include <optional>

namespace srctbl {

namespace {

QStandardItem *textItem(std::string const &field, bool utf8) {
  auto *item = new QStandardItem(shownText(field, utf8));
  // The shown text doubles as the sort key, so text columns sort by what is shown.
  item->setData(item->text(), Qt::UserRole);
  item->setEditable(false);
  return item;
}

template <typename Number> QStandardItem *numberItem(std::optional<Number> value) {
  // Shows up to 10 significant digits; an empty field shows nothing and leaves Qt::UserRole unset.
  auto *item = new QStandardItem(value ? QString::number(*value, 'g', 10) : QString());
  // Storing a double makes number columns sort numerically, so port 80 comes before 2101 rather
  // than after it as text would.
  if (value)
    item->setData(static_cast<double>(*value), Qt::UserRole);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  item->setEditable(false);
  return item;
}

void reset(QStandardItemModel &model, QStringList const &titles) {
  // clear() drops the headers as well, so they are set again on every fill.
  model.clear();
  model.setHorizontalHeaderLabels(titles);
  model.setSortRole(Qt::UserRole);
}

} // namespace

void fillCasters(QStandardItemModel &model, std::vector<caster::CasterRecord> const &casters, bool utf8) {
  reset(model,
        {QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("Identifier"), QStringLiteral("Operator"),
         QStringLiteral("NMEA"), QStringLiteral("Country"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
         QStringLiteral("Fallback host"), QStringLiteral("Fallback port"), QStringLiteral("Misc")});
  // The cell order must follow the title list above, one item per title.
  for (caster::CasterRecord const &c : casters)
    model.appendRow({textItem(c.host, utf8), numberItem(c.port), textItem(c.identifier, utf8),
                     textItem(c.operatorName, utf8), numberItem(c.nmea), textItem(c.country, utf8),
                     numberItem(c.latitude), numberItem(c.longitude), textItem(c.fallbackHost, utf8),
                     numberItem(c.fallbackPort), textItem(c.misc, utf8)});
}

void fillNetworks(QStandardItemModel &model, std::vector<caster::NetworkRecord> const &networks, bool utf8) {
  reset(model, {QStringLiteral("Identifier"), QStringLiteral("Operator"), QStringLiteral("Authentication"),
                QStringLiteral("Fee"), QStringLiteral("Network web page"), QStringLiteral("Stream web page"),
                QStringLiteral("Registration web page"), QStringLiteral("Misc")});
  for (caster::NetworkRecord const &n : networks)
    model.appendRow({textItem(n.identifier, utf8), textItem(n.operatorName, utf8), textItem(n.authentication, utf8),
                     textItem(n.fee, utf8), textItem(n.webNetwork, utf8), textItem(n.webStream, utf8),
                     textItem(n.webRegistration, utf8), textItem(n.misc, utf8)});
}

} // namespace srctbl
