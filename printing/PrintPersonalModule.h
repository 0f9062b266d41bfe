#pragma once
// The owner's personal page: personal, emergency-contact, medical and
// insurance data, the base lifetime dive number and the owner's
// certification cards over as many portrait pages as they need, PrintCopies
// copies, on printer::Printer().
//
// The person is always the owner (USERINFO row of USERTYPE 1), whichever
// person a view showed last. Empty (Null) values print empty. The document is
// ended exactly once on every path; a printer or database failure ends it
// with the pages drawn so far and reaches the caller.
#include <QString>
#include <array>
#include <cstdint>

namespace PrintPersonalModule {

inline double PersonalLeft = 1.0;
inline double PersonalRight = 8.0;
inline double PersonalTableTop = 0;
inline double PersonalBottom = 10.125;
inline double PersonalRowY = 0;
inline double PersonalRowTop = 0;
inline double PersonalTitleY = 0;
inline double PersonalTitleBottom = 0;
inline std::array<float, 5> PersonalColX{};
inline int16_t PersonalPageNo = 1;

// Portrait, 8.5 by 11 inches, the report font at 8 pt, PrintCopies copies; page 1.
void InitPrinter();
// Prints the text at (x, y) and ends the line.
void PText(double x, double y, const QString& text);
// The product line and the page number at the foot of the page; the body
// settings (8 pt, plain, black, line width 1) back afterwards.
void PrintFooter();
// The running head and the heading of the certifications table.
void PrintCertHeader();

void PrintPersonal();

} // namespace PrintPersonalModule
