/*
 * Replays the data work the benchmarks time, straight on SQLite through raw::Db and raw::Stmt.
 * start opens a log and checks it, then adds missing columns and tables in one transaction and
 * touches the template's reference rows. It then renumbers the lifetime dive numbers, upgrades
 * marked stored dives, lists the dives and reads the current one. renumber, nextDives, lastDive
 * and insertSamples each open their own connection to the named log and repeat one piece of that
 * work alone. Of the helpers, number, upgradeStoredDives and readDives begin and commit their own
 * transactions; the others run inside the caller's.
 */
#include "bench/Floors.h"

#include "bench/RawSql.h"

#include <cmath>
#include <map>
#include <set>

namespace floors {

namespace {

// Finds the table by name in sqlite_master, case-insensitively; true when at least one row comes
// back.
bool hasTable(raw::Db& db, const std::string& table)
{
    raw::Stmt st(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.bind(table);
    return st.step();
}

std::set<std::string> columnsOf(raw::Db& db, const std::string& table)
{
    std::set<std::string> out;
    raw::Stmt st(db, "PRAGMA table_info(" + table + ")");
    while (st.step())
        out.insert(st.t(1));
    return out;
}

// The columns the open adds where a log lacks them.
void addMissingColumns(raw::Db& db)
{
    struct Add { const char* table; const char* column; const char* type; };
    static const Add adds[] = {
        {"DC_SETTINGS", "DEEPSTOP", "INTEGER DEFAULT 0"}, {"DIVE_DC_SETTINGS", "DEEPSTOP", "INTEGER DEFAULT 0"},
        {"DC_SETTINGS", "PO21", "INTEGER DEFAULT 0"}, {"DC_SETTINGS", "PO22", "INTEGER DEFAULT 0"},
        {"DC_SETTINGS", "PO23", "INTEGER DEFAULT 0"}, {"DIVE_DC_SETTINGS", "PO21", "INTEGER DEFAULT 0"},
        {"DIVE_DC_SETTINGS", "PO22", "INTEGER DEFAULT 0"}, {"DIVE_DC_SETTINGS", "PO23", "INTEGER DEFAULT 0"},
        {"DC_SETTINGS", "NDL", "INTEGER DEFAULT 0"}, {"DIVE_DC_SETTINGS", "NDL", "INTEGER DEFAULT 0"},
        {"DC_SETTINGS", "DATES", "INTEGER DEFAULT 0"}, {"DIVE_DC_SETTINGS", "DATES", "INTEGER DEFAULT 0"},
        {"USERINFO", "DEFAULTCYLID", "INTEGER"}, {"USERINFO", "DEFAULTGEAR", "TEXT COLLATE NOCASE"},
        {"LOCATIONS", "CITY", "TEXT COLLATE NOCASE"}, {"LOCATIONS", "PROVINCE", "TEXT COLLATE NOCASE"},
        {"LOCATIONS", "COUNTRY", "TEXT COLLATE NOCASE"},
    };
    // Each table's columns are read once before any ALTER, and a column is added only when its
    // table lacks it, so a current log gets no ALTER and a second run adds nothing; this runs
    // inside the transaction start opens.
    std::map<std::string, std::set<std::string>> known;
    for (const char* t : {"DC_SETTINGS", "DIVE_DC_SETTINGS", "USERINFO", "LOCATIONS", "DIVEDATA", "ACCESSORY"})
        known[t] = columnsOf(db, t);
    for (const Add& a : adds) {
        if (!known[a.table].count(a.column))
            db.exec(std::string("ALTER TABLE ") + a.table + " ADD COLUMN " + a.column + " " + a.type);
    }
}

// The reference rows the log lacks are copied from the template.
void syncFromTemplate(raw::Db& log, const std::string& dcTemplate, bool fillDl7)
{
    // The template is a second connection; the file must exist, since raw::Db opens without
    // creating.
    raw::Db ref(dcTemplate);
    struct Pass { const char* source; const char* probe; const char* insert; };
    // Probe passes read each key from the template and look it up in the log, stepping the probe
    // once and keeping no result; an insert pass copies the rows instead.
    std::vector<Pass> passes = {
        {"SELECT DCID FROM DC_SETTINGS WHERE DCSERIALNO = 0", "SELECT 1 FROM DC_SETTINGS WHERE DCSERIALNO = 0 AND DCID = ?",
         nullptr},
        {"SELECT MODELID FROM DC_PROPERTIES", "SELECT 1 FROM DC_PROPERTIES WHERE MODELID = ?", nullptr},
    };
    // Only a DL7_TABLE8 that start has just created is filled, so copied rows never meet rows
    // already there; an existing table is only probed.
    if (fillDl7)
        passes.push_back({"SELECT MODELID, MODELNAME, MANUFACTURING, DCRID FROM IMPORTED_DC ORDER BY MODELID", nullptr,
                          "INSERT INTO DL7_TABLE8 VALUES (?, ?, ?, ?)"});
    else
        passes.push_back({"SELECT MODELID FROM IMPORTED_DC ORDER BY MODELID", "SELECT 1 FROM DL7_TABLE8 WHERE MODELID = ?",
                          nullptr});
    for (const Pass& p : passes) {
        raw::Stmt source(ref, p.source);
        if (p.insert) {
            raw::Stmt insert(log, p.insert);
            while (source.step()) {
                // reset restarts the bind counter, so the four binds land on parameters 1 to 4:
                // the model id as an integer, the other three as text.
                insert.reset().bind(source.i(0)).bind(source.t(1)).bind(source.t(2)).bind(source.t(3));
                insert.run();
            }
            continue;
        }
        raw::Stmt probe(log, p.probe);
        while (source.step()) {
            probe.reset().bind(source.i(0));
            probe.step();
        }
    }
}

// The numbering: group test over the ordered rows, numbers compared with
// the stored ones, changed rows written.
long long number(raw::Db& db, long long base)
{
    // Rows come in date, time and DIVENO order with the model columns breaking ties, so rows with
    // equal date, time and DIVENO sit together.
    raw::Stmt rows(db, "SELECT DIVEID, DIVEDATE, DIVETIME, DIVENO, LIFETIMEDIVENO FROM DIVEDATA "
                       "ORDER BY DIVEDATE, DIVETIME, DIVENO, MODELID, MODELSERNO");
    // Pairs of DIVEID and new lifetime number, gathered while reading and written only after the
    // read ends.
    std::vector<std::pair<long long, long long>> changes;
    long long n = base;
    std::string heldDate, heldTime;
    bool heldNoNull = false;
    double heldNo = 0;
    while (rows.step()) {
        const bool dateNull = rows.isNull(1), timeNull = rows.isNull(2), noNull = rows.isNull(3);
        const std::string date = rows.t(1), time = rows.t(2);
        const double no = rows.d(3);
        // A row starts a group when its non-null date or time differs from the held one, or when
        // it and the row before both have a DIVENO and the two differ; a NULL value never starts
        // one. With base 1, rows (D1,T1,1), (D1,T1,1), (D1,T2,2) get 1, 1, 2.
        const bool starts = (!dateNull && date != heldDate) || (!timeNull && time != heldTime)
            || (!noNull && !heldNoNull && no != heldNo);
        if (starts) {
            // The first group keeps base, since n advances only once a date and a time are held; a
            // NULL date or time reads as empty, so the group after such a row keeps the same
            // number.
            if (!heldDate.empty() && !heldTime.empty())
                ++n;
            heldDate = date;
            heldTime = time;
        }
        // DIVENO is held per row, not per group, so the DIVENO test compares neighbouring rows.
        heldNo = no;
        heldNoNull = noNull;
        // Rows whose stored number already equals n are left alone, so a repeat with the same base
        // writes nothing.
        if (rows.isNull(4) || rows.i(4) != n)
            changes.emplace_back(rows.i(0), n);
    }
    // All updates share one transaction; with no changes no transaction is opened.
    if (!changes.empty()) {
        db.exec("BEGIN");
        raw::Stmt update(db, "UPDATE DIVEDATA SET LIFETIMEDIVENO = ? WHERE DIVEID = ?");
        for (const auto& [id, value] : changes)
            update.reset().bind(value).bind(id).run();
        db.exec("COMMIT");
    }
    // The count of rows written, which the renumber benchmark sums per run.
    return static_cast<long long>(changes.size());
}

// The stored-dive upgrade: the bottom time of each marked downloaded dive
// against its last sample, and the mark.
void upgradeStoredDives(raw::Db& db)
{
    // Cheap check first: with no row whose CUSTDATA5 is below 10, nothing is opened or written.
    raw::Stmt marked(db, "SELECT 1 FROM DIVEDATA WHERE CUSTDATA5 < 10 LIMIT 1");
    if (!marked.step())
        return;
    db.exec("BEGIN");
    // Only rows with an odd DATATYPE, a positive DIVEID and CUSTDATA5 below 11 are touched; each
    // gets CUSTDATA5 = 10.
    raw::Stmt dives(db, "SELECT DIVEID, DATATYPE, BTIME, CUSTDATA3 FROM DIVEDATA "
                        "WHERE DIVEID > 0 AND CUSTDATA5 < 11 AND (DATATYPE & 1) = 1");
    raw::Stmt last(db, "SELECT MAX(BTIME) FROM DIVEDETAILS WHERE DIVEID = ?");
    raw::Stmt update(db, "UPDATE DIVEDATA SET BTIME = ?, CUSTDATA3 = ?, CUSTDATA5 = 10 WHERE DIVEID = ?");
    while (dives.step()) {
        const long long id = dives.i(0);
        long long btime = dives.i(2);
        long long seconds = dives.i(3);
        last.reset().bind(id);
        // The bottom time is only ever raised, and only when the dive has samples and a stored
        // BTIME; otherwise BTIME and CUSTDATA3 are written back unchanged with the mark.
        if (last.step() && !last.isNull(0) && !dives.isNull(2)) {
            const double maxTime = last.d(0);
            // When DATATYPE / 16 is 2, BTIME counts minutes with CUSTDATA3 as extra seconds: a
            // last sample at 125 s over BTIME 2 and CUSTDATA3 0 (120 s) gives 2 and 5.
            if (dives.i(1) / 16 == 2) {
                if (maxTime > btime * 60.0 + seconds) {
                    btime = static_cast<long long>(maxTime) / 60;
                    seconds = static_cast<long long>(maxTime) % 60;
                }
            } else if (maxTime > btime * 60.0) {
                btime = static_cast<long long>(std::ceil(maxTime / 60.0));
            }
        }
        update.reset().bind(btime).bind(seconds).bind(id).run();
    }
    // tryExec ignores failure, so a log without that table passes; the drop commits with the
    // updates.
    db.tryExec("DROP TABLE UNITS_OF_MEASUREMENT");
    db.exec("COMMIT");
}

// Declared here so start can read its current dive; defined after renumber.
void readDives(raw::Db& db, const std::vector<long long>& ids, int moves);

} // namespace

// Rejects a log that fails the validity query, then works in a fixed order: schema additions and
// template rows in one transaction, numbering from the least stored number, the DATATYPE and
// stored-dive upgrades, the dive list, six range queries and the current dive. Returns DIVEIDs
// ordered by lifetime number.
std::vector<long long> start(const std::string& log, const std::string& dcTemplate, long long currentDive)
{
    raw::Db db(log);
    {
        // A log must hold a named DC_PROPERTIES row for the model id queried; otherwise start
        // throws before anything is written.
        raw::Stmt valid(db, "SELECT COUNT(MODELNAME) FROM DC_PROPERTIES WHERE MODELID IN (6865)");
        if (!valid.step() || valid.i(0) < 1)
            throw std::runtime_error("not a log");
    }
    // What an older log lacks is added in one transaction; a current log
    // passes with the catalogue read.
    db.exec("BEGIN");
    addMissingColumns(db);
    // Whether DL7_TABLE8 existed decides below whether template rows are copied into it or only
    // probed.
    const bool makeDl7 = !hasTable(db, "DL7_TABLE8");
    if (makeDl7)
        db.exec("CREATE TABLE DL7_TABLE8 (MODELID INTEGER NOT NULL DEFAULT 0, MODELNAME TEXT NOT NULL, "
                "MANUFACTURING TEXT NOT NULL, DCRID TEXT NOT NULL)");
    if (!hasTable(db, "LICENSES"))
        db.exec("CREATE TABLE LICENSES (ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID INTEGER, DATES TEXT, "
                "LEVELS TEXT, AGENCY TEXT, INSTRUCTOR TEXT, CERTNO TEXT)");
    syncFromTemplate(db, dcTemplate, makeDl7);
    // The DUMMY row is written once; later starts only read it.
    if (!hasTable(db, "DUMMY")) {
        db.exec("CREATE TABLE DUMMY (Product TEXT, Version TEXT)");
        db.exec("INSERT INTO DUMMY VALUES ('KCI101', '1.0.9')");
    } else {
        raw::Stmt stamp(db, "SELECT Product, Version FROM DUMMY");
        stamp.step();
    }
    db.exec("COMMIT");

    // Numbering starts from the least stored lifetime number, or 1 when no dive has one.
    long long base = 1;
    {
        raw::Stmt least(db, "SELECT MIN(LIFETIMEDIVENO) FROM DIVEDATA");
        if (least.step() && !least.isNull(0))
            base = least.i(0);
    }
    number(db, base);

    // Runs in autocommit, outside the transactions around it, and before upgradeStoredDives, which
    // reads DATATYPE.
    db.exec("UPDATE DIVEDATA SET DATATYPE = 3 WHERE DATATYPE = 2");
    upgradeStoredDives(db);

    std::vector<long long> ids;
    {
        raw::Stmt list(db, "SELECT DIVEID FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
        while (list.step())
            ids.push_back(list.i(0));
    }
    // An empty log returns at once: the range reads and the current-dive read need a dive.
    if (ids.empty())
        return ids;
    static const char* const sac[] = {"AIRCONSUMP", "SPSI", "EPSI", "CYL1", "AIRCONSUMP2", "SPSI2", "EPSI2", "CYL2",
                                      "AIRCONSUMP3", "SPSI3", "EPSI3", "CYL3"};
    // Six queries, MIN and MAX for each of three cylinder sets: set t uses the names at sac[4t] to
    // sac[4t+3], so t = 1 joins on CYL2 and tests SPSI2 and EPSI2. The MIN form also requires a
    // positive consumption, so zero never becomes the minimum.
    for (const char* agg : {"MIN", "MAX"}) {
        for (int t = 0; t < 3; ++t) {
            std::string sql = std::string("SELECT ") + agg + "(" + sac[t * 4] + ") FROM DIVEDATA, DIVE_CYLINDERS "
                "WHERE DIVEDATA.DIVEID = DIVE_CYLINDERS.DIVEID AND " + sac[t * 4 + 1] + " > 0 AND " + sac[t * 4 + 2]
                + " > 0 AND DIVE_CYLINDERS." + sac[t * 4 + 3] + " > 0";
            if (std::string(agg) == "MIN")
                sql += std::string(" AND ") + sac[t * 4] + " > 0";
            raw::Stmt range(db, sql);
            range.step();
        }
    }
    // The remembered dive is used only when it is in the list; otherwise, including currentDive 0,
    // the first by lifetime number.
    long long current = ids.front();
    for (long long id : ids)
        if (id == currentDive)
            current = id;
    // One move over a one-entry list reads the current dive, and throws if nothing was read.
    readDives(db, {current}, 1);
    return ids;
}

// DIVEID with the highest lifetime number, or 0 for a log without dives.
long long lastDive(const std::string& log)
{
    raw::Db db(log);
    raw::Stmt last(db, "SELECT DIVEID FROM DIVEDATA ORDER BY LIFETIMEDIVENO DESC LIMIT 1");
    return last.step() ? last.i(0) : 0;
}

// One numbering pass on a connection of its own; returns the rows written.
long long renumber(const std::string& log, long long base)
{
    raw::Db db(log);
    return number(db, base);
}

namespace {

// Reads ids cyclically, one move each: with three ids and five moves, ids[0], ids[1], ids[2],
// ids[0], ids[1]. ids must not be empty. The five statements are prepared once for all moves.
void readDives(raw::Db& db, const std::vector<long long>& ids, int moves)
{
    raw::Stmt dive(db, "SELECT * FROM DIVEDATA WHERE DIVEID = ?");
    raw::Stmt model(db, "SELECT MODELNAME FROM DC_PROPERTIES WHERE MODELID = ?");
    raw::Stmt location(db, "SELECT LOCATIONNAME FROM LOCATIONS WHERE LOCID = ?");
    raw::Stmt site(db, "SELECT DIVESITE FROM DIVESITES WHERE SITEID = ?");
    raw::Stmt units(db, "SELECT UNITS, HOUR FROM DIVE_DC_SETTINGS WHERE DIVEID = ?");
    // Result column positions are found by name once, before any row is read.
    const int modelCol = dive.col("MODELID"), locCol = dive.col("LOCID"), siteCol = dive.col("SITEID");
    const int typeCol = dive.col("DATATYPE");
    size_t bytes = 0;
    for (int m = 0; m < moves; ++m) {
        const long long id = ids[size_t(m) % ids.size()];
        db.exec("BEGIN");
        dive.reset().bind(id);
        // A DIVEID with no row ends its transaction and adds nothing to the byte count.
        if (!dive.step()) {
            dive.reset();
            db.exec("COMMIT");
            continue;
        }
        bytes += dive.readRow();
        model.reset().bind(dive.i(modelCol));
        if (model.step())
            bytes += model.t(0).size();
        location.reset().bind(dive.i(locCol));
        if (location.step())
            bytes += location.t(0).size();
        site.reset().bind(dive.i(siteCol));
        if (site.step())
            bytes += site.t(0).size();
        // A dive whose DATATYPE is 0 looks up DIVEID -1 for its unit settings instead of its own.
        units.reset().bind(dive.i(typeCol) == 0 ? -1LL : id);
        if (units.step())
            bytes += size_t(units.i(0) + units.i(1));
        // A move is one click: its reads share one read transaction, which
        // ends with the click, as it must in a program that other
        // connections write to between clicks.
        dive.reset();
        model.reset();
        location.reset();
        site.reset();
        units.reset();
        db.exec("COMMIT");
    }
    // The byte sum only shows that something was read; a run in which every move found nothing
    // throws.
    if (bytes == 0)
        throw std::runtime_error("no dive read");
}

} // namespace

// A connection of its own per call, so each timed run pays the open.
void nextDives(const std::string& log, const std::vector<long long>& ids, int moves)
{
    raw::Db db(log);
    readDives(db, ids, moves);
}

void insertSamples(const std::string& log, int rows)
{
    raw::Db db(log);
    // All rows in one transaction, with the one prepared statement reused through reset.
    db.exec("BEGIN");
    raw::Stmt insert(db, "INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, FO2, TANKNO, NEWSPSI, TEMP, ATRM, "
                         "TLBG, VARI, NTIME) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int r = 0; r < rows; ++r) {
        // Row r goes to dive r / 500 + 1 as sample r % 500 + 1, so each dive gets 500 samples: r =
        // 1234 gives DIVEID 3, ORDNO 235, BTIME 1170 and NEWSPSI 2064.
        insert.reset().bind(static_cast<long long>(r / 500 + 1)).bind(static_cast<long long>(r % 500 + 1))
            .bind(static_cast<long long>(r % 500 * 5)).bind(40.0 + r % 37).bind(21LL).bind(1LL)
            .bind(3000.0 - r % 500 * 4).bind(78.0).bind(static_cast<long long>(r % 90)).bind(static_cast<long long>(r % 5))
            .bind(static_cast<long long>(r % 3)).bind(static_cast<long long>(r % 60));
        insert.run();
    }
    db.exec("COMMIT");
}

} // namespace floors
