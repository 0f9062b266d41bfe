// The Dive view's tank labels stand once beside the tank pages and serve
// each of them: every label stays on the row of its boxes, also after the
// window went down for the transfer dialog and came back at another size.
// With KB_SHOT_DIR set the view is saved there as PNG before and after.
#include "tests/shell/ShellFixture.h"

#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "tests/support/ScreenCheck.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Each label's vertical centre against its box's on the page shown.
QStringList TankRowsOff(QWidget* dive)
{
    QStringList off;
    auto* labels = dive->findChild<QGridLayout*>(QStringLiteral("TankLabelsLay"));
    auto* tabs = dive->findChild<QTabWidget*>(QStringLiteral("SmartTab2"));
    if (!labels || !tabs || !tabs->isVisible())
        return {QStringLiteral("no tank pages shown")};
    auto* grid = qobject_cast<QGridLayout*>(tabs->currentWidget()->layout());
    int compared = 0;
    for (int row = 0; row < labels->rowCount(); ++row) {
        QLayoutItem* l = labels->itemAtPosition(row, 0);
        QLayoutItem* b = grid ? grid->itemAtPosition(row, 0) : nullptr;
        auto* label = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (!label || !b || !b->widget() || !label->isVisible() || !b->widget()->isVisible())
            continue;
        const QWidget* box = b->widget();
        const int labelMiddle = label->mapTo(dive, label->rect().center()).y();
        const int boxMiddle = box->mapTo(dive, box->rect().center()).y();
        ++compared;
        if (std::abs(labelMiddle - boxMiddle) > 2)
            off << QStringLiteral("%1 at y %2, %3 at y %4")
                       .arg(label->objectName())
                       .arg(labelMiddle)
                       .arg(box->objectName())
                       .arg(boxMiddle);
    }
    if (compared < 5)
        off << QStringLiteral("only %1 rows compared").arg(compared);
    return off;
}

class TankLabels : public ShellTest {
protected:
    // The sample log, on its last dive: three tanks.
    void StartOnSample()
    {
        ASSERT_FALSE(CopySampleLog().isEmpty()) << "the build makes the sample log";
        ASSERT_TRUE(Start());
        window->show();
        window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
        settle();
    }

    DiveFrm* DiveView()
    {
        Click(QStringLiteral("Dive"));
        settle();
        return qobject_cast<DiveFrm*>(window->visibleForm());
    }

    // Every tank page in turn: the labels on the rows of its boxes.
    void ExpectAligned(const QString& when)
    {
        DiveFrm* dive = DiveView();
        ASSERT_NE(dive, nullptr);
        QTabWidget* tabs = dive->SmartTab2();
        for (int page = 0; page < tabs->count(); ++page) {
            if (!tabs->isTabEnabled(page))
                continue;
            tabs->setCurrentIndex(page);
            settle();
            testsupport::saveShot(window.get(), QStringLiteral("tanks-%1-%2").arg(when).arg(page + 1));
            const QStringList off = TankRowsOff(dive);
            EXPECT_TRUE(off.isEmpty()) << when.toStdString() << ", page " << page + 1 << ":\n  "
                                       << off.join(QStringLiteral("\n  ")).toStdString();
        }
        tabs->setCurrentIndex(0);
    }

    // Add Dive › download: the transfer dialog shown as the diver sees it,
    // then closed without a transfer.
    void ShowTransferDialog()
    {
        ModalForms::Clear();
        ModalForms::Queue([](QDialog& d) {
            auto& dialog = dynamic_cast<AddDiveOption&>(d);
            dialog.Option1(1)->setChecked(true);
            dialog.OkCmd_Click();
            return d.result();
        });
        bool shown = false;
        ModalForms::Queue([&shown](QDialog& d) {
            EXPECT_NE(dynamic_cast<CommFrm*>(&d), nullptr);
            d.show();
            settle();
            shown = d.isVisible();
            d.reject();
            return int(QDialog::Rejected);
        });
        window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
        settle();
        ASSERT_TRUE(shown);
        ASSERT_EQ(ModalForms::Shown(), QStringList({"AddDiveOption", "CommFrm"}));
    }
};

TEST_F(TankLabels, StayOnTheirRowsAfterTheTransferDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartOnSample());
    ASSERT_NO_FATAL_FAILURE(ExpectAligned(QStringLiteral("before")));
    ASSERT_NO_FATAL_FAILURE(ShowTransferDialog());
    ExpectAligned(QStringLiteral("after"));
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    ExpectAligned(QStringLiteral("after-last"));
    // And once more, the view already in front.
    ASSERT_NO_FATAL_FAILURE(ShowTransferDialog());
    ExpectAligned(QStringLiteral("again"));
}

} // namespace
