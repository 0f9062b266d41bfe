// The status bar: text panes by key, each with its own visibility, and the
// bar's own visibility.
#include "platform/commandbar/StatusBar.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

using namespace commandbar;

namespace {

// Creates the bar with the window as its parent and installs it. It then adds six panes, and the
// order of the addPane calls is the left-to-right order the first test checks.
StatusBar* build(QMainWindow& window)
{
    auto* bar = new StatusBar(&window);
    window.setStatusBar(bar);
    for (const char* key : {"LTDN", "Date", "Time", "Model", "Location", "Site"})
        bar->addPane(key);
    return bar;
}

} // namespace

TEST(StatusBar, PanesShowTheirCaptionsLeftToRight)
{
    QMainWindow window;
    StatusBar* bar = build(window);
    // Panes only get laid-out x positions, and isVisible only reports true, once the window is
    // shown. Every check after this relies on it.
    ASSERT_TRUE(cbtest::showAndWait(window));

    bar->item("LTDN").setCaption("LTDN#: 12");
    bar->item("Date").setCaption("Date: 01/02/2023");
    EXPECT_EQ(bar->paneLabel("LTDN")->text(), "LTDN#: 12");
    EXPECT_EQ(bar->paneLabel("Date")->text(), "Date: 01/02/2023");
    EXPECT_LT(bar->paneLabel("LTDN")->x(), bar->paneLabel("Date")->x());
    // Model and Site are not next to each other, so this checks that the order holds across the
    // bar and not just for the first pair.
    EXPECT_LT(bar->paneLabel("Model")->x(), bar->paneLabel("Site")->x());
    // No pane was added under "Buddy". Both lookups throw KeyError rather than handing back a null
    // pane.
    EXPECT_THROW(bar->item("Buddy"), KeyError);
    EXPECT_THROW(bar->paneLabel("Buddy"), KeyError);
}

TEST(StatusBar, APaneHidesOnItsOwnAndKeepsItsText)
{
    QMainWindow window;
    StatusBar* bar = build(window);
    ASSERT_TRUE(cbtest::showAndWait(window));

    bar->item("Location").setCaption("Location: Bonaire");
    bar->item("Location").setVisible(false);
    EXPECT_FALSE(bar->paneLabel("Location")->isVisible());
    // Hiding one pane leaves its neighbour shown.
    EXPECT_TRUE(bar->paneLabel("Site")->isVisible());
    EXPECT_FALSE(bar->item("Location").isVisible());
    bar->item("Location").setVisible(true);
    EXPECT_TRUE(bar->paneLabel("Location")->isVisible());
    EXPECT_EQ(bar->paneLabel("Location")->text(), "Location: Bonaire");
}

TEST(StatusBar, TheWholeBarHidesAndComesBackWithItsPanesAsTheyWere)
{
    QMainWindow window;
    StatusBar* bar = build(window);
    ASSERT_TRUE(cbtest::showAndWait(window));
    bar->item("Model").setCaption("Model: Q1");
    bar->item("Site").setVisible(false);

    bar->setVisible(false);
    EXPECT_FALSE(bar->isVisible());
    // The new caption must still be shown once the bar comes back, so captions are not dropped
    // while the bar is hidden.
    bar->item("Model").setCaption("Model: Q2");   // written while hidden

    bar->setVisible(true);
    EXPECT_TRUE(bar->paneLabel("Model")->isVisible());
    EXPECT_EQ(bar->paneLabel("Model")->text(), "Model: Q2");
    EXPECT_FALSE(bar->paneLabel("Site")->isVisible());   // hidden on its own, stays so
}
