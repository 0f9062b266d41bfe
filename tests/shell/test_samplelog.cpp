// The shipped sample log in the real main window: what a new diver sees
// first. Every view shows its own data, the owner's cards are listed, the
// history sums the gas used, the units switch works on a dive entered by
// hand, and looking at every dive and every view writes nothing.
#include "dive/DivesListingFrm.h"
#include "platform/commandbar/CommandBar.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/PropertyGrid.h"
#include "queries/HistoryFrm.h"
#include "queries/QueriesFrm.h"
#include "tests/shell/ShellFixture.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

const QString kSampleName = QStringLiteral("Sample Diver 1.0.9.kbk");

// One digest per table of the whole file, read on a connection of its own.
std::map<QString, QByteArray> Tables(const QString& path)
{
    std::map<QString, QByteArray> out;
    auto db = dao::Database::open(path, false, true);
    for (const QString& table : db->tableNames()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        auto rs = db->openRecordset(QStringLiteral("SELECT rowid, * FROM [%1] ORDER BY rowid").arg(table),
                                    dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const dao::Variant v = rs->value(i);
                hash.addData(QByteArray::number(int(v.type())) + ':' + (v.isNull() ? QByteArray() : v.toBytes())
                             + '\x1f');
            }
            hash.addData("\x1e");
        }
        out[table] = hash.result();
    }
    db->close();
    return out;
}

// Each value of DIVEDATA by DIVEID and column, for saying which changed.
std::map<QString, QString> DiveCells(const QString& path)
{
    std::map<QString, QString> out;
    auto db = dao::Database::open(path, false, true);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM DIVEDATA"), dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QString id = rs->value(QStringLiteral("DIVEID")).toString();
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const dao::Variant v = rs->value(i);
            out[id + QLatin1Char(' ') + rs->fieldName(i)] = v.isNull() ? QStringLiteral("Null") : v.toString();
        }
    }
    db->close();
    return out;
}

QStringList ChangedCells(const std::map<QString, QString>& a, const std::map<QString, QString>& b)
{
    QStringList out;
    for (const auto& [cell, value] : a) {
        const auto it = b.find(cell);
        if (it == b.end() || it->second != value)
            out << cell + QStringLiteral(": ") + value + QStringLiteral(" -> ")
                    + (it == b.end() ? QString() : it->second);
    }
    return out;
}

QStringList ChangedTables(const std::map<QString, QByteArray>& a, const std::map<QString, QByteArray>& b)
{
    QStringList out;
    for (const auto& [table, digest] : a) {
        const auto it = b.find(table);
        if (it == b.end() || it->second != digest)
            out << table;
    }
    return out;
}

// Every text a view shows: boxes, labels, lists, grids and the rows of the
// keyed controls.
QStringList ShownTexts(QWidget* form)
{
    QStringList out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            out << e->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out << c->currentText();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            out << p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            out << t->toPlainText();
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel& m = *v->model();
            for (int r = 0; r < m.rowCount(); ++r)
                for (int c = 0; c < m.columnCount(); ++c)
                    out << m.data(m.index(r, c)).toString();
        }
        if (auto* owner = dynamic_cast<commandbar::ItemOwner*>(w)) {
            for (int i = 0; i < owner->count(); ++i)
                out << owner->itemAt(i).caption() << owner->itemAt(i).text();
        }
    }
    return out;
}

bool Shows(QWidget* form, const QString& text)
{
    for (const QString& shown : ShownTexts(form))
        if (shown.contains(text))
            return true;
    return false;
}

class SampleLogTest : public ShellTest {
protected:
    // The shipped log copied for the diver, as the first start copies it,
    // and the program started on it.
    void StartOnSample()
    {
        path_ = CopySampleLog();
        ASSERT_FALSE(path_.isEmpty()) << "the build makes the sample log";
        ASSERT_TRUE(Start());
        ASSERT_TRUE(LogDatabase);
    }

    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    // Moves to the first dive, then calls f on every dive in turn.
    template <class F> void EveryDive(F&& f)
    {
        Key("FirstDive");
        for (int n = 0; n < 12; ++n) {
            SCOPED_TRACE(n + 1);
            f();
            Key("NextDive");
        }
    }

    QString path_;
};

