#pragma once
// What the save benchmarks share: logs on disk made from the shipped
// template, and their floor, which stores the rows a save left in one log
// again into another straight through the SQLite C API: one prepared INSERT
// per table and one transaction per dive.
#include "bench/RawSql.h"

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stored {

// The folder of the benchmark's logs: KB_BENCH_KEEP when set (kept), else a
// temporary folder.
QString folder();
// A new log of that name in the folder, made from the template.
QString freshLog(const QString& name);

// A value as the engine holds it.
struct Value {
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string s;
};
using Row = std::vector<Value>;

struct TableRows {
    std::string insert;           // the prepared INSERT
    int diveIdColumn = -1;        // replaced by the new key
    std::map<long long, std::vector<Row>> byDive;
};

// The per-dive rows of a stored log, read before the timing, and the log
// they go into again.
class Restore {
public:
    Restore(const QString& source, const QString& target);
    // The dives of the source in the order they were stored.
    const std::vector<long long>& order() const { return order_; }
    // Stores the dives `ids` again, one transaction each; returns seconds.
    double store(const std::vector<long long>& ids);

private:
    std::vector<long long> order_;
    std::vector<TableRows> tables_;
    std::unique_ptr<raw::Db> db_;
    std::vector<std::unique_ptr<raw::Stmt>> inserts_;
};

} // namespace stored
