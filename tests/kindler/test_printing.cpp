// Printing the release notes or the agreement: after the print dialog, to
// PDF, read back with pdftotext; a cancelled dialog prints nothing.
#include "platform/dialogs/Dialogs.h"
#include "platform/printer/Backends.h"
#include "platform/printer/Printer.h"
#include "tests/kindler/KindlerRig.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace kindlerrig;

namespace {

// Runs pdftotext with "-" as its output so the page text arrives on standard output; a run that
// hasn't finished within sixty seconds gives an empty string, which fails the check for the
// expected text.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(KindlerPrinting, PrintsThePageShownAndNothingWhenCancelled)
{
    Rig rig;
    rig.server.route(FirmwareReadme, {200, "Agreement of use: the diver accepts.\r\n"});
    rig.server.route(FirmwareIni, {200, "1B.00|2026-12-01|fw1b|x|Safer ascent rates\nA new clock"});
    Answer ok(true);
    ASSERT_TRUE(rig.open(firmwareLine(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
    ASSERT_FALSE(rig.window->ended());

    testsupport::TempDir dir;
    // KB_PRINT_DIR: where the pages are kept to be looked at.
    const QString keep = qEnvironmentVariable("KB_PRINT_DIR");
    // accept is the answer given to the print dialog, agreementPage presses ">>" first, shows must
    // appear in the PDF's text and hides must not; the cancelled case leaves both empty.
    struct Case { const char* name; bool accept; bool agreementPage; const char* shows; const char* hides; };
    const Case cases[] = {
        {"notes", true, false, "Safer ascent rates", "Agreement of use"},
        {"cancelled", false, false, "", ""},
        {"agreement", true, true, "Agreement of use: the diver accepts.", "Safer ascent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.agreementPage) {
            // The ">>" press isn't undone, so the agreement case comes last and the earlier cases
            // print the notes.
            ASSERT_TRUE(rig.click([&] { rig.window->ReadNextCmd_Click(); }));
        }
        const QString file = QStringLiteral("kindler-") + QString::fromLatin1(c.name) + QStringLiteral(".pdf");
        // With KB_PRINT_DIR set, an accepted case such as "notes" writes kindler-notes.pdf there;
        // a cancelled case always uses the temporary folder.
        const QString pdf = keep.isEmpty() || !c.accept ? dir.file(file) : QDir(keep).filePath(file);
        // The PDF backend stands only for this one print; the recording backend put back after it
        // keeps later prints from writing files.
        printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
        dialogs::queuePrinter(c.accept);
        ASSERT_TRUE(rig.click([&] { rig.window->PrintCmd_Click(); }));
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        // Each case asks exactly one question, the printer dialog, cleared before the next case.
        ASSERT_EQ(dialogs::asked().size(), 1);
        EXPECT_EQ(dialogs::asked().first().kind, dialogs::Asked::Printer);
        dialogs::clear();
        if (!c.accept) {
            EXPECT_FALSE(QFileInfo::exists(pdf));
            continue;
        }
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String(c.shows))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.hides))) << text.toStdString();
    }
}
