// The commands of the tool bar and the menus on the real main window: every
// key, adding and deleting dives, the settings, print, export and import
// commands, the pop-up relay, the about box and the tray, and a close request
// from another program.
#include "tests/shell/ShellFixture.h"

#include "common/HelpWindow.h"
#include "common/ShellExFunctions.h"
#include "common/cURL.h"
#include "devicelink/CommFrm.h"
#include "logdb/ChildViews.h"
#include "people/AddDiveOption.h"
#include "people/LicensesFrm.h"
#include "platform/basic/Basic.h"
#include "platform/printer/Backends.h"
#include "printing/PrintOption.h"
#include "shell/frmAbout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <thread>

namespace {

// Stands in front of the loaded views, passing every call on and recording
// it; it can make the Dive view's change check refuse a value, a Location
// refresh fail once and the settings editor refuse to store its row.
class Spy {
public:
    explicit Spy(MDI_MainFrm& w)
    {
        auto* area = w.findChild<QStackedWidget*>(QStringLiteral("ViewArea"));
        // The lambda captures this, so the connection must not outlive the Spy; the destructor
        // cuts it first.
        connection_ = QObject::connect(area, &QStackedWidget::currentChanged, [this] { wrap(); });
        wrap();
    }
    ~Spy()
    {
        QObject::disconnect(connection_);
        unwrap<View::Dive>(dive_);
        unwrap<View::Location>(location_);
        unwrap<View::DiveComputer>(dc_);
        unwrap<View::Gear>(gear_);
        unwrap<View::Buddies>(buddies_);
    }

    QStringList calls;
    // Makes the Dive change check report pending edits without touching the editor. Cleared after
    // each save, so one save consumes it.
    bool diveChanged = false;
    bool refuseValue = false;        // the change check fails (DiveFormState 3)
    bool failNextRefresh = false;    // the Location view's next refresh throws
    bool storeSettings = true;       // SaveSettings stores the pending row
    // What was true when the Location view saved: the dive under the cursor
    // (the row the save writes) and the number of dives.
    int32_t savedLocationOf = 0;
    long long divesWhenSaved = -1;

private:
    // Derives from the view's service interface so it can be registered in that view's place. Load
    // and unload go straight to the real view. Only the overridden commands are recorded or
    // changed. real is null until wrapOne fills it.
    template <class S>
    struct StandIn : S {
        explicit StandIn(Spy& s) : spy(s) {}
        void Form_Load() override { real->Form_Load(); }
        void Form_Unload() override { real->Form_Unload(); }
        void record(const char* name) { spy.calls << QString::fromLatin1(name); }
        Spy& spy;
        S* real = nullptr;
        // A QPointer clears itself when its QObject is destroyed. unwrap uses it to decide whether
        // real may be registered again.
        QPointer<QObject> alive;   // the real view, gone with its window
    };
    struct Dive : StandIn<DiveViewServices>, AddDeleteServices {
        using StandIn::StandIn;
        void DIVE_Update_DiveData() override
        {
            record("DiveFrm.DIVE_Update_DiveData");
            // Logs the dive id before the real save runs. This lets a test prove which dive the
            // edits were written to, e.g. "saved 17" when dive 17 was current.
            spy.calls << QStringLiteral("saved %1").arg(CurrentDiveID);
            real->DIVE_Update_DiveData();
            // Reset only after the real save returns, so a forced change is reported once and
            // later checks fall back to the editor's own state.
            spy.diveChanged = false;
        }
        void dropEdits() override { real->dropEdits(); }
        bool Dive_IsAnyChange() override
        {
            record("DiveFrm.Dive_IsAnyChange");
            // The refusal sets DiveFormState to 3 and never reaches the real check. The tests set
            // DiveFormState back to 0 by hand afterwards.
            if (spy.refuseValue) {
                DiveFormState = 3;
                return false;
            }
            // With diveChanged set, the || short-circuits and the real check is not called.
            return spy.diveChanged || real->Dive_IsAnyChange();
        }
        void DIVE_InitDiveInfo() override
        {
            record("DiveFrm.DIVE_InitDiveInfo");
            real->DIVE_InitDiveInfo();
        }
        // Add and Delete are only recorded, never forwarded, so the pop-up relay test adds and
        // deletes nothing.
        void mnuAdd() override { record("DiveFrm.mnuAdd"); }
        void mnuDelete() override { record("DiveFrm.mnuDelete"); }
    };
    struct Location : StandIn<LocationViewServices>, AddDeleteServices {
        using StandIn::StandIn;
        void LOCATION_Update_LocationData() override
        {
            record("LocationFrm.LOCATION_Update_LocationData");
            // Reads the list cursor and the dive count before the real save runs. A test can then
            // tell which row the save targets, and whether it came before a new dive's insert; 3
            // rather than 4 means it came first.
            spy.savedLocationOf = DiveListRs->value(QStringLiteral("DIVEID")).toInt();
            spy.divesWhenSaved = LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
            real->LOCATION_Update_LocationData();
        }
        void LOCATION_Init_AllInfo() override
        {
            // One-shot: the flag is cleared before the throw, so only the next refresh fails and
            // the error path can be watched once.
            if (spy.failNextRefresh) {
                spy.failNextRefresh = false;
                throw dao::DaoError(3021, QStringLiteral("No current record."));
            }
            real->LOCATION_Init_AllInfo();
        }
        // The map command is only recorded; no page or program is opened.
        void GetGoogleMaps() override { record("LocationFrm.GetGoogleMaps"); }
        void mnuAdd() override { record("LocationFrm.mnuAdd"); }
        void mnuDelete() override { record("LocationFrm.mnuDelete"); }
    };
    // None of these forward to the real view, so settings commands touch neither the device nor
    // the form. SaveSettings reports storeSettings, which lets a test make the store fail.
    struct DC : StandIn<DCSettingsServices> {
        using StandIn::StandIn;
        void GetLastSetting() override { record("DCFrm.GetLastSetting"); }
        void GetDefaultSetting() override { record("DCFrm.GetDefaultSetting"); }
        bool SaveSettings() override
        {
            record("DCFrm.SaveSettings");
            return spy.storeSettings;
        }
        void DC_InitAll() override { record("DCFrm.DC_InitAll"); }
        void mnuCheckFlashwright() override { record("DCFrm.mnuCheckFlashwright"); }
    };

    struct Gear : StandIn<GearViewServices>, AddDeleteServices {
        using StandIn::StandIn;
        void UpdateGearInfo() override { real->UpdateGearInfo(); }
        void InitGearInfo() override { real->InitGearInfo(); }
        void mnuAdd() override { record("GearFrm.mnuAdd"); }
        void mnuDelete() override { record("GearFrm.mnuDelete"); }
    };
    struct Buddies : StandIn<BuddiesViewServices>, AddDeleteServices {
        using StandIn::StandIn;
        void SaveInfo() override { real->SaveInfo(); }
        void Buddy_Init_AllInfo() override { real->Buddy_Init_AllInfo(); }
        void mnuAdd() override { record("BuddiesFrm.mnuAdd"); }
        void mnuDelete() override { record("BuddiesFrm.mnuDelete"); }
    };

    template <View::Id V, class S>
    void wrapOne(S& standIn)
    {
        auto* current = ChildViews::registered<V>();
        if (!current || current == &standIn)
            return;
        standIn.real = current;
        // If the view is not a QObject, alive stays null and unwrap later unregisters the slot
        // instead of restoring it.
        standIn.alive = dynamic_cast<QObject*>(current);
        ChildViews::registerView<V>(&standIn);
    }
    // Gives the view back its own registration, or none when it is gone.
    template <View::Id V, class S>
    void unwrap(S& standIn)
    {
        if (ChildViews::registered<V>() != &standIn)
            return;
        if (standIn.alive)
            ChildViews::registerView<V>(standIn.real);
        else
            ChildViews::unregisterView<V>();
    }
    // Runs from the constructor and again on every view switch. Views not yet registered are
    // simply skipped until a later switch.
    void wrap()
    {
        wrapOne<View::Dive>(dive_);
        wrapOne<View::Location>(location_);
        wrapOne<View::DiveComputer>(dc_);
        wrapOne<View::Gear>(gear_);
        wrapOne<View::Buddies>(buddies_);
    }

