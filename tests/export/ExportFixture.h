/*
 * Isolates each export test and gives it helpers. SetUp clears the shared log state and the
 * globals the export reads, points KEELBOOK_HOME into the test's own TempDir, opens a fresh log
 * there through the global LogDatabase and turns sys recording on. TearDown reverses these and
 * restores the saved locale and home. Tests seed that log with addDive, setDiveUnits and
 * addSamples. They then either drive a DelimiterOption dialog or call its static writers through
 * report() and dl7(), which write to a memory buffer and return the CR LF separated lines, while
 * prompts() and exported() read back what a run said and wrote.
 */
#pragma once
// The export's tests: a private home with its Export folder, an open log made
// from the shipped template and filled by code, scripted boxes, and the real
// export dialog offscreen.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "export/DelimiterOption.h"
#include "platform/dao/Dao.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <map>

namespace exporttest {

// One sample row: column values by name, ORDNO given in order.
using Sample = std::map<QString, dao::Variant>;

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first so nothing from an earlier test's log reaches this one; TearDown clears it
        // again.
        resetLogState();
        // The static flag outlives each test, so the language texts are opened once per test
        // process and every later SetUp skips the open.
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + "/KCI.lng");
            textsOpen = true;
        }
        testsupport::clearRecords();
        // The locale and the home variable are saved before anything changes them, for TearDown to
        // restore.
        savedLocale_ = QLocale();
        savedHome_ = qgetenv("KEELBOOK_HOME");
        QDir(dir.path()).mkpath("home");
        qputenv("KEELBOOK_HOME", dir.file("home").toUtf8());
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        LanguageIndex = 1;
        OwnerName = "Diver";
        ExportDelimiter.clear();
        ExportFolder.clear();
        DiveListOrder = "LIFETIMEDIVENO ASC"; // outlives a log
        ModelGraphParams = {};
        SampleByDepth = false;
        // The log is made only after the home variable points into dir, so it is created with the
        // test's home in effect.
        LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath("Open.kbk"));
        sys::setRecording(true);
        sys::clearStarted();
    }

    void TearDown() override
    {
        sys::clearStarted();
        sys::setRecording(false);
        resetLogState();
        testsupport::clearRecords();
        OwnerName.clear();
        ExportDelimiter.clear();
        DiveListOrder = "LIFETIMEDIVENO ASC";
        ModelGraphParams = {};
        // Restored because a test may set a default locale, as the DL7 test does with German.
        QLocale::setDefault(savedLocale_);
        qputenv("KEELBOOK_HOME", savedHome_);
    }

    static dao::Database& log() { return *LogDatabase; }

    static long long addDive(testsupport::Values values) { return testsupport::addDive(log(), values); }

    // The dive computer's unit code of a dive: 0 imperial, 1 metric.
    static void setDiveUnits(long long diveId, int units)
    {
        log().execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, ?)", {diveId, units});
    }

    static void addSamples(long long diveId, const std::vector<Sample>& samples)
    {
        // ORDNO restarts at 1 on each call, so all samples of one dive must be added in a single
        // call; a Sample naming DIVEID or ORDNO overrides the values set here, since its columns
        // are written after them.
        auto rs = log().openRecordset("DIVEDETAILS", dao::RecordsetType::Table);
        int ordno = 0;
        for (const Sample& s : samples) {
            rs->addNew();
            rs->setValue("DIVEID", diveId);
            rs->setValue("ORDNO", ++ordno);
            for (const auto& [column, value] : s)
                rs->setValue(column, value);
            rs->update();
        }
    }

    // The text report of a dive as its lines; every line must end in CR LF.
    static QStringList report(long long diveId, const QString& delimiter = ",")
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // A failed export is recorded as a test failure, but whatever reached the buffer is still
        // split and returned.
        EXPECT_TRUE(DelimiterOption::ExportDiveDetails(double(diveId), buffer, delimiter));
        return lines(buffer.data());
    }

    static QStringList dl7(long long diveId, int exportNumber = 1)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(DelimiterOption::ExportDL7Level1(double(diveId), buffer, exportNumber));
        return lines(buffer.data());
    }

    // Splitting "a\r\nb\r\n" on CR LF gives a, b and a trailing empty string, which removeLast
    // drops; an empty buffer returns no lines without its ending being checked, and a lone CR or
    // LF inside a line fails the test.
    static QStringList lines(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return {};
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList out = QString::fromUtf8(bytes).split("\r\n");
        out.removeLast();
        for (const QString& l : out)
            EXPECT_FALSE(l.contains('\n') || l.contains('\r')) << l.toStdString();
        return out;
    }

    static QString text(int n) { return Global_Functions::GetText(n); }

    static QStringList prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }

    static QStringList exported(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    testsupport::TempDir dir;

private:
    QByteArray savedHome_;
    QLocale savedLocale_;
};

} // namespace exporttest
