// The tool bar: clicks on its items, check items, drop-downs, the text box
// with a panel of the program's, labels and progress, and that nothing set
// from code raises an event.
#include "platform/commandbar/ToolBar.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace commandbar;
using cbtest::keysOf;

namespace {

// A bar laid out like the main window's.
void build(ToolBar& bar)
{
    // Exit gets the caption "Exit"; NewLog is added without one.
    bar.add("Exit", ItemType::Button, "Exit");
    bar.add("NewLog", ItemType::Button);
    // This separator has an empty key. The separators named bar1 and Blank1 can be looked up by
    // key later.
    bar.add(QString(), ItemType::Separator);
    bar.add("DataMenu", ItemType::DropDown);
    // Children join the drop-down's menu in the order of the addChild calls, which
    // DropDownMenuHoldsItsChildrenInOrder checks.
    bar.addChild("DataMenu", "Import", ItemType::Button, "Import");
    bar.addChild("DataMenu", "Export", ItemType::Button, "Export");
    bar.add("Units", ItemType::DropDown);
    bar.addChild("Units", "Imperial", ItemType::Check, "Imperial");
    bar.addChild("Units", "Metric", ItemType::Check, "Metric");
    bar.add("bar1", ItemType::Separator);
    bar.add("PDCSettings", ItemType::DropDown, "Settings");
    bar.addChild("PDCSettings", "ReadSettings", ItemType::Button, "Read");
    bar.add("LTD", ItemType::TextBox);
    bar.add("Blank1", ItemType::Separator);
    bar.add("FirstDive", ItemType::Button);
    bar.add("NextDive", ItemType::Button);
    bar.add("Message", ItemType::Label);
    bar.add("Progress", ItemType::Progress);
}

} // namespace

TEST(ToolBar, ClickingAnItemRaisesItsKeyOnce)
{
    ToolBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);

    for (const char* key : {"Exit", "NewLog", "Import", "Export", "ReadSettings", "NextDive"}) {
        SCOPED_TRACE(key);
        // Clearing the spy before each key lets the single-element comparison catch both a missing
        // emission and a doubled one.
        clicks.clear();
        // Triggering the QAction goes around any widget. Menu children such as Import and
        // ReadSettings are in the list, so entries raise their own key too.
        bar.action(key)->trigger();
        EXPECT_EQ(keysOf(clicks), QStringList{key});
    }
}