    QMetaObject::Connection connection_;
    Dive dive_{*this};
    Location location_{*this};
    DC dc_{*this};
    Gear gear_{*this};
    Buddies buddies_{*this};
};

class Commands : public ShellTest {
protected:
    // Pastes table and condition into the SQL text. For example, Count("DIVEDATA", "DIVEID = 5")
    // runs "Select COUNT(*) from DIVEDATA where DIVEID = 5". An empty condition adds no where
    // clause and counts every row.
    static long long Count(const QString& table, const QString& where = QString())
    {
        return LogDatabase
            ->scalar(QStringLiteral("Select COUNT(*) from %1%2").arg(table, where.isEmpty() ? QString() : " where " + where))
            .toLongLong();
    }
    static long long Dives() { return Count(QStringLiteral("DIVEDATA")); }
    // The text of the tool bar's LTD item. The delete tests expect it to begin with "#<lifetime
    // number> " or to be empty when no dive is current.
    QString Ltd() const { return window->SmartUI1()->item(QStringLiteral("LTD")).text(); }
    bool ToolShown(const char* key) const { return window->SmartUI1()->item(QString::fromLatin1(key)).isVisible(); }
    // Goes through the same handler as a click on the tool bar item, so each key is run by its
    // name.
    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    // The add-dive dialog answered: by hand, or a download of the listed model.
    static void AnswerAddDive(bool byHand)
    {
        // The handler runs when the next modal dialog opens. A reference dynamic_cast throws
        // std::bad_cast if that dialog is not the add-dive one. Option 0 picks entry by hand and
        // option 1 a download. The function returns the result the OK click leaves.
        ModalForms::Queue([byHand](QDialog& d) {
            auto& dialog = dynamic_cast<AddDiveOption&>(d);
            dialog.Option1(byHand ? 0 : 1)->setChecked(true);
            dialog.OkCmd_Click();
            return d.result();
        });
    }
    // A row for a dive in every per-dive table.
    static void FillPerDiveRows(long long id)
    {
        dao::Database& db = *LogDatabase;
        db.execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO CAPTAIN (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO CREWS (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO DIVEDETAILS (DIVEID, ORDNO) VALUES (%1, 1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO PHOTOS (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO ACCESSORY (DIVEID) VALUES (%1)").arg(id));
        db.execute(QStringLiteral("INSERT INTO DIVE_CYLINDERS (DIVEID) VALUES (%1)").arg(id));
    }
    // Sums the matching row counts over every table in MDI_Module::PerDiveTables. This is the same
    // list the delete-all test checks for rows left over.
    static long long RowsOf(long long id)
    {
        long long rows = 0;
        for (const char* t : MDI_Module::PerDiveTables)
            rows += Count(QString::fromLatin1(t), QStringLiteral("DIVEID = %1").arg(id));
        return rows;
    }
};

} // namespace

// --- Every key ---

TEST_F(Commands, EveryKeyOfTheToolBar)
{
    // One tool bar key per case. Each case opens a fresh log of three dives and brings the named
    // view to the front before the key is clicked.
    struct Case {
        const char* key;
        const char* view;                   // the view shown first
        // Queued answers are consumed by the next box or dialog the key opens. An empty function
        // queues nothing.
        std::function<void()> answer;       // queued before the click
        std::function<void(Commands&, Spy&)> check;
    };
    // True only when exactly one modal form was shown, and it had this name.
    const auto shown = [](const char* form) { return ModalForms::Shown() == QStringList({QString::fromLatin1(form)}); };
    const std::vector<Case> cases = {
        {"UpdateSchedule", "Personal", {}, [&](Commands&, Spy&) { EXPECT_TRUE(shown("KindlerOptFrm")); }},
        {"GoogleMaps", "Location", {},
         [](Commands&, Spy& s) { EXPECT_TRUE(s.calls.contains("LocationFrm.GetGoogleMaps")); }},
        {"Metric", "Location", {}, [](Commands&, Spy&) { EXPECT_EQ(UnitSystem, 0); }},
        {"Imperial", "Location", {}, [](Commands&, Spy&) { EXPECT_EQ(UnitSystem, 1); }},
        {"Kindler", "Personal", {},
         [](Commands&, Spy&) {
             // Exactly one program is started. The checks read only the program's path ending and
             // the arguments at index 2 and 5.
             ASSERT_EQ(sys::started().size(), 1);
             EXPECT_TRUE(sys::started()[0].program.endsWith(QStringLiteral("/kindler")));
             EXPECT_EQ(sys::started()[0].arguments.value(2), QStringLiteral("1"));
             EXPECT_EQ(sys::started()[0].arguments.value(5), QStringLiteral("Korvane+Keelbook"));
         }},
        {"CheckFirmware", "DiveComputer", {},
         [](Commands&, Spy& s) { EXPECT_EQ(s.calls, QStringList({"DCFrm.mnuCheckFlashwright"})); }},
        {"Save", "Location", {},
         [](Commands&, Spy& s) { EXPECT_EQ(s.calls, QStringList({"LocationFrm.LOCATION_Update_LocationData"})); }},
        {"DeleteAllDives", "Dive", [] { msgbox::queueAnswer(msgbox::Yes); },
         [this](Commands&, Spy&) {
             // Answered Yes, the log is emptied and the Personal view comes to the front.
             EXPECT_EQ(Dives(), 0);
             EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
         }},
        {"AddDive", "Dive", [] { AnswerAddDive(true); },
         [this](Commands&, Spy&) {
             // Three dives plus the one entered by hand make 4. The new dive is both pending and
             // current.
             EXPECT_EQ(Dives(), 4);
             EXPECT_EQ(CurrentDiveID, PendingDiveID);
             EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
         }},
        {"DeleteDive", "Dive", [] { msgbox::queueAnswer(msgbox::Yes); },
         [](Commands&, Spy&) { EXPECT_EQ(Dives(), 2); }},
        {"FirstDive", "Gear", [] {}, [](Commands&, Spy&) { EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(1)); }},
        {"PrevDive", "Gear", [] {}, [](Commands&, Spy&) { EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(2)); }},
        {"NextDive", "Gear", [] {}, [](Commands&, Spy&) { EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(2)); }},
        {"LastDive", "Gear", [] {}, [](Commands&, Spy&) { EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(3)); }},
        {"Print", "Location", [] { dialogs::queuePrinter(true, 2); },
         [&](Commands&, Spy&) {
             // PrintChoice 3 is index 2 plus one. Index 2 is the dives-list entry, which
             // PrintCopiesCancelAndFailure finds checked when the dialog opens.
             EXPECT_TRUE(shown("PrintOption"));
             EXPECT_EQ(PrintChoice, 3);
             EXPECT_EQ(PrintCopies, 2);
         }},
        {"LastSettings", "DiveComputer", {},
         [](Commands&, Spy& s) { EXPECT_EQ(s.calls, QStringList({"DCFrm.GetLastSetting"})); }},
        {"Manufacturing", "DiveComputer", {},
         [](Commands&, Spy& s) { EXPECT_EQ(s.calls, QStringList({"DCFrm.GetDefaultSetting"})); }},
        {"ReadSettings", "DiveComputer", {},
         [&](Commands&, Spy& s) {
             // A read shows the transfer dialog with CommMode 1, and afterwards only refreshes the
             // settings view.
             EXPECT_TRUE(shown("CommFrm"));
             EXPECT_EQ(CommMode, 1);
             EXPECT_EQ(s.calls, QStringList({"DCFrm.DC_InitAll"}));
         }},
        {"WriteSettings", "DiveComputer", {},
         [&](Commands&, Spy& s) {
             // A write first stores the pending row, then shows the transfer dialog with CommMode
             // 2, then refreshes.
             EXPECT_TRUE(shown("CommFrm"));
             EXPECT_EQ(CommMode, 2);
             EXPECT_EQ(s.calls, QStringList({"DCFrm.SaveSettings", "DCFrm.DC_InitAll"}));
         }},
        {"OpenLog", "Personal", [] { dialogs::queueFile(QString()); },
         [](Commands&, Spy&) {
             // The empty file answer cancels the open, so only the question itself is checked.
             ASSERT_EQ(dialogs::asked().size(), 1);
             EXPECT_EQ(dialogs::asked()[0].kind, dialogs::Asked::Open);
         }},
        {"NewLog", "Personal", [] { msgbox::queueInput(QString()); },
         [](Commands&, Spy&) {
             ASSERT_FALSE(msgbox::asked().isEmpty());
             EXPECT_TRUE(msgbox::asked()[0].input);
         }},
        {"Export", "Location", {}, [&](Commands&, Spy&) { EXPECT_TRUE(shown("DelimiterOption")); }},
        {"Import", "Location", {}, [&](Commands&, Spy&) { EXPECT_TRUE(shown("ImportDataFrm")); }},
        {"HelpContents", "Personal", {},
         [](Commands&, Spy&) {
             // Help opens in the program's own browser window on HelpFilePath, rather than as an
             // outside program.
             ASSERT_NE(HelpWindow::browser(), nullptr);
             EXPECT_EQ(HelpWindow::browser()->source().toLocalFile(), HelpFilePath);
         }},
        {"TechSupport", "Personal", {},
         [](Commands&, Spy&) {
             ASSERT_NE(HelpWindow::browser(), nullptr);
             EXPECT_TRUE(HelpWindow::browser()->source().toLocalFile().endsWith(QStringLiteral("support.html")));
         }},
        {"About", "Personal", {}, [&](Commands&, Spy&) { EXPECT_TRUE(shown("frmAbout")); }},
        {"RestoreLog", "Personal", [] { dialogs::queueFile(QString()); },
         [](Commands&, Spy&) {
             ASSERT_FALSE(dialogs::asked().isEmpty());
             EXPECT_EQ(dialogs::asked()[0].kind, dialogs::Asked::Open);
         }},
    };
    // Each case runs its own SetUp and TearDown, so no key inherits the log, views or recorders of
    // the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        // Any printout goes to a recording backend, so the Print case needs no printer.
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        // The log opens on dive #1, as the NextDive case's expected 2 shows.
        StartWithLog(3);
        Click(QString::fromLatin1(c.view));
        const QString key = QString::fromLatin1(c.key);
        // FirstDive and PrevDive need a dive other than the first to move from, so the case starts
        // from the last.
        if (key == QLatin1String("FirstDive") || key == QLatin1String("PrevDive"))
            Key("LastDive");
        // The Imperial case starts from Metric (UnitSystem 0), so the switch to 1 is the key's own
        // work.
        if (key == QLatin1String("Imperial"))
            Key("Metric");
        // Made after the setup moves, so the Spy records only what the key under test calls. The
        // recorders are cleared for the same reason.
        Spy spy(*window);
        msgbox::clear();
        dialogs::clear();
        ModalForms::Clear();
        sys::clearStarted();
        if (c.answer)
            c.answer();
        // Clicked through the window's handler directly rather than through Key, with the name
        // built above.
        window->SmartUI1_ItemClick(key);
        c.check(*this, spy);
        TearDown();
    }
    // The last key ends the program.
    SetUp();
    StartWithLog(3);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { Key("Exit"); }));
}

