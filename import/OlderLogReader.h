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
};

// The reader through the helper program kb_mdbcopy beside Keelbook.
std::unique_ptr<OlderLogReader> makeJetReader();

// The reader the import dialog uses: the Jet reader unless a test set another.
using OlderLogReaderFactory = std::function<std::unique_ptr<OlderLogReader>()>;
void setOlderLogReaderFactory(OlderLogReaderFactory factory);
std::unique_ptr<OlderLogReader> makeOlderLogReader();
