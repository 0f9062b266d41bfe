#pragma once
// Runs one download to its end, whichever signal ends it, for tests that
// judge how a transfer ended.
#include "platform/http/Http.h"
#include "tests/support/Wait.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <functional>

namespace httptest {

struct Ended {
    bool completed = false;
    bool failed = false;
    QByteArray bytes;
    QString reason;
};

// The wait also ends once astray() holds: for a test whose download, past a
// guard, could otherwise run on to its deadline.
inline Ended run(http::Download& d, const QString& address, const std::function<bool()>& astray = {})
{
    Ended e;
    QObject ctx;
    QObject::connect(&d, &http::Download::completed, &ctx, [&](const QByteArray& b) {
        e.completed = true;
        e.bytes = b;
    });
    QObject::connect(&d, &http::Download::failed, &ctx, [&](const QString& reason) {
        e.failed = true;
        e.reason = reason;
    });
    d.start(address);
    EXPECT_TRUE(testsupport::waitFor([&] { return e.completed || e.failed || (astray && astray()); }, 30000));
    return e;
}

} // namespace httptest
