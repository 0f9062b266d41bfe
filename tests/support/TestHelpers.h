#pragma once
// Small helpers for the checks themselves.
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

// gtest prints a QString in a failed check as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A list of texts as one line of them.
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i)
        *os << (i ? ", " : " ") << '"' << texts[i].toStdString() << '"';
    *os << " }";
}

namespace testsupport {

// The number of the database error that f raised, or 0 when it raised none.
inline int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const dao::DaoError& e) {
        return e.number();
    }
    return 0;
}

} // namespace testsupport
