#pragma once
// A program folder of its own for the tests of the log database: Tpls/DC.tpl
// built from the reference template's SQL and scrambled with a test key, a
// data home for the working copies, and a statement recorder.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "platform/dao/Dao.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace logdbtest {

class ProgramFolder {
public:
    // edit may change the reference template before it is scrambled.
    explicit ProgramFolder(const std::function<void(dao::Database&)>& edit = {})
    {
        savedProgramDir_ = qgetenv("KEELBOOK_PROGRAM_DIR");
        savedHome_ = qgetenv("KEELBOOK_HOME");
        savedKey_ = ScrambleKey;
        savedPassword_ = DbPassword;
        QDir(dir_.path()).mkpath(QStringLiteral("program/Tpls"));
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        qputenv("KEELBOOK_PROGRAM_DIR", dir_.file(QStringLiteral("program")).toUtf8());
        qputenv("KEELBOOK_HOME", dir_.file(QStringLiteral("home")).toUtf8());
        ScrambleKey = QStringLiteral("test key for the templates");
        DbPassword = QStringLiteral("test password");
        const QString plain = dir_.file(QStringLiteral("dc.db"));
        {
            auto db = testsupport::buildFromTemplate(QStringLiteral("dc"), plain);
            if (edit)
                edit(*db);
            db->close();
        }
        EXPECT_EQ(Global_Functions::ScrambleFile(plain, templatePath(), ScrambleKey), 1);
        QFile::remove(plain);
    }
    ~ProgramFolder()
    {
        qputenv("KEELBOOK_PROGRAM_DIR", savedProgramDir_);
        if (savedProgramDir_.isEmpty())
            qunsetenv("KEELBOOK_PROGRAM_DIR");
        qputenv("KEELBOOK_HOME", savedHome_);
        ScrambleKey = savedKey_;
        DbPassword = savedPassword_;
    }

    QString templatePath() const { return dir_.file(QStringLiteral("program/Tpls/DC.tpl")); }
    QString workingCopyPath() const { return dir_.file(QStringLiteral("home/Tpls/DC.tpl.de")); }
    QString file(const QString& name) const { return dir_.file(name); }

private:
    testsupport::TempDir dir_;
    QByteArray savedProgramDir_;
    QByteArray savedHome_;
    QString savedKey_;
    QString savedPassword_;
};

// Records every statement a database runs; a statement that contains the
// chosen text fails with the chosen error number.
class StatementLog {
public:
    explicit StatementLog(dao::Database& db) : db_(db)
    {
        db_.setStatementHook([this](const QString& sql) {
            statements << sql;
            if (!failOn.isEmpty() && sql.contains(failOn, Qt::CaseInsensitive))
                throw dao::DaoError(failWith, QStringLiteral("made to fail: ") + sql);
        });
    }
    ~StatementLog() { db_.setStatementHook({}); }

    QStringList matching(const QString& text) const
    {
        return statements.filter(text, Qt::CaseInsensitive);
    }

    QStringList statements;
    QString failOn;
    int failWith = 3043;

private:
    dao::Database& db_;
};

// The prompts of the message boxes shown since the last clear.
inline QStringList prompts()
{
    QStringList out;
    for (const auto& a : msgbox::asked())
        out << a.prompt;
    return out;
}

inline QStringList columnsOf(dao::Database& db, const QString& table)
{
    QStringList out;
    for (const auto& f : db.tableDef(table).fields)
        out << f.name.toUpper();
    return out;
}

inline long long count(dao::Database& db, const QString& sql)
{
    return db.scalar(sql).toLongLong();
}

} // namespace logdbtest
