#pragma once
// The person grid the Personal and the Buddies views share: its rows, the
// country list, moving a person's values in and out, and the report of a
// failed write.
#include <QMap>
#include <QString>

#include <exception>

namespace commandbar {
class PropertyGrid;
}

namespace PersonGrid {

// Adds the rows once (nothing when the grid has rows). The owner's grid
// also has the certification row, the setup heading and the base number,
// and its field captions end in ":" before the tab.
void build(commandbar::PropertyGrid& grid, bool owner);
// The country row's entries: the reference template's country names; left
// empty, without a message, when the template can't be read.
void loadCountries(commandbar::PropertyGrid& grid);
// The field rows' values by upper-case key.
QMap<QString, QString> values(const commandbar::PropertyGrid& grid);
// Sets every field row from the values (a missing key empties its row).
void show(commandbar::PropertyGrid& grid, const QMap<QString, QString>& values);

// Text 280 with the error's number, under title 280.
void reportDbError(const std::exception& error);

} // namespace PersonGrid
