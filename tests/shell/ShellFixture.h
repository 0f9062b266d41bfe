#pragma once
// The real main window, offscreen, with a private home and registry for each
// test, scripted message boxes, dialogs and modal forms, and logs made from
// the template SQL.
#include "common/base/Global_Functions_Schedule.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "dive/DiveFrm.h"
#include "logdb/MDI_Module.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/NavigationBar.h"
#include "platform/commandbar/StatusBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/system/System.h"
#include "shell/MDI_MainFrm.h"
#include "shell/ShellState.h"
#include "tests/support/FileModes.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"

#include <memory>

// The simulated PAVO on a pseudo-terminal, holding the first `dives` (1 to
// 3) of three dives of one day, at 09:05, 13:05 and 16:05; the program finds
// it there through KEELBOOK_PORT. The caller checks isValid().
inline std::unique_ptr<devsim::Simulator> servePavo(int dives)
{
    devsim::ImageBuilder b(devsim::Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    devsim::DiveEntry e;
    e.date = QDate(2012, 3, 19);
    const int hours[] = {9, 13, 16};
    for (int n = 1; n <= dives && n <= 3; ++n) {
        e.time = QTime(hours[n - 1], 5);
        e.number = n;
        b.addDive(e, devsim::plainDive(0, 20, 66));
    }
    auto sim = std::make_unique<devsim::Simulator>(b.build());
    if (sim->isValid())
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
    return sim;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool initialized = false;
        if (!initialized) {
            MDI_MainFrm::MDIForm_Initialize();
            initialized = true;
        }
        // A fresh home and registry for every start (tests of tables call SetUp again).
        window.reset();
        ResetShared();
        dir_ = std::make_unique<testsupport::TempDir>();
        QDir(dir_->path()).mkpath(QStringLiteral("home"));
        QDir(dir_->path()).mkpath(QStringLiteral("config"));
        qputenv("KEELBOOK_HOME", dir_->file(QStringLiteral("home")).toUtf8());
        qputenv("KEELBOOK_CONFIG", dir_->file(QStringLiteral("config")).toUtf8());
        qunsetenv("KEELBOOK_PROGRAM_DIR");
        registry::reset();
        msgbox::clear();
        dialogs::clear();
        sys::clearStarted();
        ModalForms::Clear();
        ResetShared();
        // A schedule is on record, never checking: start-up asks nothing about updates.
        SetReg(QStringLiteral("Kindler"), QString::number(Global_Functions::GetDayNumber()) + QStringLiteral("|0"));
    }

    void TearDown() override
    {
        window.reset();
        ResetShared();
        qunsetenv("KEELBOOK_PROGRAM_DIR");
    }

    // The log's state, then what the shell and the dive editor keep above it.
    static void ResetShared()
    {
        resetLogState();
        LogOpen = false;
        LogPath.clear();
        DiveFormState = 0;
        UpdateSchedule = 0;
        LastUpdateDay = 0;
    }

    static void SetReg(const QString& name, const QString& value)
    {
        Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey, name,
                                      Global_Functions::REG_SZ, value);
    }
    static QString Reg(const QString& name)
    {
        return Global_Functions::GetRegString(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey,
                                              name);
    }

    // A log in the Logs folder with dives a day apart from 2008/06/01 on;
    // returns their DIVEIDs in date order.
    static std::vector<long long> MakeLog(const QString& path, int dives)
    {
        std::vector<long long> ids;
        auto db = testsupport::makeLog(path);
        dao::Transaction tx(*db);
        const QDate start(2008, 6, 1);
        for (int i = 0; i < dives; ++i) {
            ids.push_back(testsupport::addDive(
                *db, {{QStringLiteral("LIFETIMEDIVENO"), i + 1},
                      {QStringLiteral("DIVEDATE"), start.addDays(i).toString(QStringLiteral("yyyy/MM/dd"))},
                      {QStringLiteral("DIVETIME"), QStringLiteral("%1:05").arg(8 + i % 10, 2, 10, QLatin1Char('0'))},
                      {QStringLiteral("DIVENO"), 1},
                      {QStringLiteral("MODELID"), 0},
                      {QStringLiteral("DATATYPE"), 0},
                      {QStringLiteral("CUSTDATA5"), 10},
                      {QStringLiteral("BTIME"), 40 + i % 20}}));
        }
        tx.commit();
        db->close();
        return ids;
    }

    static QString LogFile(const QString& name)
    {
        return QDir(paths::logsFolder()).filePath(name);
    }

    // The shipped sample log copied for the diver, as the first start copies
    // it, and remembered as the last log: its path, or "" when the build made
    // no sample or it could not be copied.
    static QString CopySampleLog()
    {
        const QString name = QStringLiteral("Sample Diver 1.0.9.kbk");
        const QString shipped = QDir(paths::programFolder()).filePath(name);
        const QString path = LogFile(name);
        QDir().mkpath(paths::logsFolder());
        if (!QFile::copy(shipped, path))
            return QString();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SetReg(QStringLiteral("LastDiveLog"), path);
        return path;
    }

    // Makes a log, remembers it as the last one and starts the program.
    std::vector<long long> StartWithLog(int dives, const QString& name = QStringLiteral("Diver.kbk"))
    {
        const auto ids = MakeLog(LogFile(name), dives);
        SetReg(QStringLiteral("LastDiveLog"), LogFile(name));
        EXPECT_TRUE(Start());
        return ids;
    }

    // Runs start-up; false when the program ended during it.
    bool Start()
    {
        window = std::make_unique<MDI_MainFrm>();
        try {
            window->MDIForm_Load();
            return true;
        } catch (const sys::ProgramEnded&) {
            return false;
        }
    }

    // Runs a command that may end the program; true when it ended.
    template <class F>
    bool Ends(F&& command)
    {
        try {
            command();
            return false;
        } catch (const sys::ProgramEnded&) {
            return true;
        }
    }

    static QStringList Prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    static QString T(int n) { return Global_Functions::GetText(n); }

    QString VisibleView() const
    {
        QWidget* form = window->visibleForm();
        return form ? form->objectName() : QString();
    }
    void Click(const QString& navKey) { window->SmartBar()->item(navKey).setSelected(true); }

    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<MDI_MainFrm> window;
};
