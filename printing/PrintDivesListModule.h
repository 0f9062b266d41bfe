#pragma once
// The dives list: every dive of the log, whatever query restricts the main
// list, in the main list's order, one ruled row per dive over as many
// landscape pages as the rows need, PrintCopies copies, on printer::Printer().
//
// The document is ended exactly once on every path. A printer or database
// failure ends it with the pages drawn so far and reaches the caller; an
// empty (Null) value prints an empty cell.
#include <QString>
#include <array>
#include <cstdint>

namespace PrintDivesListModule {

// The page state (inches from the top-left corner of the printable area).
inline double ListLeft = 0.125;
inline double ListRight = 10.875;
inline double ListTop = 0.375;
inline double ListBottom = 8.125;
inline double ListHeaderTop = 0;
inline double ListRowY = 0;
inline int16_t ListPageNo = 1;
// Left x of each column on the current page.
inline std::array<float, 14> ListColX{};

// Landscape, 11 by 8.5 inches, the report font at 7 pt, PrintCopies copies;
// page 1.
void InitPrinter();
// Prints the text at (x, y) and keeps the position at its end.
void PText(double x, double y, const QString& text);
// The product line at the foot of the page, in 6 pt (left in force).
void PrintFooter();
// The title line with the owner's name and page number, and the ruled box of
// column titles that lays out ListColX; leaves ListRowY under the box.
void PrintHeader();

void PrintDivesList();

} // namespace PrintDivesListModule
