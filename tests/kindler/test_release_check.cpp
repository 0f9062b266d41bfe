// Kindler's start-up and release check, with its real window offscreen
// against the local server: every mode ends or shows what it found.
#include "tests/kindler/KindlerRig.h"

#include "kindler/NotesWindow.h"
#include "kindler/UpdateCheck.h"
#include "platform/paths/Paths.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScreenCheck.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <QSystemTrayIcon>

using namespace kindlerrig;
using testsupport::HttpResponse;

namespace {

const QByteArray Newer = "1.1.0|2026-12-01|rel110|First part\n|1464.8|, second part\n";
const QByteArray Same = "1.0.9.beta.0.1|2026-06-01|rel109|notes|1000";
const QByteArray NewerFirmware = "1B.00|2026-12-01|fw1b|x|Safer ascent\nNew clock";
const QByteArray SameFirmware = "1A.05|2026-06-01|fw1a|x|Old notes";
const QByteArray Agreement = "You agree.\r\nTo all of it.\r\n\r\nSigned\r\n";

class ReleaseCheck : public ::testing::Test {
protected:
    void TearDown() override { testsupport::clearRecords(); }
    Rig rig;
};

} // namespace

TEST_F(ReleaseCheck, CommandLinesThatEndAtOnce)
{
    const char* lines[] = {
        "",
        "KCI101beta 1.0.9.beta.0.1 1 5000 0",           // five fields
        "KCI999 1.0.9 1 5000 0 Korvane+Keelbook",       // not in the table
        "KCI101BETA 1.0.9 1 5000 0 Korvane+Keelbook",   // the suffix only in lower case
        "KorvaneZZ 1A.05 0 6000 1 Korvane+Keelbook",
        "KCI101beta 1.0.9 1 5000 1 Korvane+Keelbook",   // a program code asked as firmware
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(rig.open(QString::fromLatin1(line)));
        EXPECT_FALSE(rig.window->isVisible());
    }
    EXPECT_TRUE(rig.server.requests().isEmpty());
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

TEST_F(ReleaseCheck, TheUpdateCommandShowsTheWizardAndNextFetchesTheBetaDescription)
{
    rig.server.route(SoftwareIni, {200, Newer});
    ASSERT_TRUE(rig.open(softwareLine(1)));
    frm_Kindler& w = *rig.window;
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ui->Label1->text(), QStringLiteral("Korvane Keelbook"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvane Keelbook ") + T(1));
    // The desktop's title bar carries that caption: the window can be moved
    // and closed from its frame, and no drawn bar repeats it.
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(w.ui->PlaxonForm1->isVisible());
    EXPECT_EQ(w.ui->lbWelcome->text(), T(2) + QLatin1Char(' ') + T(25));
    EXPECT_TRUE(w.ui->lstProduct->isHidden());
    EXPECT_TRUE(rig.server.requests().isEmpty()) << "the check waits for Next";

    ASSERT_TRUE(rig.click([&] { w.cmdNext_Click(); }));
    ASSERT_TRUE(rig.waitListPage());
    EXPECT_EQ(rig.targets(), QStringList{SoftwareIni});
    EXPECT_EQ(w.listRows(), QStringList{QStringLiteral("Korvane Keelbook\t1.0.9.beta.0.1\t1.1.0\t2026-12-01\t") + T(29)});
    EXPECT_EQ(w.ui->cmdEnd->text(), QStringLiteral("&") + T(15));
    EXPECT_TRUE(w.ui->cmdDownload->isEnabled());
    EXPECT_FALSE(w.ui->lbNote->isHidden());
    EXPECT_EQ(w.ExpectedBytes, 1499955);
    EXPECT_EQ(w.DownloadUrl, QStringLiteral("https://updates.korvane.example/download.php?f=/rel110/KCI101beta.1.1.0.exe"));
    EXPECT_FALSE(w.ended());
    EXPECT_TRUE(w.popup() == nullptr);

    // The notes file holds exactly the notes, with CR LF line ends.
    QFile notes(w.NotesPath);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("First part\r\n, second part\r\n"));

    // Cancel after the check closes the window through its title bar and ends.
    EXPECT_FALSE(rig.click([&] { w.cmdEnd_Click(); }));
    EXPECT_TRUE(w.closedByTitleBar());
}

TEST_F(ReleaseCheck, InteractiveOutcomesOnTheListPage)
{
    struct Case {
        const char* name;
        QByteArray description;
        QStringList rows;
        bool download;
    };
    const QString upToDate = QLatin1Char(' ') + T(11) + QLatin1Char('\n') + QLatin1Char(' ') + T(12)
        + QStringLiteral(": 1.0.9.beta.0.1\n");
    const Case cases[] = {
        {"same version", Same, {upToDate}, false},
        {"three fields", "1.0.9|d|f", {T(14)}, false},  // three fields: unusable
        {"four fields, older", "1.0.8|d|f|n", {upToDate}, false},
        {"version leaving the folder", "../../1.1.0|d|f|n|10", {T(14)}, false},
        {"cp1252 date", "1.1.0|\x80 5 d\xe9" "c|f|n", {QString::fromUtf8("Korvane Keelbook\t1.0.9.beta.0.1\t1.1.0\t€ 5 déc\t") + T(29)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.route(SoftwareIni, {200, c.description});
        ASSERT_TRUE(rig.open(softwareLine(1)));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        EXPECT_EQ(rig.window->listRows(), c.rows);
        EXPECT_EQ(rig.window->ui->cmdDownload->isEnabled(), c.download);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_FALSE(rig.window->ended()) << "the diver ends an interactive check";
    }
}

TEST_F(ReleaseCheck, BackgroundProgramCheckEndsQuietlyOrAsks)
{
    // Nothing newer: no question, no window, the end.
    rig.server.route(SoftwareIni, {200, Same});
    ASSERT_TRUE(rig.open(softwareLine(0)));
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(rig.targets(), QStringList{SoftwareIni});

    // Newer, and the diver cancels the question: the end.
    rig.server.route(SoftwareIni, {200, Newer});
    {
        Answer cancel(false);
        ASSERT_TRUE(rig.open(softwareLine(0)));
        ASSERT_TRUE(rig.waitEnded());
        EXPECT_TRUE(cancel.seen);
        EXPECT_EQ(cancel.title, T(1));
        EXPECT_EQ(cancel.text, T(13) + QStringLiteral("Korvane Keelbook ") + T(42));
        EXPECT_EQ(cancel.ok, T(18));
        EXPECT_EQ(cancel.cancel, T(17));
        EXPECT_TRUE(cancel.okEnabled);
        EXPECT_EQ(rig.window->trayCreated(), QSystemTrayIcon::isSystemTrayAvailable());
    }

    // Newer, and OK: the wizard shows its list page and waits for the diver.
    {
        Answer ok(true);
        ASSERT_TRUE(rig.open(softwareLine(0)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
        EXPECT_TRUE(ok.seen);
        EXPECT_FALSE(rig.window->ended());
        EXPECT_FALSE(rig.window->ui->lstProduct->isHidden());
        EXPECT_TRUE(rig.window->ui->cmdDownload->isEnabled());
    }
}

TEST_F(ReleaseCheck, ModesWithoutAQuestionEndOrShowTheListPage)
{
    for (int mode : {2, 3, -1}) {
        SCOPED_TRACE(mode);
        rig.server.route(SoftwareIni, {200, Same});
        ASSERT_TRUE(rig.open(softwareLine(mode)));
        ASSERT_TRUE(rig.waitEnded()) << "nothing newer: the end";

        rig.server.route(SoftwareIni, {200, "garbage"});
        ASSERT_TRUE(rig.open(softwareLine(mode)));
        ASSERT_TRUE(rig.waitEnded()) << "no usable description: the end";

        rig.server.route(SoftwareIni, {200, Newer});
        ASSERT_TRUE(rig.open(softwareLine(mode)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
        EXPECT_FALSE(rig.window->ended()) << "newer: the list page, for the diver to download or cancel";
        EXPECT_TRUE(rig.window->popup() == nullptr);
        EXPECT_FALSE(rig.window->trayCreated());
        EXPECT_FALSE(rig.window->ui->lstProduct->isHidden());
        rig.window.reset();
    }
    EXPECT_TRUE(msgbox::asked().isEmpty());

    // Firmware in mode 2 with nothing newer ends without its question.
    rig.server.route(FirmwareReadme, {200, Agreement});
    rig.server.route(FirmwareIni, {200, SameFirmware});
    ASSERT_TRUE(rig.open(firmwareLine(2)));
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

TEST_F(ReleaseCheck, BackgroundFirmwareCheckFetchesTheAgreementFirst)
{
    rig.server.route(FirmwareReadme, {200, Agreement});
    rig.server.route(FirmwareIni, {200, NewerFirmware});
    Answer ok(true);
    ASSERT_TRUE(rig.open(firmwareLine(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
    frm_Kindler& w = *rig.window;
    EXPECT_EQ(rig.targets(), (QStringList{FirmwareReadme, FirmwareIni}));

    // The German layout of the question.
    EXPECT_EQ(ok.title, T(44));
    EXPECT_EQ(ok.text, T(41) + QLatin1Char('\n') + T(43));

    // The agreement: CR LF doubled by the conversion and folded back, the
    // last byte dropped; the frame with its answers replaces Next and Cancel.
    EXPECT_EQ(w.agreementText(), QStringLiteral("You agree.\r\nTo all of it.\r\n\r\nSigned\r\n"));
    EXPECT_FALSE(w.ui->EUAFrame->isHidden());
    EXPECT_FALSE(w.ui->AgreeCmd->isHidden());
    EXPECT_TRUE(w.ui->cmdNext->isHidden());
    EXPECT_TRUE(w.ui->cmdEnd->isHidden());
    EXPECT_FALSE(w.ui->DetailsTxt->isHidden());
    EXPECT_EQ(w.ui->DetailsTxt->toPlainText(), QStringLiteral("Safer ascent\nNew clock"));
    EXPECT_EQ(w.ui->lbWelcome->text(), T(31) + T(45) + QStringLiteral("PAVO. ") + T(25));
    EXPECT_EQ(w.DownloadUrl, QStringLiteral("https://updates.korvane.example/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR"));

    // The pages: ">>" once shows the agreement, a second press does nothing.
    EXPECT_EQ(w.ui->EUAFrame->title(), T(37));
    ASSERT_TRUE(rig.click([&] { w.ReadNextCmd_Click(); }));
    ASSERT_TRUE(rig.click([&] { w.ReadNextCmd_Click(); }));
    EXPECT_FALSE(w.DetailsShown);
    EXPECT_TRUE(w.ui->DetailsTxt->isHidden());
    EXPECT_FALSE(w.ui->AgreementTxt->isHidden());
    EXPECT_EQ(w.ui->EUAFrame->title(), T(38));
    EXPECT_FALSE(w.ui->ReadNextCmd->isEnabled());
    ASSERT_TRUE(rig.click([&] { w.ReadPrevCmd_Click(); }));
    EXPECT_TRUE(w.DetailsShown);
    EXPECT_EQ(w.ui->EUAFrame->title(), T(37));

    // Disagree ends Kindler.
    EXPECT_FALSE(rig.click([&] { w.DisagreeCmd_Click(); }));
    EXPECT_TRUE(w.closedByTitleBar());
}

TEST_F(ReleaseCheck, NoNewerFirmwareAsksWithOkDisabledAndEnds)
{
    rig.server.route(FirmwareReadme, {200, Agreement});
    rig.server.route(FirmwareIni, {200, SameFirmware});
    Answer ok(true);
    ASSERT_TRUE(rig.open(firmwareLine(0)));
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_TRUE(ok.seen);
    EXPECT_FALSE(ok.okEnabled);
    EXPECT_EQ(ok.title, T(35));
    EXPECT_EQ(ok.text, T(11));
    EXPECT_EQ(ok.cancel, T(46));
}

TEST_F(ReleaseCheck, FiveFailuresAreRetriedTheSixthGivesText9)
{
    struct Case { int failures; bool listed; };
    for (const Case c : {Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(c.failures);
        rig.server.clearRequests();
        msgbox::clear();
        rig.server.route(SoftwareIni, {200, Newer});
        rig.server.failNext(SoftwareIni, c.failures, {500, "busy"});
        ASSERT_TRUE(rig.open(softwareLine(1)));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.requests().size() >= 6; }, 60000));
        QTest::qWait(50);
        EXPECT_EQ(rig.targets(), QStringList(6, SoftwareIni)) << "the first try and five retries";
        if (c.listed) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->ui->cmdDownload->isEnabled(); }, 60000));
            EXPECT_TRUE(msgbox::asked().isEmpty());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty(); }, 60000));
            EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(9)});
            EXPECT_EQ(msgbox::asked().first().icon(), int(msgbox::Critical));
            EXPECT_EQ(rig.window->listRows(), QStringList{T(14)});
            EXPECT_FALSE(rig.window->ended()) << "the diver ends an interactive check";
        }
    }
}

