// Drawing on a picture: where the ink lands on the pixels.
#include "platform/printer/Backends.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace printer;

namespace {

// The bounding box of every pixel that is not white.
QRect inkBox(const QImage& image)
{
    // A default QRect is null, and uniting a null rect with another gives the other, so an
    // all-white image yields an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct Picture {
    // The Surface owns the backend; the typed pointer read back through backendAs lets the test
    // see the image. Pixels mode makes surface coordinates equal image pixels, so a line at y 20
    // lands on pixel row 20.
    explicit Picture(QSize size) : surface(std::make_unique<ImageBackend>(size))
    {
        image = surface.backendAs<ImageBackend>();
        surface.setScaleMode(Pixels);
    }
    Surface surface;
    ImageBackend* image;
};

} // namespace

TEST(ImageSurface, TextHangsFromTheTopOfItsCell)
{
    Picture p(QSize(400, 200));
    Font font;
    font.name = QStringLiteral("DejaVu Sans");
    font.size = 20;
    p.surface.setFont(font);
    p.surface.setCurrentX(50);
    p.surface.setCurrentY(60);
    p.surface.print(QStringLiteral("HHHH"), false);

    // A 1x1 image with the same dots per metre gives font metrics at the drawing's resolution, so
    // ascent and cap height come out in the same pixels as the ink.
    QImage reference(1, 1, QImage::Format_RGB32);
    reference.setDotsPerMeterX(p.image->image().dotsPerMeterX());
    reference.setDotsPerMeterY(p.image->image().dotsPerMeterY());
    QFont qfont(font.name);
    qfont.setPointSizeF(font.size);
    const QFontMetricsF fm(qfont, &reference);
    const QRect ink = inkBox(p.image->image());
    // The cap of an H sits one ascent less its cap height below the cell's top.
    EXPECT_NEAR(ink.top(), 60 + fm.ascent() - fm.capHeight(), 2);
    // The ink starts at the x that was set and ends near the x that print left behind, so the
    // advance matches the drawn width within a few pixels.
    EXPECT_NEAR(ink.left(), 50, 4);
    EXPECT_NEAR(ink.right(), p.surface.currentX(), 4);
}

