// The import of a DL7 file of 1,000 dives of 120 samples each into a new log:
// the read of the whole file, the registration of its dive computer (the
// prompts answered by script), one transaction per dive and the renumbering.
// The floor is the project's reader parsing the same file, plus the same rows
// inserted with prepared statements straight on SQLite, one transaction per
// dive.
#include "RawSql.h"
#include "common/DL7Layout.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "import/DL7Import.h"
#include "import/DL7Reader.h"
#include "logdb/MDI_Module.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The check after the import compares the added count with kDives, so this one constant sets both
// the file's size and what counts as a whole import.
constexpr int kDives = 1000;
constexpr int kSamples = 120;

// Builds the whole DL7 file in memory: two fixed header lines, then for each dive a ZDH line, its
// samples between ZDP{ and ZDP}, and a ZDT line; lines are joined with CR LF, the last one ends
// with CR LF too, and the text is stored as Latin-1.
QByteArray makeFile()
{
    QStringList lines = {"FSH|^~<>{}|KCI101^^|ZXU|20100101120000|", "ZRH|^~<>{}|BENCH1|99|MSWG|ThM|C|bar|L||"};
    const QDate first(2010, 1, 1);
    for (int d = 0; d < kDives; ++d) {
        // Dive d falls d days after 2010-01-01 at 09:00, so d = 0 gives 201001010900 and no two
        // dives share a day.
        const QString start = first.addDays(d).toString("yyyyMMdd") + "0900";
        // The dive number cycles 1 to 9 (d = 10 gives 2) and is repeated in the dive's ZDT line.
        lines << QString("ZDH|1|%1|I|Q20S|%2|22||").arg(d % 9 + 1).arg(start) << "ZDP{";
        for (int s = 0; s < kSamples; ++s) {
            // Depth climbs in 0.5 steps from 5 to 24.5 and starts over every 40 samples: s = 41
            // gives 5.5.
            const double depth = 5 + (s % 40) * 0.5;
            // Fields in order: time s/3 with two decimals, depth with one, a value only on the
            // first sample, another on every 30th (s = 0, 30, 60, 90), and a count falling from
            // 200 to 81 at s = 119.
            lines << QString("|%1|%2|%3||||%4|21||%5|")
                         .arg(DL7::numberField(s / 3.0, 2), DL7::numberField(depth, 1),
                              s == 0 ? QString("2.32") : QString(), s % 30 == 0 ? QString("3.0") : QString(),
                              QString::number(200 - s));
        }
        lines << "ZDP}" << QString("ZDT|1|%1|25.0|%2|20||").arg(d % 9 + 1).arg(start);
    }
    return (lines.join("\r\n") + "\r\n").toLatin1();
}

// Makes an empty log named name inside dir from the shipped template, the same way kb_genlog does;
// any file of that name is removed first, so each iteration and each floor run starts from an
// empty log.
QString freshLog(const QTemporaryDir& dir, const QString& name)
{
    const QString tpl = QDir(QCoreApplication::applicationDirPath()).filePath("Tpls/Kbk.tpl");
    const QString path = dir.filePath(name);
    QFile::remove(path);
    Global_Functions::ScrambleFile(tpl, path, StringResources::LoadResString(9999));
    return path;
}

