#include "common/base/Global_Functions_Faults.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/dao/FileFaults.h"
#include "platform/msgbox/MsgBox.h"

#include <QRegularExpression>

#include <utility>

namespace Global_Functions {

namespace {

// A text of the language database, or the English fallback when the failure
// is the language database's own and nothing can be read from it.
QString textOr(int number, const char* fallback)
{
    QString text;
    try {
        text = GetText(number);
    } catch (const std::exception&) {
    }
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

int& faultSaid()
{
    static int said = 0;
    return said;
}

// The table a statement found missing, when it is one the open log lacks:
// another program dropped it while the log was open. A table of another
// database (an import's source) is not the open log's fault.
QString tableTheLogLacks(const dao::DaoError& error)
{
    if (error.number() != 3078 || !LogDatabase || !LogDatabase->isOpen())
        return QString();
    // The engine's words, or the layer's own for a table it opens by name.
    static const QRegularExpression named(
        QStringLiteral("^(?:no such table: (?:main\\.)?([^\\s\\]]+)|Cannot find the input table or query '([^']+)')"));
    const QRegularExpressionMatch m = named.match(error.description());
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    try {
        return LogDatabase->tableExists(name) ? QString() : name.toUpper();
    } catch (const dao::DaoError&) {
        return QString();
    }
}

} // namespace

int TakeFaultSaid()
{
    return std::exchange(faultSaid(), 0);
}

int FaultSaid()
{
    return faultSaid();
}

int FileFaultText(const std::exception& error)
{
    const auto* db = dynamic_cast<const dao::DaoError*>(&error);
    if (!db)
        return 0;
    if (dao::isMovedFile(*db))
        return kLogMovedText;
    if (dao::isDiskFull(*db))
        return kDiskFullText;
    if (db->cause() == dao::DaoError::Cause::Damaged)
        return kLogDamagedText;
    // A row read again after another program deleted it.
    if (db->number() == 3167)
        return kLogChangedText;
    if (!tableTheLogLacks(*db).isEmpty())
        return kLogLacksTableText;
    return 0;
}

void ShowDbError(const std::exception& error)
{
    const QString title = textOr(280, "Database error");
    if (const int fault = FileFaultText(error)) {
        QString text = textOr(fault, "");
        if (fault == kLogLacksTableText)
            text = text.arg(tableTheLogLacks(static_cast<const dao::DaoError&>(error)));
        if (!text.isEmpty()) {
            faultSaid() = fault;
            msgbox::MsgBox(text, msgbox::OKOnly | msgbox::Critical, title);
            return;
        }
    }
    QString number = QStringLiteral("0");
    if (const auto* db = dynamic_cast<const dao::DaoError*>(&error))
        number = QString::number(db->number());
    else if (const auto* rt = dynamic_cast<const basic::RuntimeError*>(&error))
        number = QString::number(rt->number());
    msgbox::MsgBox(title + QStringLiteral(" (") + number + QLatin1Char(')'), msgbox::OKOnly | msgbox::Critical, title);
}

} // namespace Global_Functions
