// The reference template a log is brought up to date from when it opens:
// any bytes in its place beside the program. The open goes on whatever the
// template holds (its message shown); the log stays whole and keeps every
// row it had.
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/LogFixture.h"

#include <QDir>
#include <QFile>

namespace {

QString gPristine;
QString gLogPath;
long long gModels = 0;

long long count(const char* sql) { return LogDatabase->scalar(QString::fromLatin1(sql)).toLongLongOr(-1); }

} // namespace

void fuzz::setUp()
{
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    LanguageIndex = 1;
    Global_Functions::OpenLanguageDB(programFolder() + QStringLiteral("/KCI.lng"));
    gPristine = QDir(workFolder()).filePath(QStringLiteral("empty.kbk"));
    gLogPath = QDir(workFolder()).filePath(QStringLiteral("log.kbk"));
    {
        auto log = testsupport::makeLog(gPristine);
        // The log then takes the DL7 ids from the template too.
        log->execute(QStringLiteral("Drop table DL7_TABLE8"));
        log->execute(QStringLiteral("Insert into DIVEDATA (LIFETIMEDIVENO, DIVEDATE) values (1, '2011/01/01')"));
        log->close();
    }
    // The program's folder is a work folder whose Tpls/DC.tpl is the input.
    QDir(workFolder()).mkpath(QStringLiteral("program/Tpls"));
    qputenv("KEELBOOK_PROGRAM_DIR", QDir(workFolder()).filePath(QStringLiteral("program")).toUtf8());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(QStringLiteral("program/Tpls/DC.tpl"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (LogDatabase)
        LogDatabase->close();
    LogDatabase.reset();
    QFile::remove(gLogPath);
    if (!QFile::copy(gPristine, gLogPath))
        fuzz::fail("can't copy the log");
    QFile::setPermissions(gLogPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LogDatabase = dao::Database::open(gLogPath);
    if (gModels == 0)
        gModels = count("Select count(*) from DC_SETTINGS");
    msgbox::clear();
    SchemaUpgraded = false;
    try {
        DBUpdate::OpenLogSteps(*LogDatabase);
    } catch (const dao::DaoError&) {
        // Raised to the caller, which reports it.
    }
    fuzz::check(count("Select count(*) from DIVEDATA") == 1, "the log lost or gained a dive");
    fuzz::check(count("Select count(*) from DC_SETTINGS") >= gModels, "the log lost a factory settings row");
    fuzz::check(LogDatabase->scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"),
                "the log is damaged");
    return 0;
}

std::vector<QByteArray> fuzz::seeds()
{
    const QByteArray shipped = readFile(QDir(programFolder()).filePath(QStringLiteral("Tpls/DC.tpl")));
    if (shipped.isEmpty())
        fail("the reference template the build ships is missing");
    return {shipped};
}
