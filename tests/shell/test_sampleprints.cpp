// Every printout of the shipped sample log, printed from the real main window
// as a diver prints it: the logbook page, the sample table, the dives list
// and the personal page of a downloaded dive, a dive entered by hand and a
// dive imported from a DL7 file, in metric and in imperial units, and the log
// sheets of those dives. Each is measured for overprints with the real fonts
// and printed to PDF and read back. With KB_PRINT_DIR set, the PDFs are kept
// there to be looked at.
#include "printing/LogBookSheets.h"
#include "printing/PrintOption.h"
#include "tests/printing/OverlapCheck.h"
#include "tests/shell/ShellFixture.h"

#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines of a printout's text that a diver would not read as figures: a
// unit or a serial number beside no figure, a lone minor revision (".00").
// On the log sheets a unit beside a blank is a tick box's caption.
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
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const QRegularExpression& fault : faults) {
            if (sheet && &fault == &faults[1])
                continue;
            if (fault.match(line).hasMatch()) {
                out << line.simplified();
                break;
            }
        }
    }
    return out;
}

struct Printout {
    const char* name;
    int option;        // the print dialog's choice; -1, -2: the log sheets upright and across
    double footerTop;  // inches
};

class SamplePrints : public ShellTest {
protected:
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
};

} // namespace

TEST_F(SamplePrints, NoOverprintAndTextsThatRead)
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
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(QLatin1String(p.name), QString::number(dive.number),
                                              units ? QStringLiteral("imperial") : QStringLiteral("metric"));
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
