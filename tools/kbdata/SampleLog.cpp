/*
 * Writes a sample dive log: twelve dives over two trips, put into a log written from the template
 * by the same routines the program's downloads, import and views use. writeSampleLog writes the
 * template to the output with ScrambleFile, opens it as the global LogDatabase, runs the
 * first-open steps and calls fillLog. fillLog adds gear sets, the owner, cards and people, places
 * and sites, then the dives: each dive computer's dives are drawn as profiles, packed into a
 * simulated memory image and decoded and stored from it, the rental dive is imported from a
 * generated DL7 file, and the rest are inserted directly. A second pass adds each dive's place,
 * notes, gear, links, dive types and air consumption, then photos are drawn and linked and the
 * lifetime numbers renumbered. One Wobble, drawn in a fixed order, gives every run the same
 * profiles.
 */
#include "tools/kbdata/SampleLog.h"

#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/LCWatch.h"
#include "decoders/SellixWatch.h"
#include "devicelink/DiveIndex.h"
#include "import/DL7Import.h"
#include "logdb/DBUpdate.h"
#include "logdb/MDI_Module.h"
#include "people/PeopleData.h"
#include "platform/dao/Dao.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/DevImage.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kbdata {

namespace {

// Both dive computers are set to metric units and 24-hour times and sample
// every 15 s; the diver types pressures in bar.
constexpr int kPavo = 6865;
constexpr int kPavoSerial = 104233;
constexpr int kQuentaro = 6979;
constexpr int kQuentaroSerial = 220517;
// kSampleSeconds is the step of every drawn profile and kSampleCode15s the code both headers
// carry; the two are kept to the same interval.
constexpr int kSampleCode15s = 1;
constexpr int kSampleSeconds = 15;
// The owner's cylinder: the catalogue's "AL80", 11.1 L at 207 bar.
constexpr int kOwnerCylinder = 2;

// Decides how a dive reaches the log: the image group and decoder in downloadTrip, whether fillLog
// imports or inserts it, and whether it later gets gear, pressures or a cylinder written for it.
enum class Source { Pavo, Quentaro, Hand, DL7 };

// One per trip, indexed by Dive::trip as kGear is; the location is stored as a row, while resort,
// operator and boat are copied onto each dive of the trip by name.
struct Place {
    const char* location;
    const char* city;
    const char* country;
    const char* resort;
    const char* operatorName;
    const char* boat;   // "" from the shore
    const char* gear;   // the gear set worn
};

const Place kTrips[] = {
    {"Turtle Bay", "Port Ellis", "Greece", "Blue Lagoon Resort", "Turtle Bay Divers", "Kalypso", "Warm water"},
    {"Lake Orren", "Orren", "Austria", "Seehof Orren", "Orren Lake Diving", "", "Cold water"},
};

// Dive::site counts from 1 into this list; fillLog's sites vector holds their row ids in the same
// order.
const char* const kSites[] = {"North Wall", "Coral Garden", "Anchor Point", "Turtle Rock", "The Sunken Pier",
                              "Old Quarry Steps"};

// One logged dive: depths in feet, temperatures in °F, pressures in bar, times in minutes. maxFt
// plus sixteenths/16 is the exact deepest point, e.g. 72 and 3 give 72.1875 ft.
struct Dive {
    Source source;
    int trip;            // 0 or 1
    const char* date;
    const char* time;
    int diveNo;          // of the day
    int site;            // 1-based into kSites
    int maxFt;
    int sixteenths;
    int minutes;
    int startBar;
    int endBar;
    int waterF;          // at depth
    int surfaceF;        // water at the surface
    int airF;
    int visibilityFt;
    int fo2;             // 0 air (as the dive computers store it), else the mix
    int current;         // CURRENTS id, 0 none
    bool night;
    const char* memo;
    const char* highlights;
};

// Kept in date order: surfaceMinutes reads each dive's predecessor in this table, and fillLog's
// place() pairs each source's stored dives with that source's entries in table order.
const Dive kDives[] = {
    {Source::Pavo, 0, "2025/05/10", "09:40", 1, 1, 72, 3, 44, 200, 60, 77, 79, 84, 80, 0, 2, false,
     "Check-out dive along the wall. A moray under the big ledge.", "Moray eel"},
    {Source::Pavo, 0, "2025/05/10", "13:15", 2, 2, 48, 0, 52, 200, 70, 79, 80, 86, 90, 0, 0, false,
     "Shallow garden of table corals, clouds of anthias.", "Anthias, clownfish"},
    {Source::Pavo, 0, "2025/05/11", "08:50", 1, 3, 95, 9, 38, 200, 55, 75, 78, 82, 100, 32, 4, false,
     "Old stock anchor on the sand. Strong current on the point, turned early.", "The anchor"},
    {Source::Pavo, 0, "2025/05/11", "12:30", 2, 4, 41, 5, 58, 200, 75, 79, 80, 87, 80, 0, 2, false,
     "Two green turtles resting under the rock.", "Green turtles"},
    {Source::Hand, 0, "2025/05/11", "19:45", 3, 2, 39, 0, 47, 200, 70, 78, 79, 79, 40, 20, 0, true,
     "Night dive. Octopus hunting in the open, a Spanish dancer at the end. "
     "The PAVO's battery was flat: logged by hand from the slate.",
     "Octopus, Spanish dancer"},
    {Source::Pavo, 0, "2025/05/12", "09:10", 1, 1, 88, 12, 41, 200, 55, 75, 78, 83, 100, 32, 3, false,
     "Deeper along the wall. An eagle ray passed in the blue.", "Eagle ray"},
    {Source::Quentaro, 1, "2025/09/20", "10:30", 1, 5, 46, 4, 36, 200, 90, 57, 63, 66, 30, 0, 0, false,
     "Drysuit refresher. Pike around the old pilings.", "Pike"},
    {Source::Quentaro, 1, "2025/09/20", "14:20", 2, 6, 66, 8, 33, 200, 85, 50, 63, 68, 25, 0, 0, false,
     "Thermocline at 12 m. The old winch on the second step.", "Winch"},
    {Source::DL7, 1, "2025/09/21", "09:45", 1, 6, 78, 0, 30, 200, 80, 48, 61, 59, 20, 0, 0, false,
     "Down to the third step; the visibility dropped below 6 m. Dived on the school's rental computer: "
     "imported from its DL7 file.",
     ""},
    {Source::Quentaro, 1, "2025/09/21", "13:30", 2, 5, 39, 11, 42, 200, 95, 57, 62, 64, 30, 0, 0, false,
     "Perch shoals in the weed beds.", "Perch"},
    {Source::Hand, 1, "2025/09/21", "16:10", 3, 5, 33, 0, 35, 200, 110, 59, 62, 63, 30, 20, 0, false,
     "Easy last dive of the weekend, practising with the reel. The QUENTARO stayed in the car: logged by hand.",
     ""},
    {Source::Quentaro, 1, "2025/09/22", "10:05", 1, 6, 52, 2, 39, 200, 85, 52, 61, 60, 25, 0, 0, false,
     "Farewell dive to the first step with the school's group.", "Crayfish"},
};
// Ties the table's length to kSampleDives.
static_assert(sizeof(kDives) / sizeof(kDives[0]) == kSampleDives);

// A small fixed generator, so that every build writes the same profiles.
class Wobble {
public:
    // One linear congruential step in unsigned arithmetic, wrapping mod 2^32; the bits from 16 up
    // give a value from -span to span, e.g. span 2 takes the remainder by 5 and subtracts 2, and
    // span 0 always gives 0.
    int next(int span)
    {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) % unsigned(2 * span + 1)) - span;
    }

