#pragma once
// Brings the dives of a DAN DL7 file into a log. The file is read whole
// first (import/DL7Reader.h); a malformed file, or one without a dive, writes
// nothing. Then the file's dive computers are mapped to model ids of the log
// (asking the diver for the names of one met for the first time), and each
// dive is written in one transaction of its own with its samples and
// settings row: a dive is never half-written, and a dive that fails leaves
// the complete ones before it. Dives the log holds already (the same date,
// time, dive number and dive computer) are passed over before anything is
// asked.
#include "import/DL7Reader.h"
#include "platform/dao/Dao.h"

#include <QString>

#include <cstdint>
#include <optional>

class DL7Import {
public:
    // The outcome that the caller reports (text 792, for dives the log
    // holds already, is shown on the way).
    enum class Outcome {
        Imported, // at least one dive added and none failed: text 365
        Refused, // the file can't be read, nothing written: fault() says where
        Failed, // a failed mapping or a failed dive: text 358
        NoDive, // the file holds no dive: text 9103
        AllHeld, // every dive of the file is in the log already
    };

    explicit DL7Import(dao::Database& db) : db_(db) { }

    // Reads the file at path and writes its dives. Shows text 792 once when
    // dives were passed over as already held; the caller shows the closing
    // message of the outcome.
    Outcome run(const QString& path);
    Outcome run(const QByteArray& bytes);
    // Dives written by the last run.
    int added() const { return added_; }
    // True when the run failed on a fault of the log's file or disk and said
    // so in that fault's own text (Global_Functions::ShowDbError); the
    // closing message is then left out.
    bool faultSaid() const { return faultSaid_; }
    // Where a refused file went wrong.
    const DL7::Fault& fault() const { return fault_; }
    // The message for a refused file: what was wrong, on which line of
    // which segment (texts 9350, 9351 and the text of the fault).
    QString refusal() const;

    // Maps a DL7 identifier to the log's model id (DL7_TABLE8, letter case
    // ignored), registering an unknown one under the next free id from 2000
    // with the model name and maker the diver gives (texts 788, 789; Cancel
    // or nothing gives "N/A"). False, with text 291 + " 1." shown, when the
    // row can't be stored or no id up to 5999 is free; the current dive
    // computer then is not set. Every dive computer without an identifier
    // shares one registration.
    bool AddImportedDCToDB(dao::Database& db, const QString& identifier);

    // The dive computer of the latest mapping.
    int32_t currentModelId() const { return modelId_; }
    QString currentModelName() const { return modelName_; }
    QString currentMaker() const { return maker_; }

private:
    // Says a fault of the log's file or disk in its own text; false for
    // any other failure, which the caller reports.
    bool sayFault(const dao::DaoError& error);
    // The settings row of the device and the model row; errors raised.
    void deviceRows(const DL7::Recorder& recorder);
    // Whether the log holds the dive as recorded by this dive computer: the
    // same date, time and number of the day, the same serial number where
    // both name one, and the same model where the file's identifier and the
    // row's model id can be compared. Asks nothing, registers nothing.
    bool isHeld(const DL7::Recorder& recorder, const DL7::Dive& dive);
    // The model id DL7_TABLE8 maps the identifier to, letter case ignored;
    // nothing when the log has not met it.
    static std::optional<int32_t> registeredModel(dao::Database& db, const QString& identifier);
    // Writes one dive in its own transaction; errors raised, nothing kept.
    void writeDive(const DL7::Recorder& recorder, const DL7::Dive& dive, long long lifetimeNo);

    dao::Database& db_;
    int32_t modelId_ = 0;
    QString modelName_;
    QString maker_;
    int added_ = 0;
    bool faultSaid_ = false;
    int held_ = 0;
    DL7::Fault fault_;
};
