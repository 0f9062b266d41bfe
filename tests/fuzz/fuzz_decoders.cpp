// The dive decoders over whole memory images. The input picks the layout,
// the model, the dive mode, the first and last line (0..4095), the add-dive
// choice and the lifetime number; the rest is the image, laid in from line SA
// on (wrapping at the image's end), so that a short input already is a dive.
//
// Two programs are built from this file over the same inputs. fuzz_decoders
// decodes only: a dive is refused with its text and no rows, or its rows
// number their samples within 16 bits. fuzz_divestore then stores each dive
// it decoded into a log made from the template, as the save loop does it:
// after every input either exactly one dive was stored, every row under the
// key the store returned, no ORDNO above 32,767 and the other dives
// renumbered as the choice asks, or a message was shown and the per-dive
// tables are as they were. Each input's writes are rolled back at its end
// (the store's own transaction runs inside one the target holds open), so
// that every input starts from the same log without writing it anew.
//
// A new layout is one line of kLayouts and a seed or two.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/FreeDiveWatch.h"
#include "decoders/LCWatch.h"
#include "decoders/MaskLayout.h"
#include "decoders/SellixWatch.h"
#include "decoders/WatchLayout.h"
#include "devicelink/legacy/LegacyCodec.h"
#include "logdb/MDI_Module.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevImageLegacy.h"
#include "tests/support/LogFixture.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

struct Layout {
    const char* name;
    int lineCount;         // of the image
    int32_t models[3];     // 0: unused
    // The first and last lines a caller may hand over: any 12-bit line for
    // the layouts that decide themselves, the lines of the profile ring for
    // those whose dives list lets no other through.
    int lowestLine, highestLine;
    decoders::DecodedDive (*decode)(const QByteArray& image, const DiveIndexEntry& entry, int32_t model);
};

template <decoders::DecodedDive (*convert)(const QByteArray&, const decoders::DeviceDive&)>
decoders::DecodedDive ringLayout(const QByteArray& image, const DiveIndexEntry& entry, int32_t model)
{
    decoders::DeviceDive dive;
    dive.entry = entry;
    dive.modelCode = model;
    dive.serial = 123456;
    dive.firmwareRev = QStringLiteral("1A");
    return convert(image, dive);
}

legacy::ConvertInput legacyInput(const DiveIndexEntry& entry, int32_t model)
{
    legacy::ConvertInput in;
    in.entry = entry;
    in.modelCode = model;
    in.serial = 4321;
    in.firmwareRev = QStringLiteral("1A");
    in.ringEnd = 2047;
    in.barMax = 5;
    return in;
}

decoders::DecodedDive generation1(const QByteArray& image, const DiveIndexEntry& entry, int32_t model)
{
    decoders::DecodedDive out;
    out.rows = legacy::convertG1(image, legacyInput(entry, model));
    return out;
}

decoders::DecodedDive generation2(const QByteArray& image, const DiveIndexEntry& entry, int32_t model)
{
    decoders::DecodedDive out;
    out.rows = legacy::convertG2(image, legacyInput(entry, model));
    return out;
}

// New layouts join this table.
const Layout kLayouts[] = {
    {"PAVO, DRAVONE 2", devsim::LineCount, {6865, 6787, 0}, 0, 4095, ringLayout<decoders::LCWatch_ConvertData>},
    {"SELLIX, MORVO, QUENTARO", devsim::LineCount, {6866, 6978, 6979}, 0, 4095,
     ringLayout<decoders::SELLIX_Watch_ConvertData>},
    {"watch 6766", devsim::LineCount, {6766, 0, 0}, 0, 4095, ringLayout<decoders::Watch_ConvertData>},
    {"free-dive watch 6776", devsim::LineCount, {6776, 0, 0}, 0, 4095, ringLayout<decoders::FDW_ConvertData>},
    {"generation 1", devsim::LegacyLineCount, {6585, 6590, 6669}, legacy::G1RingFirst, legacy::DeviceLastLine, generation1},
    {"generation 2", devsim::LegacyLineCount, {6674, 6676, 6680}, legacy::G1RingFirst, legacy::DeviceLastLine, generation2},
    {"mask 6771", devsim::LineCount, {6771, 0, 0}, 0, 4095, ringLayout<decoders::MASK_ConvertData>},
};

