#pragma once
// The first and second device generations without a window: their reply
// handlers, identities, index entries and index walks, the settings line
// decoded into a settings row and rebuilt from one, the clock records, and the
// two dive converters. The transfer dialog drives them; tests call them
// directly.
#include "decoders/DiveStore.h"
#include "devicelink/Comm_Functions.h"
#include "devicelink/DiveIndex.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace legacy {

// Generation 1: index ring 36..67, profile ring 68..2047.
constexpr int G1IndexFirst = 36;
constexpr int G1IndexLast = 67;
constexpr int G1RingFirst = 68;
// Generation 2: index ring 64..95, profile ring 96..2047.
constexpr int G2IndexFirst = 64;
constexpr int G2IndexLast = 95;
constexpr int G2RingFirst = 96;
constexpr int DeviceLastLine = 2047;

// Link fields of these generations that the generation-3 link doesn't have.
struct LinkFields {
    uint8_t ReplyByteCount = 0;
    bool AckReceived = false;
    QString InterfaceTestText;
    QString IdentifiedModel;
    int32_t IdentifiedModelCode = 0;
    std::array<uint8_t, 21> LineBuffer {};
    bool ProfileReadFailed = false;
    // Header lines 0..6 that arrived with a good sum in the last header read.
    std::bitset<8> GoodLines;
    int FirstIndexLine = 0, LastIndexLine = 0;
    int FirstEntryOffset = 0, LastEntryOffset = 0;
    int FirstEntryNo = 0, LastEntryNo = 0;
    // The control-line states set when the port was opened for generation 1
    // (a pseudo-terminal has no modem lines, so tests read them here).
    std::vector<bool> ControlLine;
};

// The reply handlers of one data event. Replies other than line reads go
// into the link's reply area, never into the image.
void ShowData(Comm_Functions::LinkState& st, LinkFields& f, const QByteArray& bytes);
void ShowKovData(Comm_Functions::LinkState& st, LinkFields& f, const QByteArray& bytes);

// True when bytes 1..16 of the reply are neither all 00 nor all FF.
bool IsValidData(const QByteArray& replyBuffer);

struct Identity {
    QString model;
    int32_t code = 0;
};
// The first word of the generation's table found in the upper-cased text.
Identity identify(const QString& upperIdentity, int generation);
// The two characters `back` places before the first "256" (4 for model 6669
// of generation 1, else 3); "1A" when there is no "256" or it stands too near
// the start for two characters before it.
QString firmwareRevision(const QString& identity, int back);

// A dive-list entry as decoded.
struct ListEntry {
    bool empty = false;      // eight FF bytes
    int diveNo = 0;
    int year = 0, month = 0, day = 0, hour24 = 0, minute = 0;
    int hour12 = 0;          // generation 1: the device's 12-hour figure
    bool pm = false;
    int sa = 0, ea = 0;
};
// Generation 1: the entry at `offset`; its year comes from line SA + 1 later.
ListEntry decodeG1Entry(const QByteArray& image, int offset);
// The year (without 2000) in bytes 10 and 11 of the line after the dive's first.
int g1Year(const uint8_t* line);
// Generation 2, by model for the year base.
ListEntry decodeG2Entry(const QByteArray& image, int offset, int32_t modelCode);

// The index pointers of line 4 (bytes 4..7).
struct IndexPointers {
    int firstLine = 0, firstOffset = 0, lastLine = 0, lastOffset = 0;
};
IndexPointers indexPointers(const QByteArray& image);
// Image offsets of the entries to list, in walk order (row n = position + 1).
// Empty when the log holds no dive or a pointer lies outside the index ring.
std::vector<int> g1IndexWalk(const IndexPointers& p);
std::vector<int> g2IndexWalk(const IndexPointers& p);
bool pointersInRing(const IndexPointers& p, int first, int last);

// Display texts of a list row.
QString displayDate(int year2, int month, int day, int unitSystem);
QString g1DisplayTime(const ListEntry& e, int hourFormat);
QString g2DisplayTime(const ListEntry& e, int hourFormat);

// Serial number of line 0: generation 1 BCD of bytes 10..12, generation 2
// plain bytes 11..13.
int32_t g1Serial(const QByteArray& image);
int32_t g2Serial(const QByteArray& image);
bool isG2Model(int32_t modelCode);

// The settings row of lines 0 and 5 of an image of either generation, in
// the order the decoder writes them (DCID and DCSERIALNO aside).
decoders::Columns decodeSettings(const QByteArray& image, int32_t modelCode, const QString& firmwareRev,
                                 int barMax);
// The settings row of lines 0..10 of a model 6686 or 6771 image.
decoders::Columns decodeUSettings(const QByteArray& image, int32_t modelCode, const QString& firmwareRev,
                                  int barMax);

// Values of a device's settings row that the writers send.
struct SettingsValues {
    int MAXDEPTH = 0, EDT = 0, TURNPSI = 0, ENDPSI = 0;
    int HOUR = 0, AUDIBLEALARM = 0, RECEIVER = 0, UNITS = 0, FO2 = 0, GAUGE = 0, CONSERVE = 0, WATER = 0;
    int MAXNIBG = 0, DTR = 0, PO2 = 0, BACKLIGHT = 0, SAFETYTIME = 0, SAFETYDEPTH = 0, DIVESAMPLE = 0;
    int SYSTEMCLOCK = 0;
};
// The 32 nibbles of generation 1's settings line 5 rebuilt from the row;
// each 0..15. The flag byte keeps bits 2 and 6 as the device reported them
// and byte 13 holds the safety stop as the decoder reads it.
std::array<uint8_t, 32> g1SettingsNibbles(const uint8_t* line5, const SettingsValues& v, int32_t modelCode);
// Generation 2's settings line 5 (16 bytes) rebuilt from the row.
QByteArray g2SettingsLine(const uint8_t* line5, const SettingsValues& v, int32_t modelCode);
// Clock nibble `index` (0..15) of generation 1 from "mm/dd/yy" and "hh:mm:ss".
uint8_t wrData(int index, const QString& dateText, const QString& timeText);
// Generation 2's 9-byte clock command (94 and eight bytes).
QByteArray g2ClockCommand(const QString& dateText, const QString& timeText);

// The next line of a device ring after `line` (2047 goes on at ringFirst).
int ringNext(int line, int ringFirst);

// What a converter needs of the dialog besides the image.
struct ConvertInput {
    DiveIndexEntry entry;
    int32_t modelCode = 0;
    int32_t serial = 0;
    QString firmwareRev;
    int ringEnd = 4063;      // the image's wrap point of the sample walk
    int barMax = 0;          // the model's bar-graph maximum
};
// The dive rows of one generation-1 or generation-2 dive; no settings row.
decoders::DiveRows convertG1(const QByteArray& image, const ConvertInput& in);
decoders::DiveRows convertG2(const QByteArray& image, const ConvertInput& in);

} // namespace legacy
