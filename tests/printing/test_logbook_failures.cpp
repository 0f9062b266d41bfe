// A logbook printout that fails: the document ends exactly once, page 2
// prints at most once, the failure reaches the print command; and what the
// printout leaves in the log: nothing but a 6766 dive's repaired times.
#include "platform/basic/Basic.h"
#include "tests/printing/LogbookFixture.h"

using namespace logbooktest;

namespace {

// Fixture helpers for the failure tests: one dive whose printout spans three pages, a count that
// shows how often page 2 printed, and two readers of the database that let a test compare the log
// before and after a printout.
class LogbookFailures : public LogbookTest {
protected:
    // Builds a model 6866 dive with notes, 600 characters of highlights, four samples and a
    // settings row. The third test expects three pages from it: page 1, page 2 and a follow-on
    // page for the highlights.
    long long ownDive()
    {
        const long long id = dive({{"MODELID", 6866},
                                   {"DATATYPE", 1},
                                   {"BTIME", 30},
                                   {"MDEPTH", 40},
                                   {"MEMO", "Notes"},
                                   {"HIGHLIGHTS", QString(600, u'h')}});
        samples(id, {{0, 0}, {60, 20}, {120, 40}, {1800, 0}});
        settings(id, {{"UNITS", 0}, {"TMT23USE", 1}});
        return id;
    }
    // The upper-cased T(402) heading is printed once per page 2. A count above one means a retry
    // or a failure path printed page 2 a second time.
    int notesHeadings() const
    {
        int n = 0;
        for (const Placed& p : placed(Op::Kind::Text))
            if (p.op.text == basic::UCase(T(402)))
                ++n;
        return n;
    }
    // Every row of every table, in key order.
    QStringList dump()
    {
        QStringList out;
        for (const QString& table : db().tableNames()) {
            if (table.startsWith(QLatin1String("sqlite_")))
                continue;
            auto rs = db().openRecordset(QStringLiteral("Select * from %1 ORDER BY rowid").arg(table));
            for (; !rs->eof(); rs->moveNext()) {
                QStringList row {table};
                for (int i = 0; i < rs->fieldCount(); ++i)
                    row << rs->value(i).toStringOr(QStringLiteral("<null>"));
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }
    // Reads the stored sample times of one dive, in sample order, so the 6766 time repair can be
    // checked in the database itself.
    std::vector<long long> storedTimes(long long id)
    {
        std::vector<long long> out;
        auto rs =
            db().openRecordset(QStringLiteral("Select BTIME from DIVEDETAILS where DIVEID = ? ORDER BY ORDNO"), {id});
        for (; !rs->eof(); rs->moveNext())
            out.push_back(rs->value(0).toLongLong());
        return out;
    }
};

} // namespace

// One clean printout first sets the number of text and line operations. Each case then makes the
// recording backend fail at its nth operation of one kind.
TEST_F(LogbookFailures, APrinterFailureEndsTheDocumentOnce)
{
    ownDive();
    print();
    const int texts = rec->count(Op::Kind::Text);
    const int lines = rec->count(Op::Kind::Line);
    struct Case {
        Op::Kind kind;
        int nth;
    };
    std::vector<Case> cases = {{Op::Kind::StartDoc, 1}, {Op::Kind::NewPage, 1}, {Op::Kind::NewPage, 2}};
    // The positions are taken from the clean run, so every case fails inside the document. For
    // example, with 200 texts the cases are 1, 2, 20, 100, 190 and 200.
    for (int nth : {1, 2, 20, texts / 2, texts - 10, texts})
        cases.push_back({Op::Kind::Text, nth});
    for (int nth : {1, 4, 6, lines / 2, lines - 1, lines})
        cases.push_back({Op::Kind::Line, nth});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " #" << c.nth);
        // Cleared before each case, so the counts below cover only the printout that failed.
        rec->clear();
        rec->failAt(c.kind, c.nth);
        EXPECT_THROW(print(), printer::PrinterError);
        // A failed StartDoc leaves no open document, so nothing is left to end. Every later
        // failure must end the document exactly once.
        EXPECT_EQ(rec->count(Op::Kind::EndDoc), c.kind == Op::Kind::StartDoc ? 0 : 1);
        EXPECT_LE(notesHeadings(), 1) << "page 2 at most once";
        // The printer must report its document closed, or the next print command would start
        // inside the broken one.
        EXPECT_FALSE(printer::Printer().documentOpen());
    }
}