// Group headers, spacers, the LTD display and an unknown name all fall through. For each, nothing
// is asked, shown or started, and the current dive and view stay the same.
TEST_F(Commands, KeysThatNameNoCommandDoNothing)
{
    StartWithLog(3);
    Click(QStringLiteral("Dive"));
    const int32_t current = CurrentDiveID;
    for (const char* key : {"Sort", "DataMenu", "Units", "Help", "PDCSettings", "LTD", "Blank1", "bar1", "NoSuchKey"}) {
        SCOPED_TRACE(key);
        msgbox::clear();
        ModalForms::Clear();
        Key(key);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_TRUE(ModalForms::Shown().isEmpty());
        EXPECT_TRUE(sys::started().isEmpty());
        EXPECT_EQ(CurrentDiveID, current);
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    }
    // The map and the firmware check belong to their own views.
    Spy spy(*window);
    Key("GoogleMaps");
    Key("CheckFirmware");
    EXPECT_TRUE(spy.calls.isEmpty());
}

// Clears the log state and marks the log closed. Every dive command below must then silently do
// nothing, while Import runs from both the key and the menu.
TEST_F(Commands, WithoutAnOpenLogOnlyImportAndTheLogFreeCommandsRun)
{
    StartWithLog(3);
    Click(QStringLiteral("Dive"));
    // The log is gone, as after a new log that failed to load.
    resetLogState();
    LogOpen = false;
    for (const char* key : {"GoogleMaps", "Metric", "CheckFirmware", "Save", "DeleteAllDives", "AddDive",
                            "DeleteDive", "FirstDive", "PrevDive", "NextDive", "LastDive", "Print", "LastSettings",
                            "Manufacturing", "ReadSettings", "WriteSettings", "Export"}) {
        SCOPED_TRACE(key);
        msgbox::clear();
        ModalForms::Clear();
        Key(key);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_TRUE(ModalForms::Shown().isEmpty());
    }
    for (const char* item : {"mnuExport", "mnuPrintLog"}) {
        window->MenuItem_Click(QString::fromLatin1(item));
        EXPECT_TRUE(msgbox::asked().isEmpty()) << item;
        EXPECT_TRUE(ModalForms::Shown().isEmpty()) << item;
    }
    Key("Import");
    window->MenuItem_Click(QStringLiteral("mnuImport"));
    EXPECT_EQ(ModalForms::Shown(), QStringList({"ImportDataFrm", "ImportDataFrm"}));
}

// --- Deleting dives ---

TEST_F(Commands, DeletingADive)
{
    // The dives are moved to in the Gear view, then deleted from the view named in the case.
    // landsOn is the lifetime number made current afterwards.
    struct Case {
        const char* name;
        int dives;
        int deleteLtdn;       // lifetime number of the dive deleted
        const char* view;     // shown when the command runs
        int answer;
        int landsOn;          // lifetime number current afterwards; 0: empty log
    } cases[] = {
        {"the seventh of nine", 9, 7, "Dive", msgbox::Yes, 6},
        {"the first", 5, 1, "Dive", msgbox::Yes, 1},
        {"the last, from the Location view", 4, 4, "Location", msgbox::Yes, 3},
        {"the only one", 1, 1, "Dive", msgbox::Yes, 0},
        {"declined", 4, 2, "Dive", msgbox::No, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The ids come in lifetime order, so ids[k - 1] is dive #k; the deleted id below relies on
        // this.
        const auto ids = StartWithLog(c.dives);
        for (long long id : ids)
            FillPerDiveRows(id);
        // Moved to in the Gear view, which reloads the current dive itself.
        Click(QStringLiteral("Gear"));
        // Starts at #1 and moves deleteLtdn - 1 times. For the seventh of nine that is six
        // NextDive presses.
        for (int i = 1; i < c.deleteLtdn; ++i)
            Key("NextDive");
        ASSERT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(c.deleteLtdn));
        Click(QString::fromLatin1(c.view));
        Spy spy(*window);
        const long long deleted = ids[c.deleteLtdn - 1];
        msgbox::clear();
        msgbox::queueAnswer(c.answer);
        Key("DeleteDive");

        ASSERT_GE(msgbox::asked().size(), 1);
        // The delete question is always asked first, with a critical icon, before any answer is
        // acted on.
        EXPECT_EQ(msgbox::asked()[0].prompt, T(630));
        EXPECT_EQ(msgbox::asked()[0].title, T(185));
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
        // Declined: all rows stay, the cursor stays on the dive, and no view method runs, not even
        // a save.
        if (c.answer == msgbox::No) {
            EXPECT_EQ(Dives(), c.dives);
            EXPECT_EQ(RowsOf(deleted), 10);
            EXPECT_EQ(CurrentDiveID, deleted);
            EXPECT_TRUE(spy.calls.isEmpty());
            TearDown();
            continue;
        }
        // The delete must reach every per-dive table for that dive, and only that dive: every
        // other dive keeps its 10 rows.
        EXPECT_EQ(RowsOf(deleted), 0) << "no per-dive row is left behind";
        EXPECT_EQ(Dives(), c.dives - 1);
        for (long long id : ids) {
            if (id != deleted) {
                EXPECT_EQ(RowsOf(id), 10) << id;
            }
        }
        // With the last dive gone there is no current dive (-1), the LTD text is empty and the
        // Personal view comes to the front.
        if (c.landsOn == 0) {
            EXPECT_EQ(CurrentDiveID, -1);
            EXPECT_EQ(Ltd(), QString());
            EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
        } else {
            EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(c.landsOn));
            // The list cursor, the current dive, the tool bar text and the combo text must all
            // agree on the dive landed on.
            EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toInt(), CurrentDiveID);
            EXPECT_TRUE(Ltd().startsWith(QStringLiteral("#%1 ").arg(c.landsOn)));
            EXPECT_EQ(LtdComboText, Ltd());
            EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        }
        // Deleting while the Location view is in front saves that view first.
        if (QString::fromLatin1(c.view) == QLatin1String("Location")) {
            EXPECT_TRUE(spy.calls.contains(QStringLiteral("LocationFrm.LOCATION_Update_LocationData")));
        }
        TearDown();
    }
}

