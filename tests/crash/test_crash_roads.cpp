// The remaining writes of the log ended by SIGKILL at a random moment: the
// gear and place saves of the views, each decoder family's save loop, the
// older-generation import into a log of its own, and the settings merge of a
// settings write over the simulated dive computer.
#include "tests/crash/CrashFixture.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "devicelink/Comm_Functions.h"
#include "devicelink/CommFrm.h"
#include "import/ImportDataFrm.h"
#include "import/OlderLogReader.h"
#include "tests/crash/OlderSource.h"
#include "people/AddDiveOption.h"
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/ToolBar.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevImageLegacy.h"
#include "tests/support/DevSim.h"
#include "tests/support/Wait.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using crash::Ended;
using crash::LogShot;

namespace {

void Type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// A view's save in the main window: the view shown and edited in the parent,
// the save in the child, the whole log as before or as after.
class ViewSaveTest : public WindowWriteTest {
protected:
    void KillSave(const std::function<void()>& edit, const std::function<void()>& save)
    {
        LogShot before, after;
        bool haveBefore = false;
        KillInWindow(
            [&] {
                window->show();
                edit();
                msgbox::clear();
                // Showing the dive may mend what it shows: the log as the
                // view left it is the one before the save.
                if (!haveBefore) {
                    before = crash::Shoot(log_);
                    haveBefore = true;
                }
            },
            save,
            [&] {
                after = crash::Shoot(log_);
                ASSERT_FALSE(after == before) << "the save wrote nothing";
            },
            [&](Ended ended) {
                const LogShot now = crash::Shoot(log_);
                if (ended == Ended::Completed) {
                    EXPECT_TRUE(now == after);
                }
                crash::ExpectBeforeOrAfter(now, before, after, true);
            });
    }
};

} // namespace

TEST_F(ViewSaveTest, TheGearSave)
{
    MakeFilledLog(pristine_, 20);
    {
        auto db = dao::Database::open(pristine_);
        db->execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'Warm water', REGULATOR = 'Reg A', BELTWEIGHT = 8"));
        db->close();
    }
    Settle();
    GearFrm* view = nullptr;
    KillSave(
        [&] {
            Click(QStringLiteral("Gear"));
            view = dynamic_cast<GearFrm*>(window->visibleForm());
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(view->Combo1[0]->currentText(), QStringLiteral("Warm water"));
            Type(view->Text1[0], QStringLiteral("12"));
            Type(view->Text1[1], QStringLiteral("3"));
        },
        [&] { view->UpdateGearInfo(); });
}

TEST_F(ViewSaveTest, ThePlacesSave)
{
    MakeFilledLog(pristine_, 20);
    {
        auto db = dao::Database::open(pristine_);
        db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME, CITY, PROVINCE, COUNTRY) VALUES "
                                   "(1, 'Dahab', 'Dahab', 'South Sinai', 'Egypt')"));
        db->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (1, 'Blue Hole')"));
        db->execute(QStringLiteral("UPDATE DIVEDATA SET LOCID = 1, SITEID = 1, VISIBILITY = 30, AIR = 80"));
        db->close();
    }
    Settle();
    LocationFrm* view = nullptr;
    KillSave(
        [&] {
            Click(QStringLiteral("Location"));
            view = dynamic_cast<LocationFrm*>(window->visibleForm());
            ASSERT_NE(view, nullptr);
            Type(view->Text4[0], QStringLiteral("12"));
            Type(view->Text4[2], QStringLiteral("75"));
            Type(view->SiteTxt[0], QStringLiteral("Dahab City"));
        },
        [&] { view->LOCATION_Update_LocationData(); });
}

// --- Each decoder family's save loop ---

