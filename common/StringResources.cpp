#include "common/StringResources.h"

#include <QHash>

namespace StringResources {

QString LoadResString(int id)
{
    static const QHash<int, QString> table = {
        {101, QStringLiteral("1")},
        // Scrambling key of the templates and archives: changing it makes every
        // shipped template and every archive already written unreadable.
        {9999, QStringLiteral("saltwaterly")},
        // Password of the log and language databases (accepted, not enforced).
        {10000, QStringLiteral("Kb#Log!Pw7x2Dq9Zr4Vn")},
    };
    return table.value(id);
}

} // namespace StringResources