// A filter on lifetime number above 3 over six dives shows #4 to #6. Deleting #6 leaves five
// dives. Reopened with the same SQL, the list shows #4 and #5, two records, and lands on #5.
TEST_F(Commands, DeletingFromAFilteredListKeepsTheFilter)
{
    StartWithLog(6);
    DiveListSql = QStringLiteral("Select * from DIVEDATA where LIFETIMEDIVENO > 3 ORDER by LIFETIMEDIVENO ASC");
    MDI_Module::ReloadDiveList();
    Click(QStringLiteral("Gear"));
    Key("LastDive");
    Click(QStringLiteral("Dive"));
    msgbox::queueAnswer(msgbox::Yes);
    Key("DeleteDive");
    EXPECT_EQ(Dives(), 5);
    EXPECT_EQ(DiveListRs->recordCount(), 2) << "the list is reopened with the same search";
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(5));
}

TEST_F(Commands, AFailedDeleteDeletesNothing)
{
    const auto ids = StartWithLog(3);
    for (long long id : ids)
        FillPerDiveRows(id);
    // The trigger makes any delete from CREWS abort, so a delete fails part-way through the
    // per-dive tables.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON CREWS "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // A gap the renumbering would close.
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set LIFETIMEDIVENO = 7 where DIVEID = ?"), {ids[2]});
    MDI_Module::ReloadDiveList();
    Click(QStringLiteral("Dive"));
    // FirstDive then NextDive makes #2 (ids[1]) current.
    Key("FirstDive");
    Key("NextDive");
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    Key("DeleteDive");
    // Two boxes: the delete question, then the error. The error prompt is T(9502), a CRLF, T(280)
    // and the bracketed code.
    ASSERT_EQ(msgbox::asked().size(), 2);
    EXPECT_EQ(msgbox::asked()[1].prompt, T(9502) + QStringLiteral("\r\n") + T(280) + QStringLiteral(" (3022)"));
    EXPECT_EQ(msgbox::asked()[1].title, T(280));
    EXPECT_EQ(Dives(), 3);
    for (long long id : ids)
        EXPECT_EQ(RowsOf(id), 10) << id;
    // The move-and-refresh after a delete must not run when the delete failed.
    EXPECT_EQ(CurrentDiveID, ids[1]) << "the diver stays on the dive that was not deleted";
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(2));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"), {ids[2]}),
              dao::Variant(7))
        << "nothing renumbered";
    EXPECT_EQ(CurrentView, View::Dive);

    // Emptying the log fails the same way and leaves every dive.
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    // Delete-all hits the same trigger and reports through T(9504) in the same layout.
    Key("DeleteAllDives");
    ASSERT_EQ(msgbox::asked().size(), 2);
    EXPECT_EQ(msgbox::asked()[1].prompt, T(9504) + QStringLiteral("\r\n") + T(280) + QStringLiteral(" (3022)"));
    EXPECT_EQ(Dives(), 3);
    for (long long id : ids)
        EXPECT_EQ(RowsOf(id), 10) << id;
    EXPECT_NE(CurrentDiveID, -1);
}

TEST_F(Commands, DeletingAllDives)
{
    const auto ids = StartWithLog(4);
    for (long long id : ids)
        FillPerDiveRows(id);
    // Rows under DIVEID -1 belong to no dive. The delete-all must keep them while clearing every
    // real dive's rows.
    const long long programRows = Count(QStringLiteral("DIVE_DC_SETTINGS"), QStringLiteral("DIVEID = -1"));
    ASSERT_GE(programRows, 1);
    Click(QStringLiteral("Dive"));
    Spy spy(*window);
    // Edits in the editor and a pending dive: neither may survive the delete.
    spy.diveChanged = true;
    NewDivePending = true;
    PendingDiveID = int32_t(ids[3]);

    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);
    Key("DeleteAllDives");
    // Answered No, the first delete-all changes nothing.
    EXPECT_EQ(Dives(), 4) << "No changes nothing";
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));

    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    Key("DeleteAllDives");
    // Only the delete question is asked: the edits of a dive about to be deleted are dropped
    // without a question.
    EXPECT_EQ(Prompts(), QStringList({T(119)})) << "no question about the edits of a deleted dive";
    EXPECT_EQ(msgbox::asked()[0].title, T(184));
    EXPECT_FALSE(spy.calls.contains(QStringLiteral("DiveFrm.DIVE_Update_DiveData")));
    for (const char* t : MDI_Module::PerDiveTables) {
        const long long left = Count(QString::fromLatin1(t), QStringLiteral("DIVEID <> -1"));
        EXPECT_EQ(left, 0) << t;
    }
    EXPECT_EQ(Count(QStringLiteral("DIVE_DC_SETTINGS"), QStringLiteral("DIVEID = -1")), programRows)
        << "the program's unit choice stays";
    // The pending new dive is forgotten as well (-1), since its row went with the others.
    EXPECT_FALSE(NewDivePending);
    EXPECT_EQ(PendingDiveID, -1);
    EXPECT_EQ(CurrentDiveID, -1);
    EXPECT_EQ(Ltd(), QString());
    EXPECT_TRUE(MDI_Module::diveListAtEnd()) << "the list is reopened, empty";
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    EXPECT_FALSE(ToolShown("NextDive"));
    EXPECT_FALSE(ToolShown("DeleteDive"));
    // Every view slot from 2 to 9 must be closed after the log is emptied.
    for (int v = 2; v <= 9; ++v)
        EXPECT_EQ(window->viewForm(v), nullptr) << v;

    // The views of a dive now say there is none and offer to add one.
    msgbox::clear();
    ModalForms::Clear();
    // The add-dive offer is cancelled, so the click stays on the Personal view and adds nothing.
    ModalForms::Queue([](QDialog& d) {
        dynamic_cast<AddDiveOption&>(d).Cancel_Click();
        return d.result();
    });
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Prompts(), QStringList({T(463)}));
    EXPECT_EQ(ModalForms::Shown(), QStringList({QStringLiteral("AddDiveOption")}));
    EXPECT_EQ(Dives(), 0);
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
}

// --- The pending new dive ---

TEST_F(Commands, DeletingAPendingNewDiveAnsweredNoKeepsTheOtherDives)
{
    // The new dive is added while three dives exist. It becomes both pending and current.
    const auto ids = StartWithLog(3);
    Click(QStringLiteral("Dive"));
    AnswerAddDive(true);
    Key("AddDive");
    ASSERT_TRUE(NewDivePending);
    const int32_t added = PendingDiveID;
    ASSERT_EQ(CurrentDiveID, added);
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);   // delete this dive
    msgbox::queueAnswer(msgbox::No);    // do not save the new dive
    Key("DeleteDive");
    // The delete question comes first (T(630)), then the question about saving the pending dive
    // (T(231)). No to the second discards only that dive.
    EXPECT_EQ(Prompts(), QStringList({T(630), T(231)}));
    EXPECT_EQ(Dives(), 3) << "only the new dive went";
    for (long long id : ids)
        EXPECT_EQ(Count(QStringLiteral("DIVEDATA"), QStringLiteral("DIVEID = %1").arg(id)), 1) << id;
    EXPECT_FALSE(NewDivePending);
}

// The search shows only lifetime numbers up to 3, so the new dive is written but never appears in
// the list, and the first dive stays current.
TEST_F(Commands, APendingDiveHiddenByASearchIsTheOnlyOneDiscarded)
{
    const auto ids = StartWithLog(3);
    DiveListSql = QStringLiteral("Select * from DIVEDATA where LIFETIMEDIVENO <= 3 ORDER by LIFETIMEDIVENO ASC");
    MDI_Module::ReloadDiveList();
    Click(QStringLiteral("Dive"));
    AnswerAddDive(true);
    Key("AddDive");
    ASSERT_TRUE(NewDivePending);
    const int32_t added = PendingDiveID;
    EXPECT_EQ(CurrentDiveID, ids[0]) << "the search does not show the new dive";
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);
    Key("NextDive");
    // Moving on asks about the pending dive even though the list never showed it. No deletes just
    // that row.
    EXPECT_EQ(Prompts(), QStringList({T(231)}));
    EXPECT_EQ(Count(QStringLiteral("DIVEDATA"), QStringLiteral("DIVEID = %1").arg(added)), 0);
    for (long long id : ids)
        EXPECT_EQ(Count(QStringLiteral("DIVEDATA"), QStringLiteral("DIVEID = %1").arg(id)), 1) << id;
}

