// Real documents: the QPrinter backend writes a PDF file that poppler reads back.
#include "platform/printer/Backends.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printer;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that will not start, takes longer than 30 seconds or exits non-zero gives an empty
    // string, which the parsers below turn into -1 or an empty result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString& pdf)
{
    // pdfinfo prints a "Pages: N" line; -1 means that line was not found.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageSize(const QString& pdf, int page)
{
    // With -f and -l set to one page, pdfinfo prints a "Page N size: W x H" line, from which only
    // "W x H" is captured.
    const QString info = run("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf});
    const auto m = QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+ x [\\d.]+)").arg(page)).match(info);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString pageText(const QString& pdf, int page)
{
    // The "-" output name sends the text to standard output, where run reads it.
    return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

struct Word {
    QString text;
    QRectF box;  // points, from the page's top-left corner
};

QList<Word> words(const QString& pdf)
{
    QList<Word> found;
    // The pattern is compiled once; its groups are xMin, yMin, xMax, yMax and the word's text from
    // the -bbox output.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        found.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

Word word(const QString& pdf, const QString& text)
{
    for (const Word& w : words(pdf))
        if (w.text == text)
            return w;
    // The failure is recorded but the test goes on with an empty Word whose box is all zero.
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

// A letter page in the printouts' inch scale.
void setUpPage(Surface& s)
{
    // A user scale of 8.5 by 11 on a letter page makes one unit an inch, so multiplying by 72
    // gives PDF points.
    s.setScaleMode(User);
    s.setScaleHeight(11);
    s.setScaleWidth(8.5);
    s.setFontName(QStringLiteral("DejaVu Sans"));
    s.setFontSize(12);
}

} // namespace

TEST(PdfOutput, APageOfTextsAndALineReadsBackWhereItWasPrinted)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    setUpPage(s);

    s.setCurrentX(1);
    s.setCurrentY(1);
    s.print(QStringLiteral("Keelbook"), false);
    // The x after a print without a line end is the end of the printed word, used below to compare
    // with textWidth.
    const double endOfWord = s.currentX();
    // This print continues the same line with no gap, so pdftotext reads one word,
    // "KeelbookLogbook".
    s.print(QStringLiteral("Logbook"));
    s.setCurrentX(1);
    s.print(QStringLiteral("Dive 42 profile"));
    s.setDrawWidth(2);
    s.line(1, 3, 7.5, 3);
    s.endDoc();

    EXPECT_EQ(pageCount(pdf), 1);
    // 612 by 792 points is 8.5 by 11 inches at 72 points to the inch.
    EXPECT_EQ(pageSize(pdf, 1), QStringLiteral("612 x 792"));
    const QString text = pageText(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("KeelbookLogbook"))) << text.toStdString();
    // Letters stay letters: no ligature turns "fi" into one glyph.
    EXPECT_TRUE(text.contains(QStringLiteral("Dive 42 profile"))) << text.toStdString();

    // The top of the first line's cell is at 1 inch; the second line starts
    // one text height lower; the measured width is what was printed.
    const Word first = word(pdf, QStringLiteral("KeelbookLogbook"));
    // One inch from the left and the top is 72 points.
    EXPECT_NEAR(first.box.left(), 72, 1.5);
    EXPECT_NEAR(first.box.top(), 72, 3);
    const Word dive = word(pdf, QStringLiteral("Dive"));
    EXPECT_NEAR(dive.box.top() - first.box.top(), s.textHeight() * 72, 0.5);
    // The advance of print and the measured width agree to floating-point precision, not just
    // within a tolerance.
    EXPECT_NEAR(s.textWidth(QStringLiteral("Keelbook")) * 72, (endOfWord - 1) * 72, 1e-9);
    EXPECT_NEAR(first.box.width(), s.textWidth(QStringLiteral("KeelbookLogbook")) * 72, 2);
}

TEST(PdfOutput, LandscapePagesAndANewDocumentAfterTheEnd)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("pages.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    s.setOrientation(Landscape);
    s.setScaleMode(User);
    s.setScaleHeight(8.5);
    s.setScaleWidth(11);
    s.setFontSize(10);
    // The first text goes near the bottom right of the landscape page; newPage then moves the
    // position back to (0,0).
    s.setCurrentX(10);
    s.setCurrentY(8);
    s.print(QStringLiteral("first"));
    s.newPage();
    s.print(QStringLiteral("second"));
    s.endDoc();

    EXPECT_EQ(pageCount(pdf), 2);
    // Landscape swaps the page to 792 by 612 points.
    EXPECT_EQ(pageSize(pdf, 1), QStringLiteral("792 x 612"));
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("first")));
    EXPECT_FALSE(pageText(pdf, 2).contains(QStringLiteral("first")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("second")));
    const Word second = word(pdf, QStringLiteral("second"));
    EXPECT_NEAR(second.box.left(), 0, 1.5);  // the new page starts at the top-left corner
    EXPECT_LT(second.box.top(), 4);

    // Printing after the end writes a new document.
    s.setOrientation(Portrait);
    s.print(QStringLiteral("again"));
    s.endDoc();
    // The new document replaces the file, so it holds one portrait page instead of the two
    // landscape ones.
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_EQ(pageSize(pdf, 1), QStringLiteral("612 x 792"));
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("again")));
}

