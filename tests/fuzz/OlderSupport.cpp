/*
 * Drives the older-generation import through its real dialog and checks what it wrote. setUpImport
 * must run first: it loads the texts and the language file and opens Open.kbk as the current log.
 * importOlder scripts the file pick and the new log's name, and lets the dialog import only if it
 * lists a diver. It then checks Fuzzed.kbk for integrity, profile rows without a dive and ORDNO
 * range, and checks that the open log still holds no dives.
 */
#include "tests/fuzz/OlderSupport.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "import/ImportDataFrm.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/LogFixture.h"
#include "ui_ImportDataFrm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

namespace fuzz {

void setUpImport()
{
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    LanguageIndex = 1;
    Global_Functions::OpenLanguageDB(programFolder() + QStringLiteral("/KCI.lng"));
    LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath(QStringLiteral("Open.kbk")));
}

void importOlder(const QString& path)
{
    const QString target = QDir(paths::logsFolder()).filePath(QStringLiteral("Fuzzed.kbk"));
    // Removed first so that a log left by an earlier input can't pass for this input's output.
    QFile::remove(target);
    msgbox::clear();
    dialogs::clear();
    dialogs::queueFile(path);
    {
        // The block ends the dialog's life before the import source is reset and the written log
        // is read.
        ImportDataFrm frm;
        if (!frm.unloaded() && frm.controls().SmartUI1->count() > 0) {
            msgbox::queueInput(QStringLiteral("Fuzzed"));
            frm.OkCmd_Click();
        }
        check(!ImportRunning, "the import still runs after it ended");
    }
    ImportDatabase.reset();
    if (QFile::exists(target)) {
        auto log = dao::Database::open(target);
        check(log->scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"),
              "the imported log is damaged");
        check(log->scalar(QStringLiteral("Select count(*) from DIVEDETAILS where DIVEID not in "
                                         "(Select DIVEID from DIVEDATA)")).toLongLong() == 0,
              "profile rows without their dive");
        check(log->scalar(QStringLiteral("Select count(*) from DIVEDETAILS where ORDNO > 32767")).toLongLong() == 0,
              "an ORDNO above 32,767");
        log->close();
        QFile::remove(target);
    }
    check(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDATA")).toLongLong() == 0,
          "the open log was changed");
}

} // namespace fuzz
