#pragma once
// Small helpers for the checks themselves.
#include "platform/dao/Dao.h"

#include <QString>
#include <functional>
#include <ostream>

// gtest prints a QString in a failed check as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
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
