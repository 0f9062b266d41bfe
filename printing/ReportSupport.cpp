/*
 * Gives every report the owner's row and name, the report font, query helpers and the text forms
 * of stored values. OwnerName and Lookup both build on Query, which records each statement in
 * SqlText before opening it as a dynaset on openLog(). The owner's name comes from the log's
 * USERINFO row whenever a log is open. The global OwnerName is used only when no log is open, the
 * owner row is missing, or its NAME is Null.
 */
#include "printing/ReportSupport.h"

#include "common/Global_Functions_Print.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "people/PeopleState.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

namespace ReportSupport {

dao::RecordsetPtr OwnerRow()
{
    return Query(QStringLiteral("Select * from USERINFO where USERTYPE = 1 order by USERID ;"));
}

QString OwnerName()
{
    // A closed or absent log skips the query entirely, so this works before any log is opened.
    if (LogDatabase && LogDatabase->isOpen()) {
        const auto rs = OwnerRow();
        if (!rs->eof() && !rs->value(QStringLiteral("NAME")).isNull())
            return Global_Functions::OneLine(rs->value(QStringLiteral("NAME")).toString());
    }
    return Global_Functions::OneLine(::OwnerName);
}

QString FontName()
{
    // The Personal view leaves its font here when it loads; before that the
    // program's own font is the one its forms show.
    return PrintFontName.isEmpty() ? QApplication::font().family() : PrintFontName;
}

dao::RecordsetPtr Query(const QString& sql, const std::vector<dao::Variant>& params)
{
    // SqlText keeps the statement even when the open that follows throws.
    SqlText = sql;
    return openLog().openRecordset(sql, params, dao::RecordsetType::Dynaset);
}

dao::Variant Lookup(const QString& sql, const std::vector<dao::Variant>& params, const QString& column)
{
    const auto rs = Query(sql, params);
    // An empty result yields a default (Null) Variant rather than reading past the end.
    return rs->eof() ? dao::Variant() : rs->value(column);
}

QString Text(const dao::Variant& value)
{
    return Global_Functions::detail::runtimeNumberText(value, QString(QLocale().decimalPoint()));
}

QString Signed(const dao::Variant& value)
{
    if (value.isNull())
        return {};
    if (!value.isNumber())
        return value.toString();
    const QString t = Text(value);
    // A sign-aware column: -3 prints "-3" and 3 prints " 3", so both take the same width.
    return value.toDouble() < 0 ? t : QLatin1Char(' ') + t;
}

QString Plain(double value)
{
    // The value first passes through float, so it prints at single precision with 7 significant
    // digits: 12.5 stays "12.5", and a double such as 0.1 shows as its float rounding allows at 7
    // digits.
    return Global_Functions::detail::runtimeNumberText(double(float(value)), 7, QString(QLocale().decimalPoint()));
}

QString Fmt(double value, const QString& pattern)
{
    return Global_Functions::shownNumber(value, pattern);
}

} // namespace ReportSupport