TEST_F(Commands, AFailedInsertLeavesNoPendingDive)
{
    const auto ids = StartWithLog(3);
    // Every insert into DIVEDATA aborts, so the add fails before any pending dive exists.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON DIVEDATA "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Click(QStringLiteral("Dive"));
    msgbox::clear();
    AnswerAddDive(true);
    Key("AddDive");
    // The failure is reported once with the T(280) title. Pending state is reset (-1) and the
    // first dive stays current.
    EXPECT_EQ(Prompts(), QStringList({T(623)}));
    EXPECT_EQ(msgbox::asked()[0].title, T(280));
    EXPECT_FALSE(NewDivePending);
    EXPECT_EQ(PendingDiveID, -1);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    // A move now asks nothing about a new dive and deletes nothing.
    msgbox::clear();
    // A No is queued so a stray question would be answered. The empty Prompts shows none was asked
    // on the move or the view switch.
    msgbox::queueAnswer(msgbox::No);
    Key("NextDive");
    EXPECT_TRUE(Prompts().isEmpty());
    EXPECT_EQ(Dives(), 3);
    msgbox::queueAnswer(msgbox::No);
    Click(QStringLiteral("Gear"));
    EXPECT_EQ(Dives(), 3);
}

// --- Adding dives ---

TEST_F(Commands, AManualDiveAtTheEndAndAtTheBeginning)
{
    // 41 dives, so the dive entered by hand takes lifetime number 42 and today's date written as
    // yyyy/MM/dd.
    StartWithLog(41);
    Click(QStringLiteral("Gear"));
    AnswerAddDive(true);
    Key("AddDive");
    EXPECT_EQ(AddDiveChoice, 7);
    EXPECT_EQ(NewLTDN, 42);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"),
                                  {PendingDiveID}),
              dao::Variant(42));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select DIVEDATE from DIVEDATA where DIVEID = ?"), {PendingDiveID}),
              dao::Variant(today.toString(QStringLiteral("yyyy/MM/dd"))));
    EXPECT_EQ(CurrentDiveID, PendingDiveID);
    EXPECT_TRUE(Ltd().startsWith(QStringLiteral("#42 ")));
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Dive"));
    EXPECT_TRUE(NewDivePending);
    // The Dive view shows the new dive with DiveFormState 2 while it is pending.
    EXPECT_EQ(DiveFormState, 2);

    // A log whose dives carry no lifetime number yet: the new dive starts
    // the numbering and the others move up one; a missing number stays.
    SetUp();
    const auto ids = StartWithLog(3);
    // All lifetime numbers are set to 0 and one to NULL. The new dive takes 1, and each 0 becomes
    // 1: two rows excluding the new dive. The NULL row stays NULL.
    LogDatabase->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 0"));
    LogDatabase->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = NULL WHERE DIVEID = %1").arg(ids[2]));
    MDI_Module::ReloadDiveList();
    Click(QStringLiteral("Location"));
    AnswerAddDive(true);
    Key("AddDive");
    EXPECT_EQ(AddDiveChoice, 1);
    EXPECT_EQ(NewLTDN, 1);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"),
                                  {PendingDiveID}),
              dao::Variant(1));
    EXPECT_EQ(Count(QStringLiteral("DIVEDATA"), QStringLiteral("LIFETIMEDIVENO = 1 AND DIVEID <> %1").arg(PendingDiveID)), 2);
    EXPECT_TRUE(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"), {ids[2]})
                    .isNull());
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(CurrentDiveID, PendingDiveID);
}

TEST_F(Commands, TheNewDiveTakesTheDiveNumberAndThePlacesLeftForIt)
{
    StartWithLog(2);
    // Location 4 and site 6 exist. The cases feed the last-used location and site into
    // InitialNewDive and read back what the new row stores.
    LogDatabase->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Bonaire')"));
    LogDatabase->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (6, 'Salt Pier')"));
    struct Case {
        const char* location;
        const char* site;
        dao::Variant locid;
        dao::Variant siteid;
        int diveNo;
    } cases[] = {
        {"4", "6", 4, 6, 1},
        {"0", "6", dao::Variant(), 6, 2},
        {"9", "7", dao::Variant(), dao::Variant(), 3},
        {"4x", "", 4, dao::Variant(), 4},
    };
    Click(QStringLiteral("Gear"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        LastLocation = QString::fromLatin1(c.location);
        LastDiveSite = QString::fromLatin1(c.site);
        // Each call writes a new pending row, so PendingDiveID must be a real id above 0 before
        // its columns are read.
        window->InitialNewDive();
        ASSERT_GT(PendingDiveID, 0);
        const auto value = [](const char* column) {
            return LogDatabase->scalar(QStringLiteral("Select %1 from DIVEDATA where DIVEID = ?").arg(QString::fromLatin1(column)),
                                       {PendingDiveID});
        };
        EXPECT_EQ(value("LOCID"), c.locid);
        EXPECT_EQ(value("SITEID"), c.siteid);
        EXPECT_EQ(value("DIVENO"), dao::Variant(c.diveNo));
        EXPECT_EQ(value("MODELID"), dao::Variant(0));
        EXPECT_EQ(value("DATATYPE"), dao::Variant(0));
        EXPECT_EQ(value("STIME"), dao::Variant(QStringLiteral("00:00")));
    }
    // Validity is checked against the database: "0" and an empty string fail, while "4 " passes.
    // Site 6 passes until its row is deleted.
    EXPECT_FALSE(MDI_MainFrm::ValidLocation(QStringLiteral("0")));
    EXPECT_FALSE(MDI_MainFrm::ValidLocation(QString()));
    EXPECT_TRUE(MDI_MainFrm::ValidLocation(QStringLiteral("4 ")));
    EXPECT_TRUE(MDI_MainFrm::ValidDiveSite(QStringLiteral("6")));
    LogDatabase->execute(QStringLiteral("DELETE FROM DIVESITES WHERE SITEID = 6"));
    EXPECT_FALSE(MDI_MainFrm::ValidDiveSite(QStringLiteral("6")));
}

TEST_F(Commands, AddingSettlesTheViewForTheDiveItShowsFirst)
{
    const auto ids = StartWithLog(3);
    // From #1, NextDive makes #2 (ids[1]) current. AddDive must save the Location view for #2
    // while three dives still exist.
    Click(QStringLiteral("Location"));
    Key("NextDive");
    Spy spy(*window);
    AnswerAddDive(true);
    Key("AddDive");
    EXPECT_TRUE(spy.calls.contains(QStringLiteral("LocationFrm.LOCATION_Update_LocationData")));
    EXPECT_EQ(spy.savedLocationOf, ids[1]) << "the Location view is saved for the dive it showed";
    EXPECT_EQ(spy.divesWhenSaved, 3) << "before the new dive's row was written";
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));

    // In the Dive view the editor's edits are offered as a move offers them.
    SetUp();
    const auto more = StartWithLog(3);
    Click(QStringLiteral("Dive"));
    Spy dive(*window);
    // With edits in the Dive editor, AddDive asks T(231) as a move would. Yes saves them into
    // more[0], the dive they were made on, before the new dive is made.
    dive.diveChanged = true;
    msgbox::queueAnswer(msgbox::Yes);
    AnswerAddDive(true);
    Key("AddDive");
    EXPECT_EQ(Prompts(), QStringList({T(231)}));
    EXPECT_TRUE(dive.calls.contains(QStringLiteral("saved %1").arg(more[0])))
        << "the edits went into the dive they were made on";
    EXPECT_EQ(Dives(), 4);
    EXPECT_EQ(CurrentDiveID, PendingDiveID);

    // A refused value ends the command before anything is written.
    dive.refuseValue = true;
    Key("FirstDive");   // stays: the check refuses
    const long long before = Dives();
    msgbox::clear();
    AnswerAddDive(true);
    Key("AddDive");
    EXPECT_EQ(Dives(), before);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    DiveFormState = 0;
}

TEST_F(Commands, TheAddDiveDialog)
{
    // Closing it by its close box, or Cancel, is a cancel, whatever the
    // dialog's last use chose.
    StartWithLog(3);
    Click(QStringLiteral("Gear"));
    // On the first open the download entry is checked. OK downloads the first listed model, so the
    // transfer dialog follows, and the model's name is kept under LastModelData.
    ModalForms::Queue([](QDialog& d) {
        auto& dialog = dynamic_cast<AddDiveOption&>(d);
        EXPECT_TRUE(dialog.Option1(1)->isChecked()) << "download is offered first";
        dialog.OkCmd_Click();   // a download of the first listed model
        return d.result();
    });
    Key("AddDive");
    EXPECT_EQ(AddDiveChoice, 15);
    EXPECT_EQ(ModalForms::Shown(), QStringList({"AddDiveOption", "CommFrm"}));
    EXPECT_EQ(Reg(QStringLiteral("LastModelData")), ModelName);
    EXPECT_FALSE(ModelName.isEmpty());

    // Both the close box (reject) and Cancel must give AddDiveChoice 99. After either, no transfer
    // dialog is shown and no dive is added.
    for (bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox);
        ModalForms::Clear();
        ModalForms::Queue([closeBox](QDialog& d) {
            if (closeBox)
                d.reject();
            else
                dynamic_cast<AddDiveOption&>(d).Cancel_Click();
            return d.result();
        });
        Key("AddDive");
        EXPECT_EQ(AddDiveChoice, 99);
        EXPECT_EQ(ModalForms::Shown(), QStringList({"AddDiveOption"})) << "no second download";
        EXPECT_EQ(Dives(), 3);
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    }
}

