// Every view and dialog of Keelbook on the sample log, at the size it opens
// with, in imperial and in metric units, in each of the desktops' fonts:
// nothing cut, every caption beside its box. With KB_SHOT_DIR set the screens
// are saved there as PNG files for a person to look at.
#include "tests/shell/ShellFixture.h"
#include "tests/support/DesktopFonts.h"
#include "tests/support/ScreenCheck.h"

#include "places/CylinderFrm.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QString faultText(const QStringList& faults)
{
    return QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "));
}

} // namespace

class ScreensTest : public ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The first start of a new diver: the sample log, copied and opened.
    void StartOnSample()
    {
        registry::remove(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey,
                         QStringLiteral("Kindler"));
        ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("schedule")); });
        ASSERT_TRUE(Start());
        window->show();
        settle();
    }

    // Shows a dialog as it opens, looks at it and closes it.
    int Look(QDialog& dialog, const QString& name)
    {
        dialog.show();
        settle();
        testsupport::saveShot(&dialog, font_ + prefix_ + name);
        const QStringList faults = testsupport::screenFaults(&dialog);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << faultText(faults).toStdString();
        dialog.reject();
        return int(QDialog::Rejected);
    }

    void LookAtWindow(const QString& name)
    {
        settle();
        testsupport::saveShot(window.get(), font_ + prefix_ + name);
        const QStringList faults = testsupport::screenFaults(window.get());
        EXPECT_TRUE(faults.isEmpty()) << (prefix_ + name).toStdString() << faultText(faults).toStdString();
    }

    QString font_; // the font's part of a screenshot's name
    QString prefix_;
};

// Each tank label stands on the row of its boxes on the tank page shown.
void expectTankRowsAligned(QWidget* dive, const QString& name)
{
    auto* labels = dive->findChild<QGridLayout*>(QStringLiteral("TankLabelsLay"));
    auto* tabs = dive->findChild<QTabWidget*>(QStringLiteral("SmartTab2"));
    ASSERT_TRUE(labels && tabs);
    if (!tabs->isVisible())
        return;
    auto* page = tabs->currentWidget()->layout();
    auto* grid = qobject_cast<QGridLayout*>(page);
    ASSERT_NE(grid, nullptr);
    for (int row = 1; row <= 10; ++row) {
        QLayoutItem* l = labels->itemAtPosition(row, 0);
        QLayoutItem* b = grid->itemAtPosition(row, 0);
        if (!l || !b || !l->widget() || !b->widget() || !l->widget()->isVisible())
            continue;
        const QWidget* label = l->widget();
        const QWidget* box = b->widget();
        const int middle = label->mapTo(dive, label->rect().center()).y();
        const QRect boxRect(box->mapTo(dive, QPoint(0, 0)), box->size());
        EXPECT_TRUE(middle >= boxRect.top() && middle <= boxRect.bottom())
            << name.toStdString() << ": " << label->objectName().toStdString() << " at y " << middle << ", "
            << box->objectName().toStdString() << " from " << boxRect.top() << " to " << boxRect.bottom();
    }
}

TEST_P(ScreensTest, EveryViewAndDialogReadsCleanlyAtItsDefaultSize)
{
    const testsupport::DesktopFont font(GetParam());
    ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    font_ = QString::fromLatin1(GetParam()).remove(QLatin1Char(' ')) + QLatin1Char('-');
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    const QSize size = window->size();
    EXPECT_EQ(size, QSize(1024, 720));
    for (const int units : {1, 0}) {
        SCOPED_TRACE(units);
        // The sample's dive computer keeps its own units, so the bar refuses
        // to switch while one of its dives is shown: the views are opened
        // afresh under each system instead.
        for (int view = 1; view <= View::Count; ++view)
            window->CloseForm(view);
        UnitSystem = units;
        MDI_Module::ApplyUnits();
        MDI_Module::ReloadDiveList();
        prefix_ = units ? QStringLiteral("imperial-") : QStringLiteral("metric-");
        for (const char* view :
             {"Personal", "DiveComputer", "Dive", "Details", "Location", "Gear", "Buddies", "History", "Queries"}) {
            Click(QString::fromLatin1(view));
            if (QString::fromLatin1(view) == QLatin1String("Queries")) {
                if (auto* run = window->visibleForm()->findChild<commandbar::ToolBar*>(QStringLiteral("Cmd")))
                    emit run->itemClicked(QStringLiteral("Run"));
            }
            LookAtWindow(QString::fromLatin1(view));
            EXPECT_EQ(window->size(), size) << view << ": the window keeps its size; a larger view scrolls";
            if (QString::fromLatin1(view) == QLatin1String("Dive"))
                expectTankRowsAligned(window->visibleForm(), prefix_ + QStringLiteral("Dive"));
        }
        // The last dive of the sample, on its second tank.
        window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
        Click(QStringLiteral("Dive"));
        if (auto* tabs = window->visibleForm()->findChild<QTabWidget*>(QStringLiteral("SmartTab2")))
            tabs->setCurrentIndex(tabs->count() - 1);
        LookAtWindow(QStringLiteral("Dive-last"));
        expectTankRowsAligned(window->visibleForm(), prefix_ + QStringLiteral("Dive-last"));
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    }
    prefix_.clear();

    ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("export")); });
    window->ExportData();
    ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("print")); });
    window->PrintLog();
    ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("about")); });
    window->mnuAbout_Click();
    ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("adddive")); });
    window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
    ModalForms::Queue([this](QDialog& d) { return Look(d, QStringLiteral("cylinders")); });
    CylinderFrm::ShowCatalogue(window.get());
    EXPECT_EQ(
        ModalForms::Shown(),
        QStringList({"KindlerOptFrm", "DelimiterOption", "PrintOption", "frmAbout", "AddDiveOption", "CylinderFrm"}));
}

INSTANTIATE_TEST_SUITE_P(Fonts, ScreensTest, ::testing::ValuesIn(testsupport::kDesktopFonts),
                         testsupport::fontParamName);
