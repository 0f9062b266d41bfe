// Aligned, wrapped and rotated text on real devices: a PDF read back with
// poppler, and a picture whose pixels show which way a rotated text runs.
#include "common/Global_Functions_Print.h"
#include "common/TextDrawModule.h"
#include "common/cRotator.h"
#include "platform/printer/Backends.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printer;

namespace {

struct Word {
    QString text;
    QRectF box;  // points from the page's top-left corner
};

// Runs pdftotext with -bbox, writing to standard output ("-"), and waits up to 30 seconds. It then
// picks each <word> element with the regular expression: captures 1 to 4 are xMin, yMin, xMax and
// yMax, and capture 5 is the text. If nothing is read back, the list is empty.
QList<Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QList<Word> found;
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        found.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

// Returns the box of the first word whose text matches exactly. Otherwise it records a non-fatal
// failure and returns an empty rectangle, so the test carries on and fails at its position checks.
QRectF boxOf(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words)
        if (w.text == text)
            return w.box;
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

// Unites every pixel whose colour, with alpha masked off, is not pure white. An all-white image
// gives an empty QRect.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Each test writes text.pdf into its own temporary directory. The user scale of 8.5 x 11 makes one
// unit an inch. The PDF is complete only after endDoc. TearDown leaves the shared Printer on a
// recording backend rather than on a file inside the directory that goes away with the fixture.
class PdfPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf = dir.filePath(QStringLiteral("text.pdf"));
        Printer().setBackend(std::make_unique<PrinterBackend>(pdf));
        Printer().reset();
        Printer().setScaleMode(User);
        Printer().setScaleHeight(11);
        Printer().setScaleWidth(8.5);
        Printer().setFontName(QStringLiteral("DejaVu Sans"));
        Printer().setFontSize(10);
    }
    void TearDown() override { Printer().setBackend(std::make_unique<RecordingBackend>()); }

    QTemporaryDir dir;
    QString pdf;
};

} // namespace

// PDF boxes are in points from the top-left, 72 to the inch. So x 1 is 72, "Right" ends at 4 x 72
// = 288, and "Centre", centred between 0 and 8 inches, is also centred on 288.
TEST_F(PdfPrinter, AlignedTextsStartEndOrCentreWhereAsked)
{
    Global_Functions::PrintAligned(1, 1, QStringLiteral("Left"), 0);
    Global_Functions::PrintAligned(4, 2, QStringLiteral("Right"), 1);
    Global_Functions::PrintAligned(8, 3, QStringLiteral("Centre"), 2);
    Printer().endDoc();

    const QList<Word> words = pdfWords(pdf);
    const QRectF left = boxOf(words, QStringLiteral("Left"));
    const QRectF right = boxOf(words, QStringLiteral("Right"));
    const QRectF centre = boxOf(words, QStringLiteral("Centre"));
    EXPECT_NEAR(left.left(), 72, 1);
    EXPECT_NEAR(right.right(), 4 * 72, 1);
    EXPECT_NEAR(centre.center().x(), 4 * 72, 1);  // between 0 and 8 inches
    EXPECT_NEAR(right.top() - left.top(), 72, 1);
}

// The margin is 2 - 0.15 = 1.85 inches. Twenty points of slack allow for the character that
// crossed it and its hyphen.
TEST_F(PdfPrinter, WrappedTextStaysInItsColumnAndTheResultIsBelowIt)
{
    const float bottom = Global_Functions::PrintWrapped(QStringLiteral("Blue Heron Reef, north wall"), 1, 2, 5);
    Printer().endDoc();

    const QList<Word> words = pdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    QSet<int> lines;
    for (const Word& w : words) {
        EXPECT_GE(w.box.left(), 72 - 1) << w.text.toStdString();
        // A line ends with the character that reached the margin and its "-".
        EXPECT_LT(w.box.right(), (2 - 0.15) * 72 + 20) << w.text.toStdString();
        EXPECT_LT(w.box.bottom(), bottom * 72) << w.text.toStdString();
        // Lines are counted by their tops rounded to whole points.
        lines.insert(qRound(w.box.top()));
    }
    EXPECT_GT(lines.size(), 1);
    // The result is the top of the line below the last one printed, so (bottom - 5) / line height
    // is the line count. For example, 5 + 3 heights gives 3.
    const int lineCount = qRound((bottom - 5) / Printer().textHeight());
    EXPECT_EQ(lines.size(), lineCount);
}

TEST(RotatedPicture, NinetyDegreesReadsUpwardsAndTwoSeventyDownwards)
{
    struct Case {
        int16_t angle;
        bool upwards;
    };
    for (const Case c : {Case{90, true}, Case{270, false}}) {
        Surface picture(std::make_unique<ImageBackend>(QSize(300, 300)));
        // 3 units over 300 pixels makes the position (1.5, 1.5) the pixel (150, 150).
        picture.scale(0, 0, 3, 3);  // 100 pixels to the unit
        picture.setFontName(QStringLiteral("DejaVu Sans"));
        picture.setFontSize(14);
        picture.setCurrentX(1.5);
        picture.setCurrentY(1.5);
        cRotator rotator;
        rotator.Device(picture);
        rotator.Angle(c.angle);
        rotator.PrintText(QStringLiteral("HHHHHH"));
        EXPECT_EQ(picture.currentX(), 1.5);
        EXPECT_EQ(picture.currentY(), 1.5);

        // The text turns about the top-left corner of its cell at (150, 150):
        // upwards with the cell to the right, downwards with it to the left.
        const QRect ink = inkBox(picture.backendAs<ImageBackend>()->image());
        ASSERT_FALSE(ink.isEmpty());
        // Six letters set on end make the ink much taller than it is wide.
        EXPECT_GT(ink.height(), 2 * ink.width()) << c.angle;
        if (c.upwards) {
            // The pixel of slack on each side of 150 allows for antialiasing. A top above 100
            // means the text reaches more than 50 pixels upward.
            EXPECT_GE(ink.left(), 149);
            EXPECT_LE(ink.bottom(), 151);
            EXPECT_LT(ink.top(), 100);
        } else {
            EXPECT_LE(ink.right(), 151);
            EXPECT_GE(ink.top(), 149);
            EXPECT_GT(ink.bottom(), 200);
        }
    }
}

TEST(RotatedPicture, DrawRotatedTextOnAFormRunsUpFromItsPosition)
{
    // A form in twips at 15 to the pixel.
    Surface form(std::make_unique<ImageBackend>(QSize(200, 600)));
    // With no scale set, the form is in twips at 15 to the pixel: 80 becomes 5 and 7920 becomes
    // 528. An 8 pt cell at 96 dpi is under 11 pixels, hence the width bound of 15.
    TextDrawModule::DrawRotatedText(form, QStringLiteral("DEPTH (FT)"), 80, 7920, QStringLiteral("DejaVu Sans"), 8, 90,
                                    400, 0);
    const QRect ink = inkBox(form.backendAs<ImageBackend>()->image());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 5);
    EXPECT_LE(ink.bottom(), 528);
    EXPECT_LT(ink.top(), 528 - 40);
    EXPECT_LT(ink.width(), 15);  // an 8 pt cell at 96 dpi
}
