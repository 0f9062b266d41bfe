// Builds the files that ship beside the programs:
//   kbdata lng <texts.tsv> <out.lng>          language database from numbered texts
//   kbdata tpl <out.tpl> <script.sql>...      scrambled template from SQL scripts
//   kbdata copy <source> <out>                a help page or other file as it stands
// (The sample log is made by kbsample, which links the program's own layers.)
// Each output is written to a temporary file first and renamed into place, so a
// failed build never leaves a half-made file behind. What ships is read by
// every user of the machine: files are made readable by all and their folders
// open to all, whatever the builder's umask or the database layer's own
// owner-only files.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "platform/dao/Dao.h"
#include "tools/kbdata/TextTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "kbdata: %s\n", qPrintable(message));
    return 1;
}

const QFileDevice::Permissions Shipped = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions ShippedFolder = Shipped | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                              QFileDevice::ExeOther;

// Makes the folders of target down from the first one missing, open to all.
void makeFolders(const QString& target)
{
    QStringList missing;
    for (QDir dir = QFileInfo(target).absoluteDir(); !dir.exists(); dir.setPath(QFileInfo(dir.path()).path()))
        missing.prepend(dir.path());
    for (const QString& folder : missing) {
        QDir().mkdir(folder);
        QFile::setPermissions(folder, ShippedFolder);
    }
}

QString freshTemp(const QString& target)
{
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    makeFolders(target);
    return temp;
}

bool replace(const QString& temp, const QString& target)
{
    if (!QFile::setPermissions(temp, Shipped)) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(target);
    return QFile::rename(temp, target);
}

int copyFile(const QString& source, const QString& outPath)
{
    const QString temp = freshTemp(outPath);
    if (!QFile::copy(source, temp) || !replace(temp, outPath)) {
        QFile::remove(temp);
        return fail(QStringLiteral("cannot copy %1 to %2").arg(source, outPath));
    }
    return 0;
}

int buildLanguageDb(const QString& tsvPath, const QString& outPath)
{
    QString error;
    const auto table = kbdata::readTextTable(tsvPath, &error);
    if (!error.isEmpty())
        return fail(error);
    const QString temp = freshTemp(outPath);
    try {
        auto db = dao::Database::create(temp);
        db->execute(kbdata::languageSchema(table.languages));
        dao::Transaction tx(*db);
        QString insert = QStringLiteral("INSERT INTO CONTENTS VALUES (?");
        for (int l = 0; l < table.languages; ++l)
            insert += QStringLiteral(", ?");
        insert += QStringLiteral(")");
        for (const auto& row : table.rows) {
            std::vector<dao::Variant> params{dao::Variant(row.id)};
            for (int l = 0; l < table.languages; ++l)
                params.emplace_back(l < row.texts.size() ? row.texts[l] : QString());
            db->execute(insert, params);
        }
        for (int l = 1; l <= table.languages; ++l)
            db->execute(QStringLiteral("INSERT INTO LANGUAGES (languageid, [Default], LANGUAGENAME) VALUES (?, ?, ?)"),
                        {dao::Variant(l), dao::Variant(l == 1), dao::Variant(table.languageNames.value(l - 1))});
        tx.commit();
        db->close();
    } catch (const dao::DaoError& e) {
        QFile::remove(temp);
        return fail(QStringLiteral("%1: %2").arg(outPath, e.description()));
    }
    if (!replace(temp, outPath))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}

int buildTemplate(const QString& outPath, const QStringList& scripts)
{
    const QString plain = freshTemp(outPath) + QStringLiteral(".db");
    QFile::remove(plain);
    try {
        auto db = dao::Database::create(plain);
        for (const QString& script : scripts) {
            QFile f(script);
            if (!f.open(QIODevice::ReadOnly))
                throw dao::DaoError(3024, QStringLiteral("cannot read ") + script);
            try {
                db->execute(QString::fromUtf8(f.readAll()));
            } catch (const dao::DaoError& e) {
                throw dao::DaoError(e.number(), script + QStringLiteral(": ") + e.description());
            }
        }
        db->execute(QStringLiteral("VACUUM"));
        db->close();
    } catch (const dao::DaoError& e) {
        QFile::remove(plain);
        return fail(e.description());
    }
    const QString temp = outPath + QStringLiteral(".part");
    const int ok = Global_Functions::ScrambleFile(plain, temp, StringResources::LoadResString(9999));
    QFile::remove(plain);
    if (!ok || !replace(temp, outPath))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("lng"))
        return buildLanguageDb(args[1], args[2]);
    if (args.size() >= 3 && args[0] == QLatin1String("tpl"))
        return buildTemplate(args[1], args.mid(2));
    if (args.size() == 3 && args[0] == QLatin1String("copy"))
        return copyFile(args[1], args[2]);
    return fail(QStringLiteral("usage: kbdata lng <texts.tsv> <out.lng> | kbdata tpl <out.tpl> <script.sql>... | "
                               "kbdata copy <source> <out>"));
}
