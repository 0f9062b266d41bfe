#pragma once
// Kindler's window against the local HTTP server, which stands in for the
// update server: the release descriptions, the firmware agreement and the
// downloads are served on the paths the program asks for. Every program end
// met in a handler is kept by the window; the rig waits for it.
#include "flashwright/Functions.h"
#include "kindler/KindlerModule.h"
#include "kindler/PopupFrm.h"
#include "kindler/frm_Kindler.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"

#include "ui_PopupFrm.h"
#include "ui_frm_Kindler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the sanitizer's run time; GCC ships no header for it.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace kindlerrig {

// AddressSanitizer holds freed memory back (up to 256 MB) to catch a use
// after free, so the resident size grows with every byte that passes
// through the program, kept or not. While this lives, freed memory is
// handed back every few milliseconds, so the resident size shows what the
// program keeps. Without the sanitizer it does nothing.
struct FreedMemoryReleased {
    FreedMemoryReleased()
    {
#if defined(__SANITIZE_ADDRESS__)
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [] { __sanitizer_purge_allocator(); });
        timer.start();
        __sanitizer_purge_allocator();
#endif
    }
    QTimer timer;
};

inline const QString SoftwareIni = QStringLiteral("/software/KCI101beta.ini");
inline const QString FirmwareIni = QStringLiteral("/firmware/KorvaneDA_GE_Released.ini");
inline const QString FirmwareReadme = QStringLiteral("/firmware/KorvaneDA_GE_Released.Readme");

// Keelbook's own lines: the update command (mode 1) and the schedule (mode 0).
inline QString softwareLine(int mode, const QString& title = QStringLiteral("Korvane+Keelbook"))
{
    return QStringLiteral("KCI101beta 1.0.9.beta.0.1 %1 5000 0 %2").arg(mode).arg(title);
}
// The settings editor's firmware check, in German, with or without an e-mail.
inline QString firmwareLine(int mode = 0, const QString& email = QStringLiteral("diver@example.org"),
                            const QString& title = QStringLiteral("Korvane+Keelbook"))
{
    return QStringLiteral("KorvaneDA 1A.05 %1 6000 1 %2 %3").arg(mode).arg(title, email);
}

inline QString T(int id)
{
    return KindlerModule::LoadText(id);
}

struct Rig {
    Rig()
    {
        testsupport::clearRecords();
        qputenv("KEELBOOK_SERVER", server.base().toUtf8());
        frm_Kindler::OnlineOverride = true;
        frm_Kindler::StallMs = 30000;
        frm_Kindler::TextDeadlineMs = 120000;
        frm_Kindler::FileDeadlineMs = 3600000;
        frm_Kindler::ReleaseLimit = 512LL * 1024 * 1024;
        frm_Kindler::CloseWaitMs = 60000;
        // Expected texts can be read before Kindler opens the file itself.
        Functions::LanguageIndex = 1;
        KindlerModule::OpenLanguageDB();
    }
    ~Rig()
    {
        window.reset();
        frm_Kindler::OnlineOverride.reset();
        qunsetenv("KEELBOOK_SERVER");
    }

    // Starts Kindler with the command text; false when it ended during the
    // start-up.
    bool open(const QString& commandText)
    {
        window = std::make_unique<frm_Kindler>(commandText);
        try {
            window->Form_Load();
        } catch (const sys::ProgramEnded&) {
            return false;
        }
        return true;
    }
    // Runs a handler as a click would; false when the program ended in it.
    template <class Step> bool click(Step&& step)
    {
        try {
            step();
        } catch (const sys::ProgramEnded&) {
            return false;
        }
        return !window->ended();
    }
    // Waits until the program ends; false when it did not.
    bool waitEnded() { return QTest::qWaitFor([&] { return window->ended().has_value(); }, 60000); }
    // Waits until the list page is laid out (the check has answered).
    bool waitListPage()
    {
        return QTest::qWaitFor([&] { return window->ended() || !window->ui->lstProduct->isHidden(); }, 60000)
            && !window->ended();
    }
    QStringList targets() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromLatin1(r.target);
        return out;
    }
    // Boxes asked as "title|prompt".
    static QStringList boxes()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.title + QLatin1Char('|') + a.prompt;
        return out;
    }

    testsupport::HttpServer server;
    std::unique_ptr<frm_Kindler> window;
};