private:
    // Fixed seed; one generator is shared by every profile, so adding a dive or drawing in another
    // order changes every later profile.
    unsigned state_ = 20250510u;
};

// ascentSegment is 0, 1 or 2, chosen by the climb rate since the previous sample.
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
    // Worked for the first dive (44 min, 72 ft): total 2640 s, descent 72 s, deep max(132, 924) =
    // 924 s, the stop from 2400 s to 2580 s; samples run from 15 s to 2640 s, 176 of them.
    const int total = d.minutes * 60;
    // One second per foot makes the 60 ft a minute, with at least a minute down for a shallow
    // dive.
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
        // Clamping keeps a wobble from reading deeper than maxFt or above the surface.
        int feet = std::clamp(int(std::lround(depth)), 0, d.maxFt);
        // Exactly one sample falls in the 15 s up to deep (t = 915 for deep 924); forcing it to
        // maxFt makes the profile's deepest reading equal the dive's.
        if (t > deep - kSampleSeconds && t <= deep)
            feet = d.maxFt;   // the deepest point of the dive
        // Positive when climbing: 20 ft to 15 ft in one step is 20 ft/min, segment 0; 8 ft in one
        // step is 32 ft/min, segment 2. Descents give negative rates and segment 0.
        const int rateFpm = (previous - feet) * 60 / kSampleSeconds;
        const int segment = rateFpm <= 20 ? 0 : rateFpm <= 30 ? 1 : 2;
        // Warmer towards the surface, more so in the lake.
        const double share = d.maxFt > 0 ? double(feet) / d.maxFt : 0;
        // Linear between surfaceF at 0 ft and waterF at maxFt: the seventh dive (63 and 57 °F, 46
        // ft) reads 60 °F at 23 ft.
        const int temp = int(std::lround(d.surfaceF - (d.surfaceF - d.waterF) * share));
        out.push_back({t, feet, temp, segment});
        previous = feet;
    }
    return out;
}

QDateTime startOf(const Dive& d)
{
    // Both strings must match their formats exactly; a mismatch gives an invalid date or time.
    return QDateTime(QDate::fromString(QString::fromLatin1(d.date), QStringLiteral("yyyy/MM/dd")),
                     QTime::fromString(QString::fromLatin1(d.time), QStringLiteral("hh:mm")));
}

// Minutes since the previous dive of the trip ended; 0 for a trip's first.
int surfaceMinutes(const Dive* before, const Dive& d)
{
    // Only dives of the same trip count; the predecessor is whichever table entry comes just
    // before, of any source.
    if (!before || before->trip != d.trip)
        return 0;
    // The first dive ends at 10:24 and the second starts at 13:15: 171 minutes.
    const qint64 minutes = startOf(*before).addSecs(before->minutes * 60).secsTo(startOf(d)) / 60;
    // A negative gap, or one of 100 hours or more, counts as a trip's first dive, which keeps hhmm
    // to two-digit hours.
    return minutes < 0 || minutes >= 100 * 60 ? 0 : int(minutes);
}