TEST_F(SampleLogTest, EveryViewShowsItsOwnData)
{
    StartOnSample();
    struct Case {
        const char* nav;
        const char* form;
        QString shown;
    } cases[] = {
        {"Personal", "PersonalFrm", QStringLiteral("Harbourtown")},
        // A new diver's first look: the first of the maker's models with its factory settings.
        {"DiveComputer", "DCFrm", QStringLiteral("DRAVONE 2")},
        {"Dive", "DiveFrm", QStringLiteral("North Wall")},
        {"Buddies", "BuddiesFrm", QStringLiteral("Robin Marsh")},
        {"Location", "LocationFrm", QStringLiteral("Turtle Bay")},
        {"Details", "DetailsFrm", QStringLiteral("21.9")},
        {"Gear", "GearFrm", QStringLiteral("Warm water")},
        {"History", "HistoryFrm", QStringLiteral("12")},
        // The query of every dive, run.
        {"Queries", "QueriesFrm", QStringLiteral("North Wall")},
    };
    Key("FirstDive");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nav);
        Click(QString::fromLatin1(c.nav));
        ASSERT_EQ(VisibleView(), QString::fromLatin1(c.form));
        if (auto* queries = qobject_cast<QueriesFrm*>(window->visibleForm()))
            queries->Cmd_ItemClick(QStringLiteral("Run"));
        EXPECT_TRUE(Shows(window->visibleForm(), c.shown))
            << ShownTexts(window->visibleForm()).join(u'|').toStdString();
    }
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(SampleLogTest, PersonalViewListsTheOwnersCards)
{
    StartOnSample();
    Click(QStringLiteral("Personal"));
    ASSERT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    auto* grid = window->visibleForm()->findChild<commandbar::PropertyGrid*>(QStringLiteral("PInfo"));
    ASSERT_NE(grid, nullptr);
    // The newest card, as the view sums it up.
    EXPECT_EQ(grid->item(QStringLiteral("LICENSES")).text(),
              QStringLiteral("08/05/2025.Nitrox Diver.Harbourtown Dive School.HDS-25-0057"));
    EXPECT_EQ(grid->item(QStringLiteral("NAME")).text(), QStringLiteral("Sample Diver"));
}

TEST_F(SampleLogTest, HistoryShowsTheGasUsed)
{
    StartOnSample();
    Click(QStringLiteral("History"));
    auto* history = qobject_cast<HistoryFrm*>(window->visibleForm());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->TotalTxt(0)->text(), QStringLiteral("12"));
    // Litres: the diver's units are metric.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d[\\d,]*(\\.\\d+)? L$")).match(history->TotalTxt(2)->text()).hasMatch())
        << history->TotalTxt(2)->text().toStdString();
}

