#pragma once
// Aligned and wrapped text on the system printer (printer::Printer()), at
// positions in the scale the printout has set.
#include <QString>
#include <cstdint>

namespace Global_Functions {

// Prints the text at y and ends the line. Alignment 0: the text starts at x;
// 1: it ends at x; 2: it is centred between 0 and x; any other value: it
// starts at the printer's current x.
void PrintAligned(double x, double y, const QString& text, int32_t alignment);

// Prints the text from (left, top) character by character. A character is
// printed on the line while the printer's current x is below right - 0.15;
// otherwise the line is broken ("-" first unless the character is a blank)
// and the next line starts at left with a blank and the character. Returns
// the printer's current y after the last line is ended: the top of the next line.
float PrintWrapped(const QString& text, double left, double right, double top);

} // namespace Global_Functions
