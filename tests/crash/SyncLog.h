#pragma once
// Runs one test of this program again with a preloaded library that notes
// every sync and every name a file takes, then checks each file the run
// listed: its bytes synced before it took its name, its folder synced after.
// The run lists what it wrote with synclog::NoteWritten.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace synclog {

inline bool InSecondRun() { return !qEnvironmentVariableIsEmpty("KB_SYNC_FILES"); }

inline void NoteWritten(const QString& what, const QString& path)
{
    QFile f(qEnvironmentVariable("KB_SYNC_FILES"));
    ASSERT_TRUE(f.open(QIODevice::Append | QIODevice::Text));
    QTextStream(&f) << what << '\t' << path << '\n';
    // The write has returned: what it synced is noted before this line.
    QFile events(qEnvironmentVariable("KB_SYNC_LOG"));
    ASSERT_TRUE(events.open(QIODevice::Append | QIODevice::Text));
    QTextStream(&events) << "mark 0:0 " << path << '\n';
}

struct Event {
    QString kind, file, path;
};

inline QList<Event> ReadEvents(const QString& log)
{
    QList<Event> events;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return events;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3)
            continue;
        events.append({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]),
                       QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2))});
    }
    return events;
}


// Returns the number of files checked.
inline int RunAndCheck(const QString& test, const QString& folder)
{
    const QString shim = QCoreApplication::applicationDirPath() + QStringLiteral("/libkb_synccount.so");
    EXPECT_TRUE(QFileInfo::exists(shim)) << shim.toStdString();
    const QString log = QDir(folder).filePath(QStringLiteral("syncs.txt"));
    const QString files = QDir(folder).filePath(QStringLiteral("files.txt"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), shim);
    // A build under AddressSanitizer wants its runtime first in the list;
    // the counter only wraps calls, which the sanitizer does not watch.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    env.insert(QStringLiteral("KB_SYNC_LOG"), log);
    env.insert(QStringLiteral("KB_SYNC_FILES"), files);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    EXPECT_TRUE(run.waitForFinished(-1));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    const QList<Event> events = ReadEvents(log);
    QFile list(files);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    int checked = 0;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 2)
            continue;
        const QString what = QString::fromUtf8(parts[0]);
        const QString path = QString::fromUtf8(parts[1]);
        SCOPED_TRACE(what.toStdString() + ": " + path.toStdString());
        ++checked;
        int named = -1;
        for (int i = 0; i < events.size(); ++i)
            if (events[i].kind == QLatin1String("name") && events[i].path == path)
                named = i;
        if (named < 0) {
            ADD_FAILURE() << "the file never took its name by a rename or link";
            continue;
        }
        const QString file = events[named].file;
        bool bytes = false;
        for (int i = 0; i < named; ++i)
            bytes = bytes || (events[i].kind == QLatin1String("sync") && events[i].file == file);
        EXPECT_TRUE(bytes) << "its bytes were not synced before it took its name";
        const QString dir = QFileInfo(path).absolutePath();
        bool name = false;
        for (int i = named + 1; i < events.size(); ++i) {
            if (events[i].kind == QLatin1String("mark") && events[i].path == path)
                break;
            name = name || (events[i].kind == QLatin1String("sync") && events[i].path == dir);
        }
        EXPECT_TRUE(name) << "its folder was not synced after, before the write returned";
    }
    return checked;
}

} // namespace synclog
