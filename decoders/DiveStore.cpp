/*
 * Checks a decoded dive against the log's table definitions, then writes it. fitsLog opens the log
 * and passes each DIVEDATA, DIVE_DC_SETTINGS and DIVEDETAILS value to dao::storedValue through
 * TableFit, and returns false at the first value that throws. storeDive inserts the dive row and
 * uses the key that insert returned as DIVEID for the settings row and every sample row. Both
 * functions reach the sample columns through kDetailNames.
 */
#include "decoders/DiveStore.h"

#include "common/Global_Functions_Cylinders.h"
#include "common/logstate/LogState.h"
#include "platform/dao/FileFaults.h"

namespace decoders {

namespace {

// A Detail's integer value indexes this array in detailName and in both sample loops, so its order
// and count must match the Detail enum; for example, Detail::TEMP is 8 and kDetailNames[8] is
// TEMP.
const std::array<QString, DetailCount> kDetailNames = {
    QStringLiteral("ORDNO"),   QStringLiteral("BTIME"),   QStringLiteral("DEPTH"),    QStringLiteral("FO2"),
    QStringLiteral("SWITCHED"), QStringLiteral("TANKNO"), QStringLiteral("NEWSPSI"),  QStringLiteral("OLDEPSI"),
    QStringLiteral("TEMP"),    QStringLiteral("ATRM"),    QStringLiteral("TLBG"),     QStringLiteral("O2BG"),
    QStringLiteral("VARI"),    QStringLiteral("VSTATUS"), QStringLiteral("NTIME"),    QStringLiteral("SDEPTH"),
    QStringLiteral("LOSTLINK"),
};

// Sets the columns in list order on the row that rs is adding or editing, so a name given twice is
// set twice.
void putColumns(dao::Recordset& rs, const Columns& columns)
{
    for (const auto& [name, value] : columns)
        rs.setValue(name, value);
}

// Whether each value fits the column of its name in the table; a column the
// table lacks is left to the write, which names it.
class TableFit {
public:
    // Reads the table definition once, at construction; field() then searches the held definition,
    // not the database.
    TableFit(dao::Database& db, const QString& table) : def_(db.tableDef(table)) {}
    // Matches names without regard to case and returns the first match, or nullptr when the table
    // has no such column.
    const dao::FieldDef* field(const QString& name) const
    {
        for (const dao::FieldDef& f : def_.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
    // A missing field or a Null value counts as fitting. Otherwise the value fits only when
    // dao::storedValue converts it without throwing dao::DaoError; other exceptions pass to the
    // caller.
    static bool holds(const dao::FieldDef* f, const dao::Variant& value)
    {
        if (!f || value.isNull())
            return true;
        try {
            dao::storedValue(*f, value);
            return true;
        } catch (const dao::DaoError&) {
            return false;
        }
    }
    // Stops at the first column whose value does not fit.
    bool holds(const Columns& columns) const
    {
        for (const auto& [name, value] : columns)
            if (!holds(field(name), value))
                return false;
        return true;
    }

private:
    dao::TableDef def_;
};

} // namespace

// Checks the tables in the order storeDive writes them. The DIVEDETAILS definition is read only
// when there are samples, and its fields are looked up once for all sample rows.
bool fitsLog(const DiveRows& rows)
{
    dao::Database& db = openLog();
    if (!TableFit(db, QStringLiteral("DIVEDATA")).holds(rows.dive))
        return false;
    // Settings are checked only when they will be written, under the same withSettings test that
    // storeDive uses.
    if (rows.withSettings && !TableFit(db, QStringLiteral("DIVE_DC_SETTINGS")).holds(rows.settings))
        return false;
    if (rows.samples.empty())
        return true;
    const TableFit details(db, QStringLiteral("DIVEDETAILS"));
    std::array<const dao::FieldDef*, DetailCount> fields {};
    for (int c = 0; c < DetailCount; ++c)
        fields[size_t(c)] = details.field(kDetailNames[size_t(c)]);
    for (const SampleRow& sample : rows.samples)
        for (int c = 0; c < DetailCount; ++c)
            if (!TableFit::holds(fields[size_t(c)], sample.values[size_t(c)]))
                return false;
    return true;
}

QString detailName(Detail column) { return kDetailNames[size_t(column)]; }

// Matches names without regard to case; the first match wins, and a default Variant is returned
// when no name matches.
dao::Variant DiveRows::diveValue(const QString& column) const
{
    for (const auto& [name, value] : dive)
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Overwrites the first value whose name matches without regard to case, keeping its place and
// spelling; only an unseen name is appended.
void DiveRows::setDive(const QString& column, const dao::Variant& value)
{
    for (auto& [name, held] : dive) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            held = value;
            return;
        }
    }
    dive.emplace_back(column, value);
}

// Commit is the last step, so an exception from any earlier step leaves commit() unreached.
int32_t storeDive(const DiveRows& rows, const Placement& placement)
{
    dao::Database& db = openLog();
    dao::Transaction transaction(db);
    // The shift runs before the insert so the new row is alone at its number; for example, with
    // lifetimeNo 5, dives 5, 6 and 7 become 6, 7 and 8, and the new dive takes 5.
    if (placement.shift) {
        SqlText = QStringLiteral("Update DIVEDATA Set LIFETIMEDIVENO = LIFETIMEDIVENO + 1 Where LIFETIMEDIVENO >= ?");
        db.execute(SqlText, {dao::Variant(placement.lifetimeNo)});
    }

    int32_t diveId = 0;
    {
        const dao::RecordsetPtr dive = db.openTable(QStringLiteral("DIVEDATA"));
        dive->addNew();
        dive->setValue(QStringLiteral("LIFETIMEDIVENO"), placement.lifetimeNo);
        // This comes after LIFETIMEDIVENO is set, so a LIFETIMEDIVENO entry in rows.dive would
        // overwrite placement.lifetimeNo.
        putColumns(*dive, rows.dive);
        // The key the insert returned: the lifetime number may repeat.
        diveId = int32_t(dive->update());
    }

    if (rows.withSettings) {
        // An existing settings row for this DIVEID is edited, not duplicated.
        SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS Where DIVEID = ?");
        const dao::RecordsetPtr settings = db.openRecordset(SqlText, {dao::Variant(diveId)});
        if (settings->eof()) {
            settings->addNew();
            settings->setValue(QStringLiteral("DIVEID"), diveId);
        } else {
            settings->edit();
        }
        putColumns(*settings, rows.settings);
        settings->update();
    }

    if (!rows.samples.empty()) {
        const dao::RecordsetPtr details = db.openTable(QStringLiteral("DIVEDETAILS"));
        // Columns by position, looked up once for the thousands of rows.
        const int diveIdColumn = details->fieldIndex(QStringLiteral("DIVEID"));
        std::array<int, DetailCount> at {};
        for (int c = 0; c < DetailCount; ++c)
            at[size_t(c)] = details->fieldIndex(kDetailNames[size_t(c)]);
        const dao::Variant id(diveId);
        for (const SampleRow& sample : rows.samples) {
            details->addNew();
            details->setValue(diveIdColumn, id);
            for (int c = 0; c < DetailCount; ++c) {
                const dao::Variant& value = sample.values[size_t(c)];
                // Null values are skipped so that those columns keep the value a new row gets from
                // the table.
                if (!value.isNull())
                    details->setValue(at[size_t(c)], value);
            }
            details->update();
        }
    }

    // Cylinders are copied only for a positive id, while default gear is applied whenever
    // ownerDefaults is set. Both run before commit, so a failure in either rolls back the dive
    // with them.
    if (placement.ownerDefaults) {
        if (placement.defaultCylinderId > 0)
            Global_Functions::copyDiveCylindersById(diveId, placement.defaultCylinderId);
        Global_Functions::applyDefaultGearById(diveId);
    }
    transaction.commit();
    return diveId;
}

} // namespace decoders
