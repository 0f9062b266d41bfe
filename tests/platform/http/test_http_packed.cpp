// A body the server packed although it was asked for as it is. gzip and
// deflate (zlib, or a bare deflate stream), which servers apply unasked, are
// undone as the bytes come: what is handed on or kept is the body itself,
// the limit counts its bytes, and it completes only once both its framing
// and its packing have ended. Only a deflate stream's end proves a body
// whole without the server's framing: gzip lets members follow one another.
// Any other packing fails rather than be handed on packed; the status still
// comes first.
#include "platform/http/Http.h"
#include "tests/platform/http/DownloadRun.h"
#include "tests/support/HttpServer.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/Packing.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::HttpResponse;
using Failure = http::Download::Failure;
using httptest::Ended;
using httptest::run;

namespace {

HttpResponse packedAs(const QByteArray& encoding, const QByteArray& body,
                      HttpResponse::Failure framing = HttpResponse::Failure::None, int status = 200)
{
    HttpResponse r {status, body, framing};
    r.encoding = encoding;
    return r;
}

} // namespace

TEST(HttpPacked, APackedBodyIsUndoneAndWholeOnlyWhenItsPackingEnded)
{
    using F = HttpResponse::Failure;
    // Far larger than one read or one unpacking turn, and packing well.
    QByteArray body = testsupport::randomBytes(300000, 2026);
    body += QByteArray(700000, 'k');
    const QByteArray gz = testsupport::gzipped(body);
    const QByteArray half = testsupport::gzipped(body.left(400000));
    const QByteArray rest = testsupport::gzipped(body.mid(400000));
    const QByteArray zlib = testsupport::zlibPacked(body);
    const QByteArray bare = testsupport::rawDeflated(body);
    QByteArray damaged = gz;
    damaged[damaged.size() / 3] = char(damaged[damaged.size() / 3] ^ 0x55);
    HttpResponse transferPacked {200, gz, F::Chunked};
    transferPacked.transferEncoding = "gzip";
    struct Case {
        const char* name;
        HttpResponse response;
        Failure failure; // None: completes with the body
        const char* reason = "";
        bool proven = true; // of a completion: wholeProven()
    };
    // Without the server's framing a gzip body is never proven whole: the
    // end of its last member is where a body cut after that member would
    // end too (the next test). A deflate stream ends once, at the body's end.
    const bool unproven = false;
    const Case cases[] = {
        {"gzip, with the packed length", packedAs("gzip", gz), Failure::None},
        {"gzip, in chunks", packedAs("gzip", gz, F::Chunked), Failure::None},
        {"gzip, no length, closed at its end", packedAs("gzip", gz, F::NoLength), Failure::None, "", unproven},
        {"x-gzip", packedAs("x-gzip", gz), Failure::None},
        {"GZIP in capitals", packedAs("GZIP", gz), Failure::None},
        {"gzip in two members", packedAs("gzip", half + rest), Failure::None},
        {"gzip in two members, in chunks", packedAs("gzip", half + rest, F::Chunked), Failure::None},
        {"gzip in two members, no length, closed at its end", packedAs("gzip", half + rest, F::NoLength), Failure::None,
         "", unproven},
        {"deflate, with the packed length", packedAs("deflate", zlib), Failure::None},
        {"deflate, no length, closed at its end", packedAs("deflate", zlib, F::NoLength), Failure::None},
        {"gzip sent as deflate, no length", packedAs("deflate", gz, F::NoLength), Failure::None, "", unproven},
        {"bare deflate, with the packed length", packedAs("deflate", bare), Failure::None},
        {"bare deflate, in chunks", packedAs("deflate", bare, F::Chunked), Failure::None},
        {"bare deflate, no length, closed at its end", packedAs("deflate", bare, F::NoLength), Failure::None},
        {"identity", packedAs("identity", body), Failure::None},
        {"gzip cut, framed whole by its length", packedAs("gzip", gz.left(gz.size() / 2)), Failure::Broken,
         "ended before its packing did"},
        {"gzip cut, framed whole in chunks", packedAs("gzip", gz.left(gz.size() - 3), F::Chunked), Failure::Broken,
         "ended before its packing did"},
        {"gzip cut, no length, closed", packedAs("gzip", gz.left(gz.size() / 2), F::NoLength), Failure::Broken},
        {"gzip damaged", packedAs("gzip", damaged), Failure::Broken, "damaged"},
        {"gzip, not packed at all", packedAs("gzip", body), Failure::Broken, "damaged"},
        {"deflate, not packed at all", packedAs("deflate", body), Failure::Broken},
        {"bare deflate cut, framed whole by its length", packedAs("deflate", bare.left(bare.size() / 2)),
         Failure::Broken, "ended before its packing did"},
        {"bare deflate cut, no length, closed", packedAs("deflate", bare.left(bare.size() / 2), F::NoLength),
         Failure::Broken},
        {"bare deflate as gzip, which promises a header", packedAs("gzip", bare), Failure::Broken, "damaged"},
        {"deflate, a second stream after the first", packedAs("deflate", zlib + zlib), Failure::Broken, "damaged"},
        {"brotli", packedAs("br", body), Failure::Packed, "br"},
        {"packed twice", packedAs("gzip, gzip", testsupport::gzipped(gz)), Failure::Packed},
        {"packed by the transfer", transferPacked, Failure::Packed},
        {"an error page, packed", packedAs("gzip", testsupport::gzipped("no such file"), F::None, 404),
         Failure::Status},
    };
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    for (const bool toFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", into a file" : ", in memory"));
            testsupport::TempDir dir;
            const QString path = dir.file(QStringLiteral("release.exe"));
            server.route(QStringLiteral("/f"), c.response);
            http::Download d;
            d.setLimit(4 * 1024 * 1024);
            if (toFile)
                d.setTargetFile(path);
            const Ended e = run(d, server.base() + QStringLiteral("/f"));
            if (c.failure != Failure::None) {
                EXPECT_TRUE(e.failed) << "completed with " << e.bytes.size() << " bytes";
                EXPECT_EQ(d.failure(), c.failure) << e.reason.toStdString();
                EXPECT_TRUE(e.reason.contains(QString::fromLatin1(c.reason))) << e.reason.toStdString();
                EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                    << "nothing left behind";
                // A temporary file may have no name in the folder at all.
                EXPECT_EQ(testsupport::openFilesUnder(dir.path()), std::vector<std::string> {})
                    << "no temporary file held open";
                continue;
            }
            ASSERT_TRUE(e.completed) << e.reason.toStdString();
            EXPECT_EQ(d.wholeProven(), c.proven);
            EXPECT_EQ(d.received(), body.size());
            EXPECT_EQ(d.contentLength(), c.response.encoding == "identity" ? body.size() : -1)
                << "a packed length counts other bytes than the body's";
            if (!toFile) {
                EXPECT_TRUE(e.bytes == body) << "the body itself, " << e.bytes.size() << " bytes";
                continue;
            }
            ASSERT_TRUE(d.keepFile());
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_TRUE(kept.readAll() == body);
        }
    }
}

