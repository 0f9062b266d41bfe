/*
 * Paints text on a printer::Surface. DrawText uses the surface's own font and print;
 * DrawRotatedText builds a font description, turns the position into whole pixels and passes both
 * to textOut.
 */
#include "common/TextDrawModule.h"

#include "platform/basic/ClampedWhole.h"

#include <cmath>

namespace TextDrawModule {

namespace {

// a × b ÷ c rounded to the nearest whole number, halves away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits so a × b cannot overflow before the division: 7 × 96 ÷ 72 is
    // 9.33, which gives 9.
    return int32_t(std::llround(double(int64_t(a) * b) / c));
}

} // namespace

void DrawText(printer::Surface& form, float x, float y, const QString& fontName, float size,
              printer::Color colour, const QString& text, uint8_t align)
{
    // The offset is four minus the length, times 70: "12" starts at x + 140, and a text longer
    // than four characters starts left of x.
    if (align == 1)
        form.setCurrentX(double(x) + 70.0 * (4 - text.size()));
    else
        form.setCurrentX(x);
    form.setCurrentY(y);
    form.setFontName(fontName);
    form.setFontSize(size);
    form.setForeColor(colour);
    form.print(text, true);
}

void DrawRotatedText(printer::Surface& form, const QString& text, float x, float y, const QString& fontName,
                     int32_t size, float angle, int32_t weight, int32_t colour)
{
    printer::LogFont font;
    // The point size in pixels at the surface's vertical resolution, negated: 12 pt at 96 pixels
    // per inch gives -16.
    font.height = -MulDiv(size, int32_t(std::lround(form.pixelsPerInchY())), 72);
    // Tenths of a degree; std::nearbyint rounds halves to even.
    font.escapement = int32_t(std::nearbyint(double(angle) * 10));
    font.orientation = font.escapement;
    font.weight = weight;
    font.faceName = fontName.left(31);

    form.setCurrentX(x);
    form.setCurrentY(y);
    form.setForeColor(printer::Color(colour));
    form.textOut(basic::clampedWhole<int>(std::nearbyint(form.toPixelX(x))),
                 basic::clampedWhole<int>(std::nearbyint(form.toPixelY(y))), text, font);
    form.print(QString(), true);
}

} // namespace TextDrawModule