namespace {

// What the dialog holds after a download of one family's dives: the image,
// the model and the ticked list, as a download would leave them.
using Lister = std::function<void(CommFrm&)>;

constexpr int kDeviceDives = 4;

void TickAll(CommFrm& frm, int dives)
{
    for (int k = 1; k <= dives; ++k) {
        frm.DivesList().item(QString::number(k)).setPressed(true);
        frm.DivesList_ItemClick(QString::number(k));
    }
}

// Dives of a built image, a day apart from 3 February 2011 (after every dive
// of the log), in modes normal, gauge, free, normal.
Lister Built(int model, devsim::Group group, std::function<devsim::DiveLines(int mode)> dive)
{
    return [=](CommFrm& frm) {
        devsim::ImageBuilder b(group);
        if (group == devsim::Group::B)
            b.startRingAt(4040);
        ModelCode = model;
        for (int i = 0; i < kDeviceDives; ++i) {
            const int mode = i % 3;
            devsim::DiveEntry e;
            e.date = QDate(2011, 2, 3 + i);
            e.time = QTime(9, 15);
            e.number = i + 1;
            e.mode = mode;
            const devsim::DiveEntry at = b.addDive(e, dive(mode));
            DiveIndexEntry& entry = frm.Entries[size_t(i)];
            entry.DiveDate = e.date.toString(QStringLiteral("yyyy/MM/dd"));
            entry.DiveTime = QStringLiteral("09:15");
            entry.DiveNo = int16_t(i + 1);
            entry.SA = int16_t(at.sa);
            entry.EA = int16_t(at.ea);
            entry.DiveMode = uint8_t(mode);
            frm.DivesList().add(QString::number(i + 1), entry.DiveDate);
        }
        frm.linkState().DeviceImage = b.build().memory;
        frm.ConnectedSerial = 112233;
        TickAll(frm, kDeviceDives);
    };
}

// Model 6686 keeps its own layout: dives placed line by line.
void ListU(CommFrm& frm)
{
    ModelCode = 6686;
    QByteArray& image = frm.linkState().DeviceImage;
    image = QByteArray(Comm_Functions::ImageSize, '\0');
    int sa = 1000;
    for (int i = 0; i < kDeviceDives; ++i) {
        const int mode = i % 3;
        devsim::UDiveLines lines;
        lines.snapshot[15] = char(mode == 2 ? 16 : 0);
        lines.end = QByteArray::fromHex("45013000f01400000000007000000000");
        lines.tissue2[15] = char(70);
        for (int s = 0; s < 40; ++s) {
            devsim::USample at;
            at.depth = 20 + s % 30;
            at.ntime = 50;
            lines.samples.push_back(mode == 2 ? devsim::uFreeSlot(15, 2, 0, 1) : devsim::uSampleSlot(at));
        }
        DiveIndexEntry& e = frm.Entries[size_t(i)];
        e.DiveMode = uint8_t(mode);
        e.DiveNo = int16_t(i + 1);
        e.DiveDate = QDate(2011, 2, 3 + i).toString(QStringLiteral("yyyy/MM/dd"));
        e.DiveTime = QStringLiteral("09:15");
        e.SA = int16_t(sa);
        e.EA = int16_t(devsim::placeUDive(image, sa, lines, mode == 2));
        sa = e.EA + 1;
        frm.DivesList().add(QString::number(i + 1), e.DiveDate);
    }
    frm.ConnectedSerial = 123;
    TickAll(frm, kDeviceDives);
}

class SaveLoopTest : public LogWriteTest {
protected:
    // The family's dives saved by the dialog's save loop after the log's own
    // dives: each dive whole or absent, the log's numbers unmoved or moved
    // all together, and the device's archive, where there is one, whole.
    void KillSaveLoop(const char* name, const Lister& list)
    {
        MakeFilledLog(pristine_, 10, 4);
        Settle();
        std::unique_ptr<CommFrm> frm;
        KillOnLog(
            [&] {
                frm->mnuSaveDives_Click();
                const long long saved =
                    LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDATA where MODELSERNO > 0"))
                        .toLongLong();
                EXPECT_EQ(saved, kDeviceDives) << "the save loop refused a dive";
                frm.reset();
            },
            false,
            [&] {
                ModelName = QString::fromLatin1(name);
                CommMode = 3;
                AddDiveChoice = 15;
                NewLTDN = 11;
                BaseLTDN = 1;
                DivesAdded = false;
                DefaultCylinderID = 0;
                frm = std::make_unique<CommFrm>();
                list(*frm);
                QDir(paths::dataFolder()).removeRecursively();
            },
            [&](Ended ended) { ExpectArchivesWhole(ended); });
    }

