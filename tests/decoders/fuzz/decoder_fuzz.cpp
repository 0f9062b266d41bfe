// The ring-layout decoders under libFuzzer, with the per-dive store on a log
// made from the shipped template. An input picks the layout (and model), the
// dive mode, the index entry's SA and EA (0..4095), the add-dive choice and
// the image bytes, which are laid into an empty image from line SA on.
// After each input either the dive is stored whole (its rows under the key
// the insert returned, no ORDNO above 32,767) or it was refused with text
// 436 or its store failed, and the per-dive tables are as they were. Any
// other outcome, a read outside the image or undefined behaviour ends the
// run.
//
// Input: byte 0 layout (0 SELLIX, 1 MORVO, 2 QUENTARO, 3 the watch 6766, 4 the
// free-dive watch 6776),
// byte 1 dive mode, bytes 2-3 SA, bytes 4-5 EA (little-endian, 12 bits),
// byte 6 the add-dive choice (15, 9, 11 or 0), byte 7 unused, then the bytes.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/FreeDiveWatch.h"
#include "decoders/SellixWatch.h"
#include "decoders/WatchLayout.h"
#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kImageBytes = 4096 * 17;
constexpr int kHeader = 8;

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "decoder_fuzz: %s\n", what);
        std::abort();
    }
}

struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "decoder_fuzz";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        ScrambleKey = StringResources::LoadResString(9999);
        const QString path = QDir(folder.path()).filePath(QStringLiteral("fuzz.kbk"));
        require(Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/Kbk.tpl"), path, ScrambleKey) != 0,
                "cannot unscramble the log template");
        LogDatabase = dao::Database::open(path);
        // A scratch log: no need to wait for the disk at every commit.
        sqlite3_exec(LogDatabase->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        // An owner with a default cylinder and gear, and one older dive that
        // an insert renumbers.
        LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) "
                                            "values ('Owner', 1, 2, 'Warm')"));
        LogDatabase->execute(QStringLiteral("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')"));
        LogDatabase->execute(QStringLiteral("Insert into DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVETIME) values "
                                            "(1, '2009/01/01', '08:00')"));
    }
    QTemporaryDir folder;
    QCoreApplication* app = nullptr;
};

// The per-dive tables in brief.
QString state()
{
    QStringList out;
    for (const char* table : {"DIVEDATA", "DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS"})
        out << LogDatabase->scalar(QStringLiteral("Select count(*) || ',' || total(DIVEID) from %1")
                                       .arg(QString::fromLatin1(table)))
                   .toString();
    out << LogDatabase->scalar(QStringLiteral("Select total(LIFETIMEDIVENO) || ',' || coalesce(group_concat(GEAR), '') from DIVEDATA"))
               .toString();
    return out.join(QLatin1Char('|'));
}

long long scalar(const QString& sql, long long id)
{
    return LogDatabase->scalar(sql, {dao::Variant(int32_t(id))}).toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < size_t(kHeader))
        return 0;
    const int layout = data[0] % 5;
    const int32_t models[] = {6866, 6978, 6979, 6766, 6776};
    const int choices[] = {15, 9, 11, 0};
    decoders::DeviceDive dive;
    dive.modelCode = models[layout];
    dive.entry.DiveMode = uint8_t(data[1] % 3);
    dive.entry.SA = int16_t((data[2] | data[3] << 8) & 4095);
    dive.entry.EA = int16_t((data[4] | data[5] << 8) & 4095);
    dive.entry.DiveDate = QStringLiteral("2010/07/14");
    dive.entry.DiveTime = QStringLiteral("08:45");
    const int choice = choices[data[6] % 4];
    QByteArray image(kImageBytes, '\0');
    for (size_t i = kHeader; i < size; ++i)
        image[qsizetype((size_t(dive.entry.SA) * 17 + i - kHeader) % kImageBytes)] = char(data[i]);

    const QString before = state();
    const decoders::DecodedDive d = layout == 4   ? decoders::FDW_ConvertData(image, dive)
                                    : layout == 3 ? decoders::Watch_ConvertData(image, dive)
                                                  : decoders::SELLIX_Watch_ConvertData(image, dive);
    if (d.refusal != 0) {
        require(d.refusal == 436, "a refusal other than 436");
        require(d.rows.dive.empty() && d.rows.samples.empty(), "a refused dive with rows");
        require(state() == before, "a refusal changed the log");
        return 0;
    }
    decoders::Placement placement;
    placement.lifetimeNo = 1;
    placement.shift = choice == 9 || choice == 11;
    placement.defaultCylinderId = 2;
    placement.ownerDefaults = d.ownerDefaults;
    long long id = 0;
    try {
        id = decoders::storeDive(d.rows, placement);
    } catch (const dao::DaoError&) {
        require(state() == before, "a failed store changed the log");
        return 0;
    }
    require(scalar(QStringLiteral("Select count(*) from DIVEDETAILS where DIVEID = ?"), id)
                == static_cast<long long>(d.rows.samples.size()),
            "rows missing under the returned key");
    require(scalar(QStringLiteral("Select count(*) from DIVE_DC_SETTINGS where DIVEID = ?"), id) == 1,
            "no settings row under the returned key");
    require(scalar(QStringLiteral("Select coalesce(max(ORDNO), 0) from DIVEDETAILS where DIVEID = ?"), id) <= 32767,
            "a row number above 32,767");
    // Back to the log as it was, for the next input.
    for (const char* table : {"DIVEDETAILS", "DIVE_DC_SETTINGS", "DIVE_CYLINDERS", "DIVEDATA"})
        LogDatabase->execute(QStringLiteral("Delete from %1 where DIVEID = ?").arg(QString::fromLatin1(table)),
                             {dao::Variant(int32_t(id))});
    LogDatabase->execute(QStringLiteral("Update DIVEDATA Set LIFETIMEDIVENO = 1"));
    require(state() == before, "the log could not be put back");
    return 0;
}
