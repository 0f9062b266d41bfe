// The language files of the three programs: any bytes at the path a
// language file is read from. Opening may fail; every look-up then or after
// gives a text, never a crash.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "flashwright/Functions.h"
#include "flashwright/Resources.h"
#include "kindler/Resources.h"
#include "platform/basic/Basic.h"
#include "platform/dao/Dao.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>

void fuzz::setUp()
{
    DbPassword = StringResources::LoadResString(10000);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int program = in.range(0, 2);
    const int column = in.range(0, 9);
    const QString path = fuzz::writeFile(QStringLiteral("texts.lng"), in.rest());
    msgbox::clear();
    const int ids[] = {1, 148, 280, 436, 542, 5033, 9103, 10000, 20001, -1};
    if (program == 0) {
        LanguageIndex = int16_t(column);
        Global_Functions::OpenLanguageDB(path);
        for (int id : ids) {
            // A look-up that can't be read raises to its caller, which
            // reports it (a language without a column, a cell without a
            // text, a file damaged past its first page).
            try {
                (void)Global_Functions::GetText(id);
            } catch (const dao::DaoError&) {
            } catch (const basic::RuntimeError&) {
            }
        }
        Global_Functions::CloseLanguageDB();
    } else {
        Functions::LanguageIndex = column;
        const QString password = program == 1 ? KindlerResources::LoadResString(20001)
                                               : FwResources::LoadResString(10001);
        Functions::OpenLanguageFile(path, password);
        for (int id : ids)
            (void)Functions::LoadText(id);
        Functions::CloseLanguageDB();
    }
    return 0;
}

std::vector<QByteArray> fuzz::seeds()
{
    std::vector<QByteArray> out;
    const char* files[] = {"KCI.lng", "Kindler.lng", "Flashwright.lng"};
    for (int program = 0; program < 3; ++program) {
        const QByteArray file = readFile(QDir(programFolder()).filePath(QString::fromLatin1(files[program])));
        if (file.isEmpty())
            fail("a language file the build ships is missing");
        out.push_back(QByteArray(1, char(program)) + QByteArray(1, '\x01') + file);
    }
    return out;
}
