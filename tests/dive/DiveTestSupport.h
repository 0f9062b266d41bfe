#pragma once
// The dive editor in the real main window, offscreen, on logs made from the
// shipped template with dives built by code.
#include "common/base/Global_Functions_Units.h"
#include "dive/DiveFrm.h"
#include "dive/DivesListingFrm.h"
#include "platform/commandbar/GridList.h"
#include "tests/shell/ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <map>

namespace divetest {

using Columns = std::vector<std::pair<QString, dao::Variant>>;

struct DiveSpec {
    int model = 0;
    int type = 0;          // DATATYPE, mode included
    Columns values;        // further columns
    int units = -1;        // the dive's own settings row: device unit code (0 imperial, 1 metric); -1 none
    int hour = 1;          // its hour code (0 12-hour, 1 24-hour)
};

using Row = std::map<QString, dao::Variant>;

class DiveEditorTest : public ShellTest {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ShellTest::TearDown();
    }

    // Starts the program on a log holding the dives, a day apart, in this
    // order; the program's own settings row takes the unit and hour codes.
    std::vector<long long> StartWith(const std::vector<DiveSpec>& dives, int programUnits = 0, int programHour = 1)
    {
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        std::vector<long long> ids;
        {
            auto db = testsupport::makeLog(path);
            dao::Transaction tx(*db);
            for (size_t i = 0; i < dives.size(); ++i) {
                const DiveSpec& d = dives[i];
                const long long id = testsupport::addDive(
                    *db, {{"LIFETIMEDIVENO", int(i + 1)},
                          {"DIVEDATE", QDate(2009, 3, 1).addDays(int(i)).toString("yyyy/MM/dd")},
                          {"DIVETIME", "10:00"},
                          {"MODELID", d.model},
                          {"DATATYPE", d.type},
                          {"CUSTDATA5", 10}});
                for (const auto& [column, value] : d.values)
                    db->execute(QString("Update DIVEDATA set %1 = ? where DIVEID = ?").arg(column), {value, id});
                if (const auto raw = Raw.find(i); raw != Raw.end()) {
                    db->setTypedStorage(false);
                    for (const auto& [column, value] : raw->second)
                        db->execute(QString("Update DIVEDATA set %1 = ? where DIVEID = ?").arg(column), {value, id});
                    db->setTypedStorage(true);
                }
                if (d.units >= 0)
                    db->execute("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) values (?, ?, ?)",
                                {id, d.units, d.hour});
                ids.push_back(id);
            }
            db->execute("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) values (-1, ?, ?)",
                        {programUnits, programHour});
            tx.commit();
            Written.clear();
            for (long long id : ids) {
                auto rs = db->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id},
                                            dao::RecordsetType::Snapshot);
                Row& row = Written[id];
                for (int i = 0; i < rs->fieldCount(); ++i)
                    row[rs->fieldName(i)] = rs->value(i);
            }
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        EXPECT_TRUE(Start());
        return ids;
    }

    // Each dive's row as StartWith wrote it, before the program opened the log.
    std::map<long long, Row> Written;

    // Columns of the nth dive that StartWith writes as they stand, past the
    // log's column types (a kind of 2.5, text where a number belongs).
    std::map<size_t, Columns> Raw;

    // Makes the nth dive (from 0) current and refreshes the visible view, as
    // a move of the dives list does.
    void ShowDive(int n)
    {
        DiveListRs->moveFirst();
        for (int i = 0; i < n; ++i)
            DiveListRs->moveNext();
        CurrentDiveID = DiveListRs->value(QStringLiteral("DIVEID")).toInt();
        window->UpdateMDIInfo(false);
    }

    DiveFrm* OpenEditor(int dive = 0)
    {
        window->show();
        ShowDive(dive);
        Click(QStringLiteral("Dive"));
        auto* view = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
        EXPECT_NE(view, nullptr);
        return view;
    }

    static Row RowOf(long long id)
    {
        Row row;
        auto rs = LogDatabase->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id},
                                             dao::RecordsetType::Snapshot);
        for (int i = 0; i < rs->fieldCount(); ++i)
            row[rs->fieldName(i)] = rs->value(i);
        return row;
    }

    static dao::Variant Column(long long id, const char* column)
    {
        return LogDatabase->scalar(QStringLiteral("Select %1 from DIVEDATA where DIVEID = ?").arg(QString::fromLatin1(column)),
                                   {id});
    }

    // The columns in which two rows differ, with both values.
    static QStringList Differences(const Row& before, const Row& after)
    {
        QStringList out;
        for (const auto& [column, value] : before) {
            const dao::Variant other = after.at(column);
            if (value.isNull() != other.isNull() || value != other)
                out << QStringLiteral("%1: %2 -> %3")
                           .arg(column, value.toStringOr(QStringLiteral("Null")), other.toStringOr(QStringLiteral("Null")));
        }
        return out;
    }

    // The diver types into a box as with the keyboard: focus, select all, keys, leave.
    static void Type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    static QStringList Prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
};

} // namespace divetest
