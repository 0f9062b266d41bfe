#pragma once
// Flashwright's window against the simulated firmware loader on a real
// pseudo-terminal, with a firmware file written for the test. Time-outs and
// pauses run at a quarter of their length, stretched by the test command's
// wait scale (a busy or sanitized run); the device restarts quickly.
#include "flashwright/CommModule.h"
#include "flashwright/MFUMain.h"
#include "flashwright/Resources.h"
#include "flashwright/Shared.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "tests/support/DevFlash.h"
#include "tests/support/DevSim.h"
#include "tests/support/FwWriter.h"
#include "tests/support/HttpServer.h"
#include "flashwright/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "ui_MFUMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <memory>

namespace flashrig {

inline QString token() { return FwResources::LoadResString(10000); }

struct Rig {
    explicit Rig(devsim::FlashConfig cfg = devsim::FlashConfig(), QByteArray memory = QByteArray())
        : config(cfg)
    {
        testsupport::clearRecords();
        CommModule::TimeScale = 0.25 * testsupport::kbWaitScale();
        if (memory.isEmpty())
            memory = devsim::demoFlashMemory(config);
        device = std::make_shared<devsim::FlashDevice>(config, memory);
        sim.setMode(device);
        start = memory;
        qputenv("KEELBOOK_PORT", sim.slavePath().toUtf8());
        qputenv("KEELBOOK_SERVER", server.base().toUtf8());
        server.route(QStringLiteral("/getfulog.php"), {200, "addr=diver@example.org=\r\n"});
        server.route(QStringLiteral("/fu_update.php"), {200, "ok"});
        fwr = dir.file(QStringLiteral("PAVO.FWR"));
    }
    ~Rig() { window.reset(); }

    void writeFile(const fwfile::Recipe& s) { ASSERT_TRUE(fwfile::write(fwr, s)); }

    // Starts the window with the command text; false when the program ended.
    bool open(const QString& caller = QStringLiteral("Korvane Keelbook"), const QString& extra = QStringLiteral("|5000|diver@example.org"))
    {
        window.reset();
        window = std::make_unique<MFUMain>(fwr + QLatin1Char('|') + token() + QLatin1Char('|') + caller + extra);
        try {
            window->Form_Load();
        } catch (const sys::ProgramEnded&) {
            return false;
        }
        return true;
    }
    // Presses Next; false when the program ended during the update.
    bool next()
    {
        try {
            window->NextCmd_Click();
        } catch (const sys::ProgramEnded&) {
            return false;
        }
        return true;
    }
    // Presses Close; true when the program ended.
    bool close()
    {
        try {
            window->CloseCmd_Click();
        } catch (const sys::ProgramEnded&) {
            return true;
        }
        return false;
    }

    // What the window's notice line says, or "" while it is hidden.
    QString notice() const
    {
        const QLabel* lbl = window->ui->Lbl;
        return lbl->isHidden() ? QString() : lbl->text();
    }

    QString backup() const
    {
        return QDir(FlashwrightFolder()).filePath(QStringLiteral("6865.123456.bin"));
    }
    // The kept part of the ring and the pointer block as they were at the start.
    bool profileAsAtStart() const
    {
        const QByteArray now = device->memory();
        const int pages = config.pages;
        const int s = ProfileStore::DecodePointer(quint8(start[72]), quint8(start[73]), pages);
        int e = ProfileStore::DecodePointer(quint8(start[74]), quint8(start[75]), pages);
        if (e < s)
            e = device->lastRingBlock();
        const int from = config.profileFirstBlock * 16;
        const int to = (e + 1) * 16;
        return now.mid(64, 16) == start.mid(64, 16) && now.mid(from, to - from) == start.mid(from, to - from);
    }

    // The host's frames: commands in hex, data frames as D and their length,
    // runs of wake-ups folded ("84+"), a frame sent again at once kept once.
    QStringList frames() const
    {
        QStringList out;
        for (const QString& c : sim.commands()) {
            const QString f = c.size() >= 9 * 3 - 1 ? QStringLiteral("D%1").arg((c.size() + 1) / 3) : c;
            const bool wake = f == QLatin1String("84") || f == QLatin1String("82");
            if (wake && !out.isEmpty() && (out.last() == f || out.last() == f + QLatin1Char('+'))) {
                out.last() = f + QLatin1Char('+');
                continue;
            }
            // A frame sent again because its reply came late (a busy
            // machine can miss a 0.1 s window) is the same step.
            if (!out.isEmpty() && out.last() == f)
                continue;
            out << f;
        }
        return out;
    }

    devsim::FlashConfig config;
    devsim::Simulator sim;
    std::shared_ptr<devsim::FlashDevice> device;
    QByteArray start;
    testsupport::TempDir dir;
    testsupport::HttpServer server;
    QString fwr;
    std::unique_ptr<MFUMain> window;
};

} // namespace flashrig