#ifdef KB_FUZZ_STORE

QString digest()
{
    QString out;
    for (const char* table : MDI_Module::PerDiveTables) {
        auto rs = LogDatabase->openRecordset(QStringLiteral("Select * from %1 order by rowid").arg(table),
                                             dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            out += QLatin1String(table);
            for (int i = 0; i < rs->fieldCount(); ++i)
                out += QLatin1Char('|') + rs->value(i).toStringOr(QStringLiteral("<null>"));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The log before any input: its per-dive rows, and each dive's key and
// lifetime number.
QString gBefore;
std::vector<std::pair<long long, long long>> gNumbers;

std::vector<std::pair<long long, long long>> numbers(int32_t except)
{
    std::vector<std::pair<long long, long long>> out;
    auto rs = LogDatabase->openRecordset(QStringLiteral("Select DIVEID, LIFETIMEDIVENO from DIVEDATA "
                                                        "where DIVEID <> ? order by DIVEID"),
                                         {dao::Variant(except)});
    for (; !rs->eof(); rs->moveNext())
        out.emplace_back(rs->value(0).toLongLongOr(-1), rs->value(1).toLongLongOr(-1));
    return out;
}

#endif

struct Decoded {
    decoders::DecodedDive dive;
    bool insert = false;
    int lifetimeNo = 0;
};

Decoded decode(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const Layout& layout = in.pick(kLayouts);
    int models = 0;
    while (models < 3 && layout.models[models] != 0)
        ++models;
    const int32_t model = layout.models[in.range(0, models - 1)];
    DiveIndexEntry entry;
    entry.DiveMode = uint8_t(in.range(0, 3));
    entry.SA = int16_t(in.range(layout.lowestLine, layout.highestLine));
    entry.EA = int16_t(in.range(layout.lowestLine, layout.highestLine));
    entry.DiveNo = int16_t(in.range(0, 255));
    entry.DiveDate = QStringLiteral("2012/03/19");
    entry.DiveTime = QStringLiteral("09:05");
    const int choices[] = {9, 11, 15};
    const int addDiveChoice = in.pick(choices);
    Decoded out;
    out.lifetimeNo = in.range(1, 3);
    out.insert = addDiveChoice == 9 || addDiveChoice == 11;
    in.range(0, 255);   // room for later choices; keeps the image's place fixed
    const qsizetype imageBytes = qsizetype(layout.lineCount) * 17;
    QByteArray image(imageBytes, '\0');
    const QByteArray bytes = in.rest().left(imageBytes);
    // In two pieces: from line SA to the image's end, then from its start.
    const qsizetype at = (qsizetype(entry.SA) * 17) % imageBytes;
    const qsizetype first = std::min(bytes.size(), imageBytes - at);
    std::memcpy(image.data() + at, bytes.constData(), size_t(first));
    std::memcpy(image.data(), bytes.constData() + first, size_t(bytes.size() - first));
    out.dive = layout.decode(image, entry, model);

    const decoders::DecodedDive& dive = out.dive;
    if (dive.refusal != 0) {
        // 324: a free dive with an ordinary sample code.
        fuzz::check(dive.refusal == 436 || dive.refusal == 324, "a refusal other than 436 or 324");
        fuzz::check(dive.rows.dive.empty() && dive.rows.samples.empty(), "a refused dive has rows");
    } else {
        fuzz::check(dive.rows.samples.size() <= size_t(decoders::core::kMaxRows), "more rows than a dive may have");
        for (const decoders::SampleRow& sample : dive.rows.samples) {
            const dao::Variant& ordno = sample.get(decoders::Detail::ORDNO);
            fuzz::check(ordno.isNull() || ordno.toLongLongOr(0) <= decoders::core::kMaxRows, "an ORDNO above 32,767");
        }
    }
    return out;
}

#ifdef KB_FUZZ_STORE

long long count(const QString& sql, int32_t key)
{
    return LogDatabase->scalar(sql, {dao::Variant(key)}).toLongLongOr(-1);
}

void store(const Decoded& decoded)
{
    const decoders::DecodedDive& dive = decoded.dive;
    // Every write of this input is undone when it ends.
    dao::Transaction scratch(*LogDatabase);
    msgbox::clear();
    int32_t key = 0;
    bool shown = false;
    if (dive.refusal != 0) {
        msgbox::MsgBox(Global_Functions::GetText(dive.refusal), msgbox::OKOnly | msgbox::Critical,
                       Global_Functions::GetText(280));
        shown = true;
    } else {
        decoders::Placement placement;
        placement.lifetimeNo = decoded.lifetimeNo;
        placement.shift = decoded.insert;
        placement.defaultCylinderId = 3;
        placement.ownerDefaults = dive.ownerDefaults;
        try {
            key = decoders::storeDive(dive.rows, placement);
        } catch (const dao::DaoError&) {
            msgbox::MsgBox(Global_Functions::GetText(decoded.insert ? 302 : 281), msgbox::OKOnly | msgbox::Critical,
                           Global_Functions::GetText(280));
            shown = true;
        }
    }

    if (shown) {
        fuzz::check(!msgbox::asked().isEmpty(), "a failed dive showed no message");
        if (dive.refusal == 0)
            fuzz::check(digest() == gBefore, "a dive that was not stored changed the per-dive tables");
        return;
    }
    fuzz::check(key > 0, "the store returned no key");
    fuzz::check(count(QStringLiteral("Select count(*) from DIVEDATA where DIVEID = ?"), key) == 1,
                "no dive row under the returned key");
    fuzz::check(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDATA")).toLongLong() == 3,
                "more or fewer than one dive was added");
    fuzz::check(count(QStringLiteral("Select count(*) from DIVEDETAILS where DIVEID = ?"), key)
                    == (long long)dive.rows.samples.size(),
                "the profile rows are not all under the returned key");
    fuzz::check(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDETAILS")).toLongLong()
                    == (long long)dive.rows.samples.size(),
                "profile rows were stored under another key");
    fuzz::check(count(QStringLiteral("Select count(*) from DIVEDETAILS where DIVEID = ? and ORDNO > 32767"), key) == 0,
                "an ORDNO above 32,767");
    fuzz::check(count(QStringLiteral("Select count(*) from DIVE_DC_SETTINGS where DIVEID = ?"), key)
                    == (dive.rows.withSettings ? 1 : 0),
                "the settings row is missing or doubled");
    fuzz::check(count(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"), key)
                    == decoded.lifetimeNo,
                "the dive has another lifetime number");
    // An insert moves the dives from the new number on up by one; an append
    // moves none.
    std::vector<std::pair<long long, long long>> expected = gNumbers;
    if (decoded.insert)
        for (auto& [id, number] : expected)
            if (number >= decoded.lifetimeNo)
                ++number;
    fuzz::check(numbers(key) == expected, "a stored dive moved the other dives' numbers wrongly");
}

#endif

} // namespace

void fuzz::setUp()
{
#ifdef KB_FUZZ_STORE
    ScrambleKey = StringResources::LoadResString(9999);
    Global_Functions::OpenLanguageDB(programFolder() + QStringLiteral("/KCI.lng"));
    LogDatabase = testsupport::makeLog(QDir(workFolder()).filePath(QStringLiteral("log.kbk")));
    // Only the seeds commit (each input's writes are rolled back); waiting
    // for the disk would only slow the start.
    sqlite3_exec(LogDatabase->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                                        "('Owner', 1, 3, 'Warm water')"));
    LogDatabase->execute(QStringLiteral("Insert into GEARS (NAME, REGULATOR, SUIT, BELTWEIGHT) values "
                                        "('Warm water', 'Reg A', 'Shorty', 8)"));
    // Two dives already held, so that an insert moves numbers.
    testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2011/01/01"}});
    testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 2}, {"DIVEDATE", "2011/01/02"}});
    gBefore = digest();
    gNumbers = numbers(0);
