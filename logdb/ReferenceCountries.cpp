#include "logdb/ReferenceCountries.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"

#include <QFile>

namespace ReferenceCountries {

namespace {

// A copy that can't be removed now is overwritten by the next reader, so a
// few tries are enough and nothing waits on the file system.
void removeCopy(const QString& path)
{
    for (int attempt = 0; attempt < 3 && QFile::exists(path); ++attempt)
        QFile::remove(path);
}

} // namespace

std::optional<QStringList> read()
{
    TempDbPath = DBUpdate::ReferenceWorkingCopyPath();
    const QString copy = TempDbPath;
    std::optional<QStringList> names;
    try {
        if (QFile::exists(DBUpdate::ReferenceTemplatePath()) &&
            Global_Functions::ScrambleFile(DBUpdate::ReferenceTemplatePath(), copy, ScrambleKey) != 0) {
            auto db = dao::Database::open(copy, false, false, QStringLiteral(";PWD=") + DbPassword);
            {
                auto rs = db->openRecordset(QStringLiteral("Select * from COUNTRY ORDER BY COUNTRYNAME;"));
                QStringList list;
                for (; !rs->eof(); rs->moveNext())
                    list << rs->value(QStringLiteral("COUNTRYNAME")).toStringOr(QString());
                names = list;
            }
            db->close();
        }
    } catch (const dao::DaoError&) {
        names.reset();
    } catch (const std::runtime_error&) {
        names.reset();
    }
    removeCopy(copy);
    return names;
}

} // namespace ReferenceCountries
