// The unit boxes of the dive editor name the units its values are shown in:
// no wheel notch, click or key changes one (nothing would convert the value
// beside it), a wheel notch over one scrolls the view as anywhere else, and
// Tab passes the "min." boxes by.
#include "tests/dive/DiveTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <set>

using namespace divetest;

namespace {

void Wheel(QWidget* w, int delta)
{
    const QPointF at = QPointF(w->rect().center());
    QWheelEvent event(at, QPointF(w->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

QScrollArea* ScrollAreaOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    return nullptr;
}

} // namespace

TEST_F(DiveEditorTest, UnitBoxesCannotBeChangedAndAWheelScrollsTheView)
{
    StartWith({{0, 0, {{"MDEPTH", 72}, {"TDEPTH", 0}, {"TEMP", 77}, {"SPSI", 2900}, {"EPSI", 700}}}}, 0, 1);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // A small window, so that the view scrolls.
    window->resize(640, 420);
    QCoreApplication::processEvents();
    QScrollArea* area = ScrollAreaOf(e);
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the view is taller than the window";

    const QString depth = e->Text3(3)->text();
    std::set<int> checked;
    for (int page = 0; page < e->SmartTab2()->count(); ++page)
    for (int i = 0; i < 14; ++i) {
        e->SmartTab2()->setCurrentIndex(page);
        QComboBox* units = e->Units_Opt(i);
        if (checked.count(i) || !units->isVisibleTo(e))
            continue;
        SCOPED_TRACE(units->objectName().toStdString());
        checked.insert(i);
        const int before = units->currentIndex();
        ASSERT_GE(before, 0);
        EXPECT_EQ(units->focusPolicy(), Qt::NoFocus);

        bar->setValue(0);
        Wheel(units, -120);
        EXPECT_EQ(units->currentIndex(), before) << "a wheel notch down";
        EXPECT_GT(bar->value(), 0) << "the wheel scrolls the view";
        Wheel(units, 120);
        EXPECT_EQ(units->currentIndex(), before) << "a wheel notch up";

        QTest::mouseClick(units, Qt::LeftButton);
        EXPECT_FALSE(units->view()->isVisible()) << "a click opens no list";
        QTest::mouseDClick(units, Qt::LeftButton);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_P, Qt::Key_F4, Qt::Key_Space})
            QTest::keyClick(units, key);
        EXPECT_FALSE(units->view()->isVisible());
        EXPECT_EQ(units->currentIndex(), before) << "after clicks and keys";
    }
    // All but the free dive's average-depth unit and the hidden total.
    EXPECT_EQ(checked.size(), 12u);
    EXPECT_EQ(e->Text3(3)->text(), depth);
    EXPECT_EQ(DiveFormState, 0) << "nothing counts as edited";
}

TEST_F(DiveEditorTest, TabPassesTheMinuteBoxesBy)
{
    StartWith({{0, 0, {{"BTIME", 40}}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    QCoreApplication::processEvents();
    for (QLineEdit* unit : {e->Text3(12), e->Text3(31)}) {
        SCOPED_TRACE(unit->objectName().toStdString());
        EXPECT_EQ(unit->text(), QStringLiteral("min."));
        EXPECT_EQ(unit->focusPolicy(), Qt::NoFocus);
    }
    // Tab through the whole form, from the bottom time on: the focus never
    // lands in a unit box.
    QApplication::setActiveWindow(window.get());
    e->Text3(11)->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), e->Text3(11));
    QStringList visited;
    for (int n = 0; n < 120; ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        visited << at->objectName();
    }
    EXPECT_TRUE(visited.contains(e->Text3(28)->objectName())) << "the tab order reaches the tank's time";
    for (QWidget* unit : {static_cast<QWidget*>(e->Text3(12)), static_cast<QWidget*>(e->Text3(31))})
        EXPECT_FALSE(visited.contains(unit->objectName())) << unit->objectName().toStdString();
    for (int i = 0; i < 14; ++i)
        EXPECT_FALSE(visited.contains(e->Units_Opt(i)->objectName())) << i;
}