#endif
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Decoded decoded = decode(data, size);
#ifdef KB_FUZZ_STORE
    store(decoded);
    fuzz::check(LogDatabase->transactionDepth() == 0, "an input's writes were left open");
#else
    (void)decoded;
#endif
    return 0;
}

namespace {

QByteArray header(int layout, int model, int mode, int sa, int ea, int choice)
{
    QByteArray h;
    h += char(layout);
    h += char(model);
    h += char(mode);
    // Lines as offsets from the layout's lowest line.
    const int low = kLayouts[layout].lowestLine;
    h += char((sa - low) >> 8);
    h += char((sa - low) & 0xFF);
    h += char((ea - low) >> 8);
    h += char((ea - low) & 0xFF);
    h += char(7);   // dive number
    h += char(choice);
    h += char(0);   // lifetime number 1
    h += char(0);   // spare
    return h;
}

// A dive placed by the builder, as an input: the header, then the image from
// the dive's first line on.
QByteArray input(int layout, int model, int mode, int sa, int ea, int choice, const QByteArray& memory)
{
    return header(layout, model, mode, sa, ea, choice) + memory.mid(sa * 17) + memory.left(sa * 17);
}

QByteArray ringInput(int layout, int model, devsim::Group group, int mode, const devsim::DiveLines& lines,
                     int startAt = 300)
{
    devsim::ImageBuilder b(group);
    b.startRingAt(startAt);
    devsim::DiveEntry e;
    e.date = QDate(2012, 3, 19);
    e.time = QTime(9, 5);
    e.mode = mode;
    const devsim::DiveEntry at = b.addDive(e, lines);
    return input(layout, model, mode, at.sa, at.ea, mode, b.build().memory);
}

} // namespace

