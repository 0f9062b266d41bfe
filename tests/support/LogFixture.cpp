#include "tests/support/LogFixture.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace testsupport {

QStringList templateScripts(const QString& folder)
{
    QDir dir(sourceDir() + QStringLiteral("/resources/sql/") + folder);
    QStringList scripts;
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        scripts << dir.filePath(name);
    return scripts;
}

namespace {

// The scripts run once per test program and folder; later databases are
// copies of that file.
QString builtTemplate(const QString& folder)
{
    static QTemporaryDir cache;
    static QMap<QString, QString> built;
    if (built.contains(folder))
        return built.value(folder);
    const QStringList scripts = templateScripts(folder);
    if (scripts.isEmpty())
        throw dao::DaoError(3024, QStringLiteral("no template scripts in ") + folder);
    const QString path = QDir(cache.path()).filePath(folder + QStringLiteral(".db"));
    QFile::remove(path);
    {
        auto db = dao::Database::create(path);
        dao::Transaction tx(*db);
        for (const QString& script : scripts) {
            QFile f(script);
            if (!f.open(QIODevice::ReadOnly))
                throw dao::DaoError(3024, QStringLiteral("cannot read ") + script);
            db->execute(QString::fromUtf8(f.readAll()));
        }
        tx.commit();
        db->close();
    }
    built.insert(folder, path);
    return path;
}

} // namespace

dao::DatabasePtr buildFromTemplateSql(const QString& folder, const QString& path)
{
    const QString source = builtTemplate(folder);
    QFile::remove(path);
    if (!QFile::copy(source, path))
        throw dao::DaoError(3044, QStringLiteral("cannot write ") + path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return dao::Database::open(path);
}

dao::DatabasePtr makeLog(const QString& path)
{
    return buildFromTemplateSql(QStringLiteral("kbk"), path);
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