TEST_F(Commands, ADownloadThroughTheTransferDialog)
{
    const auto ids = StartWithLog(3);
    Click(QStringLiteral("Location"));
    // The window starts normal. It must be minimised while the transfer dialog is open and come
    // back maximised.
    window->showNormal();
    bool minimised = false;
    ModalForms::Queue([](QDialog& d) {
        dynamic_cast<AddDiveOption&>(d).OkCmd_Click();
        return d.result();
    });
    ModalForms::Queue([&](QDialog&) {
        minimised = window->isMinimized();
        EXPECT_EQ(CommMode, 3);
        EXPECT_FALSE(DivesAdded);
        // NewLTDN is 4 for three dives. The handler stores two dives numbered 4 and 5, as a
        // transfer would, and sets DivesAdded.
        EXPECT_EQ(NewLTDN, 4);
        // Two dives stored, numbered on at the end.
        for (int i = 0; i < 2; ++i)
            testsupport::addDive(*LogDatabase, {{QStringLiteral("LIFETIMEDIVENO"), NewLTDN + i},
                                                {QStringLiteral("DIVEDATE"), QStringLiteral("2009/01/0%1").arg(i + 1)},
                                                {QStringLiteral("DIVETIME"), QStringLiteral("10:00")},
                                                {QStringLiteral("MODELID"), 6865},
                                                {QStringLiteral("DATATYPE"), 1}});
        DivesAdded = true;
        return int(QDialog::Accepted);
    });
    Key("AddDive");
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(Dives(), 5);
    // After a download that stored dives, the first stored dive (#4) is current and no new dive is
    // pending.
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(4));
    EXPECT_TRUE(Ltd().startsWith(QStringLiteral("#4 ")));
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_FALSE(NewDivePending);

    // One that stored nothing shows the first dive, and the bar says so.
    ModalForms::Queue([](QDialog& d) {
        dynamic_cast<AddDiveOption&>(d).OkCmd_Click();
        return d.result();
    });
    // A rejected transfer stores nothing. LastDive comes first so that the fall-back to the first
    // dive (ids[0]) is visible.
    ModalForms::Queue([](QDialog&) { return int(QDialog::Rejected); });
    Key("LastDive");
    Key("AddDive");
    EXPECT_EQ(Dives(), 5);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toInt(), ids[0]);
    EXPECT_TRUE(Ltd().startsWith(QStringLiteral("#1 ")));
}

// --- Known faults of moving and switching ---

TEST_F(Commands, AFailedPrevDiveStaysOnTheDiveShown)
{
    const auto ids = StartWithLog(4);
    Click(QStringLiteral("Location"));
    // From the last dive, #4. The Location refresh for the previous dive is made to throw once.
    Key("LastDive");
    Spy spy(*window);
    spy.failNextRefresh = true;
    msgbox::clear();
    Key("PrevDive");
    // The error is shown once. The current dive, the list cursor and the LTD text must all still
    // name #4, so view and data stay in step.
    ASSERT_EQ(msgbox::asked().size(), 1) << "the failure is reported";
    EXPECT_EQ(msgbox::asked()[0].title, T(280));
    EXPECT_EQ(CurrentDiveID, ids[3]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toInt(), ids[3]);
    EXPECT_TRUE(Ltd().startsWith(QStringLiteral("#4 ")));
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(4));
    // A save now writes the dive the view shows.
    spy.calls.clear();
    // A save now goes to ids[3], the dive the view shows, not to the dive the failed move aimed
    // at.
    Key("Save");
    EXPECT_EQ(spy.savedLocationOf, ids[3]);
}

TEST_F(Commands, ARefusedValueKeepsTheDiverOnTheDive)
{
    const auto ids = StartWithLog(3);
    Click(QStringLiteral("Dive"));
    Spy spy(*window);
    // With the check refusing, each step must leave the view, bar key, current dive, dive count
    // and units as they were, and must not save.
    spy.refuseValue = true;
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"navigation", [&] { Click(QStringLiteral("Gear")); }},
        {"delete dive", [&] {
             msgbox::queueAnswer(msgbox::Yes);
             Key("DeleteDive");
         }},
        {"units", [&] { Key("Metric"); }},
        {"move", [&] { Key("NextDive"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        msgbox::clear();
        s.run();
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(CurrentView, View::Dive);
        EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Dive"));
        EXPECT_EQ(CurrentDiveID, ids[0]);
        EXPECT_EQ(Dives(), 3);
        // UnitSystem stays 1 with Imperial pressed, although the Metric step would otherwise set
        // 0, as EveryKeyOfTheToolBar shows.
        EXPECT_EQ(UnitSystem, 1);
        EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Imperial")).isPressed());
        EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("Metric")).isPressed());
        EXPECT_FALSE(spy.calls.contains(QStringLiteral("DiveFrm.DIVE_Update_DiveData")));
        DiveFormState = 0;
    }
}

// --- Settings, print, export and import ---

TEST_F(Commands, WritingSettingsNeedsTheStoredRow)
{
    StartWithLog(1);
    Click(QStringLiteral("DiveComputer"));
    Spy spy(*window);
    // When the row can't be stored, the write stops after SaveSettings: no transfer dialog, no
    // refresh.
    spy.storeSettings = false;
    Key("WriteSettings");
    EXPECT_TRUE(ModalForms::Shown().isEmpty()) << "nothing goes to the device";
    EXPECT_EQ(spy.calls, QStringList({"DCFrm.SaveSettings"}));

    spy.storeSettings = true;
    spy.calls.clear();
    window->showNormal();
    bool minimised = false;
    // A stored row lets the transfer dialog open. The handler records the window's state while it
    // is open; the window is expected minimised then, and maximised after.
    ModalForms::Queue([&](QDialog&) {
        minimised = window->isMinimized();
        return int(QDialog::Rejected);
    });
    Key("WriteSettings");
    EXPECT_EQ(ModalForms::Shown(), QStringList({"CommFrm"}));
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(spy.calls, QStringList({"DCFrm.SaveSettings", "DCFrm.DC_InitAll"}));
    EXPECT_EQ(VisibleView(), QStringLiteral("DCFrm"));
}

// A settings read takes the device's units for the display; the bar's unit
// items then show those units, not the ones in force before the read.
TEST_F(Commands, TheUnitItemsShowTheUnitsASettingsReadLeaves)
{
    StartWithLog(1);
    Click(QStringLiteral("DiveComputer"));
    Spy spy(*window);
    // The values alternate 1, 0, 1, so every read changes the units and a bar that kept its old
    // state would fail.
    for (const int device : {1, 0, 1}) {
        SCOPED_TRACE(device);
        // The handler sets UnitSystem as a device read would, then accepts. The unit items must
        // follow that value once the key returns.
        ModalForms::Queue([device](QDialog&) {
            UnitSystem = uint8_t(device);
            return int(QDialog::Accepted);
        });
        Key("ReadSettings");
        EXPECT_EQ(ModalForms::Shown().size(), 1);
        ModalForms::Clear();
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Imperial")).isPressed(), device == 1);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Metric")).isPressed(), device == 0);
    }
}

namespace {

// A printer that fails when it is asked for seven copies.
class FailingPrinter : public printer::Backend {
public:
    QSizeF area() const override { return {8000, 10000}; }
    double dpiX() const override { return 600; }
    double dpiY() const override { return 600; }
    bool hasDocuments() const override { return true; }
    void setOrientation(int) override {}
    // Only a request for 7 copies throws. Every other count, and every other call, is accepted and
    // does nothing.
    void setCopies(int copies) override
    {
        if (copies == 7)
            throw printer::PrinterError(482, QStringLiteral("The printer is off line."));
    }
    double textWidth(const QString&, const printer::Font&) const override { return 0; }
    double textHeight(const printer::Font&) const override { return 0; }
    void perform(const printer::Op&) override {}
};

} // namespace