TEST_F(ReleaseCheck, ABackgroundCheckThatFailsForGoodEnds)
{
    // The description, and the agreement a firmware check waits for; a
    // server that never stops sending, or drips, is cut off at the text's
    // size or deadline like any failure, and Kindler stays small.
    using F = HttpResponse::Failure;
    struct Case { QString line; QString failing; QStringList served; std::optional<HttpResponse> answer; };
    const Case cases[] = {
        {softwareLine(0), SoftwareIni, {}, {}},
        {firmwareLine(0), FirmwareReadme, {}, {}},
        {firmwareLine(0), FirmwareIni, {FirmwareReadme}, {}},
        {softwareLine(0), SoftwareIni, {}, HttpResponse{200, Newer, F::Endless}},
        {firmwareLine(0), FirmwareReadme, {}, HttpResponse{200, Agreement, F::HugeLength}},
        {firmwareLine(0), FirmwareIni, {FirmwareReadme}, HttpResponse{200, NewerFirmware, F::Drip, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        // A hostile reply is cut off at three seconds, and the drip lasts
        // far longer; an agreement served whole before it gets those three
        // seconds too, so a busy machine doesn't give one of the six tries
        // to the agreement.
        frm_Kindler::TextDeadlineMs = c.answer ? 3000 : 60000;
        msgbox::clear();
        testsupport::HttpServer fresh;
        qputenv("KEELBOOK_SERVER", fresh.base().toUtf8());
        for (const QString& path : c.served)
            fresh.route(path, {200, Agreement});
        if (c.answer)
            fresh.route(c.failing, *c.answer);
        testsupport::PeakMemory memory;
        // Unrouted paths answer 404.
        ASSERT_TRUE(rig.open(c.line) == false || rig.waitEnded());
        EXPECT_LT(memory.growthMb(), 64);
        EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(9)});
        int failing = 0;
        for (const auto& r : fresh.requests())
            failing += r.path == c.failing;
        EXPECT_EQ(failing, 6);
        EXPECT_FALSE(rig.window->isVisible());
    }
}