TEST(PdfOutput, APrinterThatCannotStartLeavesNoDocument)
{
    QTemporaryDir dir;
    // The folder does not exist, so the PDF cannot be started; print throws and nothing is
    // written.
    const QString pdf = dir.filePath("missing/folder/out.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    {
        EndDocGuard guard(s);
        EXPECT_THROW(s.print(QStringLiteral("lost")), PrinterError);
        EXPECT_FALSE(s.documentOpen());
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PdfOutput, AGuardOrANewBackendCompletesTheDocumentAfterAFailure)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("partial.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    setUpPage(s);
    try {
        EndDocGuard guard(s);
        s.setCurrentX(1);
        s.print(QStringLiteral("before"));
        // A zero width is refused with a PrinterError, which leaves the guard's scope so that the
        // guard ends the document with only "before" on the page.
        s.setScaleWidth(0);  // a failure in the middle of a printout
        s.print(QStringLiteral("after"));
    } catch (const PrinterError&) {
    }
    EXPECT_FALSE(s.documentOpen());
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("before")));
    EXPECT_FALSE(pageText(pdf, 1).contains(QStringLiteral("after")));

    const QString other = dir.filePath("switched.pdf");
    Surface t(std::make_unique<PrinterBackend>(other));
    t.print(QStringLiteral("open"));
    // Replacing the backend while a document is open finishes that document, so the file has its
    // page before t goes out of scope.
    t.setBackend(std::make_unique<RecordingBackend>());
    EXPECT_EQ(pageCount(other), 1);
}

TEST(PdfOutput, KillDocLeavesNoFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("killed.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    s.print(QStringLiteral("draft"));
    s.killDoc();
    EXPECT_FALSE(s.documentOpen());
    // Unlike endDoc, killDoc drops the output, so no file is left behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PdfOutput, FontsAndPagesChangedInsideADocumentMeasureAndLandAsOutsideIt)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("fonts.pdf");
    Surface s(std::make_unique<PrinterBackend>(pdf));
    setUpPage(s);
    struct Case {
        double size;
        bool bold, italic;
        const char* word;
    };
    // The last case repeats the first font, to check that it measures and prints the same after
    // the others.
    const Case cases[] = {{12, false, false, "plain"},
                          {12, true, false, "bold"},
                          {20, false, true, "large"},
                          {8, false, false, "small"},
                          {12, false, false, "again"}};
    auto useFont = [&](const Case& c) {
        s.setFontSize(c.size);
        s.setFontBold(c.bold);
        s.setFontItalic(c.italic);
    };
    // Measured before any document is open...
    std::vector<std::pair<double, double>> outside;
    for (const Case& c : cases) {
        useFont(c);
        outside.emplace_back(s.textWidth(QStringLiteral("Wide words")), s.textHeight());
    }
    // ...and inside one, between texts of other fonts and device-level text.
    s.setCurrentY(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].word);
        useFont(cases[i]);
        // Measurements inside the document must match those taken before it exactly, not only
        // within a tolerance.
        EXPECT_EQ(s.textWidth(QStringLiteral("Wide words")), outside[i].first);
        EXPECT_EQ(s.textHeight(), outside[i].second);
        s.setCurrentX(1);
        s.print(QString::fromLatin1(cases[i].word));
        LogFont huge;
        huge.faceName = QStringLiteral("DejaVu Sans");
        huge.height = -400;
        // Device-level text in a far larger font comes between the texts; the width measured after
        // it must not change.
        s.textOut(4000, int(s.toPixelY(s.currentY())), QStringLiteral("X"), huge);
        EXPECT_EQ(s.textWidth(QStringLiteral("Wide words")), outside[i].first);
    }

    // A page turned in mid-document: the user scale spans the new shape.
    s.setOrientation(Landscape);
    // The scale stays as numbers when the orientation changes, so it is set again to 11 by 8.5 to
    // span the landscape page; x 10 then lands at 720 points.
    s.setScaleWidth(11);
    s.setScaleHeight(8.5);
    s.newPage();
    useFont(cases[0]);
    s.setCurrentX(10);
    s.setCurrentY(1);
    s.print(QStringLiteral("edge"));
    s.endDoc();

    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_EQ(pageSize(pdf, 2), QStringLiteral("792 x 612"));
    EXPECT_NEAR(word(pdf, QStringLiteral("edge")).box.left(), 720, 1.5);
    const Word plain = word(pdf, QStringLiteral("plain"));
    const Word again = word(pdf, QStringLiteral("again"));
    // Equal heights show the first font was brought back in full after the bold, italic, large and
    // small ones.
    EXPECT_NEAR(again.box.height(), plain.box.height(), 0.5) << "the first font again, after the others";
    EXPECT_GT(word(pdf, QStringLiteral("large")).box.height(), plain.box.height() + 3);
    EXPECT_LT(word(pdf, QStringLiteral("small")).box.height(), plain.box.height() - 1);
    EXPECT_NEAR(word(pdf, QStringLiteral("plain")).box.left(), 72, 1.5);
}
