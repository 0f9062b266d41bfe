#pragma once
// A main window for the tests of the cursor, the views and the units: it
// keeps the state of the bars it is told to set, loads and closes views the
// way the real view forms register themselves, and records every call.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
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
    QStringList calls;
    QMap<QString, bool> toolVisible;
    QMap<QString, bool> toolEnabled;
    QMap<QString, QString> toolValue;
    QMap<QString, QString> statusText;
    QMap<QString, bool> statusVisible;
    bool statusBarVisible = false;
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

    void ShowForm(int view) override
    {
        calls << QStringLiteral("Show %1").arg(view);
        if (!loaded.contains(view)) {
            loaded.insert(view);
            CurrentView = view;
            ShownFormID = view;
        }
    }
    void CloseForm(int view) override
    {
        calls << QStringLiteral("Close %1").arg(view);
        loaded.remove(view);
        ShownFormID = 0;
        if (view != 2 && view != 4)
            CurrentView = 0;
    }
    void HideForm(int view) override { calls << QStringLiteral("Hide %1").arg(view); }

    void PersonalFrm_SaveInfo() override { calls << QStringLiteral("PersonalFrm.SaveInfo"); }
    void BuddiesFrm_SaveInfo() override { calls << QStringLiteral("BuddiesFrm.SaveInfo"); }
    void DiveFrm_DIVE_Update_DiveData() override
    {
        calls << QStringLiteral("DiveFrm.DIVE_Update_DiveData");
        NewDivePending = false;
        diveChanged = false;
    }
    bool DiveFrm_Dive_IsAnyChange() override
    {
        calls << QStringLiteral("DiveFrm.Dive_IsAnyChange");
        return diveChanged;
    }
    void LocationFrm_LOCATION_Update_LocationData() override
    {
        calls << QStringLiteral("LocationFrm.LOCATION_Update_LocationData");
    }
    void GearFrm_UpdateGearInfo() override { calls << QStringLiteral("GearFrm.UpdateGearInfo"); }
    void QueriesFrm_InitUnit() override { calls << QStringLiteral("QueriesFrm.InitUnit"); }
    void UpdateMDIInfo(bool askToSave) override
    {
        calls << QStringLiteral("UpdateMDIInfo %1").arg(askToSave ? 1 : 0);
    }
};

// A fresh log from the template SQL as LogDatabase, the fake registered as
// the main window, the shared values as at start-up and the texts of bin/.
class LogWithWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + QStringLiteral("/KCI.lng"));
            textsOpen = true;
        }
        msgbox::clear();
        resetLogState();
        // Dates and times of these tests read in 24-hour form.
        HourFormat = 0;
        SampleDepthUnit = 1;
        LogDatabase = testsupport::makeLog(dir.file(QStringLiteral("log.kbk")));
        SetMainWindow(&window);
    }
    void TearDown() override
    {
        SetMainWindow(nullptr);
        resetLogState();
    }

    dao::Database& db() { return *LogDatabase; }

    // A dive with the columns every shown dive has; more columns may follow.
    long long addDive(int ltdn, const QString& date, const QString& time,
                      std::initializer_list<std::pair<QString, dao::Variant>> more = {})
    {
        long long id = testsupport::addDive(db(), {{QStringLiteral("LIFETIMEDIVENO"), ltdn},
                                                   {QStringLiteral("DIVEDATE"), date},
                                                   {QStringLiteral("DIVETIME"), time},
                                                   {QStringLiteral("DIVENO"), 1},
                                                   {QStringLiteral("MODELID"), 0},
                                                   {QStringLiteral("DATATYPE"), 0},
                                                   {QStringLiteral("CUSTDATA5"), 10}});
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

    testsupport::TempDir dir;
    FakeMainWindow window;
};
