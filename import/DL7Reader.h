#pragma once
// Reads a whole DAN DL7 file into the rows its dives become in the log, with
// no database: the importer asks and writes only once a file has been read
// through without a fault, so a malformed file writes nothing.
//
// Each dive header starts a dive afresh (tanks, gases, times, sums) under the
// dive computer and units of the latest record header before it. Quantities
// come out in the log's units: feet, psi, degrees F, seconds for samples and
// minutes for the bottom time.
#include "platform/dao/Dao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace DL7 {

// Column values of one row, in the order they are written.
using Row = std::vector<std::pair<QString, dao::Variant>>;

// The dive computer and units of one ZRH line.
struct Recorder {
    QString identifier; // as the file spells it
    int32_t serial = 0;
    QString depthUnit; // upper case
    QString temperatureUnit;
    QString pressureUnit;
    bool feet() const;
};

struct Dive {
    int recorder = -1; // index into File::recorders
    int diveNo = 0;
    QString date; // "yyyy/mm/dd"
    QString time; // "hh:mm"
    Row header; // DIVEDATA columns but the keys and the model
    std::vector<Row> samples; // DIVEDETAILS columns but DIVEID
};

struct File {
    std::vector<Recorder> recorders;
    std::vector<Dive> dives;
};

enum class ReadResult {
    Read, // every line fitted; the file may hold no dive
    Malformed, // a line or a value the layout does not allow
    IntervalRefused, // a recording interval beyond ten hours or of no known unit
};

// Where a refused file went wrong, for the diver: the line (counted from 1),
// its segment ("ZDP" for a sample row) and what was wrong in it, as a
// numbered text with the values that fill it in.
struct Fault {
    int line = 0;
    QString segment;
    int text = 0;
    QStringList args;
};

// Reads the file's bytes. On anything but Read, `file` holds what was read
// before the fault and must not be written, and `fault` (when given) says
// where and what the fault is.
ReadResult read(const QByteArray& bytes, File& file, Fault* fault = nullptr);

} // namespace DL7
