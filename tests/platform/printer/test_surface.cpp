// The drawing model, checked exactly on the recording backend: a letter page
// at 600 dots per inch whose characters advance half their point size and
// whose lines are one and a half times the point size.
#include "platform/printer/Backends.h"

#include <gtest/gtest.h>

#include <functional>

using namespace printer;
using Kind = Op::Kind;

namespace {

// A tolerance for floating-point arithmetic only; the recording backend's numbers are exact.
constexpr double Eps = 1e-9;

// The printouts' set-up: a user scale of 8.5 x 11 inches, 8 pt text.
class SurfaceTest : public ::testing::Test {
protected:
    SurfaceTest() : surface(std::make_unique<RecordingBackend>())
    {
        rec = surface.backendAs<RecordingBackend>();
        surface.setScaleMode(User);
        surface.setScaleHeight(11);
        surface.setScaleWidth(8.5);
        surface.setFontName(QStringLiteral("Arial"));
        surface.setFontSize(8);
    }

    // An 8 pt character advances 4 points, that is 4/72 inch; an 8 pt line is 12 points, 12/72
    // inch.
    static constexpr double W = 4.0 / 72;   // one 8 pt character, inches
    static constexpr double H = 12.0 / 72;  // one 8 pt line, inches

    Surface surface;
    RecordingBackend* rec = nullptr;
};

// Compares a recorded op's text and its position in user units.
void expectAt(const Op& op, const QString& text, double x, double y)
{
    EXPECT_EQ(op.text, text);
    EXPECT_NEAR(op.at.x(), x, Eps) << text.toStdString();
    EXPECT_NEAR(op.at.y(), y, Eps) << text.toStdString();
}

} // namespace