// A server that sends only the first of a body's gzip members, with no
// length and no chunks, and closes: what arrives is byte for byte a whole
// body of one member, so it completes, but nothing proves it whole.
TEST(HttpPacked, AGzipBodyCutWhereAMemberEndsIsNotProvenWhole)
{
    const QByteArray body = testsupport::randomBytes(1024 * 1024, 51);
    const QByteArray first = testsupport::gzipped(body.left(1040000));
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/f"), packedAs("gzip", first, HttpResponse::Failure::NoLength));
    http::Download d;
    d.setLimit(4 * 1024 * 1024);
    const Ended e = run(d, server.base() + QStringLiteral("/f"));
    ASSERT_TRUE(e.completed) << e.reason.toStdString();
    EXPECT_TRUE(e.bytes == body.left(1040000)) << e.bytes.size() << " bytes";
    EXPECT_FALSE(d.wholeProven());
}

// The limit counts the body's own bytes: a small packed body that unpacks
// past it is cut off as one sent that large, and one within it is kept
// although it unpacks far larger than it came.
TEST(HttpPacked, TheLimitCountsTheUnpackedBytes)
{
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    server.route(QStringLiteral("/bomb"), packedAs("gzip", testsupport::gzipped(zeros)));
    http::Download d;
    d.setLimit(1024 * 1024);
    const Ended bomb = run(d, server.base() + QStringLiteral("/bomb"));
    EXPECT_TRUE(bomb.failed);
    EXPECT_EQ(d.failure(), Failure::TooLarge);
    EXPECT_LE(d.received(), 1024 * 1024);

    const QByteArray within(1024 * 1024, 'w');
    server.route(QStringLiteral("/within"), packedAs("gzip", testsupport::gzipped(within)));
    const Ended kept = run(d, server.base() + QStringLiteral("/within"));
    ASSERT_TRUE(kept.completed) << kept.reason.toStdString();
    EXPECT_TRUE(kept.bytes == within);
}

// The packing is told from a body's first two bytes: a body that comes a
// byte at a time (in chunks of one byte each, which the download takes one
// by one) is held back until both came, and then unpacked whole, its first
// byte with it.
TEST(HttpPacked, APackedBodyThatComesAByteAtATimeIsUndoneWhole)
{
    QByteArray body = testsupport::randomBytes(3000, 79);
    body += QByteArray(20000, 'k');
    const struct {
        const char* name;
        const char* encoding;
        QByteArray packed;
    } cases[] = {
        {"gzip", "gzip", testsupport::gzipped(body)},
        {"zlib", "deflate", testsupport::zlibPacked(body)},
        {"bare deflate", "deflate", testsupport::rawDeflated(body)},
    };
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response = packedAs(c.encoding, c.packed, HttpResponse::Failure::Chunked);
        response.chunkBytes = 1;
        server.route(QStringLiteral("/f"), response);
        http::Download d;
        const Ended e = run(d, server.base() + QStringLiteral("/f"));
        EXPECT_TRUE(e.completed) << e.reason.toStdString();
        EXPECT_EQ(d.received(), body.size());
        EXPECT_TRUE(e.bytes == body) << "the body itself, " << e.bytes.size() << " bytes";
        EXPECT_TRUE(d.wholeProven());
    }
}