    // Every archive of the device's image in the data folder reads back whole.
    void ExpectArchivesWhole(Ended ended)
    {
        const QDir data(paths::dataFolder());
        const QStringList archives = data.entryList({QStringLiteral("*.dat")}, QDir::Files);
        if (ended == Ended::Completed) {
            EXPECT_EQ(archives.size(), 1) << "the save kept no archive";
        }
        for (const QString& name : archives) {
            SCOPED_TRACE(name.toStdString());
            const QString plain = dir_->file(QStringLiteral("archive.sqlite"));
            QFile::remove(plain);
            ASSERT_EQ(Global_Functions::ScrambleFile(data.filePath(name), plain, StringResources::LoadResString(9999)),
                      1);
            const LogShot archive = crash::Shoot(plain);
            EXPECT_EQ(archive.integrity, QStringLiteral("ok"));
            EXPECT_EQ(archive.tables.count(QStringLiteral("DATA")), 1u);
            EXPECT_EQ(archive.tables.count(QStringLiteral("DATA")) ? archive.tables.at(QStringLiteral("DATA")).count('\n')
                                                                  : 0,
                      4096)
                << "the archive lacks lines of the image";
        }
    }
};

devsim::DiveLines SellixLines(int model, int mode)
{
    return devsim::sellixDive(model, mode, 60, 66);
}

} // namespace

TEST_F(SaveLoopTest, Pavo)
{
    KillSaveLoop("PAVO", Built(6865, devsim::Group::A, [](int mode) { return devsim::plainDive(mode, 60, 40); }));
}

