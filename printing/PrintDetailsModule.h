#pragma once
// The samples report of the current dive (CurrentDiveID): a landscape table
// of its profile samples under the dive's summary on the first page and under
// repeated column titles on every page, PrintCopies copies, on
// printer::Printer().
//
// Every value comes from the dive CurrentDiveID names, read afresh from the
// log, so the report never mixes two dives. One list of columns decides both
// the titles and the cells, so every cell stands under its title. An empty
// (Null) value prints an empty cell. The document is ended exactly once on
// every path; a printer or database failure ends it with the pages drawn so
// far and reaches the caller.
//
// Side effects, as loading the dive gives them: CurrentDive.CurrentModelID
// and its three air consumptions, and ModelGraphParams for that model.
#include <QString>
#include <cstdint>
#include <vector>

namespace PrintDetailsModule {

inline double DetailsLeft = 0.375;
inline double DetailsRight = 10.5;
inline double DetailsTop = 0.125;
inline double DetailsBottom = 8.125;
inline double DetailsRowY = 0;
inline double DetailsBlockTop = 0;
inline double DetailsTableTop = 0;
inline double DetailsTankBottom = 0;
inline double DetailsHeaderX = 0;
inline int16_t DetailsPageNo = 1;
inline bool DetailsFirstPage = true;
inline bool DetailsHasTankPressure = false;
inline bool DetailsHasTemperature = false;
// Left x of each printed column, in the order of DetailsColumns().
inline std::vector<float> DetailsColX;

// The columns the dive prints, by their numbers 1 to 15 (1 time, 2 depth,
// 3 tissue bar, 4 oxygen partial pressure, 5 ascent rate, 6 tank, 7 tank
// pressure, 8 gas, 9 air time, 10 no-deco time, 11 stop time, 12 stop depth,
// 13 temperature, 14 link, 15 status), from the dive's kind, mode and model.
std::vector<int> DetailsColumns(int32_t model, uint8_t dataType, bool gauge, bool freeDive, bool hasTankPressure,
                                bool hasTemperature);

// Landscape, 11 by 8.5 inches, the report font at 6 pt, PrintCopies copies;
// page 1 with the summary still to print.
void InitPrinter();
// Prints the text at (x, y) and ends the line.
void PText(double x, double y, const QString& text);
// The product line and the page number at the foot of the page, in 6 pt.
void PrintFooter();
// The title; on the first page the dive summary; the framed column titles.
void PrintHeader();

void PrintDetails();

} // namespace PrintDetailsModule
