// What the device link reads of a dive computer's memory besides the dives:
// the settings lines both ways (read into a row, the row written back over
// the same lines) for every generation, the ring pointers and the dive index.
// The input picks the model; the rest is the memory from line 0. Whatever the
// bytes, the codecs end, the index walk stays within the index ring and a
// write rebuilds only the lines it owns.
#include "devicelink/Comm_Functions.h"
#include "devicelink/DiveIndex.h"
#include "devicelink/SettingsLines.h"
#include "devicelink/legacy/LegacyCodec.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevImageLegacy.h"

#include <cstdio>

namespace {

const int32_t kModels[] = {6865, 6787, 6866, 6978, 6979, 6686, 6771, 6776,
                           6585, 6590, 6669, 6674, 6675, 6676, 6680};

bool isLegacy(int32_t model) { return model < 6686 || model == 6669; }

// A row read back as the values a legacy writer sends.
legacy::SettingsValues valuesOf(const decoders::Columns& row)
{
    legacy::SettingsValues v;
    auto get = [&row](const char* name) {
        for (const auto& [column, value] : row)
            if (column == QLatin1String(name))
                return int(value.toLongLongOr(0));
        return 0;
    };
    v.MAXDEPTH = get("MAXDEPTH");
    v.EDT = get("EDT");
    v.TURNPSI = get("TURNPSI");
    v.ENDPSI = get("ENDPSI");
    v.HOUR = get("HOUR");
    v.AUDIBLEALARM = get("AUDIBLEALARM");
    v.UNITS = get("UNITS");
    v.FO2 = get("FO2");
    v.MAXNIBG = get("MAXNIBG");
    v.DTR = get("DTR");
    v.PO2 = get("PO2");
    v.SAFETYTIME = get("SAFETYTIME");
    v.SAFETYDEPTH = get("SAFETYDEPTH");
    v.DIVESAMPLE = get("DIVESAMPLE");
    return v;
}

} // namespace

