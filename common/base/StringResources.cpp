#include "common/base/StringResources.h"

#include <QHash>

namespace StringResources {

QString LoadResString(int id)
{
    static const QHash<int, QString> table = {
        {101, QStringLiteral("1")},
        // The models whose firmware can be updated: their count, then one
        // model id per resource from 1001 on.
        {102, QStringLiteral("3")},
        // Host of the web map that the Location view's map look-up opens; it
        // takes the query keys f, hl, q, ie and t of its /maps path.
        {103, QStringLiteral("maps.google.com")},
        {1001, QStringLiteral("6865")},
        {1002, QStringLiteral("6866")},
        {1003, QStringLiteral("6978")},
        // Scrambling key of the templates and archives: changing it makes every
        // shipped template and every archive already written unreadable.
        {9999, QStringLiteral("saltwaterly")},
        // Password of the log and language databases (accepted, not enforced).
        {10000, QStringLiteral("Kb#Log!Pw7x2Dq9Zr4Vn")},
    };
    return table.value(id);
}

} // namespace StringResources
