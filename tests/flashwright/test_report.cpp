// The update report against the local server: the look-up of the registered
// address with its retries, the e-mail question, and the report's address.
#include "flashwright/MFUMain.h"
#include "flashwright/Shared.h"
#include "flashwright/SubmitFrm.h"
#include "platform/http/Http.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "ui_SubmitFrm.h"

#include <QTest>
#include <gtest/gtest.h>

using testsupport::HttpResponse;

namespace {

// The look-up the window is expected to send for model 6865 and serial 12345 as set in SetUp; the
// serial appears zero-padded to six digits.
const QByteArray Lookup = "/getfulog.php?f=6865_012345.log";

// Each test gets a fresh local server, a fresh window and the shared globals set for one device,
// so requests and answers never carry over between tests.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearRecords();
        // Unset again in TearDown, so no later test of the process sees this server's address.
        qputenv("KEELBOOK_SERVER", server.base().toUtf8());
        // The report itself always answers 200 "ok"; each test routes only the look-up, which is
        // where the cases differ.
        server.route(QStringLiteral("/fu_update.php"), {200, "ok"});
        // The report's expected code string in these tests is tied to the shared values set here,
        // so changing any of them changes that expected code.
        window = std::make_unique<MFUMain>(QString());
        FwModelId = 6865;
        DeviceSerial = 12345;
        OldVersionText = QStringLiteral("1A.05");
        FwRevision = "1B";
        FwVersion = 3;
    }
    void TearDown() override { qunsetenv("KEELBOOK_SERVER"); }

    // Runs the report and waits until the server has seen n requests, the
    // last of them the report itself unless the look-up never succeeds.
    void run(int requests, bool reported = true)
    {
        // For example, run(2) waits for the look-up plus the report, and run(7) waits for five
        // failed look-ups, the sixth that answers, and the report. The 50 ms wait after lets the
        // window finish handling the last reply before the test checks.
        window->UpdateDatabase();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return server.requests().size() >= requests && (!reported || !reportTarget().isEmpty());
        }, 20000));
        QTest::qWait(50);
    }
    // Returns the first report request's target, or an empty array when no report was sent.
    QByteArray reportTarget() const
    {
        for (const auto& r : server.requests())
            if (r.path == QLatin1String("/fu_update.php"))
                return r.target;
        return {};
    }

    testsupport::HttpServer server;
    std::unique_ptr<MFUMain> window;
};

TEST_F(ReportTest, TheWorkedExampleGoesOutWithTheRegisteredAddressUnasked)
{
    // The registered address differs from OwnerEMail only in case, and sits between '=' signs
    // followed by CRLF.
    server.route(QString::fromLatin1(Lookup), {200, "email=Diver@Example.ORG=\r\n"});
    OwnerEMail = QStringLiteral("diver@example.org");
    bool asked = false;
    testsupport::whenModal([&](QWidget*) { asked = true; }, window.get());
    run(2);
    EXPECT_FALSE(asked) << "an address equal but for case asks nothing";
    EXPECT_EQ(server.requests().first().target, Lookup);
    // The report carries OwnerEMail as given, with '@' percent-encoded as %40.
    EXPECT_EQ(reportTarget(), QByteArray("/fu_update.php?code=45164556694005444503470157&email=diver%40example.org"));
}

TEST_F(ReportTest, WithoutARegisteredAddressTheOwnerIsAsked)
{
    // How the diver leaves the question: OK, Escape, or the title bar's close
    // (a real close event, as the window manager sends).
    enum class Leave { Ok, Escape, Close };
    // reply is the look-up's answer, typed is what the diver enters after choosing yes, and
    // arrives is the decoded e-mail value the report should carry.
    struct Case { const char* name; QByteArray reply; const char* typed; bool yes; Leave leave; QString arrives; };
    const Case cases[] = {
        {"no reply text, no", "", "", false, Leave::Ok, QString()},
        {"another address, yes", "e=other@example.org=\n", "a&b+c@example.org", true, Leave::Ok, QStringLiteral("a&b+c@example.org")},
        // Leaving the question is its "no", whatever was chosen and typed.
        {"no, left with Esc", "", "", false, Leave::Escape, QString()},
        {"yes, left with Esc", "", "x@example.org", true, Leave::Escape, QString()},
        {"yes, closed", "e=other@example.org=\n", "x@example.org", true, Leave::Close, QString()},
        {"no, closed", "", "", false, Leave::Close, QString()},
    };
    // The window and server are shared by every case, so requests are cleared before each case and
    // the message-box record after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.route(QString::fromLatin1(Lookup), {200, c.reply});
        OwnerEMail = QStringLiteral("diver@example.org");
        bool asked = false;
        bool leftOpen = false;
        testsupport::whenModal([&](QWidget* w) {
            auto* form = qobject_cast<SubmitFrm*>(w);
            ASSERT_NE(form, nullptr);
            asked = true;
            EXPECT_TRUE(form->ui->Opt0->isChecked());
            EXPECT_EQ(form->ui->Txt->text(), QStringLiteral("diver@example.org"));
            // Yes with an empty box must keep the question open and raise exactly one message
            // before the address is typed.
            if (c.yes) {
                form->ui->Opt1->click();
                form->ui->Txt->clear();
                form->ui->OkCmd->click();
                EXPECT_TRUE(form->isVisible()) << "an empty address is asked for";
                EXPECT_EQ(msgbox::asked().size(), 1);
                QTest::keyClicks(form->ui->Txt, QString::fromLatin1(c.typed));
            }
            switch (c.leave) {
            case Leave::Ok:
                form->ui->OkCmd->click();
                break;
            case Leave::Escape:
                // Escape goes to the text box when it shows, otherwise to the form itself.
                QTest::keyClick(form->ui->Txt->isVisible() ? static_cast<QWidget*>(form->ui->Txt) : form, Qt::Key_Escape);
                break;
            case Leave::Close:
                form->close();
                break;
            }
            leftOpen = form->isVisible();
        });
        run(2);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(leftOpen) << "the question ends as the diver left it";
        const QByteArray target = reportTarget();
        ASSERT_FALSE(target.isEmpty());
        if (c.arrives.isEmpty()) {
            EXPECT_TRUE(target.endsWith("&email=")) << target.toStdString();
        }
        const testsupport::HttpRequest& report = server.requests().last();
        EXPECT_EQ(report.queryValue(QStringLiteral("email")), c.arrives);
        EXPECT_EQ(report.queryValue(QStringLiteral("code")), QStringLiteral("45164556694005444503470157"));
        msgbox::clear();
    }
}

TEST_F(ReportTest, TheLookUpIsRetriedFiveTimes)
{
    server.route(QString::fromLatin1(Lookup), {200, "x=diver@example.org=\n"});
    OwnerEMail = QStringLiteral("diver@example.org");
    // Five 500s, then the routed answer: five failed look-ups, a sixth that answers, and the
    // report make seven requests.
    server.failNext(QString::fromLatin1(Lookup), 5, HttpResponse{500, ""});
    run(7);
    EXPECT_EQ(server.requests().size(), 7);
    EXPECT_FALSE(reportTarget().isEmpty()) << "the sixth look-up answered";

    server.clearRequests();
    // Reset so the second half gets its full set of retries on the same window.
    window->RetryCount = 0;
    server.failNext(QString::fromLatin1(Lookup), 6, HttpResponse{404, ""});
    run(6, false);
    // The extra wait gives a late seventh request time to show up before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(server.requests().size(), 6) << "six failed look-ups: no question, no report";
    EXPECT_TRUE(reportTarget().isEmpty());
}

} // namespace