TEST_F(ReleaseCheck, RetriesAreCountedAcrossTheAgreementAndTheDescription)
{
    struct Case { int agreementFailures; int descriptionFailures; bool asked; };
    for (const Case c : {Case{3, 2, true}, Case{3, 3, false}}) {
        SCOPED_TRACE(c.descriptionFailures);
        msgbox::clear();
        rig.server.clearRequests();
        rig.server.route(FirmwareReadme, {200, Agreement});
        rig.server.route(FirmwareIni, {200, NewerFirmware});
        rig.server.failNext(FirmwareReadme, c.agreementFailures, {503, "later"});
        rig.server.failNext(FirmwareIni, c.descriptionFailures, {503, "later"});
        Answer cancel(false);
        ASSERT_TRUE(rig.open(firmwareLine(0)) == false || rig.waitEnded());
        EXPECT_EQ(cancel.seen, c.asked);
        EXPECT_EQ(msgbox::asked().isEmpty(), c.asked);
        EXPECT_EQ(rig.server.requests().size(), 1 + c.agreementFailures + 1 + std::min(c.descriptionFailures, 2));
        rig.window.reset();
        QTest::qWait(20);
    }
}

TEST_F(ReleaseCheck, OfflineStarts)
{
    frm_Kindler::OnlineOverride = false;
    // Background: text 6 under the product's name and text 7, then the end.
    EXPECT_FALSE(rig.open(softwareLine(0)));
    EXPECT_EQ(Rig::boxes(), QStringList{QStringLiteral("Korvane Keelbook") + T(7) + QLatin1Char('|') + T(6)});
    // Interactive: Next ends without a word.
    msgbox::clear();
    ASSERT_TRUE(rig.open(softwareLine(1)));
    EXPECT_FALSE(rig.click([&] { rig.window->cmdNext_Click(); }));
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST_F(ReleaseCheck, CancelAndTheWindowManagersClose)
{
    // Before any check Cancel ends without closing through the title bar.
    ASSERT_TRUE(rig.open(softwareLine(1)));
    EXPECT_FALSE(rig.click([&] { rig.window->cmdEnd_Click(); }));
    EXPECT_FALSE(rig.window->closedByTitleBar());

    // The window manager's close is Cancel.
    ASSERT_TRUE(rig.open(softwareLine(1)));
    rig.window->close();
    EXPECT_TRUE(rig.window->ended().has_value());
}

TEST_F(ReleaseCheck, AnOlderLongerNotesFileIsReplacedWhole)
{
    rig.server.route(SoftwareIni, {200, "1.1.0|d|rel110|short|10"});
    ASSERT_TRUE(rig.open(softwareLine(1)));
    const QString path = paths::downloadsFolder(QStringLiteral("kindler")) + QStringLiteral("/Korvane Keelbook.1.1.0.Release.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
    }
    ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
    ASSERT_TRUE(rig.waitListPage());
    EXPECT_EQ(rig.window->NotesPath, path);
    QFile notes(path);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("short"));
}

