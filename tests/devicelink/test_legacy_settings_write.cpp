// A first-generation settings write that the dive computer stops answering:
// the real dialog, offscreen, against the simulated GANDRIX 2 on a
// pseudo-terminal. A nibble left unanswered ends the write before the EEPROM
// commit, so the device keeps the settings it had and so does its row.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImageLegacy.h"
#include "tests/support/DevSimLegacy.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace devsim;
using Global_Functions::GetText;

namespace {

// Used as DCID and DCSERIALNO to find the device's settings row, so the image built below must
// carry the same serial for deviceRow to find what a read stores.
constexpr int kModel = 6590; // GANDRIX 2
constexpr int kSerial = 204060;

// Builds a first-generation image of kModel with one plain dive and settings. It is built again
// for each case, so the write always starts from the same line of settings.
LegacyImage gandrix()
{
    LegacySettings s;
    s.maxDepth = 130;
    s.edt = 145;
    s.turnPsi = 1500;
    s.endPsi = 500;
    s.hour = 1;
    s.audible = 1;
    s.receiver = 1;
    s.fo2 = 1;
    s.gauge = 1;
    s.conserve = 1;
    s.water = 1;
    s.dtr = 25;
    s.po2 = 14;
    s.backlightByte = 2;
    s.safetyTime = 3;
    s.safetyDepth = 2;
    s.sampleRate = 1;
    s.byte14 = 0x5C;
    // Generation 1 here must agree with the LegacyDevice(1, ...) and ProtocolGeneration = 1 in
    // open, or the device would not speak the commands the dialog sends.
    LegacyBuilder b(1, kModel);
    b.serialNumber(kSerial).settings(s);
    b.addDive(plainLegacyDive(1, kModel, 20, 66));
    return b.build();
}

class LegacySettingsWrite : public ::testing::Test {
protected:
    // Each test gets a new log in its own temp folder, and the data folder is emptied so nothing
    // left by an earlier run is read.
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        UnitSystem = 1;
        HourFormat = 1;
        QDir(paths::dataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The dialog is dropped first so it stops talking to the device before the protocol errors
        // are checked. The shared globals then go back to generation 3 and empty names for the
        // next test.
        frm.reset();
        if (device) {
            EXPECT_TRUE(device->protocolErrors().isEmpty()) << device->protocolErrors().join(" | ").toStdString();
        }
        sim.reset();
        device.reset();
        ProtocolGeneration = 3;
        resetLogState();
        SelectedModel.clear();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }

