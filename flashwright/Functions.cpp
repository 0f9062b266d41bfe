#include "flashwright/Functions.h"

#include "flashwright/Resources.h"
#include "flashwright/Shared.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QDir>

#include <cmath>

namespace Functions {

void OpenLanguageDB()
{
    const QString path = QDir(paths::programFolder()).filePath(QStringLiteral("Flashwright.lng"));
    if (OpenLanguageFile(path, FwResources::LoadResString(10001)))
        return;
    // Text 280 can't be read without the file; its look-up gives "".
    msgbox::MsgBox(LoadText(280) + QStringLiteral(" 0001"), msgbox::OKOnly | msgbox::Critical, LoadText(280));
}

int languageIndexOf(const QString& languageField)
{
    constexpr int kLanguages = 8;
    bool ok = false;
    const double id = languageField.trimmed().toDouble(&ok);
    // A field too large for a whole number names no language either.
    if (!ok || !std::isfinite(id) || std::abs(id) > 1e9)
        return 1;
    const long index = (std::lround(id) - 5000) / 1000 + 1;
    // Column 0 is the key (every caption would read as its number) and there
    // is no column after the last language (every caption would be empty).
    return index >= 1 && index <= kLanguages ? int(index) : 1;
}

bool MatchModel(QString& idText)
{
    idText.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList parts = idText.split(QLatin1Char(' '));
    if (parts.size() < 3)
        return false;
    const QString idName = QString::fromLatin1(FwIdName);
    if (idName.isEmpty() || !idText.contains(idName, Qt::CaseInsensitive))
        return false;
    const int rows = FwResources::LoadResString(20000).toInt();
    int found = 0;
    for (int row = 1; row <= rows; ++row) {
        if (FwResources::LoadResString(20000 + row).contains(idName, Qt::CaseInsensitive)) {
            found = row;
            break;
        }
    }
    if (found == 0)
        return false;
    ProfileFirstBlock = FwResources::LoadResString(30000 + found).toInt(nullptr, 16);
    ProfileTailGap = FwResources::LoadResString(40000 + found).toInt(nullptr, 16);
    if (parts.size() == 3)
        DeviceRevision = parts.at(1).right(2).toLatin1();
    else if (parts.size() == 4)
        DeviceRevision = parts.at(2).right(2).toLatin1();
    return true;
}

} // namespace Functions