TEST(ImageSurface, LinesTakeColourWidthAndStyle)
{
    Picture p(QSize(200, 100));
    p.surface.setForeColor(rgb(255, 0, 0));
    p.surface.setDrawWidth(5);
    p.surface.line(20, 20, 180, 20);
    p.surface.setDrawWidth(1);
    p.surface.setDrawStyle(Dot);
    p.surface.line(20, 60, 180, 60, rgb(0, 0, 0));

    const QImage& img = p.image->image();
    EXPECT_EQ(QColor(img.pixel(100, 20)), QColor(255, 0, 0));
    // The 5-wide line spans rows 18 to 22; counting red pixels down column 100 allows one row
    // either way for antialiasing.
    int thick = 0;
    for (int y = 10; y < 30; ++y)
        thick += QColor(img.pixel(100, y)) == QColor(255, 0, 0) ? 1 : 0;
    EXPECT_GE(thick, 4);
    EXPECT_LE(thick, 6);
    int inked = 0;
    // Of the 160 columns along the dotted line, more than 40 and fewer than 120 are inked, so the
    // line has both dots and gaps.
    for (int x = 20; x < 180; ++x)
        inked += (img.pixel(x, 60) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    EXPECT_GT(inked, 40);   // dots
    EXPECT_LT(inked, 120);  // and gaps
}

TEST(ImageSurface, APictureCopiesIntoAnotherAtItsScaleAndClsWipes)
{
    Picture graph(QSize(100, 50));
    graph.surface.scale(0, 0, 60, 30);  // seconds across, feet down
    // On the 60 by 30 scale, a filled box from (0,0) to (30,30) covers the left half of the
    // picture.
    graph.surface.line(0, 0, 30, 30, rgb(255, 0, 0), Surface::Shape::FilledBox);

    Picture copy(QSize(200, 100));
    copy.surface.scale(0, 0, 60, 30);
    // The 100x50 source is stretched over 0 to 60 and 0 to 30 on a 200x100 picture, so its left
    // half fills pixels 0 to 99: (50,50) is red and (150,50) stays white.
    copy.surface.paintPicture(graph.image->image(), 0, 0, 60, 30);
    const QImage& img = copy.image->image();
    EXPECT_EQ(QColor(img.pixel(50, 50)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(150, 50)), QColor(Qt::white));

    copy.surface.setBackColor(rgb(255, 255, 255));
    copy.surface.cls();
    EXPECT_TRUE(inkBox(copy.image->image()).isEmpty());
}

TEST(ImageSurface, ResizingKeepsTheDrawingAndTellsTheViewer)
{
    Picture p(QSize(50, 50));
    int changes = 0;
    // Two notifications are expected in all, across the filled box and the resize.
    p.image->setChangedHandler([&] { ++changes; });
    p.surface.line(5, 5, 15, 15, rgb(0, 0, 0), Surface::Shape::FilledBox);
    p.image->resize(QSize(80, 60));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(p.image->image().size(), QSize(80, 60));
    // In Pixels mode the scale follows the new image width, and the old drawing keeps its pixels
    // while the added area is white.
    EXPECT_EQ(p.surface.scaleWidth(), 80);
    EXPECT_EQ(QColor(p.image->image().pixel(10, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(p.image->image().pixel(70, 50)), QColor(Qt::white));
}

TEST(ImageSurface, PolygonsFillWithoutAnOutline)
{
    Picture p(QSize(100, 100));
    // Ten units over 100 pixels make one unit ten pixels: the triangle's tip is at pixel (50,50),
    // so (50,60) would be inked only if a 3-wide outline were drawn round it.
    p.surface.setScaleWidth(10);
    p.surface.setScaleHeight(10);
    p.surface.setDrawWidth(3);
    p.surface.polygon(QPolygonF({{0, 0}, {5, 5}, {10, 0}}), rgb(255, 0, 0));
    const QImage& image = p.image->image();
    EXPECT_EQ(image.pixel(50, 20) & 0xFFFFFF, 0xFF0000u) << "inside";
    EXPECT_EQ(image.pixel(50, 60) & 0xFFFFFF, 0xFFFFFFu) << "below the tip: no pen drawn round it";
    EXPECT_EQ(image.pixel(10, 30) & 0xFFFFFF, 0xFFFFFFu) << "outside the left edge";
    // The position ends at the last vertex, (10,0).
    EXPECT_DOUBLE_EQ(p.surface.currentX(), 10);
    EXPECT_DOUBLE_EQ(p.surface.currentY(), 0);

    RecordingBackend::Device form;
    form.documents = false;
    Surface recorded(std::make_unique<RecordingBackend>(form));
    recorded.setScaleWidth(10);
    recorded.setScaleHeight(10);
    // The recording backend keeps the points in user units plus their pixel form, one op per
    // polygon call.
    recorded.polygon(QPolygonF({{0, 0}, {5, 5}, {10, 0}}), rgb(0, 0, 255));
    const auto ops = recorded.backendAs<RecordingBackend>()->ops(Op::Kind::Polygon);
    ASSERT_EQ(ops.size(), 1U);
    EXPECT_EQ(ops[0].points, QPolygonF({{0, 0}, {5, 5}, {10, 0}}));
    EXPECT_EQ(ops[0].color, rgb(0, 0, 255));
    EXPECT_EQ(ops[0].pointsPx.size(), 3);
}

TEST(ImageSurface, PolylinesStrokeOnceWithThePen)
{
    Picture p(QSize(100, 100));
    p.surface.setScaleWidth(10);
    p.surface.setScaleHeight(10);
    p.surface.setDrawWidth(2);
    // At ten pixels to the unit, the legs run along row 10 and column 90; (50,50) lies inside the
    // corner and stays white because a polyline is not filled.
    p.surface.polyline(QPolygonF({{1, 1}, {9, 1}, {9, 9}}), rgb(0, 0, 255));
    const QImage& image = p.image->image();
    EXPECT_EQ(image.pixel(50, 10) & 0xFFFFFF, 0x0000FFu) << "on the first leg";
    EXPECT_EQ(image.pixel(90, 50) & 0xFFFFFF, 0x0000FFu) << "on the second leg";
    EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu) << "not filled";
    EXPECT_DOUBLE_EQ(p.surface.currentX(), 9);
    EXPECT_DOUBLE_EQ(p.surface.currentY(), 9);
}

TEST(ImageSurface, EachTextKeepsItsFontAndColourWhateverWasDrawnBefore)
{
    Picture p(QSize(600, 200));
    Font big;
    big.name = QStringLiteral("DejaVu Sans");
    big.size = 20;
    // Each call sets the font, colour and position again, so every text starts from the same state
    // whatever came before.
    auto letters = [&](double x, Color colour) {
        p.surface.setFont(big);
        p.surface.setForeColor(colour);
        p.surface.setCurrentX(x);
        p.surface.setCurrentY(20);
        p.surface.print(QStringLiteral("HH"), false);
    };
    letters(10, rgb(255, 0, 0));
    // Device-level text in a small font, a filled shape without a pen, and
    // a painter ended and begun again come between the texts.
    LogFont small;
    small.faceName = QStringLiteral("DejaVu Sans");
    small.height = -8;
    p.surface.textOut(20, 170, QStringLiteral("small"), small);
    letters(160, rgb(0, 0, 255));
    p.surface.polygon(QPolygonF({{300, 150}, {340, 190}, {380, 150}}), rgb(0, 255, 0));
    letters(310, rgb(255, 0, 0));
    p.image->image();
    letters(460, rgb(0, 0, 0));

    const QImage& image = p.image->image();
    // Each text sits in its own 150-pixel column; inkBox of a crop measures relative to that crop,
    // so equal boxes mean the same font at the same height.
    auto inkIn = [&](int left) {
        return inkBox(image.copy(QRect(left, 0, 150, 120)));
    };
    auto hasPixel = [&](int left, QRgb colour) {
        // Only the top 120 rows are searched, which leaves out the small text at y 170 and the
        // green triangle between y 150 and 190.
        for (int y = 0; y < 120; ++y)
            for (int x = left; x < left + 150; ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    const QRect first = inkIn(0);
    ASSERT_FALSE(first.isEmpty());
    for (int left : {150, 300, 450}) {
        SCOPED_TRACE(left);
        const QRect ink = inkIn(left);
        EXPECT_EQ(ink.height(), first.height()) << "the same font";
        EXPECT_EQ(ink.width(), first.width());
        EXPECT_EQ(ink.top(), first.top());
    }
    EXPECT_TRUE(hasPixel(0, 0xFF0000));
    EXPECT_TRUE(hasPixel(150, 0x0000FF));
    // No red in the blue column shows that the earlier text's colour was not carried over.
    EXPECT_FALSE(hasPixel(150, 0xFF0000));
    EXPECT_TRUE(hasPixel(300, 0xFF0000));
    EXPECT_TRUE(hasPixel(450, 0x000000));
    EXPECT_FALSE(hasPixel(450, 0xFF0000));
}
