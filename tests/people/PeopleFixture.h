#pragma once
// The main window offscreen on a log made from the template, with the owner,
// the persons and the links a test sets up, and a snapshot of the tables the
// people views may write.
#include "people/BuddiesFrm.h"
#include "people/LicensesFrm.h"
#include "people/PeopleState.h"
#include "people/PersonalFrm.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/PropertyGrid.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

class PeopleTest : public ShellTest {
protected:
    // Makes a log of n dives, lets `fill` write into it, and starts.
    template <class Fill> std::vector<long long> StartWith(int dives, Fill&& fill)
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

    static void Exec(dao::Database& db, const QString& sql) { db.execute(sql); }
    static void Exec(const QString& sql) { LogDatabase->execute(sql); }
    static long long Count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    static QString Text(const QString& sql) { return LogDatabase->scalar(sql).toStringOr(QStringLiteral("<null>")); }

    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    template <class Frm> Frm* Show(const char* navKey)
    {
        Click(QString::fromLatin1(navKey));
        return dynamic_cast<Frm*>(window->visibleForm());
    }
    PersonalFrm* Personal() { return dynamic_cast<PersonalFrm*>(window->viewForm(View::Personal)); }

    // A log of `dives` dives with the persons `persons` inserts and one card
    // of the owner's dated 2009/07/14, in metric units, the main window
    // shown and active.
    void StartShownWithACard(int dives, const QString& persons)
    {
        StartWith(dives, [&persons](dao::Database& db) {
            Exec(db, persons);
            Exec(db,
                 QStringLiteral("INSERT INTO LICENSES (ID, USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) "
                                "VALUES (1, 0, '2009/07/14', 'Open Water', 'AA', '11', 'Kim')"));
        });
        UnitSystem = 0;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
    }

    // The tree row of a grid's row, found by its caption; nullptr for none.
    static QTreeWidgetItem* RowOf(commandbar::PropertyGrid* grid, const QString& key)
    {
        const QString caption = QString(grid->item(key).caption()).remove(QLatin1Char('\t'));
        for (QTreeWidgetItemIterator it(grid->treeWidget()); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }

    // Opens a text row's edit box with the mouse, as a double click on its value does.
    static QLineEdit* OpenEditor(commandbar::PropertyGrid* grid, const QString& key)
    {
        QTreeWidget* tree = grid->treeWidget();
        QTreeWidgetItem* row = RowOf(grid, key);
        if (!row)
            return nullptr;
        const QPoint at = tree->visualRect(tree->indexFromItem(row, 1)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return tree->findChild<QLineEdit*>();
    }

    // Every row of the tables, as text, in key order.
    static QString Snapshot(const QStringList& tables)
    {
        QString out;
        for (const QString& t : tables) {
            auto rs =
                LogDatabase->openRecordset(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" ORDER BY rowid"));
            for (; !rs->eof(); rs->moveNext()) {
                out += t + QLatin1Char(':');
                for (int i = 0; i < rs->fieldCount(); ++i)
                    out +=
                        QLatin1Char('|') + (rs->value(i).isNull() ? QStringLiteral("<null>") : rs->value(i).toString());
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    // The prompts of the boxes asked since the last clear.
    static QStringList Asked() { return Prompts(); }

    std::vector<long long> ids_;
};