QString hhmm(int minutes)
{
    // Zero-padded hours and minutes: 171 gives "02:51".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int psiOfBar(int bar)
{
    // Rounded to the nearest whole psi.
    return int(std::lround(double(Global_Functions::BarToPsi(double(bar)))));
}

// No-deco minutes and the tissue bar graph of a sample, roughly as a
// dive computer counts them down.
int noDecoMinutes(int depthFt, int seconds)
{
    // From 30 ft down: 99 less one per foot beyond 30 and one per two minutes elapsed, kept to
    // 5..99; 72 ft at 600 s gives 99 - 42 - 5 = 52.
    if (depthFt < 30)
        return 99;
    return std::clamp(99 - (depthFt - 30) - seconds / 120, 5, 99);
}
int tissueBars(int depthFt, int seconds)
{
    // Depth times elapsed time fills the graph: 72 ft at 1800 s gives 129600 / 60000 = 2 bars,
    // capped at 4.
    return std::clamp(depthFt * seconds / 60000, 0, 4);
}

struct Downloaded {
    const Dive* dive;
    devsim::DiveEntry entry;
};

// Fills one dive's lines for a group A image: a header, two tissue lines shaped by the surface
// interval, one ordinary slot per sample and an end record; downloadTrip adds them to the image
// under the dive's date, time and number.
void pavoDiveLines(const Dive& d, const std::vector<Sample>& samples, int surface, devsim::DiveLines& lines)
{
    devsim::HeaderValues h;
    h.metric = true;
    h.hour24 = 1;
    h.fo2 = d.fo2 > 0 ? 1 : 0;
    // The computer holds its alarms in the units it shows: metres here.
    h.maxDepth = 40;
    h.edt = 100;
    h.maxNiBG = 4;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 3;
    h.safetyTime = 1;
    h.safetyDepthCode = 1;
    h.sampleCode = kSampleCode15s;
    devsim::TissueValues t;
    for (int n = 0; n < 10; ++n)
        t.n[n] = surface > 0 ? 1.5 + 0.25 * n : 0.5;
    t.otud = surface > 0 ? 18 : 0;
    t.otus = surface > 0 ? 12 : 0;
    // The interval splits into hours and minutes: 171 gives 2 and 51.
    t.siHours = surface / 60;
    t.siMinutes = surface % 60;
    t.fo2 = d.fo2;
    t.startTemp = d.surfaceF;
    lines.header = devsim::normalHeader(h);
    lines.line1 = devsim::tissueLine1(t);
    lines.line2 = devsim::tissueLine2(t);
    int worstSegment = 0;
    for (const Sample& s : samples) {
        devsim::SampleValues v;
        v.depth = s.depthFt;
        v.tlbg = tissueBars(s.depthFt, s.seconds);
        v.o2bg = d.fo2 > 0 ? 1 : 0;
        v.vari = s.ascentSegment;
        v.ntime = noDecoMinutes(s.depthFt, s.seconds);
        v.temp = s.tempF;
        lines.samples.push_back(devsim::ordinarySlot(v));
        worstSegment = std::max(worstSegment, s.ascentSegment);
    }
    devsim::EndValues e;
    e.minutes = d.minutes;
    e.maxDepth = d.maxFt;
    e.tdepth = d.sixteenths;
    e.temp = d.waterF;
    // The end record carries the worst ascent segment of any sample.
    e.vari = worstSegment;
    lines.end = devsim::endRecord(e);
}

// Fills one dive's lines for a group B image: header, transmitter line, tissue and start lines,
// one sample per drawn sample with a falling tank pressure, and an end record with the end
// pressure.
void quentaroDiveLines(const Dive& d, const std::vector<Sample>& samples, int surface, devsim::DiveLines& lines)
{
    devsim::SellixHeader h;
    h.metric = true;
    h.hour24 = 1;
    h.water = 1;   // the lake
    // Metres, as the header's other settings.
    h.maxDepth = 40;
    h.edt = 100;
    h.turnPsi = 100;
    h.endPsi = 50;
    h.maxNiBG = 4;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 3;
    h.safetyTime = 1;
    h.safetyDepthCode = 1;
    h.sampleCode = kSampleCode15s;
    devsim::SellixTransmitters tx;
    tx.tid[0] = 412907;
    tx.tankFlags = 0x0C;   // tank 1 only
    tx.po2[0] = 140;
    devsim::SellixStart st;
    for (int n = 0; n < 10; ++n)
        st.n[n] = surface > 0 ? 1.25 + 0.25 * n : 0.5;
    st.otud = surface > 0 ? 9 : 0;
    st.otus = surface > 0 ? 6 : 0;
    st.siHours = surface / 60;
    st.siMinutes = surface % 60;
    // Pressures are taken down to a multiple of 5 psi, as the samples carry them, e.g. 2901
    // becomes 2900.
    const int startPsi = psiOfBar(d.startBar) / 5 * 5;
    const int endPsi = psiOfBar(d.endBar) / 5 * 5;
    st.startPsi = startPsi;
    st.fo2 = d.fo2;
    st.startTemp = d.surfaceF;
    lines.header = devsim::sellixNormalHeader(h);
    lines.line1 = devsim::sellixTransmitterLine(tx);
    lines.line2 = devsim::sellixTissueLine(st);
    lines.line3 = devsim::sellixStartLine(st);
    const int total = d.minutes * 60;
    int worstSegment = 0;
    for (const Sample& s : samples) {
        devsim::SellixSample v;
        // Linear from start to end over the dive: start 2900, end 1300, a 36-minute dive, at 1080
        // s gives 2900 - 1600 * 1080 / 2160 = 2100.
        const int psi = startPsi - (startPsi - endPsi) * s.seconds / total;
        v.pressure = psi / 5 * 5;
        v.tlbg = tissueBars(s.depthFt, s.seconds);
        v.vari = s.ascentSegment;
        v.depth = s.depthFt;
        v.ntime = noDecoMinutes(s.depthFt, s.seconds);
        // Air time left: what the tank holds above the reserve at the rate so far.
        const int used = std::max(1, startPsi - psi);
        // Pressure above 50 bar divided by the psi used per minute so far: 1375 psi above it with
        // 800 psi used in 1080 s gives 1375 * 1080 / 60 / 800 = 30 minutes, kept to 0..511.
        v.atrm = std::clamp((psi - psiOfBar(50)) * s.seconds / 60 / used, 0, 511);
        v.temp = s.tempF;
        lines.samples.push_back(devsim::sellixSample(v, kQuentaro));
        worstSegment = std::max(worstSegment, s.ascentSegment);
    }
    devsim::SellixEnd e;
    e.minutes = d.minutes;
    e.maxDepth = d.maxFt;
    e.tdepth = d.sixteenths;
    // The end record's lowest ascent bit is also the depth's 512 ft: the
    // device keeps the rate in the upper two bits there.
    e.vari = worstSegment & ~1;
    e.temp = d.waterF;
    e.pressure = endPsi;
    e.batteries = 3;
    lines.end = devsim::sellixEnd(e, false);
}

// Every refusal in this file throws; writeSampleLog's catch closes the log before passing it on.
[[noreturn]] void refuse(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// The dives of one dive computer as the transfer dialog's save loop stores
// them: the device's index read from the image, every dive decoded by the
// model's decoder and written by the per-dive store with the owner's
// cylinder and gear, at the end of the lifetime numbering.
std::vector<int32_t> download(const devsim::Image& image, int model, int serial)
{
    Comm_Functions::RingPointers p;
    // IsNewPDC answers true for an image with no dive and fills p, the ring pointers indexWalk
    // follows.
    if (Comm_Functions::IsNewPDC(image.memory, p))
        refuse(QStringLiteral("the %1 image holds no dive").arg(model));
    std::vector<int32_t> ids;
    // Dives are stored in index-walk order; fillLog's place() assumes that order is the table's
    // order for the source.
    for (int offset : Comm_Functions::indexWalk(p)) {
        const Comm_Functions::DecodedEntry entry = Comm_Functions::decodeEntry(image.memory, offset, model);
        if (!entry.listable)
            refuse(QStringLiteral("an index entry of the %1 image is not listed").arg(model));
        decoders::DeviceDive dive;
        dive.entry = entry.entry;
        dive.modelCode = model;
        dive.serial = serial;
        // Any model but kPavo goes to the Sellix decoder.
        const decoders::DecodedDive decoded = model == kPavo ? decoders::LCWatch_ConvertData(image.memory, dive)
                                                             : decoders::SELLIX_Watch_ConvertData(image.memory, dive);
        if (decoded.refusal != 0)
            refuse(QStringLiteral("a dive of the %1 image is refused (%2)").arg(model).arg(decoded.refusal));
        decoders::Placement placement;
        // Each dive takes the next lifetime number from the current row count, so 4 rows give 5;
        // RenumberLTDN puts them in date order at the end of fillLog.
        placement.lifetimeNo = int32_t(LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong()) + 1;
        placement.defaultCylinderId = kOwnerCylinder;
        placement.ownerDefaults = decoded.ownerDefaults;
        ids.push_back(decoders::storeDive(decoded.rows, placement));
    }
    return ids;
}

std::vector<int32_t> downloadTrip(Source source, int model, int serial, const char* identity, Wobble& wobble)
{
    // Group A for Source::Pavo, group B for any other source.
    devsim::ImageBuilder builder(source == Source::Pavo ? devsim::Group::A : devsim::Group::B);
    builder.identity(QString::fromLatin1(identity));
    builder.serialNumber(serial);
    const Dive* before = nullptr;
    for (const Dive& d : kDives) {
        if (d.source == source) {
            // Profiles are drawn for this source's dives only, in table order, from the shared
            // generator.
            const std::vector<Sample> samples = profile(d, wobble);
            const int surface = surfaceMinutes(before, d);
            devsim::DiveLines lines;
            if (source == Source::Pavo)
                pavoDiveLines(d, samples, surface, lines);
            else
                quentaroDiveLines(d, samples, surface, lines);
            devsim::DiveEntry e;
            e.date = startOf(d).date();
            e.time = startOf(d).time();
            e.number = d.diveNo;
            builder.addDive(e, lines);
        }
        // before advances past every entry of any source, so an interval also counts a hand dive:
        // the sixth dive follows the night dive that ended at 20:32 and gets 758 minutes.
        before = &d;
    }
    return download(builder.build(), model, serial);
}

// A DAN DL7 file of the school's rental computer, metric, one dive.
QByteArray dl7File(const Dive& d, Wobble& wobble)
{
    // Stamps to the minute; end is the start plus the dive's minutes.
    const QString start = startOf(d).toString(QStringLiteral("yyyyMMddHHmm"));
    const QString end = startOf(d).addSecs(d.minutes * 60).toString(QStringLiteral("yyyyMMddHHmm"));
    // Temperatures are turned into °C with integer division, truncating: 59 °F gives 27 * 5 / 9 =
    // 15.
    QStringList lines = {
        QStringLiteral("FSH|^~<>{}|RENTAL^^|ZXU|%1|").arg(end + QStringLiteral("00")),
        QStringLiteral("ZRH|^~<>{}|HX-200|31877|MSWG|ThM|C|bar|L||"),
        QStringLiteral("ZAR{Orren Lake Diving rental}"),
        QStringLiteral("ZDH|1|%1|I|Q15S|%2|%3||").arg(d.diveNo).arg(start).arg((d.airF - 32) * 5 / 9),
        QStringLiteral("ZDP{"),
        QStringLiteral("|0.00|0|1|||||||%1|").arg(d.startBar),
    };
    const int total = d.minutes * 60;
    for (const Sample& s : profile(d, wobble)) {
        // Pressure falls linearly as in quentaroDiveLines, here in whole bar: 200 to 80 over 30
        // minutes gives 140 at 900 s.
        const int bar = d.startBar - (d.startBar - d.endBar) * s.seconds / total;
        // Elapsed time in minutes with two decimals (15 s is 0.25), depth in metres with one.
        lines << QStringLiteral("|%1|%2||||||%3||%4|")
                     .arg(s.seconds / 60.0, 0, 'f', 2)
                     .arg(double(Global_Functions::FeetToMeters(double(s.depthFt))), 0, 'f', 1)
                     .arg((s.tempF - 32) * 5 / 9)
                     .arg(bar);
    }
    lines << QStringLiteral("ZDP}");
    lines << QStringLiteral("ZDT|1|%1|%2|%3|%4||")
                 .arg(d.diveNo)
                 .arg(double(Global_Functions::FeetToMeters(d.maxFt + d.sixteenths / 16.0)), 0, 'f', 1)
                 .arg(end)
                 .arg((d.waterF - 32) * 5 / 9);
    // Every line ends in CR LF, the last one too, and the text is encoded as Latin-1.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The import dialog's road for a DL7 file. The rental computer is met for
// the first time: the diver names it when asked.
int32_t importDL7(dao::Database& db, const QByteArray& file)
{
    // The highest id before the import; an empty table gives 0, so the new dive is the one above
    // it.
    const long long before = db.scalar(QStringLiteral("Select MAX(DIVEID) from DIVEDATA")).toLongLongOr(0);
    msgbox::setScripted(true);
    msgbox::clear();
    // Both answers are queued before run, for the two prompts about the rental computer.
    msgbox::queueInput(QStringLiteral("HX-200"));
    msgbox::queueInput(QStringLiteral("Hexa Marine"));
    DL7Import import(db);
    const DL7Import::Outcome outcome = import.run(file);
    int inputs = 0;
    // Any box that was not an input prompt means the import reported something, and the log is
    // refused.
    for (const msgbox::Asked& a : msgbox::asked()) {
        if (!a.input)
            refuse(QStringLiteral("the DL7 import said: ") + a.prompt);
        ++inputs;
    }
    msgbox::setScripted(false);
    // Exactly one dive added and both prompts answered, or the log is refused.
    if (outcome != DL7Import::Outcome::Imported || import.added() != 1 || inputs != 2)
        refuse(QStringLiteral("the DL7 file was not imported"));
    return int32_t(db.scalar(QStringLiteral("Select DIVEID from DIVEDATA where DIVEID > ?"), {before}).toLongLong());
}

// A dive entered by hand as the Dive view stores it: the add-dive row, then
// the editor's save (air is the gas list's first entry, stored as 20), the
// cylinder the diver picked and tank 1 completed from the totals.
int32_t enterByHand(dao::Database& db, const Dive& d, int surface, long long locationId, long long siteId)
{
    // The lifetime number is the row count plus one, as for downloads; STIME starts as '00:00' and
    // the editor's save below overwrites it.
    db.execute(QStringLiteral("INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVETIME, STIME, MODELID, MODELSERNO, "
                              "DATATYPE, DIVENO, LOCID, SITEID) VALUES (?, ?, ?, '00:00', 0, 0, 0, ?, ?, ?)"),
               {db.scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong() + 1, d.date, d.time, d.diveNo,
                locationId, siteId});
    const int32_t id = int32_t(db.lastInsertRowId());
    // Average depth is 60% of the deepest, rounded: 39 ft gives 23.4, stored as 23.
    const double average = std::round(d.maxFt * 0.6);
    // BTIME holds minutes and BTIME1 seconds, so 47 minutes give 2820; STIME takes the surface
    // interval as hh:mm.
    db.execute(QStringLiteral("UPDATE DIVEDATA SET BTIME = ?, STIME = ?, MDEPTH = ?, TDEPTH = ?, AVGDEPTH = ?, FO2 = ?, "
                              "SPSI = ?, EPSI = ?, VIOLATION = 0, DECOMDIVE = 0, TEMP = ?, MINIMUM = ?, "
                              "AIRCONSUMP2 = 0, AIRCONSUMP3 = 0, BTIME1 = ?, AVGDEPTH1 = ? WHERE DIVEID = ?"),
               {d.minutes, hhmm(surface), d.maxFt, d.sixteenths, average, d.fo2, psiOfBar(d.startBar),
                psiOfBar(d.endBar), d.waterF, d.waterF, d.minutes * 60, average, id});
    // Cylinder kOwnerCylinder goes with 0, and 0 with 1 and 2, as fillLog does for the DL7 dive.
    Global_Functions::SetDiveCylinder(id, kOwnerCylinder, 0);
    Global_Functions::SetDiveCylinder(id, 0, 1);
    Global_Functions::SetDiveCylinder(id, 0, 2);
    return id;
}

// What showing the dive in the Dive view completes and reckons: a one-tank
// dive's tank 1 takes the dive's bottom time and average depth, and every
// tank with a cylinder gets its air consumption from the picked cylinder, the
// tank's minutes as the view shows them and the tank's average depth.
void completeTanks(dao::Database& db, int32_t id)
{
    // Read once to choose the case, and reopened below after any update so later reads see the new
    // values.
    auto rs = db.openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id});
    const int32_t model = int32_t(rs->value(QStringLiteral("MODELID")).toLongLongOr(0));
    const int type = int(rs->value(QStringLiteral("DATATYPE")).toLongLongOr(0));
    // Air-integrated models and DATATYPE 8 keep three tanks; the others one, which is filled from
    // the dive's totals.
    const bool threeTanks = Global_Functions::IsAirIntegrated(dao::Variant(model)) || type == 8;
    if (!threeTanks) {
        // Filled only when empty: BTIME minutes become seconds, so 44 gives 2640.
        if (rs->value(QStringLiteral("BTIME1")).isNull())
            db.execute(QStringLiteral("UPDATE DIVEDATA SET BTIME1 = BTIME * 60 WHERE DIVEID = ?"), {id});
        if (rs->value(QStringLiteral("AVGDEPTH1")).isNull())
            db.execute(QStringLiteral("UPDATE DIVEDATA SET AVGDEPTH1 = AVGDEPTH WHERE DIVEID = ?"), {id});
        rs = db.openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id});
    }
    const dao::Variant cylinder =
        db.scalar(QStringLiteral("Select CYL1 from DIVE_CYLINDERS where DIVEID = ?"), {id});
    // No cylinder picked (null or 0 or less) leaves AIRCONSUMP as it is.
    if (cylinder.isNull() || cylinder.toLongLong() <= 0)
        return;
    auto cyl = db.openRecordset(QStringLiteral("Select * from CYLINDER_SOURCES where ID = ?"), {cylinder});
    if (cyl->eof())
        return;
    // The view reckons with the numbers its boxes show, not the stored singles.
    const auto shown = [](const dao::Variant& v) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return Global_Functions::ParseNumber(locale.toString(v.toDoubleOr(0), 'g', 7));
    };
    const double size = shown(cyl->value(QStringLiteral("SIZE")));
    const double wp = shown(cyl->value(QStringLiteral("WORKINGPSI")));
    const bool imperial = cyl->value(QStringLiteral("UNITS")).toLongLongOr(0) == 1;
    const dao::Variant btime1 = rs->value(QStringLiteral("BTIME1"));
    const double seconds = btime1.toDoubleOr(0);
    // The minutes box: whole minutes for one tank, tenths for three.
    const double minutes = threeTanks ? shown(std::round(double(float(seconds / 60.0)) * 10) / 10)
                                      : double(btime1.toLongLongOr(0) / 60);
    const dao::Variant depth = rs->value(QStringLiteral("AVGDEPTH1"));
    const dao::Variant start = rs->value(QStringLiteral("SPSI"));
    const dao::Variant end = rs->value(QStringLiteral("EPSI"));
    float sac = 0;
    // Imperial cylinders reckon in psi and feet; metric ones convert the pressures to bar and the
    // depth to metres, and the litre result to cubic feet.
    if (imperial) {
        sac = Global_Functions::CalcSAC(start, end, wp, size, minutes, depth);
    } else {
        const dao::Variant s = double(Global_Functions::PsiToBar(start));
        const dao::Variant e = double(Global_Functions::PsiToBar(end));
        const dao::Variant m =
            depth.isNull() ? dao::Variant() : dao::Variant(double(Global_Functions::FeetToMeters(depth)));
        sac = Global_Functions::LitersToCuFt(double(Global_Functions::CalcSACMetric(s, e, wp, size, minutes, m)));
    }
    // A zero result leaves the column as it was.
    if (sac != 0)
        db.execute(QStringLiteral("UPDATE DIVEDATA SET AIRCONSUMP = ? WHERE DIVEID = ?"), {sac, id});
}

