// The owner's name where the reports print it, read back from real PDF
// files on Letter and on A4: a name pasted or brought in with a line end
// stands on one line, and nothing of it starts left of the report's margin.
#include "printing/PrintDetailsModule.h"
#include "printing/PrintDivesListModule.h"
#include "printing/PrintPersonalModule.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QPageSize>
#include <QScopeGuard>

#include <functional>

using namespace printtest;

namespace {

// A word as pdftotext -bbox places it, in points from the page's top left.
struct Word {
    QString text;
    double xMin, yMin, xMax;
};

// The words of page 1 and the page's width in points.
std::vector<Word> firstPageWords(const QString& pdf, double& pageWidth)
{
    const QString html = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\""));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    pageWidth = page.match(html).captured(1).toDouble();
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return words;
}

class ReportOwner : public PrintTest { };

} // namespace

TEST_F(ReportOwner, APastedNameStandsOnOneLineRightOfTheMargin)
{
    // A dive for the samples report, whose summary names the owner.
    CurrentDiveID = int32_t(addDive({{"LIFETIMEDIVENO", 7},
                                     {"DIVENO", 2},
                                     {"DIVEDATE", "2008/05/01"},
                                     {"DIVETIME", "14:05"},
                                     {"MODELID", 6866},
                                     {"MODELSERNO", 4321},
                                     {"DATATYPE", 1},
                                     {"MDEPTH", 100},
                                     {"BTIME", 45},
                                     {"STIME", "2:00"}}));
    // Each report's left margin, in its units across the page.
    const struct {
        const char* name;
        std::function<void()> print;
        double margin, across;
    } reports[] = {
        {"dives list", [] { PrintDivesListModule::PrintDivesList(); }, 0.125, 11},
        {"samples report", [] { PrintDetailsModule::PrintDetails(); }, 0.375, 11},
        {"personal page", [] { PrintPersonalModule::PrintPersonal(); }, 1.0, 8.5},
    };
    const struct {
        const char* name;
        QString end;
    } ends[] = {
        {"lone LF", QStringLiteral("\n")}, {"CR LF", QStringLiteral("\r\n")}, {"lone CR", QStringLiteral("\r")}};
    const struct {
        const char* name;
        QPageSize::PageSizeId id;
    } papers[] = {{"Letter", QPageSize::Letter}, {"A4", QPageSize::A4}};
    // The name comes from the log's owner row, or, when that row has no
    // name, from the name the program holds for the owner.
    const struct {
        const char* name;
        bool fromRow;
    } sources[] = {{"the owner's row", true}, {"the owner's row has no name", false}};
    const QString savedOwner = OwnerName;
    const auto restore = qScopeGuard([&] { OwnerName = savedOwner; });
    for (const auto& source : sources) {
        for (const auto& end : ends) {
            const QString pasted = QStringLiteral("Annabelle") + end.end + QStringLiteral("Wetherington");
            setOwner(source.fromRow ? dao::Variant(pasted) : dao::Variant());
            OwnerName = source.fromRow ? QStringLiteral("Someone Else") : pasted;
            for (const auto& paper : papers) {
                for (const auto& report : reports) {
                    SCOPED_TRACE(std::string(report.name) + ", " + end.name + ", " + paper.name + ", " + source.name);
                    const QString pdf = dir.file(QStringLiteral("owner.pdf"));
                    QFile::remove(pdf);
                    printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf, QPageSize(paper.id)));
                    printer::Printer().reset();
                    report.print();
                    double width = 0;
                    const std::vector<Word> words = firstPageWords(pdf, width);
                    ASSERT_GT(width, 500);
                    const double margin = report.margin / report.across * width;
                    int names = 0;
                    for (const Word& w : words) {
                        EXPECT_GE(w.xMin, margin - 0.5) << w.text.toStdString() << " left of the margin";
                        if (w.text != QLatin1String("Annabelle"))
                            continue;
                        ++names;
                        const bool surnameBeside = std::any_of(words.begin(), words.end(), [&](const Word& s) {
                            return s.text == QLatin1String("Wetherington") && std::fabs(s.yMin - w.yMin) < 0.5
                                && s.xMin > w.xMax;
                        });
                        EXPECT_TRUE(surnameBeside) << "the name's second part is not on its line";
                    }
                    EXPECT_GE(names, 1);
                    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                                            [](const Word& w) { return w.text == QLatin1String("Wetherington"); }),
                              names);
                }
            }
        }
    }
}
