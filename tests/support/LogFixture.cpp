#include "tests/support/LogFixture.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace testsupport {

namespace {

// The templates the build ships beside the test programs. A test may point
// KEELBOOK_PROGRAM_DIR elsewhere (even at a folder it is still filling), so
// the copies never follow it.
QString shippedTemplate(const QString& file)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tpls/") + file);
}

// Each shipped template is unscrambled once per test program; later databases
// are copies of that file. The cache is keyed by what the copy depends on:
// the template file and the key it was scrambled with.
QString unscrambledTemplate(const QString& folder)
{
    static const QMap<QString, QString> files = {{QStringLiteral("kbk"), QStringLiteral("Kbk.tpl")},
                                                 {QStringLiteral("dc"), QStringLiteral("DC.tpl")},
                                                 {QStringLiteral("dat"), QStringLiteral("dat.tpl")}};
    static QTemporaryDir cache;
    static QMap<QString, QString> built;
    const QString tpl = shippedTemplate(files.value(folder));
    const QString key = StringResources::LoadResString(9999);
    const QString cacheKey = tpl + QLatin1Char('\n') + key;
    if (built.contains(cacheKey))
        return built.value(cacheKey);
    const QString path = QDir(cache.path()).filePath(QStringLiteral("%1-%2.db").arg(folder).arg(built.size()));
    if (!files.contains(folder) || !Global_Functions::ScrambleFile(tpl, path, key))
        throw dao::DaoError(3024, QStringLiteral("cannot read the template ") + tpl);
    built.insert(cacheKey, path);
    return path;
}

} // namespace

dao::DatabasePtr buildFromTemplate(const QString& folder, const QString& path)
{
    const QString source = unscrambledTemplate(folder);
    QFile::remove(path);
    if (!QFile::copy(source, path))
        throw dao::DaoError(3044, QStringLiteral("cannot write ") + path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return dao::Database::open(path);
}

dao::DatabasePtr makeLog(const QString& path)
{
    return buildFromTemplate(QStringLiteral("kbk"), path);
}

long long addDive(dao::Database& db, Values values)
{
    auto rs = db.openRecordset(QStringLiteral("DIVEDATA"), dao::RecordsetType::Table);
    rs->addNew();
    for (const auto& [column, value] : values)
        rs->setValue(column, value);
    return rs->update();
}

void addSamples(dao::Database& db, long long diveId, const std::vector<int>& times)
{
    dao::Transaction tx(db);
    auto rs = db.openRecordset(QStringLiteral("DIVEDETAILS"), dao::RecordsetType::Table);
    int ordno = 0;
    for (int t : times) {
        rs->addNew();
        rs->setValue(QStringLiteral("DIVEID"), diveId);
        rs->setValue(QStringLiteral("ORDNO"), ++ordno);
        rs->setValue(QStringLiteral("BTIME"), t);
        rs->update();
    }
    tx.commit();
}

dao::Variant diveValue(dao::Database& db, long long diveId, const QString& column)
{
    return db.scalar(QStringLiteral("Select ") + column + QStringLiteral(" from DIVEDATA where DIVEID = ?"), {diveId});
}

} // namespace testsupport
