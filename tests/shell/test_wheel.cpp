// The mouse wheel over the boxes of the first seven views, on the sample log
// in the real main window: a drop-down, number or date box the diver has
// not clicked or tabbed into keeps its value, the notch scrolls the view and
// the log stays as it was (a cylinder picked in the Dive view would be
// stored at once); once entered, by a click of either button or by Tab, a
// box takes the wheel, also after its list has opened and closed. The boxes
// are found by walking each view, so a box added later is covered too.
#include "platform/system/WheelRule.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WheelNotch.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <functional>
#include <map>

using testsupport::boxValue;
using testsupport::NotchFrom;
using testsupport::wheelNotch;

namespace {

// The views by their navigation keys, in view order.
const char* const kViews[] = {"Personal", "DiveComputer", "Dive", "Buddies", "Location", "Details", "Gear"};

// Every row of every table, as text, read on a connection of its own.
std::map<QString, QStringList> Rows(const QString& path)
{
    std::map<QString, QStringList> out;
    auto db = dao::Database::open(path, false, true);
    for (const QString& table : db->tableNames()) {
        auto rs = db->openRecordset(QStringLiteral("SELECT rowid, * FROM [%1] ORDER BY rowid").arg(table),
                                    dao::RecordsetType::Snapshot);
        QStringList& rows = out[table];
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const dao::Variant v = rs->value(i);
                cells << rs->fieldName(i) + QLatin1Char('=')
                        + (v.isNull() ? QStringLiteral("Null") : QString::fromLatin1(v.toBytes().toHex()));
            }
            rows << cells.join(QLatin1Char(' '));
        }
    }
    db->close();
    return out;
}

QStringList ChangedTables(const std::map<QString, QStringList>& before, const std::map<QString, QStringList>& after)
{
    QStringList out;
    for (const auto& [table, rows] : before) {
        const auto it = after.find(table);
        if (it == after.end() || it->second != rows)
            out << table;
    }
    return out;
}

// The nearest scroll area around a box that can still scroll down.
QScrollBar* ScrollingBarAround(QWidget* box)
{
    for (QWidget* p = box->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->verticalScrollBar()->maximum() > 0)
            return area->verticalScrollBar();
    return nullptr;
}

class WheelTest : public ShellTest {
protected:
    void StartOnSample()
    {
        path_ = CopySampleLog();
        ASSERT_FALSE(path_.isEmpty()) << "the build makes the sample log";
        ASSERT_TRUE(Start());
        ASSERT_TRUE(LogDatabase);
        EXPECT_TRUE(sys::wheelRuleInstalled()) << "the program's start-up installs the rule";
        // Smaller than the views, so that they scroll.
        window->show();
        window->resize(760, 420);
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }

    // The enabled boxes of the view in front.
    QList<QWidget*> Boxes()
    {
        QList<QWidget*> out;
        for (QWidget* w : window->visibleForm()->findChildren<QWidget*>())
            if (sys::isWheelBox(w) && w->isEnabled())
                out << w;
        return out;
    }

    // As the diver does: a click on the navigation bar, which takes the
    // focus, and the view it names comes to the front.
    void Show(const char* nav)
    {
        auto* list = window->SmartBar()->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        QApplication::setActiveWindow(window.get());
        list->setFocus(Qt::MouseFocusReason);
        Click(QString::fromLatin1(nav));
        QCoreApplication::processEvents();
    }

    QString path_;
};