TEST_F(SurfaceTest, PrintWithoutLineEndAdvancesXAndLineEndReturnsToTheLeftOneLineDown)
{
    surface.setCurrentX(1);
    surface.setCurrentY(2);
    // "AB" advances x by two characters, 1 + 2W, and leaves y alone.
    surface.print(QStringLiteral("AB"), false);
    EXPECT_NEAR(surface.currentX(), 1 + 2 * W, Eps);
    EXPECT_NEAR(surface.currentY(), 2, Eps);

    // "C" is drawn where "AB" ended; the line end then puts x at the scale's left edge, 0, not at
    // the x the line started from.
    surface.print(QStringLiteral("C"));
    EXPECT_NEAR(surface.currentX(), 0, Eps);
    EXPECT_NEAR(surface.currentY(), 2 + H, Eps);

    // Ending a line without text draws nothing and still moves one line.
    surface.print();
    EXPECT_NEAR(surface.currentY(), 2 + 2 * H, Eps);

    const auto texts = rec->ops(Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    expectAt(texts[0], QStringLiteral("AB"), 1, 2);
    expectAt(texts[1], QStringLiteral("C"), 1 + 2 * W, 2);
    EXPECT_EQ(texts[1].font.name, QStringLiteral("Arial"));
    EXPECT_EQ(texts[1].font.size, 8);
}

TEST_F(SurfaceTest, LineBreaksInsideATextStartNewLinesAtTheLeftEdge)
{
    surface.setCurrentX(1);
    surface.setCurrentY(1);
    // "\r\n", "\n" and a lone "\r" each start a new line at x 0; after "f" the position is one
    // character in, W.
    surface.print(QStringLiteral("ab\r\ncd\ne\rf"), false);
    const auto texts = rec->ops(Kind::Text);
    ASSERT_EQ(texts.size(), 4u);
    expectAt(texts[0], QStringLiteral("ab"), 1, 1);
    expectAt(texts[1], QStringLiteral("cd"), 0, 1 + H);
    expectAt(texts[2], QStringLiteral("e"), 0, 1 + 2 * H);
    expectAt(texts[3], QStringLiteral("f"), 0, 1 + 3 * H);
    EXPECT_NEAR(surface.currentX(), W, Eps);
    EXPECT_NEAR(surface.currentY(), 1 + 3 * H, Eps);
    // The width is that of the longest line, six characters, and the height counts both lines.
    EXPECT_NEAR(surface.textWidth(QStringLiteral("ab\r\nlonger")), 6 * W, Eps);
    EXPECT_NEAR(surface.textHeight(QStringLiteral("ab\r\nlonger")), 2 * H, Eps);
}

TEST_F(SurfaceTest, UserScaleMapsOverTheAreaOfTheCurrentOrientation)
{
    // At 600 dots per inch, 8.5 inches is 5100 pixels and 11 inches is 6600.
    EXPECT_NEAR(surface.toPixelX(8.5), 5100, Eps);
    EXPECT_NEAR(surface.toPixelY(11), 6600, Eps);
    EXPECT_NEAR(surface.fromPixelX(600), 1, Eps);

    // The printouts set the orientation after the scale: the scale stays as
    // numbers and spreads over the turned page.
    surface.setOrientation(Landscape);
    EXPECT_EQ(surface.scaleWidth(), 8.5);
    // After turning, the same 8.5 units spread over the 11-inch width, 6600 pixels.
    EXPECT_NEAR(surface.toPixelX(8.5), 6600, Eps);
    surface.setScaleHeight(8.5);
    surface.setScaleWidth(11);
    EXPECT_NEAR(surface.toPixelX(1), 600, Eps);
    // With the scale swapped to match, a unit is an inch again, so text widths come out as before.
    EXPECT_NEAR(surface.textWidth(QStringLiteral("abc")), 3 * W, Eps);

    // A scale with its origin elsewhere and y up.
    surface.scale(1, 8.5, 12, 0);
    EXPECT_EQ(surface.scaleMode(), User);
    EXPECT_EQ(surface.scaleLeft(), 1);
    EXPECT_EQ(surface.scaleHeight(), -8.5);
    EXPECT_NEAR(surface.toPixelX(1), 0, Eps);
    EXPECT_NEAR(surface.toPixelY(8.5), 0, Eps);
    EXPECT_NEAR(surface.toPixelY(0), 5100, Eps);
}

TEST(SurfaceScale, FixedModesMeasureTheAreaAndConvert)
{
    Surface s(std::make_unique<RecordingBackend>());
    EXPECT_EQ(s.scaleMode(), Twips);  // as a fresh printer
    // A fresh surface measures in twips: 8.5 inches times 1440 is 12240.
    EXPECT_NEAR(s.scaleWidth(), 8.5 * 1440, Eps);
    s.setScaleMode(Pixels);
    EXPECT_NEAR(s.scaleWidth(), 5100, Eps);
    s.setScaleMode(Inches);
    EXPECT_NEAR(s.scaleHeight(), 11, Eps);
    // scaleX and scaleY convert a value between two modes without changing the surface's own mode.
    EXPECT_NEAR(s.scaleX(1, Inches, Twips), 1440, Eps);
    EXPECT_NEAR(s.scaleY(600, Pixels, Inches), 1, Eps);

    // Setting one dimension switches to a user scale and keeps the rest.
    s.setScaleMode(Twips);
    // Setting only the height to 11 switches to User and keeps the width at 12240, so one
    // horizontal unit is a twip while one vertical unit is an inch.
    s.setScaleHeight(11);
    EXPECT_EQ(s.scaleMode(), User);
    EXPECT_NEAR(s.scaleWidth(), 8.5 * 1440, Eps);
    EXPECT_EQ(s.scaleHeight(), 11);
    EXPECT_NEAR(s.scaleX(1, Inches, User), 1440, Eps);
    EXPECT_NEAR(s.scaleY(1, User, Inches), 1, Eps);

    // A fixed mode again drops the user origin.
    s.scale(2, 3, 4, 5);
    // Leaving User for a fixed mode resets the origin that scale set to (2,3).
    s.setScaleMode(Inches);
    EXPECT_EQ(s.scaleLeft(), 0);
    EXPECT_EQ(s.scaleTop(), 0);
}

TEST(SurfaceScale, ValuesOutOfRangeAreRefusedAndChangeNothing)
{
    Surface s(std::make_unique<RecordingBackend>());
    // These are the reference values that every refused change below must leave intact.
    s.scale(0, 0, 8.5, 11);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"width 0", [&] { s.setScaleWidth(0); }},
        {"height 0", [&] { s.setScaleHeight(0); }},
        {"empty scale", [&] { s.scale(1, 1, 1, 2); }},
        {"mode 4", [&] { s.setScaleMode(4); }},
        {"pen 0", [&] { s.setDrawWidth(0); }},
        {"style 3", [&] { s.setDrawStyle(3); }},
        {"orientation 0", [&] { s.setOrientation(0); }},
        {"size 0", [&] { s.setFontSize(0); }},
    };
    // Each bad value must throw a PrinterError numbered 380; the checks after the loop show that
    // nothing was changed by any of them.
    for (const auto& [name, change] : cases) {
        try {
            change();
            ADD_FAILURE() << name << " was accepted";
        } catch (const PrinterError& e) {
            EXPECT_EQ(e.number(), 380) << name;
        }
    }
    EXPECT_EQ(s.scaleMode(), User);
    EXPECT_EQ(s.scaleWidth(), 8.5);
    EXPECT_EQ(s.scaleHeight(), 11);
    EXPECT_EQ(s.drawWidth(), 1);
    EXPECT_EQ(s.drawStyle(), Solid);
    EXPECT_EQ(s.orientation(), Portrait);
    // A fresh surface's font size is 10, and a refused size leaves it there.
    EXPECT_EQ(s.font().size, 10);
}

