#pragma once
// Text painted on a form or picture box at positions in its own scale:
// upright, optionally right-aligned in a field of four characters, or turned
// by an angle (the vertical axis titles of the profile graph).
#include "platform/printer/Printer.h"

#include <QString>
#include <cstdint>

namespace TextDrawModule {

// Prints the text at (x, y) in the font and colour given and ends the line;
// the form keeps that font and colour. With align 1 the text is placed at
// 70 units a character so that up to four characters end at x + 280.
void DrawText(printer::Surface& form, float x, float y, const QString& fontName, float size,
              printer::Color colour, const QString& text, uint8_t align);

// Prints the text at (x, y) turned by angle degrees counter-clockwise about
// the top-left corner of its cell, in the face, size in points, weight and
// colour given, then ends the line. The form's own font is left as it was;
// its fore colour becomes colour.
void DrawRotatedText(printer::Surface& form, const QString& text, float x, float y, const QString& fontName,
                     int32_t size, float angle, int32_t weight, int32_t colour);

} // namespace TextDrawModule
