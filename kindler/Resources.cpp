/*
 * Holds a fixed table of resource strings keyed by number, built once on the first lookup. It has
 * the update-server addresses and two fixed texts. Each product has its code under its id and its
 * display name under id + 1000. LoadResString returns the string for a number.
 */
#include "kindler/Resources.h"

#include "platform/http/Http.h"

#include <QHash>

namespace KindlerResources {

namespace {

QString server(const char* path)
{
    // Each address is the path appended to http::SecureUpdateServer, read as Latin-1. For example,
    // id 500 gives that server followed by "/firmware/".
    return QString::fromLatin1(http::SecureUpdateServer) + QLatin1String(path);
}

const QHash<int, QString>& table()
{
    // A function-local static is initialised once, on the first call, and C++11 makes that
    // initialisation thread-safe.
    static const QHash<int, QString> resources = [] {
        QHash<int, QString> r;
        r.insert(100, server("/software/"));
        r.insert(500, server("/firmware/"));
        r.insert(15000, server("/download.php?f="));
        r.insert(15001, server("/download2.php?f="));
        // The same token Flashwright checks, and the language file's password.
        r.insert(20000, QStringLiteral("~&48]{#?.;<96[=,_$Q7tkP58"));
        r.insert(20001, QStringLiteral("~&48]{#?.;<96[=,_$QX"));
        // Ids 101 to 113 hold program codes and 501 to 538 firmware codes. KindlerProgram's
        // windowCaption reads row + 1000 for the name, for example 1501 for row 501.
        const struct { int id; const char* code; const char* name; } rows[] = {
            {101, "KCI001", "Korvane Tide Planner"},
            {102, "KCI002", "Korvane Gas Blender"},
            {103, "KCI003", "Korvane Site Atlas"},
            {104, "KCI004", "Korvane Logbook Viewer"},
            {105, "KCI005", "Korvane Trainer"},
            {106, "KCI006", "Korvane Service Tool"},
            {107, "KCI007", "Korvane Deco Planner"},
            {108, "KCI008", "Korvane Photo Log"},
            {109, "KCI101", "Korvane Keelbook"},
            {110, "KCI102", "Korvane Keelbook Pro"},
            {111, "KCI201", "Korvane Shop Manager"},
            {112, "KCI301", "Korvane Fleet Log"},
            {113, "KCI401", "Korvane Kindler"},
            {501, "KorvaneFA", "ORCA"},
            {502, "KorvaneFB", "ORCA PLUS"},
            {503, "KorvaneFC", "DX1"},
            {504, "KorvaneFD", "DX2"},
            {505, "KorvaneFE", "TWIN"},
            {506, "KorvaneFF", "SOLO"},
            {507, "KorvaneFG", "VENT"},
            {508, "KorvaneFH", "VENT AIR"},
            {509, "KorvaneFI", "EBB M1"},
            {510, "KorvaneFJ", "EBB M2"},
            {511, "KorvaneFK", "QXJ"},
            {512, "KorvaneFL", "QXR"},
            {513, "KorvaneFM", "REEF"},
            {514, "KorvaneFN", "REEF II"},
            {515, "KorvaneFO", "HALYARD ONE"},
            {516, "KorvaneFP", "HALYARD TWO"},
            {517, "KorvaneFQ", "NAV"},
            {518, "KorvaneDA", "PAVO"},
            {519, "KorvaneDB", "SELLIX"},
            {520, "KorvaneFR", "NAV X"},
            {521, "KorvaneFS", "LITE"},
            {522, "KorvaneFT", "PRO"},
            {523, "KorvaneFU", "LODE 7"},
            {524, "KorvaneFV", "LODE 9"},
            {525, "KorvaneFW", "WAVE"},
            {526, "KorvaneFX", "WAVE S"},
            {527, "KorvaneFY", "N-AIR"},
            {528, "KorvaneFZ", "N-TEC"},
            {529, "KorvaneGA", "DUO"},
            {530, "KorvaneGB", "TRIO"},
            {531, "KorvaneGC", "ARCTERN"},
            {532, "KorvaneGD", "BRIO"},
            {533, "KorvaneGE", "CAPELLA"},
            {534, "KorvaneGF", "DORADO"},
            {535, "KorvaneGG", "ESKER"},
            {536, "KorvaneGH", "FJORD"},
            {537, "KorvaneGI", "GANNET"},
            {538, "KorvaneEN", "MORVO"},
        };
        // The name ids, 1101 to 1113 and 1501 to 1538, lie clear of 100, 500, 15000, 15001, 20000
        // and 20001, so no insert overwrites another.
        for (const auto& row : rows) {
            r.insert(row.id, QString::fromLatin1(row.code));
            r.insert(row.id + 1000, QString::fromLatin1(row.name));
        }
        return r;
    }();
    return resources;
}

} // namespace

QString LoadResString(int id)
{
    // QHash::value gives an empty, default-built QString for an id that is not in the table.
    return table().value(id);
}

} // namespace KindlerResources