TEST_F(SurfaceTest, LinesAndBoxesUseThePenAndLeaveThePositionAtTheirEnd)
{
    // The colour is stored with red in the low byte and blue in the high one, so rgb(0,89,132)
    // reads as 0x845900.
    surface.setForeColor(rgb(0, 89, 132));
    surface.setDrawWidth(10);
    surface.setDrawStyle(Dot);
    surface.line(1, 2, 3, 4);
    EXPECT_EQ(surface.currentX(), 3);
    EXPECT_EQ(surface.currentY(), 4);

    // An explicit colour applies to this box only; the position still moves to the box's far
    // corner.
    surface.line(0.5, 0.5, 1.5, 1, rgb(255, 0, 0), Surface::Shape::Box);
    EXPECT_EQ(surface.currentX(), 1.5);
    EXPECT_EQ(surface.currentY(), 1);
    surface.line(2, 2, 2.5, 2.5, Surface::Shape::FilledBox);
    EXPECT_EQ(surface.foreColor(), rgb(0, 89, 132));  // an explicit colour leaves the fore colour

    ASSERT_EQ(rec->count(Kind::Line), 1);
    const Op line = rec->ops(Kind::Line)[0];
    EXPECT_EQ(line.at, QPointF(1, 2));
    EXPECT_EQ(line.to, QPointF(3, 4));
    // The line ends at x 3 inches, 1800 pixels at 600 dots per inch.
    EXPECT_NEAR(line.toPx.x(), 1800, Eps);
    EXPECT_EQ(line.color, 0x845900u);  // &HBBGGRR
    EXPECT_EQ(line.drawWidth, 10);
    EXPECT_EQ(line.drawStyle, Dot);
    ASSERT_EQ(rec->count(Kind::Box), 1);
    EXPECT_EQ(rec->ops(Kind::Box)[0].color, rgb(255, 0, 0));
    ASSERT_EQ(rec->count(Kind::FilledBox), 1);
    EXPECT_EQ(rec->ops(Kind::FilledBox)[0].color, rgb(0, 89, 132));
}

TEST_F(SurfaceTest, NewPageResetsThePositionAndKeepsFontPenAndScale)
{
    surface.setFontBold(true);
    surface.setFontUnderline(true);
    surface.setFontSize(9);
    surface.setForeColor(rgb(0, 0, 192));
    surface.setDrawWidth(2);
    surface.setCurrentX(3);
    surface.setCurrentY(4);
    surface.print(QStringLiteral("page 1"), false);

    // The page turn puts the position back at (0,0) while font, colour and pen carry over.
    surface.newPage();
    EXPECT_EQ(surface.currentX(), 0);
    EXPECT_EQ(surface.currentY(), 0);
    surface.print(QStringLiteral("page 2"));
    surface.line(0, 1, 8.5, 1);

    const auto& ops = rec->ops();
    // The ops are StartDoc, the page 1 text, NewPage, the page 2 text and the line; the line's end
    // at 8.5 inches is 5100 pixels.
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0].kind, Kind::StartDoc);
    EXPECT_EQ(ops[2].kind, Kind::NewPage);
    const Op& second = ops[3];
    expectAt(second, QStringLiteral("page 2"), 0, 0);
    EXPECT_TRUE(second.font.bold());
    EXPECT_TRUE(second.font.underline);
    EXPECT_EQ(second.font.size, 9);
    EXPECT_EQ(second.color, rgb(0, 0, 192));
    EXPECT_EQ(ops[4].drawWidth, 2);
    EXPECT_NEAR(ops[4].toPx.x(), 5100, Eps);
}