// The notes are read in Kindler's own window, from the button and from the
// list's row, whether or not the desktop has a program for text files; a
// notes file gone or unreadable is said in a message.
TEST_F(ReleaseCheck, ReleaseNotesOpenInKindlersOwnWindow)
{
    sys::setShellOpenResult(false);  // a desktop with no program for text files
    rig.server.route(SoftwareIni, {200, Newer});
    ASSERT_TRUE(rig.open(softwareLine(1)));
    frm_Kindler& w = *rig.window;
    ASSERT_TRUE(rig.click([&] { w.cmdNext_Click(); }));
    ASSERT_TRUE(rig.waitListPage());

    ASSERT_TRUE(rig.click([&] { w.ui->cmdNote->click(); }));
    QPlainTextEdit* notes = NotesWindow::viewer();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->window()->isVisible());
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("First part\n, second part\n"));
    EXPECT_EQ(notes->window()->windowTitle(), QStringLiteral("Korvane Keelbook - ") + T(19));
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_TRUE(sys::started().isEmpty()) << "nothing is left to the desktop";
    EXPECT_TRUE(testsupport::screenFaults(notes->window()).isEmpty())
        << testsupport::screenFaults(notes->window()).join(QLatin1Char('\n')).toStdString();
    QTest::qWait(100);
    testsupport::saveShot(notes->window(), QStringLiteral("kindler_release_notes"));

    // The list's row opens it too.
    notes->window()->close();
    QTest::qWait(0);
    QTreeWidgetItem* row = w.ui->lstProduct->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    emit w.ui->lstProduct->itemDoubleClicked(row, 0);
    ASSERT_NE(NotesWindow::viewer(), nullptr);
    EXPECT_TRUE(NotesWindow::viewer()->window()->isVisible());
    EXPECT_EQ(NotesWindow::viewer()->toPlainText(), QStringLiteral("First part\n, second part\n"));
    NotesWindow::viewer()->window()->close();
    QTest::qWait(0);

    // Gone, or something in its place that can't be read: a message, and
    // Kindler carries on.
    const QString gone = T(60) + QStringLiteral("\n\n") + QDir::toNativeSeparators(w.NotesPath);
    const QString unreadable = T(61) + QStringLiteral("\n\n") + QDir::toNativeSeparators(w.NotesPath);
    ASSERT_TRUE(QFile::remove(w.NotesPath));
    ASSERT_TRUE(rig.click([&] { w.ui->cmdNote->click(); }));
    ASSERT_TRUE(QDir().mkpath(w.NotesPath));
    ASSERT_TRUE(rig.click([&] { w.ui->cmdNote->click(); }));
    QDir(w.NotesPath).removeRecursively();
    EXPECT_EQ(Rig::boxes(), (QStringList{T(19) + QLatin1Char('|') + gone, T(19) + QLatin1Char('|') + unreadable}));
    EXPECT_EQ(NotesWindow::viewer(), nullptr) << "no window for notes that aren't there";
    EXPECT_FALSE(w.ended());
    sys::setShellOpenResult(true);
}

