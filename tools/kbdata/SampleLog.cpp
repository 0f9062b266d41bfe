#include "tools/kbdata/SampleLog.h"

#include "common/Global_Functions_Air.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "platform/dao/Dao.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kbdata {

namespace {

// The diver's PAVO, set to metric units and 24-hour times, sampling every 15 s.
constexpr int kModel = 6865;
constexpr int kSerial = 104233;
constexpr int kSampleSeconds = 15;
constexpr int kSnapshot15s = 1;

struct Place {
    const char* location;
    const char* city;
    const char* country;
    const char* resort;
    const char* operatorName;
    const char* boat;   // "" from the shore
    const char* gear;   // the gear set worn
    int water;          // WATER setting: 0 salt, 1 fresh
};

const Place kTrips[] = {
    {"Turtle Bay", "Port Ellis", "Greece", "Blue Lagoon Resort", "Turtle Bay Divers", "Kalypso", "Warm water", 0},
    {"Lake Orren", "Orren", "Austria", "Seehof Orren", "Orren Lake Diving", "", "Cold water", 1},
};

const char* const kSites[] = {"North Wall", "Coral Garden", "Anchor Point", "Turtle Rock", "The Sunken Pier",
                              "Old Quarry Steps"};

struct Dive {
    int trip;            // 0 or 1
    const char* date;
    const char* time;
    int diveNo;          // of the day
    int site;            // 1-based into kSites
    int maxFt;
    int sixteenths;
    int minutes;
    int startPsi;
    int endPsi;
    int waterF;          // at depth
    int surfaceF;        // water at the surface
    int airF;
    int visibilityFt;
    int fo2;
    int current;         // CURRENTS id, 0 none
    bool night;
    const char* memo;
    const char* highlights;
};

const Dive kDives[] = {
    {0, "2025/05/10", "09:40", 1, 1, 72, 3, 44, 3000, 900, 77, 79, 84, 80, 21, 1, false,
     "Check-out dive along the wall. A moray under the big ledge.", "Moray eel"},
    {0, "2025/05/10", "13:15", 2, 2, 48, 0, 52, 3000, 1000, 79, 80, 86, 90, 21, 0, false,
     "Shallow garden of table corals, clouds of anthias.", "Anthias, clownfish"},
    {0, "2025/05/11", "08:50", 1, 3, 95, 9, 38, 3000, 800, 75, 78, 82, 100, 32, 3, false,
     "Old stock anchor on the sand. Strong current on the point, turned early.", "The anchor"},
    {0, "2025/05/11", "12:30", 2, 4, 41, 5, 58, 3000, 1100, 79, 80, 87, 80, 21, 1, false,
     "Two green turtles resting under the rock.", "Green turtles"},
    {0, "2025/05/11", "19:45", 3, 2, 39, 2, 47, 3000, 1050, 78, 79, 79, 40, 21, 0, true,
     "Night dive. Octopus hunting in the open, a Spanish dancer at the end.", "Octopus, Spanish dancer"},
    {0, "2025/05/12", "09:10", 1, 1, 88, 12, 41, 3000, 850, 75, 78, 83, 100, 32, 2, false,
     "Deeper along the wall. An eagle ray passed in the blue.", "Eagle ray"},
    {0, "2025/05/12", "12:55", 2, 3, 57, 6, 50, 3000, 950, 77, 79, 86, 90, 21, 2, false,
     "Gentle drift back to the boat along the point.", "Barracuda school"},
    {1, "2025/09/20", "10:30", 1, 5, 46, 4, 36, 3000, 1200, 57, 63, 66, 30, 21, 0, false,
     "Drysuit refresher. Pike around the old pilings.", "Pike"},
    {1, "2025/09/20", "14:20", 2, 6, 66, 8, 33, 3000, 1100, 50, 63, 68, 25, 21, 0, false,
     "Thermocline at 12 m. The old winch on the second step.", "Winch"},
    {1, "2025/09/21", "09:45", 1, 6, 78, 0, 30, 3000, 1000, 48, 61, 59, 20, 21, 0, false,
     "Down to the third step; the visibility dropped below 15 m.", ""},
    {1, "2025/09/21", "13:30", 2, 5, 39, 11, 42, 3000, 1250, 57, 62, 64, 30, 21, 0, false,
     "Perch shoals in the weed beds.", "Perch"},
    {1, "2025/09/21", "16:10", 3, 5, 33, 0, 35, 3000, 1400, 59, 62, 63, 30, 21, 0, false,
     "Easy last dive of the weekend, practising with the reel.", ""},
};
static_assert(sizeof(kDives) / sizeof(kDives[0]) == kSampleDives);

// A small fixed generator, so that every build writes the same profiles.
class Wobble {
public:
    int next(int span)
    {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) % unsigned(2 * span + 1)) - span;
    }