TEST_F(Commands, EachPrintChoiceStartsItsOwnPrintout)
{
    // Downloaded dives, so the sample table may be printed too.
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    // Two dives are made in a log file, then changed so every dive is marked with DATATYPE 1 and a
    // model id before the program opens it.
    MakeLog(path, 2);
    {
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("UPDATE DIVEDATA SET DATATYPE = 1, MODELID = 6787"));
        db->close();
    }
    SetReg(QStringLiteral("LastDiveLog"), path);
    ASSERT_TRUE(Start());
    Click(QStringLiteral("Location"));
    // What only each printout prints.
    const auto printed = [](const QStringList& texts) {
        QStringList found;
        if (texts.contains(basic::UCase(T(200))))
            found << QStringLiteral("logbook page");
        if (texts.contains(T(205)))
            found << QStringLiteral("sample table");
        if (!texts.filter(QStringLiteral(" - ") + T(227)).isEmpty())
            found << QStringLiteral("dives list");
        if (texts.contains(T(458)))
            found << QStringLiteral("personal page");
        return found;
    };
    const QStringList expected = {QStringLiteral("logbook page"), QStringLiteral("sample table"),
                                  QStringLiteral("dives list"), QStringLiteral("personal page")};
    for (int option = 0; option < 4; ++option) {
        SCOPED_TRACE(expected[option].toStdString());
        // A new recording backend for each choice, so the text and EndDoc counts cover only this
        // printout. rec stays valid because the printer owns the backend.
        auto backend = std::make_unique<printer::RecordingBackend>();
        const printer::RecordingBackend* rec = backend.get();
        printer::Printer().setBackend(std::move(backend));
        msgbox::clear();
        ModalForms::Queue([option](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            dialog.Option1(option)->setChecked(true);
            dialog.OKCmd_Click();
            return d.result();
        });
        dialogs::queuePrinter(true, 1);
        Key("Print");
        EXPECT_TRUE(msgbox::asked().isEmpty());
        // Each choice ends exactly one document, and its texts carry only its own printout's
        // marker.
        EXPECT_EQ(rec->count(printer::Op::Kind::EndDoc), 1);
        EXPECT_EQ(printed(rec->texts()), QStringList({expected[option]}));
    }
    // Leaves a fresh recording backend for the rest of the test.
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
}

TEST_F(Commands, PrintCopiesCancelAndFailure)
{
    StartWithLog(3);
    Click(QStringLiteral("Location"));
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
    struct Case {
        const char* name;
        // PrintChoice becomes option + 1, or 0 when the choice is cancelled. For example, option 2
        // gives 3.
        int option;          // 0 to 3; -1 cancels the choice
        bool printerShown;
        int accept;          // printer dialog: 1 accepted, 0 cancelled
        int copies;
        int printCopies;     // afterwards
    } cases[] = {
        {"dives list, 3 copies", 2, true, 1, 3, 3},
        {"logbook page, 2 copies", 0, true, 1, 2, 2},
        {"personal page", 3, true, 1, 1, 1},
        {"printer dialog cancelled", 2, true, 0, 4, 0},
        {"choice cancelled", -1, false, 0, 0, 0},
        {"sample table of a dive entered by hand", 1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        dialogs::clear();
        ModalForms::Clear();
        // A new Spy for each case, so only this case's save is seen.
        Spy spy(*window);
        const int option = c.option;
        ModalForms::Queue([option](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            EXPECT_TRUE(dialog.Option1(2)->isChecked()) << "the dives list is picked when it opens";
            if (option < 0) {
                dialog.Cancel_Click();
            } else {
                dialog.Option1(option)->setChecked(true);
                dialog.OKCmd_Click();
            }
            return d.result();
        });
        if (c.printerShown)
            dialogs::queuePrinter(c.accept == 1, c.copies);
        Key("Print");
        EXPECT_EQ(PrintChoice, c.option < 0 ? 0 : c.option + 1);
        EXPECT_EQ(PrintCopies, c.printCopies);
        EXPECT_EQ(dialogs::asked().size(), c.printerShown ? 1 : 0);
        // The Location view is saved for every option picked, even when the printer dialog or the
        // sample table goes no further.
        EXPECT_EQ(spy.calls.contains(QStringLiteral("LocationFrm.LOCATION_Update_LocationData")), c.option >= 0)
            << "the view is saved before printing, not when the choice is cancelled";
        // The copy count reaches the printer only when the printer dialog is accepted.
        if (c.accept == 1) {
            EXPECT_EQ(printer::Printer().copies(), c.copies);
        }
        if (c.option == 1) {
            EXPECT_EQ(Prompts(), QStringList({"There is no details printing for Manual Entry Dive."}));
        } else {
            EXPECT_TRUE(msgbox::asked().isEmpty());
        }
    }

    // A printout that fails is reported.
    printer::Printer().setBackend(std::make_unique<FailingPrinter>());
    msgbox::clear();
    dialogs::queuePrinter(true, 7);
    Key("Print");
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].title, T(280));
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());

    // The Personal view can't print a dive's pages; an empty list prints nothing.
    Click(QStringLiteral("Personal"));
    ModalForms::Queue([](QDialog& d) {
        auto& dialog = dynamic_cast<PrintOption&>(d);
        EXPECT_FALSE(dialog.Option1(0)->isEnabled());
        EXPECT_FALSE(dialog.Option1(1)->isEnabled());
        EXPECT_TRUE(dialog.Option1(3)->isEnabled());
        dialog.Cancel_Click();
        return d.result();
    });
    Key("Print");
    // The Yes is queued ahead of the view switch and the delete-all. Print and Export then meet an
    // empty log.
    msgbox::queueAnswer(msgbox::Yes);
    Click(QStringLiteral("Location"));
    Key("DeleteAllDives");
    msgbox::clear();
    ModalForms::Clear();
    Key("Print");
    Key("Export");
    // With no dives, Print and Export each report in a box of their own title and open no form,
    // while Import still opens its dialog.
    EXPECT_EQ(Prompts(), QStringList({"No dive data to print.", "No dive data to export."}));
    EXPECT_EQ(msgbox::asked()[0].title, QStringLiteral("Print"));
    EXPECT_EQ(msgbox::asked()[1].title, QStringLiteral("Export Dive Data"));
    EXPECT_TRUE(ModalForms::Shown().isEmpty());
    Key("Import");
    EXPECT_EQ(ModalForms::Shown(), QStringList({"ImportDataFrm"}));
}

TEST_F(Commands, ExportFromTheToolBarHidesTheWindow)
{
    StartWithLog(2);
    window->show();
    // While the export dialog is open, the handler records whether the window is hidden. Export
    // from the tool bar hides it and shows it again afterwards; export from the menu leaves it
    // visible.
    bool hidden = false;
    ModalForms::Queue([&](QDialog&) {
        hidden = window->isHidden();
        return int(QDialog::Accepted);
    });
    Key("Export");
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(window->isVisible());
    ModalForms::Queue([&](QDialog&) {
        hidden = window->isHidden();
        return int(QDialog::Accepted);
    });
    window->MenuItem_Click(QStringLiteral("mnuExport"));
    EXPECT_FALSE(hidden) << "the menu's Export keeps the window";
    EXPECT_EQ(ModalForms::Shown(), QStringList({"DelimiterOption", "DelimiterOption"}));
}

// --- Pop-up relay ---

namespace {

// Overrides Add and Delete to record instead of acting, so the relay can be watched reaching the
// licences dialog.
class Licenses : public LicensesFrm {
public:
    QStringList calls;
    void mnuAdd() override { calls << QStringLiteral("LicensesFrm.mnuAdd"); }
    void mnuDelete() override { calls << QStringLiteral("LicensesFrm.mnuDelete"); }
};

} // namespace

TEST_F(Commands, ThePopUpGoesToTheViewInFront)
{
    StartWithLog(2);
    struct Case {
        const char* view;
        const char* receiver;   // "" for none
    } cases[] = {
        {"Dive", "DiveFrm"}, {"Location", "LocationFrm"}, {"Gear", "GearFrm"}, {"Buddies", "BuddiesFrm"},
        {"Details", ""},     {"History", ""},             {"Queries", ""},       {"DiveComputer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        Click(QString::fromLatin1(c.view));
        Spy spy(*window);
        window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
        window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Delete"));
        // A non-empty receiver has a non-zero first character.
        if (*c.receiver) {
            EXPECT_EQ(spy.calls, QStringList({QString::fromLatin1(c.receiver) + ".mnuAdd",
                                              QString::fromLatin1(c.receiver) + ".mnuDelete"}));
        } else {
            EXPECT_TRUE(spy.calls.isEmpty());
        }
    }
    // The certification cards dialog, over the Personal view.
    Click(QStringLiteral("Personal"));
    // Before the licences dialog exists, the Add over the Personal view reaches nothing. Once one
    // is constructed, both commands go to it.
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));   // no dialog: nothing
    Licenses licenses;
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Delete"));
    EXPECT_EQ(licenses.calls, QStringList({"LicensesFrm.mnuAdd", "LicensesFrm.mnuDelete"}));
}

