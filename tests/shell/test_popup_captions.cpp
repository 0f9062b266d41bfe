// The Add/Delete pop-up that the views show over their lists, on the real
// main window: each view words its two items itself, in the language in
// force, whichever view showed the menu before.
#include "tests/shell/ShellFixture.h"

#include "people/BuddiesFrm.h"
#include "people/LicensesFrm.h"
#include "people/PersonalFrm.h"
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/PropertyGrid.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

class PopUpCaptions : public ShellTest {
protected:
    void TearDown() override
    {
        Global_Functions::OpenLanguageDB();
        ShellTest::TearDown();
    }

    // The build's texts, Add and Delete worded apart from the words the menu
    // is built with, so a caption that no view set shows.
    void OpenOwnAddAndDelete()
    {
        const QString lng = dir_->file(QStringLiteral("KCI.lng"));
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/KCI.lng"), lng));
        QFile::setPermissions(lng, QFile::ReadOwner | QFile::WriteOwner);
        {
            auto db = dao::Database::open(lng);
            db->execute(QStringLiteral("UPDATE CONTENTS SET LANG1 = 'Neuer Eintrag' WHERE ID = 639"));
            db->execute(QStringLiteral("UPDATE CONTENTS SET LANG1 = 'Eintrag entfernen' WHERE ID = 182"));
        }
        Global_Functions::OpenLanguageDB(lng);
        ASSERT_EQ(Global_Functions::GetText(639), QStringLiteral("Neuer Eintrag"));
    }

    // The items of the pop-up while it is shown, then closes it; nothing
    // when it did not come up.
    QStringList ShownItems() const
    {
        QMenu* menu = window->menus()->menu(QStringLiteral("PopupMenu_Location_AddDelete"));
        if (!menu || !menu->isVisible())
            return {};
        QStringList items;
        for (QAction* a : menu->actions())
            if (a->isVisible())
                items << a->text();
        menu->close();
        return items;
    }

    static void RightPress(QWidget* w) { QTest::mousePress(w, Qt::RightButton, {}, w->rect().center()); }
    static void RightClickList(QWidget* viewport)
    {
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
    }
};

TEST_F(PopUpCaptions, EveryViewShowsItsOwnAddAndDelete)
{
    // An owner, a buddy and a gear set worn on the dives, so that every list
    // that offers the menu is there and can be pressed.
    const QString log = LogFile(QStringLiteral("Diver.kbk"));
    MakeLog(log, 2);
    {
        auto db = dao::Database::open(log);
        db->execute(QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Ana', 1), ('Bea', 4)"));
        db->execute(QStringLiteral("INSERT INTO GEARS (NAME) VALUES ('Warm Set')"));
        db->execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'Warm Set'"));
    }
    SetReg(QStringLiteral("LastDiveLog"), log);
    ASSERT_TRUE(Start());
    OpenOwnAddAndDelete();

    struct Case {
        const char* view;
        const char* list;
        std::function<void()> press;
    };
    // The Location view first: its words must not be what the others show
    // merely because it set them last.
    const Case cases[] = {
        {"Location", "SiteCbo",
         [&] { RightPress(dynamic_cast<LocationFrm*>(window->visibleForm())->SiteCbo); }},
        {"Location", "resort list",
         [&] { RightPress(dynamic_cast<LocationFrm*>(window->visibleForm())->Combo[5]); }},
        {"Dive", "SiteCbo", [&] { RightPress(dynamic_cast<DiveFrm*>(window->visibleForm())->SiteCbo()); }},
        {"Dive", "LocationCbo",
         [&] { RightPress(dynamic_cast<DiveFrm*>(window->visibleForm())->LocationCbo()); }},
        {"Gear", "gear set list", [&] { RightPress(dynamic_cast<GearFrm*>(window->visibleForm())->Combo1[0]); }},
        {"Gear", "accessory list",
         [&] {
             RightClickList(dynamic_cast<GearFrm*>(window->visibleForm())->AccessoryList->listWidget()->viewport());
         }},
        {"Buddies", "buddy list",
         [&] {
             RightClickList(dynamic_cast<BuddiesFrm*>(window->visibleForm())->BuddyList()->listWidget()->viewport());
         }},
        {"Personal", "card list",
         [&] {
             auto* personal = dynamic_cast<PersonalFrm*>(window->visibleForm());
             personal->PInfo_DropDown(QStringLiteral("LICENSES"));
             RightClickList(personal->cardPanel()->LicensesLst->treeWidget()->viewport());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + ", " + c.list);
        Click(QString::fromLatin1(c.view));
        ASSERT_NE(window->visibleForm(), nullptr);
        c.press();
        EXPECT_EQ(ShownItems(), (QStringList{QStringLiteral("Neuer Eintrag"), QStringLiteral("Eintrag entfernen")}));
        if (auto* personal = dynamic_cast<PersonalFrm*>(window->visibleForm()))
            personal->PInfo()->closeDropDown();
    }
}

} // namespace