private:
    unsigned state_ = 20250510u;
};

struct Sample {
    int seconds;
    int depthFt;
    int tempF;
    int ascentSegment;
};

// Down at about 60 ft a minute, a while near the deepest point, a slow climb
// along the reef, three minutes at 15 ft, then up.
std::vector<Sample> profile(const Dive& d, Wobble& wobble)
{
    const int total = d.minutes * 60;
    const int descent = std::max(60, d.maxFt);        // seconds
    const int deep = std::max(descent + 60, total * 35 / 100);
    const int stopStart = total - 4 * 60;
    const int stopEnd = total - 60;
    std::vector<Sample> out;
    int previous = 0;
    for (int t = kSampleSeconds; t <= total; t += kSampleSeconds) {
        double depth;
        if (t <= descent)
            depth = double(d.maxFt) * t / descent;
        else if (t <= deep)
            depth = d.maxFt - 3 + wobble.next(2);
        else if (t <= stopStart)
            depth = d.maxFt - 3 - (d.maxFt - 3 - 20.0) * (t - deep) / std::max(1, stopStart - deep) + wobble.next(1);
        else if (t <= stopEnd)
            depth = 15 + wobble.next(1);
        else
            depth = 15.0 * (total - t) / 60;
        int feet = std::clamp(int(std::lround(depth)), 0, d.maxFt);
        if (t > deep - kSampleSeconds && t <= deep)
            feet = d.maxFt;   // the deepest point of the dive
        const int rateFpm = (previous - feet) * 60 / kSampleSeconds;
        const int segment = rateFpm <= 20 ? 0 : rateFpm <= 30 ? 1 : 2;
        // Warmer towards the surface, more so in the lake.
        const double share = d.maxFt > 0 ? double(feet) / d.maxFt : 0;
        const int temp = int(std::lround(d.surfaceF - (d.surfaceF - d.waterF) * share));
        out.push_back({t, feet, temp, segment});
        previous = feet;
    }
    return out;
}

