/*
 * Implements MainWindowServices without a real window. Bar and status calls only store their last
 * value in maps keyed by name, while navigation, form and MDI calls add a line to calls, which
 * tests compare in order. ShowForm and CloseForm keep the set of loaded views and move the shared
 * CurrentView and ShownFormID. Nested view objects answer the ChildViews entry points by adding
 * "Form.Procedure" lines to that same list, so a test sees window and view calls interleaved.
 * LogWithWindow builds a fresh log, sets the shared values, installs the fake as main window and
 * registers its views, undoing both in TearDown.
 */
#pragma once
// A main window for the tests of the cursor, the views and the units: it
// keeps the state of the bars it is told to set, loads and closes views the
// way the real view forms register themselves, and records every call, the
// entry points of its stand-in views included.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/ChildViews.h"
#include "logdb/MainWindowServices.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

class FakeMainWindow : public MainWindowServices {
public:
    // One line per recorded call, in the order made, window and view calls together; a Nav line
    // ends in 1 or 0 for the selected flag.
    QStringList calls;
    QMap<QString, bool> toolVisible;
    QMap<QString, bool> toolEnabled;
    QMap<QString, QString> toolValue;
    QMap<QString, QString> statusText;
    QMap<QString, bool> statusVisible;
    bool statusBarVisible = false;
    // Views currently loaded; ShowForm consults it so that showing a loaded view again doesn't
    // move CurrentView.
    QSet<int> loaded;
    // What the dive editor answers when asked for changes.
    bool diveChanged = false;

    void SetToolVisible(const QString& key, bool visible) override { toolVisible[key] = visible; }
    void SetToolEnabled(const QString& key, bool enabled) override { toolEnabled[key] = enabled; }
    void SetToolValue(const QString& key, const QString& value) override { toolValue[key] = value; }
    void SetStatusText(const QString& key, const QString& text) override { statusText[key] = text; }
    void SetStatusItemVisible(const QString& key, bool visible) override { statusVisible[key] = visible; }
    void SetStatusBarVisible(bool visible) override { statusBarVisible = visible; }
    void SetNavSelected(const QString& key, bool selected) override
    {
        calls << QStringLiteral("Nav %1 %2").arg(key).arg(selected ? 1 : 0);
    }

    // Only the first showing of a view sets CurrentView and ShownFormID; showing it again records
    // the call and changes neither.
    void ShowForm(int view) override
    {
        calls << QStringLiteral("Show %1").arg(view);
        if (!loaded.contains(view)) {
            loaded.insert(view);
            CurrentView = view;
            ShownFormID = view;
        }
    }
    // Closing always clears ShownFormID and the view's loaded mark; CurrentView goes to 0 unless
    // the view closed is 2 or 4, which leave it as it was.
    void CloseForm(int view) override
    {
        calls << QStringLiteral("Close %1").arg(view);
        loaded.remove(view);
        ShownFormID = 0;
        if (view != 2 && view != 4)
            CurrentView = 0;
    }
    void HideForm(int view) override { calls << QStringLiteral("Hide %1").arg(view); }

    void UpdateMDIInfo(bool askToSave) override
    {
        calls << QStringLiteral("UpdateMDIInfo %1").arg(askToSave ? 1 : 0);
    }

    // Stand-ins for the views' entry points, recorded as "Form.Procedure";
    // registered while the fixture runs, whichever view the fake has loaded.
    template <class Services>
    class StandIn : public Services {
    public:
        // Keeps a reference to the owning fake, whose calls and diveChanged it writes; the fake
        // owns these objects, so the reference lives as long as they do.
        explicit StandIn(FakeMainWindow& w) : window(w) {}
        // Loading and unloading record nothing, so calls holds only the procedures the tests look
        // for.
        void Form_Load() override {}
        void Form_Unload() override {}