void fuzz::setUp() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int32_t model = in.pick(kModels);
    const int barMax = in.range(0, 9);
    const bool wide = in.flag();
    QByteArray image = in.rest();
    const bool legacyModel = isLegacy(model);
    image.resize(qsizetype(legacyModel ? devsim::LegacyLineCount : devsim::LineCount) * 17, '\0');

    if (legacyModel) {
        const decoders::Columns row = legacy::decodeSettings(image, model, QStringLiteral("1A"), barMax);
        const legacy::SettingsValues v = valuesOf(row);
        const auto* line5 = reinterpret_cast<const uint8_t*>(image.constData() + 5 * 17);
        if (legacy::isG2Model(model)) {
            fuzz::check(legacy::g2SettingsLine(line5, v, model).size() == 16, "a settings line of another length");
        } else {
            for (uint8_t nibble : legacy::g1SettingsNibbles(line5, v, model))
                fuzz::check(nibble <= 15, "a nibble above 15");
        }
        const legacy::IndexPointers p = legacy::indexPointers(image);
        const bool g2 = legacy::isG2Model(model);
        for (int offset : g2 ? legacy::g2IndexWalk(p) : legacy::g1IndexWalk(p)) {
            fuzz::check(offset >= 0 && offset + 8 <= image.size(), "an index entry outside the memory");
            const legacy::ListEntry e = g2 ? legacy::decodeG2Entry(image, offset, model)
                                           : legacy::decodeG1Entry(image, offset);
            legacy::displayDate(e.year % 100, e.month, e.day, 1);
            (void)(g2 ? legacy::g2DisplayTime(e, 1) : legacy::g1DisplayTime(e, 0));
        }
        legacy::g1Serial(image);
        legacy::g2Serial(image);
        legacy::IsValidData(image.left(17));
        return 0;
    }

    if (model == 6686 || model == 6771) {
        (void)legacy::decodeUSettings(image, model, QStringLiteral("1A"), barMax);
        for (int offset = 36 * 17; offset < 44 * 17; offset += 8)
            (void)SettingsLines::decodeUEntry(image, offset, model);
        const QByteArray built = SettingsLines::buildU(image, model, {});
        fuzz::check(built.size() == SettingsLines::WorkBytes, "the U-layout lines have another length");
    } else if (model != 6776) {
        const SettingsLines::Row row = SettingsLines::decode(image, model, QStringLiteral("1A"));
        SettingsLines::displayFlags(row);
        const QByteArray built = SettingsLines::build(image, model, row);
        fuzz::check(built.size() == SettingsLines::WorkBytes, "the settings lines have another length");
        // The lines a write does not send are the device's own.
        const std::vector<int> sent = SettingsLines::linesToWrite(model);
        for (int line = 0; line < SettingsLines::WorkLines; ++line) {
            if (line == 4 || std::find(sent.begin(), sent.end(), line) != sent.end())
                continue;
            fuzz::check(built.mid(line * 17, 16) == image.mid(line * 17, 16), "a write changed a line it doesn't send");
        }
        // Lines written once read back into the same lines. (A first write
        // may still change bits of values the device held in no valid form:
        // BCD digits above 9 reach the million flags.)
        const QByteArray tail = image.mid(SettingsLines::WorkBytes);
        const QByteArray once = SettingsLines::build(built + tail, model,
                                                     SettingsLines::decode(built + tail, model, QStringLiteral("1A")));
        const QByteArray again = SettingsLines::build(once + tail, model,
                                                      SettingsLines::decode(once + tail, model, QStringLiteral("1A")));
        for (int line = 0; line < SettingsLines::WorkLines && again != once; ++line)
            if (again.mid(line * 17, 17) != once.mid(line * 17, 17))
                std::fprintf(stderr, "model %d line %d: %s then %s\n", model, line,
                             once.mid(line * 17, 17).toHex(' ').constData(), again.mid(line * 17, 17).toHex(' ').constData());
        fuzz::check(again == once, "the settings lines change when read back and written again");
    }

    Comm_Functions::RingPointers p;
    Comm_Functions::IsNewPDC(image, p, wide);
    Comm_Functions::readEndLine(image);
    Comm_Functions::serialFromImage(image);
    for (int offset : Comm_Functions::indexWalk(p)) {
        // The half nibble of a pointer is taken as the device gives it, so
        // an entry starts on a line of the index ring, wherever in it.
        fuzz::check(offset / 17 >= Comm_Functions::IndexRingFirst && offset / 17 <= Comm_Functions::IndexRingLast,
                    "an index entry outside the index ring");
        const Comm_Functions::DecodedEntry e = Comm_Functions::decodeEntry(image, offset, model);
        // Only a listed entry is written as a row of the dives list.
        if (!e.listable)
            continue;
        fuzz::check(e.entry.SA >= Comm_Functions::ProfileRingFirst && e.entry.SA <= 4063
                        && e.entry.EA >= Comm_Functions::ProfileRingFirst && e.entry.EA <= 4063,
                    "a listed dive outside the profile ring");
        Comm_Functions::rowText(e, 1, 1, QStringLiteral("Normal"), QStringLiteral("Dive"), QStringLiteral("Mode"));
    }
    return 0;
}

namespace {

QByteArray header(int modelIndex) { return QByteArray(1, char(modelIndex)) + QByteArray(1, '\x05') + QByteArray(1, '\0'); }

} // namespace

std::vector<QByteArray> fuzz::seeds()
{
    std::vector<QByteArray> out;
    const devsim::Image demo = devsim::demoImage();
    for (int i = 0; i < 5; ++i)
        out.push_back(header(i) + demo.memory);
    devsim::ImageBuilder b(devsim::Group::B);
    devsim::DiveEntry e;
    e.date = QDate(2013, 7, 1);
    e.time = QTime(14, 40);
    b.addDive(e, devsim::plainDive(0, 12, 60));
    out.push_back(header(2) + b.build().memory);
    out.push_back(header(5) + demo.memory.left(11 * 17));
    for (int generation = 1; generation <= 2; ++generation)
        out.push_back(header(generation == 1 ? 8 : 11) + devsim::legacyDemoImage(generation).memory);
    return out;
}
