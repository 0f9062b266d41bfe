// The logbook page as a real PDF file, read back with poppler: page count,
// the texts in order with the footer on every page, and the colours of the
// dividers and the curve in rendered pixels.
#include "platform/basic/Basic.h"
#include "printing/ProductLine.h"
#include "tests/printing/LogbookFixture.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using namespace logbooktest;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString& pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageText(const QString& pdf, int page)
{
    return run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// Page rendered at 50 dots per inch.
QImage render(const QString& pdf, int page, const QString& stem)
{
    run("pdftoppm",
        {"-r", "50", "-png", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

bool anyPixel(const QImage& image, QRect area, const std::function<bool(QColor)>& test)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

class LogbookPdf : public LogbookTest { };

} // namespace

TEST_F(LogbookPdf, PagesTextsAndColours)
{
    QString memo;
    for (int i = 0; i < 120; ++i)
        memo += QStringLiteral("Note line %1\r\n").arg(i);
    memo += QStringLiteral("Final words");
    const long long id = dive(
        {{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 40}, {"MDEPTH", 100}, {"LIFETIMEDIVENO", 57}, {"MEMO", memo}});
    // A long stop at 20 ft: a red stretch in the middle of the dive.
    samples(id, {{0, 0}, {300, 100}, {900, 100}, {1200, 20, 20}, {2100, 20, 20}, {2400, 0}});
    settings(id, {{"UNITS", 0}, {"HOUR", 1}});
    const QString pdf = dir_.file(QStringLiteral("page.pdf"));
    printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
    print();
    printer::Printer().setBackend(std::make_unique<RecordingBackend>());

    ASSERT_EQ(pageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString text = pageText(pdf, page);
        EXPECT_TRUE(text.contains(kProductLine));
        EXPECT_TRUE(text.contains(T(448) + QLatin1Char(' ') + QString::number(page)));
    }
    const QString first = pageText(pdf, 1);
    const qsizetype title = first.indexOf(basic::UCase(T(200)));
    const qsizetype gear = first.indexOf(basic::UCase(T(334)));
    const qsizetype settingsTitle = first.indexOf(basic::UCase(T(596)));
    EXPECT_GE(title, 0);
    EXPECT_GT(gear, title);
    EXPECT_GT(settingsTitle, title);
    EXPECT_TRUE(first.contains(QStringLiteral("Ann Diver")));
    const QString second = pageText(pdf, 2);
    EXPECT_GE(second.indexOf(basic::UCase(T(402))), 0);
    EXPECT_TRUE(second.contains(QStringLiteral("...(") + T(713) + QLatin1Char(')')));
    EXPECT_TRUE(pageText(pdf, 3).contains(QStringLiteral("Final words")));

    // 50 dots per inch: the divider at x 4.5 in is column 225.
    const QImage one = render(pdf, 1, dir_.file(QStringLiteral("one")));
    const QImage two = render(pdf, 2, dir_.file(QStringLiteral("two")));
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    const QRect divider(223, 250, 5, 5);
    EXPECT_TRUE(anyPixel(one, divider, [](QColor c) { return c.blue() > 150 && c.red() < 80 && c.green() < 80; }))
        << "blue on page 1";
    EXPECT_TRUE(anyPixel(two, divider, [](QColor c) { return c.blue() < 80 && c.red() < 80 && c.green() < 80; }))
        << "black on page 2";
    // The stop at 20 ft from 1200 to 2100 s: x = 0.6125 + t * 3.325 / 2700,
    // y = 0.5 + 20 * (9.5 / 3) / 100 inches.
    const int x = int((0.6125 + 1650 * 3.325 / 2700) * 50);
    const int y = int((0.5 + 20 * 9.5 / 300) * 50);
    EXPECT_TRUE(anyPixel(one, QRect(x - 2, y - 2, 5, 5), [](QColor c) {
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    })) << "a red stop segment";
}
