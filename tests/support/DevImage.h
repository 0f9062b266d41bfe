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

} // namespace devsim