TEST(ToolBar, AClickOnTheToolButtonReachesTheHandler)
{
    QMainWindow window;
    auto* bar = new ToolBar(&window);
    window.addToolBar(bar);
    build(*bar);
    // The real mouse click below needs a shown window with laid-out widgets.
    ASSERT_TRUE(cbtest::showAndWait(window));
    QSignalSpy clicks(bar, &ToolBar::itemClicked);

    // qobject_cast yields null if the bar made some other kind of widget for Exit, and the assert
    // stops the test there.
    auto* button = qobject_cast<QToolButton*>(bar->widgetFor("Exit"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(keysOf(clicks), QStringList{"Exit"});
}

TEST(ToolBar, DropDownParentsSeparatorsAndTheTextBoxRaiseNoClick)
{
    ToolBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);
    for (const char* key : {"DataMenu", "Units", "PDCSettings", "LTD", "bar1", "Blank1", "Message", "Progress"})
        bar.action(key)->trigger();
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ToolBar, DropDownMenuHoldsItsChildrenInOrder)
{
    ToolBar bar;
    build(bar);
    auto* button = qobject_cast<QToolButton*>(bar.widgetFor("Units"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    // The entries in the button's menu are expected to match the addChild order of the Units
    // children.
    const QList<QAction*> entries = button->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    // The menu holds the same QAction object that the bar returns for the key.
    EXPECT_EQ(entries[0], bar.action("Imperial"));
    EXPECT_EQ(entries[1]->text(), "Metric");
    // A menu child gets no widget of its own, and widgetFor returns nullptr for it rather than
    // throwing as it does for an unknown key.
    EXPECT_EQ(bar.widgetFor("Metric"), nullptr);

    bar.item("PDCSettings").setCaption("Dive computer");
    // A caption set on a drop-down reaches the text of its tool button.
    EXPECT_EQ(qobject_cast<QToolButton*>(bar.widgetFor("PDCSettings"))->text(), "Dive computer");

    // A parent that is not a drop-down, or a child of type TextBox, throws invalid_argument. An
    // unknown parent throws KeyError instead, so bad structure and a missing key can be told
    // apart.
    EXPECT_THROW(bar.addChild("Exit", "Other", ItemType::Button), std::invalid_argument);
    EXPECT_THROW(bar.addChild("Units", "Box", ItemType::TextBox), std::invalid_argument);
    EXPECT_THROW(bar.addChild("Missing", "Other", ItemType::Button), KeyError);
}

TEST(ToolBar, SplitButtonRaisesItsOwnKeyAndItsEntries)
{
    ToolBar bar;
    bar.addSplitButton("Play", "Play");
    bar.addChild("Play", "x1", ItemType::Button, "x 1");
    bar.addChild("Play", "x8", ItemType::Button, "x 8");
    // The bar is shown so that the button has a size, which the click position below depends on.
    bar.show();
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);
    auto* button = qobject_cast<QToolButton*>(bar.widgetFor("Play"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    // In MenuButtonPopup mode, a point 4 pixels in and at half height lands on the button's main
    // part, left of the menu arrow. The click therefore raises Play instead of opening the menu.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
    bar.action("x8")->trigger();
    EXPECT_EQ(keysOf(clicks), QStringList({"Play", "x8"}));

    bar.item("Play").setToolTip("Replay");
    EXPECT_EQ(button->toolTip(), "Replay");
    bar.item("Play").setVisible(false);
    EXPECT_FALSE(bar.action("Play")->isVisible());
    // The hidden item's action is triggered directly, and the count must stay at the two clicks
    // recorded above.
    bar.action("Play")->trigger();
    EXPECT_EQ(clicks.count(), 2) << "the action behind the button is not a command of its own";
}

TEST(ToolBar, ACheckItemIsCheckedByEveryClickAndUncheckedOnlyByCode)
{
    ToolBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);
    Item& metric = bar.item("Metric");

    // One trigger marks a Check item pressed, gives it the value 1 and checks its action.
    bar.action("Metric")->trigger();
    EXPECT_TRUE(metric.isPressed());
    EXPECT_EQ(metric.value().toInt(), 1);
    EXPECT_TRUE(bar.action("Metric")->isChecked());

    // Both triggers still raise the key, as the next check shows.
    bar.action("Metric")->trigger();   // a second click leaves it checked
    EXPECT_TRUE(metric.isPressed());
    EXPECT_TRUE(bar.action("Metric")->isChecked());
    EXPECT_EQ(keysOf(clicks), (QStringList{"Metric", "Metric"}));

    // The handler unchecks the other item of the pair.
    bar.item("Imperial").setPressed(true);
    // Unchecking through setValue(0) from code changes the action's state without adding a click,
    // so the count stays at 2.
    metric.setValue(0);
    EXPECT_FALSE(bar.action("Metric")->isChecked());
    EXPECT_TRUE(bar.action("Imperial")->isChecked());
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ToolBar, DisabledOrHiddenItemsFollowTheirFlags)
{
    QMainWindow window;
    auto* bar = new ToolBar(&window);
    window.addToolBar(bar);
    build(*bar);
    ASSERT_TRUE(cbtest::showAndWait(window));
    // An item pushed into the tool bar's overflow menu would report its widget hidden whatever its
    // own flag says.
    window.resize(1600, 300);   // wide enough that no item moves into the overflow menu
    // Lets the resize and the new layout take effect before anything is checked.
    QCoreApplication::processEvents();
    QSignalSpy clicks(bar, &ToolBar::itemClicked);

    bar->item("Metric").setEnabled(false);
    // The disabled Check item must neither raise a click nor become pressed.
    bar->action("Metric")->trigger();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(bar->item("Metric").isPressed());

    // The loop covers a button, the text box, a separator and the label. Some of these may have no
    // widget, hence the null checks below.
    for (const char* key : {"FirstDive", "LTD", "Blank1", "Message"}) {
        SCOPED_TRACE(key);
        bar->item(key).setVisible(false);
        // Widget visibility is checked only after pending events have run.
        QCoreApplication::processEvents();
        EXPECT_FALSE(bar->action(key)->isVisible());
        if (QWidget* w = bar->widgetFor(key)) {
            EXPECT_FALSE(w->isVisible());
        }
        bar->item(key).setVisible(true);
        QCoreApplication::processEvents();   // the bar lays its widgets out again
        EXPECT_TRUE(bar->action(key)->isVisible());
        if (QWidget* w = bar->widgetFor(key)) {
            EXPECT_TRUE(w->isVisible());
        }
    }

    // Disabling the text box item disables its combo box widget.
    bar->item("LTD").setEnabled(false);
    EXPECT_FALSE(bar->widgetFor("LTD")->isEnabled());
}

TEST(ToolBar, PropertiesSetFromCodeRaiseNothing)
{
    ToolBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);
    QSignalSpy drops(&bar, &ToolBar::dropDownRequested);

    // Each setter changes one property from code. Together they cover buttons, check items, the
    // text box, the label, the progress item and a separator. Clearing the selected mark is
    // included, since setting it does raise a click.
    const std::function<void()> setters[] = {
        [&] { bar.item("NextDive").setCaption("Next"); },
        [&] { bar.item("NextDive").setToolTip("Next dive"); },
        [&] { bar.item("NextDive").setEnabled(false); },
        [&] { bar.item("NextDive").setEnabled(true); },
        [&] { bar.item("NextDive").setVisible(false); },
        [&] { bar.item("NextDive").setPressed(true); },
        [&] { bar.item("NextDive").setPressed(false); },
        [&] { bar.item("NextDive").setSelected(false); },
        [&] { bar.item("Metric").setPressed(true); },
        [&] { bar.item("Imperial").setValue(1); },
        [&] { bar.item("LTD").setValue("#12 01/02/2023 10:30"); },
        [&] { bar.item("Message").setCaption("Reading"); },
        [&] { bar.item("Message").setForeColor(QColor(255, 0, 0)); },
        [&] { bar.item("Progress").setValue(50); },
        [&] { bar.item("Blank1").setVisible(false); },
    };
    for (const auto& set : setters)
        set();
    // Neither signal may have fired after all the setters have run.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(drops.count(), 0);
}

TEST(ToolBar, TextBoxShowsItsValueAndToolTip)
{
    ToolBar bar;
    build(bar);
    // The text box item is backed by a QComboBox.
    auto* box = qobject_cast<QComboBox*>(bar.widgetFor("LTD"));
    ASSERT_NE(box, nullptr);
    bar.item("LTD").setValue("#12 01/02/2023 10:30");
    EXPECT_EQ(box->currentText(), "#12 01/02/2023 10:30");
    EXPECT_EQ(bar.item("LTD").text(), "#12 01/02/2023 10:30");
    // An empty QString clears the text the box shows.
    bar.item("LTD").setValue(QString());
    EXPECT_EQ(box->currentText(), "");

    bar.item("LTD").setToolTip("Current dive");
    EXPECT_EQ(box->toolTip(), "Current dive");
    bar.item("NextDive").setToolTip("Next dive");
    // For a button, the tooltip goes on its action rather than on a widget.
    EXPECT_EQ(bar.action("NextDive")->toolTip(), "Next dive");
}

TEST(ToolBar, TextBoxDropDownShowsThePanelTheHandlerGives)
{
    QMainWindow window;
    auto* bar = new ToolBar(&window);
    window.addToolBar(bar);
    build(*bar);
    ASSERT_TRUE(cbtest::showAndWait(window));
    QSignalSpy requests(bar, &ToolBar::dropDownRequested);
    QSignalSpy closed(bar, &ToolBar::dropDownClosed);

    // The QPointer goes null when the panel is deleted, which the check after the deferred deletes
    // relies on.
    QPointer<QPushButton> panel;
    // The handler answers only LTD and builds a new panel on each request. Using bar as the
    // connection context ties the connection's lifetime to the bar.
    QObject::connect(bar, &ToolBar::dropDownRequested, bar, [&](const QString& key) {
        if (key != "LTD")
            return;
        panel = new QPushButton("pick");
        // The panel closes the drop-down itself once the diver has picked.
        QObject::connect(panel, &QPushButton::clicked, bar, [bar] { bar->closeDropDown(); });
        bar->showDropDownPanel(panel);
    });

    auto* box = qobject_cast<QComboBox*>(bar->widgetFor("LTD"));
    // The request is checked right after showPopup, so the bar is expected to raise
    // dropDownRequested synchronously from the combo's popup call.
    box->showPopup();
    EXPECT_EQ(keysOf(requests), QStringList{"LTD"});
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(bar->dropDownPanel(), panel.data());
    // The panel's top-level window must be the application's active popup.
    EXPECT_EQ(QApplication::activePopupWidget(), panel->window());

    // The click runs closeDropDown through the panel's connection. dropDownClosed then carries
    // LTD, and the bar no longer reports a panel.
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(keysOf(closed), QStringList{"LTD"});
    EXPECT_EQ(bar->dropDownPanel(), nullptr);
    // Deletion is deferred, so pending DeferredDelete events are flushed before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());   // the bar deleted it

    // A second opening gets a fresh panel.
    box->showPopup();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // Closing from code also raises dropDownClosed, which brings the count to two.
    bar->closeDropDown();
    EXPECT_EQ(closed.count(), 2);
}

TEST(ToolBar, TextBoxDropDownWithoutAPanelOpensNothing)
{
    ToolBar bar;
    build(bar);
    QSignalSpy closed(&bar, &ToolBar::dropDownClosed);
    // No handler gives a panel here, so opening the popup shows nothing. Closing then has nothing
    // to close and raises no dropDownClosed.
    qobject_cast<QComboBox*>(bar.widgetFor("LTD"))->showPopup();
    EXPECT_EQ(bar.dropDownPanel(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    bar.closeDropDown();
    EXPECT_EQ(closed.count(), 0);
}

TEST(ToolBar, LabelAndProgressShowTheirCaptionAsItStands)
{
    ToolBar bar;
    build(bar);
    auto* label = qobject_cast<QLabel*>(bar.widgetFor("Message"));
    ASSERT_NE(label, nullptr);
    bar.item("Message").setCaption("No interface found");
    bar.item("Message").setForeColor(QColor(255, 0, 0));
    EXPECT_EQ(label->text(), "No interface found");
    // The foreground colour is applied to the WindowText role of the label's palette.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    bar.item("Message").setForeColor(QColor(0, 0, 0));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    auto* progress = qobject_cast<QProgressBar*>(bar.widgetFor("Progress"));
    ASSERT_NE(progress, nullptr);
    bar.item("Progress").setValue(33);
    bar.item("Progress").setCaption("Reading 33%");
    EXPECT_EQ(progress->value(), 33);
    // The progress widget shows the item's caption as its text.
    EXPECT_EQ(progress->text(), "Reading 33%");
    // Texts that the stock bar would fill in stay as they are.
    bar.item("Progress").setCaption("100%p %v");
    // %p and %v are QProgressBar format placeholders. The caption is expected to appear literally,
    // not with the numbers filled in.
    EXPECT_EQ(progress->text(), "100%p %v");
    bar.item("Progress").setValue(250);
    // 250 comes back as 100, so values are clamped to the bar's top of 100.
    EXPECT_EQ(progress->value(), 100);
}

// A transfer sets its progress at every line it reads, far more often than
// the words change: a bar painted again for each would spend a long download
// painting.
TEST(ToolBar, AProgressSetAgainUnchangedIsNotPaintedAgain)
{
    // The filter counts paint events on the watched widget. It returns false, so the events are
    // not consumed and the widget still paints.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The comparison adds 1 for a paint event and 0 for any other event.
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } count;
    QMainWindow window;
    auto* bar = new ToolBar;
    window.addToolBar(bar);
    build(*bar);
    // A width of 1600 keeps the progress widget out of the overflow menu, so it is visible and can
    // paint.
    window.resize(1600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* progress = bar->widgetFor("Progress");
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(progress->isVisible());
    auto& item = bar->item("Progress");
    auto setLine = [&](int percent) {
        item.setValue(percent);
        item.setCaption(QString("Reading %1%").arg(percent));
        QApplication::processEvents();
    };
    // Setting 40 first and processing events twice lets the paints from that change happen before
    // the filter is installed. Only repaints of unchanged values are then counted.
    setLine(40);
    QApplication::processEvents();
    progress->installEventFilter(&count);
    for (int line = 0; line < 50; ++line)
        setLine(40);
    EXPECT_EQ(count.paints, 0);
    // A real change, to 41, must still paint at least once and show the new text.
    setLine(41);
    EXPECT_GE(count.paints, 1);
    EXPECT_EQ(qobject_cast<QProgressBar*>(progress)->text(), "Reading 41%");
}

TEST(ToolBar, PressedButtonIsShownDown)
{
    ToolBar bar;
    build(bar);
    auto* button = qobject_cast<QToolButton*>(bar.widgetFor("NextDive"));
    ASSERT_NE(button, nullptr);
    bar.item("NextDive").setPressed(true);
    // Pressing from code shows the tool button held down.
    EXPECT_TRUE(button->isDown());
    bar.item("NextDive").setPressed(false);
    EXPECT_FALSE(button->isDown());
}

TEST(ToolBar, MissingKeysFailBeforeAnythingIsSet)
{
    ToolBar bar;
    build(bar);
    // The missing key sits between two real ones.
    const QStringList order{"FirstDive", "PrevDive", "NextDive"};   // PrevDive is not on this bar
    bar.item("NextDive").setEnabled(false);
    // FirstDive is enabled first, then item("PrevDive") throws before NextDive is reached. The
    // throw happens inside the lookup, so the setEnabled call for NextDive never runs.
    EXPECT_THROW({
        for (const QString& key : order)
            bar.item(key).setEnabled(true);
    }, KeyError);
    EXPECT_TRUE(bar.item("FirstDive").isEnabled());
    EXPECT_FALSE(bar.item("NextDive").isEnabled());   // after the missing key nothing was set
    // action and widgetFor also throw KeyError for a key that is not on the bar.
    EXPECT_THROW(bar.action("PrevDive"), KeyError);
    EXPECT_THROW(bar.widgetFor("PrevDive"), KeyError);
}

// A program presses a command by marking it selected: the command runs as a
// click runs it, also while the bar hides or disables it; clearing the mark,
// a pressed state or the mark of any other kind of item raises nothing.
TEST(ToolBar, MarkingACommandSelectedRunsItAsAClickDoes)
{
    ToolBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &ToolBar::itemClicked);
    bar.item("NextDive").setVisible(false);
    bar.item("NextDive").setEnabled(false);
    // Even while hidden and disabled, marking NextDive selected raises its key exactly once.
    bar.item("NextDive").setSelected(true);
    EXPECT_EQ(keysOf(clicks), QStringList{"NextDive"});
    bar.item("NextDive").setSelected(false);
    // Pressing and releasing another button from code raises nothing.
    bar.item("FirstDive").setPressed(true);
    bar.item("FirstDive").setPressed(false);
    // Marking a drop-down, the text box, the label, the progress item or a separator selected adds
    // nothing, so the list still holds only NextDive.
    for (const char* key : {"DataMenu", "LTD", "Message", "Progress", "Blank1"})
        bar.item(key).setSelected(true);
    EXPECT_EQ(keysOf(clicks), QStringList{"NextDive"});
}