TEST_F(WheelTest, ABoxNotEnteredKeepsItsValueAndTheViewScrolls)
{
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    // The last dive: three tanks, each with its cylinder.
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    const auto before = Rows(path_);
    QSet<QString> covered;
    for (const char* nav : kViews) {
        ASSERT_NO_FATAL_FAILURE(Show(nav));
        // The focus stays where it is, on the navigation bar or wherever
        // the view put it.
        QWidget* const focus = QApplication::focusWidget();
        ASSERT_FALSE(focus && sys::isWheelBox(focus)) << focus->objectName().toStdString();
        for (QWidget* box : Boxes()) {
            SCOPED_TRACE(std::string(nav) + " " + box->objectName().toStdString());
            covered << box->objectName();
            EXPECT_NE(box->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives no focus";
            const QString value = boxValue(box);
            QScrollBar* bar = ScrollingBarAround(box);
            if (bar)
                bar->setValue(0);
            wheelNotch(box, -120);
            EXPECT_EQ(boxValue(box), value) << "a notch down";
            if (bar) {
                EXPECT_GT(bar->value(), 0) << "the view scrolls down";
            }
            wheelNotch(box, 120);
            EXPECT_EQ(boxValue(box), value) << "a notch up";
            if (bar) {
                EXPECT_EQ(bar->value(), 0) << "and back up";
            }
            EXPECT_EQ(QApplication::focusWidget(), focus);
        }
    }
    // The boxes a diver scrolls past most: the walk finds them.
    for (const char* name : {"SiteCbo", "LocationCbo", "NewCylList_0", "NewCylList_1", "NewCylList_2", "Combo1_0",
                             "Model_Combo", "BackLiteOpt", "MaxDepthOpt", "ALTTime_Opt", "DateSel"})
        EXPECT_TRUE(covered.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(DiveFormState, 0) << "nothing counts as edited";
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();

    window.reset();
    ResetShared();
    const QStringList changed = ChangedTables(before, Rows(path_));
    EXPECT_TRUE(changed.isEmpty()) << "the wheel wrote " << changed.join(QStringLiteral(", ")).toStdString();
}

// Every box the diver can reach, entered three ways: a left click (a
// drop-down's list opens and Escape closes it), Tab and F4 then Escape, and
// a right click (the view's Add/Delete menu, where it has one, dismissed).
// Each time one notch changes the box.
TEST_F(WheelTest, AnEnteredBoxTakesTheWheel)
{
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    auto* nav = window->SmartBar()->findChild<QListWidget*>();
    ASSERT_NE(nav, nullptr);
    const struct {
        const char* how;
        std::function<void(QWidget*)> enter;
    } roads[] = {
        {"a left click, its list or calendar dismissed",
         [](QWidget* box) {
             QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, testsupport::popupSpot(box));
         }},
        {"Tab, then F4 and Escape",
         [](QWidget* box) {
             box->setFocus(Qt::TabFocusReason);
             testsupport::pressKey(Qt::Key_F4);
         }},
        {"a right click, its menu dismissed",
         [](QWidget* box) {
             QTest::mouseClick(box, Qt::RightButton);
         }},
    };
    int entered = 0;
    int listsOpened = 0;
    for (const char* view : kViews) {
        ASSERT_NO_FATAL_FAILURE(Show(view));
        for (QWidget* box : Boxes()) {
            // A box the diver can reach: shown, in the focus chain, with a
            // choice to make.
            auto* combo = qobject_cast<QComboBox*>(box);
            if (!box->isVisible() || box->focusPolicy() == Qt::NoFocus || (combo && combo->count() < 2))
                continue;
            for (const auto& road : roads) {
                SCOPED_TRACE(std::string(view) + " " + box->objectName().toStdString() + ", " + road.how);
                // Away from the box first, as the diver's hand on the navigation bar.
                QApplication::setActiveWindow(window.get());
                nav->setFocus(Qt::MouseFocusReason);
                QCoreApplication::processEvents();
                road.enter(box);
                QCoreApplication::processEvents();
                if (combo && combo->view()->isVisible())
                    ++listsOpened;
                ASSERT_TRUE(testsupport::dismissPopups());
                ASSERT_TRUE(box->hasFocus());
                const QString value = boxValue(box);
                // One way or the other, as the value's end allows.
                wheelNotch(box, -120);
                if (boxValue(box) == value)
                    wheelNotch(box, 120);
                EXPECT_NE(boxValue(box), value);
                ++entered;
            }
        }
    }
    EXPECT_GT(entered, 60);
    EXPECT_GT(listsOpened, 40) << "the drop-downs' own lists opened and closed";
}

} // namespace
