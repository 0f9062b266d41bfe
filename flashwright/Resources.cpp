/*
 * Keeps the compiled-in strings in one hash keyed by number and answers look-ups from it. Also
 * holds two fixed lists of model ids that pick an instructions variant. The lists read nothing
 * from the hash, but every id they name also appears as the fourth field of a model row, so a
 * model added to either list needs its row too.
 */
#include "flashwright/Resources.h"

#include <QHash>

namespace FwResources {

namespace {

// Model rows: identification name, display name, memory size, model id,
// code. Two rows have no size; a row is found by its whole text, never split.
const QHash<int, QString>& table()
{
    // A function-local static, built on the first call and initialised once, thread-safely, by the
    // language. A model row has five "|"-separated fields. The two rows without a size, 20006 and
    // 20015, have an empty third field. The values with the same last digits at 30xxx and 40xxx
    // can't be derived from the size. Size-1024 rows carry 100 and 33, most 512 rows carry 10 and
    // 1, 20021 carries 100 and 33 on 512, 20022 and 20031 carry 10 and 33, and the sizeless rows
    // carry 10 and 1. So each pair must be read by its own number. The value at 20000 equals the
    // number of model rows, 31.
    static const QHash<int, QString> resources {
    {10000, QStringLiteral("~&48]{#?.;<96[=,_$Q7tkP58")},
    {10001, QStringLiteral("~&48]{#?.;<96[=,_$QX")},
    {102, QStringLiteral("http://updates.korvane.example/fu_update.php?code=")},
    {103, QStringLiteral("http://updates.korvane.example/getfulog.php?f=")},
    {2000, QStringLiteral("8")},
    {2001, QStringLiteral("Korvane Kindler")},
    {3001, QStringLiteral("kindler")},
    {2002, QStringLiteral("Korvane Tide Planner")},
    {3002, QStringLiteral("tideplanner")},
    {2003, QStringLiteral("Korvane Gas Blender")},
    {3003, QStringLiteral("gasblender")},
    {2004, QStringLiteral("Korvane Site Atlas")},
    {3004, QStringLiteral("siteatlas")},
    {2005, QStringLiteral("Korvane Logbook Viewer")},
    {3005, QStringLiteral("logviewer")},
    {2006, QStringLiteral("Korvane Trainer")},
    {3006, QStringLiteral("trainer")},
    {2007, QStringLiteral("Korvane Keelbook")},
    {3007, QStringLiteral("keelbook")},
    {2008, QStringLiteral("Korvane Service Tool")},
    {3008, QStringLiteral("servicetool")},
    {20000, QStringLiteral("31")},
    {20001, QStringLiteral("AQUELLA ORCA|ORCA|512|7101|1A")},
    {30001, QStringLiteral("10")},
    {40001, QStringLiteral("1")},
    {20002, QStringLiteral("AQUELLA ORCA PLUS|ORCA PLUS|1024|7102|1A")},
    {30002, QStringLiteral("100")},
    {40002, QStringLiteral("33")},
    {20003, QStringLiteral("BRINDLE DX1|DX1|512|7201|1C")},
    {30003, QStringLiteral("10")},
    {40003, QStringLiteral("1")},
    {20004, QStringLiteral("BRINDLE DX2|DX2|512|7202|1C")},
    {30004, QStringLiteral("10")},
    {40004, QStringLiteral("1")},
    {20005, QStringLiteral("CALDERA TWIN|TWIN|512|7301|2A")},
    {30005, QStringLiteral("10")},
    {40005, QStringLiteral("1")},
    {20006, QStringLiteral("CALDERA SOLO|SOLO||7302|2A")},
    {30006, QStringLiteral("10")},
    {40006, QStringLiteral("1")},
    {20007, QStringLiteral("DUNMOR VENT|VENT|512|7401|1A")},
    {30007, QStringLiteral("10")},
    {40007, QStringLiteral("1")},
    {20008, QStringLiteral("DUNMOR VENT AIR|VENT AIR|1024|7402|1B")},
    {30008, QStringLiteral("100")},
    {40008, QStringLiteral("33")},
    {20009, QStringLiteral("EBBTIDE M1|EBB M1|512|7501|1A")},
    {30009, QStringLiteral("10")},
    {40009, QStringLiteral("1")},
    {20010, QStringLiteral("EBBTIDE M2|EBB M2|512|7502|1A")},
    {30010, QStringLiteral("10")},
    {40010, QStringLiteral("1")},
    {20011, QStringLiteral("FWQXJ|QXJ|1024|7601|3A")},
    {30011, QStringLiteral("100")},
    {40011, QStringLiteral("33")},
    {20012, QStringLiteral("FWQXR|QXR|1024|7602|3A")},
    {30012, QStringLiteral("100")},
    {40012, QStringLiteral("33")},
    {20013, QStringLiteral("GALLANT REEF|REEF|512|7701|1A")},
    {30013, QStringLiteral("10")},
    {40013, QStringLiteral("1")},
    {20014, QStringLiteral("GALLANT REEF II|REEF II|512|7702|1B")},
    {30014, QStringLiteral("10")},
    {40014, QStringLiteral("1")},
    {20015, QStringLiteral("HALYARD ONE|ONE||7801|1A")},
    {30015, QStringLiteral("10")},
    {40015, QStringLiteral("1")},
    {20016, QStringLiteral("HALYARD TWO|TWO|512|7802|1A")},
    {30016, QStringLiteral("10")},
    {40016, QStringLiteral("1")},
    {20017, QStringLiteral("ISOBAR NAV|NAV|512|7901|2B")},
    {30017, QStringLiteral("10")},
    {40017, QStringLiteral("1")},
    {20018, QStringLiteral("ISOBAR NAV X|NAV X|1024|7902|2B")},
    {30018, QStringLiteral("100")},
    {40018, QStringLiteral("33")},
    {20019, QStringLiteral("JETSAM LITE|LITE|512|8001|1A")},
    {30019, QStringLiteral("10")},
    {40019, QStringLiteral("1")},
    {20020, QStringLiteral("JETSAM PRO|PRO|512|8002|1A")},
    {30020, QStringLiteral("10")},
    {40020, QStringLiteral("1")},
    {20021, QStringLiteral("KORVPAV|PAVO|512|6865|1A")},
    {30021, QStringLiteral("100")},
    {40021, QStringLiteral("33")},
    {20022, QStringLiteral("KOSELLIX|SELL IX|512|6866|1A")},
    {30022, QStringLiteral("10")},
    {40022, QStringLiteral("33")},
    {20023, QStringLiteral("LODESTAR 7|LODE 7|512|8101|1A")},
    {30023, QStringLiteral("10")},
    {40023, QStringLiteral("1")},
    {20024, QStringLiteral("LODESTAR 9|LODE 9|1024|8102|1A")},
    {30024, QStringLiteral("100")},
    {40024, QStringLiteral("33")},
    {20025, QStringLiteral("MERIDIAN WAVE|WAVE|512|8201|1C")},
    {30025, QStringLiteral("10")},
    {40025, QStringLiteral("1")},
    {20026, QStringLiteral("MERIDIAN WAVE S|WAVE S|512|8202|1C")},
    {30026, QStringLiteral("10")},
    {40026, QStringLiteral("1")},
    {20027, QStringLiteral("NORTHWASH AIR|N-AIR|512|8301|1A")},
    {30027, QStringLiteral("10")},
    {40027, QStringLiteral("1")},
    {20028, QStringLiteral("NORTHWASH TEC|N-TEC|1024|8302|2A")},
    {30028, QStringLiteral("100")},
    {40028, QStringLiteral("33")},
    {20029, QStringLiteral("OPALINE DUO|DUO|512|8401|1A")},
    {30029, QStringLiteral("10")},
    {40029, QStringLiteral("1")},
    {20030, QStringLiteral("OPALINE TRIO|TRIO|512|8402|1A")},
    {30030, QStringLiteral("10")},
    {40030, QStringLiteral("1")},
    {20031, QStringLiteral("KORMORVO|MORVO|512|6978|1A")},
    {30031, QStringLiteral("10")},
    {40031, QStringLiteral("33")},
    };
    return resources;
}

} // namespace

// QHash::value gives an empty QString for a number without an entry, so 3000 or 20032 return ""
// rather than failing.
QString LoadResString(int id)
{
    return table().value(id);
}

// A closed list: true only for these six ids. It is false for every other id, including ids with a
// model row such as 7201, and for 0.
bool isVariantA(int modelId)
{
    switch (modelId) {
    case 7101: case 7102: case 7301: case 7302: case 7701: case 7702:
        return true;
    default:
        return false;
    }
}

// Four ids, none shared with isVariantA, so no id is in both. An id in neither list, such as 8101,
// gets false from both tests.
bool isVariantC(int modelId)
{
    switch (modelId) {
    case 7601: case 7602: case 7901: case 7902:
        return true;
    default:
        return false;
    }
}

} // namespace FwResources
