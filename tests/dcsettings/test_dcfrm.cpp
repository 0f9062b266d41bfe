// The DiveComputer view offscreen on a log made from the templates: the model
// and serial choices, the load of a row, the rules, the pending row of each
// model with the clock request, and the firmware check through a fake Kindler.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "dcsettings/DCFrm.h"
#include "logdb/MainWindowServices.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/DropRule.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"
#include "tests/support/Drop.h"
#include "tests/support/LogFixture.h"
#include "tests/support/Paste.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include <QTabWidget>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using Global_Functions::GetText;

namespace {

// Keeps the last visible and enabled flag the view set for each toolbar key, so tests can read
// what the view asked of the toolbar; every other window call is accepted and dropped. Tests read
// the maps with value(key, default), so a key the view never touched yields the default, e.g.
// value("Units", true) stays true unless the view hid Units.
class ToolBarWindow : public MainWindowServices {
public:
    QMap<QString, bool> visible, enabled;
    void SetToolVisible(const QString& key, bool v) override { visible[key] = v; }
    void SetToolEnabled(const QString& key, bool e) override { enabled[key] = e; }
    void SetToolValue(const QString&, const QString&) override {}
    void SetStatusText(const QString&, const QString&) override {}
    void SetStatusItemVisible(const QString&, bool) override {}
    void SetStatusBarVisible(bool) override {}
    void SetNavSelected(const QString&, bool) override {}
    void ShowForm(int) override {}
    void CloseForm(int) override {}
    void HideForm(int) override {}
    void UpdateMDIInfo(bool) override {}
};

// One string serves both the read of the template's factory rows and the INSERT into the log,
// split on ", " for the read, so each value lands in the column it was read from; every name here
// must exist in DC_SETTINGS of both databases.
const char* factoryColumns =
    "DCID, DCSERIALNO, HOUR, AUDIBLEALARM, RECEIVER, UNITS, FO2, GAUGE, CONSERVE, WATER, MAXNIBG, MAXATRBG, DTR, "
    "MAXDEPTH, EDT, PO2, TURNPSI, ENDPSI, BACKLIGHT, DIVESAMPLE, ALTTIME, SAFETYTIME, SAFETYDEPTH, ALARMDURATION, "
    "ALTITUDESAMPLING, TANK1ON, TANK2ON, TANK3ON, TID1, TID2, TID3, TMT23USE, BUDTID1, BUDTID2, SYSTEMCLOCK, "
    "FIRMWAREREV, EDTALARM, MAXDEPTH1, MAXDEPTH2, MAXDEPTH3, DEPTH1ALARM, DEPTH2ALARM, DEPTH3ALARM, RESERVED1";

class DCFrmTest : public ::testing::Test {
protected:
    // Order matters: the language texts are opened before anything asks for a text, the records
    // and log state are cleared before the new log is made, and the main window is set last so the
    // view's toolbar calls reach window.
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        // The factory rows as the first open copies them from the reference template.
        auto dc = testsupport::buildFromTemplate("dc", dir.file("dc.db"));
        // Only the factory rows (serial 0) are copied, one INSERT per row, each with one "?" per
        // listed column and the values in column order.
        auto rs = dc->openRecordset("Select * from DC_SETTINGS where DCSERIALNO = 0");
        const QStringList columns = QString(factoryColumns).split(", ");
        for (; !rs->eof(); rs->moveNext()) {
            std::vector<dao::Variant> values;
            for (const QString& c : columns)
                values.push_back(rs->value(c));
            LogDatabase->execute("INSERT INTO DC_SETTINGS (" + QString(factoryColumns) + ") VALUES ("
                                     + QStringList(columns.size(), "?").join(", ") + ")",
                                 values);
        }
        // "QX1" matches no model in the combo, so the first start falls back to the first model
        // (DRAVONE 2 in the first test); serials start at 0 so no device row is wanted yet.
        LastModel = QStringLiteral("QX1");
        LastSerialNo = 0;
        DeviceSerial = 0;
        LanguageIndex = 1;
        SetMainWindow(&window);
    }
    // The view is destroyed while the main window is still set, then the window is cleared; the
    // program folder variable is dropped because the firmware test sets it.
    void TearDown() override
    {
        frm.reset();
        SetMainWindow(nullptr);
        resetLogState();
        qunsetenv("KEELBOOK_PROGRAM_DIR");
    }
    void open()
    {
        frm = std::make_unique<DCFrm>();
        // Shown before Form_Load, so the load runs on a visible form, as the visibility checks in
        // the tests expect.
        frm->show();
        frm->Form_Load();
    }
    // Fails the test at once when the text is not in the list. setCurrentIndex alone emits only
    // currentIndexChanged, so activated is emitted by hand to run the view's reaction to a diver's
    // choice.
    void pick(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    void pickModel(const QString& name) { pick(frm->Model_Combo, name); }
    // Builds, for example, addRow(6865, 300, {{"UNITS", 0}}) into "INSERT INTO DC_SETTINGS (DCID,
    // DCSERIALNO, UNITS) VALUES (?, ?, ?)"; columns not named get whatever the table gives them.
    // The return value is always 0.
    long long addRow(int model, int serial, std::initializer_list<std::pair<const char*, dao::Variant>> values)
    {
        QString columns = "DCID, DCSERIALNO", params = "?, ?";
        std::vector<dao::Variant> args { model, serial };
        for (const auto& [c, v] : values) {
            columns += QString(", ") + c;
            params += ", ?";
            args.push_back(v);
        }
        LogDatabase->execute("INSERT INTO DC_SETTINGS (" + columns + ") VALUES (" + params + ")", args);
        return 0;
    }
    // Shows the device row of a model, freshly.
    void show(int model, int serial)
    {
        // LastSerialNo is set before the model is picked so that the load picks this serial; the
        // assert confirms that the row loaded is the one asked for. Any code other than the three
        // named ones picks MORVO.
        LastSerialNo = serial;
        pickModel(model == 6865 ? "PAVO" : model == 6787 ? "DRAVONE 2" : model == 6866 ? "SELL IX" : "MORVO");
        ASSERT_EQ(DeviceSerial, serial);
    }
    dao::Variant pending(const char* column)
    {
        // Reads one column of the pending row (serial -1) of ModelCode, the model now chosen; the
        // result is Null when no pending row exists.
        return LogDatabase->scalar(QString("Select %1 from DC_SETTINGS where DCID = ? and DCSERIALNO = -1").arg(column),
                                   { ModelCode });
    }
    QStringList prompts()
    {
        // The prompt text of each message box recorded, in order.
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    static bool on(QCheckBox* b) { return b->isChecked(); }
    // A click by the diver wherever the box is (on a page not shown, too).
    static void click(QCheckBox* b) { b->click(); }
    template <class T>
    T* child(const char* name)
    {
        // Looks the widget up by object name; a name not found gives nullptr, and the tests
        // dereference it without a check.
        return frm->findChild<T*>(QString::fromLatin1(name));
    }

    // dir is declared before window and frm, and window before frm, so frm is destroyed first and
    // window outlives the view.
    testsupport::TempDir dir;
    ToolBarWindow window;
    std::unique_ptr<DCFrm> frm;
};

} // namespace

TEST_F(DCFrmTest, FirstRunShowsTheFirstModelsFactoryRowAndRemembersTheChoices)
{
    // The remembered "QX1" is not a model, so the first of the four models is chosen and stored in
    // LastModel; it has no device rows, so the serial list is empty and its factory row is shown
    // with firmware "XX".
    open();
    EXPECT_EQ(frm->Model_Combo->count(), 4);
    EXPECT_EQ(frm->Model_Combo->currentText(), "DRAVONE 2");
    EXPECT_EQ(ModelCode, 6787);
    EXPECT_EQ(LastModel.toString(), "DRAVONE 2");
    EXPECT_EQ(frm->Serial_Combo->count(), 0);
    EXPECT_TRUE(frm->RowShown);
    EXPECT_EQ(frm->FirmWareTxt->text(), "XX");
    EXPECT_EQ(CurrentView, View::DiveComputer);
    EXPECT_FALSE(window.visible.value("Units", true));
    // DRAVONE 2 has no firmware check.
    EXPECT_FALSE(window.visible.value("CheckFirmware", true));
    EXPECT_EQ(child<QLabel>("Label1")->text(), GetText(198).toUpper() + ":");
    EXPECT_EQ(frm->PlaxonLabel2(12)->text(), GetText(397) + " 1:");
    EXPECT_EQ(child<QTabWidget>("SmartTab1")->tabText(2), GetText(597));
    EXPECT_TRUE(prompts().isEmpty());

    // A model with device rows: its lowest serial is chosen and remembered.
    addRow(6865, 900, { { "FIRMWAREREV", QString("1A") }, { "RESERVED2", 7 }, { "UNITS", 0 }, { "MAXDEPTH", 100 } });
    addRow(6865, 300, { { "FIRMWAREREV", QString("1B") }, { "UNITS", 0 }, { "MAXDEPTH", 150 } });
    pickModel("PAVO");
    EXPECT_EQ(frm->Serial_Combo->currentText(), "300");
    EXPECT_EQ(DeviceSerial, 300);
    EXPECT_EQ(LastSerialNo, 300);
    EXPECT_EQ(frm->FirmWareTxt->text(), "1B");
    EXPECT_EQ(frm->MaxDepthOpt->currentText(), "150 FT");
    EXPECT_TRUE(window.visible.value("CheckFirmware"));
    EXPECT_TRUE(window.enabled.value("CheckFirmware"));
    pick(frm->Serial_Combo, "900");
    EXPECT_EQ(frm->FirmWareTxt->text(), "1A.07");
    EXPECT_EQ(LastSerialNo, 900);

    // "Manufacturing" keeps the serial list and DeviceSerial.
    frm->GetDefaultSetting();
    EXPECT_EQ(frm->FirmWareTxt->text(), "XX");
    EXPECT_EQ(DeviceSerial, 900);
    EXPECT_EQ(frm->Serial_Combo->currentText(), "900");
    EXPECT_FALSE(window.enabled.value("CheckFirmware", true));

    // The next start finds the remembered model by any letter case.
    frm.reset();
    // The remembered model is stored in lower case; the view still finds PAVO and loads the
    // remembered serial 900.
    LastModel = QStringLiteral("pavo");
    LastSerialNo = 900;
    open();
    EXPECT_EQ(frm->Model_Combo->currentText(), "pavo");
    EXPECT_EQ(DeviceSerial, 900);
}

TEST_F(DCFrmTest, AModelWithoutRowsShowsNothingAndRefusesToSave)
{
    // MORVO's factory row is removed, so picking MORVO finds no row at all: one prompt, no row
    // shown, and a save is refused without writing a pending row.
    LogDatabase->execute("Delete from DC_SETTINGS where DCID = 6978");
    open();
    pickModel("MORVO");
    EXPECT_EQ(prompts(), QStringList { GetText(393) });
    EXPECT_FALSE(frm->RowShown);
    testsupport::clearRecords();
    EXPECT_FALSE(frm->SaveSettings());
    EXPECT_TRUE(pending("DCID").isNull());
}

TEST_F(DCFrmTest, LoadSetsPairsListsAndVisibilityFromTheRowInItsOwnUnits)
{
    // MORVO row in metric (UNITS 1): MAXDEPTH_M 30 shows "30 M"; ALTTIME 255 reads back as -1;
    // free alarm 1 at 400 ft is held to 330 ft and its 0 m raised to 10; alarm 3 at 20 ft is
    // raised to 50 ft, with its metres set to 12.
    addRow(6978, 11, { { "DATES", dao::Variant() }, { "UNITS", 1 }, { "FO2", 1 }, { "WATER", 1 }, { "RESERVED3", 9 },
                       { "ALTTIME", 255 }, { "MAXDEPTH1", 400 }, { "MAXDEPTH1_M", 0 }, { "MAXDEPTH3", 20 },
                       { "DEPTH2ALARM", 0 }, { "DEPTH1ALARM", 1 }, { "SYSTEMCLOCK", 1 }, { "MAXDEPTH_M", 30 },
                       { "HOUR", 1 } });
    // SELL IX row in imperial: DATES 17 checks Date_Opt[1], ALTTIME 233 reads as -23, MAXDEPTH 0
    // is the "off" entry, TID1 1234 is shown padded to six digits and TID2 0 as an empty box.
    addRow(6866, 12, { { "DATES", 17 }, { "UNITS", 0 }, { "FO2", 1 }, { "WATER", 1 }, { "ALTTIME", 233 },
                       { "TANK1ON", 0 }, { "TANK2ON", 1 }, { "TANK3ON", 0 }, { "TID1", 1234 }, { "TID2", 0 },
                       { "MAXDEPTH", 0 }, { "DEPTH2ALARM", 1 } });
    open();
    // Set after the form is open and before the load, to show that the row's UNITS, not the
    // program's, decides the units shown.
    UnitSystem = 1;
    show(6978, 11);
    EXPECT_TRUE(on(frm->Unit_Opt[1]));
    EXPECT_EQ(frm->MaxDepthOpt->currentText(), "30 M");
    EXPECT_TRUE(on(frm->Date_Opt[0]));
    EXPECT_TRUE(on(frm->SafetyStopONOFF_Opt[1]));
    EXPECT_TRUE(on(frm->FO2_Opt[0]));      // MORVO's FO2 is box 0
    EXPECT_TRUE(on(frm->Water_Opt[0]));
    EXPECT_TRUE(on(frm->Default_Opt[1]));
    EXPECT_TRUE(on(frm->DUAL_Opt[1]));
    EXPECT_FALSE(!frm->MaxPO2Opt->isHidden());
    EXPECT_TRUE(!frm->Default_Opt[0]->isHidden());
    EXPECT_EQ(child<QSpinBox>("ALTTime_Opt")->value(), -1);
    EXPECT_EQ(frm->FreeDepths.feet[0], 330);
    EXPECT_EQ(frm->FreeDepths.metres[0], 10);
    EXPECT_EQ(frm->FreeDepths.feet[2], 50);
    EXPECT_EQ(frm->FreeDepths.metres[2], 12);
    EXPECT_TRUE(on(frm->Depth2_Opt[1]));
    EXPECT_FALSE(frm->FreeMaxDepth[1]->isEnabled());
    EXPECT_TRUE(frm->FreeMaxDepth[0]->isEnabled());
    EXPECT_FALSE(on(frm->Check1));
    EXPECT_FALSE(on(frm->Time_Opt));
    EXPECT_EQ(child<QDateEdit>("DateSel")->displayFormat(), "dd/MM/yyyy");
    EXPECT_FALSE(!frm->Tank1_Opt[0]->isHidden());
    EXPECT_EQ(UnitSystem, 1);   // the program's units play no part

    show(6866, 12);
    EXPECT_TRUE(on(frm->Date_Opt[1]));
    EXPECT_TRUE(on(frm->SafetyStopONOFF_Opt[0]));
    EXPECT_TRUE(on(frm->FO2_Opt[1]));
    EXPECT_TRUE(on(frm->Water_Opt[1]));     // SELLIX's WATER is box 1
    EXPECT_FALSE(!frm->Default_Opt[0]->isHidden());
    EXPECT_TRUE(!frm->MaxPO2Opt->isHidden());
    EXPECT_EQ(child<QSpinBox>("ALTTime_Opt")->value(), -23);
    EXPECT_EQ(frm->MaxDepthOpt->currentIndex(), 0);   // off
    EXPECT_TRUE(!frm->TurnPSIOpt->isHidden());
    // Transmitter 2 off sets 3 off; ids 2 and 3 read-only; every pair enabled.
    EXPECT_TRUE(on(frm->Tank3_Opt[1]));
    EXPECT_FALSE(frm->TIDTxt[1]->isEnabled());
    EXPECT_FALSE(frm->TIDTxt[2]->isEnabled());
    EXPECT_TRUE(frm->Tank3_Opt[0]->isEnabled());
    EXPECT_EQ(frm->TIDTxt[0]->text(), "001234");
    EXPECT_EQ(frm->TIDTxt[1]->text(), "");
    EXPECT_EQ(child<QDateEdit>("DateSel")->displayFormat(), "MM/dd/yyyy");
}

TEST_F(DCFrmTest, EveryLoadStartsFromNothingOfThePreviousRow)
{
    // Row 21 fills the TID2, DTR, firmware and depth controls; loading row 22 afterwards must
    // clear each of them instead of keeping row 21's values, and saving the empty row then stores
    // zeros.
    addRow(6866, 21, { { "TID2", 4321 }, { "TANK2ON", 0 }, { "UNITS", 0 }, { "MAXDEPTH", 200 }, { "DTR", 15 },
                       { "FIRMWAREREV", QString("2B") }, { "DEEPSTOP", 1 } });
    // A row the device never filled: Null everywhere but its key.
    addRow(6866, 22, {});
    open();
    show(6866, 21);
    EXPECT_EQ(frm->TIDTxt[1]->text(), "004321");
    EXPECT_EQ(frm->DTROpt->currentText(), "15");
    pick(frm->Serial_Combo, "22");
    EXPECT_EQ(frm->TIDTxt[1]->text(), "");
    EXPECT_EQ(frm->DTROpt->currentText(), "00");
    EXPECT_EQ(frm->FirmWareTxt->text(), "");
    EXPECT_EQ(frm->MaxDepthOpt->currentIndex(), 0);
    EXPECT_TRUE(on(frm->DeepStop_Opt[1]));
    EXPECT_TRUE(frm->RowShown);
    ASSERT_TRUE(frm->SaveSettings());
    EXPECT_EQ(pending("TID2").toInt(), 0);
    EXPECT_EQ(pending("DTR").toInt(), 0);
    EXPECT_EQ(pending("DIVESAMPLE").toInt(), 0);
}

TEST_F(DCFrmTest, PairsAndTransmittersFollowTheirRulesByMouseOrKeyboard)
{
    addRow(6866, 31, { { "TANK1ON", 0 }, { "TANK2ON", 0 }, { "TANK3ON", 0 }, { "TID1", 1 }, { "TID2", 2 }, { "TID3", 3 },
                       { "DEPTH1ALARM", 1 }, { "DEPTH2ALARM", 1 }, { "DEPTH3ALARM", 1 } });
    open();
    show(6866, 31);
    // The page holding the pair is brought up before keys are sent to it; the pair must end with
    // exactly one box checked.
    child<QTabWidget>("SmartTab1")->setCurrentIndex(1);
    QTest::keyClick(frm->Audible_Opt[0], Qt::Key_Space);
    EXPECT_NE(on(frm->Audible_Opt[0]), on(frm->Audible_Opt[1]));

    // Transmitter 2 off by the space bar: 3 goes off and its pair is disabled.
    child<QTabWidget>("SmartTab1")->setCurrentIndex(2);
    // The transmitters form a chain: turning one off turns every later one off and disables their
    // pairs and ids; turning it on again enables the next pair but leaves the later transmitters
    // off.
    QTest::keyClick(frm->Tank2_Opt[0], Qt::Key_Space);
    EXPECT_FALSE(on(frm->Tank2_Opt[0]));
    EXPECT_TRUE(on(frm->Tank2_Opt[1]));
    EXPECT_TRUE(on(frm->Tank3_Opt[1]));
    EXPECT_FALSE(frm->Tank3_Opt[0]->isEnabled());
    EXPECT_FALSE(frm->TIDTxt[1]->isEnabled());
    // On again: its id and pair 3 come back; 3 stays off.
    click(frm->Tank2_Opt[0]);
    EXPECT_TRUE(frm->TIDTxt[1]->isEnabled());
    EXPECT_TRUE(frm->Tank3_Opt[0]->isEnabled());
    EXPECT_TRUE(on(frm->Tank3_Opt[1]));
    EXPECT_FALSE(frm->TIDTxt[2]->isEnabled());
    // Transmitter 1 off: everything after it off.
    click(frm->Tank1_Opt[1]);
    EXPECT_TRUE(on(frm->Tank2_Opt[1]));
    EXPECT_FALSE(frm->Tank2_Opt[0]->isEnabled());
    EXPECT_FALSE(frm->TIDTxt[0]->isEnabled());

    // Depth alarm chain.
    click(frm->Depth1_Opt[0]);
    EXPECT_FALSE(on(frm->Depth2_Opt[0]));
    EXPECT_FALSE(on(frm->Depth3_Opt[0]));
    EXPECT_FALSE(frm->Depth2_Opt[0]->isEnabled());
    EXPECT_FALSE(frm->FreeMaxDepth[0]->isEnabled());
    click(frm->Depth1_Opt[0]);
    EXPECT_TRUE(frm->Depth2_Opt[0]->isEnabled());
    EXPECT_FALSE(frm->Depth3_Opt[0]->isEnabled());

    // Units switch twice: the same lists.
    const QString before = frm->MaxDepthOpt->currentText();
    click(frm->Unit_Opt[1]);
    EXPECT_GE(frm->MaxDepthOpt->findText("10 M"), 0);
    EXPECT_EQ(child<QDateEdit>("DateSel")->displayFormat(), "dd/MM/yyyy");
    click(frm->Unit_Opt[0]);
    EXPECT_EQ(frm->MaxDepthOpt->currentText(), before);

    // Elapsed time limits and the alarm picks.
    pick(frm->EDTOpt[0], "3");
    pick(frm->EDTOpt[1], "30");
    EXPECT_EQ(frm->EDTOpt[1]->currentText(), "00");
    pick(frm->EDTOpt[0], "0");
    EXPECT_EQ(frm->EDTOpt[1]->currentText(), "10");
    pick(frm->FreeMaxDepth[0], "310 FT");
    EXPECT_EQ(frm->FreeMaxDepth[1]->currentText(), "320 FT");
    EXPECT_EQ(frm->FreeMaxDepth[2]->currentText(), "330 FT");
    EXPECT_EQ(frm->FreeMaxDepth[0]->findText("320 FT"), -1);
}

TEST_F(DCFrmTest, PendingRowOfEachModelAndTheClockRequest)
{
    // Per model, the expected stored FO2, WATER, TANK2ON and TID2, and RESERVED3, where -1 means
    // Null. Only MORVO keeps RESERVED3's 9, and only SELL IX stores TANK2ON 1 once its empty id
    // turns transmitter 2 off.
    const struct {
        int model;
        long long fo2, water, tank2, tid2, reserved3;
    } cases[] = {
        { 6865, 1, 1, 0, 0, -1 },
        { 6787, 1, 1, 0, 0, -1 },
        { 6866, 1, 1, 1, 0, -1 },
        { 6978, 1, 1, 0, 0, 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Each model starts from a new view and only the factory rows, so the count of pending
        // rows checks that the save leaves exactly one.
        frm.reset();
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        addRow(c.model, 41, { { "UNITS", 0 }, { "TANK1ON", 0 }, { "TANK2ON", 0 }, { "TID2", 0 }, { "FO2", 1 },
                              { "WATER", 1 }, { "NDL", 1 }, { "BUDTID1", 1000001 }, { "RESERVED3", 9 },
                              { "SAFETYTIME", 3 } });
        open();
        show(c.model, 41);
        // ALTTime -1 is stored as the byte 255. TurnPressurePsi is set to 2500 after OFF is
        // picked, yet 0 is stored: the list's position decides.
        child<QSpinBox>("ALTTime_Opt")->setValue(-1);
        pick(frm->TurnPSIOpt, "OFF");
        frm->TurnPressurePsi = 2500;
        click(frm->Date_Opt[1]);
        click(frm->SafetyStopONOFF_Opt[0]);
        // Check1 together with Time_Opt sets the clock from the typed fields: SYSTEMCLOCK 1, no
        // request for the computer's clock, 2 May 2008 as "05/02/08", and 09:05 PM in 12-hour mode
        // (Hour_Opt[0]) as "21:05:00".
        click(frm->Check1);
        click(frm->Time_Opt);
        child<QDateEdit>("DateSel")->setDate(QDate(2008, 5, 2));
        frm->TimeTxt->setText("09:05");
        if (!on(frm->Hour_Opt[0]))
            click(frm->Hour_Opt[0]);
        ASSERT_TRUE(!frm->AMPM_Opt->isHidden());
        frm->AMPM_Opt->setCurrentIndex(1);
        ASSERT_TRUE(frm->SaveSettings());
        EXPECT_EQ(LogDatabase->scalar("Select count(*) from DC_SETTINGS where DCSERIALNO = -1").toInt(), 1);
        EXPECT_EQ(pending("ALTTIME").toInt(), 255);
        EXPECT_EQ(pending("TURNPSI").toInt(), 0);
        EXPECT_EQ(pending("DATES").toInt(), 17);
        EXPECT_EQ(pending("SYSTEMCLOCK").toInt(), 1);
        EXPECT_EQ(pending("HOUR").toInt(), 0);
        EXPECT_EQ(pending("FO2").toInt(), c.fo2);
        EXPECT_EQ(pending("WATER").toInt(), c.water);
        EXPECT_EQ(pending("TANK2ON").toInt(), c.tank2);
        EXPECT_EQ(pending("TID2").toInt(), c.tid2);
        EXPECT_EQ(pending("RESERVED3").toLongLongOr(-1), c.reserved3);
        // The row had no MAXDEPTH1, so free alarm 1 is held to its first entry, 30.
        EXPECT_EQ(pending("MAXDEPTH1").toInt(), 30);
        // What the editor never stores is left alone.
        EXPECT_TRUE(pending("NDL").isNull() || pending("NDL").toInt() == 0);
        EXPECT_TRUE(pending("BUDTID1").isNull());
        EXPECT_FALSE(SetClockRequested);
        EXPECT_EQ(ClockDateText, "05/02/08");
        EXPECT_EQ(ClockTimeText, "21:05:00");
        if (c.model == 6866) {
            EXPECT_TRUE(on(frm->Tank2_Opt[1]));   // an empty id turns its transmitter off
        }
    }
}

TEST_F(DCFrmTest, TheTimeIsCheckedOnlyWhereTheClockIsSetFromIt)
{
    open();
    pickModel("PAVO");
    // A typed time is checked only when Check1 is on and Time_Opt is clicked. 24:00 in 24-hour
    // mode, 13:00 in 12-hour mode and 10:75 are each refused with their own text; with Check1 off,
    // or Check1 alone (the computer's clock), 13:00 is saved.
    const struct {
        bool check1, computer;
        const char* time;
        bool hour24;
        bool saved;
        int message;
    } cases[] = {
        { true, false, "24:00", true, false, 726 },
        { true, false, "13:00", false, false, 725 },
        { true, false, "10:75", true, false, 727 },
        { false, false, "13:00", false, true, 0 },   // clock fields hidden
        { true, true, "13:00", false, true, 0 },     // the computer's clock
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO = -1");
        // Each case starts from the factory row; Hour_Opt[1] checked is the 24-hour mode, so it is
        // clicked only when it differs from the case.
        frm->GetDefaultSetting();
        if (c.hour24 != on(frm->Hour_Opt[1]))
            click(frm->Hour_Opt[1]);
        if (c.check1)
            click(frm->Check1);
        if (c.check1 && !c.computer)
            click(frm->Time_Opt);
        frm->TimeTxt->setText(c.time);
        // A refused save must leave this marker in place and reset the box to "01:00".
        ClockTimeText = "old";
        EXPECT_EQ(frm->SaveSettings(), c.saved);
        EXPECT_EQ(!pending("DCID").isNull(), c.saved);
        if (c.message) {
            EXPECT_EQ(prompts(), QStringList { GetText(c.message) });
            EXPECT_EQ(frm->TimeTxt->text(), "01:00");
            EXPECT_EQ(ClockTimeText, "old");
        }
        if (c.computer) {
            EXPECT_TRUE(SetClockRequested);
        }
    }
}

// Typed with the keys into the "99:99" box, whose blanks are spaces: a time
// that is not four digits is refused with text 364 and nothing is stored, so
// the device's clock is never set to a time the diver did not finish.
TEST_F(DCFrmTest, AHalfTypedTimeIsRefusedAndNothingStored)
{
    open();
    pickModel("PAVO");
    for (const char* keys : { "", "7", "12", "123" }) {
        SCOPED_TRACE(keys);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO = -1");
        frm->GetDefaultSetting();
        if (!on(frm->Hour_Opt[1]))
            click(frm->Hour_Opt[1]);
        click(frm->Check1);
        click(frm->Time_Opt);
        // Select all and Backspace empty the masked box back to its blanks; with the cursor at the
        // start, the keys then type at most three digits, never a full time.
        frm->TimeTxt->setFocus();
        frm->TimeTxt->selectAll();
        QTest::keyClick(frm->TimeTxt, Qt::Key_Backspace);
        frm->TimeTxt->setCursorPosition(0);
        QTest::keyClicks(frm->TimeTxt, keys);
        ClockTimeText = "old";
        EXPECT_FALSE(frm->SaveSettings());
        EXPECT_TRUE(pending("DCID").isNull());
        EXPECT_EQ(prompts(), QStringList { GetText(364) });
        EXPECT_EQ(ClockTimeText, "old");
    }
}

TEST_F(DCFrmTest, FirmwareCheckStartsKindlerWithItsFields)
{
    const QString program = dir.file("program");
    QDir().mkpath(program);
    const QString argsFile = dir.file("args.txt");
    {
        QFile script(program + "/kindler");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its arguments, each followed by '|', to a temporary file and then
        // renames it, so the test never reads a half-written file; the loop polls every 50 ms for
        // up to 20 seconds.
        script.write(QString("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(argsFile).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The view is expected to start kindler from this folder. Recording is off while the check
    // runs and on again before the file is read.
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());
    sys::setRecording(false);
    // The email is stored with spaces around it, and the expected line has it trimmed.
    LogDatabase->execute("INSERT INTO USERINFO (USERTYPE, EMAIL) VALUES (1, ' diver@example.org ')");
    addRow(6865, 51, { { "FIRMWAREREV", QString("1A") }, { "RESERVED2", 0 } });
    open();
    show(6865, 51);
    EXPECT_TRUE(window.enabled.value("CheckFirmware"));
    frm->mnuCheckFlashwright();
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(argsFile) && !deadline.hasExpired())
        QTest::qWait(50);
    sys::setRecording(true);
    QFile f(argsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Model code, version "1A" with RESERVED2 0 widened to "1A.00", the fixed fields, the
    // application title with spaces turned into '+', then the email.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "KorvaneDA|1A.00|0|5000|1|" + QString(ApplicationTitle).replace(' ', '+') + "|diver@example.org|");
}

TEST_F(DCFrmTest, APendingRowTheLogRefusesIsReportedAndNotWritten)
{
    open();
    pickModel("PAVO");
    // Any statement on the pending row and any INSERT throw, so the save must fail; the hook is
    // removed before pending() runs, since that query also names serial -1.
    LogDatabase->setStatementHook([](const QString& sql) {
        if (sql.contains("DCSERIALNO = -1") || sql.startsWith("INSERT", Qt::CaseInsensitive))
            throw dao::DaoError(3043, "made to fail");
    });
    EXPECT_FALSE(frm->SaveSettings());
    LogDatabase->setStatementHook({});
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
    EXPECT_TRUE(pending("DCID").isNull());
}

// A transmitter's id and the clock's time dragged in as a move from a notes
// box: what the box would refuse or cut where it is released stays in the
// notes; a time the box holds whole moves in, also when the drag came into
// the box at its end, where there was no room for it. The rule is the
// program's, installed at its start.
TEST_F(DCFrmTest, ADropTheIdOrTimeBoxRefusesStaysWhereItCameFrom)
{
    // The drop rule is installed before the view is built.
    sys::installDropRule();
    addRow(6866, 12, { { "TANK1ON", 1 }, { "TID1", 1234 } });
    open();
    show(6866, 12);
    click(frm->Check1);
    click(frm->Time_Opt);
    frm->TimeTxt->setText("10:00");
    // The id box refuses letters and a drop released at its end; the time box refuses text that is
    // not a time and a time released at its end, but it takes "0930" as "09:30" when released at
    // the start, even when the drag entered at the end.
    const struct {
        QLineEdit* box;
        const char* dropped;
        bool inAtEnd, outAtEnd;
        const char* after; // nullptr: refused
    } cases[] = {
        { frm->TIDTxt[0], "deep", false, false, nullptr },
        { frm->TIDTxt[0], "56", true, true, nullptr },
        { frm->TimeTxt, "deep", false, false, nullptr },
        { frm->TimeTxt, "1e40", false, false, nullptr },
        { frm->TimeTxt, "0930", false, false, "09:30" },
        { frm->TimeTxt, "0930", false, true, nullptr },
        { frm->TimeTxt, "0930", true, false, "09:30" },
    };
    const QString text = QStringLiteral("deep 56 1e40 0930");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + ", '" + c.dropped + "'" + (c.inAtEnd ? ", in at the end" : "")
                     + (c.outAtEnd ? ", released at the end" : ""));
        ASSERT_TRUE(c.box->isEnabled());
        testsupport::bringForward(c.box);
        // The time box is reset to "10:00" for each case; holds keeps the text so a refusal can be
        // seen to leave the box unchanged.
        c.box->setText(c.box == frm->TimeTxt ? QStringLiteral("10:00") : c.box->text());
        QPlainTextEdit notes;
        notes.setPlainText(text);
        notes.show();
        ASSERT_TRUE(testsupport::selectInSource(&notes, c.dropped));
        const QString holds = c.box->text();
        // The drag enters at one point of the box and is released at the other; on a refused drop
        // the dropped text stays in the notes, and an accepted move removes it.
        const auto at = [&](bool end) { return end ? testsupport::boxEnd(c.box) : testsupport::boxStart(c.box); };
        const auto out = testsupport::dragSelectionAlong(&notes, c.box, { at(c.inAtEnd), at(c.outAtEnd) }).outcome;
        EXPECT_TRUE(out.proposedMove);
        EXPECT_EQ(out.accepted, c.after != nullptr);
        EXPECT_EQ(out.action, c.after ? Qt::MoveAction : Qt::IgnoreAction);
        EXPECT_EQ(c.box->text(), c.after ? QString(c.after) : holds);
        EXPECT_EQ(notes.toPlainText().contains(c.dropped), c.after == nullptr);
    }
}
