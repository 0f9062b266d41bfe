// Aligned, wrapped, form and rotated text, laid out on the recording backend:
// characters advance half their point size, a line is one and a half times it.
#include "common/Global_Functions_Print.h"
#include "common/TextDrawModule.h"
#include "common/cRotator.h"
#include "platform/printer/Backends.h"

#include <gtest/gtest.h>

using namespace printer;
using Kind = Op::Kind;

namespace {

constexpr double Eps = 1e-9;

// The system printer as the printouts set it up: 8.5 x 11 inches, 8 pt.
class PrinterText : public ::testing::Test {
protected:
    void SetUp() override
    {
        Printer().setBackend(std::make_unique<RecordingBackend>());
        Printer().reset();
        rec = Printer().backendAs<RecordingBackend>();
        Printer().setScaleMode(User);
        Printer().setScaleHeight(11);
        Printer().setScaleWidth(8.5);
        Printer().setFontSize(8);
    }
    void TearDown() override { Printer().endDoc(); }

    static constexpr double W = 4.0 / 72;   // one character, inches
    static constexpr double H = 12.0 / 72;  // one line, inches

    RecordingBackend* rec = nullptr;
};

// A form of 7 x 5 inches on a 96 dpi screen, in twips.
struct Form {
    Form()
    {
        RecordingBackend::Device device;
        device.inches = QSizeF(7, 5);
        device.dpi = 96;
        device.documents = false;
        surface = std::make_unique<Surface>(std::make_unique<RecordingBackend>(device));
        rec = surface->backendAs<RecordingBackend>();
    }
    std::unique_ptr<Surface> surface;
    RecordingBackend* rec;
};

} // namespace

TEST_F(PrinterText, PrintAlignedPlacesTheTextByItsAlignment)
{
    struct Case {
        int32_t alignment;
        double expectedX;
    };
    // "Depth" is 5 characters wide; the printer's x stands at 2.5 before each call.
    const Case cases[] = {
        {0, 4.0},
        {1, 4.0 - 5 * W},          // ends at x
        {2, (4.0 - 5 * W) / 2},    // centred between 0 and x
        {3, 2.5},                  // where the printer stood
        {-1, 2.5},
    };
    for (const Case& c : cases) {
        rec->clear();
        Printer().setCurrentX(2.5);
        Global_Functions::PrintAligned(4.0, 0.125, QStringLiteral("Depth"), c.alignment);
        const auto texts = rec->ops(Kind::Text);
        ASSERT_EQ(texts.size(), 1u) << c.alignment;
        EXPECT_NEAR(texts[0].at.x(), c.expectedX, Eps) << c.alignment;
        EXPECT_NEAR(texts[0].at.y(), 0.125, Eps) << c.alignment;
        EXPECT_NEAR(Printer().currentX(), 0, Eps);
        EXPECT_NEAR(Printer().currentY(), 0.125 + H, Eps);
    }
}

TEST_F(PrinterText, PrintWrappedBreaksAWordWithAHyphenAtTheMargin)
{
    // From x 1 the margin is 1.5 - 0.15 = 1.35: seven characters start before
    // it (the seventh at 1 + 6W = 1.333), the eighth would start at 1.389.
    const float y = Global_Functions::PrintWrapped(QStringLiteral("ABCDEFGHIJ"), 1, 1.5, 2);
    EXPECT_EQ(rec->texts(), (QStringList{"A", "B", "C", "D", "E", "F", "G", "-", " H", "I", "J"}));
    const auto texts = rec->ops(Kind::Text);
    EXPECT_NEAR(texts[6].at.x(), 1 + 6 * W, Eps);
    EXPECT_NEAR(texts[7].at.x(), 1 + 7 * W, Eps);  // the hyphen where the H would have gone
    EXPECT_NEAR(texts[7].at.y(), 2, Eps);
    EXPECT_NEAR(texts[8].at.x(), 1, Eps);          // the next line starts at left with a blank
    EXPECT_NEAR(texts[8].at.y(), 2 + H, Eps);
    EXPECT_NEAR(texts[9].at.x(), 1 + 2 * W, Eps);
    // The result is the top of the line below the last one printed.
    EXPECT_NEAR(y, float(2 + 2 * H), 1e-6);
    EXPECT_NEAR(Printer().currentX(), 0, Eps);
}

TEST_F(PrinterText, PrintWrappedBreakingOnABlankPrintsNoHyphen)
{
    const float y = Global_Functions::PrintWrapped(QStringLiteral("ABCDEFG HI"), 1, 1.5, 2);
    EXPECT_EQ(rec->texts(), (QStringList{"A", "B", "C", "D", "E", "F", "G", "  ", "H", "I"}));
    EXPECT_NEAR(rec->ops(Kind::Text)[7].at.y(), 2 + H, Eps);
    EXPECT_NEAR(y, float(2 + 2 * H), 1e-6);
}

