#pragma once
// Memory images of a generation-3 dive computer, built by code: 4,096 lines of
// 16 data bytes, each with the 8-bit sum the device sends after it, and the
// 16-character identity it answers a wake-up with.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

namespace devsim {

constexpr int LineCount = 4096;
constexpr int LineBytes = 16;
constexpr int IndexFirst = 36;    // dive-index ring, two 8-byte entries a line
constexpr int IndexLast = 163;
constexpr int RingFirst = 164;    // profile ring
constexpr int RingLast = 4063;

quint8 lineSum(const QByteArray& sixteen);

struct Image {
    Image();
    QByteArray identity;  // 16 characters
    quint8 lcdRev = 0x21;
    QByteArray memory;    // LineCount x 17: data then sum

    QByteArray line(int n) const { return memory.mid(n * 17, 16); }
    quint8 sum(int n) const { return quint8(memory[n * 17 + 16]); }

    // Files hold the identity (16 bytes), then the 4,096 lines of 17 bytes.
    bool save(const QString& path) const;
    bool load(const QString& path);
};

// Index entry layouts: group A (models 6865, 6787), group B (6866, 6978, 6979).
enum class Group { A, B };

struct DiveEntry {
    QDate date;        // years 2000..2099
    QTime time;
    int number = 1;    // 0..79 (group A free dives 0..159)
    int mode = 0;      // 0 normal, 1 gauge, 2 free dive, 3 (group B only)
    bool reset = false;
    int sa = 0;        // first and last profile line
    int ea = 0;
};

QByteArray encodeEntry(const DiveEntry& e, Group group);

// The lines of one dive of the models 6865 and 6787, stated as values and
// encoded as the device writes them. Each encoder gives the bytes of one
// line (16) or one sample slot (8, free dives 4); a test may still change
// single bytes of the result to state what no value gives.
struct HeaderValues {
    bool metric = false;          // byte 8 bit 3
    int hour24 = 0, audibleAlarm = 0, receiver = 0, fo2 = 0;   // byte 8 bits 0, 1, 2, 4
    int bit5 = 0;                 // deep stop (normal) or gauge (free dive)
    int conserve = 0, water = 0;  // byte 8 bits 6, 7
    int maxDepth = 0;             // normal: 12-bit; free: depth alarm 1
    int maxDepth2 = 0, maxDepth3 = 0;   // free dive: depth alarms 2, 3
    int edt = 0;                  // hours x 100 + minutes
    int turnPsi = 0, endPsi = 0;  // 16-bit imperial, 12-bit metric
    int maxNiBG = 0, dtr = 0, po2 = 0, backlight = 0;
    int safetyTime = 0, safetyDepthCode = 0;   // byte 13 low and high nibble
    bool dates = false, tmt23 = false;         // byte 14 bits 5, 0
    bool depthAlarm[3] = {false, false, false};   // byte 14 bits 1..3 (free dive)
    int sampleCode = 0;           // byte 15
};
QByteArray normalHeader(const HeaderValues& v);
QByteArray freeHeader(const HeaderValues& v);

// Lines b+1 and b+2: tissue values N1..N10 (whole part and hundredths),
// oxygen-toxicity counts, surface interval, gas 1 and the start temperature.
struct TissueValues {
    double n[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int otud = 0, otus = 0;       // 16 x high byte + low byte
    int siHours = 0, siMinutes = 0;
    int fo2 = 21;
    int startTemp = 0;
};
QByteArray tissueLine1(const TissueValues& v);
QByteArray tissueLine2(const TissueValues& v);

struct SampleValues {
    int depth = 0, sixteenths = 0;
    int tlbg = 0, o2bg = 0, vari = 0;
    int ntime = 0, sdepth = 0;    // sdepth in feet, a multiple of 10 up to 70
    int temp = 0, vstatus = 0;
};
QByteArray ordinarySlot(const SampleValues& v);
QByteArray switchSlot(int tank, int gasPercent, int depth);
QByteArray freeSlot(int depth, int sixteenths, int ntime, int tlbg);

struct EndValues {
    int minutes = 0, seconds = 0;
    bool violation = false;
    int maxDepth = 0, tdepth = 0;
    int temp = 0;
    int vari = 0;                 // normal and gauge
    bool decompression = false;   // normal and gauge
    int custData1 = 0, custData2 = 0;   // free dive
};
QByteArray endRecord(const EndValues& v);

struct DiveLines {
    QByteArray header;
    QByteArray line1;
    QByteArray line2;
    QByteArray line3;                  // empty: a spare line of zeros
    int firstSampleLine = 4;           // samples from line b + this
    std::vector<QByteArray> samples;   // packed into lines from b+4; a part-filled last line ends in zeros
    QByteArray end;
};

// A plain dive: `samples` samples (2 s apart, free dives 1 s) down to
// maxDepth feet and back, an imperial header and an end record that matches.
DiveLines plainDive(int mode, int samples, int maxDepth);

// The lines of one dive of the SELLIX family (6866 SELLIX, 6978 MORVO,
// 6979 QUENTARO), encoded from the device's byte layout: the settings
// snapshot (line b), the transmitter line b+1, the tissue line b+2, the start
// line b+3, sample, gas-switch, surface and free-dive slots and the end record.
struct SellixHeader {
    bool metric = false;          // byte 8 bit 3
    int hour24 = 0, audibleAlarm = 0, dates = 0, fo2 = 0;   // byte 8 bits 0, 1, 2, 4
    int bit5 = 0;                 // deep stop (6978, 6979) or TMT23 use (free dive)
    int conserve = 0, water = 0;  // byte 8 bits 6, 7
    int maxDepth = 0;             // normal: 12-bit; free: depth alarm 1 (12-bit imperial, 16-bit metric)
    int maxDepth2 = 0, maxDepth3 = 0;   // free dive: depth alarms 2, 3
    int edt = 0;                  // hours x 100 + minutes
    int turnPsi = 0, endPsi = 0;  // 16-bit imperial, 12-bit metric
    int maxNiBG = 0, dtr = 0, po2 = 0;
    int backlight = 0;            // normal: low nibble of byte 12; free: the byte
    bool noDeepStop6866 = false;  // byte 12 bit 4 (set: no deep stop on 6866)
    bool ndl = false;             // byte 12 bit 5
    int safetyTime = 0, safetyDepthCode = 0;   // byte 13 low and high nibble
    bool depthAlarm[3] = {false, false, false};   // byte 14 bits 1..3
    bool edtAlarm = false;        // byte 14 bit 4
    bool dates16 = false;         // byte 14 bit 5
    int sampleCode = 0;           // byte 15
};
QByteArray sellixNormalHeader(const SellixHeader& v);
QByteArray sellixFreeHeader(const SellixHeader& v);

struct SellixTransmitters {
    int tid[3] = {0, 0, 0};       // six decimal digits each, BCD
    int tankFlags = 0;            // byte 9: bit 1 no tank, bits 2/6 no tank 2, bits 3/7 no tank 3
    int po2[3] = {0, 0, 0};       // bytes 13..15
};
QByteArray sellixTransmitterLine(const SellixTransmitters& v);

// Line b+2 is the tissue line of the models 6865 and 6787 (tissueLine1);
// line b+3 is their line b+2 with the start pressure and the gases 2 and 3.
struct SellixStart : TissueValues {
    int startPsi = 0;             // 13-bit
    int fo2Gas2 = 0, fo2Gas3 = 0;
};
QByteArray sellixTissueLine(const SellixStart& v);   // N1..N8
QByteArray sellixStartLine(const SellixStart& v);    // N9, N10, OTU, surface interval, pressure, gases, temperature

struct SellixSample {
    bool lostLink = false;
    int pressure = 0;             // psi, a multiple of 5 up to 5115
    int tlbg = 0, o2bg = 0, vari = 0;
    int depth = 0, sixteenths = 0;
    int ntime = 0, sdepth = 0;    // sdepth in feet, a multiple of 10 up to 70
    bool vstatusHigh = false, vstatusBit3 = false;   // byte 5 bits 7, 3
    int atrm = 0;                 // 6866: 10-bit, 6979: 9-bit
    int tempStep = 0;             // 6866: change of the running temperature
    bool tempDown = false;
    int temp = 0;                 // 6978, 6979
};
QByteArray sellixSample(const SellixSample& v, int model);
QByteArray sellixSwitch(int tank, int gasPercent, int depth, int sixteenths, int oldPsi, int newPsi);
QByteArray sellixSurface(int minutes, int seconds);

struct SellixEnd {
    int minutes = 0, seconds = 0; // seconds as stored: 0..99 BCD
    bool violation = false;
    int maxDepth = 0, tdepth = 0; // 10-bit depth; byte 5 bit 5 is also VARI's lowest bit
    int vari = 0;                 // normal and gauge
    int temp = 0;
    int pressure = 0;             // normal and gauge: 13-bit
    int batteries = 0;            // byte 10 bits 0..3
    bool decompression = false;   // byte 12 bit 7
    int custData1 = 0, custData2 = 0;   // free dive: bytes 8, 9
};
QByteArray sellixEnd(const SellixEnd& v, bool freeDive);

// A plain dive: `samples` samples of the code's interval down to maxDepth
// feet and back on tank 1, with a matching end record.
DiveLines sellixDive(int model, int mode, int samples, int maxDepth);

// The lines of one dive of the watch layout (model 6766), encoded from the
// device's byte layout. Line b is the header of the models 6865 and 6787
// (normalHeader) with byte 8 bit 5 the TMT23 flag; a free dive's three depth
// alarms are 12-bit in both unit systems. Line b+2 is tissueLine1.
QByteArray watchFreeHeader(const HeaderValues& v);
QByteArray watchTransmitterLine(const int tid[3], int tankFlags, const int buddy[2]);
QByteArray watchStartLine(const SellixStart& v);    // start pressure 16-bit

struct WatchSample {
    int tlbg = 0, o2bg = 0, vari = 0;
    int depth = 0, sixteenths = 0;
    int drop = 0;                 // psi off the running tank pressure
    int ntime = 0, sdepth = 0;    // sdepth in feet, a multiple of 10 up to 70
    bool lostLink = false;
    int atrm = 0;                 // 10-bit
    int tempChange = 0;           // 0..3
    bool colder = false;
    int vstatus = 0;              // 0..15
};
QByteArray watchSample(const WatchSample& v);
QByteArray watchSwitch(int tank, bool lostLink, int gasPercent, int depth, int oldPsi, int newPsi);

struct WatchEnd {
    int minutes = 0, seconds = 0; // seconds as stored: 0..99 BCD
    bool violation = false;
    int maxDepth = 0, tdepth = 0; // 12-bit depth
    int temp = 0;
    int vari = 0;                 // normal and gauge: byte 7 high nibble
    int pressure = 0;             // normal and gauge: 16-bit; free: CUSTDATA1, CUSTDATA2
    int batteries = 0;            // byte 10 bits 0..3
    bool decompression = false;   // byte 14 bit 7
};
QByteArray watchEnd(const WatchEnd& v);

// A plain watch dive: `samples` samples down to maxDepth feet and back on
// tank 1 with a matching end record.
DiveLines watchDive(int mode, int samples, int maxDepth);

// The free-dive watch (model 6776): line b is watchFreeHeader's, the start
// record b+1 holds the surface interval and the temperature of every
// sample, 2-byte depth samples follow from b+2, the end record is
// watchEnd's free-dive form.
QByteArray fdwStartRecord(int siHours, int siMinutes, int temp);
QByteArray fdwSlot(int depth, int sixteenths);
DiveLines fdwDive(int samples, int maxDepth);

// The mask (model 6771): line b is the settings snapshot, b+1 the tissue
// line (tissueLine1), b+2 the second tissue line with the transmitter id in
// bytes 12-14, samples from b+3, then the end record.
struct MaskHeader {
    bool metric = false;          // byte 8 bit 3
    int hour24 = 0, audibleAlarm = 0, fo2 = 0, gauge = 0, conserve = 0, water = 0;
    int receiver = 1;             // 1: in use (byte 8 bit 2 clear)
    int maxDepth = 0;             // normal: 12-bit imperial, 16-bit metric; free: depth alarm 1
    int maxDepth2 = 0, maxDepth3 = 0;   // free dive: depth alarms 2, 3 (bytes 4-5, 6-7)
    int edt = 0;                  // normal: hours x 100 + minutes
    int turnPsi = 0, endPsi = 0;  // normal: 16-bit
    int maxNiBG = 0, backlight = 0;   // byte 9 low and high nibble
    int dtr = 0, po2 = 0;
    int reserved = 0;             // byte 12 as stored
    int safetyTime = 0, safetyDepthCode = 0;
    bool depthAlarm[3] = {false, false, false};   // free dive: byte 14 bits 1..3
    bool edtAlarm = false;        // free dive: byte 14 bit 4
    int sampleCode = 0;           // byte 15
};
QByteArray maskHeader(const MaskHeader& v, bool freeDive);
QByteArray maskStartLine(const TissueValues& v, int tid);   // N9, N10, OTU, surface interval, id, temperature

struct MaskSample {
    int tlbg = 0, o2bg = 0, vari = 0;
    int depth = 0, sixteenths = 0;
    int drop = 0;                 // psi off the running tank pressure
    int ntime = 0, sdepth = 0;    // sdepth in feet, a multiple of 10 up to 70
    bool lostLink = false;
    int atrm = 0;                 // 10-bit: byte 6 and bits 0-1 of byte 7
    int tempChange = 0;           // 0..3
    bool warmer = false;
    int vstatus = 0;
};
QByteArray maskSample(const MaskSample& v);
QByteArray maskPressureRecord(bool lostLink, int temp, int depth, int psi);
QByteArray maskFreeSlot(int depth, int sixteenths, int ntime, int tlbg);   // ntime 11-bit

struct MaskEnd {
    int minutes = 0, seconds = 0; // free dive: minutes 0..15 and hours
    bool violation = false;       // byte 3 bit 7
    int maxDepth = 0, tdepth = 0;
    int pressure = 0;             // normal and gauge: 16-bit
    int batteries = 0;            // normal and gauge: byte 8 bits 0..3
    int vari = 0;                 // normal and gauge: byte 9 bits 4-6
    int temp = 0;                 // normal and gauge: byte 11; free: byte 6
    bool decompression = false;   // byte 14 bit 0
    int fo2 = 0;                  // byte 15
    int custData1 = 0, custData2 = 0;   // free dive: bytes 8, 9
};
QByteArray maskEnd(const MaskEnd& v, bool freeDive);

// A plain mask dive: `samples` samples down to maxDepth feet and back (2 s
// apart, free dives 1 s), with a matching end record.
DiveLines maskDive(int mode, int samples, int maxDepth);

class ImageBuilder {
public:
    explicit ImageBuilder(Group group = Group::A);

