#pragma once
// The main window offscreen on a log made from the template, with the dives
// and place rows a test sets up, and a snapshot of the tables the Location
// and Gear views may write.
#include "tests/shell/ShellFixture.h"

#include <QLocale>
#include <QWidget>
#include <map>

class PlacesTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedLanguage_ = LanguageIndex;
    }

    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LanguageIndex = savedLanguage_;
        ShellTest::TearDown();
    }

    // Makes a log of n dives, lets `fill` write into it, and starts.
    template <class Fill>
    std::vector<long long> StartWith(int dives, Fill&& fill)
    {
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        ids_ = MakeLog(path, dives);
        {
            auto db = dao::Database::open(path);
            fill(*db);
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        EXPECT_TRUE(Start());
        return ids_;
    }

    static void Exec(dao::Database& db, const QString& sql, const std::vector<dao::Variant>& params = {})
    {
        db.execute(sql, params);
    }

    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    template <class Frm>
    Frm* Show(const char* navKey)
    {
        Click(QString::fromLatin1(navKey));
        return dynamic_cast<Frm*>(window->visibleForm());
    }

    // Every row of the tables, as text, in key order.
    static QString Snapshot(const QStringList& tables)
    {
        QString out;
        for (const QString& t : tables) {
            auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" ORDER BY rowid"));
            for (; !rs->eof(); rs->moveNext()) {
                out += t + QLatin1Char(':');
                for (int i = 0; i < rs->fieldCount(); ++i)
                    out += QLatin1Char('|') + (rs->value(i).isNull() ? QStringLiteral("<null>") : rs->value(i).toString());
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    static dao::Variant DiveCol(long long id, const QString& column)
    {
        return LogDatabase->scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM DIVEDATA WHERE DIVEID = ?"),
                                   {id});
    }

    std::vector<long long> ids_;
    int16_t savedLanguage_ = 0;
};
