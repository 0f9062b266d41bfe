#pragma once
// The import's tests: a private home with its Logs folder, an open log made
// from the shipped template, the program's real keys, scripted boxes and file
// dialogs, and the real import dialog offscreen.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "import/ImportDataFrm.h"
#include "import/OlderLogReader.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace importtest {

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        ImportDatabase.reset();
        ImportRunning = false;
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + "/KCI.lng");
            textsOpen = true;
        }
        testsupport::clearRecords();
        savedHome_ = qgetenv("KEELBOOK_HOME");
        QDir(dir.path()).mkpath("home");
        qputenv("KEELBOOK_HOME", dir.file("home").toUtf8());
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        LanguageIndex = 1;
        LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath("Open.kbk"));
    }

    void TearDown() override
    {
        setOlderLogReaderFactory({});
        ImportDatabase.reset();
        ImportRunning = false;
        resetLogState();
        testsupport::clearRecords();
        qputenv("KEELBOOK_HOME", savedHome_);
    }

    // The dialog after the diver picked path in the file dialog.
    std::unique_ptr<ImportDataFrm> openDialog(const QString& path)
    {
        dialogs::queueFile(path);
        return std::make_unique<ImportDataFrm>();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    static long long count(dao::Database& db, const QString& sql, const std::vector<dao::Variant>& params = {})
    {
        return db.scalar(sql, params).toLongLongOr(0);
    }

    // The numbered texts of the boxes shown so far, in order.
    static QStringList prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    static QString text(int n) { return Global_Functions::GetText(n); }

    static QByteArray digest(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    testsupport::TempDir dir;

private:
    QByteArray savedHome_;
};

} // namespace importtest