// Answers the question window with OK (true) or Cancel once it shows, and
// keeps what it showed. The watch ends with the object, so a question that
// never came is not answered in another test.
struct Answer {
    QString title, text, ok, cancel;
    bool okEnabled = false;
    bool seen = false;
    explicit Answer(bool ok_)
        : watch(
            [this, ok_](QWidget* w) {
                auto* popup = static_cast<PopupFrm*>(w);
                seen = true;
                title = popup->ui->XPFrm->text();
                text = popup->ui->Lbl->text();
                ok = popup->ui->OkCmd->text();
                cancel = popup->ui->CancelCmd->text();
                okEnabled = popup->ui->OkCmd->isEnabled();
                if (ok_ && okEnabled)
                    popup->ui->OkCmd->click();
                else
                    popup->ui->CancelCmd->click();
            },
            testsupport::ModalWatch::Windows::First, testsupport::isA<PopupFrm>)
    {
    }
    testsupport::ModalWatch watch;
};

// A program listening for close requests under a title of this test's own.
struct Caller {
    explicit Caller(bool stay = false)
        : title(QStringLiteral("Korvane Keelbook ") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kindler_test_caller")),
                      {title, stay ? QStringLiteral("stay") : QStringLiteral("close")});
        while (!process.canReadLine() && process.waitForReadyRead(30000)) { }
        const QByteArray said = process.readLine().trimmed();
        listening = said.startsWith("listening ");
        socket = QString::fromLocal8Bit(said.mid(10));
    }
    ~Caller()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // The title as Keelbook writes it on Kindler's command line.
    QString plusTitle() const { return QString(title).replace(QLatin1Char(' '), QLatin1Char('+')); }
    bool running() { return process.state() != QProcess::NotRunning && !process.waitForFinished(200); }
    // Whether it has ended or ends within the wait: Kindler's own wait for
    // it runs the event loop, which may have seen it go already.
    bool gone() { return process.state() == QProcess::NotRunning || process.waitForFinished(30000); }

    QString title;
    QProcess process;
    bool listening = false;
    QString socket; // where it listens, as it named it
};

// A command that runs a program with each folder named by the variables
// given (XDG_RUNTIME_DIR, KEELBOOK_HOME) unable to hold a file, as a
// read-only mount leaves it: the program and its arguments follow it. Empty
// where this system lets no test make one. A mode can't do it: root, whom
// tests often run as, writes whatever the mode says, and Qt takes a run-time
// folder only with mode 0700 and its user as owner (it puts one of mode
// 0500, or one under a regular file, aside for a folder of its own under
// /tmp, which holds a file well). So the program runs in a mount namespace
// of its own, where an empty read-only file system of mode 0700 covers each
// folder; as another user than root, in a user namespace of its own too.
inline QStringList readOnlyFolders(const QStringList& variables, const QProcessEnvironment& environment)
{
    QStringList mounts;
    for (const QString& variable : variables)
        mounts << QStringLiteral("mount -t tmpfs -o ro,mode=0700 kb-readonly \"$%1\"").arg(variable);
    QStringList wrapper {QStringLiteral("unshare")};
    if (::geteuid() != 0)
        wrapper << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    wrapper << QStringLiteral("--mount") << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
            << mounts.join(QStringLiteral(" && ")) + QStringLiteral(" && exec \"$0\" \"$@\"");
    // Only folders that really refuse a file count.
    QStringList touches;
    for (const QString& variable : variables)
        touches << QStringLiteral("! touch \"$%1/probe\" 2>/dev/null").arg(variable);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(
        wrapper.first(),
        wrapper.mid(1)
            + QStringList {QStringLiteral("/bin/sh"), QStringLiteral("-c"), touches.join(QStringLiteral(" && "))});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return wrapper;
}

// Starts the program with its arguments, through the wrapper's command when
// one is given (readOnlyFolders).
inline void startThrough(QProcess& process, const QStringList& wrapper, const QString& program,
                         const QStringList& arguments)
{
    if (wrapper.isEmpty())
        process.start(program, arguments);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList {program} + arguments);
}

} // namespace kindlerrig
