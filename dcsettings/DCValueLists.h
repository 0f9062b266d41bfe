#pragma once
// The settings editor's logic without widgets: the value lists with their
// entries, the entry a working value selects and the corrections made to it,
// the free-dive alarm chain, the clock request and Kindler's command line.
//
// A working value that no entry covers selects the entry nearest to it, so
// every list shows an entry and the save never stores a position of -1; the
// nitrogen bar graph of 0 alone selects nothing.
#include "platform/dao/Dao.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace DCValueLists {

struct List {
    QStringList entries;
    int position = -1;
};

// The number at the start of a text, leading blanks skipped; 0 without one.
double leadingNumber(const QString& text);

// The depth alarm: model 6866 has an off entry (offText) first. The working
// values of the unit shown are held to the list's range where the model
// asks for it; the metric build also holds the feet value on the other models.
List maxDepth(int model, bool imperial, int& feet, int& metres, const QString& offText);
// Turn pressure: "OFF", then psi or bar; a value outside 1..3000 (1..205) becomes 0.
List turnPressure(bool imperial, int& psi, int& bar);
// End pressure: psi or bar; a value outside 1..1500 (1..105) becomes 0.
List endPressure(bool imperial, int& psi, int& bar);

// The free-dive depth alarms, each deeper than the one before. Alarm 1 is
// held to 310 ft (98 m) and alarm 2 to 320 ft (99 m), so the later alarms
// always have an entry; the lists end there.
struct FreeDepths {
    std::array<double, 3> feet { 0, 0, 0 };
    std::array<int, 3> metres { 0, 0, 0 };
};
// Corrects the values of the unit shown and builds the three lists.
std::array<List, 3> freeDepthLists(bool imperial, FreeDepths& d);
// A pick of `value` in the list of alarm k (0..2): sets it, moves the later
// alarms below it and gives the three lists again.
std::array<List, 3> pickFreeDepth(bool imperial, FreeDepths& d, int k, double value);

List edtHours(int edt);
List edtMinutes(int edt);
// The minutes shown after a pick: never above 3:00 nor below 0:10.
int edtMinutesAfterPick(int hours, int minutes);
List timeRemaining(int& dtr);
List po2(int& po2);
// Entries "n (zone text)"; zoneText gives the text of n bars.
template <class Zone>
List nitrogenBars(int maxBars, int value, Zone zoneText)
{
    List l;
    for (int n = 1; n <= maxBars; ++n)
        l.entries << QString::number(n) + QStringLiteral(" (") + zoneText(n) + QLatin1Char(')');
    l.position = value >= 1 ? std::min(value, maxBars) - 1 : -1;
    return l;
}
List backLight(int& code);
List sampleRate(int code);

// ALTTIME: the spin box's -23..23 as a byte and back.
int altTimeToByte(int shown);
int altTimeFromByte(int stored);

// The clock request of a save.
struct ClockRequest {
    bool setClockRequested = false;
    QString dateText;   // "mm/dd/yy"
    QString timeText;   // "hh:mm:ss"
};
ClockRequest clockRequest(bool useComputerClock, const QDate& picker, const QString& typedTime, bool twelveHour,
                          const QString& amPm, const QDateTime& now);

// What the save reads of the editor: the value of box 0 and box 1 of each
// pair by its name ("Unit_Opt"), the text of each list and id box by its name
// ("EDTOpt(0)", "TIDTxt(1)"), the selected position of the lists stored by
// position, and the working values of both units.
struct EditorState {
    int model = 0;
    int altTime = 0;
    bool check1 = false;
    std::map<QString, std::array<bool, 2>> pairs;
    std::map<QString, QString> texts;
    std::map<QString, int> positions;
    int maxDepthFeet = 0, maxDepthMetres = 0;
    int turnPsi = 0, turnBar = 0, endPsi = 0, endBar = 0;
    FreeDepths freeDepths;
};
// The pending row's columns and values, in the order they are written. The
// depth alarms of the unit shown come from their lists' texts; the turn and
// end pressures are held to their ranges (the held working values are left
// in the state, as the editor keeps them).
std::vector<std::pair<QString, dao::Variant>> pendingRow(EditorState& state);

// "Korvane" and two characters from the model id.
QString firmwareCode(int model);
// The firmware version field: "1A.00" for a text with "XX", of fewer than two
// characters or blank; ".00" after a two-character text.
QString firmwareVersion(const QString& firmwareText);
// Kindler's command line for a firmware check.
QString kindlerCommandLine(const QString& firmwareCode, const QString& firmwareText, int languageIndex,
                           const QString& title, const QString& email);

} // namespace DCValueLists