QString surfaceInterval(const Dive* before, const Dive& d)
{
    if (!before || before->trip != d.trip)
        return QStringLiteral("00:00");
    const auto at = [](const char* date, const char* time) {
        return QDateTime(QDate::fromString(QString::fromLatin1(date), QStringLiteral("yyyy/MM/dd")),
                         QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm")));
    };
    const qint64 minutes =
        at(before->date, before->time).addSecs(before->minutes * 60).secsTo(at(d.date, d.time)) / 60;
    if (minutes < 0 || minutes >= 100 * 60)
        return QStringLiteral("00:00");
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

long long insertRow(dao::Database& db, const QString& table,
                    std::initializer_list<std::pair<const char*, dao::Variant>> values)
{
    auto rs = db.openRecordset(table, dao::RecordsetType::Table);
    rs->addNew();
    for (const auto& [column, value] : values)
        rs->setValue(QString::fromLatin1(column), value);
    return rs->update();
}

struct GearSet {
    const char* name;
    const char* regulator;
    const char* airSource;
    const char* bc;
    const char* gauges;
    const char* suit;
    const char* boots;
    const char* gloves;
    const char* hood;
    const char* mask;
    const char* snorkel;
    const char* fins;
    double beltLb;
};

const GearSet kGear[] = {
    {"Warm water", "Piston first stage", "Octopus", "Jacket", "Dive computer", "Wetsuit 3 mm", "Boots 3 mm", "NONE",
     "NONE", "Single lens", "Classic", "Open heel", 10},
    {"Cold water", "Diaphragm first stage", "Octopus", "Wing and backplate", "Dive computer", "Drysuit",
     "Drysuit boots", "Dry gloves", "Hood 7 mm", "Twin lens", "NONE", "Split", 24},
};

void fillLog(dao::Database& db)
{
    dao::Transaction tx(db);

    // Gear sets; the first is the owner's default.
    for (const GearSet& g : kGear) {
        insertRow(db, QStringLiteral("GEARS"),
                  {{"NAME", g.name}, {"REGULATOR", g.regulator}, {"AIRSOURCE", g.airSource}, {"BC", g.bc},
                   {"GAUGES", g.gauges}, {"SUIT", g.suit}, {"BOOTS", g.boots}, {"GLOVES", g.gloves},
                   {"HOOD", g.hood}, {"MASK", g.mask}, {"SNORKEL", g.snorkel}, {"FINS", g.fins},
                   {"BELTWEIGHT", g.beltLb}, {"INTWEIGHT", 0}, {"OTHERWEIGHT", 0}});
    }

    // The owner and a buddy. Blank text columns hold one blank, as a new log's owner row does.
    const auto person = [&](const char* name, int type, const char* city, const char* country,
                            const dao::Variant& cylinder, const dao::Variant& gear) {
        const QString blank = QStringLiteral(" ");
        return insertRow(db, QStringLiteral("USERINFO"),
                         {{"NAME", name}, {"USERTYPE", type}, {"ADDRESS1", blank}, {"ADDRESS2", blank},
                          {"CITY", city}, {"STATE", blank}, {"ZIPCODE", blank}, {"COUNTRY", country},
                          {"HOME", blank}, {"EMAIL", blank}, {"CONTACTNAME", blank}, {"CONTACTPHONE", blank},
                          {"PHYSICIAN", blank}, {"MEDPHONE", blank}, {"INSURANCE", blank}, {"POLICY", blank},
                          {"BLOODTYPE", blank}, {"ALLERGIES", blank}, {"DEFAULTCYLID", cylinder},
                          {"DEFAULTGEAR", gear}});
    };
    const long long owner = person("Sample Diver", 1, "Harbourtown", "United Kingdom", 1, kGear[0].name);
    const long long buddy = person("Robin Marsh", 4, "Harbourtown", "United Kingdom", dao::Variant(), dao::Variant());
    insertRow(db, QStringLiteral("LICENSES"),
              {{"USERID", owner}, {"DATES", "2019/07/14"}, {"LEVELS", "Open Water Diver"},
               {"AGENCY", "Harbourtown Dive School"}, {"INSTRUCTOR", "J. Penrose"}, {"CERTNO", "HDS-19-0412"}});
    insertRow(db, QStringLiteral("LICENSES"),
              {{"USERID", owner}, {"DATES", "2021/06/02"}, {"LEVELS", "Advanced Open Water Diver"},
               {"AGENCY", "Harbourtown Dive School"}, {"INSTRUCTOR", "J. Penrose"}, {"CERTNO", "HDS-21-0188"}});

    // Places and the names a dive refers to.
    std::vector<long long> locations;
    for (const Place& p : kTrips) {
        locations.push_back(insertRow(db, QStringLiteral("LOCATIONS"),
                                      {{"LOCATIONNAME", p.location}, {"CITY", p.city}, {"PROVINCE", ""},
                                       {"COUNTRY", p.country}}));
        insertRow(db, QStringLiteral("RESORTS"), {{"NAME", p.resort}});
        insertRow(db, QStringLiteral("OPERATORS"), {{"NAME", p.operatorName}});
        if (*p.boat)
            insertRow(db, QStringLiteral("DIVEBOATS"), {{"NAME", p.boat}});
    }
    std::vector<long long> sites;
    for (const char* site : kSites)
        sites.push_back(insertRow(db, QStringLiteral("DIVESITES"), {{"DIVESITE", site}}));

    // The program's own settings row: metric units, 24-hour times.
    insertRow(db, QStringLiteral("DIVE_DC_SETTINGS"), {{"DIVEID", -1}, {"UNITS", 1}, {"HOUR", 1}});

    Wobble wobble;
    const Dive* before = nullptr;
    int lifetime = 0;
    for (const Dive& d : kDives) {
        const Place& place = kTrips[d.trip];
        const GearSet& gear = kGear[d.trip];
        const std::vector<Sample> samples = profile(d, wobble);
        double sum = 0;
        for (const Sample& s : samples)
            sum += s.depthFt;
        const float average = float(std::round(sum / double(samples.size()) * 10) / 10);
        const float sac = Global_Functions::CalcSAC(d.startPsi, d.endPsi, 3000, 77.4f, d.minutes, average);

        const long long id = insertRow(
            db, QStringLiteral("DIVEDATA"),
            {{"LIFETIMEDIVENO", ++lifetime}, {"DIVENO", d.diveNo}, {"DIVEDATE", d.date}, {"DIVETIME", d.time},
             {"MODELID", kModel}, {"MODELSERNO", kSerial}, {"FIRMWAREREV", "12"}, {"DATATYPE", 1},
             {"CUSTDATA5", 10}, {"BTIME", d.minutes}, {"STIME", surfaceInterval(before, d)},
             {"MDEPTH", d.maxFt}, {"TDEPTH", d.sixteenths}, {"AVGDEPTH", average}, {"TEMP", d.waterF},
             {"MINIMUM", d.waterF}, {"AIR", d.airF}, {"SURFACE", d.surfaceF}, {"FO2", d.fo2},
             {"TANK1ON", false}, {"SPSI", d.startPsi}, {"EPSI", d.endPsi}, {"CYLINDERSIZE", 77.4},
             {"WORKINGPSI", 3000}, {"AIRCONSUMP", sac}, {"SNAPSHOT", kSnapshot15s}, {"DECOMDIVE", 0},
             {"VIOLATION", 0}, {"LOCID", locations[size_t(d.trip)]}, {"SITEID", sites[size_t(d.site - 1)]},
             {"CURRENT", d.current}, {"SURF", d.trip == 0 ? 1 : 0}, {"TIDE", 0}, {"SWELL", d.trip == 0 ? 2 : 0},
             {"SURGE", 0}, {"VISIBILITY", d.visibilityFt}, {"RESORT", place.resort},
             {"OPERATOR", place.operatorName}, {"DIVEBOAT", place.boat}, {"GPS", ""}, {"MEMO", d.memo},
             {"HIGHLIGHTS", d.highlights}, {"DIRECTIONS", ""}, {"GEAR", gear.name},
             {"REGULATOR", gear.regulator}, {"AIRSOURCE", gear.airSource}, {"BC", gear.bc},
             {"GAUGES", gear.gauges}, {"SUIT", gear.suit}, {"BOOTS", gear.boots}, {"GLOVES", gear.gloves},
             {"HOOD", gear.hood}, {"MASK", gear.mask}, {"SNORKEL", gear.snorkel}, {"FINS", gear.fins},
             {"BELTWEIGHT", gear.beltLb}, {"INTWEIGHT", 0}, {"OTHERWEIGHT", 0}});

        insertRow(db, QStringLiteral("DIVE_CYLINDERS"), {{"DIVEID", id}, {"CYL1", 1}, {"CYL2", 0}, {"CYL3", 0}});
        insertRow(db, QStringLiteral("BUDDIES"), {{"DIVEID", id}, {"BUDDYID", buddy}});
        // Dive types: Boat or Fresh Water and Drysuit; Night where it was.
        const std::vector<int> types = d.trip == 0 ? std::vector<int>{7} : std::vector<int>{11, 14};
        for (int type : types)
            insertRow(db, QStringLiteral("DIVETYPES"), {{"DIVEID", id}, {"TYPEID", type}});
        if (d.night) {
            insertRow(db, QStringLiteral("DIVETYPES"), {{"DIVEID", id}, {"TYPEID", 1}});
            insertRow(db, QStringLiteral("ACCESSORY"), {{"ACCESSORYID", 1}, {"GEAR", gear.name}, {"DIVEID", id}});
        }
        insertRow(db, QStringLiteral("ACCESSORY"), {{"ACCESSORYID", 5}, {"GEAR", gear.name}, {"DIVEID", id}});

        // The settings the dive computer was read with.
        insertRow(db, QStringLiteral("DIVE_DC_SETTINGS"),
                  {{"DIVEID", id}, {"HOUR", 1}, {"AUDIBLEALARM", 0}, {"UNITS", 1}, {"FO2", d.fo2 > 21 ? 1 : 0},
                   {"WATER", place.water}, {"CONSERVE", 0}, {"BACKLIGHT", 3}, {"DIVESAMPLE", kSnapshot15s},
                   {"SAFETYTIME", 1}, {"SAFETYDEPTH", 1}, {"EDT", 100}, {"PO2", 140}, {"DEEPSTOP", 0},
                   {"NDL", 0}, {"DATES", 0}});

        int ordno = 0;
        for (const Sample& s : samples) {
            db.execute(QStringLiteral("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, TEMP, VARI) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {dao::Variant(id), dao::Variant(++ordno), dao::Variant(s.seconds), dao::Variant(s.depthFt),
                        dao::Variant(s.tempF), dao::Variant(s.ascentSegment)});
        }
        before = &d;
    }
    tx.commit();
}

} // namespace

void writeSampleLog(const QString& templatePath, const QString& outPath)
{
    QFile::remove(outPath);
    if (!Global_Functions::ScrambleFile(templatePath, outPath, StringResources::LoadResString(9999)))
        throw dao::DaoError(3024, QStringLiteral("cannot read the template ") + templatePath);
    auto db = dao::Database::open(outPath);
    fillLog(*db);
    db->execute(QStringLiteral("VACUUM"));
    db->close();
}

} // namespace kbdata
