#include "tests/support/DevImage.h"

#include <QFile>

namespace devsim {

namespace {

quint8 bcd(int v) { return quint8((v / 10) * 16 + v % 10); }

int wrapLine(int n) { return n > RingLast ? n - RingLast - 1 + RingFirst : n; }

} // namespace

quint8 lineSum(const QByteArray& sixteen)
{
    quint32 s = 0;
    for (char c : sixteen)
        s += quint8(c);
    return quint8(s & 0xFF);
}

Image::Image()
    : identity(16, ' ')
    , memory(LineCount * 17, '\0')
{
}

bool Image::save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(identity.left(16).leftJustified(16, ' ')) == 16 && f.write(memory) == memory.size();
}

bool Image::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    if (all.size() != 16 + LineCount * 17)
        return false;
    identity = all.left(16);
    memory = all.mid(16);
    return true;
}

QByteArray encodeEntry(const DiveEntry& e, Group group)
{
    QByteArray b(8, '\0');
    const int hour24 = e.time.hour();
    const bool pm = hour24 >= 12;
    int hour12 = hour24 % 12;
    if (hour12 == 0)
        hour12 = 12;
    const quint8 hourBits = quint8((pm ? 0x80 : 0) | ((hour12 / 10) << 4) | (hour12 % 10));
    const int year = e.date.year() - 2000;
    const int day = e.date.day();
    const int month = e.date.month();
    if (group == Group::A) {
        b[0] = char(bcd(e.time.minute()));
        quint8 e1 = hourBits;
        if (e.mode == 2)
            e1 |= 0x40;
        else if (e.mode == 1)
            e1 |= 0x20;
        b[1] = char(e1);
        const int tens = e.number / 10;
        b[2] = char((e.reset ? 0x80 : 0) | ((e.mode == 2 ? tens & 0x0F : tens & 0x07) << 4) | (e.number % 10));
        b[3] = char((((year / 10) & 0x03) << 6) | bcd(day));
        b[4] = char((month << 4) | (year % 10));
        b[5] = char(e.sa & 0xFF);
        b[6] = char(((e.sa >> 8) & 0x0F) | ((e.ea & 0x0F) << 4));
        b[7] = char((e.ea >> 4) & 0xFF);
    } else {
        b[0] = char((((e.time.minute() / 10) & 0x07) << 4) | (e.time.minute() % 10));
        b[1] = char(hourBits | ((e.mode & 0x03) << 5));
        b[2] = char((e.reset ? 0x80 : 0) | (((e.number / 10) & 0x07) << 4) | (e.number % 10));
        b[3] = char(((day >> 4) & 1) << 7 | (year & 0x7F));
        b[4] = char(e.sa & 0xFF);
        b[5] = char(((day & 0x0F) << 4) | ((e.sa >> 8) & 0x0F));
        b[6] = char(e.ea & 0xFF);
        b[7] = char((month << 4) | ((e.ea >> 8) & 0x0F));
    }
    return b;
}

ImageBuilder::ImageBuilder(Group group)
    : group_(group)
{
    // An empty log: both index pointers on line 163, the profile pointers on
    // the ring's first line.
    pointers(IndexLast * 16, IndexLast * 16, RingFirst * 16, RingFirst * 16);
    for (int n = 0; n < LineCount; ++n)
        setSum(n);
}

ImageBuilder& ImageBuilder::identity(const QString& text)
{
    image_.identity = text.toLatin1().left(16).leftJustified(16, ' ');
    return *this;
}

ImageBuilder& ImageBuilder::serialNumber(int sixDigits)
{
    QByteArray b;
    b.append(char(bcd(sixDigits / 10000 % 100)));
    b.append(char(bcd(sixDigits / 100 % 100)));
    b.append(char(bcd(sixDigits % 100)));
    return bytes(0, 10, b);
}

ImageBuilder& ImageBuilder::line(int n, const QByteArray& data)
{
    image_.memory.replace(n * 17, 16, data.left(16).leftJustified(16, '\0'));
    setSum(n);
    return *this;
}

ImageBuilder& ImageBuilder::rawLine(int n, const QByteArray& data, quint8 sum)
{
    image_.memory.replace(n * 17, 16, data.left(16).leftJustified(16, '\0'));
    image_.memory[n * 17 + 16] = char(sum);
    return *this;
}

ImageBuilder& ImageBuilder::bytes(int n, int offset, const QByteArray& data)
{
    image_.memory.replace(n * 17 + offset, data.size(), data);
    setSum(n);
    return *this;
}

ImageBuilder& ImageBuilder::pointers(int indexFirstAddr, int indexLastAddr, int profileFirstAddr, int profileLastAddr)
{
    QByteArray b;
    for (int a : { indexFirstAddr, indexLastAddr, profileFirstAddr, profileLastAddr }) {
        b.append(char(a & 0xFF));
        b.append(char((a >> 8) & 0xFF));
    }
    return bytes(4, 4, b);
}

ImageBuilder& ImageBuilder::indexEntry(int slot, const QByteArray& eight)
{
    return bytes(IndexFirst + (slot % 256) / 2, (slot % 2) * 8, eight.left(8).leftJustified(8, '\0'));
}

DiveEntry ImageBuilder::addDive(DiveEntry e, int sampleLines)
{
    const int total = 4 + sampleLines + 1;
    e.sa = nextLine_;
    e.ea = wrapLine(nextLine_ + total - 1);
    for (int i = 0; i < total; ++i) {
        const int n = wrapLine(nextLine_ + i);
        QByteArray data(16, char(0x11 * ((i % 14) + 1)));
        if (i == total - 1)
            data = QByteArray::fromHex("0000000000000000BAABCDDC00000000");  // end record marker bytes
        line(n, data);
    }
    nextLine_ = wrapLine(e.ea + 1);
    const int slot = nextSlot_ % 256;
    indexEntry(slot, encodeEntry(e, group_));
    nextSlot_ = slot + 1;
    dives_.push_back(e);
    slots_.push_back(slot);
    updatePointers();
    return e;
}

void ImageBuilder::setSum(int n)
{
    image_.memory[n * 17 + 16] = char(lineSum(image_.memory.mid(n * 17, 16)));
}

void ImageBuilder::updatePointers()
{
    if (dives_.empty())
        return;
    // The device keeps at most 256 entries; the oldest still indexed leads.
    const size_t kept = std::min<size_t>(dives_.size(), 256);
    const size_t oldest = dives_.size() - kept;
    const auto addrOfSlot = [](int slot) { return (IndexFirst + slot / 2) * 16 + (slot % 2) * 8; };
    pointers(addrOfSlot(slots_[oldest]), addrOfSlot(slots_.back()),
             dives_[oldest].sa * 16, dives_.back().ea * 16 + 0x0F);
}

Image demoImage()
{
    ImageBuilder b(Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2009, 12, 5);
    e.time = QTime(9, 30);
    e.number = 1;
    b.addDive(e, 40);
    e.time = QTime(14, 5);
    e.number = 2;
    e.mode = 1;
    b.addDive(e, 30);
    e.date = QDate(2009, 12, 6);
    e.time = QTime(10, 0);
    e.number = 3;
    e.mode = 2;
    b.addDive(e, 10);
    return b.build();
}

} // namespace devsim
