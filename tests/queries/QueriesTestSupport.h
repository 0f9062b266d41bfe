#pragma once
// Logs for the History and Queries tests: dives given column by column on a
// log made from the shipped template, the program started on it in the real
// main window offscreen.
#include "tests/shell/ShellFixture.h"

#include <QLocale>

#include <algorithm>
#include <utility>
#include <vector>

namespace queriestest {

using Columns = std::vector<std::pair<QString, dao::Variant>>;

class QueriesFixture : public ShellTest {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ShellTest::TearDown();
    }

    // The path of the log the fixture writes.
    QString LogPath() { return LogFile(QStringLiteral("Diver.kbk")); }

    // Writes a log holding the dives (numbered 1, 2, ... in the order given,
    // unless a dive says otherwise) and whatever setup adds, then starts the
    // program on it. Returns the DIVEIDs in the order given.
    template <class Setup>
    std::vector<long long> StartWith(const std::vector<Columns>& dives, Setup&& setup, bool metric = false)
    {
        std::vector<long long> ids;
        {
            auto db = testsupport::makeLog(LogPath());
            dao::Transaction tx(*db);
            for (size_t i = 0; i < dives.size(); ++i) {
                Columns all = {{"LIFETIMEDIVENO", int(i + 1)},
                               {"DIVEDATE", "2010/05/01"},
                               {"DIVETIME", "10:00"},
                               {"DIVENO", 1},
                               {"MODELID", 0},
                               {"DATATYPE", 0},
                               {"CUSTDATA5", 10}};
                for (const auto& [column, value] : dives[i]) {
                    auto it = std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.first == column; });
                    if (it != all.end())
                        it->second = value;
                    else
                        all.emplace_back(column, value);
                }
                auto rs = db->openRecordset(QStringLiteral("DIVEDATA"), dao::RecordsetType::Table);
                rs->addNew();
                for (const auto& [column, value] : all)
                    rs->setValue(column, value);
                ids.push_back(rs->update());
            }
            // The program's units, with 24-hour times: the dives entered by
            // hand follow them.
            db->execute(QStringLiteral("Delete from DIVE_DC_SETTINGS where DIVEID = -1"));
            db->execute(QStringLiteral("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) values (-1, ?, 1)"),
                        {metric ? 1 : 0});
            setup(*db, ids);
            tx.commit();
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), LogPath());
        EXPECT_TRUE(Start());
        window->show();
        return ids;
    }
    std::vector<long long> StartWith(const std::vector<Columns>& dives, bool metric = false)
    {
        return StartWith(
            dives, [](dao::Database&, const std::vector<long long>&) {}, metric);
    }

    // Adds a person of the type (2 captain, 3 crew, 4 buddy) and returns the USERID.
    static long long AddPerson(dao::Database& db, const QString& name, int type)
    {
        db.execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values (?, ?)"), {name, type});
        return db.lastInsertRowId();
    }
    static long long AddRow(dao::Database& db, const QString& sql, const std::vector<dao::Variant>& values)
    {
        db.execute(sql, values);
        return db.lastInsertRowId();
    }

    QString Ltd() const { return window->SmartUI1()->item(QStringLiteral("LTD")).text(); }
    QString Status(const char* key) const { return window->SmartStatusBar()->item(QString::fromLatin1(key)).caption(); }
};

} // namespace queriestest
