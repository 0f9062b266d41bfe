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

// The text on one line: each line end in it (a carriage return and line
// feed, or either alone) becomes a blank. A name pasted or brought in with
// several lines is printed where a one-line value goes; a line end printed
// there would start a line of its own at the page's left edge, over what
// stands there.
QString OneLine(const QString& text);

// How many characters from the start of the text fit within the width on
// the system printer in its current font, the suffix after them: the longest
// such head, never ending inside a character outside the basic plane. A
// text of a million characters is measured some forty times, each time no
// more than twice what fits of it, not a million times whole.
qsizetype FittingLength(const QString& text, double width, const QString& suffix = QString());

// Prints the text from (left, top) character by character, on one line
// (OneLine). A character is
// printed on the line while the printer's current x is below right - 0.15;
// otherwise the line is broken ("-" first unless the character is a blank)
// and the next line starts at left with a blank and the character. Returns
// the printer's current y after the last line is ended: the top of the next line.
float PrintWrapped(const QString& text, double left, double right, double top);

// How printFitted makes a value too wide for its room smaller. ToFit: the
// size its measured width says would fit; while it still measures too wide
// there (widths are not quite in proportion to sizes), smaller again, in
// proportion to what it measured too wide and by a tenth of a point at least,
// until it fits. HalfPoints: down half a point at a time until it fits.
enum class Shrink { ToFit, HalfPoints };

// Prints a value on one line (OneLine) from (x, y), ending before right. One too wide
// is printed smaller, down to 5 points (or the printer's size, when that is
// smaller), each size measured, and stands on the baseline of a line of the
// printer's font; it is cut short with "…" only at that smallest size, where
// even it does not fit: a value printed larger is whole. The printer's font
// is left as it was, and the position at the start of the next line: y plus
// one line of that font, whatever size was printed.
void printFitted(double x, double y, const QString& text, double right, Shrink shrink);

} // namespace Global_Functions
