// Builds the sample log that ships beside the program:
//   kbsample <Kbk.tpl> <out.kbk> <photo folder>
// It runs the program's own download, import and storing code on made-up
// dives, so it links those layers; kbdata, which the other shipped files
// need early in a build, stays small. The log is written to a temporary
// file first and renamed into place, so a failed build never leaves a
// half-made log behind. What ships is readable by every user of the machine.
#include "platform/dao/Dao.h"
#include "tools/kbdata/SampleLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "kbsample: %s\n", qPrintable(message));
    return 1;
}

const QFileDevice::Permissions Shipped =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions ShippedFolder =
    Shipped | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return fail(QStringLiteral("usage: kbsample <Kbk.tpl> <out.kbk> <photo folder>"));
    const QString outPath = args[1];
    const QString photos = args[2];
    QDir().mkpath(QFileInfo(outPath).absolutePath());
    QDir().mkpath(photos);
    QFile::setPermissions(photos, ShippedFolder);
    // The program folder is the one the templates are in; the working
    // copies the open of a log makes go to a home of the build's own.
    QTemporaryDir home;
    if (!home.isValid())
        return fail(QStringLiteral("cannot make a working folder"));
    qputenv("KEELBOOK_PROGRAM_DIR", QFileInfo(QFileInfo(args[0]).absolutePath()).absolutePath().toUtf8());
    qputenv("KEELBOOK_HOME", home.path().toUtf8());
    const QString temp = outPath + QStringLiteral(".part");
    QFile::remove(temp);
    try {
        kbdata::writeSampleLog(args[0], temp, photos);
    } catch (const dao::DaoError& e) {
        QFile::remove(temp);
        return fail(QStringLiteral("%1: %2").arg(outPath, e.description()));
    } catch (const std::runtime_error& e) {
        QFile::remove(temp);
        return fail(QStringLiteral("%1: %2").arg(outPath, QString::fromStdString(e.what())));
    }
    for (const QString& name : QDir(photos).entryList(QDir::Files))
        QFile::setPermissions(QDir(photos).filePath(name), Shipped);
    if (!QFile::setPermissions(temp, Shipped)) {
        QFile::remove(temp);
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    }
    QFile::remove(outPath);
    if (!QFile::rename(temp, outPath))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}
