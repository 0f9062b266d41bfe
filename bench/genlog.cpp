// Writes a large log for the benchmarks: a copy of the shipped empty-log
// template filled with dives over ten years, their samples, settings,
// cylinders, buddies, dive types and accessories, with DIVEIDs in another
// order than the dates. "--older" leaves out what the open adds to a log of an
// earlier release and marks the downloaded dives for the stored-dive upgrade.
//
//   kb_genlog <out.kbk> [--dives N] [--samples N] [--seed N] [--years N] [--older]
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every failure ends here: the message goes to stderr and the process exits with status 1 at once,
// leaving any output file written so far in place.
[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "kb_genlog: %s\n", what.c_str());
    std::exit(1);
}

// sqlite3_exec runs each statement of a semicolon-separated script in turn; on the first error the
// process stops with the script's first 80 characters and SQLite's message, or ? when there is
// none.
void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        die(sql.substr(0, 80) + ": " + message);
    }
}

// Wraps one prepared statement whose parameters are bound in call order: each of i, d, t and null
// takes the next index, starting from 1, and returns the object so calls chain. run steps the
// statement, then resets it, clears its bindings and restarts the count, so every row must bind
// all its parameters in the statement's column order.
class Insert {
public:
    Insert(sqlite3* db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
            die(sql + ": " + sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(st_); }
    Insert& i(long long v) { sqlite3_bind_int64(st_, ++n_, v); return *this; }
    Insert& d(double v) { sqlite3_bind_double(st_, ++n_, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporary strings can be passed.
    Insert& t(const std::string& v) { sqlite3_bind_text(st_, ++n_, v.c_str(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    Insert& null() { sqlite3_bind_null(st_, ++n_); return *this; }
    void run()
    {
        // Anything but SQLITE_DONE, such as a constraint failure, stops the whole run.
        if (sqlite3_step(st_) != SQLITE_DONE)
            die(std::string("insert: ") + sqlite3_errmsg(db_));
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        n_ = 0;
    }
private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int n_ = 0;
};

// One generated dive, kept in memory until all are drawn; ltdn is filled in only after the sort.
struct Dive {
    std::string date, time;
    int diveNo = 1;
    int modelId = 0;
    int serial = 0;
    int dataType = 0;       // 0 by hand, 1 downloaded, 3 edited, 17 gauge, 33 free
    int samples = 0;
    int interval = 0;       // seconds between samples
    long long ltdn = 0;
};

// Downloaded dives take one of these five models with equal chance.
const int kOwnModels[] = {6865, 6866, 6978, 6979, 6787};

// The columns of each table, for the check against the template's SQL.
std::map<std::string, std::vector<std::string>> schemaOf(sqlite3* db)
{
    // Maps each table, by name, to its columns as "name type" in table_info order, leaving out
    // SQLite's internal tables, so two databases compare with == by tables, column order and
    // declared types.
    std::map<std::string, std::vector<std::string>> out;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                       -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        sqlite3_stmt* cols = nullptr;
        sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &cols, nullptr);
        while (sqlite3_step(cols) == SQLITE_ROW)
            out[table].push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(cols, 1))) + " "
                                 + reinterpret_cast<const char*>(sqlite3_column_text(cols, 2)));
        sqlite3_finalize(cols);
    }
    sqlite3_finalize(tables);
    return out;
}

// The log's tables and columns are those the template's SQL makes.
void checkSchema(sqlite3* log)
{
    // The reference schema is built in an in-memory database by running the shared dc_settings.sql
    // and then every .sql file of the kbk folder in name order, all under the source tree given by
    // KB_SOURCE_DIR.
    const QString source = QStringLiteral(KB_SOURCE_DIR "/resources/sql");
    QStringList scripts{source + QStringLiteral("/shared/dc_settings.sql")};
    QDir kbk(source + QStringLiteral("/kbk"));
    for (const QString& name : kbk.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        scripts << kbk.filePath(name);
    sqlite3* fresh = nullptr;
    sqlite3_open(":memory:", &fresh);
    for (const QString& path : scripts) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            die("cannot read " + path.toStdString());
        exec(fresh, f.readAll().toStdString());
    }
    const auto expected = schemaOf(fresh);
    const auto actual = schemaOf(log);
    sqlite3_close(fresh);
    // Only tables of the reference are reported; a table found in the log alone prints nothing but
    // still stops the run.
    if (expected != actual) {
        for (const auto& [table, cols] : expected) {
            auto it = actual.find(table);
            if (it == actual.end())
                std::fprintf(stderr, "missing table %s\n", table.c_str());
            else if (it->second != cols)
                std::fprintf(stderr, "table %s differs\n", table.c_str());
        }
        die("the log's schema is not that of resources/sql/kbk");
    }
}

// Pads to two digits for the HH:MM times: 7 gives 07.
std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

// Runs in order: arguments, template copy and schema check, fixed people, places and gear, drawing
// and numbering the dives, writing them with their rows, the optional downgrade, then commit and
// vacuum.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        die("usage: kb_genlog <out.kbk> [--dives N] [--samples N] [--seed N] [--years N] [--older]");
    const QString out = args[1];
    int diveCount = 10000;
    int samplesPerDive = 525;  // about 5 M samples over 10,000 dives
    unsigned seed = 1;
    bool older = false;
    int years = 10;   // the dives' dates end with 2024
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        // Reads the following argument and skips it; a missing or non-numeric value gives 0, so
        // --dives with no number writes a log without dives.
        auto next = [&] { return i + 1 < args.size() ? args[++i].toInt() : 0; };
        if (a == QLatin1String("--dives"))
            diveCount = next();
        else if (a == QLatin1String("--samples"))
            samplesPerDive = next();
        else if (a == QLatin1String("--seed"))
            seed = unsigned(next());
        else if (a == QLatin1String("--years"))
            years = std::max(1, next());
        else if (a == QLatin1String("--older"))
            older = true;
        else
            die("unknown argument " + a.toStdString());
    }

    // The empty log as the program makes it: the shipped template, unscrambled.
    const QString tpl = paths::tplFolder() + QStringLiteral("/Kbk.tpl");
    // A previous output is removed first, so the log always starts as the template.
    QFile::remove(out);
    if (!Global_Functions::ScrambleFile(tpl, out, StringResources::LoadResString(9999)))
        die("cannot unscramble " + tpl.toStdString());
    // The owner gets read and write rights before SQLite opens the file for writing.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(out).constData(), &db) != SQLITE_OK)
        die("cannot open " + out.toStdString());
    // Run before any row is written, so a template out of step with resources/sql stops before the
    // log is filled.
    checkSchema(db);
    // Writes skip syncing, the journal stays in memory, and everything up to the COMMIT below is
    // one transaction.
    exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN");

    // A fixed seed gives the same log for the same flags on the same standard library.
    std::mt19937 rng(seed);
    // Both bounds are included: pick(1, 4) gives 1, 2, 3 or 4.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    // People, places and gear.
    {
        // The owner is the first USERINFO row; then 40 people: 32 with USERTYPE 4, 4 with 2 and 4
        // with 3. When the table starts empty their ids are 2–33, 34–37 and 38–41, the ranges
        // drawn below for buddies, captains and crews.
        Insert user(db, "INSERT INTO USERINFO (NAME, CITY, COUNTRY, EMAIL, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
        user.t("Bench Diver").t("Harbourtown").t("Nowhere").t("diver@example.org").i(1).i(1).t("NONE").run();
        for (int b = 1; b <= 40; ++b)
            user.t("Buddy " + std::to_string(b)).t("Town " + std::to_string(b % 7)).t("Country").null()
                .i(b <= 32 ? 4 : (b <= 36 ? 2 : 3)).null().null().run();
        Insert lic(db, "INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, INSTRUCTOR, CERTNO) VALUES (1, ?, ?, ?, ?, ?)");
        lic.t("2012/05/01").t("Open Water").t("Agency").t("Instructor A").t("OW-1234").run();
        lic.t("2013/08/11").t("Advanced").t("Agency").t("Instructor B").t("AD-5678").run();
        lic.t("2016/02/20").t("Rescue").t("Agency").t("Instructor C").t("RE-9012").run();
        Insert loc(db, "INSERT INTO LOCATIONS (LOCATIONNAME, CITY, PROVINCE, COUNTRY) VALUES (?, ?, ?, ?)");
        // Dives draw LOCID from 1 to 60 and SITEID from 1 to 400, which are these rows when the
        // tables start empty.
        for (int l = 1; l <= 60; ++l)
            loc.t("Location " + std::to_string(l)).t("City " + std::to_string(l)).t("Province").t("Country " + std::to_string(l % 9)).run();
        Insert site(db, "INSERT INTO DIVESITES (DIVESITE) VALUES (?)");
        for (int s = 1; s <= 400; ++s)
            site.t("Site " + std::to_string(s)).run();
        // GEARS rows are given by position, so they rely on the column order checkSchema compared;
        // their first values are the WARM and COLD picked for each dive's GEAR.
        exec(db, "INSERT INTO GEARS VALUES ('WARM', 'Piston first stage', 'Octopus', 'Jacket', 'Console', 'Wetsuit 3 mm', "
                 "'Boots 3 mm', 'NONE', 'NONE', 'Single lens', 'Classic', 'Open heel', 8, 0, 0)");
        exec(db, "INSERT INTO GEARS VALUES ('COLD', 'Diaphragm first stage', 'Octopus', 'Wing and backplate', "
                 "'Dive computer', 'Drysuit', 'Drysuit boots', 'Dry gloves', 'Hood 7 mm', 'Twin lens', 'Dry top', "
                 "'Split', 16, 0, 2)");
    }

    // Dive days over ten years (or --years), one to four dives a day; now and
    // then two computers on one dive, which share date, time and dive number.
    std::vector<Dive> dives;
    // With the default ten years the dates run from 2015-01-01 to 2024-12-31, 3,653 days.
    const QDate first(2024 - years + 1, 1, 1);
    const int days = first.daysTo(QDate(2024, 12, 31)) + 1;
    while (int(dives.size()) < diveCount) {
        // Days are drawn at random and may repeat, so two draws can give dives with equal date,
        // time and number.
        const QDate day = first.addDays(pick(0, days - 1));
        const std::string date = day.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
        const int perDay = pick(1, 4);
        // The first dive of a day starts between 07:00 and 10:00, each next one 90 to 200 minutes
        // later; past 23:00 the day's remaining dives are dropped.
        int minute = pick(7 * 60, 10 * 60);
        for (int k = 1; k <= perDay && int(dives.size()) < diveCount; ++k) {
            Dive d;
            d.date = date;
            d.time = two(minute / 60) + ":" + two(minute % 60);
            d.diveNo = k;
            // Dives entered by hand have no model, serial or samples.
            if (chance(0.05)) {
                d.dataType = 0;   // entered by hand
            } else {
                const int kind = pick(0, 99);
                // Of the others, 0–79 gives 1, 80–91 gives 3, 92–96 gives 17 and 97–99 gives 33.
                d.dataType = kind < 80 ? 1 : kind < 92 ? 3 : kind < 97 ? 17 : 33;
                d.modelId = kOwnModels[pick(0, 4)];
                // Model 6865 gets serials 10650 to 10652.
                d.serial = 10000 + d.modelId % 100 * 10 + pick(0, 2);
                if (d.dataType == 33) {
                    // A data type 33 dive has a quarter of the samples, one a second; other dives
                    // have 80 to 120 percent of them, 420 to 630 at the default 525, four to six
                    // seconds apart.
                    d.samples = samplesPerDive / 4;
                    d.interval = 1;
                } else {
                    d.samples = pick(samplesPerDive * 8 / 10, samplesPerDive * 12 / 10);
                    d.interval = pick(4, 6);
                }
            }
            dives.push_back(d);
            // One downloaded dive in 500 gets a twin from a second computer: same date, time and
            // number, the model 6979 if the first was 6866 and 6866 otherwise, the serial 7
            // higher. The size check keeps the total at diveCount.
            if (d.dataType != 0 && chance(0.002) && int(dives.size()) < diveCount) {
                Dive twin = d;
                twin.modelId = d.modelId == 6866 ? 6979 : 6866;
                twin.serial = d.serial + 7;
                dives.push_back(twin);
            }
            minute += pick(90, 200);
            if (minute > 23 * 60)
                break;
        }
    }
    // Lifetime numbers in the order of date, time, dive number, model and
    // serial, a group of equal date, time and dive number sharing one.
    std::sort(dives.begin(), dives.end(), [](const Dive& a, const Dive& b) {
        return std::tie(a.date, a.time, a.diveNo, a.modelId, a.serial)
            < std::tie(b.date, b.time, b.diveNo, b.modelId, b.serial);
    });
    long long ltdn = 0;
    // A new number starts only where date, time or dive number changes, so twins, which sort next
    // to each other, get the same one: four dives whose middle two are twins get 1, 2, 2, 3.
    for (size_t k = 0; k < dives.size(); ++k) {
        if (k == 0 || dives[k].date != dives[k - 1].date || dives[k].time != dives[k - 1].time
            || dives[k].diveNo != dives[k - 1].diveNo)
            ++ltdn;
        dives[k].ltdn = ltdn;
    }
    // DIVEIDs in another order: dives are stored as they were imported and downloaded.
    std::shuffle(dives.begin(), dives.end(), rng);

    // Fifty columns; the chain of binds below must follow this exact order.
    Insert dive(db,
        "INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVENO, DIVEDATE, DIVETIME, MODELID, MODELSERNO, FIRMWAREREV, "
        "DATATYPE, CUSTDATA5, CUSTDATA1, BTIME, CUSTDATA3, STIME, MDEPTH, TDEPTH, AVGDEPTH, TEMP, MINIMUM, AIR, "
        "SURFACE, FO2, TANK1ON, TID1, SPSI, EPSI, CYLINDERSIZE, WORKINGPSI, AIRCONSUMP, SNAPSHOT, GAUGEDIVE, "
        "LOCID, SITEID, CURRENT, SURF, SURGE, TIDE, SWELL, VISIBILITY, RESORT, OPERATOR, DIVEBOAT, MEMO, "
        "HIGHLIGHTS, GEAR, REGULATOR, BC, SUIT, BELTWEIGHT, AVGDEPTH1, BTIME1) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert sample(db,
        "INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, FO2, SWITCHED, TANKNO, NEWSPSI, OLDEPSI, TEMP, "
        "ATRM, TLBG, O2BG, VARI, VSTATUS, NTIME, SDEPTH, LOSTLINK) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert settings(db,
        "INSERT INTO DIVE_DC_SETTINGS (DIVEID, HOUR, AUDIBLEALARM, RECEIVER, UNITS, FO2, GAUGE, CONSERVE, WATER, "
        "MAXNIBG, MAXATRBG, DTR, MAXDEPTH, EDT, PO2, TURNPSI, ENDPSI, BACKLIGHT, DIVESAMPLE, ALTTIME, SAFETYTIME, "
        "SAFETYDEPTH, ALARMDURATION, ALTITUDESAMPLING) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert cylinders(db, "INSERT INTO DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) VALUES (?, ?, ?, ?)");
    Insert buddy(db, "INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)");
    Insert captain(db, "INSERT INTO CAPTAIN (DIVEID, CAPID) VALUES (?, ?)");
    Insert crew(db, "INSERT INTO CREWS (DIVEID, CREWID) VALUES (?, ?)");
    Insert type(db, "INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (?, ?)");
    Insert accessory(db, "INSERT INTO ACCESSORY (ACCESSORYID, GEAR, DIVEID) VALUES (?, ?, ?)");
    // One settings row with DIVEID -1 is written before any dive row; its 24 values follow the
    // column list above.
    settings.i(-1).i(1).i(1).i(0).i(0).i(21).i(0).i(0).i(0).i(4).i(4).i(0).i(130).i(0).i(14).i(1000).i(500)
        .i(5).i(15).i(0).i(3).i(15).i(10).i(0).run();

    long long sampleTotal = 0;
    const std::string memo = "Drifted along the wall with a light current; turtles, a moray and a school of "
                             "jacks at the corner. Long safety stop under the boat.";
    for (const Dive& d : dives) {
        const bool downloaded = d.dataType != 0;
        // With 500 samples five seconds apart, last is 2,500 s and the bottom time rounds up to 42
        // minutes; a hand-entered dive has no samples, so last is 0 and its time is drawn.
        const int last = d.samples * d.interval;  // seconds of the last sample
        long long btime = downloaded ? (last + 59) / 60 : pick(25, 70);
        int seconds = 0;
        // Type 33 keeps whole minutes and the leftover seconds apart: 2,500 s gives 41 and 40, the
        // seconds going into CUSTDATA3.
        if (d.dataType == 33) {
            btime = last / 60;
            seconds = last % 60;
        } else if (older && downloaded && chance(0.6)) {
            btime = last / 60;   // ends before its last sample: the upgrade repairs it
        }
        const int maxFt = pick(30, 130);
        const int spsi = pick(2800, 3200);
        const int epsi = pick(500, 1200);
        dive.i(d.ltdn).i(d.diveNo).t(d.date).t(d.time);
        // Downloaded dives bind model, serial, firmware, data type and two custom values,
        // CUSTDATA5 being 5 with --older and 10 otherwise; hand-entered dives bind 0 and nulls in
        // those six places.
        if (downloaded)
            dive.i(d.modelId).i(d.serial).t("1A").i(d.dataType).i(older ? 5 : 10).i(0);
        else
            dive.i(0).null().null().i(0).null().null();
        // From BTIME on: seconds into CUSTDATA3, a start time, maxFt as MDEPTH with AVGDEPTH at
        // 0.55 of it, start and end pressures, the sample interval as SNAPSHOT, GAUGEDIVE -1 only
        // for type 17, LOCID 1–60 and SITEID 1–400, and BTIME1 repeating the bottom time.
        dive.i(btime).i(seconds).t(two(pick(0, 5)) + ":" + two(pick(0, 59))).i(maxFt).i(pick(0, 15))
            .d(maxFt * 0.55).d(pick(60, 85)).d(pick(50, 80)).d(pick(70, 95)).d(pick(70, 90)).i(pick(21, 36))
            .i(-1).i(0).d(spsi).d(epsi).d(77.4).d(3000).d(0.4 + pick(0, 60) / 100.0).i(d.interval).i(d.dataType == 17 ? -1 : 0)
            .i(pick(1, 60)).i(pick(1, 400)).i(pick(0, 4)).i(pick(0, 4)).i(pick(0, 3)).i(pick(0, 5)).i(pick(0, 4))
            .d(pick(10, 100)).t("Resort " + std::to_string(pick(1, 30))).t("Operator " + std::to_string(pick(1, 20)))
            .t("Boat " + std::to_string(pick(1, 15))).t(memo).t("Turtles").t(chance(0.5) ? "WARM" : "COLD")
            .t("Piston first stage").t("Jacket").t("Wetsuit 5 mm").d(pick(6, 20)).d(maxFt * 0.5).i(btime);
        dive.run();
        // DIVEDATA's rowid is the DIVEID every row below refers to.
        const long long id = sqlite3_last_insert_rowid(db);

        for (int s = 1; s <= d.samples; ++s) {
            // Depth ramps over the first and last eighth of the samples and is maxFt between: with
            // 400 samples, s = 25 is at half depth and s = 50 to 351 at full.
            const double depth = maxFt * std::min(1.0, std::min(s, d.samples - s + 1) * 8.0 / d.samples);
            // Pressure falls in integer steps from spsi toward exactly epsi at the last sample,
            // and temperature drops by one for each 20 of depth.
            sample.i(id).i(s).i(s * d.interval).d(depth).i(21).i(0).i(1).d(spsi - (spsi - epsi) * s / d.samples)
                .i(0).d(78 - depth / 20).i(pick(20, 90)).i(pick(0, 5)).i(0).i(pick(0, 3)).i(0).i(pick(0, 90))
                .d(0).i(0);
            sample.run();
        }
        sampleTotal += d.samples;

        // Only downloaded dives get a settings row; GAUGE is 1 for type 17 and DIVESAMPLE is the
        // sample interval.
        if (downloaded) {
            settings.i(id).i(pick(0, 1)).i(1).i(0).i(pick(0, 1)).i(21).i(d.dataType == 17 ? 1 : 0).i(0).i(0)
                .i(4).i(4).i(0).i(130).i(0).i(14).i(1000).i(500).i(5).i(d.interval).i(0).i(3).i(15).i(10).i(0);
            settings.run();
        }
        // CYL2 is set on one dive in ten, CYL3 never.
        cylinders.i(id).i(pick(1, 4)).i(chance(0.1) ? pick(1, 4) : 0).i(0).run();
        // Draws go into sets, so a person, type or accessory is written at most once per dive and
        // repeated draws give fewer rows; a first draw of 0 gives none.
        std::set<int> people;
        for (int b = pick(0, 3); b > 0; --b)
            people.insert(pick(2, 33));
        for (int p : people)
            buddy.i(id).i(p).run();
        if (chance(0.3))
            captain.i(id).i(pick(34, 37)).run();
        if (chance(0.2))
            crew.i(id).i(pick(38, 41)).run();
        std::set<int> types;
        for (int t = pick(0, 3); t > 0; --t)
            types.insert(pick(1, 19));
        for (int t : types)
            type.i(id).i(t).run();
        std::set<int> items;
        for (int a = pick(0, 4); a > 0; --a)
            items.insert(pick(1, 9));
        for (int a : items)
            accessory.i(a).null().i(id).run();
    }

    if (older) {
        // As an earlier release left it: no version stamp, DL7 ids or
        // certification cards, none of the later settings, owner and address
        // columns, and the legacy unit table still there.
        exec(db, "DROP TABLE DUMMY; DROP TABLE DL7_TABLE8; DROP TABLE LICENSES");
        // The same six columns leave both settings tables.
        for (const char* table : {"DC_SETTINGS", "DIVE_DC_SETTINGS"})
            for (const char* column : {"DEEPSTOP", "PO21", "PO22", "PO23", "NDL", "DATES"})
                exec(db, std::string("ALTER TABLE ") + table + " DROP COLUMN " + column);
        exec(db, "ALTER TABLE USERINFO DROP COLUMN DEFAULTGEAR; ALTER TABLE USERINFO DROP COLUMN DEFAULTCYLID");
        exec(db, "ALTER TABLE LOCATIONS DROP COLUMN CITY; ALTER TABLE LOCATIONS DROP COLUMN PROVINCE; "
                 "ALTER TABLE LOCATIONS DROP COLUMN COUNTRY");
    }
    exec(db, "COMMIT");
    // VACUUM runs after COMMIT, since SQLite refuses it inside a transaction, and rewrites the
    // file compactly.
    exec(db, "VACUUM");
    sqlite3_close(db);
    // The sample count is the sum of samples drawn, twins included.
    std::printf("%s: %zu dives, %lld samples%s\n", qPrintable(out), dives.size(), sampleTotal,
                older ? " (older release)" : "");
    return 0;
}
