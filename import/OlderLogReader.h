#pragma once
// Where the tables of an older-generation log come from. The import works on
// a SQLite copy of the tables PERSONS, HEADER, BODY and LICENSES (those the
// source has): text compared without regard to case, Null kept, numbers as
// numbers, Jet dates as "mm/dd/yyyy". The program's reader makes that copy in
// a helper process that reads the Jet file; tests plug in readers of their own.
#include <QString>

#include <functional>
#include <memory>

class OlderLogReader {
public:
    virtual ~OlderLogReader() = default;
    // Writes the copy of the source's tables to target (a new file). False,
    // with no file left at target, when the source can't be read.
    virtual bool copyTables(const QString& sourcePath, const QString& targetPath) = 0;
    // After a copy that failed: the seconds the reader was given when it was
    // stopped for taking too long, 0 when it failed otherwise.
    virtual int stoppedAfterSeconds() const { return 0; }
};

// How long the helper may read: a floor, or longer for a large file, in
// proportion to its size.
struct JetTimeLimit {
    int floorMs = 30000;
    int msPerMegabyte = 2000;
};
int jetTimeLimitMs(long long fileBytes, const JetTimeLimit& limit = {});

// The reader through the helper program kb_mdbcopy beside Keelbook (or the
// program given). A helper that runs past its time limit, as on a file that
// makes the Jet reader loop, is ended and the copy fails.
std::unique_ptr<OlderLogReader> makeJetReader(const QString& program = QString(), const JetTimeLimit& limit = {});

// The reader the import dialog uses: the Jet reader unless a test set another.
using OlderLogReaderFactory = std::function<std::unique_ptr<OlderLogReader>()>;
void setOlderLogReaderFactory(OlderLogReaderFactory factory);
std::unique_ptr<OlderLogReader> makeOlderLogReader();
