// DAN DL7 files: the reader over any bytes (fuzz_dl7), and in fuzz_dl7import
// from the same inputs also the import of what it read into a log made from
// the template, with every question of the import answered by script. A file
// the reader refuses writes nothing; an import either adds whole dives or
// none. The import runs inside a transaction the target holds open and rolls
// back, so that every file meets the empty log without a new copy of it (the
// import's own transactions nest within).
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "export/DelimiterOption.h"
#include "import/DL7Import.h"
#include "import/DL7Reader.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/LogFixture.h"

#include <QBuffer>
#include <QDir>

#ifdef KB_FUZZ_IMPORT
namespace {

long long count(const char* sql) { return LogDatabase->scalar(QString::fromLatin1(sql)).toLongLongOr(-1); }

} // namespace
#endif

void fuzz::setUp()
{
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    LanguageIndex = 1;
    Global_Functions::OpenLanguageDB(programFolder() + QStringLiteral("/KCI.lng"));
    LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath(QStringLiteral("Open.kbk")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DL7::File file;
    DL7::Fault fault;
    const DL7::ReadResult result = DL7::read(bytes, file, &fault);
    fuzz::check(result == DL7::ReadResult::Read || (fault.text != 0 && fault.line > 0),
                "a refused file does not say where or what");
    for (const DL7::Dive& dive : file.dives)
        fuzz::check(dive.recorder >= -1 && dive.recorder < int(file.recorders.size()),
                    "a dive names a dive computer the file did not list");
#ifndef KB_FUZZ_IMPORT
    (void)result;
    return 0;
#else
    if (result != DL7::ReadResult::Read || file.dives.empty())
        return 0;

    msgbox::clear();
    // The names of a new dive computer, asked twice per identifier.
    for (int i = 0; i < 8; ++i)
        msgbox::queueInput(QStringLiteral("Model %1").arg(i));
    // The log as it was, once the checks are done.
    dao::Transaction scratch(*LogDatabase);
    const long long before = count("Select count(*) from DIVEDATA");
    DL7Import import(*LogDatabase);
    const DL7Import::Outcome outcome = import.run(bytes);
    const long long dives = count("Select count(*) from DIVEDATA");
    fuzz::check(dives - before == import.added(), "the dives counted as added are not those in the log");
    fuzz::check(outcome != DL7Import::Outcome::Imported || import.added() > 0, "an import said done with no dive");
    fuzz::check(count("Select count(*) from DIVEDETAILS where DIVEID not in (Select DIVEID from DIVEDATA)") == 0,
                "profile rows without their dive");
    fuzz::check(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID not in (Select DIVEID from DIVEDATA)") == 0,
                "a settings row without its dive");
    fuzz::check(count("Select count(*) from DIVEDETAILS where ORDNO > 32767") == 0, "an ORDNO above 32,767");
    fuzz::check(LogDatabase->transactionDepth() == 1, "the import left a transaction open or ended one of ours");
    return 0;
#endif
}

std::vector<QByteArray> fuzz::seeds()
{
    // Dives of each kind in a log, written by the program's own DL7 writer.
    struct Sample {
        int time, depth, tank, fo2, temp;
        bool switched;
    };
    struct Dive {
        int model, dataType, units;
        std::vector<Sample> samples;
    } dives[] = {
        {6865, 1, 0, {{0, 0, 1, 0, 70, false}, {30, 45, 1, 0, 68, false}, {60, 10, 1, 0, 69, false}}},
        {6787, 1, 1, {{0, 0, 1, 0, 20, false}, {15, 12, 1, 0, 19, false}}},
        {6866, 1, 0, {{0, 0, 1, 0, 70, false}, {60, 80, 2, 50, 70, true}, {90, 20, 3, 100, 71, true}}},
        {6865, 33, 0, {{30, 30, 0, 0, 0, false}, {60, 5, 0, 0, 0, false}}},
        {0, 0, 0, {}},
    };
    std::vector<QByteArray> out;
    int number = 0;
    for (const Dive& d : dives) {
        const long long id = testsupport::addDive(*LogDatabase, {{"MODELID", d.model},
                                                                 {"DIVENO", ++number},
                                                                 {"DIVEDATE", "2012/01/04"},
                                                                 {"DIVETIME", "11:00"},
                                                                 {"DATATYPE", d.dataType},
                                                                 {"TEMP", 75},
                                                                 {"MDEPTH", 80},
                                                                 {"BTIME", 35}});
        LogDatabase->execute(QStringLiteral("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS) values (?, ?)"),
                             {dao::Variant(id), dao::Variant(d.units)});
        int ordno = 0;
        for (const Sample& s : d.samples)
            LogDatabase->execute(QStringLiteral("Insert into DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, TANKNO, FO2, "
                                                "TEMP, SWITCHED) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                                 {dao::Variant(id), dao::Variant(++ordno), dao::Variant(s.time), dao::Variant(s.depth),
                                  dao::Variant(s.tank), dao::Variant(s.fo2), dao::Variant(s.temp),
                                  dao::Variant(s.switched ? -1 : 0)});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!DelimiterOption::ExportDL7Level1(double(id), buffer, number))
            fuzz::fail("the DL7 writer failed on a seed dive");
        out.push_back(buffer.data());
    }
    // Several dives in one file, as a diver may join them.
    out.push_back(out[0] + out[1] + out[2]);
    return out;
}