// --- Documents, about box, tray ---

TEST_F(Commands, OpeningADocumentThatCantBeOpened)
{
    StartWithLog(1);
    // A missing file, a file in a missing folder, and a file that exists. The desktop result
    // decides whether an existing file can be opened.
    const QString missingFile = dir_->file(QStringLiteral("nothing.pdf"));
    const QString missingFolder = dir_->file(QStringLiteral("gone/nothing.pdf"));
    const QString present = dir_->file(QStringLiteral("log.txt"));
    {
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString target;
        bool desktopOpens;
        int value;            // 0: no box
        const char* text;
    } cases[] = {
        {missingFile, true, 2, "File not found"},
        {missingFolder, true, 3, "Path not found"},
        {present, false, 31, "File association not available"},
        {present, true, 0, ""},
        {QStringLiteral("https://www.korvane.example/"), true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        msgbox::clear();
        sys::setShellOpenResult(c.desktopOpens);
        cURL().fOpen(window.get(), c.target);
        if (c.value == 0) {
            EXPECT_TRUE(msgbox::asked().isEmpty());
            continue;
        }
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_EQ(msgbox::asked()[0].title, QStringLiteral("  File Access Error"));
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Exclamation);
        // The prompt is the target, two \r, a fixed sentence, two \r, then the number and
        // description on their own \r lines.
        EXPECT_EQ(msgbox::asked()[0].prompt,
                  c.target + QStringLiteral("\r\rThe following error occured while trying to access/open this file:"
                                            "\r\rError Number = ") +
                      QString::number(c.value) + QStringLiteral("\rError Description = ") + QString::fromLatin1(c.text));
    }
    // The desktop answer is set back to true for later tests.
    sys::setShellOpenResult(true);
}

TEST_F(Commands, TheAboutBoxAndTheTray)
{
    StartWithLog(1);
    EXPECT_FALSE(window->AboutShowing);
    QStringList texts;
    // While the box is open AboutShowing is true. A tray click then must not open a second box, so
    // Shown stays at one frmAbout.
    ModalForms::Queue([&](QDialog& d) {
        EXPECT_TRUE(window->AboutShowing);
        EXPECT_EQ(d.windowTitle(), T(622));
        for (QLabel* label : d.findChildren<QLabel*>())
            texts << label->text();
        // The tray's click while the box is open shows no second one.
        window->SysTray_LeftButtonClick();
        // The logo opens the maker's site.
        sys::clearStarted();
        // The logo click starts exactly one program, and its program is frmAbout::WebAddress().
        static_cast<frmAbout&>(d).Image1_Click();
        EXPECT_EQ(sys::started().size(), 1);
        EXPECT_EQ(sys::started()[0].program, frmAbout::WebAddress());
        d.reject();   // Esc
        return d.result();
    });
    window->MenuItem_Click(QStringLiteral("mnuAbout"));
    EXPECT_EQ(ModalForms::Shown(), QStringList({"frmAbout"}));
    EXPECT_TRUE(texts.contains(QStringLiteral("Korvane Keelbook for DRAVONE II, PAVO, SELL IX")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.0.9.beta - Built 01.24.14")));
    EXPECT_TRUE(texts.contains(T(574)));
    // AboutShowing is false again once the box closes with Esc.
    EXPECT_FALSE(window->AboutShowing);

    // Closed, the tray's click shows it again.
    ModalForms::Clear();
    // With the box closed, a tray click shows it again.
    window->SysTray_LeftButtonClick();
    EXPECT_EQ(ModalForms::Shown(), QStringList({"frmAbout"}));
    EXPECT_FALSE(window->AboutShowing);
}

// --- A close request from another program ---

TEST_F(Commands, ACloseRequestEndsTheProgram)
{
    const auto ids = StartWithLog(3);
    // The listener must be running before any request. It answers to ApplicationTitle, which is
    // not the window's own title.
    ASSERT_TRUE(window->closeListener());
    ASSERT_TRUE(window->closeListener()->isListening());
    EXPECT_NE(window->windowTitle(), ApplicationTitle) << "the listener answers to the title Keelbook passes";

    // Another program asks, as Kindler does, by the title; this one answers
    // from its event loop meanwhile.
    msgbox::queueAnswer(msgbox::No);   // no backup copy
    bool ended = false;
    // requestClose blocks for up to 20000 ms, so it runs on another thread while this thread's
    // event loop lets the listener answer. ended is read only after join().
    std::thread asker([&] { ended = sys::requestClose(ApplicationTitle, 20000); });
    QEventLoop loop;
    QTimer poll;
    // Polls every 10 ms and quits once the listener reports an end. The 20000 ms single shot stops
    // the loop even if no end ever comes.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window->closeListener()->ended())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    asker.join();
    EXPECT_TRUE(ended);
    ASSERT_TRUE(window->closeListener()->ended().has_value());
    // An end code of 0. LastDID holds the last dive's id and the database is closed, as after
    // Exit. The only question asked is T(229).
    EXPECT_EQ(*window->closeListener()->ended(), 0);
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QString::number(ids.back())) << "it ended as Exit ends it";
    EXPECT_FALSE(LogDatabase);
    EXPECT_EQ(Prompts(), QStringList({T(229)}));

    // Nobody listens under another title.
    EXPECT_FALSE(sys::requestClose(QStringLiteral("Korvane Keelbook 2"), 2000));
}

TEST_F(Commands, StartingProgramsAndOpeningDocuments)
{
    // A shell script with owner execute permission, so it can be started as a program.
    const QString program = dir_->file(QStringLiteral("updater"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        QString file;
        QString parameters;
        QString started;
        QStringList arguments;
    } cases[] = {
        {dir_->file(QStringLiteral("notes.pdf")), QString(), dir_->file(QStringLiteral("notes.pdf")), {}},
        {program, QStringLiteral("KCI101beta  1.0.9 1"), program, {"KCI101beta", "1.0.9", "1"}},
        {program, QString(), program, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        sys::clearStarted();
        EXPECT_TRUE(ShellExFunctions::ShellExecuteFile(c.file, 3, c.parameters, QString(), QStringLiteral("open"),
                                                       nullptr));
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_EQ(sys::started()[0].program, c.started);
        EXPECT_EQ(sys::started()[0].arguments, c.arguments);
    }
    // A desktop without a program for the document.
    sys::setShellOpenResult(false);
    EXPECT_FALSE(ShellExFunctions::ShellExecuteFile(dir_->file(QStringLiteral("notes.pdf")), 3, QString(), QString(),
                                                    QStringLiteral("open"), nullptr));
    sys::setShellOpenResult(true);
}

// An editor that holds a refused value keeps the diver on it when another
// log is asked for, as every other command does: the open log stays open and
// the new dive it held stays pending, nothing of it lost.
TEST_F(Commands, OpeningAnotherLogUnderAnEditorThatRefusedAValueStaysOnIt)
{
    StartWithLog(3);
    // Kept to prove the first log stays open. A second log is made for OpenLog to be pointed at.
    const QString first = LogPath;
    MakeLog(LogFile(QStringLiteral("Other.kbk")), 2);
    Click(QStringLiteral("Dive"));
    AnswerAddDive(true);
    Key("AddDive");
    const int32_t added = PendingDiveID;
    ASSERT_GT(added, 0);
    // Kept to check that the same editor window is still in place after the refused open.
    QWidget* editor = window->viewForm(View::Dive);
    ASSERT_NE(editor, nullptr);
    {
        // In its own block so the Spy is gone, and the real views registered again, before the
        // checks below run.
        Spy spy(*window);
        spy.refuseValue = true;
        msgbox::clear();
        dialogs::queueFile(LogFile(QStringLiteral("Other.kbk")));
        Key("OpenLog");
    }
    EXPECT_EQ(LogPath, first);
    EXPECT_TRUE(LogOpen);
    EXPECT_EQ(window->viewForm(View::Dive), editor);
    EXPECT_EQ(CurrentView, View::Dive);
    EXPECT_TRUE(NewDivePending);
    EXPECT_EQ(PendingDiveID, added);
    // The pending dive's row is still in the first log's DIVEDATA.
    EXPECT_FALSE(LogDatabase->scalar(QStringLiteral("Select DIVEID from DIVEDATA where DIVEID = ?"), {added}).isNull());
}