// A picture made by code: sea, sand and a dark shape on it.
bool writePhoto(const QString& path, QColor water, QColor shape, bool turtle)
{
    // 480 by 320: a sea gradient lighter at the top, a sand bank across the bottom and the shape
    // over both; the result is whether the PNG was written.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sea(0, 0, 0, 320);
    sea.setColorAt(0, water.lighter(150));
    sea.setColorAt(1, water.darker(160));
    p.fillRect(image.rect(), sea);
    p.setBrush(QColor(214, 196, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(-120, 250, 720, 200));
    p.setBrush(shape);
    // A turtle is four ellipses; otherwise two bars and an ellipse form one anchor path.
    if (turtle) {
        p.drawEllipse(QRectF(150, 130, 170, 110));
        p.drawEllipse(QRectF(305, 160, 55, 40));
        p.drawEllipse(QRectF(160, 110, 60, 30));
        p.drawEllipse(QRectF(160, 230, 60, 30));
    } else {
        QPainterPath anchor;
        anchor.addRect(228, 90, 24, 150);
        anchor.addRect(180, 100, 120, 16);
        anchor.addEllipse(QRectF(150, 200, 180, 70));
        p.drawPath(anchor);
    }
    p.end();
    return image.save(path, "PNG");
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

// Indexed by trip like kTrips; the names are what DEFAULTGEAR, each dive's GEAR and the accessory
// rows refer to.
const GearSet kGear[] = {
    {"Warm water", "Piston first stage", "Octopus", "Jacket", "Dive computer", "Wetsuit 3 mm", "Boots 3 mm", "NONE",
     "NONE", "Single lens", "Classic", "Open heel", 10},
    {"Cold water", "Diaphragm first stage", "Octopus", "Wing and backplate", "Dive computer", "Drysuit",
     "Drysuit boots", "Dry gloves", "Hood 7 mm", "Twin lens", "NONE", "Split", 24},
};

// Adds one row through a table recordset, setting only the columns named; callers use what
// update() returns as the new row's id.
long long insertRow(dao::Database& db, const QString& table,
                    std::initializer_list<std::pair<const char*, dao::Variant>> values)
{
    auto rs = db.openRecordset(table, dao::RecordsetType::Table);
    rs->addNew();
    for (const auto& [column, value] : values)
        rs->setValue(QString::fromLatin1(column), value);
    return rs->update();
}

void fillLog(dao::Database& db, const QString& photoFolder)
{
    // The Gear view's sets; the owner's default follows the trip.
    for (const GearSet& g : kGear) {
        insertRow(db, QStringLiteral("GEARS"),
                  {{"NAME", g.name}, {"REGULATOR", g.regulator}, {"AIRSOURCE", g.airSource}, {"BC", g.bc},
                   {"GAUGES", g.gauges}, {"SUIT", g.suit}, {"BOOTS", g.boots}, {"GLOVES", g.gloves},
                   {"HOOD", g.hood}, {"MASK", g.mask}, {"SNORKEL", g.snorkel}, {"FINS", g.fins},
                   {"BELTWEIGHT", g.beltLb}, {"INTWEIGHT", 0}, {"OTHERWEIGHT", 0}});
    }

    // The owner as the Personal view stores the grid, the cards under the
    // key the view reads them by, and a buddy as the Buddies view adds one.
    QMap<QString, QString> owner;
    owner.insert(QStringLiteral("NAME"), QStringLiteral("Sample Diver"));
    owner.insert(QStringLiteral("ADDRESS1"), QStringLiteral("12 Quay Street"));
    owner.insert(QStringLiteral("CITY"), QStringLiteral("Harbourtown"));
    owner.insert(QStringLiteral("ZIPCODE"), QStringLiteral("HT1 4QS"));
    owner.insert(QStringLiteral("COUNTRY"), QStringLiteral("United Kingdom"));
    owner.insert(QStringLiteral("PHONE"), QStringLiteral("01632 960 512"));
    owner.insert(QStringLiteral("EMAIL"), QStringLiteral("sample.diver@example.org"));
    owner.insert(QStringLiteral("CONTACTNAME"), QStringLiteral("Alex Diver"));
    owner.insert(QStringLiteral("CONTACTPHONE"), QStringLiteral("01632 960 733"));
    owner.insert(QStringLiteral("PHYSICIAN"), QStringLiteral("Dr. M. Okafor"));
    owner.insert(QStringLiteral("MEDPHONE"), QStringLiteral("01632 960 100"));
    owner.insert(QStringLiteral("INSURANCE"), QStringLiteral("Diver Assist"));
    owner.insert(QStringLiteral("POLICY"), QStringLiteral("DA-558120"));
    owner.insert(QStringLiteral("BLOODTYPE"), QStringLiteral("A+"));
    owner.insert(QStringLiteral("ALLERGIES"), QStringLiteral("None known"));
    // The default cylinder is set on the owner's own row by id; the default gear below is set by
    // USERTYPE 1 instead.
    const long long ownerId = PeopleData::addOwner(db, owner);
    db.execute(QStringLiteral("UPDATE USERINFO SET DEFAULTCYLID = ? WHERE USERID = ?"), {kOwnerCylinder, ownerId});
    // Kept before the first download; the change between the two downloads gives the second trip's
    // downloaded dives the other set, as fillLog writes gear itself only for hand and DL7 dives.
    db.execute(QStringLiteral("UPDATE USERINFO SET DEFAULTGEAR = ? WHERE USERTYPE = 1"), {kGear[0].name});
    QList<PeopleData::Card> cards;
    const struct {
        const char* date;
        const char* level;
        const char* number;
    } kCards[] = {{"2019/07/14", "Open Water Diver", "HDS-19-0412"},
                  {"2021/06/02", "Advanced Open Water Diver", "HDS-21-0188"},
                  {"2025/05/08", "Nitrox Diver", "HDS-25-0057"}};
    for (const auto& c : kCards) {
        PeopleData::Card card;
        // addCard makes each card's row first; writeCards then writes the details of all three.
        card.id = PeopleData::addCard(db, 0, QString::fromLatin1(c.date));
        card.date = QString::fromLatin1(c.date);
        card.level = QString::fromLatin1(c.level);
        card.agency = QStringLiteral("Harbourtown Dive School");
        card.certNo = QString::fromLatin1(c.number);
        card.instructor = QStringLiteral("J. Penrose");
        cards << card;
    }
    PeopleData::writeCards(db, cards);
    // The buddy and the guide are added with 4 and the captain with 2, the numbers roleOf is given
    // when they are linked to dives below.
    const long long buddy = PeopleData::addPerson(db, QStringLiteral("Robin Marsh"), 4);
    const long long guide = PeopleData::addPerson(db, QStringLiteral("Nikos Vlachos"), 4);
    const long long captain = PeopleData::addPerson(db, QStringLiteral("Stavros Kallis"), 2);

    // Places and the names a dive refers to.
    std::vector<long long> locations;
    // locations is indexed by trip; resorts, operators and boats are kept only by name, and a trip
    // with an empty boat adds none.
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

    // The dives, in the order the diver logged them: the first trip's
    // downloads, the second trip's after the default gear changed, then the
    // DL7 file and the dives entered by hand.
    Wobble wobble;
    // Parallel to kDives, filled source by source.
    std::vector<int32_t> ids(std::size(kDives), 0);
    // Hands a download's ids, in order, to that source's entries in table order; more or fewer ids
    // than entries throws.
    const auto place = [&](Source source, const std::vector<int32_t>& stored) {
        size_t next = 0;
        for (size_t i = 0; i < std::size(kDives); ++i) {
            if (kDives[i].source == source) {
                if (next >= stored.size())
                    refuse(QStringLiteral("a download stored fewer dives than the image holds"));
                ids[i] = stored[next++];
            }
        }
        if (next != stored.size())
            refuse(QStringLiteral("a download stored more dives than the image holds"));
    };
    // Source::Pavo's dives draw from the generator first, then Source::Quentaro's, then the DL7
    // dive, so reordering these calls changes the profiles.
    place(Source::Pavo, downloadTrip(Source::Pavo, kPavo, kPavoSerial, "KOPAVO 1A", wobble));
    db.execute(QStringLiteral("UPDATE USERINFO SET DEFAULTGEAR = ? WHERE USERTYPE = 1"), {kGear[1].name});
    place(Source::Quentaro, downloadTrip(Source::Quentaro, kQuentaro, kQuentaroSerial, "KOQUENTARO 3B", wobble));
    const Dive* before = nullptr;
    // before walks every entry, so a hand dive's interval counts the dive just before it of any
    // source: the night dive after the fourth, which ended at 13:28, gets 377 minutes, "06:17".
    for (size_t i = 0; i < std::size(kDives); ++i) {
        const Dive& d = kDives[i];
        if (d.source == Source::DL7)
            ids[i] = importDL7(db, dl7File(d, wobble));
        else if (d.source == Source::Hand)
            ids[i] = enterByHand(db, d, surfaceMinutes(before, d), locations[size_t(d.trip)],
                                 sites[size_t(d.site - 1)]);
        before = &d;
    }

    // What the diver added in the views afterwards.
    for (size_t i = 0; i < std::size(kDives); ++i) {
        const Dive& d = kDives[i];
        const int32_t id = ids[i];
        const Place& p = kTrips[d.trip];
        const GearSet& gear = kGear[d.trip];
        // Location view: place, conditions and the names of the day.
        db.execute(QStringLiteral("UPDATE DIVEDATA SET LOCID = ?, SITEID = ?, CURRENT = ?, SURF = ?, TIDE = 0, "
                                  "SWELL = ?, SURGE = 0, VISIBILITY = ?, RESORT = ?, OPERATOR = ?, DIVEBOAT = ?, "
                                  "GPS = '', DIRECTIONS = '', AIR = ?, SURFACE = ? WHERE DIVEID = ?"),
                   {locations[size_t(d.trip)], sites[size_t(d.site - 1)], d.current, d.trip == 0 ? 2 : 0,
                    d.trip == 0 ? 2 : 0, d.visibilityFt, p.resort, p.operatorName, p.boat, d.airF, d.surfaceF, id});
        // Dive view: the notes; the PAVO keeps no pressures, so the diver typed them.
        db.execute(QStringLiteral("UPDATE DIVEDATA SET MEMO = ?, HIGHLIGHTS = ? WHERE DIVEID = ?"),
                   {d.memo, d.highlights, id});
        if (d.source == Source::Pavo)
            db.execute(QStringLiteral("UPDATE DIVEDATA SET SPSI = ?, EPSI = ? WHERE DIVEID = ?"),
                       {psiOfBar(d.startBar), psiOfBar(d.endBar), id});
        // Gear view: the set of the trip for the dives it was not the default of.
        if (d.source == Source::Hand || d.source == Source::DL7) {
            db.execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = ?, REGULATOR = ?, AIRSOURCE = ?, BC = ?, GAUGES = ?, "
                                      "SUIT = ?, BOOTS = ?, GLOVES = ?, HOOD = ?, MASK = ?, SNORKEL = ?, FINS = ?, "
                                      "BELTWEIGHT = ?, INTWEIGHT = 0, OTHERWEIGHT = 0 WHERE DIVEID = ?"),
                       {gear.name, gear.regulator, gear.airSource, gear.bc, gear.gauges, gear.suit, gear.boots,
                        gear.gloves, gear.hood, gear.mask, gear.snorkel, gear.fins, gear.beltLb, id});
        }
        // The rental computer's dive gets the diver's own cylinder, picked in the Dive view.
        if (d.source == Source::DL7) {
            Global_Functions::SetDiveCylinder(id, kOwnerCylinder, 0);
            Global_Functions::SetDiveCylinder(id, 0, 1);
            Global_Functions::SetDiveCylinder(id, 0, 2);
        }
        // Accessory 5 goes on every dive, 1 only on night dives.
        insertRow(db, QStringLiteral("ACCESSORY"), {{"ACCESSORYID", 5}, {"GEAR", gear.name}, {"DIVEID", id}});
        if (d.night)
            insertRow(db, QStringLiteral("ACCESSORY"), {{"ACCESSORYID", 1}, {"GEAR", gear.name}, {"DIVEID", id}});
        // Buddies view.
        QList<long long> buddies{buddy};
        if (d.trip == 0)
            buddies << guide;
        // The buddy on every dive, the guide on the first trip only.
        PeopleData::saveLinks(db, PeopleData::roleOf(4), id, buddies);
        // The captain only on boat dives by day.
        if (*p.boat && !d.night)
            PeopleData::saveLinks(db, PeopleData::roleOf(2), id, {captain});
        // Details: Boat, or Fresh Water and Drysuit; Night where it was.
        std::vector<int> types = d.trip == 0 ? std::vector<int>{7} : std::vector<int>{11, 14};
        if (d.night)
            types.push_back(1);
        // Only the dives of 95 ft and 88 ft reach 85 ft here.
        if (d.maxFt >= 85)
            types.push_back(2);
        for (int type : types)
            insertRow(db, QStringLiteral("DIVETYPES"), {{"DIVEID", id}, {"TYPEID", type}});
        // Last, after the pressures and the DL7 dive's cylinder are written, because completeTanks
        // reads SPSI, EPSI and CYL1.
        completeTanks(db, id);
    }

    // Photos, linked as the Dive view links a picked file, with a caption.
    QDir().mkpath(photoFolder);
    // dive indexes kDives from 0: 3 is the fourth dive, at Turtle Rock, 2 the third, at Anchor
    // Point.
    const struct {
        int dive;
        const char* file;
        const char* caption;
        bool turtle;
    } kPhotos[] = {{3, "Turtle Rock.png", "Green turtle resting under the rock", true},
                   {2, "Anchor Point.png", "The old stock anchor", false}};
    for (const auto& photo : kPhotos) {
        const QString path = QDir(photoFolder).absoluteFilePath(QString::fromLatin1(photo.file));
        if (!writePhoto(path, QColor(40, 120, 170), QColor(70, 80, 50), photo.turtle))
            refuse(QStringLiteral("cannot write ") + path);
        // Inserted with an empty caption, then captioned by path, so no two photos may share a
        // path.
        db.execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, ?, '')"),
                   {ids[size_t(photo.dive)], path});
        db.execute(QStringLiteral("UPDATE PHOTOS SET CAPTION = ? WHERE PATH = ?"), {photo.caption, path});
    }

    // Every save of new dives ends with the lifetime numbers in date order.
    MDI_Module::RenumberLTDN();
    // Reset here, as the catch in writeSampleLog does on failure, before the log is vacuumed and
    // closed.
    WorkRs.reset();
}

} // namespace