    // The dialog in the mode, on the device's port, the cable answering.
    void open(const LegacyImage& image, int mode)
    {
        // open runs twice in each case, first to read and then to write, so the earlier dialog and
        // simulator are dropped before new ones are made.
        frm.reset();
        sim.reset();
        CommMode = uint8_t(mode);
        ModelName.clear();
        sim = std::make_unique<Simulator>();
        ASSERT_TRUE(sim->isValid());
        // The port must be in the environment before CommFrm is built, so the dialog finds the
        // pseudo-terminal's slave side.
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        frm->show();
        // Shortens the link's pauses to a twentieth so the many cases stay quick.
        frm->link().PauseScale = 0.05;
        device = std::make_shared<LegacyDevice>(1, image);
        sim->setMode(device);
        sim->setBaud(9600);
        ProtocolGeneration = 1;
        SelectedModel = QStringLiteral("GANDRIX 2");
        ModelCode = kModel;
        frm->TestInterface();
        ASSERT_TRUE(frm->link().PortFound);
        // The cable's ten-character answer must arrive before mnuStart_Click, or the start would
        // run before the interface test ends.
        ASSERT_TRUE(testsupport::waitFor([this] { return frm->Legacy.InterfaceTestText.size() >= 10; }));
    }
    // Gives an empty list when the device has no row. Otherwise it gives "COLUMN=value" texts in a
    // fixed order, so a row read before and after a write can be compared as lists.
    QStringList deviceRow()
    {
        auto rs = LogDatabase->openRecordset("Select * from DC_SETTINGS where DCID = ? and DCSERIALNO = ?",
                                             {kModel, kSerial});
        QStringList out;
        if (rs->eof())
            return out;
        for (const char* c : {"MAXDEPTH", "EDT", "TURNPSI", "ENDPSI", "HOUR", "AUDIBLEALARM", "UNITS", "FO2", "WATER",
                              "DTR", "PO2", "BACKLIGHT", "DIVESAMPLE"})
            out << QString("%1=%2").arg(c, rs->value(c).toQVariant().toString());
        return out;
    }
    // Keeps the commands that begin with start. The test uses "6A 02" for nibble writes and "6A
    // 0A" for the commit.
    static QStringList sent(const QStringList& commands, const QString& start)
    {
        QStringList out;
        for (const QString& c : commands)
            if (c.startsWith(start))
                out << c;
        return out;
    }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::shared_ptr<LegacyDevice> device;
    std::unique_ptr<CommFrm> frm;
};

TEST_F(LegacySettingsWrite, ANibbleLeftUnansweredEndsTheWriteWithoutTheCommit)
{
    // Which of the RAM-nibble and commit commands (0x6A) of the write the
    // device takes without answering; the clock is not set, so the write's
    // first 0x6A is nibble 0 and its 33rd the commit.
    const struct {
        const char* name;
        int silentAt;
    } cases[] = {
        {"the first nibble", 1},
        {"the first nibble of the line's upper half", 17},
        {"the last nibble", 32},
        {"the commit", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        // Deleting every row whose serial is not 0 removes the device's row and the pending -1 row
        // left by the last case.
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        const LegacyImage image = gandrix();
        // Mode 1 reads the settings and stores the row that serves as the baseline, read.
        open(image, 1);
        frm->mnuStart_Click();
        const QStringList read = deviceRow();
        ASSERT_FALSE(read.isEmpty());

        // The diver's changes, waiting in the model's pending row.
        LogDatabase->execute("Insert into DC_SETTINGS (DCID, DCSERIALNO, MAXDEPTH, EDT, TURNPSI, ENDPSI, HOUR, "
                             "AUDIBLEALARM, UNITS, FO2, WATER, MAXNIBG, DTR, PO2, BACKLIGHT, DIVESAMPLE, SYSTEMCLOCK, "
                             "SAFETYTIME, SAFETYDEPTH, GAUGE) values (?, -1, 200, 130, 2000, 600, 0, 0, 1, 0, 0, 0, "
                             "30, 16, 1, 2, 0, 9, 9, 0)",
                             {kModel});
        // Mode 2 writes. The same image is reopened, so the device holds its original settings
        // again, not what an earlier case sent.
        open(image, 2);
        Fault f;
        f.command = 0x6A;
        // Occurrences count from 1. For silentAt 17, the 17th "6A 02" goes out unanswered and
        // nothing follows, so nibbles holds 17 entries.
        f.occurrence = c.silentAt;
        f.kind = FaultKind::Silent;
        device->addFault(f);
        frm->mnuStart_Click();

        EXPECT_EQ(frm->Status().item("Message").caption(), GetText(615));
        EXPECT_TRUE(frm->link().CancelRequested) << "the dialog closes";
        const QStringList commands = sim->commands();
        const QStringList nibbles = sent(commands, QStringLiteral("6A 02"));
        const QStringList commits = sent(commands, QStringLiteral("6A 0A"));
        // At 33 all 32 nibbles and the commit go out, and only the commit is unanswered. The
        // device image is not checked in that case.
        if (c.silentAt <= 32) {
            // Nothing after the nibble that went unanswered.
            EXPECT_EQ(nibbles.size(), c.silentAt);
            EXPECT_TRUE(commits.isEmpty()) << commits.join(" | ").toStdString();
            EXPECT_TRUE(device->commits().isEmpty()) << device->commits().join(" | ").toStdString();
            EXPECT_EQ(device->image().line(5).toHex(' ').toStdString(), image.line(5).toHex(' ').toStdString());
        } else {
            EXPECT_EQ(nibbles.size(), 32);
            EXPECT_EQ(commits.size(), 1);
        }
        // An unconfirmed write stores nothing of what it sent.
        EXPECT_EQ(deviceRow(), read);
        // The failure shows only in the status caption and asks the diver nothing.
        EXPECT_TRUE(msgbox::asked().isEmpty());
        // Drops the dialog and simulator so the next case opens fresh ones.
        frm.reset();
        sim.reset();
    }
}

} // namespace
