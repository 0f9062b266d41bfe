// How a body's end is known: by the length expected or announced, or by the
// last chunk. A body without these ends with its connection, orderly or by a
// reset alike, and completes without being proven whole; a failure says
// whether it was the body's size.
#include "platform/http/Http.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using testsupport::HttpResponse;

TEST(HttpFraming, AWholeBodyIsTheOneWhoseEndWasMarked)
{
    enum class End { ProvenWhole, Unproven, Failed, FailedOnSize };
    struct Case {
        const char* name;
        HttpResponse response;
        qint64 expected;  // -1: none given
        End end;
    };
    using F = HttpResponse::Failure;
    const QByteArray body(4000, 'b');
    const Case cases[] = {
        {"length announced", {200, body}, -1, End::ProvenWhole},
        {"chunked to the last chunk", {200, body, F::Chunked}, -1, End::ProvenWhole},
        {"no length, closed", {200, body, F::NoLength}, -1, End::Unproven},
        {"no length, reset", {200, body, F::NoLengthReset}, -1, End::Unproven},
        {"no length, the length expected", {200, body, F::NoLength}, 4000, End::ProvenWhole},
        {"chunked, closed before the last chunk", {200, body, F::ChunkedCut}, -1, End::Failed},
        {"chunked, reset before the last chunk", {200, body, F::ChunkedReset}, -1, End::Failed},
        {"announced length, closed midway", {200, body, F::CloseMidBody}, 4000, End::Failed},
        {"no length, shorter than expected", {200, body, F::NoLength}, 8000, End::FailedOnSize},
        {"announced other than expected", {200, body}, 2000, End::FailedOnSize},
        {"chunked, longer than expected", {200, body, F::Chunked}, 2000, End::FailedOnSize},
    };
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/r"), c.response);
        http::Download d;
        d.setExpectedLength(c.expected);
        bool completed = false, failed = false;
        QObject::connect(&d, &http::Download::completed, [&] { completed = true; });
        QObject::connect(&d, &http::Download::failed, [&] { failed = true; });
        d.start(server.base() + QStringLiteral("/r"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return completed || failed; }, 20000));
        switch (c.end) {
        case End::ProvenWhole:
        case End::Unproven:
            EXPECT_TRUE(completed);
            EXPECT_EQ(d.wholeProven(), c.end == End::ProvenWhole);
            break;
        case End::Failed:
        case End::FailedOnSize:
            EXPECT_TRUE(failed);
            EXPECT_EQ(d.failedOnSize(), c.end == End::FailedOnSize);
            break;
        }
    }
}