void writeSampleLog(const QString& templatePath, const QString& outPath, const QString& photoFolder)
{
    // Any earlier file at outPath goes first.
    QFile::remove(outPath);
    // The template is written to outPath with resource string 9999 as the key; a failure is
    // reported as DaoError 3024.
    if (!Global_Functions::ScrambleFile(templatePath, outPath, StringResources::LoadResString(9999)))
        throw dao::DaoError(3024, QStringLiteral("cannot read the template ") + templatePath);
    // The global LogDatabase is the log everything below works on; download reads it directly
    // instead of a passed database.
    LogDatabase = dao::Database::open(outPath);
    try {
        // What the program's first open of the log writes: the reference
        // rows of the templates beside it and the version stamp.
        ScrambleKey = StringResources::LoadResString(9999);
        if (!DBUpdate::OpenLogSteps(*LogDatabase))
            refuse(QStringLiteral("the log template can't be opened as a log"));
        fillLog(*LogDatabase, photoFolder);
    } catch (...) {
        WorkRs.reset();
        LogDatabase->close();
        LogDatabase.reset();
        throw;
    }
    // VACUUM runs only after a full fill, compacting the file before it is closed.
    LogDatabase->execute(QStringLiteral("VACUUM"));
    LogDatabase->close();
    LogDatabase.reset();
}

} // namespace kbdata
