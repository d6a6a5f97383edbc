// The casters and networks of a source table, for the window's second tab.
#pragma once

#include "core/caster/source_table.h"

#include <vector>

class QStandardItemModel;

namespace srctbl {

// Fill `model` with one row per record and its column titles; numeric columns sort as numbers
// through Qt::UserRole, which the models are set to sort by.
void fillCasters(QStandardItemModel &model, std::vector<caster::CasterRecord> const &casters, bool utf8);
void fillNetworks(QStandardItemModel &model, std::vector<caster::NetworkRecord> const &networks, bool utf8);

} // namespace srctbl
