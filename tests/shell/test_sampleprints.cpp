// Every printout of the shipped sample log, printed from the real main window
// as a diver prints it: the logbook page, the sample table, the dives list
// and the personal page of a downloaded dive, a dive entered by hand and a
// dive imported from a DL7 file, in metric and in imperial units, and the log
// sheets of those dives, in each desktop font. Each is measured for
// overprints with the real fonts and printed to PDF and read back. With
// KB_PRINT_DIR set, the PDFs are kept there to be looked at.
#include "printing/LogBookSheets.h"
#include "printing/PrintOption.h"
#include "tests/printing/OverlapCheck.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/DesktopFonts.h"

#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

#include <cstdlib>
#include <optional>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where the text of a line's column fragment starts: after the line's
// start or a gap of two blanks or more, as pdftotext lays out columns.
bool startsFragment(const QString& line, qsizetype at)
{
    qsizetype blanks = 0;
    while (at - blanks > 0 && line.at(at - blanks - 1) == u' ')
        ++blanks;
    return at - blanks == 0 || blanks >= 2;
}

// Whether the text at `at` goes on from a word the line above cut with a
// hyphen: the line above has, in the same column, a fragment ending in "-".
// A flowed text (the notes, the accessories) cuts a word where it meets the
// column's end, so a sentence's full stop can start the next line.
bool continuesCutWord(const QString& above, qsizetype at)
{
    for (qsizetype start = 0; start < above.size(); ++start) {
        if (above.at(start) == u' ' || !startsFragment(above, start))
            continue;
        // pdftotext places a column's lines within a character of each other.
        if (std::abs(start - at) > 1)
            continue;
        qsizetype end = above.indexOf(QLatin1String("  "), start);
        if (end < 0)
            end = above.size();
        return above.mid(start, end - start).trimmed().endsWith(QLatin1Char('-'));
    }
    return false;
}

// The lines of a printout's text that a diver would not read as figures: a
// unit or a serial number beside no figure, a lone minor revision (".00").
// On the log sheets a unit beside a blank is a tick box's caption. A bare
// separator that starts a line of flowed text under a cut word is the rest of
// that word's sentence, not a figure.
QStringList unreadable(const QString& text, bool sheet)
{
    static const QRegularExpression faults[] = {
        QRegularExpression(QStringLiteral("Firmware:\\s+\\.")),
        QRegularExpression(QStringLiteral(":\\s+(FT|M|min|L/Min|FT³/Min|BAR|PSI|C|F)\\s*(\\s{3}|$)")),
        QRegularExpression(QStringLiteral("S/N:\\s+0\\b|N/A\\s+0\\s")),
        // A number never starts or ends with a bare separator: "25. C", ".0 M".
        QRegularExpression(QStringLiteral("\\d\\.(?=\\s|$)")),
        QRegularExpression(QStringLiteral("(^|\\s)\\.\\d*(\\s|$)")),
    };
    const QRegularExpression& bareStart = faults[4];
    QStringList out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString above = i > 0 ? lines.at(i - 1) : QString();
        bool fault = false;
        for (const QRegularExpression& f : faults) {
            if (sheet && &f == &faults[1])
                continue;
            for (auto m = f.globalMatch(line); m.hasNext() && !fault;) {
                const QRegularExpressionMatch match = m.next();
                const qsizetype dot = match.capturedStart(0) + match.capturedLength(1);
                fault = &f != &bareStart || !startsFragment(line, dot) || !continuesCutWord(above, dot);
            }
            if (fault)
                break;
        }
        if (fault)
            out << line.simplified();
    }
    return out;
}

struct Printout {
    const char* name;
    int option;        // the print dialog's choice; -1, -2: the log sheets upright and across
    double footerTop;  // inches
};

class SamplePrints : public ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The desktop's font, set before the window shows, as a desktop sets it.
        font_.emplace(GetParam());
        ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        font_.reset();
    }

    void StartOnSample()
    {
        ASSERT_FALSE(CopySampleLog().isEmpty()) << "the build makes the sample log";
        ASSERT_TRUE(Start());
        ASSERT_TRUE(LogDatabase);
    }

    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    // Shows the dive of that lifetime number in the Dive view.
    void ShowDive(int number)
    {
        Click(QStringLiteral("Dive"));
        Key("FirstDive");
        for (int n = 0; n < 12 && DiveListRs->value(QStringLiteral("LIFETIMEDIVENO")).toLongLongOr(0) != number; ++n)
            Key("NextDive");
        ASSERT_EQ(DiveListRs->value(QStringLiteral("LIFETIMEDIVENO")).toLongLongOr(0), number);
    }

    // Prints one printout to the backend given, through the print command.
    void Print(const Printout& p, std::unique_ptr<printer::Backend> backend, int number)
    {
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        msgbox::clear();
        if (p.option < 0) {
            // Across, two dives share a sheet.
            LtdnFrom = number;
            LtdnTo = p.option == -1 ? number : number + 1;
            LogBookSheets::PrintSheets(p.option == -1 ? printer::Portrait : printer::Landscape, 1);
            LtdnFrom = LtdnTo = 0;
            return;
        }
        ModalForms::Queue([option = p.option](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            dialog.Option1(option)->setChecked(true);
            dialog.OKCmd_Click();
            return d.result();
        });
        dialogs::queuePrinter(true, 1);
        Key("Print");
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
    }

    std::optional<testsupport::DesktopFont> font_;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Fonts, SamplePrints, ::testing::ValuesIn(testsupport::kDesktopFonts),
                         testsupport::fontParamName);