TEST_F(SurfaceTest, TheFirstDrawingOpensADocumentWhichEndsOnce)
{
    surface.setCopies(0);  // the copies of a dialog never shown
    surface.setOrientation(Landscape);
    surface.setCurrentX(1);
    // Copies and orientation are only settings until the first drawing; nothing is recorded before
    // it.
    EXPECT_FALSE(surface.documentOpen());
    EXPECT_TRUE(rec->ops().empty());

    surface.print(QStringLiteral("one"));
    EXPECT_TRUE(surface.documentOpen());
    const Op start = rec->ops()[0];
    EXPECT_EQ(start.kind, Kind::StartDoc);
    EXPECT_EQ(start.orientation, Landscape);
    // A copy count of 0 is sent to the backend as 1.
    EXPECT_EQ(start.copies, 1);

    surface.endDoc();
    // A second endDoc with no open document records nothing.
    surface.endDoc();
    EXPECT_EQ(rec->count(Kind::EndDoc), 1);
    EXPECT_FALSE(surface.documentOpen());

    // Drawing afterwards is a new document with the settings kept.
    surface.setCopies(3);
    surface.print(QStringLiteral("two"));
    EXPECT_EQ(rec->count(Kind::StartDoc), 2);
    EXPECT_EQ(rec->ops(Kind::StartDoc)[1].copies, 3);
    EXPECT_EQ(rec->ops(Kind::Text)[1].font.size, 8);
    { EndDocGuard guard(surface); }
    EXPECT_EQ(rec->count(Kind::EndDoc), 2);
}

TEST_F(SurfaceTest, AGuardEndsTheDocumentExactlyOnceOnEveryPath)
{
    // A printout that fails at its third line.
    auto printout = [&] {
        EndDocGuard guard(surface);
        for (int i = 0; i < 5; ++i)
            surface.print(QStringLiteral("line %1").arg(i));
        surface.endDoc();
    };
    rec->failAt(Kind::Text, 3);
    EXPECT_THROW(printout(), PrinterError);
    EXPECT_FALSE(surface.documentOpen());
    EXPECT_EQ(rec->texts(), (QStringList{"line 0", "line 1"}));
    EXPECT_EQ(rec->count(Kind::EndDoc), 1);

    // The same printout without a failure: its own end, none from the guard.
    rec->clear();
    printout();
    EXPECT_EQ(rec->count(Kind::EndDoc), 1);

    // An end that fails is not tried again by the guard.
    rec->clear();
    // When EndDoc itself fails it is not recorded, the document counts as closed and the guard
    // does not try again.
    rec->failAt(Kind::EndDoc);
    EXPECT_THROW(printout(), PrinterError);
    EXPECT_FALSE(surface.documentOpen());
    EXPECT_EQ(rec->count(Kind::EndDoc), 0);

    // A printer that cannot start leaves nothing to end; the next print tries again.
    rec->clear();
    // A failed start records nothing and leaves the document closed, so the next printout starts a
    // fresh document and ends it normally.
    rec->failAt(Kind::StartDoc);
    EXPECT_THROW(printout(), PrinterError);
    EXPECT_FALSE(surface.documentOpen());
    EXPECT_TRUE(rec->ops().empty());
    printout();
    EXPECT_EQ(rec->count(Kind::StartDoc), 1);
    EXPECT_EQ(rec->count(Kind::EndDoc), 1);
}

TEST_F(SurfaceTest, KillDocAbandonsTheDocumentWithoutEndingIt)
{
    surface.print(QStringLiteral("draft"));
    surface.killDoc();
    // After killDoc the document is closed, so this endDoc records no EndDoc.
    surface.endDoc();
    EXPECT_FALSE(surface.documentOpen());
    EXPECT_EQ(rec->count(Kind::KillDoc), 1);
    EXPECT_EQ(rec->count(Kind::EndDoc), 0);
}

TEST(SurfacePicture, APictureHasNoDocumentsOrPages)
{
    RecordingBackend::Device form;
    form.inches = QSizeF(5, 4);
    // At 96 dots per inch a pixel is 1440/96 = 15 twips, so (720,1440) twips lands at pixel
    // (48,96).
    form.dpi = 96;
    form.documents = false;
    Surface s(std::make_unique<RecordingBackend>(form));
    auto* rec = s.backendAs<RecordingBackend>();
    s.setCurrentX(720);
    s.setCurrentY(1440);
    s.print(QStringLiteral("label"));
    s.newPage();
    s.endDoc();
    // On a surface without documents, no StartDoc, NewPage or EndDoc is recorded, only the text;
    // the position is still back at y 0 afterwards.
    EXPECT_EQ(rec->ops().size(), 1u);
    EXPECT_EQ(rec->ops()[0].atPx, QPointF(48, 96));  // twips at 15 to the pixel
    EXPECT_EQ(s.currentY(), 0);

    s.setBackColor(rgb(255, 255, 255));
    s.setCurrentX(10);
    // cls records a Clear in the back colour and puts the position back at 0.
    s.cls();
    EXPECT_EQ(rec->ops().back().kind, Kind::Clear);
    EXPECT_EQ(rec->ops().back().color, 0xFFFFFFu);
    EXPECT_EQ(s.currentX(), 0);
}