TEST_F(SaveLoopTest, SellixWatchLayouts)
{
    for (const auto& [model, name] : {std::pair{6866, "SELLIX"}, std::pair{6978, "MORVO"}, std::pair{6979, "QUENTARO"}}) {
        SCOPED_TRACE(name);
        const int m = model;
        KillSaveLoop(name, Built(m, devsim::Group::B, [m](int mode) { return SellixLines(m, mode); }));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SaveLoopTest, Watch6766)
{
    KillSaveLoop("W 6766", Built(6766, devsim::Group::B, [](int mode) { return devsim::watchDive(mode, 60, 50); }));
}

TEST_F(SaveLoopTest, Mask6771)
{
    KillSaveLoop("M 6771", Built(6771, devsim::Group::B, [](int mode) { return devsim::maskDive(mode, 60, 50); }));
}

TEST_F(SaveLoopTest, FreeDiveWatch6776)
{
    KillSaveLoop("F 6776", Built(6776, devsim::Group::B, [](int) { return devsim::fdwDive(60, 50); }));
}

TEST_F(SaveLoopTest, U6686)
{
    KillSaveLoop("U 6686", ListU);
}

// --- The older-generation import ---

// A kill leaves no log of the diver's name or the whole import (a working
// copy the kill left behind is cleared by the next import); the open log is
// untouched and each log opens without a question.
TEST_F(CrashTest, TheOlderGenerationImport)
{
    MakeFilledLog(pristine_, 5);
    Settle();
    const QString source = dir_->file(QStringLiteral("old.mdb"));
    crash::MakeOlderSource(source, 12, 60);
    const QString target = LogFile(QStringLiteral("Ann.kbk"));
    const QByteArray open = crash::Digest(pristine_);
    LogShot after;
    setOlderLogReaderFactory([] { return std::make_unique<crash::CopyingReader>(); });
    std::unique_ptr<ImportDataFrm> frm;
    int absent = 0, whole = 0;

    crash::KillLoop loop;
    loop.prepare = [&] {
        RestoreLog();
        for (const char* suffix : {"", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
    };
    loop.folders = {paths::logsFolder()};
    loop.setup = [&] {
        resetLogState();
        LogDatabase = dao::Database::open(log_);
        ImportRunning = false;
        dialogs::queueFile(source);
        frm = std::make_unique<ImportDataFrm>();
        msgbox::queueInput(QStringLiteral("Ann"));
    };
    loop.write = [&] {
        frm->OkCmd_Click();
        EXPECT_TRUE(QFileInfo::exists(target));
        frm.reset();
        LogDatabase->close();
    };
    loop.afterCompleted = [&] {
        after = crash::Shoot(target);
        ASSERT_EQ(after.dives.size(), 12u) << "the import brought no dives";
    };
    loop.check = [&](Ended ended) {
        EXPECT_EQ(crash::Digest(log_), open) << "the open log is untouched";
        if (QFileInfo::exists(target)) {
            const LogShot now = crash::Shoot(target);
            EXPECT_EQ(now.integrity, QStringLiteral("ok"));
            EXPECT_TRUE(now == after) << "a log of the diver's name without the whole import";
            whole += now == after ? 1 : 0;
            if (ended == Ended::Completed) {
                EXPECT_TRUE(now == after);
            }
            SetReg(QStringLiteral("LastDiveLog"), target);
            ExpectStartsWithoutAQuestion();
            SetReg(QStringLiteral("LastDiveLog"), log_);
        } else {
            EXPECT_EQ(ended, Ended::Killed);
            ++absent;
        }
        ExpectStartsWithoutAQuestion();
    };
    loop.run();
    std::printf("no log of the diver's name %d times, the whole import %d\n", absent, whole);
    setOlderLogReaderFactory({});
}

// --- The settings merge of a settings write ---

namespace {

// A PAVO with settings in every line a transfer reads.
devsim::Image SettingsDevice()
{
    devsim::ImageBuilder b(devsim::Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(4711);
    b.bytes(0, 7, QByteArray(1, char(0)));
    b.bytes(4, 14, QByteArray::fromHex("0002"));
    b.line(5, QByteArray::fromHex("40064501b80bf4012304128c01252201"));
    b.line(7, QByteArray::fromHex("12345600000799999948001234000001"));
    b.line(8, QByteArray::fromHex("e001c003400600000000000000000000"));
    return b.build();
}

} // namespace

// A write of settings reads the device's lines into its row, merges the
// editor's pending row into it and stores the merged row once the device
// holds it. A kill leaves the device's row as it was, as read or as merged,
// and every other row untouched.
TEST_F(CrashTest, TheSettingsMerge)
{
    MakeFilledLog(pristine_, 5);
    {
        auto db = dao::Database::open(pristine_);
        const std::pair<const char*, int> values[] = {
            {"ALTTIME", 0},      {"DEEPSTOP", 1},    {"HOUR", 1},        {"AUDIBLEALARM", 1}, {"FO2", 0},
            {"WATER", 0},        {"RECEIVER", 0},    {"UNITS", 0},       {"GAUGE", 0},        {"CONSERVE", 0},
            {"MAXDEPTH", 150},   {"EDT", 130},       {"TURNPSI", 3000},  {"TURNPSI_M", 0},    {"ENDPSI", 500},
            {"ENDPSI_M", 20},    {"MAXNIBG", 4},     {"DTR", 12},        {"PO2", 140},        {"BACKLIGHT", 1},
            {"DATES", 16},       {"DIVESAMPLE", 1},  {"TANK1ON", 0},     {"TANK2ON", 0},      {"TANK3ON", 1},
            {"SYSTEMCLOCK", 0},  {"MAXDEPTH_M", 30}, {"EDTALARM", 0},    {"MAXDEPTH1", 30},   {"MAXDEPTH2", 60},
            {"MAXDEPTH3", 100},  {"DEPTH1ALARM", 1}, {"DEPTH2ALARM", 0}, {"DEPTH3ALARM", 0},  {"RESERVED3", 0}};
        QStringList columns{QStringLiteral("DCID"), QStringLiteral("DCSERIALNO")};
        std::vector<dao::Variant> args{6865, -1};
        for (const auto& [c, v] : values) {
            columns << QString::fromLatin1(c);
            args.push_back(v);
        }
        db->execute(QStringLiteral("INSERT INTO DC_SETTINGS (%1) VALUES (%2)")
                        .arg(columns.join(','), QStringList(columns.size(), QStringLiteral("?")).join(',')),
                    args);
        // The device's row of an earlier read, since changed on the device.
        db->execute(QStringLiteral("INSERT INTO DC_SETTINGS (DCID, DCSERIALNO, MAXDEPTH, EDT, FIRMWAREREV) "
                                   "VALUES (6865, 4711, 80, 60, '1A')"));
        db->close();
    }
    Settle();
    const LogShot before = crash::Shoot(pristine_);
    std::unique_ptr<devsim::Simulator> sim;
    std::unique_ptr<CommFrm> frm;
    int unloads = 0;
    auto transfer = [&](int mode) {
        unloads = 0;
        CommMode = uint8_t(mode);
        frm = std::make_unique<CommFrm>();
        QObject::connect(frm.get(), &QDialog::finished, [&](int) { ++unloads; });
        frm->show();
        frm->link().PauseScale = 0.05;
        frm->Cmd_ItemClick(QStringLiteral("Start"));
        EXPECT_TRUE(testsupport::waitFor([&] { return unloads > 0; }, 60000)) << "the transfer never closed";
        frm.reset();
    };
    auto prepare = [&] {
        RestoreLog();
        sim = std::make_unique<devsim::Simulator>(SettingsDevice());
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
    };
    auto setup = [&] {
        resetLogState();
        LogDatabase = dao::Database::open(log_);
        ModelName = QStringLiteral("PAVO");
        SelectedModel = ModelName;
        UnitSystem = 1;
        HourFormat = 1;
        DateFormat = 1;
        DeviceSerial = 0;
        SetClockRequested = false;
    };
    // The row as a read stores it: the state between the read and the merge.
    prepare();
    ASSERT_EQ(crash::RunChild([&] { transfer(1); LogDatabase->close(); }, -1, nullptr, setup), Ended::Completed);
    const LogShot read = crash::Shoot(log_);
    ASSERT_FALSE(read == before);

    LogShot after;
    int asBefore = 0, asRead = 0, asMerged = 0;
    crash::KillLoop loop;
    loop.prepare = prepare;
    loop.setup = setup;
    loop.folders = {paths::logsFolder()};
    loop.write = [&] {
        transfer(2);
        EXPECT_EQ(DeviceSerial, 4711) << "the write did not complete";
        LogDatabase->close();
    };
    loop.afterCompleted = [&] {
        after = crash::Shoot(log_);
        ASSERT_FALSE(after == read) << "the merge stored nothing";
    };
    loop.check = [&](Ended ended) {
        sim.reset();
        const LogShot now = crash::Shoot(log_);
        EXPECT_EQ(now.integrity, QStringLiteral("ok"));
        if (ended == Ended::Completed) {
            EXPECT_TRUE(now == after);
        }
        EXPECT_TRUE(now == before || now == read || now == after)
            << "the device's row is neither as it was, as read nor as merged";
        asBefore += now == before ? 1 : 0;
        asRead += now == read ? 1 : 0;
        asMerged += now == after ? 1 : 0;
        ExpectStartsWithoutAQuestion();
    };
    loop.run();
    std::printf("the device's row as it was %d times, as read %d, as merged %d\n", asBefore, asRead, asMerged);
    qunsetenv("KEELBOOK_PORT");
}