// A statement per set of columns, prepared once.
class Inserts {
public:
    // Keeps only a reference: the database must outlive every statement in the cache.
    explicit Inserts(const raw::Db& db) : db_(db) { }
    // Returns the INSERT for table with the leading columns followed by the row's cell names in
    // the row's order; n counts one placeholder per column, e.g. three leading columns plus four
    // cells give seven. Rows with the same columns share one prepared statement, so the caller
    // must bind the leading values first and then the cells in that same order.
    raw::Stmt& forRow(const char* table, const std::string& leading, const DL7::Row& row)
    {
        std::string columns = leading;
        int n = int(std::count(leading.begin(), leading.end(), ',')) + 1;
        for (const auto& cell : row) {
            columns += "," + cell.first.toStdString();
            ++n;
        }
        // The key joins table and column list, so rows of two tables never share an entry even
        // when their columns are equal.
        auto& st = cache_[std::string(table) + ":" + columns];
        if (!st) {
            std::string sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (?";
            for (int i = 1; i < n; ++i)
                sql += ",?";
            st = std::make_unique<raw::Stmt>(db_, sql + ")");
        }
        // The statement is reset before it is handed back, so one left over from the previous row
        // is ready for new bindings.
        return st->reset();
    }

private:
    const raw::Db& db_;
    std::map<std::string, std::unique_ptr<raw::Stmt>> cache_;
};

// A null cell becomes NULL, a text cell its UTF-8 string, and every other type is bound as a
// double.
void bindValue(raw::Stmt& st, const dao::Variant& value)
{
    if (value.isNull())
        st.bindNull();
    else if (value.type() == dao::Variant::Type::Text)
        st.bind(value.toString().toStdString());
    else
        st.bind(value.toDouble());
}

// The same rows straight on SQLite.
void floorImport(const QByteArray& bytes, const std::string& path)
{
    // Parsing the file is inside the floor's time, as the read is inside the import's.
    DL7::File file;
    DL7::read(bytes, file);
    raw::Db db(path);
    // Declared after db, so the cached statements are destroyed before the database.
    Inserts inserts(db);
    raw::Stmt settings(db, "INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, 1)");
    // Lifetime numbers count from 1 in the file's order, one per dive.
    long long ltdn = 0;
    for (const DL7::Dive& d : file.dives) {
        // One transaction per dive, committed before the next dive starts.
        db.exec("BEGIN");
        raw::Stmt& dive = inserts.forRow("DIVEDATA", "LIFETIMEDIVENO,MODELID,MODELSERNO", d.header);
        // The three leading values are bound in the order of the leading columns given on this
        // same line.
        dive.bind(++ltdn).bind(2000LL).bind(99LL);
        for (const auto& cell : d.header)
            bindValue(dive, cell.second);
        dive.run();
        // The new row's rowid is the DIVEID used by its settings row and every sample row.
        const long long id = sqlite3_last_insert_rowid(db.h());
        settings.reset().bind(id).run();
        for (const DL7::Row& row : d.samples) {
            raw::Stmt& sample = inserts.forRow("DIVEDETAILS", "DIVEID", row);
            sample.bind(id);
            for (const auto& cell : row)
                bindValue(sample, cell.second);
            sample.run();
        }
        db.exec("COMMIT");
    }
}

// Times only the import and renumbering as the iteration's manual time; the floor is timed apart
// and reported as the floor_s and ratio counters.
void Dl7Import(benchmark::State& state)
{
    const QByteArray bytes = makeFile();
    QTemporaryDir dir;
    double seconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        resetLogState();
        LogDatabase = dao::Database::open(freshLog(dir, "log.kbk"));
        BaseLTDN = 1;
        QElapsedTimer timer;
        timer.start();
        DL7Import import(*LogDatabase);
        const DL7Import::Outcome outcome = import.run(bytes);
        MDI_Module::RenumberLTDN();
        // The time covers the import object, its run and the renumbering, but not making the fresh
        // log.
        seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (outcome != DL7Import::Outcome::Imported || import.added() != kDives) {
            state.SkipWithError("the file did not import whole");
            return;
        }
        // The imported log's state is dropped before the floor, which writes through its own
        // connection.
        resetLogState();
        // The floor twice, the faster run counting, so that it does not pay
        // alone for a cold cache or a busy moment of the machine.
        for (int run = 0; run < 2; ++run) {
            const QString floorPath = freshLog(dir, QString("floor%1.kbk").arg(run));
            QElapsedTimer floorTimer;
            floorTimer.start();
            floorImport(bytes, floorPath.toStdString());
            const double s = floorTimer.nsecsElapsed() / 1e9;
            floorSeconds = run == 0 ? s : std::min(floorSeconds, s);
        }
    }
    state.counters["floor_s"] = floorSeconds;
    // With a 6 s import and a best floor of 2 s the ratio is 3.
    state.counters["ratio"] = seconds / floorSeconds;
}

} // namespace

// Iterations(1) makes seconds and floorSeconds those of the single run.
BENCHMARK(Dl7Import)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Scripted message boxes let the registration prompts be answered without a user.
    msgbox::setScripted(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