// A dive entered by hand is not a dive computer's: the diver may switch
// between metric and imperial units on it, and the choice is kept.
TEST_F(SampleLogTest, UnitsSwitchOnADiveEnteredByHand)
{
    StartOnSample();
    Click(QStringLiteral("Dive"));
    bool found = false;
    EveryDive([&] {
        if (!found && CurrentDive.CurrentModelID == 0 && CurrentDive.CurrentDataType == 0)
            found = true;
    });
    ASSERT_TRUE(found) << "the sample holds a dive entered by hand";
    Key("FirstDive");
    while (CurrentDive.CurrentModelID != 0)
        Key("NextDive");
    ASSERT_EQ(UnitSystem, 0) << "the sample diver uses metric units";
    Key("Imperial");
    EXPECT_EQ(UnitSystem, 1);
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Imperial")).isPressed());
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select UNITS from DIVE_DC_SETTINGS where DIVEID = -1")).toInt(), 0);
    Key("Metric");
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select UNITS from DIVE_DC_SETTINGS where DIVEID = -1")).toInt(), 1);
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

// Opening the sample, showing every dive in the Dive view and in the
// profile, and visiting every view writes nothing: what the views would
// complete is complete already.
TEST_F(SampleLogTest, LookingAtEveryDiveWritesNothing)
{
    const QString shipped = QDir(paths::programFolder()).filePath(kSampleName);
    const auto before = Tables(shipped);
    const auto cellsBefore = DiveCells(shipped);
    StartOnSample();
    Click(QStringLiteral("Dive"));
    EveryDive([] {});
    Click(QStringLiteral("Details"));
    EveryDive([] {});
    for (const char* nav : {"Personal", "DiveComputer", "Buddies", "Location", "Gear", "History", "Queries"})
        Click(QString::fromLatin1(nav));
    window.reset();
    ResetShared();
    const QStringList changed = ChangedTables(before, Tables(path_));
    EXPECT_TRUE(changed.isEmpty())
        << "looking wrote " << changed.join(QStringLiteral(", ")).toStdString() << ": "
        << ChangedCells(cellsBefore, DiveCells(path_)).join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

// A downloaded dive shows the depth alarm its dive computer was set to, in
// the computer's own units: one the model can reach, not a number of feet
// read as metres (130 M on a computer whose range ends at 100 m).
TEST_F(SampleLogTest, DepthAlarmsAreWithinTheirComputersRange)
{
    StartOnSample();
    Click(QStringLiteral("Dive"));
    int alarms = 0;
    EveryDive([&] {
        auto* grid = window->visibleForm()->findChild<commandbar::PropertyGrid*>(QStringLiteral("Properties"));
        ASSERT_NE(grid, nullptr);
        if (!grid->contains(QStringLiteral("MAXDEPTH")))
            return;
        const QString shown = grid->item(QStringLiteral("MAXDEPTH")).text();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+) (FT|M)$")).match(shown);
        ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
        const double feet =
            m.captured(2) == QLatin1String("M") ? m.captured(1).toDouble() / 0.3048 : m.captured(1).toDouble();
        const int range = LogDatabase
                              ->scalar(QStringLiteral("Select MAXDEPTH from DC_PROPERTIES where MODELID = %1")
                                           .arg(CurrentDive.CurrentModelID))
                              .toInt();
        ASSERT_GT(range, 0) << "model " << CurrentDive.CurrentModelID;
        EXPECT_LE(feet, range) << shown.toStdString() << " on model " << CurrentDive.CurrentModelID;
        ++alarms;
    });
    EXPECT_GT(alarms, 0) << "the sample holds dives of the maker's computers";
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

} // namespace

// Each dive reads in its own hour format wherever it is shown, whatever view
// was in front when it became current: the sample's DL7 import (#9) keeps
// 12-hour times, its first dive (#1) 24-hour ones.
TEST_F(SampleLogTest, EachDiveReadsInItsOwnHourFormatWhateverTheView)
{
    StartOnSample();
    window->show();
    const auto ltdTime = [this] { return window->SmartUI1()->item(QStringLiteral("LTD")).text().section(u' ', 2); };
    // The status bar's item reads its label, ": " and the time.
    const auto statusTime = [this] {
        return window->SmartStatusBar()->item(QStringLiteral("Time")).caption().section(QStringLiteral(": "), 1);
    };
    const auto toNinth = [this] {
        Key("FirstDive");
        while (CurrentDive.LIFETIMEDIVENO != dao::Variant(9))
            Key("NextDive");
    };
    for (const char* nav : {"Details", "Dive", "Location", "Gear", "History", "Buddies"}) {
        SCOPED_TRACE(nav);
        Click(QString::fromLatin1(nav));
        toNinth();
        EXPECT_EQ(ltdTime(), QStringLiteral("09:45 AM"));
        EXPECT_EQ(statusTime(), QStringLiteral("09:45 AM"));

        // By the tool bar.
        Key("FirstDive");
        ASSERT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(1));
        EXPECT_EQ(HourFormat, 0);
        EXPECT_EQ(ltdTime(), QStringLiteral("09:40"));
        EXPECT_EQ(statusTime(), QStringLiteral("09:40"));

        // By the dives drop-down.
        toNinth();
        auto* box = qobject_cast<QComboBox*>(window->SmartUI1()->widgetFor(QStringLiteral("LTD")));
        ASSERT_NE(box, nullptr);
        box->showPopup();
        auto* list = qobject_cast<DivesListingFrm*>(window->SmartUI1()->dropDownPanel());
        ASSERT_NE(list, nullptr);
        commandbar::GridList* grid = list->NewGrid();
        int first = -1;
        for (int r = 0; r < grid->listCount() && first < 0; ++r)
            if (grid->cellText(r, 1) == QLatin1String("1"))
                first = r;
        ASSERT_GE(first, 0);
        grid->setListIndex(first);
        list->NewGrid_Click();
        QCoreApplication::processEvents();
        ASSERT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(1));
        EXPECT_EQ(ltdTime(), QStringLiteral("09:40"));
        EXPECT_EQ(statusTime(), QStringLiteral("09:40"));
    }
    // The Dive view of #1 reads the same.
    Click(QStringLiteral("Dive"));
    auto* dive = qobject_cast<DiveFrm*>(window->visibleForm());
    ASSERT_NE(dive, nullptr);
    EXPECT_EQ(dive->Masked1(1)->text(), QStringLiteral("09:40"));
    EXPECT_FALSE(dive->AMPM_Opt(0)->isVisible());
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}