// The check of readable figures over lines as pdftotext lays them out: a
// flowed text's line that starts with the full stop of a word cut on the
// line above reads; a bare separator anywhere else does not.
TEST(SamplePrintsCheck, TellsAWrappedFullStopFromABareSeparator)
{
    const struct {
        const char* name;
        const char* above;
        const char* line;
        bool fault;
    } cases[] = {
        {"the full stop of a cut word in the notes", "Buddies:                  past the wreck to the end-",
         "Jo Diver                  . The PAVO's light was on", false},
        {"the same, the notes' column alone", "                          the end-",
         "                          . The PAVO's light", false},
        {"the decimals of a cut figure", "                          a visibility of 1-",
         "                          .5 m at the most", false},
        {"no cut word above", "                          the end", "                          . The PAVO's light",
         true},
        {"a cut word in another column", "Buddies:  the end-", "                          . The PAVO's light", true},
        {"a separator that ends a figure, under a cut word", "                   the end-", "Temperature:       25. C",
         true},
        {"decimals without their figure beside a label", "Surface interval:  1:20", "Max. depth:        .0 M", true},
        {"decimals without their figure under a cut word elsewhere", "Notes:                          end-",
         "Max. depth:        .0 M", true},
        {"a lone minor revision", "Dive computer:     PAVO, S/N:  4711", "Firmware:          .03", true},
        {"a unit beside no figure", "", "Max. depth:        M", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.above) + QLatin1Char('\n') + QString::fromUtf8(c.line);
        EXPECT_EQ(unreadable(text, false),
                  c.fault ? QStringList {QString::fromUtf8(c.line).simplified()} : QStringList());
    }
}

TEST_P(SamplePrints, NoOverprintAndTextsThatRead)
{
    StartOnSample();
    const QString keep = qEnvironmentVariable("KB_PRINT_DIR");
    const struct {
        const char* name;
        int number;
        bool samples;
    } dives[] = {{"downloaded", 4, true}, {"three tanks", 7, true}, {"by hand", 5, false}, {"DL7", 9, true}};
    const Printout printouts[] = {
        {"logbook", 0, 10.5}, {"samples", 1, 8.25}, {"diveslist", 2, 8.25}, {"personal", 3, 10.5},
        {"sheet", -1, 100}, {"sheets", -2, 100},
    };
    for (const auto& dive : dives) {
        for (const int units : {0, 1}) {
            for (const Printout& p : printouts) {
                if (p.option == 1 && !dive.samples)
                    continue;
                // The dives list, the personal page and the sheets once per unit.
                if ((p.option == 2 || p.option == 3) && dive.number != 4)
                    continue;
                const QString name = QStringLiteral("%1-%2-%3-%4")
                                         .arg(QLatin1String(p.name), QString::number(dive.number),
                                              units ? QStringLiteral("imperial") : QStringLiteral("metric"),
                                              QString::fromLatin1(GetParam()).remove(QLatin1Char(' ')));
                SCOPED_TRACE(name.toStdString());
                // A dive computer keeps its own units: the downloaded dives
                // print in imperial units when the computer was set so.
                LogDatabase->execute(QStringLiteral("UPDATE DIVE_DC_SETTINGS SET UNITS = ?"), {units ? 0 : 1});
                ShowDive(dive.number);
                Key(units ? "Imperial" : "Metric");
                ASSERT_EQ(UnitSystem, units);

                printer::RecordingBackend::Device device;
                device.fontMetrics = true;
                auto recording = std::make_unique<printer::RecordingBackend>(device);
                const printer::RecordingBackend* rec = recording.get();
                Print(p, std::move(recording), dive.number);
                ASSERT_GT(rec->count(printer::Op::Kind::Text), 0);
                const QStringList found = overlap::overprints(*rec, p.footerTop);
                EXPECT_TRUE(found.isEmpty()) << found.mid(0, 12).join(QLatin1Char('\n')).toStdString();

                const QString pdf = keep.isEmpty() ? dir_->file(name + QStringLiteral(".pdf"))
                                                   : QDir(keep).filePath(name + QStringLiteral(".pdf"));
                Print(p, std::make_unique<printer::PrinterBackend>(pdf), dive.number);
                const QString text = pdfText(pdf);
                EXPECT_FALSE(text.isEmpty());
                const QStringList faults = unreadable(text, p.option < 0);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            }
        }
    }
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
}
