/*
 * Builds the person grid from the kRows table and moves values between the grid and the maps
 * PeopleData uses. build must run before values or show find any rows. Both go by personColumns()
 * keys, so the LICENSES and BLTN rows never reach the person columns.
 */
#include "people/PersonGrid.h"

#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "logdb/ReferenceCountries.h"
#include "people/PeopleData.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/dao/Dao.h"
#include "platform/msgbox/MsgBox.h"

using commandbar::ItemType;
using Global_Functions::GetText;

namespace PersonGrid {

namespace {

// One grid row: its key, the text number its caption is read with, its kind, and whether the
// owner's grid alone gets it.
struct Row {
    const char* key;
    int text;
    ItemType type;
    bool ownerOnly;
};

// The grid follows this table's order; LICENSES, the CONFIG heading and BLTN are owner-only.
const Row kRows[] = {
    {"PERSONAL GROUP", 458, ItemType::Group, false},  {"NAME", 414, ItemType::TextBox, false},
    {"ADDRESS1", 109, ItemType::TextBox, false},      {"ADDRESS2", 110, ItemType::TextBox, false},
    {"CITY", 140, ItemType::TextBox, false},          {"STATE", 540, ItemType::TextBox, false},
    {"ZipCode", 618, ItemType::TextBox, false},       {"COUNTRY", 165, ItemType::DropDown, false},
    {"PHONE", 459, ItemType::TextBox, false},         {"EMAIL", 246, ItemType::TextBox, false},
    {"LICENSES", 755, ItemType::DropDown, true},      {"", 0, ItemType::Separator, false},
    {"EMERGENCY GROUP", 247, ItemType::Group, false}, {"CONTACTNAME", 414, ItemType::TextBox, false},
    {"CONTACTPHONE", 459, ItemType::TextBox, false},  {"", 0, ItemType::Separator, false},
    {"MEDICAL GROUP", 401, ItemType::Group, false},   {"PHYSICIAN", 462, ItemType::TextBox, false},
    {"MEDPHONE", 459, ItemType::TextBox, false},      {"INSURANCE", 353, ItemType::TextBox, false},
    {"POLICY", 468, ItemType::TextBox, false},        {"BLOODTYPE", 131, ItemType::TextBox, false},
    {"ALLERGIES", 115, ItemType::TextBox, false},     {"CONFIG", 145, ItemType::Group, true},
    {"BLTN", 710, ItemType::TextBox, true},
};

} // namespace

void build(commandbar::PropertyGrid& grid, bool owner)
{
    // A second call on a built grid adds nothing, so the owner flag of the first call decides the
    // rows.
    if (grid.count() > 0)
        return;
    for (const Row& r : kRows) {
        if (r.ownerOnly && !owner)
            continue;
        const QString key = QString::fromLatin1(r.key);
        QString caption;
        // Headings are upper-cased; BLTN gets ":" without a tab; other fields get ":" in the
        // owner's grid alone, then a tab; separators stay uncaptioned.
        if (r.type == ItemType::Group)
            caption = GetText(r.text).toUpper();
        else if (key == QLatin1String("BLTN"))
            caption = GetText(r.text) + QLatin1Char(':');
        else if (r.type != ItemType::Separator)
            caption = GetText(r.text) + (owner ? QStringLiteral(":") : QString()) + QLatin1Char('\t');
        grid.add(key, r.type, caption);
        if (key == QLatin1String("COUNTRY"))
            loadCountries(grid);
    }
}

void loadCountries(commandbar::PropertyGrid& grid)
{
    commandbar::Item& row = grid.item(QStringLiteral("COUNTRY"));
    // Clearing first keeps a repeated load from doubling the names.
    row.clearEntries();
    if (const std::optional<QStringList> names = ReferenceCountries::read()) {
        for (const QString& name : *names)
            row.addEntry(QString(), name);
    }
}

QMap<QString, QString> values(const commandbar::PropertyGrid& grid)
{
    QMap<QString, QString> out;
    for (const PeopleData::PersonColumn& c : PeopleData::personColumns()) {
        const QString key = QString::fromLatin1(c.key);
        // A key the grid lacks reads as empty text, so updatePerson would store that column empty.
        out.insert(key, grid.contains(key) ? grid.item(key).text() : QString());
    }
    return out;
}

void show(commandbar::PropertyGrid& grid, const QMap<QString, QString>& values)
{
    for (const PeopleData::PersonColumn& c : PeopleData::personColumns()) {
        const QString key = QString::fromLatin1(c.key);
        if (grid.contains(key))
            grid.item(key).setValue(values.value(key));
    }
}

void reportDbError(const std::exception& error)
{
    Global_Functions::ShowDbError(error);
}

} // namespace PersonGrid
