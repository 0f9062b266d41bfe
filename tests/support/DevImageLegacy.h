#pragma once
// Memory images of the first- and second-generation dive computers, built by
// code: 2,048 lines of 16 data bytes with their 8-bit sums, the identity the
// device answers with, and the lines the builders place dives in.
//
// Generation 1 (6585, 6590, 6669): BCD serial number in line 0 bytes 10..12,
// index pointers in line 4 (oldest and newest entry), the settings line 5, a
// transmitter number in line 6 bytes 13..15, the index ring 36..67 and the
// profile ring 68..2047; a dive's year sits in its second line, its end
// record carries BA DC FE in bytes 8..10.
// Generation 2 (6674, 6675, 6676, 6680): plain serial number in line 0 bytes
// 11..13, index pointers in line 4 (oldest entry and the end of the index),
// the index ring 64..95 and the profile ring 96..2047; end marks AB CD EF EE
// in bytes 8..11 (6674) or AB CD EF in bytes 12..14 (the others; EE for a
// gauge dive).
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

namespace devsim {

constexpr int LegacyLineCount = 2048;

struct LegacyImage {
    LegacyImage();
    QByteArray identity;       // 16 characters
    QByteArray interfaceText;  // the cable's answer to the interface test
    QByteArray memory;         // LegacyLineCount x 17

    QByteArray line(int n) const { return memory.mid(n * 17, 16); }
    quint8 sum(int n) const { return quint8(memory[n * 17 + 16]); }
    void setLine(int n, const QByteArray& sixteen);   // sum computed
};

// Settings of line 5, as values. The layout of byte 8 is the generation's.
struct LegacySettings {
    int maxDepth = 0, edt = 0, turnPsi = 0, endPsi = 0;
    int hour = 0, audible = 0, receiver = 0, units = 0, fo2 = 0, gauge = 0, conserve = 0, water = 0;
    int maxNiBG = 0, dtr = 0, po2 = 0, backlightByte = 0, safetyTime = 0, safetyDepth = 0, sampleRate = 0;
    int byte8Low = 0;    // generation 2: bits 0 and 1 of byte 8
    int byte14 = 0;
};
QByteArray g1SettingsLine(const LegacySettings& s);
QByteArray g2SettingsLine(const LegacySettings& s);

// One sample as values (both generations).
struct LegacySample {
    int minute = 0;            // elapsed whole minutes, the sample's stamp
    int depth = 0;
    int tlbg = 0, o2bg = 0, vari = 0, ntime = 0, sdepth = 0, temp = 70, vstatus = 0, atrm = 0;
};
QByteArray g1Slot(const LegacySample& s);
QByteArray g2Slot(const LegacySample& s, int modelCode);

// One dive: its header values, samples and end record.
struct LegacyDive {
    QDate date = QDate(2005, 6, 15);
    QTime time = QTime(10, 30);
    int number = 1;
    int sampleCode = 0;        // 0: 2 s, 1: 15 s, 2: 30 s, 3: 60 s
    int startPsi = 0, endPsi = 0;
    int maxDepth = 0, temp = 70, fo2 = 21;
    bool violation = false, gauge = false;
    int siHours = 1, siMinutes = 5;
    std::vector<QByteArray> samples;   // 8-byte slots, two a line
    // Lines of the dive as placed (set by the builder).
    int sa = 0, ea = 0;
};
// A dive of `samples` samples at the code's interval down to maxDepth and back.
LegacyDive plainLegacyDive(int generation, int modelCode, int samples, int maxDepth, int sampleCode = 0);

class LegacyBuilder {
public:
    LegacyBuilder(int generation, int modelCode);

    LegacyBuilder& identity(const QString& text);    // padded with blanks to 16
    LegacyBuilder& serialNumber(int sixDigits);
    LegacyBuilder& settings(const LegacySettings& s);
    LegacyBuilder& transmitter(int sixDigits);        // generation 1, line 6
    LegacyBuilder& line(int n, const QByteArray& data);
    LegacyBuilder& rawBytes(int n, int offset, const QByteArray& data);   // sum recomputed
    // Line-4 pointers as device addresses (line x 16 + offset).
    LegacyBuilder& pointers(int firstAddr, int lastAddr);

    // Places the dive after the previous one in the profile ring, wrapping
    // at 2047, with its index entry in the next slot (wrapping in the index
    // ring), and sets the pointers. Returns the dive with its lines.
    LegacyDive addDive(LegacyDive d);
    LegacyBuilder& startRingAt(int line) { nextLine_ = line; return *this; }
    LegacyBuilder& startIndexAt(int slot) { nextSlot_ = slot; firstSlot_ = slot; return *this; }

    int indexFirst() const { return generation_ == 1 ? 36 : 64; }
    int ringFirst() const { return generation_ == 1 ? 68 : 96; }
    // The image offset of index slot 0..63.
    static int slotLine(int generation, int slot) { return (generation == 1 ? 36 : 64) + slot / 2; }

    LegacyImage build() const { return image_; }
    const std::vector<LegacyDive>& dives() const { return dives_; }

private:
    int ringNext(int line) const { return line >= 2047 ? ringFirst() : line + 1; }
    QByteArray entryBytes(const LegacyDive& d) const;
    void updatePointers();

    int generation_;
    int model_;
    LegacyImage image_;
    int nextLine_;
    int nextSlot_ = 0;
    int firstSlot_ = 0;
    int placed_ = 0;
    std::vector<LegacyDive> dives_;
};

// The model name the identity of a model names, and a demo image of two dives.
QString legacyIdentity(int modelCode);
LegacyImage legacyDemoImage(int generation);

// ---- model 6686 (third generation, ring 164..4063) ------------------------

// A sample of a normal or gauge dive of model 6686, as values.
struct USample {
    int depth = 0, sixteenths = 0;
    int tlbg = 0, o2bg = 0, vari = 0;
    int pressureDrop = 0;         // psi since the last sample
    int ntime = 0, sdepth = 0;    // sdepth in feet, a multiple of 10 up to 70
    bool lostLink = false;
    int airTime = 0;              // 0..1023
    int tempStep = 0;             // 0..3 degrees
    bool rising = false;
    int vstatus = 0;
};
QByteArray uSampleSlot(const USample& s);
// A pressure record (the running pressure from here on) and a tank switch.
QByteArray uPressureSlot(int psi);
QByteArray uSwitchSlot(int tank, bool lostLink, int oldPsi, int newPsi, int gasPercent, int depth);
// A free-dive sample (4 bytes).
QByteArray uFreeSlot(int depth, int sixteenths, int ntime, int tlbg);

// The lines of one dive of model 6686: snapshot, transmitter line (normal and
// gauge dives), two tissue lines, samples packed from b+4 and the end record.
struct UDiveLines {
    QByteArray snapshot = QByteArray(16, '\0');
    QByteArray transmitter = QByteArray(16, '\0');
    QByteArray tissue1 = QByteArray(16, '\0');
    QByteArray tissue2 = QByteArray(16, '\0');
    std::vector<QByteArray> samples;   // 8-byte slots (4 for a free dive)
    QByteArray end = QByteArray(16, '\0');
};
// Writes the dive into an image of 4,096 lines of 17 bytes from line sa,
// folding its lines onto the ring 164..4063, and returns the end record's line.
int placeUDive(QByteArray& image, int sa, const UDiveLines& dive, bool freeDive);

} // namespace devsim