// Every case of the question's table reads as whole sentences in every
// language column: the product's name ends no sentence that the next one
// runs into, and each line ends as a sentence does.
TEST_F(ReleaseCheck, TheQuestionsSentencesStandApartInEveryLanguage)
{
    using UpdateCheck::newerReleaseQuestion;
    const QString crlf = QStringLiteral("\r\n");
    EXPECT_EQ(newerReleaseQuestion(5000, false, QStringLiteral("Korvane Keelbook")).text,
              QStringLiteral("A newer release of Korvane Keelbook is available. Do you want to see it now?"));
    EXPECT_EQ(newerReleaseQuestion(5000, true, QStringLiteral("PAVO")).text,
              QStringLiteral("Newer firmware for PAVO is available. Do you want to see it now?") + crlf
                  + QStringLiteral("Press Next to see the release and its notes."));

    struct Case { qint32 language; bool firmware; const char* product; };
    const Case cases[] = {
        {5000, false, "Korvane Keelbook"}, {5000, true, "PAVO"}, {6000, false, "Korvane Keelbook"},
        {6000, true, "PAVO"}, {7000, true, "SELL IX"}, {12000, false, "Korvane Keelbook"},
    };
    const auto restore = qScopeGuard([kept = Functions::LanguageIndex] { Functions::LanguageIndex = kept; });
    for (int column = 1; column <= 8; ++column) {
        Functions::LanguageIndex = column;
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("column %1, %2 %3").arg(column).arg(c.language).arg(QLatin1String(c.product)).toStdString());
            const QString product = QString::fromLatin1(c.product);
            const QString text = newerReleaseQuestion(c.language, c.firmware, product).text;
            ASSERT_FALSE(text.isEmpty());
            // A capital after the name and a blank is the next sentence run in.
            static const QRegularExpression runIn(QStringLiteral("^ \\p{Lu}"));
            const qsizetype at = text.indexOf(product);
            if (at >= 0) {
                EXPECT_FALSE(runIn.match(text.mid(at + product.size())).hasMatch()) << text.toStdString();
            }
            for (const QString& line : text.split(crlf)) {
                static const QRegularExpression ends(QStringLiteral("[.?!\\x{3002}\\x{FF1F}\\x{FF01}]$"));
                EXPECT_TRUE(ends.match(line.trimmed()).hasMatch()) << line.toStdString();
            }
        }
    }
}