TEST_F(SurfaceTest, BoldFollowsTheWeight)
{
    // Weight 700 reads as bold, clearing bold sets the weight to 400, and 550 does not count as
    // bold.
    surface.setFontWeight(700);
    EXPECT_TRUE(surface.font().bold());
    surface.setFontBold(false);
    EXPECT_EQ(surface.font().weight, 400);
    surface.setFontWeight(550);
    EXPECT_FALSE(surface.font().bold());
}

TEST_F(SurfaceTest, APictureTakesItsOwnSizeOrTheSizeGiven)
{
    // 96 by 48 pixels at 96 dots per inch is 1 by 0.5 inches, so the first picture placed at (1,2)
    // ends near (2,2.5); with a size of 4 by 3 given, it ends at (5,5).
    QImage image(96, 48, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);  // 96 dots per inch
    image.setDotsPerMeterY(3780);
    surface.setCurrentX(0.25);
    surface.paintPicture(image, 1, 2);
    surface.paintPicture(image, 1, 2, 4, 3);
    const auto pictures = rec->ops(Kind::Picture);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NEAR(pictures[0].to.x(), 2, 1e-3);
    EXPECT_NEAR(pictures[0].to.y(), 2.5, 1e-3);
    EXPECT_EQ(pictures[1].to, QPointF(5, 5));
    // Painting a picture leaves the position where it was.
    EXPECT_EQ(surface.currentX(), 0.25);
}

TEST_F(SurfaceTest, DeviceTextLandsAtItsPixelPositionAndLeavesThePosition)
{
    LogFont font;
    // The height is a cell height in pixels; an escapement of 900 tenths of a degree is recorded
    // as an angle of 90.
    font.height = 66;
    font.escapement = 900;
    font.weight = 700;
    font.italic = true;
    font.faceName = QStringLiteral("A face name far longer than thirty-one characters");
    surface.setCurrentX(2);
    surface.setCurrentY(3);
    surface.setForeColor(rgb(0, 0, 255));
    // Pixel (300,1200) at 600 dots per inch is (0.5,2) inches on the user scale, while the
    // surface's own position stays at (2,3).
    surface.textOut(300, 1200, QStringLiteral("DEPTH"), font);
    // An empty text records nothing.
    surface.textOut(0, 0, QString(), font);

    EXPECT_EQ(surface.currentX(), 2);
    EXPECT_EQ(surface.currentY(), 3);
    ASSERT_EQ(rec->count(Kind::Text), 1);
    const Op op = rec->ops(Kind::Text)[0];
    EXPECT_EQ(op.atPx, QPointF(300, 1200));
    EXPECT_NEAR(op.at.x(), 0.5, Eps);
    EXPECT_NEAR(op.at.y(), 2, Eps);
    EXPECT_EQ(op.angle, 90);
    EXPECT_EQ(op.cellHeightPx, 66);
    // The face name is cut to its first 31 characters.
    EXPECT_EQ(op.font.name, QStringLiteral("A face name far longer than thi"));
    EXPECT_TRUE(op.font.bold());
    EXPECT_TRUE(op.font.italic);
    EXPECT_EQ(op.color, rgb(0, 0, 255));
}

TEST(SystemPrinter, IsOneObjectWhoseBackendTestsReplace)
{
    // Printer() returns the same object on every call, so a backend set here is seen by later
    // callers.
    Surface& p = Printer();
    EXPECT_EQ(&p, &Printer());
    p.setBackend(std::make_unique<RecordingBackend>());
    // reset brings back the defaults, font size 10 and twips, while keeping the backend set above.
    p.reset();
    p.setFontSize(12);
    p.print(QStringLiteral("x"));
    auto* rec = Printer().backendAs<RecordingBackend>();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->texts(), QStringList{"x"});
    p.endDoc();
    p.reset();
    EXPECT_EQ(p.font().size, 10);
    EXPECT_EQ(p.scaleMode(), Twips);
}