TEST_F(LogbookFailures, AFailureInTheSettingsBlockStillPrintsPage2Once)
{
    const long long id = ownDive();
    // The hook sees the SQL of each statement. Every statement that names DIVE_DC_SETTINGS throws,
    // which makes the settings block fail.
    db().setStatementHook([](const QString& sql) {
        if (sql.contains(QLatin1String("DIVE_DC_SETTINGS")))
            throw dao::DaoError(3078, QStringLiteral("made to fail"));
    });
    EXPECT_THROW(print(), dao::DaoError) << "the print command hears of it";
    // The hook is removed straight away, so later printouts run without the forced failure.
    db().setStatementHook({});
    EXPECT_EQ(notesHeadings(), 1);
    EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
    // The error reaches the caller only after all three pages have printed and the document has
    // ended once.
    EXPECT_EQ(pages(), 3) << "page 1, page 2 and the highlights' follow-on page";
    Q_UNUSED(id);

    // A failure inside page 2 after the settings block: no second page 2.
    rec->clear();
    // BUDDIES is read on page 2 after the settings block. One NewPage means the printout stopped
    // on page 2 and did not start it again.
    db().setStatementHook([](const QString& sql) {
        if (sql.contains(QLatin1String("BUDDIES")))
            throw dao::DaoError(3078, QStringLiteral("made to fail"));
    });
    EXPECT_THROW(print(), dao::DaoError);
    db().setStatementHook({});
    EXPECT_EQ(notesHeadings(), 1);
    EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
    EXPECT_EQ(rec->count(Op::Kind::NewPage), 1);
    EXPECT_TRUE(find(basic::UCase(T(596)), 0.375)) << "the settings block printed whole";
}

TEST_F(LogbookFailures, ADiveThatIsGoneFailsBeforeAnythingPrints)
{
    // No dive has ID 999, so the read fails before the backend records a single operation.
    CurrentDiveID = 999;
    EXPECT_THROW(print(), dao::DaoError);
    EXPECT_TRUE(rec->ops().empty());
}

TEST_F(LogbookFailures, PrintingChangesNothingInTheLog)
{
    const long long id = ownDive();
    Q_UNUSED(id);
    // With times 0 to 8 and no repeat there is nothing to repair. dive() makes this the current
    // dive, which the next line relies on.
    dive({{"MODELID", 6766}, {"DATATYPE", 1}, {"SNAPSHOT", 4}, {"BTIME", 5}, {"MDEPTH", 40}});
    samples(CurrentDiveID, {{0, 0}, {2, 10}, {4, 20}, {6, 30}, {8, 20}}); // no repeated time
    const QStringList before = dump();
    print();
    // The printout is repeated for the first dive. The log must match the dump taken before both
    // printouts.
    CurrentDiveID = int32_t(id);
    print();
    EXPECT_EQ(dump(), before);
}

TEST_F(LogbookFailures, TheTimeRepairOfModel6766IsAllOrNone)
{
    struct Case {
        const char* name;
        int wholeType, snapshot;
        std::vector<int> times;
        bool repaired;
    };
    // A repair needs DATATYPE 1, SNAPSHOT 4 and a repeated time after the first three samples. The
    // other three cases each break one of these conditions.
    const std::vector<Case> cases = {
        {"the fifth repeats the fourth", 1, 4, {0, 2, 4, 6, 6, 8}, true},
        {"equal only among the first three", 1, 4, {0, 0, 0, 6, 8}, false},
        {"a free dive", 33, 4, {0, 2, 4, 6, 6, 8}, false},
        {"sample rate 3", 1, 3, {0, 2, 4, 6, 6, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long id = dive(
            {{"MODELID", 6766}, {"DATATYPE", c.wholeType}, {"SNAPSHOT", c.snapshot}, {"BTIME", 5}, {"MDEPTH", 40}});
        std::vector<Sample> rows;
        for (int t : c.times)
            rows.push_back({t, 10});
        samples(id, rows);
        print();
        std::vector<long long> expected;
        for (size_t i = 0; i < c.times.size(); ++i)
            expected.push_back(c.repaired ? 60LL * static_cast<long long>(i + 1) : c.times[i]);
        EXPECT_EQ(storedTimes(id), expected);
    }

    // A write that fails leaves every time as it was; the page still shows
    // the repaired times.
    const long long id = dive({{"MODELID", 6766}, {"DATATYPE", 1}, {"SNAPSHOT", 4}, {"BTIME", 5}, {"MDEPTH", 40}});
    samples(id, {{0, 10}, {2, 10}, {4, 10}, {6, 10}, {6, 10}, {8, 10}});
    int updates = 0;
    rec->clear();
    // The third UPDATE fails. The stored times must then all be the old ones, while the frame's
    // own samples still hold the repaired 60 to 360.
    db().setStatementHook([&updates](const QString& sql) {
        if (sql.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive) && ++updates == 3)
            throw dao::DaoError(3027, QStringLiteral("made to fail"));
    });
    // Unlike the earlier failures, a failed repair write does not reach the print command, and the
    // document still ends once.
    EXPECT_NO_THROW(print());
    db().setStatementHook({});
    // Shows that the failing third update was actually reached.
    EXPECT_GE(updates, 3);
    EXPECT_EQ(storedTimes(id), (std::vector<long long> {0, 2, 4, 6, 6, 8}));
    ASSERT_EQ(frm.SampleCount, 6);
    EXPECT_EQ(frm.SampleTime[0], 60);
    EXPECT_EQ(frm.SampleTime[5], 360);
    EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
}