std::vector<QByteArray> fuzz::seeds()
{
    std::vector<QByteArray> out;
    // Each dive mode of each layout, one across the ring's end, with gas
    // switches and a surface record where the layout has them.
    for (int mode = 0; mode < 3; ++mode)
        out.push_back(ringInput(0, mode == 1 ? 1 : 0, devsim::Group::A, mode, devsim::plainDive(mode, 24, 90),
                                mode == 2 ? 4058 : 300));
    const int sellix[] = {6866, 6978, 6979};
    for (int model = 0; model < 3; ++model) {
        for (int mode = 0; mode < 3; ++mode) {
            devsim::DiveLines lines = devsim::sellixDive(sellix[model], mode, 40, 60);
            if (mode != 2) {
                lines.samples.insert(lines.samples.begin() + 10, devsim::sellixSwitch(2, 50, 40, 0, 2900, 3100));
                lines.samples.insert(lines.samples.begin() + 21, devsim::sellixSurface(0, 20));
            }
            out.push_back(ringInput(1, model, devsim::Group::B, mode, lines));
        }
    }
    for (int mode = 0; mode < 3; ++mode) {
        devsim::DiveLines lines = devsim::watchDive(mode, 40, 60);
        if (mode != 2)
            lines.samples.insert(lines.samples.begin() + 10, devsim::watchSwitch(2, false, 50, 40, 2900, 3100));
        out.push_back(ringInput(2, 0, devsim::Group::B, mode, lines));
    }
    out.push_back(ringInput(3, 0, devsim::Group::B, 2, devsim::fdwDive(60, 40)));
    for (int generation = 1; generation <= 2; ++generation) {
        const int model = generation == 1 ? 6585 : 6674;
        devsim::LegacyBuilder b(generation, model);
        const devsim::LegacyDive d = b.addDive(devsim::plainLegacyDive(generation, model, 20, 60));
        out.push_back(input(3 + generation, 0, 0, d.sa, d.ea, 2, b.build().memory));
    }
    for (int mode = 0; mode < 3; ++mode)
        out.push_back(ringInput(6, 0, devsim::Group::B, mode, devsim::maskDive(mode, 40, 60), mode == 1 ? 4061 : 300));
    return out;
}
