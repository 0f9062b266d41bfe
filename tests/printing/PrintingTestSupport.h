/*
 * Test helpers for the printouts: run and poppler-tool wrappers read a printed PDF back as a page
 * count or laid-out text, and the PrintTest fixture gives each test a fresh log under a temporary
 * home with its shared print settings reset. SetUp ends by sending prints to a new recorder, and
 * record() or toPdf() swap the printer's backend later on. pages() and textOp() read the current
 * recorder's operations, so they need a recorder installed by record() rather than toPdf().
 */
#pragma once
// The printouts' tests: an open log made from the shipped template and
// filled by code, the build's texts, and the printer swapped for a recorder
// (exact layouts) or a PDF file read back with poppler.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "platform/dao/Dao.h"
#include "platform/paths/Paths.h"
#include "platform/printer/Backends.h"
#include "printing/PrintOption.h"
#include "shell/ShellState.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace printtest {

using printer::Op;
using Kind = printer::Op::Kind;
using Sample = std::map<QString, dao::Variant>;

// Returns standard output only, after waiting at most 120 seconds; standard error is dropped, so a
// program that cannot start yields an empty string.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf)
{
    // pdfinfo reports a "Pages: N" line; -1 when it is absent, as when the tool is missing or the
    // file is no PDF.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString pdfText(const QString& pdf, int first = 0, int last = 0)
{
    QStringList args{"-layout"};
    // first 0 reads every page; last 0 reads the first page alone, so pdfText(pdf, 2) passes -f 2
    // -l 2.
    if (first > 0)
        args << "-f" << QString::number(first) << "-l" << QString::number(last > 0 ? last : first);
    // "-" sends the text to standard output, where run collects it, and -layout keeps the columns
    // side by side.
    return run("pdftotext", args << pdf << "-");
}

inline bool near(double a, double b, double tolerance = 1e-4)
{
    return std::fabs(a - b) < tolerance;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        // The texts open once per process and TearDown never closes them, so later tests reuse
        // them.
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + "/KCI.lng");
            textsOpen = true;
        }
        LanguageIndex = 1;
        // The previous value is saved here so TearDown can restore it after the test points the
        // home at its temporary folder.
        savedHome_ = qgetenv("KEELBOOK_HOME");
        QDir(dir.path()).mkpath("home");
        qputenv("KEELBOOK_HOME", dir.file("home").toUtf8());
        OwnerName.clear();
        DiveListOrder = "LIFETIMEDIVENO ASC";
        ModelGraphParams = {};
        UnitSystem = 1;
        HourFormat = 0;
        PrintCopies = 1;
        LtdnFrom = LtdnTo = 0;
        LtdnCount = 0;
        LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath("Print.kbk"));
        // Called last, so the test starts on an empty recorder whatever an earlier test installed.
        record();
    }

    void TearDown() override
    {
        // A fresh recorder replaces any PDF backend, so no file printer outlives the test.
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        printer::Printer().reset();
        resetLogState();
        OwnerName.clear();
        PrintFontName.clear();
        DiveListOrder = "LIFETIMEDIVENO ASC";
        ModelGraphParams = {};
        UnitSystem = 1;
        qputenv("KEELBOOK_HOME", savedHome_);
    }

    // Prints go to a fresh recorder from now on.
    printer::RecordingBackend& record()
    {
        auto backend = std::make_unique<printer::RecordingBackend>();
        // The raw pointer is taken before ownership moves into the printer.
        rec_ = backend.get();
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        return *rec_;
    }
    printer::RecordingBackend& rec() { return *rec_; }

    // Prints go to a PDF file from now on.
    QString toPdf(const QString& name)
    {
        const QString path = dir.file(name);
        printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(path));
        printer::Printer().reset();
        // Until record() runs again, rec(), pages() and textOp() have no recorder to read.
        rec_ = nullptr;
        return path;
    }

    static dao::Database& log() { return *LogDatabase; }
    static long long addDive(testsupport::Values values) { return testsupport::addDive(log(), values); }
    static void setValue(long long diveId, const QString& column, const dao::Variant& value)
    {
        // The column name is spliced into the statement between brackets; only the value is bound.
        log().execute("UPDATE DIVEDATA SET [" + column + "] = ? WHERE DIVEID = ?", {value, diveId});
    }
    static void addSamples(long long diveId, const std::vector<Sample>& samples)
    {
        auto rs = log().openRecordset("DIVEDETAILS", dao::RecordsetType::Table);
        // ORDNO restarts at 1 on each call, so samples added in two calls for one dive repeat
        // numbers.
        int ordno = 0;
        for (const Sample& s : samples) {
            rs->addNew();
            rs->setValue("DIVEID", diveId);
            rs->setValue("ORDNO", ++ordno);
            // Columns a sample does not name keep whatever the table gives a new row.
            for (const auto& [column, value] : s)
                rs->setValue(column, value);
            rs->update();
        }
    }
    static long long addPlace(const QString& table, const QString& key, const QString& column, const dao::Variant& name)
    {
        log().execute("INSERT INTO " + table + " ([" + column + "]) VALUES (?)", {name});
        (void)key;
        return log().lastInsertRowId();
    }
    // The owner's row, every person column a blank but the name.
    static void setOwner(const dao::Variant& name)
    {
        // Deleting first leaves exactly one row of USERTYPE 1, with a blank in every person column
        // but the name.
        log().execute("DELETE FROM USERINFO WHERE USERTYPE = 1");
        log().execute("INSERT INTO USERINFO (NAME, ADDRESS1, ADDRESS2, CITY, STATE, COUNTRY, ZIPCODE, HOME, EMAIL, "
                      "CONTACTNAME, CONTACTPHONE, PHYSICIAN, MEDPHONE, INSURANCE, POLICY, BLOODTYPE, ALLERGIES, "
                      "USERTYPE) VALUES (?, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', "
                      "' ', 1)",
                      {name});
    }
    static long long addPerson(const QString& name, int type)
    {
        log().execute("INSERT INTO USERINFO (NAME, USERTYPE) VALUES (?, ?)", {name, type});
        return log().lastInsertRowId();
    }
    static QString T(int n) { return Global_Functions::GetText(n); }

    // The texts printed on each page (pages counted from 1).
    std::vector<std::vector<Op>> pages(Kind kind = Kind::Text) const
    {
        // Index 0 is page 1 and each NewPage opens the next, so Text, NewPage, Text gives two
        // pages of one text each.
        std::vector<std::vector<Op>> out(1);
        for (const Op& op : rec_->ops()) {
            if (op.kind == Kind::NewPage)
                out.emplace_back();
            else if (op.kind == kind)
                out.back().push_back(op);
        }
        return out;
    }
    const Op* textOp(const QString& text, int nth = 1) const
    {
        for (const Op& op : rec_->ops()) {
            // nth counts matching texts, so 2 returns the second; with nth 0 or less the count
            // never reaches zero and the result is nullptr.
            if (op.kind == Kind::Text && op.text == text && --nth == 0)
                return &op;
        }
        return nullptr;
    }

    testsupport::TempDir dir;

private:
    printer::RecordingBackend* rec_ = nullptr;
    QByteArray savedHome_;
};

} // namespace printtest