    ImageBuilder& identity(const QString& text);        // padded with blanks to 16
    ImageBuilder& serialNumber(int sixDigits);          // line 0 bytes 10..12, BCD
    ImageBuilder& line(int n, const QByteArray& data);  // data padded to 16; sum computed
    ImageBuilder& rawLine(int n, const QByteArray& data, quint8 sum);  // sum as given
    ImageBuilder& bytes(int n, int offset, const QByteArray& data);     // sum recomputed
    // Line-4 pointers as device addresses (line x 16 + byte); sum recomputed.
    ImageBuilder& pointers(int indexFirstAddr, int indexLastAddr, int profileFirstAddr, int profileLastAddr);
    ImageBuilder& indexEntry(int slot, const QByteArray& eight);  // slot 0..255: line 36 + slot/2

    // Places a dive after the previous one in the profile ring (wrapping from
    // 4063 to 164): header line, two further header lines, a spare line,
    // `sampleLines` sample lines and the end record. Its index entry takes the
    // next slot (wrapping from line 163 to 36). The pointers of line 4 are
    // set to the oldest and newest dive placed. Returns the entry written.
    DiveEntry addDive(DiveEntry e, int sampleLines);
    // The same with the dive's lines as given.
    DiveEntry addDive(DiveEntry e, const DiveLines& lines);
    // Where the next dive starts, for tests that place dives across the ring end.
    ImageBuilder& startRingAt(int line) { nextLine_ = line; return *this; }
    ImageBuilder& startIndexAt(int slot) { nextSlot_ = slot; firstSlot_ = slot; return *this; }

    Image build() const { return image_; }
    const std::vector<DiveEntry>& dives() const { return dives_; }

private:
    void setSum(int n);
    void updatePointers();

    Group group_;
    Image image_;
    int nextLine_ = RingFirst;
    int nextSlot_ = 0;
    int firstSlot_ = 0;
    std::vector<DiveEntry> dives_;
    std::vector<int> slots_;
};

// A small log for the stand-alone simulator and quick checks: three dives of
// group A, normal, gauge and free.
Image demoImage();
// The same for a SELLIX: a normal dive with a gas switch and a surface
// interval, a gauge dive and a free dive.
Image sellixDemoImage();

} // namespace devsim