TEST_F(PrinterText, PrintWrappedShortAndEmptyTextsTakeOneLine)
{
    EXPECT_NEAR(Global_Functions::PrintWrapped(QStringLiteral(" Reef"), 1, 3, 4), float(4 + H), 1e-6);
    EXPECT_EQ(rec->texts(), (QStringList{" ", "R", "e", "e", "f"}));
    rec->clear();
    EXPECT_NEAR(Global_Functions::PrintWrapped(QString(), 1, 3, 5), float(5 + H), 1e-6);
    EXPECT_TRUE(rec->texts().isEmpty());
}

TEST_F(PrinterText, PrintWrappedKeepsACharacterOutsideTheBasicPlaneWhole)
{
    const QString shell = QString::fromUtf8("\xF0\x9F\x90\x9A");  // one character, two UTF-16 units
    Global_Functions::PrintWrapped(QStringLiteral("ABCDEFG") + shell, 1, 1.5, 2);
    EXPECT_EQ(rec->texts().last(), QStringLiteral(" ") + shell);
}

// A name pasted or brought in with several lines, printed where a one-line
// value goes: its line ends print as blanks on its own line, and nothing of
// it starts a line at the page's left edge.
TEST_F(PrinterText, AOneLineValueOfSeveralLinesPrintsOnItsOwnLine)
{
    const QString ends[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    for (const QString& end : ends) {
        SCOPED_TRACE(QString(end).replace(u'\r', QStringLiteral("CR")).replace(u'\n', QStringLiteral("LF")).toStdString());
        const QString name = QStringLiteral("North gate") + end + QStringLiteral("South pier");
        rec->clear();
        Global_Functions::printFitted(4, 2, name, 8, Global_Functions::Shrink::ToFit);
        EXPECT_EQ(rec->texts(), QStringList {QStringLiteral("North gate South pier")});
        EXPECT_NEAR(Printer().currentY(), 2 + H, Eps);
        rec->clear();
        const float below = Global_Functions::PrintWrapped(name, 4, 8, 2);
        EXPECT_EQ(rec->texts().join(QString()), QStringLiteral("North gate South pier"));
        for (const Op& op : rec->ops(Kind::Text)) {
            EXPECT_GE(op.at.x(), 4 - Eps) << op.text.toStdString();
            EXPECT_NEAR(op.at.y(), 2, Eps) << op.text.toStdString();
        }
        EXPECT_NEAR(below, float(2 + H), 1e-6);
    }
}

// A printer whose widths are not in proportion to the size at all: the
// whole value measures a hair wider than its room at every size, as a size
// rounded to the device and hinted can leave it. How often the whole value
// was measured is counted.
class StubbornWidths : public RecordingBackend {
public:
    StubbornWidths(const QString& value, double roomPx) : value_(value), roomPx_(roomPx) { }
    double textWidth(const QString& text, const Font& font) const override
    {
        const double width = RecordingBackend::textWidth(text, font);
        if (text != value_)
            return width;
        ++measured;
        return std::max(width, roomPx_ * 1.00001);
    }
    mutable int measured = 0;

private:
    QString value_;
    double roomPx_;
};

// Made smaller until it fits, a value ends: each size tried after the first
// is a tenth of a point smaller at least, so one too wide at every size is
// cut at 5 points after a few dozen measurements, not tens of thousands.
TEST_F(PrinterText, AValueTooWideAtEverySizeIsCutAtFivePointsAfterFewSizes)
{
    const QString value = QStringLiteral("Reef");
    auto backend = std::make_unique<StubbornWidths>(value, 0.2 * 600);
    StubbornWidths* stubborn = backend.get();
    Printer().setBackend(std::move(backend));
    rec = stubborn;
    Global_Functions::printFitted(4, 2, value, 4.2, Global_Functions::Shrink::ToFit);
    ASSERT_EQ(rec->ops(Kind::Text).size(), 1u);
    const Op printed = rec->ops(Kind::Text).front();
    EXPECT_DOUBLE_EQ(printed.font.size, 5);
    EXPECT_TRUE(printed.text.endsWith(QChar(0x2026))) << printed.text.toStdString();
    // From 8 points down to 5 by a tenth at least: some thirty sizes.
    EXPECT_LE(stubborn->measured, 40);
    EXPECT_EQ(Printer().font().size, 8);
    EXPECT_NEAR(Printer().currentY(), 2 + H, Eps);
}

// The longest head of a text that fits a width (a character is 4/72 inch at
// 8 pt here, so 18 fit an inch), with what follows it, whatever the text's
// length, and never half a character outside the basic plane.
TEST_F(PrinterText, FittingLengthIsTheLongestHeadThatFits)
{
    const QString shell = QString::fromUtf8("\xF0\x9F\x90\x9A"); // one character, two UTF-16 units
    const struct {
        const char* name;
        QString text;
        QString suffix;
        qsizetype fits;
    } cases[] = {
        {"empty", QString(), QString(), 0},
        {"short", QStringLiteral("Reef"), QString(), 4},
        {"just fits", QString(18, u'x'), QString(), 18},
        {"one too many", QString(19, u'x'), QString(), 18},
        {"with what follows", QString(40, u'x'), QStringLiteral("\u2026"), 17},
        {"a million characters", QString(1000000, u'x'), QString(), 18},
        {"nothing fits beside the suffix", QStringLiteral("Reef"), QString(19, u'.'), 0},
        {"a pair across the edge", QString(17, u'x') + shell + QStringLiteral("yy"), QString(), 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Global_Functions::FittingLength(c.text, 1.0 + Eps, c.suffix), c.fits);
    }
}

TEST(TextDraw, DrawTextRightAlignsShortNumbersInAFourCharacterField)
{
    struct Case {
        QString text;
        uint8_t align;
        double expectedX;
    };
    const Case cases[] = {
        {QStringLiteral("1234"), 1, 600},
        {QStringLiteral("5"), 1, 600 + 210},
        {QStringLiteral("123456"), 1, 600 - 140},
        {QStringLiteral("5"), 0, 600},
        {QStringLiteral("5"), 2, 600},
    };
    for (const Case& c : cases) {
        Form form;
        TextDrawModule::DrawText(*form.surface, 600, 3600, QStringLiteral("Arial"), 8, rgb(0, 0, 0), c.text, c.align);
        const auto texts = form.rec->ops(Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_NEAR(texts[0].at.x(), c.expectedX, Eps) << c.text.toStdString() << " align " << int(c.align);
        EXPECT_NEAR(texts[0].at.y(), 3600, Eps);
    }
}

TEST(TextDraw, DrawTextLeavesTheFormsFontAndColourSetAndEndsTheLine)
{
    Form form;
    TextDrawModule::DrawText(*form.surface, 720, 8400, QStringLiteral("Arial"), 8, rgb(192, 0, 0),
                             QStringLiteral("Model: DA"), 0);
    const Op text = form.rec->ops(Kind::Text).at(0);
    EXPECT_EQ(text.font.name, QStringLiteral("Arial"));
    EXPECT_EQ(text.font.size, 8);
    EXPECT_EQ(text.color, rgb(192, 0, 0));
    EXPECT_EQ(form.surface->font().name, QStringLiteral("Arial"));
    EXPECT_EQ(form.surface->foreColor(), rgb(192, 0, 0));
    EXPECT_NEAR(form.surface->currentX(), 0, Eps);
    EXPECT_NEAR(form.surface->currentY(), 8400 + 12 * 20, Eps);  // 12 pt in twips
}

TEST(TextDraw, DrawRotatedTextTurnsTheTextInItsOwnFont)
{
    struct Case {
        float angle;
        double expectedAngle;
    };
    const Case cases[] = {{90, 90}, {270, 270}, {0.25f, 0.2}, {0.75f, 0.8}};  // tenths, halves to even
    for (const Case& c : cases) {
        Form form;
        form.surface->setFontName(QStringLiteral("MS Sans Serif"));
        form.surface->setFontSize(8.25);
        TextDrawModule::DrawRotatedText(*form.surface, QStringLiteral("DEPTH (FT)"), 80, 7920, QStringLiteral("Arial"), 8,
                                        c.angle, 400, int32_t(rgb(0, 0, 255)));
        const auto texts = form.rec->ops(Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        const Op& op = texts[0];
        EXPECT_NEAR(op.angle, c.expectedAngle, 1e-12) << c.angle;
        EXPECT_EQ(op.atPx, QPointF(5, 528));   // 80 and 7920 twips at 15 to the pixel
        EXPECT_EQ(op.cellHeightPx, -11);       // 8 pt at 96 dpi, as a character height
        EXPECT_EQ(op.font.name, QStringLiteral("Arial"));
        EXPECT_EQ(op.font.weight, 400);
        EXPECT_FALSE(op.font.italic || op.font.underline || op.font.strikethrough);
        EXPECT_EQ(op.color, rgb(0, 0, 255));
        // The form keeps its own font and takes the colour; the line is ended.
        EXPECT_EQ(form.surface->font().name, QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(form.surface->font().size, 8.25);
        EXPECT_EQ(form.surface->foreColor(), rgb(0, 0, 255));
        EXPECT_NEAR(form.surface->currentY(), 7920 + 8.25 * 1.5 * 20, 1e-6);
    }
}

TEST_F(PrinterText, RotatorLeavesTheDevicesScaleAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(Surface&)> setUp;
    };
    const Case cases[] = {
        {"inch user scale", [](Surface& s) { s.setScaleMode(User); s.setScaleHeight(11); s.setScaleWidth(8.5); }},
        {"offset user scale, y up", [](Surface& s) { s.scale(0.1, 11.3, 8.6, 0.3); }},
        {"inches", [](Surface& s) { s.setScaleMode(Inches); }},
        {"twips", [](Surface& s) { s.scale(); }},
    };
    for (const Case& c : cases) {
        Surface& p = Printer();
        c.setUp(p);
        p.setCurrentX(1.2);
        p.setCurrentY(3.4);
        const int mode = p.scaleMode();
        const double left = p.scaleLeft(), top = p.scaleTop(), width = p.scaleWidth(), height = p.scaleHeight();

        cRotator rotator;
        rotator.Device(p);
        rotator.Angle(90);
        rotator.PrintText(QStringLiteral("DEPTH (FT)"));

        EXPECT_EQ(p.scaleMode(), mode) << c.name;
        EXPECT_EQ(p.scaleLeft(), left) << c.name;
        EXPECT_EQ(p.scaleTop(), top) << c.name;
        EXPECT_EQ(p.scaleWidth(), width) << c.name;
        EXPECT_EQ(p.scaleHeight(), height) << c.name;
        EXPECT_EQ(p.currentX(), 1.2) << c.name;
        EXPECT_EQ(p.currentY(), 3.4) << c.name;
        // The text lands where the position is on the device.
        const Op op = rec->ops(Kind::Text).back();
        EXPECT_NEAR(op.atPx.x(), p.toPixelX(1.2), 0.5) << c.name;
        EXPECT_NEAR(op.atPx.y(), p.toPixelY(3.4), 0.5) << c.name;
    }
}

TEST_F(PrinterText, RotatorRoundsPixelPositionsHalfToEven)
{
    // 2550 x 3300 units over 5100 x 6600 pixels: two pixels to the unit.
    Printer().scale(0, 0, 2550, 3300);
    cRotator rotator;
    rotator.Device(Printer());
    rotator.Angle(90);
    struct Case {
        double x, y;
        QPointF px;
    };
    const Case cases[] = {
        {0.25, 0.75, {0, 2}},   // 0.5 -> 0, 1.5 -> 2
        {1.25, 1.75, {2, 4}},   // 2.5 -> 2, 3.5 -> 4
        {0.3, 0.2, {1, 0}},
    };
    for (const Case& c : cases) {
        Printer().setCurrentX(c.x);
        Printer().setCurrentY(c.y);
        rotator.PrintText(QStringLiteral("T"));
        EXPECT_EQ(rec->ops(Kind::Text).back().atPx, c.px) << c.x << "," << c.y;
    }
    EXPECT_EQ(rotator.Angle(), 90);
}

TEST_F(PrinterText, RotatorBuildsItsFontFromTheDevicesFont)
{
    Surface& p = Printer();
    p.setFontName(QStringLiteral("A very long face name that needs cutting"));
    p.setFontSize(8);
    p.setFontItalic(true);
    p.setFontStrikethrough(true);
    p.setFontBold(true);
    p.setForeColor(rgb(0, 0, 0));
    cRotator rotator;
    rotator.Device(p);
    rotator.Angle(270);
    p.setCurrentX(0.25);
    p.setCurrentY(2);
    rotator.PrintText(QStringLiteral("TIME"));

    const Op op = rec->ops(Kind::Text).back();
    EXPECT_EQ(op.cellHeightPx, 66);  // 600 x 8 \ 72: the whole cell
    EXPECT_EQ(op.angle, 270);
    EXPECT_EQ(op.font.name, QStringLiteral("A very long face name that need"));
    EXPECT_TRUE(op.font.italic);
    EXPECT_TRUE(op.font.strikethrough);
    EXPECT_FALSE(op.font.underline);
    EXPECT_EQ(op.font.weight, 700);
    EXPECT_EQ(op.atPx, QPointF(150, 1200));
    // The device's own font is untouched.
    EXPECT_EQ(p.font().size, 8);
}

TEST(Rotator, CellHeightDropsTheRemainder)
{
    RecordingBackend::Device device;
    device.dpi = 300;
    Surface s(std::make_unique<RecordingBackend>(device));
    s.setFontSize(8.25);
    cRotator rotator;
    rotator.Device(s);
    rotator.PrintText(QStringLiteral("x"));
    EXPECT_EQ(s.backendAs<RecordingBackend>()->ops(Kind::Text).back().cellHeightPx, 34);  // 2475 \ 72
}

TEST(Rotator, PrintingWithoutADeviceFails)
{
    cRotator rotator;
    try {
        rotator.PrintText(QStringLiteral("x"));
        ADD_FAILURE() << "printed without a device";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.number(), 91);
    }
}