    protected:
        void record(const char* call) { window.calls << QString::fromLatin1(call); }
        FakeMainWindow& window;
    };
    struct Personal : StandIn<PersonalViewServices> {
        using StandIn::StandIn;
        void SaveInfo() override { record("PersonalFrm.SaveInfo"); }
    };
    struct Dive : StandIn<DiveViewServices> {
        using StandIn::StandIn;
        // Saving the dive also ends any pending new dive and clears diveChanged, so a later
        // Dive_IsAnyChange answers false until the test sets it again.
        void DIVE_Update_DiveData() override
        {
            record("DiveFrm.DIVE_Update_DiveData");
            NewDivePending = false;
            PendingDiveID = -1;
            window.diveChanged = false;
        }
        bool Dive_IsAnyChange() override
        {
            record("DiveFrm.Dive_IsAnyChange");
            return window.diveChanged;
        }
        void DIVE_InitDiveInfo() override { record("DiveFrm.DIVE_InitDiveInfo"); }
        void dropEdits() override {}
    };
    struct Buddies : StandIn<BuddiesViewServices> {
        using StandIn::StandIn;
        void SaveInfo() override { record("BuddiesFrm.SaveInfo"); }
        void Buddy_Init_AllInfo() override { record("BuddiesFrm.Buddy_Init_AllInfo"); }
    };
    struct Location : StandIn<LocationViewServices> {
        using StandIn::StandIn;
        void LOCATION_Update_LocationData() override { record("LocationFrm.LOCATION_Update_LocationData"); }
        void LOCATION_Init_AllInfo() override { record("LocationFrm.LOCATION_Init_AllInfo"); }
        void GetGoogleMaps() override { record("LocationFrm.GetGoogleMaps"); }
    };
    struct Gear : StandIn<GearViewServices> {
        using StandIn::StandIn;
        void UpdateGearInfo() override { record("GearFrm.UpdateGearInfo"); }
        void InitGearInfo() override { record("GearFrm.InitGearInfo"); }
    };
    struct Queries : StandIn<QueriesViewServices> {
        using StandIn::StandIn;
        void InitUnit() override { record("QueriesFrm.InitUnit"); }
        // The list fillers do nothing and record nothing; of this view only InitUnit shows up in
        // calls.
        void InitBuddyList() override {}
        void InitCaptainList() override {}
        void InitCrewList() override {}
        void InitDiveSiteList() override {}
        void InitDiveTypeList() override {}
        void InitGearList() override {}
        void InitLocationList() override {}
        void InitOperatorList() override {}
    };

    // Registers each of the six nested objects under its View kind; SetUp calls it after
    // SetMainWindow, and TearDown undoes it first.
    void registerViews()
    {
        ChildViews::registerView<View::Personal>(&personal);
        ChildViews::registerView<View::Dive>(&dive);
        ChildViews::registerView<View::Buddies>(&buddies);
        ChildViews::registerView<View::Location>(&location);
        ChildViews::registerView<View::Gear>(&gear);
        ChildViews::registerView<View::Queries>(&queries);
    }
    void unregisterViews()
    {
        ChildViews::unregisterView<View::Personal>(&personal);
        ChildViews::unregisterView<View::Dive>(&dive);
        ChildViews::unregisterView<View::Buddies>(&buddies);
        ChildViews::unregisterView<View::Location>(&location);
        ChildViews::unregisterView<View::Gear>(&gear);
        ChildViews::unregisterView<View::Queries>(&queries);
    }
    // Unregistering here too leaves ChildViews no pointer to the nested objects once the fake is
    // gone, even when TearDown didn't run.
    ~FakeMainWindow() override { unregisterViews(); }

    Personal personal{*this};
    Dive dive{*this};
    Buddies buddies{*this};
    Location location{*this};
    Gear gear{*this};
    Queries queries{*this};
};

// A fresh log from the template SQL as LogDatabase, the fake registered as
// the main window, the shared values as at start-up and the texts of bin/.
class LogWithWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the language file is opened once per test process and every later test reuses
        // it.
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + QStringLiteral("/KCI.lng"));
            textsOpen = true;
        }
        // Message boxes and log state start empty, so prompts and values from an earlier test
        // don't show up in this one.
        msgbox::clear();
        resetLogState();
        // Dates and times of these tests read in 24-hour form.
        HourFormat = 0;
        SampleDepthUnit = 1;
        // The log lives in this fixture's temporary folder, giving each test a fresh file.
        LogDatabase = testsupport::makeLog(dir.file(QStringLiteral("log.kbk")));
        SetMainWindow(&window);
        window.registerViews();
    }
    void TearDown() override
    {
        window.unregisterViews();
        SetMainWindow(nullptr);
        resetLogState();
    }

    // Valid only while LogDatabase is set, that is from SetUp on.
    dao::Database& db() { return *LogDatabase; }

    // A dive with the columns every shown dive has; more columns may follow.
    long long addDive(int ltdn, const QString& date, const QString& time,
                      std::initializer_list<std::pair<QString, dao::Variant>> more = {})
    {
        // The fixed columns go in first; the extras are written afterwards by editing that row, so
        // an extra naming one of the fixed columns replaces its value.
        long long id = testsupport::addDive(db(), {{QStringLiteral("LIFETIMEDIVENO"), ltdn},
                                                   {QStringLiteral("DIVEDATE"), date},
                                                   {QStringLiteral("DIVETIME"), time},
                                                   {QStringLiteral("DIVENO"), 1},
                                                   {QStringLiteral("MODELID"), 0},
                                                   {QStringLiteral("DATATYPE"), 0},
                                                   {QStringLiteral("CUSTDATA5"), 10}});
        // With no extras the new row is not opened again.
        if (more.size() > 0) {
            auto rs = db().openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = %1").arg(id));
            rs->edit();
            for (const auto& [column, value] : more)
                rs->setValue(column, value);
            rs->update();
        }
        return id;
    }

    void addSettingsRow(long long diveId, const dao::Variant& units, const dao::Variant& hour)
    {
        db().execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (?, ?, ?)"),
                     {dao::Variant(diveId), units, hour});
    }

    // Members are destroyed in reverse order, so window, whose destructor unregisters its views,
    // goes before this folder.
    testsupport::TempDir dir;
    FakeMainWindow window;
};