// The question window has the desktop's title bar with its title on it, no
// drawn caption, stays on top, modal and of one size; closing it from its
// title bar, or Escape, is Cancel, which ends Kindler.
TEST_F(ReleaseCheck, TheQuestionWindowsCloseAndEscapeAreCancel)
{
    enum class Leave { Close, Escape };
    struct Case { const char* name; bool firmware; QByteArray description; Leave leave; QString title; };
    const Case cases[] = {
        {"newer program, closed", false, Newer, Leave::Close, T(1)},
        {"newer program, Escape", false, Newer, Leave::Escape, T(1)},
        {"newer firmware, closed", true, NewerFirmware, Leave::Close, T(44)},
        {"no newer firmware, Escape", true, SameFirmware, Leave::Escape, T(35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.route(FirmwareReadme, {200, Agreement});
        rig.server.route(c.firmware ? FirmwareIni : SoftwareIni, {200, c.description});
        bool seen = false;
        bool leftOpen = true;
        PopupAnswer = true;
        QObject watchOwner;
        testsupport::whenModal([&](QWidget* w) {
            auto* popup = qobject_cast<PopupFrm*>(w);
            ASSERT_NE(popup, nullptr);
            seen = true;
            EXPECT_FALSE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowTitleHint));
            EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_EQ(popup->windowTitle(), c.title);
            EXPECT_TRUE(popup->ui->XPFrm->isHidden()) << "the title shows once, on the desktop's bar";
            EXPECT_TRUE(popup->isModal());
            EXPECT_EQ(popup->minimumSize(), popup->maximumSize());
            EXPECT_TRUE(testsupport::screenFaults(popup).isEmpty())
                << testsupport::screenFaults(popup).join(QLatin1Char('\n')).toStdString();
            testsupport::saveShot(popup, QStringLiteral("kindler_question_%1").arg(int(&c - cases)));
            if (c.leave == Leave::Close)
                popup->close();
            else
                QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
            leftOpen = popup->isVisible();
        }, &watchOwner);
        ASSERT_TRUE(rig.open(c.firmware ? firmwareLine(0) : softwareLine(0)) == false || rig.waitEnded());
        EXPECT_TRUE(seen);
        EXPECT_FALSE(leftOpen);
        EXPECT_FALSE(PopupAnswer) << "closing is Cancel";
        EXPECT_TRUE(rig.window->ended().has_value()) << "Cancel ends Kindler";
        EXPECT_FALSE(rig.window->isVisible()) << "the wizard is not shown";
        rig.window.reset();
    }
}
